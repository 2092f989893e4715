// Seams and the UV-side adjacency of the retopology mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using fixture::Cube;
using fixture::Face;
using fixture::Finish;
using fixture::Grid;
using fixture::Vert;

std::vector<IntPair> Loop(const comms::cList<IntPair>& l) { return std::vector<IntPair>(l.begin(), l.end()); }

TEST(RetopoSeams, MarkClearAndUVSetBorders) {
    ClusteredMesh m;
    Grid(m, 2, 1);  // the faces share the edge (1, 4)
    m.SelEdges.Add(IntPair{1, 4});
    m.MarkSelEdgesAsSeams(true);
    m.MarkSelEdgesAsSeams(true);
    EXPECT_EQ(m.SeamEdges.Count(EdgeKey(1, 4)), 2);
    m.MarkSelEdgesAsSeams(false);
    EXPECT_EQ(m.SeamEdges.Count(EdgeKey(1, 4)), 0);

    // One UV set: nothing to add; two: the shared edge.
    m.AddUVSetSeams();
    EXPECT_EQ(m.SeamEdges.NodesInUse(), 0);
    m.Faces[1].UVSet = 1;
    m.AddUVSetSeams();
    m.AddUVSetSeams();
    EXPECT_EQ(m.SeamEdges.NodesInUse(), 1);
    EXPECT_EQ(*m.SeamEdges.Get(EdgeKey(1, 4)), 1);

    // Clearing: a seam touching the current set goes, one without faces stays;
    // in retopology mode only the current group's.
    m.SeamEdges.Add(EdgeKey(40, 41), 1);
    m.RetopoMode = true;
    m.CurGroup = 5;
    m.ClearSeams();
    EXPECT_EQ(m.SeamEdges.NodesInUse(), 2);
    m.RetopoMode = false;
    m.ClearSeams();
    EXPECT_FALSE(m.SeamEdges.Get(EdgeKey(1, 4)));
    EXPECT_TRUE(m.SeamEdges.Get(EdgeKey(40, 41)));
}

TEST(RetopoSeams, UVBorderLoop) {
    ClusteredMesh m;
    Grid(m, 1, 1, true);  // UV ring 0 1 3 2
    UVEdgeLinks links;
    links.Build(m);
    EXPECT_EQ(links.DirectedUVEdges.BucketCount(), 11u);
    comms::cList<IntPair> loop;
    DynArray<int> faces;
    faces.Add(0);
    m.GetUVBorderLoop(faces, loop, links);
    EXPECT_EQ(Loop(loop), (std::vector<IntPair>{{0, 2}, {1, 2}, {3, 2}, {2, 2}}));

    // A 2 x 2 grid: the loop runs around the border, the middle is inside.
    ClusteredMesh g;
    Grid(g, 2, 2, true);
    links.Build(g);
    faces.NValues = 0;
    for (int f = 0; f < 4; ++f) faces.Add(f);
    g.GetUVBorderLoop(faces, loop, links);
    std::vector<int> order;
    for (const IntPair& p : loop) order.push_back(p.a);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 5, 8, 7, 6, 3}));
    EXPECT_EQ(loop[1].b, 3);

    // A closed UV surface has no border.
    ClusteredMesh c;
    Cube(c, true);
    links.Build(c);
    for (int f = 4; f < 6; ++f) faces.Add(f);
    c.GetUVBorderLoop(faces, loop, links);
    EXPECT_EQ(loop.count, 0);
}

