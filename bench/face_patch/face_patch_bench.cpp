// Per-face work of painting: the snapshot and dirty-set lookups a dab makes
// for a face it touched before (the hit path), building one 16 x 16 patch,
// addressing micro-vertices inside a patch and across a border, and the
// parallel patch build over a scene of 1,000,000 faces.

#include <benchmark/benchmark.h>

#include <cmath>
#include <new>

#include "app/services/threader.h"
#include "scene/faces/face_patch.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

using scene::PaintScene;

float Bump(float x, float y) { return 0.2f * std::sin(x * 1.3f) * std::cos(y * 0.9f); }

// 8 x 8 faces of 16 x 16 micro-vertices, each with a current-layer block.
PaintScene& Patches() {
    static PaintScene* s = [] {
        auto* p = new PaintScene();
        scene_testing::BuildPatchedGrid(*p, 8, 16, 16, Bump);
        for (scene::FacePatch& f : p->Faces) {
            auto* t = static_cast<scene::LayerMicroVertex*>(::operator new(256 * sizeof(scene::LayerMicroVertex)));
            for (int k = 0; k < 256; ++k) t[k] = scene::LayerMicroVertex{{0, 0, 0}, 0x00808080u, 0, 0};
            f.LayerBlocks.Add(scene::FaceLayerBlock{t, 0, nullptr});
        }
        for (int f = 0; f < p->Faces.Count(); ++f) {
            p->EnsureFaceLayerData(f);
            p->SetFaceDirty(f);
        }
        return p;
    }();
    return *s;
}

void EnsureFaceLayerDataHit(benchmark::State& state) {
    PaintScene& s = Patches();
    int f = 0;
    for (auto _ : state) {
        s.EnsureFaceLayerData(f);
        f = (f + 1) & 63;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EnsureFaceLayerDataHit);

void SetFaceDirtyHit(benchmark::State& state) {
    PaintScene& s = Patches();
    int f = 0;
    for (auto _ : state) {
        s.SetFaceDirty(f);
        f = (f + 1) & 63;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetFaceDirtyHit);

// A face in the middle of the sheet, so that its border micro-vertices reach
// into four neighbours; with the corner step when its vertices are marked.
void BuildFacePatch16(benchmark::State& state) {
    PaintScene& s = Patches();
    const bool copyBase = state.range(0) != 0;
    const bool corners = state.range(1) != 0;
    const int face = 3 * 8 + 3;
    for (auto _ : state) {
        if (corners)
            for (scene::SceneVertex& v : s.Vertices) v.Mark = 1;
        s.BuildFacePatch(face, copyBase);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BuildFacePatch16)->ArgNames({"base", "corners"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

void ResolvePatchTexelInside(benchmark::State& state) {
    PaintScene& s = Patches();
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.ResolvePatchTexel(27, k & 15, (k >> 4) & 15, nullptr, true));
        k += 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ResolvePatchTexelInside);

// One or two texels past each of the four edges in turn.
void ResolvePatchTexelAcrossBorder(benchmark::State& state) {
    PaintScene& s = Patches();
    static constexpr int kSteps[8][2] = {{-1, 5}, {16, 9}, {3, -1}, {12, 16}, {-2, 0}, {17, 15}, {8, -2}, {0, 17}};
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.ResolvePatchTexel(27, kSteps[k][0], kSteps[k][1], nullptr, true));
        k = (k + 1) & 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ResolvePatchTexelAcrossBorder);

// 1000 x 1000 faces of 4 x 4 micro-vertices, every vertex marked, built with
// base normals on the given number of workers.
void ParallelBuildMillionFaces(benchmark::State& state) {
    static PaintScene* s = [] {
        auto* p = new PaintScene();
        scene_testing::BuildPatchedGrid(*p, 1000, 4, 4, Bump);
        return p;
    }();
    const int workers = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (scene::SceneVertex& v : s->Vertices) v.Mark = 1;
        state.ResumeTiming();
        scene_testing::FaceJobRunner::RunAll(*s, scene::BuildFacePatchWithBaseJob, workers);
    }
    state.SetItemsProcessed(state.iterations() * s->Faces.Count());
}
BENCHMARK(ParallelBuildMillionFaces)->ArgName("workers")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
