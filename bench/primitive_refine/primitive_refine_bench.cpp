// Quad refinement of a box 200 voxels on a side at one voxel per edge: the
// mesh the box primitive hands to the volume (about 240 000 quads); and the
// default gear's preview refined as its merge does at detail 4.
#include <benchmark/benchmark.h>

#include "comms/io/polymesh.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/primitives/quad_refine.h"

namespace {

using comms::cVec3;

void Box(comms::PolyMesh& m) {
    for (int i = 0; i < 8; ++i) m.positions.Add(cVec3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f));
    const int f[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : f) {
        m.AddHeader(4, 0, 0);
        for (int v : q) m.AddCorner(v);
    }
}

void BM_RefineBox200(benchmark::State& state) {
    const comms::cMat4 place = comms::cMat4::UniformScaling(100);
    for (auto _ : state) {
        comms::PolyMesh m;
        Box(m);
        voxel::RefineQuadMesh(m, place, 1.0f);
        benchmark::DoNotOptimize(m.positions.count);
    }
}
BENCHMARK(BM_RefineBox200)->Unit(benchmark::kMillisecond);

// The default gear (16 teeth, radius 20, length 50) at a quarter voxel per
// edge on a volume of scale 1.
void BM_RefineGearDetail4(benchmark::State& state) {
    voxel::GearPrim gear;
    gear.UpdatePreviewMesh();
    const comms::cMat4 place = gear.CP.GetShapeMatrix(comms::cMat4::Identity);
    for (auto _ : state) {
        comms::PolyMesh m;
        m.Copy(*gear.previewMesh);
        voxel::RefineQuadMesh(m, place, 0.25f);
        benchmark::DoNotOptimize(m.positions.count);
    }
}
BENCHMARK(BM_RefineGearDetail4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
