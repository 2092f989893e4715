// Packing UV islands and writing them back into the mesh.
// - Pack/1000: IslandSet::Pack of 1,000 islands (grids of 10 x 5 quads,
//   100,000 triangles in all, of random sizes) into a 1024 x 1024 atlas
//   with four orientations (target 5 s).
// - ApplyIslandUVs/200k: the write-back of 100,000 quads arriving as
//   200,000 island triangles, atlas 1 (target 200 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "retopo/uv/clustered_mesh.h"
#include "retopo/uv/islands.h"

namespace {

using retopo::IslandSet;
using retopo::IslandTriangle;
using retopo::IslandVertex;
using retopo::OneCluster;

// nx by ny quads from (u0, v0), cell size d, two triangles a quad; the
// vertices stand for mesh vertices from firstVertex, the quads for faces
// from firstFace.
OneCluster* GridIsland(int nx, int ny, float u0, float v0, float d, int firstVertex, int firstFace) {
    OneCluster* island = new OneCluster();
    island->active = island->wanted = true;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            IslandVertex v;
            v.sourceVertex = firstVertex + j * (nx + 1) + i;
            v.u = v.sourceU = v.packedX = u0 + d * float(i);
            v.v = v.sourceV = v.packedY = v0 + d * float(j);
            island->AddVertex(v);
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, e = a + nx + 1;
            IslandTriangle t1, t2;
            t1.Corner[0] = a, t1.Corner[1] = b, t1.Corner[2] = c;
            t2.Corner[0] = a, t2.Corner[1] = c, t2.Corner[2] = e;
            t1.SourceFace = t2.SourceFace = firstFace + j * nx + i;
            island->AddTriangle(t1);
            island->AddTriangle(t2);
        }
    return island;
}

void BM_Pack(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        IslandSet set;
        set.width = set.height = 1024;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> size(0.002f, 0.02f), place(0.0f, 1.0f);
        for (int k = 0; k < count; ++k) set.islands.push_back(GridIsland(10, 5, place(random), place(random), size(random), 0, 0));
        state.ResumeTiming();
        benchmark::DoNotOptimize(set.Pack(true));
    }
    state.counters["islands"] = double(count);
}
BENCHMARK(BM_Pack)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ApplyIslandUVs(benchmark::State& state) {
    const int quads = int(state.range(0)) / 2;
    // 100 islands of quads / 100 quads each, one mesh face per quad.
    const int perSide = 50, islands = quads / (perSide * 20);
    retopo::ClusteredMesh mesh;
    IslandSet set;
    set.width = set.height = 1;
    int vertex = 0, face = 0;
    for (int k = 0; k < islands; ++k) {
        OneCluster* island = GridIsland(perSide, 20, float(k), 0, 0.01f, vertex, face);
        for (const IslandVertex& v : island->vertices) {
            (void)v;
            mesh.AddVertex(comms::cVec3(float(vertex), 0, 0), comms::cVec3(0, 0, 1));
            ++vertex;
        }
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < perSide; ++i) {
                const int base = vertex - (perSide + 1) * 21;
                const int a = base + j * (perSide + 1) + i;
                const int ring[4] = {a, a + 1, a + perSide + 2, a + perSide + 1};
                const int f = mesh.Faces.Add(retopo::ClusteredFace());
                mesh.SetFaceVerts(f, ring, 4);
                ++face;
            }
        set.islands.push_back(island);
    }
    const float rect[4] = {0, 0, 0, 0};
    for (auto _ : state) mesh.ApplyIslandUVs(set, rect);
    state.counters["triangles"] = double(face) * 2;
}
BENCHMARK(BM_ApplyIslandUVs)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