TEST(RetopoSeams, UVRingAndLoopSteps) {
    ClusteredMesh m;
    Grid(m, 2, 2, true);  // UV vertex = vertex, (i, j) = 3j + i
    const int tri = Vert(m, 3, 0);
    m.UVVerts.Add(UVVertex{tri, 0, 3, 0});
    Face(m, {2, tri, 5}, {2, tri, 5});
    Finish(m);
    UVTopology t;
    t.Build(m);
    EXPECT_EQ(t.UVEdgeTable.BucketCount(), 20u);
    // Across the quad below (3, 4) and the one above it.
    EXPECT_EQ(t.NextRingEdge(3, 4, 0, false), (IntPair{0, 1}));
    EXPECT_EQ(t.NextRingEdge(3, 4, 1, false), (IntPair{6, 7}));
    EXPECT_EQ(t.NextRingEdge(3, 4, 2, false), IntPair());
    EXPECT_EQ(t.NextRingEdge(2, 5, 1, false), IntPair());  // the triangle
    m.SelUVEdges.Add(IntPair{0, 1});
    EXPECT_EQ(t.NextRingEdge(3, 4, 0, false), IntPair());
    EXPECT_EQ(t.NextRingEdge(3, 4, 0, true), (IntPair{0, 1}));

    // The loop goes straight through an inner vertex of valence 4 and along
    // the border through one of valence 3.
    EXPECT_EQ(t.NextLoopEdge(3, 4, 4, false), (IntPair{4, 5}));
    EXPECT_EQ(t.NextLoopEdge(0, 1, 1, false), (IntPair{1, 2}));
    EXPECT_EQ(t.NextLoopEdge(1, 2, 2, false), (IntPair{2, 9}));  // on along the triangle's border
    EXPECT_EQ(t.NextLoopEdge(1, 4, 1, false), IntPair());        // an inner edge at a border vertex

    // An inner UV vertex of valence 5 stops it.
    ClusteredMesh f;
    const int c = Vert(f, 0, 0);
    for (int k = 0; k < 5; ++k) Vert(f, std::cos(1.2566f * k), std::sin(1.2566f * k));
    fixture::UVsAtPositions(f);
    for (int k = 0; k < 5; ++k) {
        const int a = 1 + k, b = 1 + (k + 1) % 5;
        Face(f, {c, a, b}, {c, a, b});
    }
    Finish(f);
    t.Build(f);
    EXPECT_EQ(t.NextLoopEdge(0, 1, 0, false), IntPair());
}

TEST(RetopoSeams, ChainsOfSelectedUVEdges) {
    ClusteredMesh m;
    for (int i = 0; i < 5; ++i) m.UVVerts.Add(UVVertex{i, 0, float(i), 0});
    for (IntPair e : {IntPair{1, 2}, IntPair{3, 4}, IntPair{2, 3}}) m.SelUVEdges.Add(e);
    BitArray visited;
    DynArray<int> chain;
    ASSERT_TRUE(m.ChainSelUVEdges(visited, chain));
    EXPECT_EQ(std::vector<int>(chain.begin(), chain.end()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(m.ChainSelUVEdges(visited, chain));

    // A chain running right to left comes back reversed.
    m.SelUVEdges.NValues = 0;
    m.SelUVEdges.Add(IntPair{4, 3});
    m.SelUVEdges.Add(IntPair{3, 0});
    visited.Reset();
    ASSERT_TRUE(m.ChainSelUVEdges(visited, chain));
    EXPECT_EQ(std::vector<int>(chain.begin(), chain.end()), (std::vector<int>{0, 3, 4}));
}

TEST(RetopoSeams, NextMarkedEdgeAcrossAFace) {
    ClusteredMesh m;
    Grid(m, 1, 2);  // faces [0 1 3 2] and [2 3 5 4]
    PairTable candidates(16), excluded(16);
    candidates.Add(EdgeKey(2, 3), 1);
    candidates.Add(EdgeKey(4, 5), 1);
    IntPair out;
    // (0, 1) and (2, 3) point the same way across the quad.
    EXPECT_EQ(m.NextMarkedEdge(0, 1, out, 0, &candidates, &excluded), 1);
    EXPECT_EQ(out, (IntPair{2, 3}));
    // From (2, 3) the first face on it is the lower quad again; skip it.
    EXPECT_EQ(m.NextMarkedEdge(2, 3, out, 1, &candidates, &excluded), 1);
    EXPECT_EQ(out, (IntPair{4, 5}));
    // (0, 2) and (1, 3) point the same way too; excluded, nothing is left.
    candidates.Add(EdgeKey(1, 3), 1);
    excluded.Add(EdgeKey(2, 3), 1);
    EXPECT_EQ(m.NextMarkedEdge(0, 2, out, 0, &candidates, &excluded), 1);
    EXPECT_EQ(out, (IntPair{1, 3}));
    excluded.Add(EdgeKey(1, 3), 1);
    EXPECT_EQ(m.NextMarkedEdge(0, 2, out, 0, &candidates, &excluded), 0);
    // (0, 1) and (1, 3) run the same way round the face.
    PairTable side(16);
    side.Add(EdgeKey(1, 3), 1);
    EXPECT_EQ(m.NextMarkedEdge(0, 1, out, 0, &side, nullptr), -1);
    EXPECT_EQ(m.NextMarkedEdge(0, 1, out, 0, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace retopo
