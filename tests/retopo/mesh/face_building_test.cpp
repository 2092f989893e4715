/*
 * Checks path finding along mesh edges and the ways faces are added, split and cut, comparing
 * whole vertex lists and face rings so that order and slot numbers count too. The path criteria
 * set the cost of an edge, the cheapest chain of edges becomes a path, and the UV tool joins such
 * paths between its control points. Splits and cuts share one convention: the new face takes the
 * part of the ring from the first corner to the second, and the old slot keeps the rest.
 */
#include <gtest/gtest.h>

#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/mesh/vertex_paths.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

// The path criteria, symmetry flags and mirror display are globals, so each test starts with
// symmetry off and leaves the earlier values behind.
class FaceSplits : public ::testing::Test {
protected:
    void SetUp() override {
        flags = paint::SymmetryFlags;
        shown = ui::opt::ShowMirrored;
        ui::opt::ShowMirrored = false;
        paint::SymmetryFlags = 0;
        criteria[0] = PathLength, criteria[1] = PathStraightness, criteria[2] = PreferSeams;
    }
    void TearDown() override {
        paint::SymmetryFlags = flags;
        ui::opt::ShowMirrored = shown;
        PathLength = criteria[0], PathStraightness = criteria[1], PreferSeams = criteria[2];
    }
    static void Criteria(bool length, bool straightness, bool seams) {
        PathLength = length, PathStraightness = straightness, PreferSeams = seams;
    }
    static std::vector<int> List(const DynArray<int>& l) { return std::vector<int>(l.begin(), l.end()); }
    int flags = 0;
    bool shown = false;
    bool criteria[3] = {true, true, false};
};

TEST_F(FaceSplits, PathCostsFollowTheCriteria) {
    const cVec3 o(0, 0, 0), ahead(1, 0, 0), dir(1, 0, 0);
    Criteria(false, true, false);
    // Straightness costs 0.1 plus one minus the cosine of the turn: 0.1 straight ahead, 0.1 + 1 =
    // 1.1 for a right angle and 0.1 + 2 = 2.1 for turning back.
    EXPECT_NEAR(PathEdgeCost(dir, o, ahead, false, false), 0.1f, 1e-6f);
    EXPECT_NEAR(PathEdgeCost(dir, o, cVec3(0, 1, 0), false, false), 1.1f, 1e-6f);
    EXPECT_NEAR(PathEdgeCost(dir, o, cVec3(-1, 0, 0), false, false), 2.1f, 1e-6f);
    Criteria(true, false, false);
    EXPECT_EQ(PathEdgeCost(dir, o, cVec3(5, 0, 0), true, false), 0);  // leaving the start
    EXPECT_NEAR(PathEdgeCost(dir, o, cVec3(5, 0, 0), false, false), 5, 1e-6f);
    Criteria(false, false, true);
    // A seam edge costs less than a 999th of a plain one, so even a long detour along seams wins.
    EXPECT_LT(999 * PathEdgeCost(dir, o, ahead, false, true), PathEdgeCost(dir, o, ahead, false, false));
}

TEST_F(FaceSplits, PathsTakeFewestEdgesOrSeamsAndChainControlPoints) {
    ClusteredMesh m;
    Grid(m, 3, 3);  // vertex (i, j) = 4 j + i
    Criteria(false, false, false);
    DynArray<int> out;
    // With every criterion off the path with the fewest edges wins. The result is listed from the
    // end back to the start.
    m.FindVertexPath(0, 3, out);
    EXPECT_EQ(List(out), (std::vector<int>{3, 2, 1, 0}));
    // Seven seam edges run up the left column, across the third row and down the right one. They
    // must beat the three plain edges of the direct way.
    const int detour[] = {0, 4, 8, 9, 10, 11, 7, 3};
    for (int i = 1; i < 8; ++i) m.SeamEdges.Add(EdgeKey(detour[i - 1], detour[i]), 1);
    Criteria(false, false, true);
    out.NValues = 0;
    m.FindVertexPath(0, 3, out);
    EXPECT_EQ(List(out), (std::vector<int>{3, 7, 11, 10, 9, 8, 4, 0}));

    UV_map_Tool& tool = *GetUVMapTool();
    ClusteredMesh& mesh = tool.Mesh;
    // The tool's mesh is shared and may already hold vertices, so the strip's numbers are counted
    // from v0.
    const int v0 = mesh.Positions.NValues;
    Grid(mesh, 3, 1);  // a strip added behind whatever the tool holds
    mesh.PathPoints.Free();
    mesh.PathPoints.Add(v0);
    tool.UpdatePathVerts();
    // A single control point has no stretch to follow and gives an empty path.
    EXPECT_EQ(mesh.PathVerts.NValues, 0);
    // Two equal points add their vertex once; stretches share their joint.
    mesh.PathPoints.Add(v0);
    mesh.PathPoints.Add(v0 + 2);
    tool.UpdatePathVerts();
    EXPECT_EQ(List(mesh.PathVerts), (std::vector<int>{v0 + 2, v0 + 1, v0}));
    mesh.PathPoints.Free();
    mesh.PathVerts.Free();
}

