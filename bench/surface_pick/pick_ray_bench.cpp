// The surface pick through the tree of single triangles over a sheet of
// 7,744 cells of 128 triangles each (991k triangles), and the ties of 10,000
// retopology vertices to that sheet on 8 threads.

#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include "bench/voxel_sheet.h"
#include "retopo/uv/uv_mapping.h"
#include "ui/options/option_values.h"
#include "voxel/core/retopo_ties.h"
#include "voxel/tool/spatial.h"
#include "voxel/core/surface_ray.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

using namespace voxel;

namespace {

// The sheet is built once and shared by both benchmarks, and each of them first puts it into
// VisibleInstances as the sole entry. The pick benchmark then fills the triangle index from entry
// 0 and builds the tree before its timed loop, so just the picks are measured. The tie benchmark
// lays a grid of vertices over the same sheet and times the collection of their surface hits.
constexpr int kCellsPerSide = 88;

// Built on the first call and kept until the process ends, so the cost of the sheet falls outside
// both timed loops.
VoxTreeBranch* SheetBranch() {
    static VoxTreeBranch* branch = [] {
        auto* b = new VoxTreeBranch();
        b->volume = voxel_bench::BuildSheetVolume(kCellsPerSide);
        b->transform.SetIdentity();
        b->inverse.SetIdentity();
        return b;
    }();
    return branch;
}

void ShowSheet() {
    VoxTreeBranch* b = SheetBranch();
    VolumeInstance entry;
    entry.branch = b;
    entry.volume = b->volume;
    entry.transform.SetIdentity();
    entry.inverse.SetIdentity();
    VisibleInstances.Free();
    VisibleInstances.Add(entry);
}

void BM_PickHitTriangleTree(benchmark::State& state) {
    ShowSheet();
    ClearCellBoxOctree();
    VolumeObject* v = SheetBranch()->volume;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        SurfaceRayIndex::AddCellTriangles(VisibleInstances[0], *cell);
    });
    SurfaceRayIndex::BuildTriangleTree();
    int hits = 0;
    float x = 3.5f;
    SurfaceRayHit hit;
    for (auto _ : state) {
        SurfacePickRay ray{comms::cVec3(x, 0, 300.25f), comms::cVec3(0, 1, 0), 10, &hit};
        hits += SurfaceRayIndex::PickHit(ray) ? 1 : 0;
        x += 1.37f;
        // The rays step along x by 1.37 and start over once x passes 88 * 8 - 2 = 702, which takes
        // about 510 picks, so successive picks strike different places.
        if (x > kCellsPerSide * 8 - 2) x = 3.5f;
    }
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
    ClearCellBoxOctree();
}
BENCHMARK(BM_PickHitTriangleTree)->Unit(benchmark::kMicrosecond);

void BM_RetopoTies(benchmark::State& state) {
    ShowSheet();
    retopo::ClusteredMesh mesh;
    // One shown face over all 10,000 vertices.
    DynArray<int> ring;
    // A 100 x 100 grid, 7 apart: vertex 0 lies at (0.5, 6, 0.5) and vertex 9,999 at (693.5, 6,
    // 693.5).
    for (int i = 0; i < 10000; ++i)
        ring.Add(mesh.AddVertex(comms::cVec3(float(i % 100) * 7 + 0.5f, 6, float(i / 100) * 7 + 0.5f),
                                comms::cVec3(0, 1, 0)));
    mesh.Faces.Add(retopo::ClusteredFace());
    mesh.SetFaceVerts(0, ring);
    // The arena caps the threads that TBB work started inside execute can use, 1 or 8 by the
    // argument.
    tbb::task_arena arena(int(state.range(0)));
    for (auto _ : state) {
        arena.execute([&] { CollectRetopoSurfaceHits(mesh); });
        benchmark::DoNotOptimize(RetopoSurfaceHits.Count());
    }
    state.counters["ties"] = double(RetopoSurfaceHits.Count());
}
BENCHMARK(BM_RetopoTies)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
