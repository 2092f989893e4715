// Edit operations of the retopology mesh:
// - SnapPass/threads: the parallel snap of 10,000 selected vertices onto a
//   paint model of 1,000,000 triangles (707 x 707 quads) on 1 and on 8
//   threads (target: 8 threads at least 5 times faster than 1).
// - Subdivide/25k: one subdivision of 25,000 quads of the current group
//   (target 100 ms), beside OpenMesh's uniform Catmull-Clark subdivider on
//   the same quads where it is installed ("ours/peer").
// - Weld/1000x100k: the weld of 1,000 selected edge ends against 100,000
//   vertices (target 50 ms).

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cmath>
#include <vector>

#include "bench/side_by_side.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/options/option_values.h"

#ifdef QUIL_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#endif

namespace {

using comms::cVec3;
using retopo::ClusteredMesh;

// Lays the grid in the plane at height z with its points step apart, vertex normals towards -z,
// and leaves the connectivity built, so callers can edit the mesh straight away.
void FillGrid(ClusteredMesh& m, int nx, int ny, float z, float step) {
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) m.AddVertex(cVec3(float(i) * step, float(j) * step, z), cVec3(0, 0, -1));
    int ring[4];
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // A row holds nx + 1 vertices, so a + nx + 1 is the vertex one row up. With nx = 99
            // the first ring is 0, 1, 101, 100.
            const int a = j * (nx + 1) + i;
            ring[0] = a, ring[1] = a + 1, ring[2] = a + nx + 2, ring[3] = a + nx + 1;
            const int f = m.Faces.Add(retopo::ClusteredFace());
            m.SetFaceVerts(f, ring, 4);
        }
    m.RebuildConnectivity();
}

void BM_SnapPass(benchmark::State& state) {
    static bool built = false;
    scene::PaintScene& s = scene::AppScene;
    // The function runs once for each thread count; the model lives in the global scene, so only
    // the first run pays for building it.
    if (!built) {
        s.Clear(true);
        scene_testing::BuildQuadGrid(s, 707);
        s.DisplayScale = 1;
        scene::RefreshInvalidCellBoxes(s);
        built = true;
    }
    // The limit holds while this object lives, so the one-thread run does not restrict the run
    // after it.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    retopo::AutoSnap = true;
    ui::opt::SnappingMethod2 = retopo::kSnapToNearestAlongNormal;
    ClusteredMesh m;
    // 100 x 101 vertices, spanning 693 by 700 units.
    FillGrid(m, 99, 100, 2.0f, 7.0f);  // 10,100 vertices over the model
    m.UpdateNormals(true);
    // SelWeights runs parallel to SelVerts, so both lists grow together.
    for (int v = 0; v < m.Positions.NValues; ++v) m.SelVerts.Add(v), m.SelWeights.Add(1.0f);
    // Snapping moves the vertices, so the untouched grid is kept to give each pass the same work.
    const std::vector<cVec3> start(m.Positions.begin(), m.Positions.end());
    for (auto _ : state) {
        state.PauseTiming();
        for (int v = 0; v < m.Positions.NValues; ++v) m.Positions[v] = start[size_t(v)];
        // Must follow the restore, or it would save the positions left by the previous snap.
        m.SaveSelPositions();
        state.ResumeTiming();
        retopo::SnapSelectedVertices(m, true, false);
    }
    state.counters["vertices"] = double(m.SelVerts.NValues);
    state.counters["model_faces"] = double(s.Faces.Count());
}
// Wall time is needed here: the work is shared among threads, and the main thread's CPU time alone
// would not show the speedup.
BENCHMARK(BM_SnapPass)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

constexpr int kQuadsX = 250, kQuadsY = 100;

void BM_Subdivide(benchmark::State& state) {
    // BM_SnapPass leaves this global flag on.
    retopo::AutoSnap = false;
    bench_support::SectionClock clock;
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh mesh each time, since subdividing the previous result would start from more
        // faces. It is destroyed at the end of the body with the library's timer running, so only
        // the separate clock measures the subdivision alone.
        ClusteredMesh m;
        FillGrid(m, kQuadsX, kQuadsY, 0, 1);
        state.ResumeTiming();
        clock.Start();
        retopo::SubdivideCurrentGroup(m);
        clock.Stop();
        faces = m.Faces.NValues;
    }
    // BM_OpenMeshCatmullClark passes the same "subdivide" label, so the two must change together.
    // That benchmark is registered later and so runs after this one.
    bench_support::RecordOurs(state, "subdivide", clock.Total(), double(state.iterations()));
    state.counters["faces_after"] = double(faces);
}
BENCHMARK(BM_Subdivide)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef QUIL_HAVE_OPENMESH
void BM_OpenMeshCatmullClark(benchmark::State& state) {
    using Mesh = OpenMesh::PolyMesh_ArrayKernelT<>;
    bench_support::SectionClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh;
        std::vector<Mesh::VertexHandle> h;
        // Same vertex order, spacing and rings as FillGrid gives BM_Subdivide, so both start from
        // the same 25,000 quads.
        for (int j = 0; j <= kQuadsY; ++j)
            for (int i = 0; i <= kQuadsX; ++i) h.push_back(mesh.add_vertex(Mesh::Point(float(i), float(j), 0)));
        for (int j = 0; j < kQuadsY; ++j)
            for (int i = 0; i < kQuadsX; ++i) {
                const int a = j * (kQuadsX + 1) + i;
                mesh.add_face(h[size_t(a)], h[size_t(a + 1)], h[size_t(a + kQuadsX + 2)], h[size_t(a + kQuadsX + 1)]);
            }
        OpenMesh::Subdivider::Uniform::CatmullClarkT<Mesh> subdivider;
        // Attaching adds the subdivider's working properties to the mesh, so it is done before the
        // clock starts; detaching removes them after it stops, while the mesh still exists.
        subdivider.attach(mesh);
        state.ResumeTiming();
        clock.Start();
        // The argument is the number of subdivision steps.
        subdivider(1);
        clock.Stop();
        subdivider.detach();
        benchmark::DoNotOptimize(mesh.n_faces());
    }
    bench_support::ComparePeer(state, "subdivide", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_OpenMeshCatmullClark)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

void BM_Weld(benchmark::State& state) {
    retopo::AutoSnap = false;
    ClusteredMesh m;
    FillGrid(m, 315, 315, 0, 1);  // 99,856 vertices
    // The pairs (0, 1), (2, 3) up to (998, 999) share no vertex, giving 1,000 distinct ends. Rows
    // are 316 vertices long, an even number, so no pair straddles two rows and each is a real grid
    // edge.
    for (int i = 0; i < 500; ++i) m.SelEdges.Add(retopo::IntPair{i * 2, i * 2 + 1});  // 1,000 ends
    bool tried = true;
    // The mesh is not rebuilt between iterations, so the counters describe it after the last call.
    for (auto _ : state) tried = retopo::WeldSelectedEdgeEnds(m);
    state.counters["vertices"] = double(m.Positions.NValues);
    state.counters["welded"] = tried ? 1 : 0;
}
BENCHMARK(BM_Weld)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
