// The surface cell rebuild of a surface-mode volume of two million
// triangles: a sheet of 125 x 125 cells, each with an 8 x 8 grid of quads.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

constexpr int kCells = 125;  // per side: 125 x 125 x 128 = 2,000,000 triangles
constexpr int kQuads = 8;

void BuildSheet(VolumeObject& v) {
    v.surfaceMode = 1;
    // Ids count on through all the cells, so no two vertices of the volume share one.
    uint32_t id = 1;
    for (int cz = 0; cz < kCells; ++cz)
        for (int cx = 0; cx < kCells; ++cx) {
            VoxelCell* cell = v.GetCell(cx, 0, cz, true);
            cell->EnsureMesh();
            CellMesh& m = *cell->mesh;
            for (int j = 0; j <= kQuads; ++j)
                for (int i = 0; i <= kQuads; ++i) {
                    // Vertices run from 0.05 to 7.95 within a cell's 8 units, so neighbouring
                    // cells share no positions. The height cycles through five values from 4.00 to
                    // 4.04, which keeps the quads from being all flat.
                    CellVertex p{{cx * 8.0f + 0.05f + 7.9f * i / kQuads, 4.0f + 0.01f * float((i * 7 + j * 3) % 5),
                                  cz * 8.0f + 0.05f + 7.9f * j / kQuads},
                                 {0, 1, 0},
                                 kNoLatticeEdge,
                                 0};
                    m.vertices.Add(p);
                    m.vertexIds.Add(id++);
                }
            for (int j = 0; j < kQuads; ++j)
                for (int i = 0; i < kQuads; ++i) {
                    const int a = j * (kQuads + 1) + i;
                    // Each quad gives two triangles wound alike, facing +y as the vertex normals
                    // do: quad 0 gives 0, 9, 1 and 1, 9, 10. A cell has 81 vertices, so 16-bit
                    // indices suffice.
                    for (int k : {a, a + kQuads + 1, a + 1, a + 1, a + kQuads + 1, a + kQuads + 2})
                        m.indices.Add(uint16_t(k));
                }
        }
    // The ids were handed out here and not by the pool, so its counter is moved past them: after
    // 125 x 125 x 81 vertices id is 1,265,626.
    v.vertexIdPool.lastIssued = int32_t(id);
}

void BM_RebuildSurfaceCells(benchmark::State& state) {
    VolumeObject v;
    BuildSheet(v);
    int64_t triangles = 0;
    for (auto _ : state) {
        v.RebuildSurfaceCells(false, false);
        // Set to zero in each round, so the counter reports the last rebuild and not a sum. The
        // volume is not built anew between rounds: each rebuild works on the result of the one
        // before.
        triangles = 0;
        ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (c->mesh) triangles += c->mesh->indices.Count() / 3;
        });
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_RebuildSurfaceCells)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
