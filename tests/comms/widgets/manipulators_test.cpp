/*
 * Drives the move, rotate and scale tools by hand: a world point is projected to pixels through a
 * viewer, the pointer is put there, and the tools' picking, press, move and release handlers are
 * called directly. A press picks a handle and captures the mouse, moves write into the bound
 * position, angles or scale, and releasing the same button ends the drag. The camera and the
 * Control key reach the tools through hooks that read globals, while the last grab and the snap
 * step are globals of the tools themselves, so the fixture resets them before each test. The
 * drawing tests also replace the drawing hooks and count what a render asks for.
 */
#include "comms/widgets/manipulators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "comms/core/input.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"

using namespace comms;

namespace {

// The hook functions below are free functions without access to the fixture, so the fixture hands
// them its camera and the Control state through these two.
cViewer* g_camera = nullptr;
bool g_control = false;

cViewer* Camera() { return g_camera; }
// Any key other than Control reads as up.
bool KeyDown(int key) { return key == manipulator::kControlKey && g_control; }

class Manipulators : public ::testing::Test {
protected:
    cViewer camera;
    void SetUp() override {
        ClearWidgets();
        cInput::Reset();
        // PointAt projects with the viewer's matrices, so they must be up to date before a test
        // runs. The default view sits at the origin and looks along negative Z, which is why the
        // tests place their tools at z = -10.
        camera.UpdateCamera();
        g_camera = &camera;
        g_control = false;
        widget_hooks::Get().getCurrentCamera = Camera;
        manipulator::SetKeyDownQuery(KeyDown);
        ManipulatorGrab = ManipulatorGrabRecord();
        ManipulatorSnap = 0;
    }
    void TearDown() override {
        ClearWidgets();
        // g_camera still points at this fixture's viewer, which is destroyed after TearDown, so
        // the hook must stop returning it.
        widget_hooks::Get().getCurrentCamera = nullptr;
        manipulator::SetKeyDownQuery(nullptr);
        ManipulatorSnap = 0;
        cInput::Reset();
    }
    // Puts the pointer over a world point.
    void PointAt(const cVec3& world) {
        cVec4 s = camera.worldToPixel.TransformPoint(world);
        auto* e = new cInputEvent;
        e->type = kEventMouseMove;
        // The transform gives homogeneous coordinates; dividing by w turns them into pixels.
        e->position = cVec2(s.x / s.w, s.y / s.w);
        cInput::PostEvent(e, false);
        // Posting and popping is enough to move the pointer. PopEvent hands the event over to the
        // caller, so it is deleted here, and none is left queued for a later step.
        delete cInput::PopEvent();
    }
    float Length(const cVec3& p, float pixels) { return manipulator::ScreenConstantLength(camera, p, pixels); }
};

}  // namespace

TEST_F(Manipulators, ScreenConstantLengthIsThePixelSizeAtThePoint) {
    // Under perspective a pixel covers twice the world length at twice the depth, so the handles
    // keep one size on screen.
    float near = Length({0, 0, -5}, 78), far = Length({0, 0, -10}, 78);
    EXPECT_GT(near, 0);
    EXPECT_NEAR(far, 2 * near, 1e-3f);
}

// Handle numbers of the move tool: 1 is X, 2 is Y, 4 is free move and 0 means no hit.
TEST_F(Manipulators, MovePicksFreeMoveBeforeAnAxisAndAxesAlongTheirLength) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cMoveTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    // World length of 78 pixels at the tool. Offsets given as fractions of it land on the same
    // part of a handle whatever the camera's scale.
    float L = Length(pos, 78);

    PointAt(pos);  // all axes start here too: free move wins
    EXPECT_EQ(tool->PickHandle(true), 4);
    PointAt(pos + cVec3(0.8f * L, 0, 0));
    EXPECT_EQ(tool->PickHandle(true), 1);
    PointAt(pos + cVec3(0, 0.6f * L, 0));
    EXPECT_EQ(tool->PickHandle(true), 2);
    // Half a length away from both arrows and about 0.71 L from the centre: too far from each
    // handle.
    PointAt(pos + cVec3(0.5f * L, 0.5f * L, 0));
    EXPECT_EQ(tool->PickHandle(true), 0);

    // Z points at the viewer: hidden, and free move runs in the plane across it.
    EXPECT_FALSE(tool->axisVisible[2]);
    PointAt(pos);
    ASSERT_EQ(tool->PickHandle(true), 4);
    EXPECT_NEAR(tool->dragPlane.Normal().z, 1, 1e-5f);
}

