// The marker outline over a million cell-mesh triangles (1000 cells of a
// 16 x 32 quad grid each, the weight falling across every cell so that each
// cell holds boundary triangles): a full rebuild, and a frame whose key has
// not moved.
#include <benchmark/benchmark.h>

#include "voxel/core/volume.h"
#include "voxel/surface/marker_tools.h"
#include "voxel/cells/cell_mesh.h"

namespace {

constexpr int kCells = 1000, kW = 16, kH = 32;  // 2 * 16 * 32 = 1024 triangles a cell

voxel::VolumeObject& MillionTriangles() {
    static voxel::VolumeObject* v = [] {
        auto* volume = new voxel::VolumeObject();
        for (int c = 0; c < kCells; ++c) {
            voxel::VoxelCell* cell = volume->GetCell(c % 10, (c / 10) % 10, c / 100, true);
            cell->EnsureMesh();
            voxel::CellMesh& m = *cell->mesh;
            for (int y = 0; y <= kH; ++y)
                for (int x = 0; x <= kW; ++x) {
                    voxel::CellVertex vx{{float(x) / kW * 8, float(y) / kH * 8, 0}, {0, 0, 1}, 0xFFFF,
                                         uint16_t(65535 * x / kW)};
                    m.vertices.Add(vx);
                }
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint16_t a = uint16_t(y * (kW + 1) + x), b = uint16_t(a + 1), d = uint16_t(a + kW + 1),
                                   e = uint16_t(d + 1);
                    for (uint16_t i : {a, b, e, a, e, d}) m.indices.Add(i);
                }
        }
        return volume;
    }();
    return *v;
}

void BM_RebuildOutline(benchmark::State& state) {
    voxel::VolumeObject& v = MillionTriangles();
    for (auto _ : state) {
        voxel::MarkerBoundary().built = false;
        voxel::DrawMarkerBoundary(v, false);
        benchmark::DoNotOptimize(voxel::MarkerBoundary().points.data());
    }
    state.counters["segments"] = double(voxel::MarkerBoundary().points.size() / 2);
}
BENCHMARK(BM_RebuildOutline)->Unit(benchmark::kMillisecond);

void BM_CachedFrame(benchmark::State& state) {
    voxel::VolumeObject& v = MillionTriangles();
    voxel::DrawMarkerBoundary(v, false);
    const int rebuilds = voxel::MarkerBoundary().rebuilds;
    for (auto _ : state) voxel::DrawMarkerBoundary(v, false);
    state.counters["rebuilds"] = double(voxel::MarkerBoundary().rebuilds - rebuilds);
}
BENCHMARK(BM_CachedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
