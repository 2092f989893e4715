// Writing UV layouts into the paint model, single-threaded:
// - ApplyUVSets/1M: the UV sets of the UV room's mesh applied to a model of
//   250,000 quads (1M face corners) without texel stores, so that no texels
//   are resampled (target 1 s; the command runs once per use).
// - AutoLayout/200k: the automatic single-set layout of an imported sphere
//   of about 200,000 quads (a figure only).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/startup/app_main.h"
#include "comms/io/polymesh.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"

namespace {

// Positions and UVs are appended in the same order, so one index serves both for a corner, and
// every corner shares the single normal at index 0. Side 500 gives 501 x 501 = 251,001 points and
// 250,000 quads.
void Grid(comms::PolyMesh& mesh, int side) {
    const int points = side + 1;
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) {
            mesh.positions.Add(comms::cVec3(float(x), float(y), 0.1f * std::sin(float(x + y) * 0.05f)));
            mesh.uvs.Add(comms::cVec2(float(x) / float(side), float(y) / float(side)));
        }
    mesh.normals.Add(comms::cVec3(0, 0, 1));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * points + x;
            mesh.AddHeader(4, -1, -1);
            for (int v : {a, a + 1, a + points + 1, a + points}) mesh.AddCorner(v, v, 0);
        }
}

// A cube of n x n quads a side, pushed onto the unit sphere.
void Sphere(comms::PolyMesh& mesh, int n) {
    // Each row holds a side's outward axis and two tangents whose cross product is that axis, so
    // the quads of all six sides wind counter-clockwise seen from outside.
    const comms::cVec3 axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                     {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                     {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (const auto& a : axes) {
        // Taken before the side's points are added. Each side has its own (n + 1) x (n + 1)
        // points, so points along the cube's edges are repeated, not shared between sides.
        const int base = mesh.positions.count;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float s = 2.0f * float(i) / float(n) - 1, t = 2.0f * float(j) / float(n) - 1;
                // p lies on the surface of the cube, at least 1 from the centre, so the division
                // below never meets a zero length.
                comms::cVec3 p = a[0] + a[1] * s + a[2] * t;
                mesh.positions.Add(p * (1.0f / p.Length()));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int v = base + j * (n + 1) + i;
                mesh.AddHeader(4, -1, -1);
                // A row is n + 1 points long: with n = 183 the ring is v, v + 1, v + 185, v + 184.
                // The corners get -1 where Grid passes its UV and normal indices.
                for (int k : {v, v + 1, v + n + 2, v + n + 1}) mesh.AddCorner(k, -1, -1);
            }
    }
}

void Prepare(scene::PaintScene& s, comms::PolyMesh& mesh) {
    s.Clear(true);
    bool missing = false;
    s.BuildFromPolyMesh(mesh, "bench", missing);
    s.DisplayScale = 1.0f;
    // There must be at least one UV set, and a render target for each set, before the faces are
    // pointed at index 0 of both below.
    if (s.UVSets.NValues == 0) s.UVSets.Add(new scene::RTUVSet());
    while (s.RenderTargets.NValues < s.UVSets.NValues) {
        auto* t = new scene::MRenderTarget();
        t->rtSizeX = t->rtSizeY = 2048;
        s.RenderTargets.Add(t);
    }
    for (scene::FacePatch& f : s.Faces) f.TextureSet = f.RenderTarget = 0;
}

void BM_ApplyUVSets(benchmark::State& state) {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/bench_uv_apply_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    app::SetUserDataFolderForTesting(folder);
    testing_support::ModalAnswers answers({1});
    scene::PaintScene& s = scene::AppScene;
    for (auto _ : state) {
        state.PauseTiming();
        comms::PolyMesh mesh;
        Grid(mesh, 500);
        Prepare(s, mesh);
        retopo::ClusteredMesh uv;
        retopo::BuildFromPaintScene(uv, s, false);
        // Squeezes the layout to half its width, so the UVs written back differ from those the
        // scene was built with.
        for (retopo::UVVertex& t : uv.UVVerts) t.TexU *= 0.5f;
        state.ResumeTiming();
        benchmark::DoNotOptimize(uv.ApplyUVSetsToScene(1, 0, 0));
        state.PauseTiming();
        // If a quad takes four corner nodes and one more, subtracting a node per face leaves 4 x
        // 250,000 = 1,000,000.
        state.counters["corners"] = double(s.FaceCorners.NodesInUse() - s.Faces.NValues);
        state.ResumeTiming();
    }
    s.Clear(true);
    app::SetUserDataFolderForTesting("");
    std::system((std::string("rm -rf ") + folder).c_str());
}
BENCHMARK(BM_ApplyUVSets)->Name("ApplyUVSets/1M")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutoLayout(benchmark::State& state) {
    scene::PaintScene s;
    for (auto _ : state) {
        state.PauseTiming();
        comms::PolyMesh mesh;
        // 6 x 183 x 183 = 200,934 quads. The scene is rebuilt on each pass, outside the timing, so
        // the unwrap starts from the same input.
        Sphere(mesh, 183);
        Prepare(s, mesh);
        state.ResumeTiming();
        retopo::UnwrapPaintSceneUVs(s, false, 1.0f);
        state.PauseTiming();
        state.counters["faces"] = double(s.Faces.NValues);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutoLayout)->Name("AutoLayout/200k")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
