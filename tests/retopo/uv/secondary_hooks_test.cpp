/*
 * Calls the tool's right-button press and release handlers directly and checks the mesh, the
 * selection, the drag state and the number of recorded steps they leave. The fixture turns the
 * retopology mode on for a test and puts the former value back. Work mode, hover and cursor are
 * set by hand before each call, so no mouse movement is needed. The vertex release tests set
 * DragState to 2 themselves, the value a press leaves when it starts a drag. Tests that loop over
 * cases call Reset first, because the tool is shared between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/pointer_fixture.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class RightButton : public testing::PointerView {
protected:
    void SetUp() override {
        PointerView::SetUp();
        retopoMode = tool.Mesh.RetopoMode;
        tool.Mesh.RetopoMode = true;
        tool.RightPressSelected = false;
    }
    void TearDown() override {
        tool.RightPressSelected = false;
        tool.Mesh.RetopoMode = retopoMode;
        PointerView::TearDown();
    }
    // Sorted, so a comparison doesn't depend on the order in which the press added the vertices.
    std::vector<int> Selected() const {
        std::vector<int> v(tool.Mesh.SelVerts.begin(), tool.Mesh.SelVerts.end());
        std::sort(v.begin(), v.end());
        return v;
    }
    bool retopoMode = false;
};

TEST_F(RightButton, APressInsideACellOfLonePointsMakesItsFace) {
    ASSERT_NE(dynamic_cast<RetopoTool*>(&tool), nullptr) << "the points mode is the retopology tool's";
    const std::vector<cVec3> square = {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}};
    // In the third case the cursor (-2, -2) has x + y = -4 and lies inside the triangle of the
    // first three points, whose long side runs along x + y = 0. The point at (10, 10) must not
    // become a corner.
    struct Case {
        const char* what;
        std::vector<cVec3> points;
        cVec3 cursor;
        int corners;  // 0: no face
    } cases[] = {
        {"four points round the cursor", square, {0.5f, -0.3f, 0}, 4},
        {"the cursor outside the cell", square, {6, 6, 0}, 0},
        {"a far fourth point leaves a triangle", {{-3, -3, 0}, {3, -3, 0}, {-3, 3, 0}, {10, 10, 0}}, {-2, -2, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        tool.UV_WorkMode = 14;
        for (const cVec3& p : c.points) tool.Mesh.LoosePoints.Add(Vert(tool.Mesh, p.x, p.y));
        tool.Mesh.UpdateVisibleVerts();
        Cursor(c.cursor);
        const int before = Steps();
        const bool consumed = tool.OnRightButtonDown();
        // One step is recorded in both outcomes, for the new face or for the drag that starts in
        // its place.
        EXPECT_EQ(Steps() - before, 1);
        if (c.corners == 0) {
            EXPECT_TRUE(consumed);
            EXPECT_EQ(LiveFaces(), 0);
            EXPECT_EQ(tool.DragState, 2);  // a right drag starts instead
            continue;
        }
        // The return value tells the outcomes apart: false once a face was made, true when the
        // press began a drag.
        EXPECT_FALSE(consumed);
        ASSERT_EQ(LiveFaces(), 1);
        EXPECT_EQ(VertRing(tool.Mesh, 0).size(), size_t(c.corners));
        // Wound towards the viewer on +z.
        EXPECT_GT(tool.Mesh.GetFaceNormalSum(0).z, 0);
        EXPECT_EQ(tool.DragState, 0);
    }
}

// Grid(2, 1) numbers its vertices 0 to 2 on one row and 3 to 5 on the other, so edge 1-4 is shared
// by the two faces and face 1 has the corners 1, 2, 4 and 5.
TEST_F(RightButton, ThePressSelectsWhatTheRightDragMoves) {
    struct Case {
        const char* what;
        int mode;
        bool alt, onSurface;
        int hoverVertex, hoverFace;
        IntPair hoverEdge;
        std::vector<int> selectedBefore, selected;
        int steps;
        bool temporary;
    } cases[] = {
        {"Alt held", 6, true, true, 4, -1, {-1, -1}, {}, {}, 0, false},
        {"off the sculpture", 6, false, false, 4, -1, {-1, -1}, {}, {}, 0, false},
        {"the hovered vertex", 6, false, true, 4, -1, {-1, -1}, {1}, {4}, 1, false},
        {"both ends of the hovered edge", 6, false, true, -1, -1, {1, 4}, {}, {1, 4}, 1, false},
        {"the corners of the hovered face", 6, false, true, -1, 1, {-1, -1}, {}, {1, 2, 4, 5}, 1, false},
        {"selection mode: a vertex alone, for the drag", 13, false, true, 4, -1, {-1, -1}, {}, {4}, 1, true},
        {"selection mode: the selection stays", 13, false, true, 4, -1, {-1, -1}, {0}, {0}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Grid(tool.Mesh, 2, 1);
        tool.UV_WorkMode = c.mode;
        tool.TweakVerts = c.mode == 13;
        tool.Mesh.Hover.Vertex = c.hoverVertex;
        tool.Mesh.Hover.Face = c.hoverFace;
        tool.Mesh.Hover.EdgeA = c.hoverEdge.a, tool.Mesh.Hover.EdgeB = c.hoverEdge.b;
        // SelWeights runs parallel to SelVerts, so each vertex needs its weight; the press must
        // keep both lists equally long when it replaces the selection.
        for (int v : c.selectedBefore) tool.Mesh.SelVerts.Add(v), tool.Mesh.SelWeights.Add(0.5f);
        keys.Hold(18, c.alt);
        Cursor(cVec3(1, 0.5f, 0), c.onSurface);
        const int before = Steps();
        EXPECT_TRUE(tool.OnRightButtonDown());
        // Alt counts at the press alone here; it is let go before the release is tested.
        keys.Hold(18, false);
        EXPECT_EQ(Steps() - before, c.steps);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(tool.Mesh.SelWeights.NValues, tool.Mesh.SelVerts.NValues);
        EXPECT_EQ(tool.DragState, c.steps ? 2 : 0);
        EXPECT_EQ(tool.RightPressSelected, c.temporary);
        // The release drops a selection the press made for the drag.
        tool.Mesh.Hover = RetopoPick();
        tool.OnRightButtonUp();
        EXPECT_EQ(tool.DragState, 0);
        // Only a selection that was there before or picked outside selection mode outlives the
        // release.
        EXPECT_EQ(Selected().empty(), c.temporary || c.selected.empty());
    }
}

TEST_F(RightButton, ARightPressTakesAHoveredPathPointAway) {
    Grid(tool.Mesh, 2, 1);
    tool.UV_WorkMode = 16;
    for (int v : {0, 5, 2}) tool.Mesh.PathPoints.Add(v);
    // The cursor is an index into PathPoints and stands on the last of the three; taking that
    // point away must bring it back to 1.
    tool.Mesh.PathCursor = 2;
    tool.Mesh.Hover.Vertex = 2;
    EXPECT_TRUE(tool.OnRightButtonDown());
    ASSERT_EQ(tool.Mesh.PathPoints.NValues, 2);
    EXPECT_EQ(tool.Mesh.PathCursor, 1);
    EXPECT_EQ(Steps(), 1);
    // A vertex that is no path point changes nothing and records nothing.
    tool.Mesh.Hover.Vertex = 3;
    EXPECT_TRUE(tool.OnRightButtonDown());
    EXPECT_EQ(tool.Mesh.PathPoints.NValues, 2);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(RightButton, AReleasedVertexLandsOnAVertexWithinSixteenPixels) {
    for (const float pixels : {10.0f, 20.0f}) {
        SCOPED_TRACE(pixels);
        Reset();
        ClusteredMesh& m = tool.Mesh;
        Grid(m, 2, 1);
        tool.UV_WorkMode = 6;
        const cVec3 off = m.Positions[5] + cVec3(PixelsToUnits(pixels), 0, 0);
        // Vertex 2 is put beside vertex 5, as if it had been dragged there, at a distance on
        // either side of the 16 pixel limit.
        m.Positions[2] = off;
        m.SelVerts.Add(2), m.SelWeights.Add(1);
        m.Hover.Vertex = 5;
        tool.DragState = 2;
        EXPECT_TRUE(tool.OnRightButtonUp());
        EXPECT_EQ(tool.DragState, 0);
        // Vertex 5 is a corner of face 1 alone, so the count is 1 while it is separate and 0 after
        // the merge.
        int uses = 0;
        for (int f = 0; f < m.Faces.NValues; ++f)
            for (int v : VertRing(m, f)) uses += v == 5;
        if (pixels < 16) {
            EXPECT_EQ(m.Positions[2].x, 2.0f);
            EXPECT_EQ(uses, 0);  // merged into the dragged vertex
        } else {
            EXPECT_EQ(m.Positions[2].x, off.x);
            EXPECT_EQ(uses, 1);
        }
    }
}

TEST_F(RightButton, AVertexReleasedOnItsOwnPartnerGoesOntoThePlaneWithIt) {
    ClusteredMesh& m = tool.Mesh;
    Grid(m, 2, 1);  // x = 0, 1, 2 on two rows
    const int flags = paint::SymmetryFlags;
    const cVec3 centre = paint::SymmetryCentre;
    paint::SymmetryFlags = 1;
    paint::SymmetryCentre = cVec3(1, 0, 0);
    m.MirrorVerts.NValues = 0;
    // Each entry names the mirror partner of the vertex at its index across x = 1: 0 and 2 swap, 3
    // and 5 swap, and 1 and 4 are their own partners.
    for (int v : {2, 1, 0, 5, 4, 3}) m.MirrorVerts.Add(v);
    tool.UV_WorkMode = 6;
    m.Positions[0] = m.Positions[2] + cVec3(PixelsToUnits(4), 0, 0);
    m.SelVerts.Add(0), m.SelWeights.Add(1);
    m.Hover.Vertex = 2;
    tool.DragState = 2;
    EXPECT_TRUE(tool.OnRightButtonUp());
    // On the plane, where its partner went too and was welded into it.
    EXPECT_FLOAT_EQ(m.Positions[0].x, 1.0f);
    EXPECT_EQ(m.Positions[2].x, ClusteredMesh::kParkX);
    // Symmetry is global state, so it is put back for the tests that follow.
    paint::SymmetryFlags = flags;
    paint::SymmetryCentre = centre;
}

TEST_F(RightButton, AReleaseInTheCapsModeClosesTheHoleWithOneFace) {
    ASSERT_NE(dynamic_cast<RetopoTool*>(&tool), nullptr) << "the caps mode is the retopology tool's";
    ClusteredMesh& m = tool.Mesh;
    Grid(m, 3, 3);
    // Nine faces less one leave a hole with four sides around (1.5, 1.5), where the cursor is
    // placed.
    m.DeleteFace(4, false);  // the middle one
    Finish(m);
    m.UpdateVisibleVerts();
    tool.UV_WorkMode = 15;
    Cursor(cVec3(1.5f, 1.5f, 0));
    ASSERT_EQ(LiveFaces(), 8);
    EXPECT_FALSE(tool.OnRightButtonUp());
    ASSERT_EQ(LiveFaces(), 9);
    EXPECT_EQ(Steps(), 1);
}

}  // namespace
}  // namespace retopo
