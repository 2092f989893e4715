#include "voxel/tool/curve_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/cursor_pick.h"
#include "tests/scene/topology_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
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
    set.dragStart[0] = set.dragStart[1] = 100;
    const float click[2] = {101, 100}, drag[2] = {110, 100};
    FinishCurveDrag(set, click);
    EXPECT_EQ(set.editState, 0);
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

}  // namespace
}  // namespace voxel::testing
