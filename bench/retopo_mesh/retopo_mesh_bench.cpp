// The retopology mesh on grids of quads: the connectivity rebuild with the
// normal update on 500,000 quads, and the cluster build on 1,000,000 faces
// cut by seam lines into 100 charts.
// - BuildFromQuads: the mesh made from the 500,000 quads' vertices and
//   rings, its connectivity built and its face and vertex normals updated.
//   Where OpenMesh is installed, OpenMeshFromQuads does the same with its
//   half-edge mesh (vertices and faces added, face and vertex normals) and
//   "ours/peer" is the ratio of the two times.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/side_by_side.h"
#include "retopo/mesh/clustered_mesh.h"

#ifdef QUIL_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#endif

namespace {

using retopo::ClusteredMesh;

// nx by ny quads over a gently curved sheet.
void FillGrid(ClusteredMesh& m, int nx, int ny) {
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            m.AddVertex(comms::cVec3(float(i), float(j), 0.3f * std::sin(0.01f * float(i * j))),
                        comms::cVec3(0, 0, 1));
    int ring[4];
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i;
            ring[0] = a, ring[1] = a + 1, ring[2] = a + nx + 2, ring[3] = a + nx + 1;
            const int f = m.Faces.Add(retopo::ClusteredFace());
            m.SetFaceVerts(f, ring, 4);
        }
}

constexpr int kConnectivityX = 1000, kConnectivityY = 500;
constexpr int kClusterSide = 1000;

void BM_RebuildConnectivityAndNormals(benchmark::State& state) {
    ClusteredMesh m;
    FillGrid(m, kConnectivityX, kConnectivityY);
    for (auto _ : state) {
        m.RebuildConnectivity();
        m.UpdateNormals(true);
        benchmark::DoNotOptimize(m.Normals.Values);
    }
    state.counters["quads"] = double(m.Faces.Count());
    state.counters["edges"] = double(m.EdgeFaces.NodesInUse());
}
BENCHMARK(BM_RebuildConnectivityAndNormals)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuildFromQuads(benchmark::State& state) {
    bench_support::SectionClock clock;
    int quads = 0;
    for (auto _ : state) {
        ClusteredMesh m;
        clock.Start();
        FillGrid(m, kConnectivityX, kConnectivityY);
        m.RebuildConnectivity();
        m.UpdateNormals(true);
        clock.Stop();
        benchmark::DoNotOptimize(m.Normals.Values);
        quads = m.Faces.Count();
    }
    state.counters["quads"] = double(quads);
    bench_support::RecordOurs(state, "BuildFromQuads", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_BuildFromQuads)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuildClusters(benchmark::State& state) {
    ClusteredMesh m;
    FillGrid(m, kClusterSide, kClusterSide);
    m.RebuildConnectivity();
    // Seam lines every 100 vertices in both directions: 10 x 10 charts.
    const int w = kClusterSide + 1;
    for (int k = 100; k < kClusterSide; k += 100)
        for (int t = 0; t < kClusterSide; ++t) {
            m.SeamEdges.Add(retopo::EdgeKey(t * w + k, (t + 1) * w + k), 1);
            m.SeamEdges.Add(retopo::EdgeKey(k * w + t, k * w + t + 1), 1);
        }
    for (auto _ : state) {
        m.ClearClusters();
        m.BuildClusters(&m.SeamEdges);
        benchmark::DoNotOptimize(m.Clusters.Values);
    }
    state.counters["faces"] = double(m.Faces.Count());
    state.counters["charts"] = double(m.Clusters.Count());
    state.counters["split_verts"] = double(m.SplitVertCount);
}
BENCHMARK(BM_BuildClusters)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef QUIL_HAVE_OPENMESH
void BM_OpenMeshFromQuads(benchmark::State& state) {
    using Mesh = OpenMesh::PolyMesh_ArrayKernelT<>;
    const int nx = kConnectivityX, ny = kConnectivityY;
    bench_support::SectionClock clock;
    for (auto _ : state) {
        Mesh mesh;
        clock.Start();
        mesh.request_face_normals();
        mesh.request_vertex_normals();
        std::vector<Mesh::VertexHandle> v;
        v.reserve(size_t(nx + 1) * size_t(ny + 1));
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                v.push_back(mesh.add_vertex(Mesh::Point(float(i), float(j), 0.3f * std::sin(0.01f * float(i * j)))));
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int a = j * (nx + 1) + i;
                mesh.add_face(v[a], v[a + 1], v[a + nx + 2], v[a + nx + 1]);
            }
        mesh.update_normals();
        clock.Stop();
        benchmark::DoNotOptimize(mesh.n_halfedges());
    }
    bench_support::ComparePeer(state, "BuildFromQuads", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_OpenMeshFromQuads)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

}  // namespace
