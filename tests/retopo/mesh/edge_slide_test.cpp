/*
 * Drives edge sliding, the extrude preview and the welding of selected edge ends on small grids
 * whose results can be worked out by hand. A slide starts from the saved positions of the selected
 * edge, and a snapped result drops from z = 1 to the plane at z = 0, so z tells whether snapping
 * took part. The snapping and symmetry settings are globals that outlive a test, so they are saved
 * before being changed and put back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/scene/topology_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

// A 1 x 2 strip of quads lifted to z = 1 over a plane z = 0 of the paint
// scene, its middle edge (2, 3) selected and the positions saved as an undo
// step keeps them.
class EdgeSlide : public ::testing::Test {
protected:
    void SetUp() override {
        snap = AutoSnap, flags = paint::SymmetryFlags, method = ui::opt::SnappingMethod2;
        paint::SymmetryFlags = 0;
        scene::PaintScene& s = scene::AppScene;
        s.Clear(true);
        s.DisplayScale = 1.0f;
        const int q[4] = {s.AddVertex(-5, -5, 0), s.AddVertex(7, -5, 0), s.AddVertex(7, 7, 0), s.AddVertex(-5, 7, 0)};
        scene::test::AddFace(s, {q[0], q[1], q[2], q[3]});
        s.PutFacesInCells();
        scene::RefreshInvalidCellBoxes(s);
        AutoSnap = true;
        ui::opt::SnappingMethod2 = kSnapToNearestAlongNormal;
        Grid(m, 1, 2);
        for (cVec3& p : m.Positions) p.z = 1;
        m.SavedVerts.AddMany(m.Positions.Values, m.Positions.NValues);
        m.SelEdges.Add(IntPair{2, 3});
    }
    void TearDown() override {
        AutoSnap = snap, paint::SymmetryFlags = flags, ui::opt::SnappingMethod2 = method;
        scene::AppScene.Clear(true);
    }
    ClusteredMesh m;
    bool snap;
    int flags, method;
};

// Vertices 2 and 3 start at y = 1 between rows at y = 0 and y = 2, so a drag to 1.5 is the
// fraction 0.5 towards the upper row. The fraction is held between 0.0001 and 0.9999: a drag to y
// = 3 gives 1 + 0.9999 = 1.9999, and at either limit z stays 1.
TEST_F(EdgeSlide, OneClampedFractionFromTheSavedPositions) {
    struct Case {
        const char* name;
        float toY;
        float y, z;  // of the slid vertices
    };
    const Case cases[] = {
        {"half way up, snapped", 1.5f, 1.5f, 0.0f},
        {"half way down, snapped", 0.5f, 0.5f, 0.0f},
        {"past the far side stops short and is not snapped", 3.0f, 1.9999f, 1.0f},
        {"a hair up takes the smallest fraction, not snapped", 1.000001f, 1.0001f, 1.0f},
    };
    // The cases share one mesh without a reset, which works because each slide starts again from
    // SavedVerts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated calls in one drag do not accumulate (the snaps follow the
        // vertex normals, kept upright here).
        for (int k = 0; k < 2; ++k) {
            for (cVec3& n : m.Normals) n = cVec3(0, 0, 1);
            SlideEdges(m, cVec3(0.5f, 1, 1), cVec3(0.5f, c.toY, 1));
        }
        for (int v : {2, 3}) {
            EXPECT_NEAR(m.Positions[v].y, c.y, 1e-4f);
            EXPECT_NEAR(m.Positions[v].z, c.z, 1e-4f);
        }
        EXPECT_EQ(m.Positions[0].y, 0.0f);
        EXPECT_EQ(m.Positions[4].y, 2.0f);
    }
}

TEST_F(EdgeSlide, ABorderEdgeDraggedOutwardsStays) {
    m.SelEdges.NValues = 0;
    m.SelEdges.Add(IntPair{0, 1});
    // No face lies below y = 0, so there is nothing to slide along, and z = 1 shows that no snap
    // happens either.
    SlideEdges(m, cVec3(0.5f, 0, 1), cVec3(0.5f, -0.5f, 1));
    EXPECT_EQ(m.Positions[0].y, 0.0f);
    EXPECT_EQ(m.Positions[0].z, 1.0f);
}

TEST_F(EdgeSlide, ExtrudePreviewKeepsBorderEdgesAndOffsetsTheirEnds) {
    AutoSnap = false;
    m.SelEdges.Add(IntPair{4, 5});
    DynArray<cVec3> quads;
    GetExtrudePreview(m, cVec3(0, 3, 1), true, quads);
    ASSERT_EQ(m.SelEdges.NValues, 1);  // the inner edge (2, 3) left the selection
    EXPECT_EQ(m.SelEdges[0], (IntPair{4, 5}));
    ASSERT_EQ(quads.NValues, 4);
    // One remaining edge gives one quad of four points. Point 2 lies at y = 3, one above the edge,
    // and point 3 keeps the x = 0 of vertex 4.
    EXPECT_NEAR(quads[2].y, 3.0f, 1e-6f);
    EXPECT_NEAR(quads[3].x, 0.0f, 1e-6f);
}

TEST(WeldSelectedEdgeEnds, CollapsesOnlyCloseNeighbours) {
    const bool snap = AutoSnap;
    AutoSnap = false;
    struct Case {
        const char* name;
        int moved;
        float gap;
        bool tried, collapsed;
    };
    const Case cases[] = {
        {"a neighbour 0.005 away goes", 1, 0.005f, true, true},
        {"a neighbour 0.02 away stays", 1, 0.02f, false, false},
        {"a close vertex without a common edge stays", 2, 0.005f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClusteredMesh m;
        Grid(m, 3, 1);
        m.SelEdges.Add(IntPair{0, 4});
        m.Positions[c.moved] = cVec3(c.gap, 0, 0);
        // In the third case the result is true although nothing collapses: vertex 2 is close to
        // vertex 0, but the grid joins 0 only to 1 and 4.
        EXPECT_EQ(WeldSelectedEdgeEnds(m), c.tried);
        m.RebuildConnectivity();
        // A vertex counts as collapsed when no face ring uses it after the connectivity is
        // rebuilt.
        bool used = false;
        for (int f = 0; f < m.Faces.NValues; ++f)
            for (int v : VertRing(m, f)) used = used || v == c.moved;
        EXPECT_EQ(used, !c.collapsed);
    }
    AutoSnap = snap;
}

}  // namespace
}  // namespace retopo
