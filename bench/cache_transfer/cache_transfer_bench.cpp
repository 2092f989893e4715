// The transfer of proxy edits onto restored cell meshes: 1,000,000 vertices
// (a wavy sheet through 1,600 cell meshes) moved by an edited patch of the
// proxy surface that touches every cell, on 1 and 8 workers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "voxel/cells/cell_mesh.h"
#include "voxel/settings/tool_globals.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_cache.h"

namespace {

using namespace voxel;

constexpr int kCells = 40;          // 40 x 40 cells of the sheet
constexpr int kPerCell = 25;        // 25 x 25 vertices a cell
constexpr int kLayers = 1;

// Makes 1,600 cell meshes of 625 vertices each, with no indices. The caller owns the returned
// volume and must delete it.
VolumeObject* BuildSheet() {
    auto* v = new VolumeObject();
    for (int cx = 0; cx < kCells; ++cx)
        for (int cy = 0; cy < kCells; ++cy) {
            VoxelCell* c = v->GetCell(cx, cy, 0, true);
            c->EnsureMesh();
            for (int l = 0; l < kLayers; ++l)
                for (int i = 0; i < kPerCell; ++i)
                    for (int j = 0; j < kPerCell; ++j) {
                        CellVertex p{};
                        // Cells are 8 units wide and vertices 0.32 apart. The last one in a cell
                        // lies at 7.68, so neighbouring cells never repeat a vertex.
                        p.position[0] = float(cx * 8) + 8.0f * float(i) / kPerCell;
                        p.position[1] = float(cy * 8) + 8.0f * float(j) / kPerCell;
                        p.position[2] = 4 + 0.5f * std::sin(p.position[0] * 0.3f);
                        p.normal[2] = 1;
                        p.edgeCode = kNoLatticeEdge;
                        c->mesh->vertices.Add(p);
                    }
            // The bounds are written by hand and must enclose the vertices. The sheet's height
            // stays between 3.5 and 4.5, inside the 3 to 5 given here.
            VolumeBox& b = c->mesh->bounds;
            b.min[0] = float(cx * 8), b.min[1] = float(cy * 8), b.min[2] = 3;
            b.max[0] = float(cx * 8 + 8), b.max[1] = float(cy * 8 + 8), b.max[2] = 5;
        }
    return v;
}

void PreparePoints(VolumeObject* v) {
    // The transfer state is global, so it is cleared before this pass adds its 321 x 321 = 103,041
    // points.
    ResetCellMeshTransfer();
    const comms::cVec3 up(0, 0, 1);
    for (int i = 0; i <= kCells * 8; ++i)
        for (int j = 0; j <= kCells * 8; ++j) {
            const comms::cVec3 p(float(i), float(j), 4 + 0.5f * std::sin(float(i) * 0.3f));
            // The new position is 0.1 to 0.5 above the old one, so no point stays where it was.
            AddTransferPoint(p, up, p + up * (0.3f + 0.2f * std::sin(float(j) * 0.1f)), up, false);
            int32_t c[3];
            TransferCellOf(p, c);
            // The edit reaches the cells above and below the sheet too, where
            // the enlarged boxes' corners lie.
            for (int dz = -1; dz <= 1; ++dz) VertexPassCells.Set(c[0], c[1], c[2] + dz, true);
        }
    // The dilation takes the finished mask as its input, so it has to follow the loop that marks
    // the cells.
    DilateCellMask(VertexPassCells, VertexPassCells2);
    VertexPassTransform.SetIdentity();
    VertexPassInverse.SetIdentity();
    TransferVolume = v;
}

void BM_CacheTransfer(benchmark::State& state) {
    VolumeObject* v = BuildSheet();
    int64_t vertices = 0, meshes = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) ++meshes, vertices += c->mesh->vertices.Count();
    });
    state.counters["meshes"] = double(meshes);
    for (auto _ : state) {
        state.PauseTiming();
        // The points are prepared off the clock for each iteration, while the sheet is built once
        // and used by both.
        PreparePoints(v);
        TransferWorkers = int(state.range(0));
        state.ResumeTiming();
        const std::vector<int32_t> moved = RunCellMeshTransfer();
        // Three integers stand for one cell, so 4,800 entries would count as 1,600 cells.
        state.counters["cells"] = double(moved.size() / 3);
        state.counters["points"] = double(VertexPassOldPositions.count);
        int64_t touched = 0;
        // Each worker keeps its own counter, and their sum is the number reported as moved.
        for (int t = 0; t < TransferWorkers; ++t) touched += VertexPassWorkerCounters[t];
        state.counters["moved"] = double(touched);
    }
    state.counters["vertices"] = double(vertices);
    // The reset comes before the delete because TransferVolume was pointed at this volume.
    ResetCellMeshTransfer();
    delete v;
}
BENCHMARK(BM_CacheTransfer)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
