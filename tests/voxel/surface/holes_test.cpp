// Holes of the working mesh: corner angles, the ear clipper and the
// advancing front, the fairing of a patch and the closing of every hole.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "tests/voxel/surface_fixture.h"
#include "voxel/cell_set.h"
#include "voxel/surface/holes.h"

namespace voxel::testing {
namespace {

constexpr float kPi = 3.14159265f;

class SurfaceHoles : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        volume = NewSurfaceVolume();
    }
    // A vertex with an id in cell (0, 0, 0), its record made by the build.
    int Add(float x, float y, float z) {
        CellMesh& m = MeshAt(*volume, 0, 0, 0);
        const int local = Vertex(m, x, y, z, 0, 0, 1);
        m.vertexIds.Add(uint32_t(local + 1));
        volume->vertexIdPool.lastIssued = local + 1;
        return local + 1;
    }
    void Face(int a, int b, int c) { Triangle(MeshAt(*volume, 0, 0, 0), a - 1, b - 1, c - 1); }
    CellMesh& Mesh() { return MeshAt(*volume, 0, 0, 0); }
    // Every directed edge has its reverse.
    bool Closed() const {
        UniHash<UniKey2, FaceRef>::Iterator it;
        mesh.edgeFaces.Begin(it);
        while (auto* e = mesh.edgeFaces.NextNode(it))
            if (e->key.k1 != e->key.k2 && !mesh.edgeFaces.Get(UniKey2(e->key.k2, e->key.k1))) return false;
        return true;
    }
    int LiveTriangles() {
        int n = 0;
        const CellMesh& m = Mesh();
        for (int k = 0; k + 2 < m.indices.Count(); k += 3)
            n += m.indices[k] != m.indices[k + 1] && m.indices[k + 1] != m.indices[k + 2] && m.indices[k] != m.indices[k + 2];
        return n;
    }
    // A regular n-gon of radius 1 around the origin, counter-clockwise seen
    // from +z, with its ids.
    std::vector<VertexId> Ring(int n) {
        std::vector<VertexId> ids;
        for (int i = 0; i < n; ++i) {
            const float a = 2 * kPi * float(i) / float(n);
            ids.push_back(Add(std::cos(a), std::sin(a), 0));
        }
        return ids;
    }
    void BuildWhole() { mesh.BuildWholeVolume(*volume); }

    VolumeObject* volume = nullptr;
    SurfaceEditMesh mesh;
};

TEST_F(SurfaceHoles, CornerAnglesSeeReflexCornersAgainstTheNormals) {
    const int p = Add(0, 0, 0), q = Add(1, 0, 0), r = Add(0, 1, 0);
    BuildWhole();
    EXPECT_NEAR(SurfaceEditMesh::VertexAngle(p, q, r), kPi / 2, 1e-5f);
    EXPECT_NEAR(SurfaceEditMesh::VertexAngle(p, r, q), kPi / 2, 1e-5f);
    // With the normals up, the corner from r to q turns the other way.
    EXPECT_NEAR(SurfaceEditMesh::SignedVertexAngle(p, r, q), kPi / 2, 1e-5f);
    EXPECT_NEAR(SurfaceEditMesh::SignedVertexAngle(p, q, r), 3 * kPi / 2, 1e-5f);
}