TEST_F(FaceSplits, AddFaceReusesSlotsAndFollowsTheGroup) {
    ClusteredMesh m;
    Grid(m, 2, 1);
    m.Faces[1].Cluster = 7;
    m.Faces[1].Normal = cVec3(0, 1, 0);
    m.DeleteFace(0, true);
    m.DeleteFace(1, true);
    auto* hidden = new RetopoGroup();
    hidden->Visible = false;
    m.Groups.Add(hidden);
    // Freed slots are reused last in, first out: faces 0 and 1 were deleted in that order, so 1
    // comes back first, then 0, and only then is slot 2 appended. A reused slot keeps its old
    // Cluster and Normal, while visibility follows the group and the UV set is the one passed in.
    const int f = m.AddFace(0, 0, 3);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(m.Faces[f].Cluster, 7);
    EXPECT_EQ(m.Faces[f].Normal.y, 1);
    EXPECT_FALSE(m.Faces[f].Shown);
    EXPECT_EQ(m.Faces[f].UVSet, 3);
    EXPECT_EQ(m.AddFace(0, -1, -1), 0);
    const int fresh = m.AddFace(0, 0, -1);
    EXPECT_EQ(fresh, 2);
    EXPECT_FALSE(m.Faces[fresh].Shown);
    EXPECT_EQ(m.Faces[fresh].Cluster, -1);
}

TEST_F(FaceSplits, SplitsAndCutsOfAQuad) {
    ClusteredMesh m;
    Grid(m, 1, 1, true);  // ring 0 1 3 2
    m.Faces[0].UVSet = 0;
    m.CurUVSet = 1;
    EXPECT_FALSE(m.SplitFaceAtVertices(0, 1, false));  // adjacent corners
    // With the last argument true the split is only tried: it reports success and the face count
    // stays at 1.
    EXPECT_TRUE(m.SplitFaceAtVertices(0, 3, true));
    EXPECT_EQ(m.Faces.NValues, 1);
    ASSERT_TRUE(m.SplitFaceAtVertices(0, 3, false));
    ASSERT_EQ(m.Faces.NValues, 2);
    EXPECT_EQ(VertRing(m, 0), (std::vector<int>{3, 2, 0}));
    EXPECT_EQ(VertRing(m, 1), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(m.Faces[1].UVSet, 1);
    // A face's UV list holds one entry more than the face has corners, hence 4 for a triangle.
    EXPECT_EQ(m.FaceUVs.Count(1), 4);

    // A cut through an inner point, which becomes a vertex in test mode too.
    ClusteredMesh c;
    Grid(c, 1, 1);
    DynArray<CutPoint> path;
    path.Add(CutPoint{0, -1, c.Positions[0], -1, -1});
    path.Add(CutPoint{-1, -1, cVec3(0.6f, 0.4f, 0), -1, -1});
    path.Add(CutPoint{3, -1, c.Positions[3], -1, -1});
    EXPECT_TRUE(c.CutFaceAlongPath(path, true, false));
    // The trial run stored the new vertex in the path, so the real cut uses vertex 4 again instead
    // of adding a fifth.
    const int inner = path[1].Vertex;
    EXPECT_EQ(inner, 4);
    ASSERT_TRUE(c.CutFaceAlongPath(path, false, false));
    EXPECT_EQ(VertRing(c, 0), (std::vector<int>{3, 2, 0, inner}));
    EXPECT_EQ(VertRing(c, 1), (std::vector<int>{0, 1, 3, inner}));

    // With symmetry on the mirror face is cut along the mirrored path.
    ClusteredMesh s;
    Grid(s, 2, 1);  // x -1 .. 1: vertices 0 1 2 / 3 4 5
    for (auto& p : s.Positions) p.x -= 1;
    paint::SymmetryFlags = 1;
    s.BuildMirrorVerts(true);
    DynArray<CutPoint> cut;
    cut.Add(CutPoint{0, -1, s.Positions[0], -1, -1});
    cut.Add(CutPoint{-1, -1, cVec3(-0.5f, 0.5f, 0), -1, -1});
    cut.Add(CutPoint{4, -1, s.Positions[4], -1, -1});
    ASSERT_TRUE(s.CutFaceAlongPath(cut, false, false));
    EXPECT_EQ(s.Faces.NValues, 4);
    EXPECT_EQ(s.Positions.NValues, 8);
    // Each half gains one inner vertex, taking 6 to 8. The mirrored one at x = 0.5 is added first
    // and gets index 6.
    EXPECT_NEAR(s.Positions[6].x, 0.5f, 1e-6f);
}

// Corners that are neighbours in one face and apart in another: the split
// and the cut pass over the first face and divide the second.
TEST_F(FaceSplits, AFaceWhereTheCornersAreNeighboursIsPassedOver) {
    for (const bool cut : {false, true}) {
        ClusteredMesh m;
        const int a = Vert(m, 0, 0), b = Vert(m, 1, 0), c = Vert(m, 0.5f, -1), d = Vert(m, 0.5f, 1),
                  e = Vert(m, 0.5f, 2);
        Face(m, {a, b, c});     // the edge a b, visited first
        Face(m, {a, d, b, e});  // a and b across the face
        Finish(m);
        if (cut) {
            DynArray<CutPoint> path;
            path.Add(CutPoint{a, -1, m.Positions[a], -1, -1});
            path.Add(CutPoint{b, -1, m.Positions[b], -1, -1});
            ASSERT_TRUE(m.CutFaceAlongPath(path, false, false));
        } else {
            ASSERT_TRUE(m.SplitFaceAtVertices(a, b, false));
        }
        ASSERT_EQ(m.Faces.NValues, 3) << cut;
        EXPECT_EQ(VertRing(m, 0), (std::vector<int>{a, b, c})) << cut;
        EXPECT_EQ(VertRing(m, 1), (std::vector<int>{b, e, a})) << cut;
        EXPECT_EQ(VertRing(m, 2), (std::vector<int>{a, d, b})) << cut;
    }
}

}  // namespace
}  // namespace retopo
