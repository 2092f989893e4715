// Per-dab costs of the surface engine's working mesh: a dab's build over the
// cells under the brush with its write-back and triangle pass, and the
// whole-volume build with a normal pass over every cell.

#include <benchmark/benchmark.h>

#include <cmath>

#include "paint/brush_dabs.h"
#include "voxel/cell_mesh.h"
#include "voxel/cell_set.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/volume.h"

using namespace voxel;

namespace {

// A sheet of side x side cells in the plane z = 4, each holding a grid of
// n x n quads (two triangles each), numbered by the volume core (each cell
// its own ids).
void Sheet(VolumeObject& v, CellTriSet& set, int side, int n) {
    set.volume = &v;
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
                    m.vertices.Add(CellVertex{{x, y, z}, {0, 0, 1}, kNoLatticeEdge, 0});
                }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const int a = j * (n + 1) + i;
                    for (int c : {a, a + 1, a + n + 2, a + n + 2, a + n + 1, a}) m.indices.Add(uint16_t(c));
                }
            set.AddCell(&v, cx, cy, 0, cell);
        }
    v.AssignVertexIds();
}

// A dab over the whole sheet: 25 cells x 800 triangles.
void DabBuildAndWriteBack(benchmark::State& state) {
    VolumeObject v;
    CellTriSet set;
    Sheet(v, set, 5, 20);
    paint::DabList.Clear();
    paint::BrushDab dab;
    dab.Place(comms::cVec3(20, 20, 4), 30);
    paint::DabList.AddDab(dab);
    SurfaceEditMesh mesh;
    for (auto _ : state) {
        mesh.BuildFromRegion(set, true);
        mesh.WriteBack(set);
        RunParallelTrianglePass(set);
        benchmark::DoNotOptimize(mesh.edgeFaces.NodesInUse());
    }
    paint::DabList.Clear();
    state.counters["triangles"] = 20000;
}
BENCHMARK(DabBuildAndWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole-volume build and normal pass of 200,000 triangles.
void WholeVolumeBuildAndNormals(benchmark::State& state) {
    VolumeObject v;
    CellTriSet set;
    Sheet(v, set, 10, 32);
    SurfaceEditMesh mesh;
    for (auto _ : state) {
        mesh.BuildWholeVolume(v);
        RecomputeVolumeNormals(v);
        benchmark::DoNotOptimize(mesh.vertexCells.NodesInUse());
    }
    state.counters["triangles"] = 100 * 32 * 32 * 2;
}
BENCHMARK(WholeVolumeBuildAndNormals)->Unit(benchmark::kMillisecond);

}  // namespace
