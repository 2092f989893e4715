// Polygon mesh operations on a grid of one million quads, and one
// re-evaluation of a three-level subdivision chain of a free-form cage.
#include <benchmark/benchmark.h>

#include "comms/io/polymesh.h"
#include "scene/mesh/mesh_tools.h"
#include "scene/mesh/primitive_meshes.h"
#include "scene/mesh/subd_weights.h"

namespace {

using comms::cVec3;
using comms::PolyMesh;

// n x n quads with their own four corners each (as a codec that does not
// share vertices gives them), jittered so both quad diagonals occur.
void MakeQuadSoup(PolyMesh& m, int n) {
    m.positions.SetCapacity(4 * n * n);
    m.polygons.SetCapacity(5 * n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float j = float((x * 7 + y * 13) % 5) * 0.01f;
            const int b = m.positions.count;
            m.positions.Add(cVec3(float(x), float(y), 0));
            m.positions.Add(cVec3(float(x + 1) + j, float(y), 0));
            m.positions.Add(cVec3(float(x + 1), float(y + 1), j));
            m.positions.Add(cVec3(float(x), float(y + 1), 0));
            m.AddHeader(4, 0, 0);
            for (int k = 0; k < 4; ++k) m.AddCorner(b + k, -1, -1);
        }
}

constexpr int kSide = 1000;  // one million polygons

void BM_Triangulate(benchmark::State& state) {
    PolyMesh m;
    MakeQuadSoup(m, kSide);
    comms::cList<comms::RawPolyRecord> out;
    for (auto _ : state) {
        m.TriangulateTo(out);
        benchmark::DoNotOptimize(out.items);
    }
}
BENCHMARK(BM_Triangulate)->Unit(benchmark::kMillisecond);

void BM_ComputeNormals(benchmark::State& state) {
    PolyMesh m;
    MakeQuadSoup(m, kSide);
    for (auto _ : state) {
        m.ComputeNormals();
        benchmark::DoNotOptimize(m.normals.items);
    }
}
BENCHMARK(BM_ComputeNormals)->Unit(benchmark::kMillisecond);

void BM_WeldCloseVertices(benchmark::State& state) {
    PolyMesh source;
    MakeQuadSoup(source, kSide);
    PolyMesh m;
    for (auto _ : state) {
        state.PauseTiming();
        m.positions.Copy(source.positions);
        m.polygons.Copy(source.polygons);
        state.ResumeTiming();
        scene::WeldCloseVertices(m, 20000);
        benchmark::DoNotOptimize(m.polygons.items);
    }
}
BENCHMARK(BM_WeldCloseVertices)->Unit(benchmark::kMillisecond);

// A box cage subdivided three times in weights mode, re-applied as the cage
// moves; the last level has about 3000 vertices.
void BM_ApplyWeights(benchmark::State& state) {
    PolyMesh cage, l1, l2, l3;
    scene::MakeBoxMeshDivided(2, 2, 2, cage);
    cage.RemoveUnusedVertices();
    scene::SubdWeights w1, w2, w3;
    w1.Subdivide(cage, l1, nullptr, false, true, false);
    w2.Subdivide(l1, l2, &w1, false, true, false);
    w3.Subdivide(l2, l3, &w2, false, true, false);
    state.counters["vertices"] = double(w3.targetVertexCount);
    state.counters["weights"] = double(w3.table.NodesInUse());
    for (auto _ : state) {
        w3.ApplyWeights(cage);
        benchmark::DoNotOptimize(w3.output.items);
    }
}
BENCHMARK(BM_ApplyWeights)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
