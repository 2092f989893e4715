#include "voxel/tool/curve_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "platform/win32/keyboard.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/cursor_pick.h"
#include "tests/scene/topology_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/handle_view.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

class CurveFrames : public ::testing::Test {
protected:
    void SetUp() override {
        CurveFrame = CurveFrameState();
        const float r[3] = {1, 1, 1};
        for (float x : {0.0f, 4.0f}) {
            const float p[3] = {x, 0, 0};
            set.AddPoint(p, r);
        }
        set.NewCurve();
        set.Current()->Knots.Add(CurveKnot::Make(0, nullptr, 0));
        set.Current()->Knots.Add(CurveKnot::Make(1, nullptr, 0));
        set.currentPoint = 1;
        SplOverallScale = 1;
        SplOverallRotation = 0;
        ApplyToWholeCurve = false;
    }
    void TearDown() override {
        CurveFrame = CurveFrameState();
        SplOverallScale = 1;
        SplOverallRotation = 0;
        paint::SymmetryFlags = 0;
    }
    CurveSet set;
};

TEST(CurveDrags, ThresholdsOfEightAndThreePixels) {
    const float press[2] = {100, 100};
    const struct {
        float dx;
        bool extrude, started;
    } cases[] = {{5, true, false}, {8, true, true}, {2, false, false}, {3, false, true}};
    for (const auto& c : cases) {
        const float now[2] = {100 + c.dx, 100};
        EXPECT_EQ(CurveDragStarted(press, now, c.extrude), c.started) << c.dx << " " << c.extrude;
    }
}

TEST_F(CurveFrames, ScaleSliderActsOnceAndSnapsBack) {
    SplOverallScale = 2;
    ApplyRelativeCurveSliders(set, true);
    ApplyRelativeCurveSliders(set, true);
    const CurveKnot& k = set.Current()->Knots[1];
    const float once = k.scale[1];
    EXPECT_FLOAT_EQ(once, 2 * set.Current()->Knots[0].scale[1]);
    ApplyRelativeCurveSliders(set, false);
    EXPECT_FLOAT_EQ(SplOverallScale, 1);
    EXPECT_FLOAT_EQ(SplOverallRotation, 0);
    EXPECT_FLOAT_EQ(set.Current()->Knots[1].scale[1], once);
    // A previous value of 0 is not divided by.
    CurveFrame.previousOverallScale = 0;
    SplOverallScale = 3;
    ApplyRelativeCurveSliders(set, true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(set.Current()->Knots[1].scale[i]));
    EXPECT_FLOAT_EQ(set.Current()->Knots[1].scale[1], once);
}

TEST_F(CurveFrames, PointGizmoFollowsThenMovesThePoint) {
    RunCurvePointGizmo(set, false);
    EXPECT_TRUE(CurveFrame.gizmoOn);
    EXPECT_FLOAT_EQ(CurveFrame.gizmoPosition.x, 4);
    CurveFrame.gizmoPosition = {4, 2, 0};
    RunCurvePointGizmo(set, false);
    EXPECT_FLOAT_EQ(set.points[1].position[1], 2);
    // Off during a drag and without a point.
    RunCurvePointGizmo(set, true);
    EXPECT_FALSE(CurveFrame.gizmoOn);
    set.currentPoint = -1;
    RunCurvePointGizmo(set, false);
    EXPECT_FALSE(CurveFrame.gizmoOn);
}

// With "StickCurveToGround" the gizmo puts the point where a ray along the
// dab normal meets the scene; off, or where the ray meets nothing, the point
// goes to the gizmo position itself.
TEST_F(CurveFrames, StickCurveToGroundPutsTheGizmoPointOnTheScene) {
    scene::PaintScene& ground = scene::AppScene;
    ground.Clear(false);
    ground.DisplayScale = 1.0f;
    const int v[4] = {ground.AddVertex(0, -5, 0), ground.AddVertex(10, -5, 0), ground.AddVertex(10, 5, 0),
                      ground.AddVertex(0, 5, 0)};
    scene::test::AddFace(ground, {v[0], v[1], v[2], v[3]});
    ground.PutFacesInCells();
    scene::RefreshInvalidCellBoxes(ground);
    const cVec3 normal = paint::Stroke.DabNormal;
    paint::Stroke.DabNormal = cVec3(0, 0, 1);
    const struct {
        bool stick;
        cVec3 gizmo, want;
    } cases[] = {
        {true, {4, 2, 3}, {4, 2, 0}},      // above the ground: down onto it
        {true, {6, -1, -2}, {6, -1, 0}},   // below it: up onto it
        {true, {20, 2, 3}, {20, 2, 3}},    // beside it: nothing met
        {false, {4, 2, 3}, {4, 2, 3}},
    };
    for (const auto& c : cases) {
        StickCurveToGround = c.stick;
        CurveFrame = CurveFrameState();
        RunCurvePointGizmo(set, false);
        CurveFrame.gizmoPosition = c.gizmo;
        RunCurvePointGizmo(set, false);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(set.points[1].position[i], c.want[i], 1e-4f) << c.stick << " " << i;
    }
    StickCurveToGround = false;
    paint::Stroke.DabNormal = normal;
    ground.Clear(false);
}

