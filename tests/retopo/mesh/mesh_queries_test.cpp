// Topology queries of the retopology mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using comms::cVec3;
using fixture::Cube;
using fixture::Face;
using fixture::Finish;
using fixture::Grid;
using fixture::Vert;
using fixture::VertRing;

TEST(RetopoMeshQueries, RingsCentresAndAreas) {
    ClusteredMesh m;
    Grid(m, 1, 1);
    EXPECT_EQ(m.FaceVerts.Count(0), 5);
    EXPECT_EQ(VertRing(m, 0), (std::vector<int>{0, 1, 3, 2}));
    // A face without entries: no corners, the list keeps its memory.
    DynArray<int> list;
    list.Add(9);
    EXPECT_EQ(m.GetFaceVertRing(7, list), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_GT(list.MaxValues, 0);
    EXPECT_EQ(m.GetFaceCenter(7), cVec3(0, 0, 0));
    EXPECT_EQ(m.GetFaceCenter(0), cVec3(0.5f, 0.5f, 0));

    ClusteredMesh t;
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(0, 2, 0)}) t.AddVertex(p, cVec3(0, 0, 1));
    Face(t, {0, 1, 2});
    EXPECT_FLOAT_EQ(t.GetFaceArea(0), 2);
    const cVec3 n = t.GetFaceNormalSum(0);
    EXPECT_NEAR(n.x, 0, 1e-6);
    EXPECT_NEAR(n.y, 0, 1e-6);
    EXPECT_NEAR(n.z, 4, 1e-5);
    // The centre (2/3, 2/3) lies nearest the long side.
    EXPECT_NEAR(t.GetFaceInnerRadius(0), 2.0f / 3.0f / std::sqrt(2.0f), 1e-5);
}

TEST(RetopoMeshQueries, UVAreaAndRatio) {
    ClusteredMesh m;
    Grid(m, 1, 1, true);  // a unit quad with UVs equal to its positions
    for (UVVertex& uv : m.UVVerts) uv.TexU *= 2;
    EXPECT_FLOAT_EQ(m.GetFaceUVArea(0), 2);
    EXPECT_FLOAT_EQ(m.GetFaceArea(0), 1);
    m.UpdateAreaRatio(0);
    EXPECT_FLOAT_EQ(m.Faces[0].AreaRatio, 0.5f);
    EXPECT_FLOAT_EQ(m.GetFaceUVCenter(0).x, 1);
    // All UVs in one point: the ratio stays finite.
    for (UVVertex& uv : m.UVVerts) uv.TexU = uv.TexV = 0.25f;
    m.UpdateAreaRatio(0);
    EXPECT_TRUE(std::isfinite(m.Faces[0].AreaRatio));
    EXPECT_GT(m.Faces[0].AreaRatio, 1e6f);
    m.UpdateAreaRatio(-1);  // ignored
}

TEST(RetopoMeshQueries, NeighboursClearanceAndEdgeParameter) {
    ClusteredMesh m;
    Grid(m, 2, 1);  // faces 0 [0 1 4 3], 1 [1 2 5 4]
    DynArray<FaceNeighbour> sides;
    m.GetFaceNeighbours(0, sides);
    ASSERT_EQ(sides.Count(), 1);
    EXPECT_EQ(sides[0].A, 1);
    EXPECT_EQ(sides[0].B, 4);
    EXPECT_EQ(sides[0].Face, 1);
    EXPECT_FALSE(m.IsDirectedEdgeFree(0, 1));
    EXPECT_TRUE(m.IsDirectedEdgeFree(1, 0));
    EXPECT_FLOAT_EQ(m.GetEdgeParam(0, 2, cVec3(0.5f, 3, 0)), 0.25f);
    EXPECT_EQ(m.GetEdgeParam(-1, 2, cVec3(0.5f, 3, 0)), 0);

    ClusteredMesh c;
    const int lone = Vert(c, 0, 0);
    const int a = Vert(c, 100, 0), b = Vert(c, 160, 0), d = Vert(c, 100, 12);
    Face(c, {a, b, d});
    Finish(c);
    EXPECT_EQ(c.GetVertClearance(lone), 0);
    EXPECT_FLOAT_EQ(c.GetVertClearance(b), 5);  // 60 away: capped
    EXPECT_FLOAT_EQ(c.GetVertClearance(a), 2);  // 12 away
}

