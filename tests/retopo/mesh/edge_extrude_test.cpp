/*
 * Builds small grids and a cube in memory, runs the edge and face editing operations on them, and
 * checks the outcome by live face counts, vertex counts, selections and edge-to-face tables. The
 * tests share a fixture that switches off two process-wide settings, snapping and symmetry, and
 * puts them back afterwards. An operation takes its input from the selection lists of the mesh, so
 * each test fills those before the call. Several also read the selection afterwards, since an
 * operation may replace it with the edges or faces it made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class EdgeOps : public ::testing::Test {
protected:
    void SetUp() override {
        // Both settings are globals that outlive a test. With snapping or mirroring on, the exact
        // counts and positions expected below could differ.
        snap = AutoSnap, flags = paint::SymmetryFlags;
        AutoSnap = false;
        paint::SymmetryFlags = 0;
    }
    // Runs even after a failed ASSERT, so tests that follow in the same process get the earlier
    // values back.
    void TearDown() override { AutoSnap = snap, paint::SymmetryFlags = flags; }
    // Counts faces that still have corners. A face slot can be empty, so Faces.NValues alone may
    // exceed the number of real faces.
    static int LiveFaces(const ClusteredMesh& m) {
        int n = 0;
        for (int f = 0; f < m.Faces.NValues; ++f) n += m.FaceVerts.Count(f) > 0;
        return n;
    }
    bool snap;
    int flags;
};

// Three quads in a row: the vertical edges (0, 4), (1, 5), (2, 6), (3, 7)
// form a ring.
TEST_F(EdgeOps, LoopCutRunsOnlyThroughTheSelectedRing) {
    struct Case {
        const char* name;
        std::vector<IntPair> selected;
        int a, b;
        float ratio;
        int faces, verts;
    };
    // In the last case only the middle quad (1, 2, 6, 5) lies between two selected edges: 3 + 1
    // faces, and 8 + 2 vertices, one new vertex per cut edge. The outer quads are not split,
    // because (0, 4) and (3, 7) are unselected.
    const Case cases[] = {
        {"an edge off the selection does nothing", {{1, 5}, {2, 6}}, 0, 4, 0.5f, 3, 8},
        {"a lone selected edge splits nothing", {{1, 5}}, 1, 5, 0.5f, 3, 8},
        {"two joined edges cut their common face", {{1, 5}, {2, 6}}, 5, 1, 0.25f, 4, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClusteredMesh m;
        Grid(m, 3, 1);
        for (const IntPair& e : c.selected) m.SelEdges.Add(e);
        LoopCut(m, c.a, c.b, c.ratio);
        m.RebuildConnectivity();
        EXPECT_EQ(LiveFaces(m), c.faces);
        EXPECT_EQ(m.Positions.NValues, c.verts);
    }
    ClusteredMesh m;
    Grid(m, 3, 1);
    m.SelEdges.Add(IntPair{1, 5}), m.SelEdges.Add(IntPair{2, 6});
    LoopCut(m, 5, 1, 0.25f);  // a quarter from 5 is three quarters from 1
    // Vertex 5 is at y = 1 and vertex 1 at y = 0, so the cut lies at 1 - 0.25 = 0.75. Vertex 9
    // checks that the ratio counts from the same side on the other edge.
    EXPECT_NEAR(m.Positions[8].y, 0.75f, 1e-6f);
    EXPECT_NEAR(m.Positions[9].y, 0.75f, 1e-6f);
    EXPECT_EQ(m.SelEdges.NValues, 4);  // each cut edge by its halves
}

// A border edge has one face and no second quad to turn in. For (1, 4) the two quads form the
// outline 0, 1, 2, 5, 4, 3, and the turned edge (2, 3) divides it into two quads again.
TEST_F(EdgeOps, SpinTurnsInnerEdgesAndKeepsBorderEdges) {
    ClusteredMesh m;
    Grid(m, 2, 1);
    m.SelEdges.Add(IntPair{0, 1});
    SpinEdges(m, 0);
    ASSERT_EQ(m.SelEdges.NValues, 1);
    EXPECT_EQ(m.SelEdges[0], (IntPair{0, 1}));
    EXPECT_EQ(LiveFaces(m), 2);

    m.SelEdges.NValues = 0;
    m.SelEdges.Add(IntPair{1, 4});
    SpinEdges(m, 0);
    ASSERT_EQ(m.SelEdges.NValues, 1);
    EXPECT_EQ(m.SelEdges[0], (IntPair{2, 3}));
    EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(1, 4)), 0);
    EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(2, 3)), 2);
    for (int f = 0; f < m.Faces.NValues; ++f) {
        if (m.FaceVerts.Count(f)) {
            EXPECT_EQ(VertRing(m, f).size(), 4u);
        }
    }
}

TEST_F(EdgeOps, ExtrudeFacesAddsSideFacesOnlyAlongTheBorder) {
    ClusteredMesh closed;
    Cube(closed);
    for (int f = 0; f < 6; ++f) closed.SelFaces.Add(f);
    // With all six faces selected no edge borders an unselected face, so neither sides nor new
    // vertices appear.
    ExtrudeFaces(closed);
    EXPECT_EQ(LiveFaces(closed), 6);
    EXPECT_EQ(closed.Positions.NValues, 8);

    ClusteredMesh m;
    Grid(m, 1, 1, true);
    m.SelFaces.Add(0);
    ExtrudeFaces(m);
    // The quad itself plus one side for each of its four border edges.
    EXPECT_EQ(LiveFaces(m), 5);
    EXPECT_EQ(m.Positions.NValues, 8);
    EXPECT_EQ(m.UVVerts.NValues, 8);
    // Face 0 keeps its index but moves onto the new vertices 4 to 7; the old corners stay with the
    // sides.
    for (int v : VertRing(m, 0)) EXPECT_GE(v, 4);
    ASSERT_EQ(m.SelFaces.NValues, 1);
    EXPECT_EQ(m.SelFaces[0], 0);
    for (int f = 1; f < 5; ++f) EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(VertRing(m, f)[0], VertRing(m, f)[1])), 2);
}

TEST_F(EdgeOps, ExtrudeEdgesToAPointMakesAQuadPerEdge) {
    ClusteredMesh m;
    Grid(m, 1, 1);
    m.SelEdges.Add(IntPair{2, 3});
    ExtrudeEdgesTo(m, cVec3(0, 2, 0));
    EXPECT_EQ(LiveFaces(m), 2);
    ASSERT_EQ(m.SelEdges.NValues, 1);
    EXPECT_EQ(m.SelEdges[0], (IntPair{4, 5}));
    EXPECT_NEAR(m.Positions[4].y, 2.0f, 1e-6f);
    EXPECT_NEAR(m.Positions[5].y, 2.0f, 1e-6f);
    // The new quad runs against the old face on the shared edge.
    EXPECT_EQ(m.EdgeFaces.Count(EdgeKey(2, 3)), 2);
    EXPECT_GT(m.Faces[1].Normal.z, 0.5f);
}

// Empty selections change nothing; coincident corners give no NaN, and a
// face of coincident corners is not split.
TEST_F(EdgeOps, DegenerateInputChangesNothing) {
    struct Case {
        const char* name;
        bool coincident;
        // A plain function pointer, so the lambdas cannot capture and must work on the mesh passed
        // in.
        void (*run)(ClusteredMesh&);
    };
    const Case cases[] = {
        {"relax", false, [](ClusteredMesh& m) { RelaxSelectedVertices(m, false, false); }},
        {"move", false, [](ClusteredMesh& m) { MoveSelectedVertices(m, cVec3(1, 0, 0)); }},
        {"slide", false, [](ClusteredMesh& m) { SlideEdges(m, cVec3(0, 0, 0), cVec3(1, 1, 0)); }},
        {"weld", false, [](ClusteredMesh& m) { WeldSelectedEdgeEnds(m); }},
        {"loop cut", false, [](ClusteredMesh& m) { LoopCut(m, 0, 1, 0.5f); }},
        {"extrude edges", false, [](ClusteredMesh& m) { ExtrudeEdgesTo(m, cVec3(0, 3, 0)); }},
        {"spin", false, [](ClusteredMesh& m) { SpinEdges(m, 0); }},
        {"extrude faces", false, [](ClusteredMesh& m) { ExtrudeFaces(m); }},
        {"split a collapsed face", true, [](ClusteredMesh& m) { SplitFaceToQuads(m, 0, false); }},
        {"slide a collapsed edge", true, [](ClusteredMesh& m) {
             m.SavedVerts.AddMany(m.Positions.Values, m.Positions.NValues);
             m.SelEdges.Add(IntPair{0, 1});
             SlideEdges(m, cVec3(1, 1, 0), cVec3(1, 2, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClusteredMesh m;
        Grid(m, 1, 1);
        if (c.coincident) {
            for (cVec3& p : m.Positions) p = cVec3(1, 1, 0);
            // Collapsing the corners leaves the old normals stale; with unit weights a face
            // without area gets a zero normal.
            m.UpdateNormals(true);
        }
        const std::vector<cVec3> before(m.Positions.begin(), m.Positions.end());
        c.run(m);
        EXPECT_EQ(LiveFaces(m), 1);
        // Must stop the test on a mismatch, since the loop below indexes the earlier positions by
        // vertex.
        ASSERT_EQ(m.Positions.NValues, int(before.size()));
        for (int v = 0; v < m.Positions.NValues; ++v) {
            // One NaN or infinite coordinate makes the sum non-finite, so a single check covers
            // all three.
            EXPECT_TRUE(std::isfinite(m.Positions[v].x + m.Positions[v].y + m.Positions[v].z));
            EXPECT_EQ(m.Positions[v].x, before[size_t(v)].x);
        }
    }
    ClusteredMesh m;
    Grid(m, 2, 2);
    for (cVec3& p : m.Positions) p = cVec3(1, 1, 0);
    m.UpdateNormals(true);
    SubdivideCurrentGroup(m);
    // Subdividing may add vertices, so only finiteness is checked here, not the count.
    for (const cVec3& p : m.Positions) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
}

}  // namespace
}  // namespace retopo