TEST_F(CurveFrames, ExtrusionStartsAtEightPixels) {
    const bool extrude = cmExtrudeMode;
    cmExtrudeMode = true;
    set.editState = 1;
    set.dragStart[0] = set.dragStart[1] = 100;
    for (int i = 0; i < 3; ++i) set.dragOrigin[i] = set.points[1].position[i];
    const float five[2] = {105, 100}, eight[2] = {108, 100};
    RunCurveDrag(set, five, true, false, false);
    EXPECT_EQ(set.CurveCount(), 1);
    EXPECT_EQ(set.editState, 1);
    RunCurveDrag(set, eight, true, false, false);
    EXPECT_EQ(set.CurveCount(), 2);
    EXPECT_EQ(set.editState, 2);
    EXPECT_EQ(set.currentPoint, 2);
    EXPECT_EQ(set.Current()->Knots.Count(), 2);
    EXPECT_EQ(set.Current()->Knots[0].Point(), 1);
    // Extruding goes on with the new point; a second drag frame makes no
    // further curve.
    RunCurveDrag(set, eight, true, false, false);
    EXPECT_EQ(set.CurveCount(), 2);
    cmExtrudeMode = extrude;
}

TEST_F(CurveFrames, AClickKeepsThePointADragDeselectsIt) {
    set.editState = 1;
    set.anchorPoint = 0;  // a handle drag
    set.dragStart[0] = set.dragStart[1] = 100;
    const float click[2] = {101, 100}, drag[2] = {110, 100};
    FinishCurveDrag(set, click);
    EXPECT_EQ(set.editState, 0);
    EXPECT_EQ(set.anchorPoint, -1);
    EXPECT_EQ(set.currentPoint, 1);
    EXPECT_FLOAT_EQ(CurveFrame.gizmoPosition.x, 4);
    set.editState = 1;
    FinishCurveDrag(set, drag);
    EXPECT_EQ(set.currentPoint, -1);
    // Drag state 3 always clears the point.
    set.currentPoint = 1;
    set.editState = 3;
    FinishCurveDrag(set, click);
    EXPECT_EQ(set.currentPoint, -1);
    // A point the press appended is let go even by a click, so that the next
    // click appends again.
    set.currentPoint = 1;
    set.editState = 1;
    set.appendedByPress = 1;
    FinishCurveDrag(set, click);
    EXPECT_EQ(set.currentPoint, -1);
    EXPECT_EQ(set.appendedByPress, 0);
}

TEST_F(CurveFrames, SymmetryOffAsksOnlyWithCurves) {
    CurveSet empty;
    paint::SymmetryFlags = 1;
    CheckCurveSymmetryOff(empty);
    paint::SymmetryFlags = 0;
    CheckCurveSymmetryOff(empty);  // no curves: no question (an unanswered one fails the test)
    paint::SymmetryFlags = 1;
    CheckCurveSymmetryOff(set);
    paint::SymmetryFlags = 0;
    testing_support::ModalAnswers no({2});
    CheckCurveSymmetryOff(set);
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_EQ(no.asked[0].rfind("SYMM_DISABLED", 0), 0u);
    EXPECT_EQ(paint::SymmetryFlags, 0);
}

// The text mode keeps the symmetry flags as the curve mode does: symmetry
// switched off while editing text asks nothing on the way back to curves.
TEST_F(CurveFrames, TheTextModeKeepsTheSymmetryFlagsToo) {
    testing_support::TempUserDataFolder userData;
    VoxelSculptTool& tool = GetVoxelTool();
    const int mode = CurrentVoxMode;
    const float r[3] = {1, 1, 1};
    for (float x : {0.0f, 4.0f}) {
        const float p[3] = {x, 0, 0};
        tool.Curves.AddPoint(p, r);
    }
    tool.Curves.NewCurve();
    tool.Curves.Current()->Knots.Add(CurveKnot::Make(0, nullptr, 0));
    tool.Curves.Current()->Knots.Add(CurveKnot::Make(1, nullptr, 0));
    CurrentVoxMode = 33;
    paint::SymmetryFlags = 1;
    RunCurveFrame();
    CurrentVoxMode = 39;
    paint::SymmetryFlags = 0;
    RunCurveFrame();
    CurrentVoxMode = 33;
    testing_support::ModalAnswers none({});
    RunCurveFrame();
    EXPECT_TRUE(none.asked.empty());
    CurrentVoxMode = mode;
    tool.Curves.Clear();
    tool.TextCurves.Clear();
}


