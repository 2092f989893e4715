// The detail projection of the retopology merge: a 16 x 16 quad plane with
// a texel store takes the depth of a gently waved paint model of 128 x 128
// quads just below it (1024 x 1024 texels), or of a sculpted voxel plane
// above it (256 x 256 texels). One worker, so that the figure is per
// thread. Items: texels projected.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/services/threader.h"
#include "paint/bake/bake_tool.h"
#include "paint/layers/layers.h"
#include "scene/model/elements.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/voxel/field_fixture.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using comms::cVec3;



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

// The plane of 16 x 16 units at the height, moved by (shift, shift), with a
// store of side texels; answers the texels covered.
int TargetModel(scene::PaintScene& t, int side, float height, float shift) {
    scene_testing::BuildQuadGrid(t, 16);
    for (scene::FaceCorner& c : t.Corners) c.Tangent = cVec3(1, 0, 0), c.Bitangent = cVec3(0, 1, 0);
    for (scene::SceneVertex& v : t.Vertices) v.Position = v.Position + cVec3(shift, shift, height);
    for (scene::FacePatch& f : t.Faces) f.RenderTarget = 0;
    auto* rt = new scene::MRenderTarget();
    rt->Grid = new scene::MicroVertexGrid();
    rt->Grid->Init(side, side);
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

// Times the projection into fresh target models of the given size, height
// and offset; building and freeing the targets is not timed.
void TimeProjection(benchmark::State& state, paint::BakeTextureTool& tool, int size, float height, float offset) {
    int64_t texels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<scene::PaintScene>();
        texels += TargetModel(*target, size, height, offset);
        state.ResumeTiming();
        tool.ProjectDetail(scene::AppScene, *target);
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(texels);
}

void ProjectFromPaintModel(benchmark::State& state) {
    SourceModel();
    const int savedWorkers = app::WorkerCount;
    app::WorkerCount = 1;
    paint::BakeTextureTool tool;
    tool.projectionDepthLayer = 1;
    TimeProjection(state, tool, 1024, 0.3f, 0.0f);
    app::WorkerCount = savedWorkers;
    scene::AppScene.Clear(false);
}
BENCHMARK(ProjectFromPaintModel)->Unit(benchmark::kMillisecond)->Iterations(3);

// Full below z = 20, empty above, over a ramp of 4 lattice units.
uint16_t PlaneField(int32_t, int32_t, int32_t z) {
    const float d = (20.0f - float(z)) / 4.0f + 0.5f;
    return uint16_t(std::clamp(d, 0.0f, 1.0f) * 65535.0f);
}

void ProjectFromVoxels(benchmark::State& state) {
    scene::AppScene.Clear(false);
    paint::AddLayer(scene::AppScene, false, -1, 0);
    paint::AddLayer(scene::AppScene, false, -1, 1);
    auto* v = new voxel::VolumeObject();
    voxel::VolumeList.Add(v);
    voxel::testing::FillCells(*v, 0, 4, 0, 4, 0, 4, PlaneField);
    for (int cz = 0; cz <= 4; ++cz)
        for (int cy = 0; cy <= 4; ++cy)
            for (int cx = 0; cx <= 4; ++cx) v->PolygoniseCell(cx, cy, cz);
    auto* branch = new voxel::VoxTreeBranch();
    branch->volume = v;
    branch->Level = 1;
    voxel::VoxLayerTree.ChildObjects.Add(branch);
    voxel::CurrentVolume = v;
    voxel::VisibleInstances.Free();
    voxel::VoxLayerTree.CollectInstances(voxel::VisibleInstances, true, true);
    const int savedWorkers = app::WorkerCount;
    app::WorkerCount = 1;
    paint::BakeTextureTool tool;
    tool.projectionDepthLayer = 1;
    tool.projectionColourLayer = 0;
    TimeProjection(state, tool, 256, 18.0f, 12.0f);
    app::WorkerCount = savedWorkers;
    voxel::VisibleInstances.Free();
    voxel::VoxLayerTree.ChildObjects.ResetMembers(&voxel::VoxLayerTree.ChildObjects);
    voxel::VolumeList.ResetMembers(&voxel::VolumeList);
    voxel::CurrentVolume = nullptr;
    scene::AppScene.Clear(false);
}
BENCHMARK(ProjectFromVoxels)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