TEST_F(Manipulators, MoveUniversalFreeMoveIsTheRing) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cMoveTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    tool->universal = true;
    float L = Length(pos, 78);
    // This diagonal runs between +X and -Y, away from both arrows, so farther out only the ring
    // can answer.
    cVec3 diag = cVec3(1, -1, 0).Normalized();
    PointAt(pos + diag * (0.05f * L));
    // Inside the ring's hole free move must not win. The test asks only for "not 4", because the
    // arrows start close by and another handle may answer.
    EXPECT_NE(tool->PickHandle(true), 4);
    PointAt(pos + diag * (0.18f * L));
    EXPECT_EQ(tool->PickHandle(true), 4);
    PointAt(pos + diag * (0.3f * L));
    EXPECT_EQ(tool->PickHandle(true), 0);
}

TEST_F(Manipulators, MoveDragAlongXWithSnapKeepsTheOtherComponents) {
    cVec3 pos(0.2f, 0.3f, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cMoveTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    float L = Length(pos, 78);
    // The snap rounds the resulting coordinate, not the distance dragged: 0.2 + 1.37 = 1.57
    // becomes 1.5, whereas rounding the distance would give 0.2 + 1.5 = 1.7.
    ManipulatorSnap = 0.5f;
    PointAt(pos + cVec3(0.7f * L, 0, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    EXPECT_EQ(tool->active, 1);
    EXPECT_TRUE(IsWidgetCaptured(tool));
    EXPECT_EQ(ManipulatorGrab.move.widget, tool);
    EXPECT_EQ(ManipulatorGrab.move.handle, 1);

    // The pointer starts 0.7 L from the position, and that offset is kept: only the 1.37 beyond
    // the grab point counts as movement.
    PointAt(cVec3(0.2f + 0.7f * L + 1.37f, 0.3f, -10));
    EXPECT_TRUE(tool->OnMouseMove());
    EXPECT_NEAR(pos.x, 1.5f, 1e-5f);  // 1.57 snapped
    // Y was 0.3, not a multiple of 0.5, so it also shows that components outside the drag are not
    // snapped.
    EXPECT_NEAR(pos.y, 0.3f, 1e-4f);
    EXPECT_NEAR(pos.z, -10, 1e-4f);

    EXPECT_TRUE(tool->OnKeyUp(manipulator::kLeftButton));
    EXPECT_EQ(tool->active, 0);
    EXPECT_FALSE(IsWidgetCaptured(tool));
    EXPECT_FALSE(tool->OnMouseMove());
}

TEST_F(Manipulators, MoveControlTurnsAnAxisIntoAWorldPlane) {
    // Set off to the side on purpose: the camera is at the origin, so a plane across X through x =
    // 0 would be seen edge-on and pointer rays would not cross it properly.
    cVec3 pos(-3.1f, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cMoveTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    float L = Length(pos, 78);
    ManipulatorSnap = 0.5f;
    g_control = true;
    PointAt(pos + cVec3(0.7f * L, 0, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    // With Control held, the press on the X arrow starts a free move (4) in the plane whose normal
    // is X, so the drag changes Y and Z.
    ASSERT_EQ(tool->active, 4);
    EXPECT_NEAR(tool->dragPlane.Normal().x, 1, 1e-6f);
    PointAt(pos + cVec3(0.7f * L, 0.8f, 0));
    tool->OnMouseMove();
    EXPECT_FLOAT_EQ(pos.x, -3.1f);  // the plane's normal component: not moved, not snapped
    EXPECT_EQ(std::fmod(std::fabs(pos.y), 0.5f), 0.0f);
    // Together with the check above this means at least one whole step of 0.5; a Y left at 0 would
    // pass the first check alone.
    EXPECT_GT(pos.y, 0.4f);
}

TEST_F(Manipulators, MiddlePressRegrabsOnlyTheLastGrab) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cMoveTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    float L = Length(pos, 78);
    PointAt(pos + cVec3(2 * L, 2 * L, 0));
    // Nothing has been grabbed yet, so there is no handle to take up again: the press is refused
    // and the mouse stays free.
    EXPECT_FALSE(tool->OnKeyDown(manipulator::kMiddleButton));
    EXPECT_EQ(tool->active, 0);
    EXPECT_FALSE(IsAnyWidgetCaptured());

    PointAt(pos + cVec3(0, 0.7f * L, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    // The release ends the drag but leaves the tool and its handle in ManipulatorGrab, which the
    // middle press below relies on.
    tool->OnKeyUp(manipulator::kLeftButton);
    // Far from every handle, the middle button drags Y again.
    PointAt(pos + cVec3(0, 3 * L, 0));
    EXPECT_EQ(tool->PickHandle(true), 0);
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kMiddleButton));
    EXPECT_EQ(tool->active, 2);
    // Movement is measured from the point of the new press, so one unit further gives Y = 1, not 3
    // L + 1.
    PointAt(pos + cVec3(0, 3 * L + 1, 0));
    tool->OnMouseMove();
    EXPECT_NEAR(pos.y, 1, 1e-3f);
    EXPECT_NEAR(pos.x, 0, 1e-5f);
    // A release of another button does not end the drag.
    EXPECT_TRUE(tool->OnKeyUp(manipulator::kLeftButton));
    EXPECT_EQ(tool->active, 2);
    tool->OnKeyUp(manipulator::kMiddleButton);
    RemoveWidget(tool, true);
    // Removal must also clear the record, or it would keep pointing at a widget that is gone.
    EXPECT_EQ(ManipulatorGrab.move.widget, nullptr);
}

TEST_F(Manipulators, MoveSpaceRequestWaitsForTheDragAndNeedsAnOrientation) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 90);
    // The last argument is the space: 0 uses the world axes, 1 the axes turned by the bound
    // angles.
    cMoveTool tool(&rot, &pos, 1);
    ASSERT_TRUE(tool.UpdateGeometry());
    EXPECT_NEAR(tool.axes[0].dir.y, 1, 1e-5f);  // X turned onto Y
    // Setting active by hand stands in for a running drag. The request is only stored meanwhile,
    // so the axes do not change under the pointer.
    tool.active = 1;
    tool.SetSpace(0);
    EXPECT_EQ(tool.spaceInUse, 1);
    EXPECT_EQ(tool.spaceRequested, 0);
    // Bound to a position alone, the tool has no angles to turn its axes by, so space 1 is
    // refused.
    cMoveTool bare(&pos);
    bare.SetSpace(1);
    EXPECT_EQ(bare.spaceInUse, 0);
}

TEST_F(Manipulators, DegenerateGeometryNeitherPicksNorMoves) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    cMoveTool tool(&rot, &pos, 0);
    // A collapsed toWorld gives the identity normal matrix: axes still work.
    tool.SetMatrices(cMat4::ScalingXYZ(0, 0, 0) * cMat4::TranslationXYZ(0, 0, -10), cMat4::Identity);
    ASSERT_TRUE(tool.UpdateGeometry());
    EXPECT_NEAR(tool.axes[0].dir.x, 1, 1e-6f);
    // No camera, a non-finite position or no position: nothing.
    cMoveTool none(nullptr);
    EXPECT_FALSE(none.UpdateGeometry());
    cVec3 bad(NAN, 0, 0);
    cMoveTool nan(&rot, &bad, 0);
    EXPECT_FALSE(nan.UpdateGeometry());
    EXPECT_EQ(nan.PickHandle(true), 0);
    widget_hooks::Get().getCurrentCamera = nullptr;
    EXPECT_FALSE(tool.UpdateGeometry());
    // With the camera hook gone, rendering must simply return.
    tool.OnRender();
}

// Handle numbers of the rotate tool: 5 is the outer ring, 2 and 3 are the rings about X and Y, 1
// is the trackball and 0 means no hit.
TEST_F(Manipulators, RotatePicksOuterRingFirstThenRingsThenTrackball) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cRotateTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    // World length of 120 pixels, the radius of the outer ring; the sphere with the axis rings is
    // smaller, about 0.86 R.
    float R = Length(pos, 120);
    PointAt(pos + cVec3(R, 0, 0));
    EXPECT_EQ(tool->PickHandle(), 5);
    PointAt(pos + cVec3(0, 0.5f * R, 0));
    EXPECT_EQ(tool->PickHandle(), 2);  // on the X ring's great circle
    PointAt(pos + cVec3(0.5f * R, 0, 0));
    EXPECT_EQ(tool->PickHandle(), 3);
    PointAt(pos + cVec3(0.4f * R, 0.4f * R, 0));
    EXPECT_EQ(tool->PickHandle(), 1);
    tool->universal = true;
    // Same pointer as the line before: universal mode drops the trackball, so the space between
    // the rings no longer answers.
    EXPECT_EQ(tool->PickHandle(), 0);
    PointAt(pos + cVec3(0.93f * R, 0, 0));  // within 0.08 R of the outer ring
    EXPECT_EQ(tool->PickHandle(), 5);
    PointAt(pos + cVec3(0.9f * R, 0, 0));  // off the sphere and off the ring
    EXPECT_EQ(tool->PickHandle(), 0);
}

TEST_F(Manipulators, RotateRingDragSnapsAndFlipsSign) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cRotateTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    float R = Length(pos, 120);
    PointAt(pos + cVec3(0, 0.5f * R, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    ASSERT_EQ(tool->active, 2);
    EXPECT_EQ(ManipulatorGrab.rotate.widget, tool);

    // The sphere's radius is about 0.86 R, so 0.5 R lies roughly asin(0.5 / 0.86) = 35.5 degrees
    // from its centre. Going from +0.5 R to -0.5 R turns about 71 degrees, a little changed by
    // perspective, hence the loose bounds below.
    PointAt(pos + cVec3(0, -0.5f * R, 0));
    tool->OnMouseMove();
    float first = tool->angle;
    EXPECT_GT(std::fabs(first), 30);
    EXPECT_LT(std::fabs(first), 90);
    EXPECT_NEAR(std::fabs(rot.x), std::fabs(first), 0.01f);
    EXPECT_NEAR(rot.y, 0, 1e-3f);
    EXPECT_NEAR(rot.z, 0, 1e-3f);
    // The written rotation is the start rotation followed by the ring's turn.
    cMat3 m = cMat3::RotationEuler(rot.x, rot.y, rot.z);
    cVec3 moved = tool->startDir * m;
    // Both are unit directions, so a dot product of 1 means that the written angles carry the
    // grabbed point to where the pointer is now.
    EXPECT_NEAR(moved.Dot(tool->curDir), 1, 1e-3f);

    // Back past the start: the displayed angle changes sign.
    PointAt(pos + cVec3(0, 0.7f * R, 0));
    tool->OnMouseMove();
    EXPECT_LT(tool->angle * first, 0);

    // Snap 15: all three angles are multiples of 15; rebuilt from the start
    // each move, so repeating a move gives the same answer.
    ManipulatorSnap = 15;
    PointAt(pos + cVec3(0, -0.5f * R, 0));
    tool->OnMouseMove();
    cAngles once = rot;
    tool->OnMouseMove();
    for (float a : {rot.x, rot.y, rot.z}) EXPECT_NEAR(std::remainder(a, 15.0f), 0, 1e-3f);
    EXPECT_FLOAT_EQ(rot.x, once.x);
    // Rounds to the nearest step: an angle of 71 gives 71 / 15 + 0.5 = 5.23, so 5 steps or 75
    // degrees.
    EXPECT_NEAR(std::fabs(rot.x), std::floor(std::fabs(first) / 15 + 0.5f) * 15, 1e-3f);
    tool->OnKeyUp(manipulator::kLeftButton);
    EXPECT_EQ(tool->active, 0);
}

TEST_F(Manipulators, RotateTrackballContinuesOffTheSphere) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cRotateTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    float R = Length(pos, 120);
    PointAt(pos + cVec3(0.4f * R, 0.4f * R, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    ASSERT_EQ(tool->active, 1);
    // The two moves lie just inside and just outside the sphere's edge, where the pointer ray
    // stops hitting it. The angle may differ by at most 10 degrees across that edge, so the drag
    // does not jump.
    PointAt(pos + cVec3(0.86f * R * 0.99f, 0.1f, 0));
    tool->OnMouseMove();
    float onSphere = tool->angle;
    PointAt(pos + cVec3(0.86f * R * 1.01f, 0.1f, 0));
    tool->OnMouseMove();
    EXPECT_NEAR(tool->angle, onSphere, 10.0f);
    EXPECT_TRUE(std::isfinite(rot.x) && std::isfinite(rot.y) && std::isfinite(rot.z));
}

TEST_F(Manipulators, ScaleZeroNegativeControlAndHiddenAxis) {
    cVec3 pos(0, 0, -10), scale(0, 1, 1);
    cAngles rot(0, 0, 0);
    auto* tool = new cScaleTool(&scale, &rot, &pos);
    AddWidget(tool, 1);
    // World length of 90 pixels, the distance from the centre to an axis cube. Dragging by this
    // length changes the scale factor by 1.
    float L = Length(pos, 90);

    // Zero counts as 1: half a length outward gives 1.5.
    PointAt(pos + cVec3(L, 0, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    ASSERT_EQ(tool->active, 1);
    PointAt(pos + cVec3(1.5f * L, 0, 0));
    tool->OnMouseMove();
    EXPECT_NEAR(scale.x, 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(scale.y, 1);
    // A length inward from the grab point gives factor 0.
    PointAt(pos);
    tool->OnMouseMove();
    EXPECT_NEAR(scale.x, 0, 1e-3f);
    tool->OnKeyUp(manipulator::kLeftButton);

    // Negative: the cube sits on the negative side.
    scale = cVec3(-2, 1, 1);
    PointAt(pos + cVec3(L, 0, 0));
    EXPECT_EQ(tool->PickHandle(), 0);
    PointAt(pos + cVec3(-L, 0, 0));
    EXPECT_EQ(tool->PickHandle(), 1);

    // Control on X scales Y and Z only.
    scale = cVec3(2, 3, 4);
    g_control = true;
    PointAt(pos + cVec3(L, 0, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    EXPECT_TRUE(tool->controlAtGrab);
    // One length outward from the cube gives factor 1 + 1 = 2, so 3 becomes 6 and 4 becomes 8
    // while X keeps its 2.
    PointAt(pos + cVec3(2 * L, 0, 0));
    tool->OnMouseMove();
    EXPECT_FLOAT_EQ(scale.x, 2);
    EXPECT_NEAR(scale.y, 6, 1e-3f);
    EXPECT_NEAR(scale.z, 8, 1e-3f);
    tool->OnKeyUp(manipulator::kLeftButton);
    // The Control state belongs to the grab: recorded at the press, cleared by the release.
    EXPECT_FALSE(tool->controlAtGrab);
    g_control = false;

    // Z points at the viewer: the centre scales X and Y only.
    scale = cVec3(1, 1, 1);
    PointAt(pos);
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    ASSERT_EQ(tool->active, 4);
    EXPECT_FALSE(tool->handleVisible[2]);
    // The centre has no axis of its own, so its drag is measured along the camera's right: half a
    // length gives 1.5. The hidden Z is left out.
    PointAt(pos + camera.right * (0.5f * L));
    tool->OnMouseMove();
    EXPECT_NEAR(scale.x, 1.5f, 1e-3f);
    EXPECT_NEAR(scale.y, 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(scale.z, 1);
    tool->OnKeyUp(manipulator::kLeftButton);
}

TEST_F(Manipulators, HitTestFollowsTheCaptureAndUnboundToolsDoNothing) {
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* a = new cMoveTool(&rot, &pos, 0);
    // Both tools sit on the same spot, so once the first has the capture, only the capture can
    // explain why the second misses.
    auto* b = new cMoveTool(&rot, &pos, 0);
    AddWidget(a, 1);
    AddWidget(b, 1);
    PointAt(pos);
    EXPECT_TRUE(a->HitTest(false));
    EXPECT_EQ(a->hover, 4);
    // Passing true makes the test miss at the same pointer position, and the hover mark set by the
    // call before must go too.
    EXPECT_FALSE(a->HitTest(true));
    EXPECT_EQ(a->hover, 0);
    ASSERT_TRUE(a->OnKeyDown(manipulator::kLeftButton));
    EXPECT_TRUE(a->HitTest(false));
    EXPECT_FALSE(b->HitTest(false));
    a->OnKeyUp(manipulator::kLeftButton);

    cScaleTool scaleTool(nullptr, &rot, &pos);
    EXPECT_EQ(scaleTool.PickHandle(), 0);
    cRotateTool rotateTool(&rot, nullptr, 0);
    // Without a position the tool does not keep the angles either, so a press finds nothing to
    // turn.
    EXPECT_EQ(rotateTool.orientation, nullptr);
    EXPECT_FALSE(rotateTool.OnKeyDown(manipulator::kLeftButton));
}

namespace {
// What the drawing hooks were asked for. Tests assign a fresh Drawn between renders, so that the
// counts cover one render only.
struct Drawn {
    int lines = 0, cones = 0, arcs = 0, boxes = 0, circles = 0, fans = 0;
    std::vector<std::string> texts;
    std::vector<std::string> fonts;
    std::vector<cVec3> coneAxes;
    int depth = 0;
};
// Set only while a RecordDrawing exists. The hook functions below use it without a null check, so
// they must not stay installed beyond that.
Drawn* g_drawn = nullptr;
void Line(const cVec3&, const cVec3&, const cColor&) { ++g_drawn->lines; }
void Cone(const cVec3&, const cVec3& axis, float, float, const cColor&, int segments) {
    ++g_drawn->cones;
    g_drawn->coneAxes.push_back(axis);
    // An expectation inside a hook fails the running test, which checks the arguments of each call
    // without storing them.
    EXPECT_EQ(segments, 12);
}
void Arc(const cVec3&, float, const cVec3&, const cColor&, float, float) { ++g_drawn->arcs; }
void Box(const cVec3&, float, const cColor&, const cQuat&) { ++g_drawn->boxes; }
void Circle(const cVec3&, float, const cVec3&, const cColor&, int segments) {
    ++g_drawn->circles;
    EXPECT_EQ(segments, 48);
}
void Fan(const cVec3&, float, const cVec3&, const cVec3&, const cColor&, const cColor& fill, float step) {
    ++g_drawn->fans;
    EXPECT_FLOAT_EQ(fill.a, 0.5f);
    EXPECT_FLOAT_EQ(step, 5);
}
void Text(const char* font, const cVec3&, const cColor&, const char* text) {
    // Font and text are copied into strings, so the record does not depend on the caller's buffers
    // after the call.
    g_drawn->fonts.push_back(font);
    g_drawn->texts.push_back(text);
}
void Depth(int state) { g_drawn->depth = state; }

struct RecordDrawing {
    Drawn drawn;
    RecordDrawing() {
        g_drawn = &drawn;
        auto& t = widget_hooks::Get();
        t.drawColoredLine3D = Line, t.drawCone3D = Cone, t.drawArc3D = Arc, t.drawBox3D = Box;
        t.drawFacingCircle3D = Circle, t.drawArcFan3D = Fan, t.drawText3D = Text, t.setDepthState = Depth;
    }
    ~RecordDrawing() {
        // Puts default entries back in place of the recording functions but carries the camera
        // hook over, since the fixture set it and clears it in TearDown.
        widget_hooks::Table fresh;
        fresh.getCurrentCamera = widget_hooks::Get().getCurrentCamera;
        widget_hooks::Get() = fresh;
        g_drawn = nullptr;
    }
};
}  // namespace

TEST_F(Manipulators, MoveDrawsVisibleAxesAndLabelsWhileDragging) {
    RecordDrawing rec;
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cMoveTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    tool->OnRender();
    EXPECT_EQ(rec.drawn.cones, 2);  // Z points at the viewer: hidden
    EXPECT_EQ(rec.drawn.lines, 2);
    EXPECT_EQ(rec.drawn.arcs, 1);
    EXPECT_TRUE(rec.drawn.texts.empty());

    float L = Length(pos, 78);
    PointAt(pos + cVec3(0.7f * L, 0, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    rec.drawn = Drawn();
    tool->OnRender();
    EXPECT_EQ(rec.drawn.cones, 1);  // only the dragged axis
    ASSERT_EQ(rec.drawn.texts.size(), 1u);
    EXPECT_EQ(rec.drawn.texts[0], "0.00");
    EXPECT_EQ(rec.drawn.fonts[0], "Calibri 11");
    tool->OnKeyUp(manipulator::kLeftButton);

    // Without a camera nothing is drawn.
    widget_hooks::Get().getCurrentCamera = nullptr;
    rec.drawn = Drawn();
    tool->OnRender();
    EXPECT_EQ(rec.drawn.lines + rec.drawn.cones + rec.drawn.arcs, 0);
}

TEST_F(Manipulators, RotateLabelMarksTheDraggedRing) {
    RecordDrawing rec;
    cVec3 pos(0, 0, -10);
    cAngles rot(0, 0, 0);
    auto* tool = new cRotateTool(&rot, &pos, 0);
    AddWidget(tool, 1);
    tool->OnRender();
    // Depth keeps only the last value passed, so this checks the state that the render leaves
    // behind.
    EXPECT_EQ(rec.drawn.depth, -1);
    EXPECT_EQ(rec.drawn.circles, 3);
    EXPECT_EQ(rec.drawn.arcs, 2);
    float R = Length(pos, 120);
    PointAt(pos + cVec3(0, 0.5f * R, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    ASSERT_EQ(tool->active, 2);
    rec.drawn = Drawn();
    tool->OnRender();
    ASSERT_EQ(rec.drawn.texts.size(), 1u);
    // Square brackets mark the angle being dragged, here X, because handle 2 is the ring about X.
    EXPECT_EQ(rec.drawn.texts[0], "[0.00] 0.00 0.00");
    EXPECT_EQ(rec.drawn.fans, 1);
    tool->OnKeyUp(manipulator::kLeftButton);

    PointAt(pos + cVec3(R, 0, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    ASSERT_EQ(tool->active, 5);
    rec.drawn = Drawn();
    tool->OnRender();
    // The outer ring turns about the view direction and can change all three angles, so the
    // brackets enclose them all.
    EXPECT_EQ(rec.drawn.texts[0], "[0.00 0.00 0.00]");
    tool->OnKeyUp(manipulator::kLeftButton);
}

TEST_F(Manipulators, ScaleDrawsCubesAndHidesTheControlLabel) {
    RecordDrawing rec;
    cVec3 pos(0, 0, -10), scale(2, 3, 4);
    cAngles rot(0, 0, 0);
    auto* tool = new cScaleTool(&scale, &rot, &pos);
    AddWidget(tool, 1);
    tool->OnRender();
    EXPECT_EQ(rec.drawn.boxes, 3);  // X, Y and the centre (Z hidden)
    float L = Length(pos, 90);
    g_control = true;
    PointAt(pos + cVec3(L, 0, 0));
    ASSERT_TRUE(tool->OnKeyDown(manipulator::kLeftButton));
    rec.drawn = Drawn();
    tool->OnRender();
    ASSERT_EQ(rec.drawn.texts.size(), 1u);  // Y only: X is under Control, Z hidden
    // The label shows the current scale; nothing has moved since the press, so Y still reads 3.
    EXPECT_EQ(rec.drawn.texts[0], "3.00");
    tool->OnKeyUp(manipulator::kLeftButton);
}