// The drag of a picked segment: B (the nearer end, current) is dragged from
// its place to the pointer over (4, 4, 0); A is the anchor; C lies beyond B.
// The button and the settings decide whether B alone or B with C moves,
// scales about A, turns about A or twists about A-B.
class SegmentDrags : public HandleView {
protected:
    void SetUp() override {
        HandleView::SetUp();
        CurveFrame = CurveFrameState();
        saved = {cmExtrudeMode, cmMoveMode, cmRotateMode, cmScaleMode, CurvInvertShiftAction};
    }
    void TearDown() override {
        cmExtrudeMode = saved[0], cmMoveMode = saved[1], cmRotateMode = saved[2], cmScaleMode = saved[3];
        CurvInvertShiftAction = saved[4];
        CurveFrame = CurveFrameState();
        HandleView::TearDown();
    }
    void Build(CurveSet& set) {
        const float r[3] = {1, 1, 1};
        const float pts[3][3] = {{0, 0, 0}, {4, 0, 0}, {8, 2, 0}};
        for (const auto& p : pts) set.AddPoint(p, r);
        set.NewCurve();
        for (int i = 0; i < 3; ++i) set.Current()->Knots.Add(CurveKnot::Make(i, nullptr, 0));
        set.currentPoint = 1;
        set.anchorPoint = 0;
        set.editState = 1;
        const comms::cVec2 at = PointerAt(cVec3(4, 0, 0));
        set.dragStart[0] = at.x, set.dragStart[1] = at.y;
        for (int i = 0; i < 3; ++i) set.dragOrigin[i] = set.points[1].position[i];
    }
    static cVec3 At(const CurveSet& set, int p) {
        return {set.points[p].position[0], set.points[p].position[1], set.points[p].position[2]};
    }
    std::array<bool, 5> saved{};
};

// With the rotate key armed the curve modes hold the pointer only over a
// curve point; the point kept selected for the gizmo holds nothing.
TEST_F(SegmentDrags, TheCurvePointUnderThePointerHoldsItNotTheSelectedOne) {
    VoxelSculptTool& tool = GetVoxelTool();
    const int mode = CurrentVoxMode;
    CurrentVoxMode = 33;
    Build(tool.Curves);
    tool.Curves.editState = 0;
    const struct Case {
        const char* what;
        bool rotate;
        cVec3 pointer;
        bool holds, gesture;
    } cases[] = {
        {"rotate armed, over a point", true, cVec3(4, 0, 0), true, false},
        {"rotate armed, away from the points", true, cVec3(4, 8, 0), false, true},
        {"rotate off, away from the points", false, cVec3(4, 8, 0), true, true},
    };
    for (const Case& c : cases) {
        cmRotateMode = c.rotate;
        PointerOver(c.pointer);
        EXPECT_EQ(tool.IsPointerOverHandle(), c.holds) << c.what;
        EXPECT_EQ(tool.AllowsKind4Gesture(), c.gesture) << c.what;
    }
    tool.Curves.Clear();
    CurrentVoxMode = mode;
}

