// The curve tool: the picture band of a 700-point curve (40,000 vertices, the
// most a band holds) built again as on every frame, and the band swept over
// a 500,000-face model (a 708 x 708 quad grid with 2 x 2 micro-vertices a
// face) by a curve across it, with a counting operation in place of the pen.

#include <benchmark/benchmark.h>

#include <vector>

#include "paint/strokes/surface_ops.h"
#include "paint/curves/curve_tools.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

using comms::cVec3;

void BM_PictureBand40k(benchmark::State& state) {
    paint::CurveTool tool;
    for (int i = 0; i < 700; ++i) tool.InsertPoint(i, cVec3(float(i), float(i % 7), 0), cVec3(0, 0, 1), 2, 0);
    tool.Rebuild();
    std::vector<paint::PictureBandVertex> vertices;
    std::vector<uint16_t> indices;
    for (auto _ : state) {
        tool.BuildPictureBand(512, 128, 512, 128, 0x90FFFFFFu, true, false, 1, vertices, indices);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["vertices"] = double(vertices.size());
}
BENCHMARK(BM_PictureBand40k)->Unit(benchmark::kMillisecond);

int g_count = 0;
float Count(float, void*, float, float) {
    ++g_count;
    return 1;
}

void BM_SweepOver500kFaces(benchmark::State& state) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    constexpr int n = 708;
    scene_testing::BuildPatchedGrid(s, n, 2, 2);
    s.DisplayScale = 1;
    auto* layer = new scene::OneLayerInfo();
    layer->LayerID = s.CurrentLayerId;
    s.Layers.Add(layer);
    s.RebuildLayerIndex();
    paint::CurveTool tool;
    // A wavy curve across the whole model, 20 units wide.
    for (int i = 0; i <= 20; ++i)
        tool.InsertPoint(i, cVec3(float(i) * n / 20, n / 2 + 40 * float(i % 2), 0), cVec3(0, 0, -1), 10, 1);
    tool.Rebuild();
    tool.WidthScale = tool.SideSign = 1;
    std::vector<int> faces(size_t(n) * n);
    for (int f = 0; f < n * n; ++f) faces[size_t(f)] = f;
    for (auto _ : state) {
        g_count = 0;
        tool.ApplyCurveToFaces(faces, Count);
        benchmark::DoNotOptimize(g_count);
    }
    state.counters["samples"] = double(g_count);
    s.Clear(false);
}
BENCHMARK(BM_SweepOver500kFaces)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
