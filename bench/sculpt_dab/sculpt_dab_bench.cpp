// The surface sculpt tool's per-frame work: one draw dab over 50,000 dab
// vertices, one smoothing dab over the same, and the edge-path distances of
// a region handle over 1,000,000 vertices.

#include <benchmark/benchmark.h>

#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "paint/sculpt/sculpt_engine.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;
using paint::TheSculptEngine;
using scene::AppScene;

// An n x n grid in the application's scene with the engine prepared, and
// the dab over every vertex of it.
void Prepare(int n) {
    static int built = 0;
    if (built == n) return;
    TheSculptEngine.Release();
    AppScene.Clear(true);
    scene_testing::BuildQuadGrid(AppScene, n);
    AppScene.DisplayScale = 1;
    TheSculptEngine.Activate();
    paint::DabFaceSet.ClearLists();
    for (int v = 0; v < AppScene.Vertices.NValues; ++v) {
        paint::DabVertex dv;
        dv.Vertex = v;
        dv.Position = AppScene.Vertices[v].Position;
        dv.Normal = cVec3(0, 0, 1);
        paint::DabFaceSet.Vertices.Add(dv);
    }
    for (int f = 0; f < AppScene.Faces.NValues; ++f) paint::DabFaceSet.Faces.Add(f);
    paint::Stroke.SpotMode = true;
    paint::Stroke.CurPoint = paint::Stroke.PrevPoint = cVec3(float(n) / 2, float(n) / 2, 0);
    paint::Stroke.Radius = float(n) * 0.75f;
    paint::DeformStrength = 1;
    ui::opt::GeneralPen.DeepDegree = 0.01f;
    built = n;
}

void BM_DeformDab50k(benchmark::State& state) {
    Prepare(223);  // 224 x 224 = 50,176 vertices
    // The frames of a stroke after its first: the normals come from the
    // stroke's cache.
    for (auto _ : state) TheSculptEngine.DeformDab(paint::DrawDeform);
    TheSculptEngine.ClearStrokeCache();
    TheSculptEngine.savedPositions.Clear();
    state.SetItemsProcessed(state.iterations() * int64_t(paint::DabFaceSet.Vertices.NValues));
}
BENCHMARK(BM_DeformDab50k)->Unit(benchmark::kMillisecond);

void BM_SmoothDab50k(benchmark::State& state) {
    Prepare(223);
    for (auto _ : state) TheSculptEngine.SmoothDab(paint::SmoothFalloff, 0.5f);
    TheSculptEngine.savedPositions.Clear();
}
BENCHMARK(BM_SmoothDab50k)->Unit(benchmark::kMillisecond);

void BM_HandleGeodesics1M(benchmark::State& state) {
    Prepare(999);  // 1000 x 1000 vertices
    std::vector<float> out;
    for (auto _ : state) {
        TheSculptEngine.GeodesicDistances(0, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_HandleGeodesics1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
