// The refinement rounds and edge passes over hand-made working meshes: the
// step limits, which faces mark their corners, what happens on the rim, and
// the flips and collapses of the edge passes, with the working mesh and its
// cell meshes consistent after each.
#include <gtest/gtest.h>

#include "paint/pens/brush_dabs.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "voxel/surface/flips.h"

namespace voxel::testing {
namespace {

// Every face entry of the triangle f gets quality q.
void SetQuality(HandMesh& h, const FaceRef& f, float q) {
    UniHash<UniKey2, FaceRef>::Iterator it;
    h.mesh.edgeFaces.Begin(it);
    while (auto* n = h.mesh.edgeFaces.NextNode(it))
        if (n->value.mesh == f.mesh && n->value.firstIndex == f.firstIndex) n->value.quality = q;
}

TEST(RefinePasses, RoundLimitsAndTheQualityThreshold) {
    const struct {
        bool keepRim;
        int step;
        float quality;
        bool splits;
    } cases[] = {
        {false, 6, 1.01f, true}, {false, 7, 1.01f, false}, {false, 1, 1.0f, false},
        {true, 7, 1.01f, true},  {true, 8, 1.01f, true},   {true, 9, 1.01f, false},
    };
    for (const auto& c : cases) {
        HandMesh h;
        CellMesh& a = h.NewCell();
        CellMesh& b = h.NewCell();
        h.Grid(6, 6, a, b, 3, true);
        SetQuality(h, FaceRef{&a, 0, 0}, c.quality);
        const int before = LiveTriangles(h);
        const bool split = c.keepRim ? h.mesh.RefineRoundKeepRim(c.step) : h.mesh.RefineRound(c.step);
        EXPECT_EQ(split, c.splits) << c.keepRim << " " << c.step;
        // One face in four, its three neighbours in two.
        EXPECT_EQ(LiveTriangles(h) - before, c.splits ? 6 : 0);
        ExpectConsistent(h, false);
    }
}

TEST(RefinePasses, RimVerticesAreNeverMarked) {
    for (bool keepRim : {false, true}) {
        HandMesh h;
        CellMesh& a = h.NewCell();
        auto id = h.Grid(3, 3, a, a, 3, false);
        UniHash<UniKey2, FaceRef>::Iterator it;
        h.mesh.edgeFaces.Begin(it);
        while (auto* n = h.mesh.edgeFaces.NextNode(it)) n->value.quality = 2.0f;
        EXPECT_TRUE(keepRim ? h.mesh.RefineRoundKeepRim(1) : h.mesh.RefineRound(1));
        for (int i = 0; i <= 3; ++i)
            for (int j = 0; j <= 3; ++j) {
                const SurfaceVertex& r = SurfaceVertexTable::At(id[size_t(i)][size_t(j)]);
                if (!r.Boundary()) continue;
                EXPECT_FALSE(r.Has(kStateSplitMark));
                EXPECT_EQ(r.Flags() & ~kStateRelaxMark, keepRim ? kStateAccepted : 0u) << i << "," << j;
            }
        ExpectConsistent(h, false);
    }
}

TEST(RefinePasses, FlipPassEvensValences) {
    HandMesh h;
    CellMesh& a = h.NewCell();
    CellMesh& b = h.NewCell();
    auto id = h.Grid(8, 8, a, b, 4, true);
    auto at = [&](int i, int j) { return id[size_t(i)][size_t(j)]; };
    // One unconditional flip leaves valences 5, 5, 7, 7; the valence pass
    // flips it back.
    ASSERT_TRUE(FlipEdge(h.mesh, at(2, 2), at(3, 3), false, false));
    h.mesh.FlipPass(false);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) EXPECT_EQ(SurfaceVertexTable::At(at(i, j)).valence, 6) << i << "," << j;
    ExpectConsistent(h);
}

// The icosahedron: twelve vertices of valence 5, so every edge sums to 10.
void Icosahedron(HandMesh& h, CellMesh& m) {
    const float t = 1.618034f;
    const float p[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const int f[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                          {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                          {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    VertexId id[12];
    for (int i = 0; i < 12; ++i) id[i] = h.Vertex(comms::cVec3(p[i][0], p[i][1], p[i][2]), {&m});
    for (const auto& c : f) h.Triangle(m, id[c[0]], id[c[1]], id[c[2]]);
    h.Finish();
}

TEST(RefinePasses, FlipPassCollapsesWhereValencesSumToTen) {
    for (bool allow : {false, true}) {
        HandMesh h;
        CellMesh& m = h.NewCell();
        Icosahedron(h, m);
        // A valence flip would only make 5, 5 into 4, 4 beside 6, 6: refused.
        h.mesh.FlipPass(allow);
        if (allow)
            EXPECT_LT(LiveTriangles(h), 20);
        else
            EXPECT_EQ(LiveTriangles(h), 20);
        ExpectConsistent(h);
    }
}

TEST(RefinePasses, EqualizeCollapsesAShortSideOnlyWhenAllowed) {
    for (bool allow : {false, true}) {
        HandMesh h;
        CellMesh& a = h.NewCell();
        CellMesh& b = h.NewCell();
        auto id = h.Grid(16, 7, a, b, 8, true);
        // A torus of fairly even faces is left alone.
        const int regular = LiveTriangles(h);
        h.mesh.EqualizeEdges(allow);
        ASSERT_EQ(LiveTriangles(h), regular);
        // Pull (3, 3) almost onto (4, 3): its edge becomes far below half
        // the mean side of the faces beside it.
        const VertexId v = id[3][3], w = id[4][3];
        const comms::cVec3 p = SurfaceVertexTable::At(v).position * 0.05f + SurfaceVertexTable::At(w).position * 0.95f;
        MoveVertex(h, v, p);
        const int triangles = LiveTriangles(h);
        h.mesh.EqualizeEdges(allow);
        EXPECT_EQ(LiveTriangles(h), allow ? triangles - 2 : triangles);
        ExpectConsistent(h);
    }
}

TEST(RefinePasses, ShortEdgesCollapseOnlyUnderTheDabs) {
    for (bool underDab : {false, true}) {
        DabGuard dabs;
        HandMesh h;
        CellMesh& a = h.NewCell();
        CellMesh& b = h.NewCell();
        auto id = h.Grid(8, 8, a, b, 4, true);
        const VertexId v = id[3][3], w = id[4][3];
        const comms::cVec3 p = SurfaceVertexTable::At(v).position * 0.9f + SurfaceVertexTable::At(w).position * 0.1f;
        MoveVertex(h, w, p);
        if (underDab) dabs.Add(p, 3.0f);
        const int triangles = LiveTriangles(h);
        // Only the pulled edge is shorter than 0.5.
        h.mesh.CollapseShortEdges(0.5f);
        EXPECT_EQ(LiveTriangles(h), underDab ? triangles - 2 : triangles);
        ExpectConsistent(h);
    }
}

}  // namespace
}  // namespace voxel::testing
