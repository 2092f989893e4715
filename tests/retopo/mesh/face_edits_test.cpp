#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class FaceEdits : public ::testing::Test {
protected:
    void SetUp() override {
        flags = paint::SymmetryFlags;
        centre = paint::SymmetryCentre;
        shown = ui::opt::ShowMirrored;
        ui::opt::ShowMirrored = false;
        paint::SymmetryFlags = 0;
        paint::SymmetryCentre = cVec3(0, 0, 0);
    }
    void TearDown() override {
        paint::SymmetryFlags = flags;
        paint::SymmetryCentre = centre;
        ui::opt::ShowMirrored = shown;
    }
    // nx by 1 quads with x running symmetrically about 0, partners paired.
    void MirroredStrip(ClusteredMesh& m, int nx) {
        Grid(m, nx, 1, true);
        for (auto& p : m.Positions) p.x -= float(nx) / 2;
        paint::SymmetryFlags = 1;
        m.BuildMirrorVerts(true);
    }
    static bool Linked(const ClusteredMesh& m, int a, int b) {
        const auto n = Entries(m.VertNeighbours, a);
        return std::find(n.begin(), n.end(), b) != n.end();
    }
    static int LiveFaces(const ClusteredMesh& m) {
        int n = 0;
        for (int f = 0; f < m.Faces.NValues; ++f) n += m.FaceVerts.Count(f) > 0;
        return n;
    }
    int flags = 0;
    cVec3 centre{0, 0, 0};
    bool shown = false;
};

TEST_F(FaceEdits, DeleteFaceKeepsSharedLinksAndFreesTheSlot) {
    ClusteredMesh m;
    Grid(m, 2, 1, true);  // faces 0 and 1 share the edge 1-4
    m.DeleteFace(0, false);
    EXPECT_EQ(m.FaceVerts.Count(0), 0);
    EXPECT_EQ(m.FaceUVs.Count(0), 0);
    EXPECT_EQ(std::vector<int>(m.FreeFaces.begin(), m.FreeFaces.end()), std::vector<int>{0});
    EXPECT_TRUE(Linked(m, 1, 4));
    EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(1, 4)), 1);
    EXPECT_FALSE(Linked(m, 0, 1));
    EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(0, 1)), 0);
    // A face without a vertex ring loses its UVs and is not listed again.
    m.FaceUVs.Add(0, 1);
    m.DeleteFace(0, false);
    EXPECT_EQ(m.FaceUVs.Count(0), 0);
    EXPECT_EQ(m.FreeFaces.NValues, 1);

    // With symmetry on the mirror face goes once.
    ClusteredMesh s;
    MirroredStrip(s, 4);
    s.DeleteFace(0, false);
    EXPECT_EQ(s.FaceVerts.Count(3), 0);
    EXPECT_EQ(LiveFaces(s), 2);
    s.DeleteFace(1, true);
    EXPECT_EQ(LiveFaces(s), 1);
}

TEST_F(FaceEdits, DissolveEdgeMergesIntoTheFirstFace) {
    struct Case {
        bool quad;  // the second face is a quad, else a triangle
        std::vector<int> ring;
    };
    for (const Case& c : {Case{false, {0, 1, 2, 3}}, Case{true, {0, 1, 4, 5, 2, 3}}}) {
        SCOPED_TRACE(c.quad);
        ClusteredMesh m;
        for (float x : {0.f, 1.f, 1.f, 0.f, 2.f, 2.f}) Vert(m, x, 0);
        UVsAtPositions(m);
        m.UVVerts[4].TexU = 7;  // a UV corner only the second face holds
        const int g = Face(m, {0, 1, 2, 3}, {0, 1, 2, 3});
        // The triangle case shares the diagonal 1-3, the quad case the side 1-2.
        const int f = c.quad ? Face(m, {1, 4, 5, 2}, {1, 4, 5, 2}) : Face(m, {1, 4, 3}, {1, 4, 3});
        Finish(m);
        const std::vector<int> want = c.quad ? c.ring : std::vector<int>{0, 1, 4, 3};
        if (c.quad) {
            m.DissolveEdge(2, 1);
        } else {
            // Split g along 1-3 first so that the triangle pair shares it.
            m.SetFaceVerts(g, Ring({0, 1, 3}));
            m.SetFaceUVs(g, Ring({0, 1, 3}));
            Finish(m);
            m.DissolveEdge(3, 1);
        }
        EXPECT_EQ(VertRing(m, g), want);
        DynArray<int> uvs;
        m.GetFaceUVRing(g, uvs);
        EXPECT_EQ(std::vector<int>(uvs.begin(), uvs.end()), want);
        EXPECT_EQ(m.FaceVerts.Count(f), 0);
        EXPECT_FALSE(Linked(m, 1, c.quad ? 2 : 3));
        EXPECT_TRUE(Linked(m, 1, 4));
        EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(1, 4)), 1);
    }

    // A border edge takes its face along; its mirror stays.
    ClusteredMesh s;
    MirroredStrip(s, 2);  // x -1 .. 1: vertices 0 1 2 / 3 4 5
    s.DissolveEdge(0, 3);
    EXPECT_EQ(s.FaceVerts.Count(0), 0);
    EXPECT_EQ(LiveFaces(s), 1);
    // An edge no face uses changes nothing.
    s.DissolveEdge(0, 5);
    EXPECT_EQ(LiveFaces(s), 1);
}

