// Per-dab costs of the surface engine's working mesh: a dab's build over the
// cells under the brush with its write-back and triangle pass, the
// whole-volume build with a normal pass over every cell, and the
// shortest-first collapse of a polygonised ball.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench/voxel_ball.h"
#include "bench/voxel_sheet.h"
#include "paint/pens/brush_dabs.h"
#include "voxel/tool/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/core/volume.h"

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

// CollapseShortestEdgesFirst over a ball of about 20,000 triangles under one
// dab that holds it all; the build and the ball itself are not timed.
void CollapseShortestFirstOnABall(benchmark::State& state) {
    paint::DabList.Clear();
    paint::BrushDab dab;
    dab.Place(comms::cVec3(0, 0, 0), 40);
    paint::DabList.AddDab(dab);
    int triangles = 0, collapsed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<VolumeObject> v(voxel_bench::BuildBallVolume(23));
        SurfaceEditMesh mesh;
        mesh.BuildWholeVolume(*v);
        const int before = mesh.edgeFaces.NodesInUse();
        state.ResumeTiming();
        mesh.CollapseShortestEdgesFirst(2.0f);
        state.PauseTiming();
        triangles = before / 3;
        collapsed = (before - mesh.edgeFaces.NodesInUse()) / 6;
        mesh.Destroy();
        v.reset();
        state.ResumeTiming();
    }
    paint::DabList.Clear();
    state.counters["triangles"] = triangles;
    state.counters["collapsed"] = collapsed;
}
BENCHMARK(CollapseShortestFirstOnABall)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
