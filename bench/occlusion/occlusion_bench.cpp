// The occlusion bake on two models of about 1 M texels: 64 x 64 gently
// waved quads with 16 x 16 micro-vertices each, and 32 x 32 waved quads
// over a texel store of 1024 x 1024. The depth map of one light and a whole
// bake of 64 lights. Argument: workers.

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "app/services/threader.h"
#include "paint/bake/bake_tool.h"
#include "paint/bake/occlusion_tool.h"
#include "paint/layers/layers.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

// Built on the first call and kept for the whole process, so all benchmarks of this kind share one
// scene and its construction stays outside the timed loops. 64 x 64 faces of 16 x 16
// micro-vertices make 1,048,576.
scene::PaintScene& Model() {
    static scene::PaintScene* s = [] {
        auto* scene = new scene::PaintScene();
        scene_testing::BuildPatchedGrid(*scene, 64, 16, 16,
                                        [](float x, float y) { return 0.6f * std::sin(0.4f * x) * std::cos(0.3f * y); });
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = 0;
        scene->Layers.Add(layer);
        // The index is rebuilt after the layer has been added directly to the list, and before the
        // layer is made current.
        scene->RebuildLayerIndex();
        scene->CurrentLayerId = 0;
        return scene;
    }();
    return *s;
}

scene::PaintScene& TexelModel() {
    static scene::PaintScene* s = [] {
        auto* t = new scene::PaintScene();
        scene_testing::BuildQuadGrid(*t, 32);
        for (scene::FaceCorner& c : t->Corners) c.Tangent = cVec3(1, 0, 0), c.Bitangent = cVec3(0, 1, 0);
        // The same wave as in the other model, laid over a grid of half the side. Only z changes,
        // so x and y can be read while it is written.
        for (scene::SceneVertex& v : t->Vertices) v.Position.z = 0.6f * std::sin(0.4f * v.Position.x) * std::cos(0.3f * v.Position.y);
        auto* rt = new scene::MRenderTarget();
        rt->Grid = new scene::MicroVertexGrid();
        rt->Grid->Init(1024, 1024);
        rt->Grid->Scene = t;
        rt->UseExternalTexture = true;
        t->RenderTargets.Add(rt);
        t->DisplayScale = 1.0f;
        paint::AddLayer(*t, false, -1, 0);
        t->CurrentLayerId = 0;
        // Comes last because it is given the scene: vertices, tangents, target and current layer
        // are all in place by then.
        rt->Grid->Build(*t, 0, true);
        return t;
    }();
    return *s;
}

scene::PaintScene& ModelOf(int kind) { return kind == 0 ? Model() : TexelModel(); }

// Sets the worker settings for one benchmark and puts the old ones back when it leaves scope. The
// member initialisers read the globals before the constructor body overwrites them. With n = 1
// multi-core use is switched off as well.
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
    scene::PaintScene& s = ModelOf(int(state.range(1)));
    Workers w(int(state.range(0)));
    std::vector<float> map(size_t(paint::kOcclusionMapSide) * paint::kOcclusionMapSide);
    const cVec3 d = cVec3(0.3f, 0.5f, 0.8f).Normalized();
    // u is perpendicular to d, and m to both, so the three unit vectors form a right-angled frame.
    // d must not be parallel to the x axis, or the cross product would be zero.
    const cVec3 u = cVec3::Cross(d, cVec3(1, 0, 0)).Normalized();
    const cVec3 m = cVec3::Cross(u, d).Normalized();
    // Comes to about 21.2. The smaller model doubles it below: 64 * 21.2 and 32 * 42.4 are both
    // about 1357, so the two models span the same extent in the map.
    const float scale = (2048.0f / 46.0f) / 2.1f;
    paint::OcclusionFrame& f = paint::OcclusionDepthFrame;
    // The frame borrows the vector's storage, so the map must not be resized while faces are being
    // drawn.
    f.depth = map.data();
    f.m = m * scale, f.u = u * scale, f.d = d * scale;
    // The middle of each model: 64 / 2 and 32 / 2.
    f.centre = state.range(1) == 0 ? cVec3(32, 32, 0) : cVec3(16, 16, 0);
    if (state.range(1) == 1) f.m = f.m * 2.0f, f.u = f.u * 2.0f, f.d = f.d * 2.0f;
    for (auto _ : state) {
        // Starts from the lowest finite float, so any depth drawn later compares greater. Without
        // the reset, a second pass would meet the depths of the first.
        std::fill(map.begin(), map.end(), -FLT_MAX);
        s.ForEachFaceParallel(0, paint::RasterizeFaceDepthTask, 0, 0);
        benchmark::DoNotOptimize(map[1024 * 2048 + 1024]);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_OcclusionDepthMap)->Args({1, 0})->Args({8, 0})->Args({1, 1})->Args({8, 1})->Unit(benchmark::kMillisecond);

void BM_OcclusionBake64Lights(benchmark::State& state) {
    scene::PaintScene& s = ModelOf(int(state.range(1)));
    Workers w(int(state.range(0)));
    // Replaces the escape check with one that never reports a key press, so input cannot cut the
    // bake short.
    paint::BakeEscapePressed = [] { return false; };
    for (auto _ : state) paint::BakeOcclusion(s, 64, 0, 0);
    // Items are lights here, so the reported rate is lights per second.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_OcclusionBake64Lights)->Args({8, 0})->Args({8, 1})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
