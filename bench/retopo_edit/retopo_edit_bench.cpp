// Edits and exports of the retopology mesh on grids of quads: the export of
// 500,000 faces into a polygon mesh (beside OpenMesh filling its half-edge
// mesh from the same faces and texture coordinates), an edge loop walk of
// 300 steps each way across 200,000 faces, and a slice of a screen line
// across a paint model of 1,000,000 quads seen whole.

#include <benchmark/benchmark.h>

#include <cmath>

#include "comms/io/polymesh.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/uv/surface_slice.h"
#include "scene/model/uv_tool_records.h"
#include "tests/scene/quad_grid_fixture.h"
#include "retopo/uv/clustered_mesh.h"
#include "retopo/uv/edge_rings.h"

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

void BM_ExportToMesh(benchmark::State& state) {
    ClusteredMesh m;
    FillGrid(m, kExportX, kExportY);
    for (auto _ : state) {
        comms::PolyMesh out;
        m.ExportToMesh(out, "retopo.obj");
        benchmark::DoNotOptimize(out.polygons.items);
    }
    state.counters["faces"] = double(m.Faces.Count());
}
BENCHMARK(BM_ExportToMesh)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WalkEdgeLoop(benchmark::State& state) {
    ClusteredMesh m;
    m.RetopoMode = true;
    const int side = 447;  // about 200,000 quads
    FillGrid(m, side, side);
    m.RebuildConnectivity();
    m.UpdateNormals(true);
    const int row = side / 2 * (side + 1);
    DynArray<retopo::IntPair> out;
    for (auto _ : state) {
        out.NValues = 0;
        retopo::WalkEdgeLoop(m, row + side / 2, row + side / 2 + 1, out, 300, false);
        benchmark::DoNotOptimize(out.Values);
    }
    state.counters["faces"] = double(m.Faces.Count());
    state.counters["edges"] = double(out.NValues);
}
BENCHMARK(BM_WalkEdgeLoop)->Unit(benchmark::kMillisecond)->Iterations(20);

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
void BM_OpenMeshFromFaces(benchmark::State& state) {
    using Mesh = OpenMesh::PolyMesh_ArrayKernelT<>;
    ClusteredMesh m;
    FillGrid(m, kExportX, kExportY);
    DynArray<int> ring;
    for (auto _ : state) {
        Mesh mesh;
        mesh.request_vertex_texcoords2D();
        std::vector<Mesh::VertexHandle> handles(size_t(m.Positions.Count()));
        for (int v = 0; v < m.Positions.Count(); ++v) {
            const comms::cVec3& p = m.Positions[v];
            handles[size_t(v)] = mesh.add_vertex(Mesh::Point(p.x, p.y, p.z));
            mesh.set_texcoord2D(handles[size_t(v)], Mesh::TexCoord2D(m.UVVerts[v].TexU, 1 - m.UVVerts[v].TexV));
        }
        std::vector<Mesh::VertexHandle> corners;
        for (int f = 0; f < m.Faces.Count(); ++f) {
            m.GetFaceVertRing(f, ring);
            corners.clear();
            for (int v : ring) corners.push_back(handles[size_t(v)]);
            mesh.add_face(corners);
        }
        benchmark::DoNotOptimize(mesh.n_faces());
    }
    state.counters["faces"] = double(m.Faces.Count());
}
BENCHMARK(BM_OpenMeshFromFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace

BENCHMARK_MAIN();