TEST_F(SurfaceHoles, EarClipperCutsTheSmallestCornerFirst) {
    // A convex quadrilateral whose corner at b is the sharpest.
    const int a = Add(0, 0, 0), b = Add(4, 0, 0), c = Add(3, 1, 0), d = Add(0, 1, 0);
    BuildWhole();
    DynArray<VertexId> loop;
    for (int id : {a, b, c, d, a}) loop.Add(id);  // the repeated first id is dropped
    DynArray<VertexTriple> out;
    SurfaceEditMesh::ClipLoop(loop, out, true);
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(out[0].v[2], b);  // (prev, next, apex)
    EXPECT_EQ(out[0].v[0], a);
    EXPECT_EQ(out[0].v[1], c);
    EXPECT_EQ(SurfaceVertexTable::At(a).valence, 1);  // the first ear of four counts
    EXPECT_EQ(SurfaceVertexTable::At(d).valence, 0);  // the last ear of three does not
    EXPECT_EQ(SurfaceVertexTable::At(b).Flags(), kStateAccepted);  // in no triangle before: 0 | 3

    // Three ids: one triangle, no valence change, in either filler.
    const int e = Add(0, 0, 1);
    BuildWhole();
    DynArray<VertexId> three;
    for (int id : {a, b, e}) three.Add(id);
    out.NValues = 0;
    SurfaceEditMesh::ClipLoop(three, out, false);
    EXPECT_EQ(out.Count(), 1);
    LoopTable table;
    for (int id : {a, b, e, a}) table.Add(7, id);
    DynArray<int32_t> keys;
    keys.Add(7);
    keys.Add(7);  // a repeated key is skipped
    out.NValues = 0;
    mesh.FillHoleLoops(table, out, keys);
    EXPECT_EQ(out.Count(), 1);
    EXPECT_EQ(SurfaceVertexTable::At(a).valence, 0);
}

TEST_F(SurfaceHoles, AdvancingFrontGrowsRoundHolesWithNewVertices) {
    const std::vector<VertexId> ring = Ring(12);  // corners of 150 degrees
    BuildWhole();
    LoopTable table;
    for (VertexId id : ring) table.Add(1, id);
    DynArray<int32_t> keys;
    keys.Add(1);
    DynArray<VertexTriple> out;
    const float edge = 2 * std::sin(kPi / 12);
    mesh.FillHoleLoops(table, out, keys);
    ASSERT_GT(out.Count(), 10);
    int made = 0;
    for (int i = 0; i < out.Count(); ++i) {
        const VertexTriple& t = out[i];
        EXPECT_TRUE(t.v[0] != t.v[1] && t.v[1] != t.v[2] && t.v[0] != t.v[2]);
        // A growth step: (prev, apex, X) then (X, apex, next).
        if (i + 1 < out.Count() && out[i + 1].v[0] == t.v[2] && out[i + 1].v[1] == t.v[1] && t.v[2] > ring.back()) {
            ++made;
            const comms::cVec3 d = SurfaceVertexTable::At(t.v[2]).position - SurfaceVertexTable::At(t.v[1]).position;
            EXPECT_LE(d.Length(), 1.6f * edge * 1.05f) << i;
            EXPECT_EQ(SurfaceVertexTable::At(t.v[2]).position.z, 0.0f);  // stays in the plane
        }
    }
    EXPECT_GT(made, 0);
    // The new vertices live in the cell mesh with their own copies.
    EXPECT_GT(Mesh().vertices.Count(), 12);
}

TEST_F(SurfaceHoles, FairingMovesOnlyTheFreeVertices) {
    const std::vector<VertexId> ring = Ring(6);
    const int centre = Add(0, 0, 0.5f);
    BuildWhole();
    for (VertexId id : ring) SurfaceVertexTable::At(id).AddFlags(kStateFixedMark);
    SurfaceVertexTable::At(centre).valence = 6;
    DynArray<VertexTriple> patch;
    for (int i = 0; i < 6; ++i) patch.Add(VertexTriple{{centre, ring[size_t(i)], ring[size_t((i + 1) % 6)]}});
    struct Case {
        int mode;
        float x, z;  // where the centre ends
    } cases[] = {{0, 0, 0}, {1, 0, 0.5f / 3}, {2, 0, 0.5f}};
    for (const Case& c : cases) {
        SetVertexPosition(mesh, centre, 0, 0, 0.5f);
        FairPatch(mesh, patch, 0.0f, c.mode);  // s = 0: one plain pass
        EXPECT_NEAR(SurfaceVertexTable::At(centre).position.x, c.x, 1e-5f) << c.mode;
        EXPECT_NEAR(SurfaceVertexTable::At(centre).position.z, c.z, 1e-5f) << c.mode;
        EXPECT_EQ(SurfaceVertexTable::At(ring[0]).position.x, 1.0f);
        EXPECT_EQ(Mesh().vertices[centre - 1].position[0], SurfaceVertexTable::At(centre).position.x);
    }
}

