// Edits and exports of the retopology mesh on grids of quads: the export of
// 500,000 faces into a polygon mesh, an edge loop walk of 300 steps each way
// across 200,000 faces, and a slice of a screen line across a paint model of
// 1,000,000 quads seen whole.
// Where OpenMesh is installed its half-edge mesh, filled (untimed) from the
// same faces and texture coordinates, does the first two the same way:
// OpenMeshExport writes its positions, texture coordinates and face corners
// into the same kind of polygon mesh, OpenMeshWalkEdgeLoop walks the loop
// through the same edge over its half-edges, straight through four-edge
// vertices. "ours/peer" is the ratio of the times.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/side_by_side.h"

#include "comms/io/polymesh.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/uv/surface_slice.h"
#include "scene/model/uv_tool_records.h"
#include "tests/scene/quad_grid_fixture.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/edge_rings.h"

#ifdef QUIL_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#endif

namespace {

using retopo::ClusteredMesh;

// nx by ny quads over a gently curved sheet, one UV vertex per vertex.
void FillGrid(ClusteredMesh& m, int nx, int ny) {
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const int v = m.AddVertex(comms::cVec3(float(i), float(j), 0.3f * std::sin(0.01f * float(i * j))),
                                      comms::cVec3(0, 0, 1));
            m.UVVerts.Add(retopo::UVVertex{v, 0, float(i) / float(nx), float(j) / float(ny)});
        }
    int ring[4];
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i;
            ring[0] = a, ring[1] = a + 1, ring[2] = a + nx + 2, ring[3] = a + nx + 1;
            const int f = m.Faces.Add(retopo::ClusteredFace());
            m.SetFaceVerts(f, ring, 4);
            m.SetFaceUVs(f, ring, 4);
        }
}

constexpr int kExportX = 1000, kExportY = 500;
constexpr int kLoopSide = 447;  // about 200,000 quads
constexpr int kLoopSteps = 300;

