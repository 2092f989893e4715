// The occlusion bake on a paint model of 64 x 64 gently waved quads with
// 16 x 16 micro-vertices each (about 1 M texels): the depth map of one
// light, and a whole bake of 64 lights. Argument: workers.

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "app/threader.h"
#include "paint/tools/bake_tool.h"
#include "paint/tools/occlusion_tool.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

scene::PaintScene& Model() {
    static scene::PaintScene* s = [] {
        auto* scene = new scene::PaintScene();
        scene_testing::BuildPatchedGrid(*scene, 64, 16, 16,
                                        [](float x, float y) { return 0.6f * std::sin(0.4f * x) * std::cos(0.3f * y); });
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = 0;
        scene->Layers.Add(layer);
        scene->RebuildLayerIndex();
        scene->CurrentLayerId = 0;
        return scene;
    }();
    return *s;
}

struct Workers {
    int saved = app::WorkerCount;
    bool savedMulti = ui::opt::UseMultiCore;
    explicit Workers(int n) {
        app::WorkerCount = n;
        ui::opt::UseMultiCore = n > 1;
    }
    ~Workers() {
        app::WorkerCount = saved;
        ui::opt::UseMultiCore = savedMulti;
    }
};

void BM_OcclusionDepthMap(benchmark::State& state) {
    scene::PaintScene& s = Model();
    Workers w(int(state.range(0)));
    std::vector<float> map(size_t(paint::kOcclusionMapSide) * paint::kOcclusionMapSide);
    const cVec3 d = cVec3(0.3f, 0.5f, 0.8f).Normalized();
    const cVec3 u = cVec3::Cross(d, cVec3(1, 0, 0)).Normalized();
    const cVec3 m = cVec3::Cross(u, d).Normalized();
    const float scale = (2048.0f / 46.0f) / 2.1f;
    paint::OcclusionFrame& f = paint::OcclusionDepthFrame;
    f.depth = map.data();
    f.m = m * scale, f.u = u * scale, f.d = d * scale;
    f.centre = cVec3(32, 32, 0);
    for (auto _ : state) {
        std::fill(map.begin(), map.end(), -FLT_MAX);
        s.ForEachFaceParallel(0, paint::RasterizeFaceDepthTask, 0, 0);
        benchmark::DoNotOptimize(map[1024 * 2048 + 1024]);
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64 * 256);
}
BENCHMARK(BM_OcclusionDepthMap)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_OcclusionBake64Lights(benchmark::State& state) {
    scene::PaintScene& s = Model();
    Workers w(int(state.range(0)));
    paint::BakeEscapePressed = [] { return false; };
    for (auto _ : state) paint::BakeOcclusion(s, 64, 0, 0);
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_OcclusionBake64Lights)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