TEST_F(FaceEdits, MergeVertexIntoCollapsesFacesAndMovesSeams) {
    // Two triangles on the edge 0-1 leave no face.
    ClusteredMesh t;
    for (float y : {0.f, 0.f, 1.f, -1.f}) Vert(t, y == 0 ? float(t.Positions.NValues) : 0.5f, y);
    Face(t, {0, 1, 2});
    Face(t, {1, 0, 3});
    Finish(t);
    t.MergeVertexInto(0, 1, false);
    t.RebuildConnectivity();
    EXPECT_EQ(LiveFaces(t), 0);

    // A quad becomes a triangle; the seam at 0 moves to 1's side, the seam
    // on the collapsed edge goes; b keeps its place and takes a's UV.
    ClusteredMesh q;
    Grid(q, 1, 1, true);  // ring 0 1 3 2
    q.UVVerts[0].TexU = 0.125f;
    q.SeamEdges.Add(EdgeKey(0, 1), 1);
    q.SeamEdges.Add(EdgeKey(2, 0), 1);
    q.MergeVertexInto(0, 1, false);
    q.RebuildConnectivity();
    EXPECT_EQ(VertRing(q, 0), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(q.SeamEdges.Count(EdgeKey(0, 1)), 0);
    EXPECT_EQ(q.SeamEdges.Count(EdgeKey(0, 2)), 0);
    EXPECT_EQ(q.SeamEdges.Count(EdgeKey(1, 2)), 1);
    EXPECT_FLOAT_EQ(q.UVVerts[1].TexU, 0.125f);
    EXPECT_FLOAT_EQ(q.Positions[1].x, 1);

    // With symmetry on the mirror edge collapses too ...
    ClusteredMesh s;
    MirroredStrip(s, 3);  // x -1.5 .. 1.5: vertices 0..3 / 4..7
    s.MergeVertexInto(3, 7, false);
    s.RebuildConnectivity();
    EXPECT_EQ(VertRing(s, 2).size(), 3u);
    EXPECT_EQ(VertRing(s, 0).size(), 3u);
    EXPECT_EQ(VertRing(s, 1).size(), 4u);
    // ... but an edge across the plane collapses alone.
    ClusteredMesh c;
    MirroredStrip(c, 1);  // x -0.5 .. 0.5
    c.MergeVertexInto(0, 1, false);
    c.RebuildConnectivity();
    EXPECT_EQ(VertRing(c, 0), (std::vector<int>{1, 3, 2}));
}

TEST_F(FaceEdits, WeldMergesOnlyNearVertices) {
    struct Case {
        float gap;
        bool parkedCentre;
        bool merges;
    };
    for (const Case& c : {Case{0.005f, false, true}, Case{0.02f, false, false}, Case{0.005f, true, false}}) {
        SCOPED_TRACE(c.gap);
        ClusteredMesh m;
        Vert(m, 0, 0), Vert(m, 1, 0), Vert(m, 0, 1);
        Vert(m, c.gap, 0), Vert(m, -1, 0), Vert(m, 0, -1);
        Face(m, {0, 1, 2});
        Face(m, {3, 4, 5});
        Finish(m);
        if (c.parkedCentre) {
            m.Positions[0].x = ClusteredMesh::kParkX;
            m.Positions[3].x = ClusteredMesh::kParkX + c.gap;
        }
        m.SelVerts.Add(0);
        m.SelWeights.Add(1);
        EXPECT_EQ(m.WeldSelectedVerts(), c.merges);
        EXPECT_EQ(VertRing(m, 1)[0], c.merges ? 0 : 3);
    }
}

}  // namespace
}  // namespace retopo
