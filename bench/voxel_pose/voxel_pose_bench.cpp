// One pose selection stroke over a ball of about 200,000 surface vertices:
// the whole connected surface selected ("TRN_OBJECT") into an empty merged
// mesh, and a falloff stroke ("TRN_LINE") over the selection already held.

#include <algorithm>
#include <cmath>

#include <benchmark/benchmark.h>

#include "bench/voxel_ball.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr float kRadius = 100;
// Cells -14 to 13 span lattice units -112 to 112 on each axis, 12 units past the radius of 100 on
// both sides. A larger kRadius needs a wider range, or the ball is cut off.
constexpr int kCellsFrom = -14, kCellsTo = 13;

VolumeObject* Ball(int& vertices) {
    auto* v = new VolumeObject();
    for (int cz = kCellsFrom; cz <= kCellsTo; ++cz)
        for (int cy = kCellsFrom; cy <= kCellsTo; ++cy)
            for (int cx = kCellsFrom; cx <= kCellsTo; ++cx) {
                // Only the cells near the sphere get samples.
                const float mx = std::fabs(cx * 8.0f + 4), my = std::fabs(cy * 8.0f + 4), mz = std::fabs(cz * 8.0f + 4);
                const float d = std::sqrt(mx * mx + my * my + mz * mz);
                // The distance is taken at the cell's centre, and a cell's half diagonal is about
                // 6.9 units, so a band of 12 keeps every cell the sphere crosses. Cell (12, 0, 0),
                // centre (100, 4, 4), has d of about 100.2 and stays; cell (0, 0, 0), with d of
                // about 6.9, is skipped.
                if (std::fabs(d - kRadius) > 12) continue;
                voxel_bench::FillBallCell(*v, cx, cy, cz, kRadius);
            }
    vertices = 0;
    // A second pass, so that no cell is polygonised before all of them have their samples.
    for (int cz = kCellsFrom; cz <= kCellsTo; ++cz)
        for (int cy = kCellsFrom; cy <= kCellsTo; ++cy)
            for (int cx = kCellsFrom; cx <= kCellsTo; ++cx)
                if (VoxelCell* c = v->PolygoniseCell(cx, cy, cz); c && c->mesh) {
                    c->UpdateMeshBounds(c->mesh->vertices);
                    vertices += c->mesh->vertices.Count();
                }
    return v;
}

void BM_PoseStroke(benchmark::State& state) {
    int vertices = 0;
    VolumeObject* v = Ball(vertices);
    const bool object = state.range(0) == 0;
    comms::cMat4 frame;
    // The falloff case needs a selection to work on, so one is made here, before the timed loop.
    if (!object)
        v->PaintPoseSelection(comms::cVec3(0, kRadius + 2, 0), comms::cVec3(0, kRadius, 0), comms::cVec3(0, 0, 1),
                              v->mergedMesh, frame, 4, 0);
    for (auto _ : state) {
        if (object) {
            // Each whole-surface stroke must start from an empty merged mesh, so the last result
            // is cleared with the clock stopped.
            state.PauseTiming();
            v->mergedMesh.Clear();
            v->CommitBackups(false);
            state.ResumeTiming();
            v->PaintPoseSelection(comms::cVec3(0, kRadius + 2, 0), comms::cVec3(0, kRadius, 0),
                                  comms::cVec3(0, 0, 1), v->mergedMesh, frame, 4, 0);
        } else {
            // Nothing is cleared between these strokes: each one works on the merged mesh the
            // previous one left.
            v->PaintPoseSelection(comms::cVec3(0, -kRadius, 0), comms::cVec3(0, kRadius, 0), comms::cVec3(0, 0, 1),
                                  v->mergedMesh, frame, 0, 1);
        }
    }
    state.counters["vertices"] = float(vertices);
    state.counters["merged"] = float(v->mergedMesh.vertices.Count());
    delete v;
}
BENCHMARK(BM_PoseStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
