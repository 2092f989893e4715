// Per-dab costs of the surface-mode cell operations: gathering the cells
// under a stroke and relaxing 20,000 triangles, smoothing the colours of
// 10,000 vertices, the screen-area dab over 100,000 cells on 8 threads, and
// the parallel gather of 200,000 vertices.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <vector>

#include "paint/brush_dabs.h"
#include "paint/layers.h"
#include "paint/selection_shapes.h"
#include "paint/stroke_geometry.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_state.h"
#include "scene/paint_scene.h"
#include "voxel/area_dab.h"
#include "voxel/cell_mesh.h"
#include "voxel/cell_set.h"
#include "voxel/sample_gather.h"
#include "voxel/tool_ops.h"
#include "voxel/volume.h"

using namespace voxel;

namespace {

// A sheet of side x side cells in the plane z = 4, each holding a grid of
// n x n quads (two triangles each), mask 35000 so that the relaxation moves
// every vertex.
void Sheet(VolumeObject& v, int side, int n) {
    for (int cy = 0; cy < side; ++cy)
        for (int cx = 0; cx < side; ++cx) {
            VoxelCell* cell = v.GetCell(cx, cy, 0, true);
            cell->EnsureMesh();
            CellMesh& m = *cell->mesh;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    const float x = float(cx * 8) + 8.0f * float(i) / float(n);
                    const float y = float(cy * 8) + 8.0f * float(j) / float(n);
                    const float z = 4.0f + 0.3f * std::sin(x * 1.7f) * std::cos(y * 1.3f);
                    m.vertices.Add(CellVertex{{x, y, z}, {0, 0, 1}, kNoLatticeEdge, 35000});
                }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const int a = j * (n + 1) + i;
                    for (int c : {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1}) m.indices.Add(uint16_t(c));
                }
            VolumeBox box = VolumeBox::Empty();
            for (int k = 0; k < m.vertices.Count(); ++k) box.Grow(m.vertices[k].position);
            v.octree.SetNode(0, cx, cy, 0, box);
        }
    v.octree.Update(v);
    v.AssignVertexIds();
}

void GatherAndRelax(benchmark::State& state) {
    VolumeObject v;
    Sheet(v, 5, 20);  // 25 cells x 800 triangles
    paint::DabList.Clear();
    paint::BrushDab dab;
    dab.Center.Set(20, 20, 4);
    dab.Radius = 40;
    paint::DabList.AddDab(dab);
    for (auto _ : state) {
        CellTriSet set;
        set.GatherCells(v, 0.5f);
        set.Relax(1.0f, 0.5f, nullptr);
        benchmark::DoNotOptimize(set.Count());
        CommitVolumeBackups();
    }
    paint::DabList.Clear();
    state.counters["triangles"] = 20000;
}
BENCHMARK(GatherAndRelax)->Unit(benchmark::kMillisecond);

void SmoothColours(benchmark::State& state) {
    scene::AppScene.Clear(false);
    paint::AddLayer(scene::AppScene, true, -1, -1);
    const int layer = paint::AddLayer(scene::AppScene, true, -1, -1);
    VolumeObject v;
    Sheet(v, 4, 24);  // 16 cells x 625 vertices
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    int k = 0;
    while (auto* node = v.cells.NextNode(it)) {
        CellMeshLayer* l = node->value->mesh->GetLayer(layer);
        for (int i = 0; i < l->Colors.Count(); ++i) l->Colors[i] = 0xFF000000u | uint32_t(k++ * 2654435761u >> 8);
    }
    for (auto _ : state) {
        v.SmoothColors(16, 16, 4, 40, 0.5f);
        CommitVolumeBackups();
    }
    scene::AppScene.Clear(false);
    state.counters["vertices"] = 10000;
}
BENCHMARK(SmoothColours)->Unit(benchmark::kMillisecond);

void ScreenAreaDabCells(benchmark::State& state) {
    VolumeObject source, target;
    for (int z = 0; z < 47; ++z)
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < 47; ++x) {
                VoxelCell* c = source.GetCell(x, y, z, true);
                c->uniform = 65535;
                c->flags = kCellInside;
            }
    source.SetTransform(comms::cMat4::Scaling(comms::cVec3(1 / 400.0f, 1 / 400.0f, 1 / 400.0f)));
    target.SetTransform(source.volumeToWorld);
    paint::ScreenProjection projection;
    projection.viewProjection.SetIdentity();
    projection.width = projection.height = 1000;
    paint::SetScreenProjectionOverride(&projection);
    paint::ShapeMode = paint::kShapeRectangle;
    float* r = paint::ShapeState().rect;
    r[0] = 560, r[1] = 380, r[2] = 40, r[3] = 40;
    AreaRect.Allocate(560, 380, 40, 40, 1.0f);
    VoxelPickPoint = comms::cVec3(0.5f, 0.5f, 0.5f);
    tbb::task_arena arena(8);
    for (auto _ : state) {
        arena.execute([&] { ScreenAreaDab(source, &target, 0, false, false); });
        CommitVolumeBackups();
    }
    AreaRect.Free();
    paint::ShapeMode = 0;
    paint::ResetStrokeShapes();
    paint::SetScreenProjectionOverride(nullptr);
    state.counters["cells"] = 47 * 47 * 47;
}
BENCHMARK(ScreenAreaDabCells)->Unit(benchmark::kMillisecond)->UseRealTime();

void SampleGatherCells(benchmark::State& state) {
    VolumeObject v;
    DynArray<CellKey> cells;
    for (int c = 0; c < 100; ++c) {
        VoxelCell* cell = v.GetCell(c % 10, c / 10, 0, true);
        cell->EnsureMesh();
        CellMesh& m = *cell->mesh;
        for (int i = 0; i < 2000; ++i)
            m.vertices.Add(CellVertex{{float(c % 10 * 8 + i % 8), float(c / 10 * 8 + i / 8 % 8), float(i / 64) * 0.1f},
                                      {0, 0.6f, 0.8f},
                                      kNoLatticeEdge,
                                      0});
        m.indices.Add(0), m.indices.Add(1), m.indices.Add(2);
        cells.Add(CellKey{c % 10, c / 10, 0});
    }
    for (auto _ : state) {
        DynArray<comms::cVec3> positions, normals;
        comms::cVec3 sum(0, 0, 0);
        RunSurfaceSampleGather(v, cells, comms::cVec3(40, 40, 0), 1e6f, 100.0f, false, positions, normals, sum);
        benchmark::DoNotOptimize(positions.Count());
    }
    state.counters["vertices"] = 200000;
}
BENCHMARK(SampleGatherCells)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
