#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/edge_rings.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class EdgeRings : public ::testing::Test {
protected:
    void SetUp() override {
        flags = paint::SymmetryFlags;
        centre = paint::SymmetryCentre;
        paint::SymmetryFlags = 0;
        paint::SymmetryCentre = cVec3(0, 0, 0);
    }
    void TearDown() override {
        paint::SymmetryFlags = flags;
        paint::SymmetryCentre = centre;
    }
    // The lower vertex index of each vertical edge (i, i + nx + 1) of a strip.
    static std::set<int> Columns(const DynArray<IntPair>& edges, int nx) {
        std::set<int> out;
        for (const IntPair& e : edges) {
            EXPECT_EQ(e.b, e.a + nx + 1);
            out.insert(e.a);
        }
        return out;
    }
    int flags = 0;
    cVec3 centre{0, 0, 0};
};

TEST_F(EdgeRings, RingWalksStopAtSelectionsBordersAndClosure) {
    ClusteredMesh m;
    m.RetopoMode = true;
    Grid(m, 10, 1);  // vertical edges (i, i + 11)
    DynArray<IntPair> edges;
    m.ExtendEdgeRing(5, 16, edges, 3);
    EXPECT_EQ(Columns(edges, 10), (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(edges.NValues, 7);

    // A selected edge two quads away: the ring joins it, nothing beyond.
    m.SelEdges.Add(IntPair{7, 18});
    edges.NValues = 0;
    m.ExtendEdgeRing(5, 16, edges, 3000);
    EXPECT_EQ(Columns(edges, 10), (std::set<int>{5, 6, 7}));

    // Two selected edges on the strip join; a single one takes the whole ring.
    m.SelEdges.Add(IntPair{2, 13});
    m.ExtendSelectedEdgesToRings();
    EXPECT_EQ(Columns(m.SelEdges, 10), (std::set<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m.SelEdges.NValues, 6);
    m.SelEdges.NValues = 0;
    m.SelEdges.Add(IntPair{4, 15});
    m.ExtendSelectedEdgesToRings();
    EXPECT_EQ(m.SelEdges.NValues, 11);

    // A closed ring of eight quads comes back to its start edge.
    ClusteredMesh c;
    c.RetopoMode = true;
    for (int k = 0; k < 16; ++k) {
        const float angle = float(k % 8) * 0.785398f;
        Vert(c, std::cos(angle), std::sin(angle), float(k / 8));
    }
    for (int i = 0; i < 8; ++i) Face(c, {i, (i + 1) % 8, 8 + (i + 1) % 8, 8 + i});
    Finish(c);
    c.ExtendEdgeRing(0, 8, c.SelEdges, 300);
    EXPECT_EQ(c.SelEdges.NValues, 8);
}

TEST_F(EdgeRings, SplitPreviewRunsAcrossSelectedEdges) {
    ClusteredMesh m;
    Grid(m, 2, 1);  // vertical edges (0, 3), (1, 4), (2, 5)
    DynArray<cVec3> ends;
    m.GetEdgeSplitPreview(0, 3, 0.25f, ends);
    EXPECT_EQ(ends.NValues, 0);  // not selected
    for (int i = 0; i < 3; ++i) m.SelEdges.Add(IntPair{i, i + 3});
    // Given larger first, t counts from the larger vertex.
    m.GetEdgeSplitPreview(3, 0, 0.75f, ends);
    ASSERT_EQ(ends.NValues, 4);
    for (const cVec3& p : ends) EXPECT_NEAR(p.y, 0.25f, 1e-6f);
    EXPECT_NEAR(ends[0].x, 0, 1e-6f);
    EXPECT_NEAR(ends[3].x, 2, 1e-6f);
}

TEST_F(EdgeRings, AutoSeamsCutACubeIntoSixCharts) {
    ClusteredMesh m;
    Cube(m);
    m.AutoSeamsByAxes(false);
    std::set<int> axes, clusters;
    for (const auto& f : m.Faces) axes.insert(f.Axis), clusters.insert(f.Cluster);
    EXPECT_EQ(axes.size(), 6u);
    EXPECT_EQ(clusters.size(), 6u);
    EXPECT_EQ(m.Clusters.NValues, 6);
    EXPECT_EQ(m.SeamEdges.NodesInUse(), 12);
    EXPECT_TRUE(m.Changed);
}

TEST_F(EdgeRings, MirrorEdgesAndEdgePicks) {
    ClusteredMesh m;
    Grid(m, 2, 1);  // x -1 .. 1: vertices 0 1 2 / 3 4 5
    for (auto& p : m.Positions) p.x -= 1;
    EXPECT_EQ(m.GetMirrorEdge(0, 3), (IntPair{-1, -1}));  // symmetry off
    paint::SymmetryFlags = 1;
    EXPECT_EQ(m.GetMirrorEdge(3, 0), (IntPair{2, 5}));
    EXPECT_EQ(m.GetMirrorEdge(1, 4), (IntPair{1, 4}));  // on the plane: itself
    ASSERT_NE(m.MirrorEdges.Get(EdgeKey(2, 5)), nullptr);
    EXPECT_EQ(*m.MirrorEdges.Get(EdgeKey(2, 5)), (IntPair{0, 3}));

    // The parallel pass appends each mirror once.
    MirrorTaskMesh = &m;
    MirrorTaskEdges.NValues = 0;
    MirrorTaskEdges.Add(IntPair{0, 3});
    MirrorEdgeTask(0);
    MirrorEdgeTask(1);
    MirrorTaskMesh = nullptr;
    ASSERT_EQ(MirrorTaskEdges.NValues, 2);
    EXPECT_EQ(MirrorTaskEdges[1], (IntPair{2, 5}));

    // The segment may run either way; hidden faces are not picked.
    m.RetopoMode = true;
    RetopoPick pick;
    m.PickEdgeNearSegment(m.Positions[5], m.Positions[2], pick);
    EXPECT_EQ(std::make_pair(pick.EdgeA, pick.EdgeB), std::make_pair(2, 5));
    EXPECT_EQ(pick.HitFace, 1);
    EXPECT_EQ(pick.Vertex, -1);
    m.Faces[1].Shown = false;
    m.PickEdgeNearSegment(m.Positions[5], m.Positions[2], pick);
    EXPECT_EQ(pick.EdgeA, -1);
}

TEST_F(EdgeRings, UVIslandsRingsAndSelections) {
    ClusteredMesh cube;
    Cube(cube, true);
    DynArray<int> faces;
    faces.Add(0);
    EXPECT_TRUE(cube.GrowToUVIslands(faces));
    EXPECT_EQ(faces.NValues, 6);
    EXPECT_FALSE(cube.GrowToUVIslands(faces));
    UVTopology topology;
    topology.Build(cube);
    topology.SelectUVIsland(0, false);
    EXPECT_EQ(cube.SelUVVerts.NValues, 8);
    topology.SelectUVIsland(3, true);
    EXPECT_EQ(cube.SelUVVerts.NValues, 0);

    ClusteredMesh m;
    Grid(m, 3, 1, true);  // vertical UV edges (i, i + 4)
    UVTopology strip;
    strip.Build(m);
    strip.SelectUVEdgeLoop(1, 5, false);
    EXPECT_EQ(Columns(m.SelUVEdges, 3), (std::set<int>{0, 1, 2, 3}));
    strip.SelectUVEdgeLoop(2, 6, true);
    EXPECT_EQ(m.SelUVEdges.NValues, 0);
}

std::vector<std::pair<int, int>> Pairs(const DynArray<IntPair>& list) {
    std::vector<std::pair<int, int>> out;
    for (const IntPair& e : list) out.emplace_back(e.a, e.b);
    return out;
}

TEST_F(EdgeRings, LoopWalksStopAtPolesSelectionsAndClosure) {
    ClusteredMesh m;
    m.RetopoMode = true;
    Grid(m, 6, 3);  // vertex (i, j) = 7 j + i; row 1 runs 7 .. 13
    using P = std::vector<std::pair<int, int>>;
    DynArray<IntPair> out;
    WalkEdgeLoop(m, 10, 11, out, 0, false);
    EXPECT_EQ(Pairs(out), (P{{10, 11}}));
    // Both ways to the border, whose vertices of three neighbours are poles.
    out.NValues = 0;
    WalkEdgeLoop(m, 10, 11, out, 300, false);
    EXPECT_EQ(Pairs(out), (P{{10, 11}, {11, 12}, {12, 13}, {9, 10}, {8, 9}, {7, 8}}));
    // A selected edge two steps away: only that side, up to it.
    m.SelEdges.Add(IntPair{8, 9});
    out.NValues = 0;
    WalkEdgeLoop(m, 10, 11, out, 300, false);
    EXPECT_EQ(Pairs(out), (P{{10, 11}, {9, 10}, {8, 9}}));
    // A seam stops the walk unless it may run along seams.
    m.SelEdges.NValues = 0;
    m.SeamEdges.Add(EdgeKey(11, 12), 1);
    out.NValues = 0;
    WalkEdgeLoop(m, 10, 11, out, 300, false);
    EXPECT_EQ(out.NValues, 4);
    out.NValues = 0;
    WalkEdgeLoop(m, 10, 11, out, 300, true);
    EXPECT_EQ(out.NValues, 6);
    m.SeamEdges.Clear();

    // The selection grows along the loop of each selected edge.
    m.SelEdges.Add(IntPair{10, 11});
    m.GrowSelEdgeLoops();
    EXPECT_EQ(m.SelEdges.NValues, 6);

    // Around a closed ring of quads each edge comes once.
    ClusteredMesh c;
    c.RetopoMode = true;
    for (int k = 0; k < 24; ++k) {
        const float angle = float(k % 8) * 0.785398f;
        Vert(c, std::cos(angle), std::sin(angle), float(k / 8));
    }
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 8; ++i)
            Face(c, {8 * r + i, 8 * r + (i + 1) % 8, 8 * r + 8 + (i + 1) % 8, 8 * r + 8 + i});
    Finish(c);
    out.NValues = 0;
    WalkEdgeLoop(c, 8, 9, out, 300, false);
    EXPECT_EQ(out.NValues, 8);

    // With symmetry on the mirrors follow.
    for (auto& p : m.Positions) p.x -= 3;
    paint::SymmetryFlags = 1;
    out.NValues = 0;
    WalkEdgeLoop(m, 11, 12, out, 0, false);
    EXPECT_EQ(Pairs(out), (P{{11, 12}, {8, 9}}));
}

TEST_F(EdgeRings, UVSelectionsGrowAlongRingsAndLoops) {
    ClusteredMesh strip;
    Grid(strip, 3, 1, true);
    UVTopology ring;
    ring.Build(strip);
    strip.SelUVEdges.Add(IntPair{1, 5});
    ring.ExtendUVRings();
    EXPECT_EQ(Columns(strip.SelUVEdges, 3), (std::set<int>{0, 1, 2, 3}));

    ClusteredMesh m;
    Grid(m, 4, 3, true);  // UV vertex (i, j) = 5 j + i
    UVTopology loops;
    loops.Build(m);
    loops.SelectUVLoop(6, 7, false);
    std::set<std::pair<int, int>> got;
    for (const IntPair& e : m.SelUVEdges) got.insert({e.a, e.b});
    EXPECT_EQ(got, (std::set<std::pair<int, int>>{{5, 6}, {6, 7}, {7, 8}, {8, 9}}));
    loops.SelectUVLoop(8, 9, true);
    EXPECT_EQ(m.SelUVEdges.NValues, 0);
    m.SelUVEdges.Add(IntPair{6, 7});
    loops.ExtendUVLoops();
    EXPECT_EQ(m.SelUVEdges.NValues, 4);
}

}  // namespace
}  // namespace retopo
