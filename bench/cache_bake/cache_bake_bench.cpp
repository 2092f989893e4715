// The colour bake of a surface cache (2 M cached triangles, 512 K target
// vertices on 1 and 8 workers), the curvature of 1 M surface vertices and
// the inner-tunnel fill of 1,000 cells.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cmath>
#include <memory>

#include "voxel/core/volume.h"
#include "voxel/extensions/hull_fill.h"
#include "voxel/extensions/surface_cache.h"

namespace {

using namespace voxel;
using comms::cMat4;
using comms::cVec3;

// 8 x 8 tiles of 128 x 128 unit quads on z = 0, painted in one layer.
void FillCache(SurfaceCache& cache) {
    // Each tile is a mesh of its own with 129 x 129 = 16,641 vertices, which 16-bit indices can
    // address. Neighbouring tiles repeat their shared border: x = 128 is the last column of tile 0
    // and the first of tile 1.
    for (int ty = 0; ty < 8; ++ty)
        for (int tx = 0; tx < 8; ++tx) {
            CachedMesh m;
            for (int j = 0; j <= 128; ++j)
                for (int i = 0; i <= 128; ++i) m.positions.push_back(cVec3(float(tx * 128 + i), float(ty * 128 + j), 0));
            for (int j = 0; j < 128; ++j)
                for (int i = 0; i < 128; ++i) {
                    // A row holds 129 vertices, so j = 1, i = 2 gives a = 131, b = 132, c = 261, d
                    // = 260, and the quad is split along its a-c diagonal.
                    const uint16_t a = uint16_t(j * 129 + i), b = uint16_t(a + 1), c = uint16_t(a + 130), d = uint16_t(a + 129);
                    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
                }
            CachedColorLayer l;
            l.key = 1;
            l.colors.assign(m.positions.size(), 0xFF3366CCu);
            m.layers.push_back(std::move(l));
            cache.meshes.push_back(std::move(m));
        }
}

void BM_CacheBake(benchmark::State& state) {
    // The limit holds as long as this object lives, so it covers the whole benchmark, set-up
    // included.
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    SurfaceCache cache;
    FillCache(cache);
    cache.probeDistance = 2;
    VolumeObject target;
    uint32_t seed = 1;
    // A linear congruential generator that relies on unsigned wrap-around. Dropping the low 8 bits
    // leaves 24, which a float holds exactly, so the result lies in [0, 1) and never rounds up to
    // 1. The fixed seed gives the same vertices on each run.
    const auto next = [&] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
    int64_t vertices = 0;
    for (int c = 0; c < 512; ++c) {
        // The cells form a 32 x 16 block, so c = 33 is cell (1, 1). Vertex positions do not follow
        // the cell: they scatter over the whole 1024 x 1024 sheet, 0.5 above it and so within the
        // probe distance of 2.
        VoxelCell* cell = target.GetCell(c % 32, c / 32, 0, true);
        cell->EnsureMesh();
        for (int i = 0; i < 1000; ++i) {
            CellVertex v{};
            v.position[0] = next() * 1024, v.position[1] = next() * 1024, v.position[2] = 0.5f;
            v.normal[2] = 1;
            cell->mesh->vertices.Add(v);
        }
        // The last i is 996, which makes 333 triangles and leaves vertex 999 outside them.
        for (uint16_t i = 0; i + 2 < 1000; i += 3)
            for (uint16_t k : {i, uint16_t(i + 1), uint16_t(i + 2)}) cell->mesh->indices.Add(k);
        vertices += 1000;
    }
    for (auto _ : state) {
        cache.Bake(target, cMat4::Identity);
        // The commit runs inside the timed loop, so its cost is part of the reported bake time.
        target.CommitBackups(false);
    }
    // The count is for one iteration; this flag makes the library multiply it by the iterations
    // before dividing by the time.
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cached triangles"] = double(64 * 128 * 128 * 2);
}
// Wall-clock time is used because the main thread's CPU time would not show the work done on the
// other workers.
BENCHMARK(BM_CacheBake)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The tree build alone, which every bake runs first on one thread.
void BM_CachePrepare(benchmark::State& state) {
    SurfaceCache cache;
    FillCache(cache);
    for (auto _ : state) cache.Prepare();
}
BENCHMARK(BM_CachePrepare)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Curvature(benchmark::State& state) {
    // 1,000 cells of a 32 x 32 wavy grid: 1,024,000 vertices.
    VolumeObject v;
    v.surfaceMode = 1;
    for (int c = 0; c < 1000; ++c) {
        VoxelCell* cell = v.GetCell(c % 40, c / 40, 0, true);
        cell->EnsureMesh();
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) {
                CellVertex p{};
                // The grid runs on across cells at a spacing of 0.25: cell 0 ends at x = 7.75 and
                // cell 1 starts at 8. No triangles bridge that step, since each cell joins only
                // its own 32 x 32 vertices into 31 x 31 quads.
                const float x = float(c % 40 * 32 + i) * 0.25f, y = float(c / 40 * 32 + j) * 0.25f;
                p.position[0] = x, p.position[1] = y, p.position[2] = std::sin(x * 0.2f) * std::cos(y * 0.2f);
                p.normal[2] = 1;
                p.edgeCode = kNoLatticeEdge;
                cell->mesh->vertices.Add(p);
            }
        for (int j = 0; j < 31; ++j)
            for (int i = 0; i < 31; ++i) {
                const uint16_t a = uint16_t(j * 32 + i), b = uint16_t(a + 1), cc = uint16_t(a + 33), d = uint16_t(a + 32);
                for (uint16_t k : {a, b, cc, a, cc, d}) cell->mesh->indices.Add(k);
            }
    }
    for (auto _ : state) {
        // The pool is reset before each pass so that ids handed out in one iteration do not add up
        // over the next.
        v.vertexIdPool.Reset();
        v.ComputeCurvature();
    }
    state.counters["vertices"] = double(v.CountSurfaceVertices());
}
BENCHMARK(BM_Curvature)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CloseInnerTunnels(benchmark::State& state) {
    // A closed box of side 76 inside 10 x 10 x 10 cells.
    VolumeObject source, target;
    VoxelCell* c = source.GetCell(0, 0, 0, true);
    c->EnsureMesh();
    for (int k = 0; k < 8; ++k) {
        CellVertex cv{};
        // The three low bits of k choose the far side in x, y and z, so k = 5 gives (78, 2, 78).
        cv.position[0] = k & 1 ? 78.f : 2.f, cv.position[1] = k & 2 ? 78.f : 2.f, cv.position[2] = k & 4 ? 78.f : 2.f;
        c->mesh->vertices.Add(cv);
    }
    // The corner numbers are the k values above. By the right-hand rule the six faces wind alike,
    // with their normals pointing into the box: 0, 2, 6 on the side x = 2 gives +x.
    const uint16_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces)
        for (uint16_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) c->mesh->indices.Add(i);
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) target.GetCell(x, y, z, true);
    for (auto _ : state) {
        CloseInnerTunnels(source, target);
        target.CommitBackups(false);
    }
    state.counters["cells"] = 1000;
}
BENCHMARK(BM_CloseInnerTunnels)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
