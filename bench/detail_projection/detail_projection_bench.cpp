// The detail projection of the retopology merge from the paint model: a
// 16 x 16 quad plane with a 1024 x 1024 texel store takes the depth of a
// gently waved paint model of 128 x 128 quads just below it. One worker,
// so that the figure is per thread. Items: texels projected.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/threader.h"
#include "paint/bake_tool.h"
#include "paint/layers.h"
#include "scene/elements.h"
#include "scene/micro_vertex_grid.h"
#include "scene/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using comms::cVec3;

constexpr int kTexels = 1024;

void SourceModel() {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    const int n = 128;
    scene_testing::BuildQuadGrid(s, n, 4.0f);
    for (int v = 0; v < s.Vertices.NValues; ++v) {
        cVec3& p = s.Vertices[v].Position;
        p = p * (16.0f / float(n));
        p.z = 0.05f * std::sin(p.x * 1.3f) * std::cos(p.y * 0.7f);
    }
    s.DisplayScale = 1.0f;
    paint::AddLayer(s, false, -1, 0);
    paint::AddLayer(s, false, -1, 1);
}

// The plane at height 0.3 with its texel store; answers the texels covered.
int TargetModel(scene::PaintScene& t) {
    scene_testing::BuildQuadGrid(t, 16);
    for (scene::FaceCorner& c : t.Corners) c.Tangent = cVec3(1, 0, 0), c.Bitangent = cVec3(0, 1, 0);
    for (scene::SceneVertex& v : t.Vertices) v.Position.z = 0.3f;
    for (scene::FacePatch& f : t.Faces) f.RenderTarget = 0;
    auto* rt = new scene::MRenderTarget();
    rt->Grid = new scene::MicroVertexGrid();
    rt->Grid->Init(kTexels, kTexels);
    rt->Grid->Scene = &t;
    rt->UseExternalTexture = true;
    t.RenderTargets.Add(rt);
    t.DisplayScale = 1.0f;
    paint::AddLayer(t, false, -1, 0);
    paint::AddLayer(t, false, -1, 1);
    t.CurrentLayerId = 0;
    rt->Grid->Build(t, 0, true);
    int texels = 0;
    for (const scene::FacePatch& f : t.Faces) texels += f.TexelList ? f.TexelList->Count : 0;
    return texels;
}

void ProjectFromPaintModel(benchmark::State& state) {
    SourceModel();
    const int savedWorkers = app::WorkerCount;
    app::WorkerCount = 1;
    paint::BakeTextureTool tool;
    tool.projectionDepthLayer = 1;
    int64_t texels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<scene::PaintScene>();
        texels += TargetModel(*target);
        state.ResumeTiming();
        tool.ProjectDetail(scene::AppScene, *target);
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(texels);
    app::WorkerCount = savedWorkers;
    scene::AppScene.Clear(false);
}
BENCHMARK(ProjectFromPaintModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
