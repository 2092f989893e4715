// One drawing dab of the surface operation runner over about 2,000 gathered
// faces of 16 x 16 micro-vertices on 8 threads: the gather, the stroke-start
// copies, the parallel footprint pass, the recompositing and the patch
// rebuild. The per-point operation writes depth, colour and coverage the way
// a drawing pen does (falloff over the pen disc, values approached from the
// stroke start), so that the figure holds the pass's own cost.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>

#include "app/services/threader.h"
#include "paint/strokes/dab_faces.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

constexpr int kSide = 45;  // 2,025 faces

float DrawLike(float, void* record, float, float weight) {
    auto* t = static_cast<paint::PaintTarget*>(record);
    const float r2 = t->PenX * t->PenX + t->PenY * t->PenY;
    if (!(r2 < 1)) return 0;
    const float a = (1 - r2) * (1 - r2) * (1 - t->MicroVertex->Freeze);
    const cVec3 target = t->Start->Displacement + t->MicroVertex->Normal * (a * weight * 0.01f);
    if (std::fabs(target.z) > std::fabs(t->Current->Displacement.z)) t->Current->Displacement = target;
    t->Current->Opacity = std::max(t->Current->Opacity, a);
    t->Current->Color = 0x00C04020u;
    return 1;
}

scene::PaintScene& Model() {
    static scene::PaintScene* s = [] {
        auto* p = new scene::PaintScene();
        scene_testing::BuildPatchedGrid(*p, kSide, 16, 16);
        p->DisplayScale = 1;
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = 0;
        p->Layers.Add(layer);
        p->RebuildLayerIndex();
        return p;
    }();
    return *s;
}

// The dab at the model's centre reaching every face.
scene::PaintScene& PlaceDab() {
    scene::PaintScene& s = Model();
    paint::ResetStrokeState();
    const cVec3 centre(kSide * 0.5f, kSide * 0.5f, 0);
    s.PenHit.Point = centre;
    s.PenHit.Face = (kSide / 2) * kSide + kSide / 2;
    s.PenHit.Hit = 1;
    paint::Stroke.Scene = &s;
    paint::Stroke.Pick = &s.PenHit;
    paint::Stroke.PrevPoint = paint::Stroke.CurPoint = centre;
    paint::Stroke.Radius = paint::Stroke.PrevRadius = kSide * 0.75f;
    paint::Stroke.ViewDir = cVec3(0, 0, -1);
    paint::Stroke.ViewUp = cVec3(0, 1, 0);
    paint::Stroke.PenNormal = cVec3(0, 0, 1);
    return s;
}

void DrawingDabOver2000Faces(benchmark::State& state) {
    const int n = int(state.range(0));
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(n));
    const int workers = app::WorkerCount;
    app::WorkerCount = n;
    PlaceDab();
    int faces = 0;
    for (auto _ : state) {
        paint::RunModificator(DrawLike, true, false);
        faces = paint::DabFaceCount();
    }
    state.counters["faces"] = faces;
    state.SetItemsProcessed(state.iterations() * int64_t(faces) * 256);
    app::WorkerCount = workers;
}
BENCHMARK(DrawingDabOver2000Faces)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of the dab: the gather alone, and the parallel pass of the
// per-face workers alone over the gathered faces.
void GatherOnly(benchmark::State& state) {
    PlaceDab();
    for (auto _ : state) benchmark::DoNotOptimize(paint::ApplyStrokeOperation());
    state.counters["faces"] = paint::DabFaceCount();
}
BENCHMARK(GatherOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void WorkerPassOnly(benchmark::State& state) {
    const int n = int(state.range(0));
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(n));
    const int workers = app::WorkerCount;
    app::WorkerCount = n;
    scene::PaintScene& s = PlaceDab();
    paint::ApplyStrokeOperation();
    paint::Stroke.PointOp = DrawLike;
    for (int i = 0; i < paint::DabFaceCount(); ++i) s.EnsureFaceLayerData(paint::DabFace(i));
    for (auto _ : state) s.ForEachFaceParallel(2, paint::ModifyFaceMicroVertices, 0, 0);
    app::WorkerCount = workers;
}
BENCHMARK(WorkerPassOnly)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
