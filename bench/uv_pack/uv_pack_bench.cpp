// Packing UV islands and writing them back into the mesh.
// - Pack/1000: IslandSet::Pack of 1,000 islands (grids of 10 x 5 quads,
//   100,000 triangles in all, of random sizes) into a 1024 x 1024 atlas
//   with four orientations (target 5 s).
// - ApplyIslandUVs/200k: the write-back of 100,000 quads arriving as
//   200,000 island triangles, atlas 1 (target 200 ms).
// - PackShare/sphere, PackShare/head: the "Unwrap" command after the
//   automatic seams by axes, on a UV sphere of 48 x 24 quads (its six equal
//   charts) and on a head with a muzzle, eye sockets and two ears (a
//   Suzanne-like mix of large and small charts). "used_share" is the
//   charts' total UV area divided by the area of the layout's bounding
//   square, or of the unit square when the layout lies inside it. With
//   QUIL_BENCH_DUMP naming a folder, each case writes its packed charts
//   there as an OBJ with UVs (pack_sphere.obj, pack_head.obj), every chart
//   with vertices of its own, for bench/peers/uv_pack_share.py.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/islands.h"
#include "tests/support/clustered_shapes.h"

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

double UVArea(const OneCluster& island, const IslandTriangle& t) {
    const IslandVertex& a = island.vertices[size_t(t.Corner[0])];
    const IslandVertex& b = island.vertices[size_t(t.Corner[1])];
    const IslandVertex& c = island.vertices[size_t(t.Corner[2])];
    return std::fabs(double(b.u - a.u) * double(c.v - a.v) - double(c.u - a.u) * double(b.v - a.v)) / 2;
}

// The charts' UV area over the area of the layout's bounding square, or of
// the unit square when the layout lies inside it.
double UsedShare(const IslandSet& set) {
    double area = 0;
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const OneCluster* island : set.islands) {
        for (const IslandTriangle& t : island->triangles) area += UVArea(*island, t);
        for (const IslandVertex& v : island->vertices) {
            lo[0] = std::min(lo[0], v.u), hi[0] = std::max(hi[0], v.u);
            lo[1] = std::min(lo[1], v.v), hi[1] = std::max(hi[1], v.v);
        }
    }
    const bool inside = lo[0] >= 0 && lo[1] >= 0 && hi[0] <= 1 && hi[1] <= 1;
    const double side = inside ? 1.0 : std::max(double(hi[0] - lo[0]), double(hi[1] - lo[1]));
    return side > 0 ? area / (side * side) : 0;
}

// Every chart with vertices of its own, so that no two charts can join
// into one island on reading.
bool WriteCharts(const IslandSet& set, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (const OneCluster* island : set.islands)
        for (const IslandVertex& v : island->vertices) {
            std::fprintf(f, "v %.6f %.6f %.6f\n", double(v.position.x), double(v.position.y), double(v.position.z));
            std::fprintf(f, "vt %.7f %.7f\n", double(v.u), double(v.v));
        }
    int base = 1;
    for (const OneCluster* island : set.islands) {
        for (const IslandTriangle& t : island->triangles) {
            const int a = base + t.Corner[0], b = base + t.Corner[1], c = base + t.Corner[2];
            std::fprintf(f, "f %d/%d %d/%d %d/%d\n", a, a, b, b, c, c);
        }
        base += int(island->vertices.size());
    }
    return std::fclose(f) == 0;
}

void BM_PackShare(benchmark::State& state, void (*make)(retopo::ClusteredMesh&), const char* name) {
    retopo::ClusteredMesh m;
    m.UVAspect = 1.0f;
    m.CurUVSet = 0;
    make(m);
    m.RebuildConnectivity();
    m.UpdateNormals(true);
    m.AutoSeamsByAxes(true);
    for (auto _ : state) m.UnwrapAndPackCharts();
    if (!m.UnwrapFailedSets.empty()) state.SkipWithError("a chart could not be unwrapped");
    IslandSet set;
    m.BuildUVIslands(&set);
    state.counters["charts"] = double(set.islands.size());
    state.counters["faces"] = double(m.Faces.Count());
    state.counters["used_share"] = UsedShare(set);
    if (const char* folder = std::getenv("QUIL_BENCH_DUMP"))
        if (!WriteCharts(set, std::string(folder) + "/pack_" + name + ".obj")) state.SkipWithError("the charts could not be written");
}
BENCHMARK_CAPTURE(BM_PackShare, sphere, testing_support::AddUVSphere, "sphere")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PackShare, head, testing_support::AddHead, "head")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
