// The mesh-to-volume cell merge on the surface cells of a ball (one core),
// the welded read-out of a surface of a million vertices, and the merged
// render mesh of a full coarse block.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "comms/render/mesh.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/mesh_merge.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr float kRadius = 60.0f;

// Crossings of a ball of radius kRadius about the origin on every lattice
// column, and the volume's cells that the surface crosses.
struct Ball {
    VolumeObject volume;
    std::vector<std::vector<DepthEntry>> lists;
    DepthColumnTable z{65536}, x{65536}, y{65536};
    std::vector<CellKey> cells;

    Ball() {
        const int reach = int(kRadius) + 2;
        lists.reserve(size_t(3 * (2 * reach + 1) * (2 * reach + 1)));
        for (int a = -reach; a <= reach; ++a)
            for (int b = -reach; b <= reach; ++b) {
                const float r2 = kRadius * kRadius - float(a * a + b * b);
                if (r2 <= 0) continue;
                const float h = std::sqrt(r2);
                for (DepthColumnTable* t : {&z, &x, &y}) {
                    lists.push_back({{-h, 1, 0}, {h, 0, 0}});
                    t->Add(UniKey2(uint32_t(a), uint32_t(b)), DepthColumn{lists.back().data(), 2});
                }
            }
        const int c = int(kRadius / 8) + 2;
        for (int cz = -c; cz <= c; ++cz)
            for (int cy = -c; cy <= c; ++cy)
                for (int cx = -c; cx <= c; ++cx) {
                    const float d = std::sqrt(float(cx * cx + cy * cy + cz * cz)) * 8.0f + 4.0f;
                    if (std::fabs(d - kRadius) > 12.0f) continue;
                    volume.GetCell(cx, cy, cz, true);
                    cells.push_back({cx, cy, cz});
                }
    }
};

void BM_MergeCell(benchmark::State& state) {
    static Ball* ball = new Ball();
    MeshMergeTarget target;
    target.alongZ = &ball->z, target.alongX = &ball->x, target.alongY = &ball->y;
    target.volume = &ball->volume;
    target.mode = 0;
    target.scale = 1;
    int64_t merged = 0;
    for (auto _ : state) {
        for (const CellKey& k : ball->cells) {
            VoxelCell* c = ball->volume.FindCell(k.x, k.y, k.z);
            benchmark::DoNotOptimize(target.MergeCell(c, k.x, k.y, k.z));
        }
        merged += int64_t(ball->cells.size());
    }
    state.SetItemsProcessed(merged);
    state.counters["cells"] = double(ball->cells.size());
}
BENCHMARK(BM_MergeCell)->Unit(benchmark::kMillisecond);

// 10,000 cells of 100 vertices each; every vertex on a lattice edge of its
// cell, so the welding does real look-ups.
VolumeObject* Surface() {
    static VolumeObject* v = [] {
        auto* volume = new VolumeObject();
        for (int n = 0; n < 10000; ++n) {
            VoxelCell* c = volume->GetCell(n % 22, n / 22 % 22, n / 484, true);
            c->flags |= kCellInside;
            c->EnsureMesh();
            for (int i = 0; i < 100; ++i) {
                const uint16_t code = uint16_t((i * 21 + 3) % kEdgeCodeCount);
                c->mesh->vertices.Add(CellVertex{{float(i % 8), float(i / 8 % 8), float(i % 5)}, {0, 0, 1}, code, 0});
            }
            for (int t = 0; t + 2 < 100; t += 1) {
                c->mesh->indices.Add(uint16_t(t));
                c->mesh->indices.Add(uint16_t(t + 1));
                c->mesh->indices.Add(uint16_t(t + 2));
            }
        }
        return volume;
    }();
    return v;
}

void BM_ExtractSurfaceMesh(benchmark::State& state) {
    VolumeObject* v = Surface();
    ExtractedMesh out;
    for (auto _ : state) {
        v->ExtractSurfaceMesh(out);
        benchmark::DoNotOptimize(out.positions.count);
    }
    state.counters["vertices in"] = 1e6;
    state.counters["vertices out"] = double(out.positions.count);
}
BENCHMARK(BM_ExtractSurfaceMesh)->Unit(benchmark::kMillisecond);

void BM_BuildBlockMesh(benchmark::State& state) {
    VolumeObject* v = Surface();
    comms::cRect rect;
    for (auto _ : state) {
        VolumeBox box = VolumeBox::Empty();
        comms::StaticMesh* mesh = v->BuildBlockMesh(1, 1, 1, rect, box);
        benchmark::DoNotOptimize(mesh);
        delete mesh;
    }
    state.counters["vertices"] = 216 * 100;
}
BENCHMARK(BM_BuildBlockMesh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
