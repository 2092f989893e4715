// Per-dab costs of the surface engine's working mesh: a dab's build over the
// cells under the brush with its write-back and triangle pass, and the
// whole-volume build with a normal pass over every cell.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/voxel_sheet.h"
#include "paint/brush_dabs.h"
#include "voxel/cell_mesh.h"
#include "voxel/cell_set.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/volume.h"

using namespace voxel;

namespace {

// The wavy sheet of the voxel benchmarks (128 triangles a cell), numbered
// by the volume core (each cell its own ids), and a set of all its cells.
voxel::VolumeObject* Sheet(CellTriSet& set, int side) {
    VolumeObject* v = voxel_bench::BuildSheetVolume(side);
    set.volume = v;
    VolumeObject::CellTable::Iterator it;
    v->cells.Begin(it);
    while (auto* node = v->cells.NextNode(it))
        set.AddCell(v, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), node->value);
    v->AssignVertexIds();
    return v;
}

// A dab over the whole sheet: 13 x 13 cells, 21,632 triangles.
void DabBuildAndWriteBack(benchmark::State& state) {
    CellTriSet set;
    std::unique_ptr<VolumeObject> v(Sheet(set, 13));
    paint::DabList.Clear();
    paint::BrushDab dab;
    dab.Place(comms::cVec3(52, 4, 52), 60);
    paint::DabList.AddDab(dab);
    SurfaceEditMesh mesh;
    for (auto _ : state) {
        mesh.BuildFromRegion(set, true);
        mesh.WriteBack(set);
        RunParallelTrianglePass(set);
        benchmark::DoNotOptimize(mesh.edgeFaces.NodesInUse());
    }
    paint::DabList.Clear();
    state.counters["triangles"] = 13 * 13 * 128;
}
BENCHMARK(DabBuildAndWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole-volume build and normal pass of 204,800 triangles.
void WholeVolumeBuildAndNormals(benchmark::State& state) {
    CellTriSet set;
    std::unique_ptr<VolumeObject> v(Sheet(set, 40));
    SurfaceEditMesh mesh;
    for (auto _ : state) {
        mesh.BuildWholeVolume(*v);
        RecomputeVolumeNormals(*v);
        benchmark::DoNotOptimize(mesh.vertexCells.NodesInUse());
    }
    state.counters["triangles"] = 40 * 40 * 128;
}
BENCHMARK(WholeVolumeBuildAndNormals)->Unit(benchmark::kMillisecond);

}  // namespace