TEST_F(SegmentDrags, TheButtonAndTheSettingsPickMoveScaleTurnOrTwist) {
    const float k = std::sqrt(32.0f) / 4;  // |(4, 4, 0) - A| / |B - A|
    const float h = std::sqrt(8.0f);       // (4, 4, 0) scaled to B's distance 4 from A, per axis
    enum Button { kLeft, kMiddle, kRight };
    const struct Case {
        const char* name;
        Button button;
        bool extrude, move, rotate, scale, shift, invertShift;
        cVec3 b, c;
        bool twisted;  // C turned about the x axis by 4 degrees
    } cases[] = {
        {"right scales B about A", kRight, true, false, false, false, false, false, {4 * k, 0, 0}, {8, 2, 0}, false},
        {"right with Shift scales C too", kRight, true, false, false, false, true, false, {4 * k, 0, 0},
         {8 * k, 2 * k, 0}, false},
        {"middle moves B", kMiddle, true, false, false, false, false, false, {4, 4, 0}, {8, 2, 0}, false},
        {"middle with Shift moves C too", kMiddle, true, false, false, false, true, false, {4, 4, 0}, {8, 6, 0},
         false},
        {"Rotate turns B and C about A", kLeft, true, false, true, false, false, false, {h, h, 0},
         {4 * std::sqrt(2.0f) - 2 / std::sqrt(2.0f), 4 * std::sqrt(2.0f) + 2 / std::sqrt(2.0f), 0}, false},
        {"Rotate with Shift twists about A-B", kLeft, true, false, true, false, true, false, {4, 0, 0}, {8, 0, 0},
         true},
        {"Rotate with the inverted Shift twists without it", kLeft, true, false, true, false, false, true, {4, 0, 0},
         {8, 0, 0}, true},
        {"Move alone moves B", kLeft, false, true, false, false, false, false, {4, 4, 0}, {8, 2, 0}, false},
        {"Extrude turns B, no new curve", kLeft, true, false, false, false, false, false, {h, h, 0}, {8, 2, 0},
         false},
        {"Scale alone scales B", kLeft, false, false, false, true, false, false, {4 * k, 0, 0}, {8, 2, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurveFrame = CurveFrameState();
        cmExtrudeMode = c.extrude, cmMoveMode = c.move, cmRotateMode = c.rotate, cmScaleMode = c.scale;
        CurvInvertShiftAction = c.invertShift;
        Key(win32::VK_SHIFT, c.shift);
        CurveSet set;
        Build(set);
        const comms::cVec2 to = PointerAt(cVec3(4, 4, 0));
        const float mouse[2] = {to.x, to.y};
        RunCurveDrag(set, mouse, c.button == kLeft, c.button == kMiddle, c.button == kRight);
        Key(win32::VK_SHIFT, false);
        EXPECT_EQ(set.CurveCount(), 1);
        const cVec3 b = At(set, 1), cc = At(set, 2), a = At(set, 0);
        EXPECT_NEAR(a.Length(), 0, 1e-4f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR((&b.x)[i], (&c.b.x)[i], 2e-3f) << "B " << i;
        if (c.twisted) {
            // 4 world units of the anchor's drag across the segment: 4 degrees.
            EXPECT_NEAR(cc.x, 8, 1e-3f);
            EXPECT_NEAR(std::hypot(cc.y, cc.z), 2, 1e-3f);
            EXPECT_NEAR(std::fabs(cc.z), 2 * std::sin(4 * 3.14159265f / 180), 2e-3f);
        } else {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR((&cc.x)[i], (&c.c.x)[i], 2e-3f) << "C " << i;
        }
    }
}

// A twist drag goes on by the pointer's step of each frame: two frames of
// 2 units each give the same 4 degrees as one of 4.
TEST_F(SegmentDrags, ATwistAddsUpFrameByFrame) {
    cmExtrudeMode = true, cmRotateMode = true;
    Key(win32::VK_SHIFT, true);
    CurveSet set;
    Build(set);
    const comms::cVec2 half = PointerAt(cVec3(4, 2, 0)), whole = PointerAt(cVec3(4, 4, 0));
    const float m1[2] = {half.x, half.y}, m2[2] = {whole.x, whole.y};
    RunCurveDrag(set, m1, true, false, false);
    RunCurveDrag(set, m2, true, false, false);
    RunCurveDrag(set, m2, true, false, false);  // no motion: no more turn
    Key(win32::VK_SHIFT, false);
    EXPECT_NEAR(std::fabs(At(set, 2).z), 2 * std::sin(4 * 3.14159265f / 180), 2e-3f);
}

// The point gizmo's frame: the knot's tangent along x, its up vector along
// y, their cross product along z, up and cross turned by the twist.
TEST_F(CurveFrames, ThePointGizmoTakesThePointsFrameAndTwist) {
    CurveKnot& knot = set.Current()->Knots[1];
    const float up[3] = {0, 0, 2}, tangent[3] = {0, 3, 0};
    for (int i = 0; i < 3; ++i) knot.up[i] = up[i], knot.tangent[i] = tangent[i];
    set.currentCurve = 0;
    const struct {
        float twist;
        cVec3 x, y, z;
    } cases[] = {
        {0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {90, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {30, {0, 1, 0}, {0.5f, 0, 0.8660254f}, {0.8660254f, 0, -0.5f}},
    };
    for (const auto& c : cases) {
        knot.angles[1] = c.twist;
        CurveFrame = CurveFrameState();
        RunCurvePointGizmo(set, false);
        const comms::cMat4& m = CurveFrame.gizmoMatrix;
        const cVec3 rows[3] = {c.x, c.y, c.z};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[4 * r + i], (&rows[r].x)[i], 1e-5f) << c.twist << " " << r;
        EXPECT_FLOAT_EQ(m[12], 0);
    }
    // Without a tangent the frame is the world's.
    for (float& t : knot.tangent) t = 0;
    CurveFrame = CurveFrameState();
    RunCurvePointGizmo(set, false);
    EXPECT_TRUE(CurveFrame.gizmoMatrix.ApproxEqual(comms::cMat4::Identity, 0));
}

}  // namespace
}  // namespace voxel::testing
