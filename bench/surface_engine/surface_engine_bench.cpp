// Per-dab costs of the surface engine's working mesh: a dab's build over the
// cells under the brush with its write-back and triangle pass, the
// whole-volume build with a normal pass over every cell, and the
// shortest-first collapse of a polygonised ball; the passes of a clay dab
// (refine, relax, smooth, vertex pass) on about 10,000 vertices, the face
// tree with collision repair on about 20,000 faces, and hole closing of a
// 500-edge loop.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench/voxel_ball.h"
#include "bench/voxel_sheet.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/smoothing.h"
#include "voxel/surface/vertex_brush.h"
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

// The mean length of the working mesh's edges.
float MeanEdge(SurfaceEditMesh& mesh) {
    double sum = 0;
    int n = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* node = mesh.edgeFaces.NextNode(it)) {
        sum += (SurfaceVertexTable::At(VertexId(node->key.k1)).position -
                SurfaceVertexTable::At(VertexId(node->key.k2)).position)
                   .Length();
        ++n;
    }
    return n ? float(sum / n) : 1.0f;
}

// A clay dab's passes on the 13 x 13 sheet (about 10,800 vertices): split
// steps towards 0.8 of the mean edge, relaxation, smoothing and the build
// vertex pass. The sheet and the working mesh's build are not timed.
void ClayPassesOnTenThousandVertices(benchmark::State& state) {
    float keptDepth = 0, keptRadius = 0;
    paint::GetPenParam("GeneralPen::DeepDegree", &keptDepth);
    paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
    paint::SetPenParam("GeneralPen::PenRadius", 60.0f);
    paint::SetPenParam("GeneralPen::DeepDegree", 0.2f);
    paint::DabList.Clear();
    paint::BrushDab dab;
    dab.Normal.Set(0, -1, 0);
    dab.Place(comms::cVec3(52, 4, 52), 60);
    paint::DabList.AddDab(dab);
    int vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CellTriSet set;
        std::unique_ptr<VolumeObject> v(Sheet(set, 13));
        SurfaceEditMesh mesh;
        mesh.BuildFromRegion(set, true);
        vertices = mesh.vertexCells.NodesInUse();
        const float edge = 0.8f * MeanEdge(mesh);
        state.ResumeTiming();
        for (int step = 0; step <= 6 && mesh.SplitStep(step, edge, 0, true); ++step) Relax(mesh);
        Smooth(mesh, 0.5f, true, false);
        VertexBrushAction action;
        action.SetKind(14);
        mesh.ApplyVertexBrush(action);
        state.PauseTiming();
        mesh.Destroy();
        set.Free();
        v.reset();
        state.ResumeTiming();
    }
    paint::DabList.Clear();
    paint::SetPenParam("GeneralPen::DeepDegree", keptDepth);
    paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
    state.counters["vertices"] = vertices;
}
BENCHMARK(ClayPassesOnTenThousandVertices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The face tree and collision repair over a ball of about 20,000 faces.
void FaceTreeAndRepairOnABall(benchmark::State& state) {
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<VolumeObject> v(voxel_bench::BuildBallVolume(23));
        SurfaceEditMesh mesh;
        mesh.BuildWholeVolume(*v);
        state.ResumeTiming();
        mesh.BuildFaceTree();
        mesh.RepairSelfIntersections(true, false);
        state.PauseTiming();
        faces = mesh.faces.Count();
        mesh.Destroy();
        v.reset();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
}
BENCHMARK(FaceTreeAndRepairOnABall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A flat band in one cell around a hole whose rim is an ellipse of
// half-axes a and b: 500 vertices on the inner rim, 1,000 on the outer one,
// two units further out. Only the inner loop is short enough to be closed.
VolumeObject* HoleInABand(float a, float b) {
    auto* v = new VolumeObject();
    v->surfaceMode = 1;
    VoxelCell* cell = v->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    CellMesh& m = *cell->mesh;
    const int n = 500;
    auto ring = [&](int count, float grow) {
        const int first = m.vertices.Count();
        for (int i = 0; i < count; ++i) {
            const float t = 6.2831853f * float(i) / float(count);
            m.vertices.Add(CellVertex{{(a + grow) * std::cos(t), (b + grow) * std::sin(t), 0}, {0, 0, -1},
                                      kNoLatticeEdge, 0});
        }
        return first;
    };
    const int inner = ring(n, 0), outer = ring(2 * n, 2);
    auto tri = [&](int x, int y, int z) {
        for (int i : {x, y, z}) m.indices.Add(uint16_t(i));
    };
    for (int i = 0; i < n; ++i) {
        const int b0 = inner + i, b1 = inner + (i + 1) % n;
        const int t0 = outer + 2 * i, t1 = outer + 2 * i + 1, t2 = outer + (2 * i + 2) % (2 * n);
        tri(t0, t1, b0);
        tri(t1, t2, b1);
        tri(t1, b1, b0);
    }
    cell->UpdateMeshBounds(m.vertices);
    v->AssignVertexIds();
    return v;
}

// Hole closing of a 500-edge loop: a crack (a flat ellipse about 4 units
// wide) and, with the argument 1, a round hole of radius 80, whose front has
// to grow over the whole disc.
void CloseHolesOfA500EdgeLoop(benchmark::State& state) {
    const bool round = state.range(0) != 0;
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<VolumeObject> v(round ? HoleInABand(79.6f, 79.6f) : HoleInABand(124.0f, 2.0f));
        SurfaceEditMesh mesh;
        mesh.BuildWholeVolume(*v);
        const int before = mesh.edgeFaces.NodesInUse();
        state.ResumeTiming();
        mesh.CloseHoles(true, 0.45f, 800);
        state.PauseTiming();
        added = (mesh.edgeFaces.NodesInUse() - before) / 3;
        mesh.Destroy();
        v.reset();
        state.ResumeTiming();
    }
    state.counters["added_faces"] = added;
}
BENCHMARK(CloseHolesOfA500EdgeLoop)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(CloseHolesOfA500EdgeLoop)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