void BM_ExportToMesh(benchmark::State& state) {
    ClusteredMesh m;
    FillGrid(m, kExportX, kExportY);
    bench_support::SectionClock clock;
    for (auto _ : state) {
        comms::PolyMesh out;
        clock.Start();
        m.ExportToMesh(out, "retopo.obj");
        clock.Stop();
        benchmark::DoNotOptimize(out.polygons.items);
    }
    state.counters["faces"] = double(m.Faces.Count());
    bench_support::RecordOurs(state, "ExportToMesh", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_ExportToMesh)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WalkEdgeLoop(benchmark::State& state) {
    ClusteredMesh m;
    m.RetopoMode = true;
    const int side = kLoopSide;
    FillGrid(m, side, side);
    m.RebuildConnectivity();
    m.UpdateNormals(true);
    const int row = side / 2 * (side + 1);
    DynArray<retopo::IntPair> out;
    bench_support::SectionClock clock;
    for (auto _ : state) {
        out.NValues = 0;
        clock.Start();
        retopo::WalkEdgeLoop(m, row + side / 2, row + side / 2 + 1, out, kLoopSteps, false);
        clock.Stop();
        benchmark::DoNotOptimize(out.Values);
    }
    state.counters["faces"] = double(m.Faces.Count());
    state.counters["edges"] = double(out.NValues);
    bench_support::RecordOurs(state, "WalkEdgeLoop", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_WalkEdgeLoop)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SliceSurfaceAlongLine(benchmark::State& state) {
    scene::PaintScene s;
    const int n = 1000;
    scene_testing::BuildQuadGrid(s, n);
    s.DisplayScale = 1;
    paint::Stroke.Scene = &s;
    // The whole grid over a 1000 x 1000 pixel view, one pixel a quad.
    paint::ScreenProjection projection;
    projection.viewProjection = comms::cMat4::Identity;
    projection.viewProjection.At(0, 0) = 2.0f / float(n);
    projection.viewProjection.At(3, 0) = -1;
    projection.viewProjection.At(1, 1) = -2.0f / float(n);
    projection.viewProjection.At(3, 1) = 1;
    projection.width = projection.height = float(n);
    paint::SetScreenProjectionOverride(&projection);
    int strokes = 0, points = 0;
    for (auto _ : state) {
        scene::DrawnStrokeSet set;
        retopo::SliceSurfaceAlongLine(set, 0.5f, 3.5f, 999.5f, 996.5f);
        strokes = set.StrokeList.Count();
        points = strokes ? set.StrokeList[0]->Points.NValues : 0;
    }
    paint::SetScreenProjectionOverride(nullptr);
    paint::Stroke.Scene = nullptr;
    paint::DabFaceSet.ClearLists();
    state.counters["faces"] = double(s.Faces.Count());
    state.counters["strokes"] = double(strokes);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_SliceSurfaceAlongLine)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef QUIL_HAVE_OPENMESH
using OpenMeshQuads = OpenMesh::PolyMesh_ArrayKernelT<>;

// OpenMesh's half-edge mesh of the same faces, one texture coordinate per
// vertex as the grid has.
void FillOpenMesh(OpenMeshQuads& mesh, const ClusteredMesh& m) {
    mesh.request_vertex_texcoords2D();
    std::vector<OpenMeshQuads::VertexHandle> handles(size_t(m.Positions.Count()));
    for (int v = 0; v < m.Positions.Count(); ++v) {
        const comms::cVec3& p = m.Positions[v];
        handles[size_t(v)] = mesh.add_vertex(OpenMeshQuads::Point(p.x, p.y, p.z));
        mesh.set_texcoord2D(handles[size_t(v)], OpenMeshQuads::TexCoord2D(m.UVVerts[v].TexU, m.UVVerts[v].TexV));
    }
    DynArray<int> ring;
    std::vector<OpenMeshQuads::VertexHandle> corners;
    for (int f = 0; f < m.Faces.Count(); ++f) {
        m.GetFaceVertRing(f, ring);
        corners.clear();
        for (int v : ring) corners.push_back(handles[size_t(v)]);
        mesh.add_face(corners);
    }
}

void BM_OpenMeshExport(benchmark::State& state) {
    OpenMeshQuads mesh;
    {
        ClusteredMesh m;
        FillGrid(m, kExportX, kExportY);
        FillOpenMesh(mesh, m);
    }
    bench_support::SectionClock clock;
    for (auto _ : state) {
        comms::PolyMesh out;
        clock.Start();
        for (const auto v : mesh.vertices()) {
            const OpenMeshQuads::Point& p = mesh.point(v);
            out.positions.Add(comms::cVec3(p[0], p[1], p[2]));
            const OpenMeshQuads::TexCoord2D& t = mesh.texcoord2D(v);
            out.uvs.Add(comms::cVec2(t[0], 1.0f - t[1]));
        }
        for (const auto f : mesh.faces()) {
            out.AddHeader(int(mesh.valence(f)), comms::MakeMaterialWord(0, 0), 0);
            for (const auto v : mesh.fv_range(f)) out.AddCorner(v.idx(), v.idx(), -1);
        }
        clock.Stop();
        benchmark::DoNotOptimize(out.polygons.items);
    }
    state.counters["faces"] = double(mesh.n_faces());
    bench_support::ComparePeer(state, "ExportToMesh", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_OpenMeshExport)->Unit(benchmark::kMillisecond)->Iterations(5);

// The loop through the edge (a, b) continued straight on at four-edge
// vertices, up to steps edges each way; the edges as vertex pairs.
void OpenMeshLoop(const OpenMeshQuads& mesh, OpenMeshQuads::HalfedgeHandle start, int steps,
                  std::vector<std::pair<int, int>>& out) {
    out.emplace_back(mesh.from_vertex_handle(start).idx(), mesh.to_vertex_handle(start).idx());
    for (OpenMeshQuads::HalfedgeHandle first : {start, mesh.opposite_halfedge_handle(start)}) {
        OpenMeshQuads::HalfedgeHandle h = first;
        for (int k = 0; k < steps; ++k) {
            const OpenMeshQuads::VertexHandle v = mesh.to_vertex_handle(h);
            if (mesh.is_boundary(v) || mesh.valence(v) != 4) break;
            // Across the face on h's side: the edge after next, turned round,
            // leaves v opposite the one h came in by.
            h = mesh.next_halfedge_handle(mesh.opposite_halfedge_handle(mesh.next_halfedge_handle(h)));
            if (h == first) break;
            out.emplace_back(mesh.from_vertex_handle(h).idx(), mesh.to_vertex_handle(h).idx());
        }
    }
}

void BM_OpenMeshWalkEdgeLoop(benchmark::State& state) {
    OpenMeshQuads mesh;
    {
        ClusteredMesh m;
        FillGrid(m, kLoopSide, kLoopSide);
        FillOpenMesh(mesh, m);
    }
    const int row = kLoopSide / 2 * (kLoopSide + 1);
    const OpenMeshQuads::HalfedgeHandle start = mesh.find_halfedge(OpenMeshQuads::VertexHandle(row + kLoopSide / 2),
                                                                  OpenMeshQuads::VertexHandle(row + kLoopSide / 2 + 1));
    std::vector<std::pair<int, int>> out;
    bench_support::SectionClock clock;
    for (auto _ : state) {
        out.clear();
        clock.Start();
        OpenMeshLoop(mesh, start, kLoopSteps, out);
        clock.Stop();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["faces"] = double(mesh.n_faces());
    state.counters["edges"] = double(out.size());
    bench_support::ComparePeer(state, "WalkEdgeLoop", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_OpenMeshWalkEdgeLoop)->Unit(benchmark::kMillisecond)->Iterations(200);
#endif

}  // namespace

BENCHMARK_MAIN();