TEST_F(SurfaceHoles, CloseHolesFillsOpenLoopsAndLeavesClosedMeshesAlone) {
    // An octahedron without its last face: one hole of three edges.
    const int px = Add(1, 0, 0), nx = Add(-1, 0, 0), py = Add(0, 1, 0), ny = Add(0, -1, 0), pz = Add(0, 0, 1),
              nz = Add(0, 0, -1);
    const int faces[8][3] = {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz},
                             {py, px, nz}, {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}};
    for (int f = 0; f < 7; ++f) Face(faces[f][0], faces[f][1], faces[f][2]);
    BuildWhole();
    ASSERT_FALSE(Closed());
    // The loop table holds four entries (the first id again at the end):
    // at a limit of 6 the hole stays open.
    mesh.CloseHoles(false, 0.45f, 6);
    EXPECT_EQ(LiveTriangles(), 7);
    BuildWhole();
    mesh.CloseHoles(false, 0.45f, 10000000);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(LiveTriangles(), 8);
    EXPECT_NE(volume->FindCell(0, 0, 0)->backup, nullptr);  // backed up first
    // Closed now: nothing more to do; the state flags are cleared.
    const int before = Mesh().indices.Count();
    mesh.CloseHoles(false, 0.45f, 10000000);
    EXPECT_EQ(Mesh().indices.Count(), before);
    EXPECT_EQ(SurfaceVertexTable::At(pz).Flags(), 0u);
}

TEST_F(SurfaceHoles, PinnedRimsStayOpenUnderProtection) {
    // A fan of four triangles: its rim is one open loop.
    const std::vector<VertexId> ring = Ring(4);
    const int centre = Add(0, 0, 0.2f);
    for (int i = 0; i < 4; ++i) Face(centre, ring[size_t(i)], ring[size_t((i + 1) % 4)]);
    BuildWhole();
    MarkBoundary(mesh, false);  // the rim vertices become boundary
    mesh.CloseHoles(true, 0.45f, 10000000);
    EXPECT_EQ(LiveTriangles(), 4);
    BuildWhole();
    mesh.CloseHoles(false, 0.45f, 10000000);
    EXPECT_GT(LiveTriangles(), 4);
    EXPECT_TRUE(Closed());
}

TEST_F(SurfaceHoles, TheVolumeCommandClosesTheHoleOfAFan) {
    const std::vector<VertexId> ring = Ring(12);
    const int centre = Add(0, 0, 0.3f);
    for (int i = 0; i < 12; ++i) Face(centre, ring[size_t(i)], ring[size_t((i + 1) % 12)]);
    int largest = 0, smallest = 0, holes = 0;
    volume->CountSurfaceHoles(largest, smallest, holes);
    ASSERT_EQ(holes, 1);
    volume->CloseSurfaceHoles(0.2f, 300);
    volume->CountSurfaceHoles(largest, smallest, holes);
    EXPECT_EQ(holes, 0);
    // Every normal recomputed from the faces; every id numbered.
    const CellMesh& m = Mesh();
    EXPECT_EQ(m.vertexIds.Count(), m.vertices.Count());
    for (int k = 0; k < m.vertices.Count(); ++k) EXPECT_TRUE(std::isfinite(m.vertices[k].normal[0])) << k;
    EXPECT_NEAR(Length(m.vertices[centre - 1].normal), 1.0f, 2e-3f);
}

}  // namespace
}  // namespace voxel::testing