TEST(RetopoMeshQueries, OppositeQuadEdge) {
    ClusteredMesh m;
    m.RetopoMode = true;
    Grid(m, 1, 1);  // A B C D = 0 1 3 2
    const int tri = Face(m, {1, 4, 3});
    Vert(m, 2, 0.5f);
    Finish(m);
    EXPECT_EQ(m.GetOppositeQuadEdge(1, 0), (IntPair{2, 3}));  // A -> B gives (D, C)
    EXPECT_EQ(m.GetOppositeQuadEdge(0, 2), (IntPair{3, 1}));  // D -> A gives (C, B)
    EXPECT_EQ(m.GetOppositeQuadEdge(0, 1), IntPair());        // no face runs B -> A
    EXPECT_EQ(m.GetOppositeQuadEdge(4, 1), IntPair());        // a triangle
    (void)tri;
    m.Faces[0].Shown = false;
    EXPECT_EQ(m.GetOppositeQuadEdge(1, 0), IntPair());
    m.Faces[0].Shown = true;
    m.CurUVSet = 1;
    EXPECT_EQ(m.GetOppositeQuadEdge(1, 0), IntPair());
}

TEST(RetopoMeshQueries, NextLoopVertStopsAtPolesAndSeams) {
    ClusteredMesh m;
    m.RetopoMode = true;
    Grid(m, 2, 2);  // vertex (i, j) = 3j + i; the centre 4 is regular
    EXPECT_EQ(m.NextLoopVert(3, 4, false, false), 5);
    EXPECT_EQ(m.NextLoopVert(1, 4, false, false), 7);
    // Along the border through a valence-3 vertex.
    EXPECT_EQ(m.NextLoopVert(0, 1, false, false), 2);
    EXPECT_EQ(m.NextLoopVert(1, 0, false, false), -1);  // a corner has 2 neighbours
    EXPECT_EQ(m.NextLoopVert(-1, 4, true, true), -1);
    // A seam on the continuation stops unless seams may be crossed...
    m.SeamEdges.Add(EdgeKey(4, 5), 1);
    EXPECT_EQ(m.NextLoopVert(3, 4, false, false), -1);
    EXPECT_EQ(m.NextLoopVert(3, 4, false, true), 5);
    // ...and a seam on a third edge always stops.
    m.SeamEdges.Add(EdgeKey(4, 1), 1);
    EXPECT_EQ(m.NextLoopVert(3, 4, false, true), -1);

    // A pole of valence 5 stops the loop unless irregular vertices are
    // allowed; then the straightest edge off the faces of a -> b goes on.
    ClusteredMesh f;
    f.RetopoMode = true;
    const float step = 2 * 3.14159265f / 5;
    const int centre = Vert(f, 0, 0);
    for (int k = 0; k < 5; ++k) {
        Vert(f, std::cos(step * k), std::sin(step * k));
        Vert(f, 1.5f * std::cos(step * k + step / 2), 1.5f * std::sin(step * k + step / 2));
    }
    for (int k = 0; k < 5; ++k) Face(f, {centre, 1 + 2 * k, 2 + 2 * k, 1 + 2 * ((k + 1) % 5)});
    Finish(f);
    EXPECT_EQ(f.NextLoopVert(1, centre, false, false), -1);
    const int next = f.NextLoopVert(1, centre, true, false);
    EXPECT_TRUE(next == 5 || next == 7) << next;

    // At an inner vertex of valence 3 every other edge lies on a face of
    // a -> b: no continuation even when allowed.
    ClusteredMesh c;
    c.RetopoMode = true;
    Cube(c);
    EXPECT_EQ(c.NextLoopVert(0, 1, false, false), -1);
    EXPECT_EQ(c.NextLoopVert(0, 1, true, false), -1);
}

TEST(RetopoMeshQueries, UVStampAndPartialMapping) {
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    EXPECT_FALSE(m.IsUVSetPartlyMapped());
    const int32_t stamp = m.GetUVStamp();
    EXPECT_EQ(stamp, 10 + 6 + 0 + 0 + 981);
    m.SetFaceUVs(1, nullptr, 0);
    EXPECT_TRUE(m.IsUVSetPartlyMapped());
    EXPECT_NE(m.GetUVStamp(), stamp);
    m.SetFaceUVs(0, nullptr, 0);
    EXPECT_FALSE(m.IsUVSetPartlyMapped());
    // Faces of another UV set do not count.
    m.SetFaceUVs(0, fixture::Ring({0, 1, 4, 3}));
    m.Faces[0].UVSet = 2;
    EXPECT_FALSE(m.IsUVSetPartlyMapped());
}

}  // namespace
}  // namespace retopo
