// Re-polygonisation of the surface cells of a large ball, the per-frame
// surface refresh's hot path: 10,000 crossed cells on 8 threads (and on one
// for reference), then the mesh upkeep that follows an edit (compaction and
// normals of the same meshes).

#include <benchmark/benchmark.h>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "voxel/tool/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr int kSurfaceCells = 10000;
constexpr float kRadius = 186.0f;

struct Shell {
    VolumeObject volume;
    std::vector<CellKey> surface;  // the first kSurfaceCells crossed cells
    CellTriSet set;

    Shell() {
        const int reach = int(kRadius / 8) + 3;
        for (int cz = -reach; cz <= reach; ++cz)
            for (int cy = -reach; cy <= reach; ++cy)
                for (int cx = -reach; cx <= reach; ++cx) {
                    const float d = std::sqrt(float(cx * cx + cy * cy + cz * cz)) * 8.0f + 4.0f;
                    if (std::fabs(d - kRadius) > 20.0f) continue;
                    VoxelCell* c = volume.GetCell(cx, cy, cz, true);
                    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                    for (int k = 0; k < 9; ++k)
                        for (int j = 0; j < 9; ++j)
                            for (int i = 0; i < 9; ++i) {
                                const float x = float(cx * 8 + i) + 0.3f, y = float(cy * 8 + j) - 0.2f,
                                            z = float(cz * 8 + k) + 0.1f;
                                const float r = kRadius - std::sqrt(x * x + y * y + z * z);
                                c->samples[i + 9 * (j + 9 * k)] = uint16_t(std::clamp(r / 4 + 0.5f, 0.0f, 1.0f) * 65535);
                            }
                    c->CompactIfUniform(true, false);
                    if ((c->flags & kCellOutside) && (c->flags & kCellInside) &&
                        int(surface.size()) < kSurfaceCells)
                        surface.push_back({cx, cy, cz});
                }
        for (const CellKey& k : surface) {
            VoxelCell* c = volume.PolygoniseCell(k.x, k.y, k.z);
            set.AddCell(&volume, k.x, k.y, k.z, c);
        }
        volume.AssignVertexIds();
    }
};

Shell& TheShell() {
    static Shell shell;
    return shell;
}

void Polygonise(benchmark::State& state) {
    Shell& s = TheShell();
    const int threads = int(state.range(0));
    tbb::task_arena arena(threads);
    int64_t vertices = 0;
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(0, int(s.surface.size()), [&](int i) {
                const CellKey& k = s.surface[size_t(i)];
                s.volume.PolygoniseCell(k.x, k.y, k.z);
            });
        });
    }
    for (const CellKey& k : s.surface) vertices += s.volume.FindCell(k.x, k.y, k.z)->mesh->vertices.Count();
    state.counters["cells"] = double(s.surface.size());
    state.counters["vertices"] = double(vertices);
    state.SetItemsProcessed(state.iterations() * int64_t(s.surface.size()));
}
BENCHMARK(Polygonise)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Compaction of every mesh (its ids make it check every vertex) and the
// normals recomputed over the whole set.
void CompactAndNormals(benchmark::State& state) {
    Shell& s = TheShell();
    for (auto _ : state) {
        for (int i = 0; i < s.set.Count(); ++i) CompactCellMesh(s.set.cells[i].cell);
        RecomputeCellNormals(s.set, true);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.set.Count()));
}
BENCHMARK(CompactAndNormals)->Unit(benchmark::kMillisecond);

void CompactOnly(benchmark::State& state) {
    Shell& s = TheShell();
    for (auto _ : state)
        for (int i = 0; i < s.set.Count(); ++i) CompactCellMesh(s.set.cells[i].cell);
}
BENCHMARK(CompactOnly)->Unit(benchmark::kMillisecond);

void NormalsOnly(benchmark::State& state) {
    Shell& s = TheShell();
    for (auto _ : state) RecomputeCellNormals(s.set, true);
}
BENCHMARK(NormalsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
