#include "comms/widgets/transform_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "comms/core/input.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/widget.h"
#include "comms/widgets/widget_hooks.h"

using namespace comms;

namespace {

cViewer* g_camera = nullptr;
std::vector<std::string>* g_labels = nullptr;
int g_lines = 0;

void ExpectVecNear(const cVec3& a, const cVec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The widget table with one manipulator and a camera behind the hooks; input
// arrives as events through the dispatcher.
class TransformTools : public ::testing::Test {
protected:
    void SetUp() override {
        cInput::Reset();
        g_labels = &labels;
        g_lines = 0;
        widget_hooks::Table& t = widget_hooks::Get();
        t.getCurrentCamera = [] { return g_camera; };
        t.drawText3D = [](const char* font, const cVec3&, const cColor& c, const char* text) {
            EXPECT_STREQ(font, "Calibri 11");
            EXPECT_EQ(c.r, 1);
            EXPECT_EQ(c.g, 1);
            EXPECT_EQ(c.b, 0);
            g_labels->push_back(text);
        };
        t.drawColoredLine3D = [](const cVec3&, const cVec3&, const cColor&) { ++g_lines; };
        UseOrtho();
    }
    void TearDown() override {
        ClearWidgets();
        widget_hooks::Get() = widget_hooks::Table();
        g_camera = nullptr;
        g_labels = nullptr;
        cInput::Reset();
    }

    // Looks down -z at the origin, 50 pixels per unit; the origin is at pixel (320, 240).
    void UseOrtho() {
        camera = cViewer();
        camera.params.orthographic = true;
        camera.params.orthoScale = 50;
        camera.UpdateCamera();
        g_camera = &camera;
    }
    // Eye at (0, 0, 10) looking at `target`.
    void UsePerspective(const cVec3& target) {
        const float vp[4] = {0, 0, 800, 600};
        camera.SetLookAt({0, 0, 10}, target, 60, vp, 0.1f, 1000);
        g_camera = &camera;
    }
    cVec2 Pixel(const cVec3& world) const {
        cVec4 p = camera.worldToPixel.TransformPoint(world);
        return {p.x / p.w, p.y / p.w};
    }
    // A rotate tool on the angles and position.
    CRotateTool* RotateToolOn(cAngles& angles, cVec3& position) {
        auto* tool = new CRotateTool;
        AddWidget(tool, 1);
        tool->SetTarget(&angles, &position, 0);
        return tool;
    }
    // The pixel at the angle (degrees) on the z ring of the tool, at a share
    // of its radius.
    cVec2 OnZRing(const CRotateTool* tool, float deg, float share) const {
        const float r = tool->ringRadius, pi = 3.14159265f;
        return Pixel({share * r * std::cos(deg * pi / 180), share * r * std::sin(deg * pi / 180), 0});
    }
    void Post(int type, int key, bool pressed, const cVec2& at) {
        auto* e = new cInputEvent;
        e->type = type;
        e->key = key;
        e->pressed = pressed ? 1 : 0;
        e->position = at;
        cInput::PostEvent(e, false);
        cWidgets::HandleInputEvents();
    }
    void Press(const cVec2& at, int key = keys::kLeftButton) { Post(kEventKeyChange, key, true, at); }
    void Release(int key = keys::kLeftButton) { Post(kEventKeyChange, key, false, cInput::GetMousePos()); }
    void MoveTo(const cVec2& at) { Post(kEventMouseMove, -1, false, at); }

    cViewer camera;
    std::vector<std::string> labels;
};

}  // namespace

TEST_F(TransformTools, MoveToolHidesAxesFacingTheViewer) {
    auto* tool = new CMoveTool;
    AddWidget(tool, 1);
    cVec3 position(0, 0, 0);
    tool->SetTarget(&position);
    // Eye straight above the target along +z, looking off to the side: the z
    // axis is hidden, and the free move happens in the plane z = 0 rather than
    // in the view plane.
    UsePerspective({5, 0, 0});
    ASSERT_TRUE(tool->UpdateHandles());
    EXPECT_TRUE(tool->axisVisible[0]);
    EXPECT_TRUE(tool->axisVisible[1]);
    EXPECT_FALSE(tool->axisVisible[2]);
    Press(Pixel({0, 0, 0}));
    EXPECT_EQ(tool->activeHandle, 4);
    ExpectVecNear(tool->dragPlane.Normal(), {0, 0, 1}, 1e-6f);
    EXPECT_TRUE(IsWidgetCaptured(tool));
    EXPECT_TRUE(tool->HitTest(false));
    EXPECT_FALSE(tool->HitTest(true));
    MoveTo(Pixel({1, 2, 0}));
    ExpectVecNear(position, {1, 2, 0}, 2e-3f);
    // Every key is swallowed during the drag; only the left button ends it.
    EXPECT_TRUE(tool->OnKeyDown(52));
    Release(keys::kRightButton);
    EXPECT_EQ(tool->activeHandle, 4);
    Release();
    EXPECT_EQ(tool->activeHandle, 0);
    EXPECT_FALSE(IsWidgetCaptured(tool));
    EXPECT_FALSE(tool->HitTest(false));
    EXPECT_FALSE(tool->OnMouseMove());

    // A click where only the hidden axis lies picks nothing.
    tool->wideCentre = true;
    const float L = tool->axes[0].length;
    Press(Pixel({0, 0, 0.5f * L}));
    EXPECT_NE(tool->activeHandle, 3);
    Release();
}

TEST_F(TransformTools, MoveToolCentrePicksAndTies) {
    auto* tool = new CMoveTool;
    AddWidget(tool, 1);
    cVec3 position(0, 0, 0);
    tool->SetTarget(&position);
    ASSERT_TRUE(tool->UpdateHandles());
    const float L = tool->axes[0].length, cr = tool->centreRadius;
    EXPECT_NEAR(L, 3.0f, 1e-4f);  // 150 px at 50 px per unit
    EXPECT_NEAR(cr, 0.3f, 1e-5f);
    EXPECT_FALSE(tool->axisVisible[2]);
    struct Case {
        bool wide;
        cVec3 at;
        int handle;
    } cases[] = {
        {false, {0, 0, 0}, 4},                  // the disc
        {false, {0.15f, 0.15f, 0}, 4},          // inside the disc
        {true, {0, 0, 0}, 2},                   // wide: no free move at the centre; x and y tie, y wins
        {true, {0.32f, 0.32f, 0}, 4},           // between one and two centre radii
        {true, {0.5f, 0.5f, 0}, 0},             // beyond the ring, off the axes
        {false, {2.0f, 0.1f, 0}, 1},            // on the x shaft
        {false, {0.1f, 2.5f, 0}, 2},            // on the y shaft
        {false, {3.5f, 0, 0}, 0},               // past the end of the x axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " wide " << c.wide);
        tool->wideCentre = c.wide;
        Press(Pixel(c.at));
        EXPECT_EQ(tool->activeHandle, c.handle);
        EXPECT_EQ(IsWidgetCaptured(tool), c.handle != 0);
        Release();
        EXPECT_EQ(position, cVec3(0, 0, 0));
    }
}

TEST_F(TransformTools, MoveToolAxisDragIsUnboundedAndLabelled) {
    auto* tool = new CMoveTool;
    AddWidget(tool, 1);
    cVec3 position(1, 1, 0);
    tool->SetTarget(&position);
    UsePerspective({0, 0, 0});
    ASSERT_TRUE(tool->UpdateHandles());
    const float L = tool->axes[0].length;
    Press(Pixel({1 + 0.5f * L, 1, 0}));
    ASSERT_EQ(tool->activeHandle, 1);
    MoveTo(Pixel({1 + 5 * L, 1, 0}));  // far past the arrow
    ExpectVecNear(position, {1 + 4.5f * L, 1, 0}, 2e-3f);
    labels.clear();
    DrawWidgets(1);
    ASSERT_EQ(labels.size(), 1u);  // only the dragged axis is drawn and labelled
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", position.x - 1);
    EXPECT_EQ(labels[0], expected);
    Release();
    EXPECT_EQ(tool->activeHandle, 0);

    // Without a target nothing is picked or drawn.
    tool->SetTarget(nullptr);
    EXPECT_FALSE(tool->UpdateHandles());
    g_lines = 0;
    DrawWidgets(1);
    EXPECT_EQ(g_lines, 0);
    Press(Pixel({1 + 0.5f * L, 1, 0}));
    EXPECT_FALSE(IsWidgetCaptured(tool));
    // A degenerate object matrix makes the update fail.
    tool->SetTarget(&position);
    tool->objectMatrix.SetZero();
    tool->objectMatrix.m[15] = 1;
    EXPECT_FALSE(tool->UpdateHandles());
}

TEST_F(TransformTools, RotateToolPicking) {
    auto* tool = new CRotateTool;
    AddWidget(tool, 1);
    cAngles angles(0, 0, 0);
    cVec3 position(0, 0, 0);
    tool->SetTarget(&angles, &position, 0);
    ASSERT_TRUE(tool->UpdateHandles());
    const float r = tool->ringRadius;
    EXPECT_NEAR(r, 85 / 50.0f, 1e-4f);
    const float d = 0.7071068f;
    struct Case {
        float x, y;  // in ring radii
        bool noFree;
        int handle;
    } cases[] = {
        {1.0f, 0, false, 5},         {1.07f, 0, false, 5},      {0, -0.93f, false, 5},
        {1.1f, 0, false, 0},         {0.9f, 0, false, 0},       // off the ring, outside the sphere
        {0.5f, 0, false, 3},         {0, 0.5f, false, 2},       // edge-on rings of y and x
        {0.858f * d, 0.858f * d, false, 4},                     // the facing z ring near the rim
        {0.4f, 0.4f, false, 1},      {0.4f, 0.4f, true, 0},     // free rotation, or nothing
        {0.05f, 0.3f, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " noFree " << c.noFree);
        tool->noFreeRotation = c.noFree;
        Press(Pixel({c.x * r, c.y * r, 0}));
        EXPECT_EQ(tool->activeHandle, c.handle);
        EXPECT_EQ(IsWidgetCaptured(tool), c.handle != 0);
        Release();
    }
    // Without both targets nothing is picked.
    tool->SetTarget(&angles, nullptr, 0);
    EXPECT_EQ(tool->targetAngles, nullptr);
    Press(Pixel({r, 0, 0}));
    EXPECT_FALSE(IsWidgetCaptured(tool));
}

TEST_F(TransformTools, RotateToolRingDragPastHalfATurn) {
    cAngles angles(0, 0, 0);
    cVec3 position(0, 0, 0);
    CRotateTool* tool = RotateToolOn(angles, position);
    ASSERT_TRUE(tool->UpdateHandles());
    auto at = [&](float deg, float share) { return OnZRing(tool, deg, share); };
    Press(at(45, 0.858f));
    ASSERT_EQ(tool->activeHandle, 4);
    struct Step {
        float deg;
        const char* label;
    } steps[] = {{45 + 90, "[0.00 0.00 90.00]"}, {45 + 170, "[0.00 0.00 170.00]"},
                 {45 + 190, "[0.00 0.00 -170.00]"}, {45 + 300, "[0.00 0.00 -60.00]"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.deg);
        MoveTo(at(s.deg, 0.5f));
        // The object's x axis turns with the pointer the whole way round.
        const cVec3 x = cVec3(1, 0, 0) * cMat3::RotationEuler(angles.x, angles.y, angles.z);
        const float turned = (s.deg - 45) * 3.14159265f / 180;
        ExpectVecNear(x, {std::cos(turned), std::sin(turned), 0}, 2e-3f);
        labels.clear();
        DrawWidgets(1);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0], s.label);
    }
    // Back at the start vector: no turn, and the target keeps its value.
    Release();
    angles = cAngles(10, 20, 30);
    Press(at(45, 0.858f));
    ASSERT_EQ(tool->activeHandle, 4);
    MoveTo(at(45, 0.5f));
    EXPECT_EQ(angles.x, 10);
    EXPECT_EQ(angles.y, 20);
    EXPECT_EQ(angles.z, 30);
    Release();
}

TEST_F(TransformTools, RotateToolRingDragBackToItsStartGivesTheStartAngles) {
    cAngles angles(0, 0, 0);
    cVec3 position(0, 0, 0);
    CRotateTool* tool = RotateToolOn(angles, position);
    ASSERT_TRUE(tool->UpdateHandles());
    auto at = [&](float deg, float share) { return OnZRing(tool, deg, share); };
    // The z ring, a quarter turn, then the pointer back on the pressed point.
    const cVec2 pressed = at(45, 0.858f);
    Press(pressed);
    ASSERT_EQ(tool->activeHandle, 4);
    MoveTo(at(135, 0.5f));
    EXPECT_NEAR(angles.z, 90, 0.05f);
    MoveTo(pressed);
    EXPECT_NEAR(angles.x, 0, 1e-3f);
    EXPECT_NEAR(angles.y, 0, 1e-3f);
    EXPECT_NEAR(angles.z, 0, 1e-3f);
    labels.clear();
    DrawWidgets(1);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0], "[0.00 0.00 0.00]");
    Release();
}

TEST_F(TransformTools, ScaleToolFactorsAndFlips) {
    auto* tool = new CScaleTool;
    AddWidget(tool, 1);
    cVec3 scale(2, 1, 1), position(0, 0, 0);
    cAngles angles(0, 0, 0);
    tool->SetTarget(&scale, &angles, &position);
    ASSERT_TRUE(tool->UpdateHandles());
    const float L = tool->length;
    EXPECT_NEAR(L, 110 / 50.0f, 1e-4f);
    EXPECT_FALSE(tool->handleVisible[2]);

    Press(Pixel({L, 0, 0}));
    ASSERT_EQ(tool->activeHandle, 1);
    struct Step {
        float x;
        float factor;
    } steps[] = {{1.5f, 1.5f}, {0.5f, 0.5f}, {1, 1}, {-0.5f, -0.5f}};
    for (const Step& s : steps) {
        MoveTo(Pixel({s.x * L, 0.05f, 0}));
        EXPECT_NEAR(tool->factors[0], s.factor, 1e-4f);
        EXPECT_NEAR(scale.x, 2 * s.factor, 2e-4f);
        EXPECT_EQ(scale.y, 1);
    }
    // Releasing another button keeps the drag; the left one ends it.
    Release(keys::kRightButton);
    Release(keys::kMiddleButton);
    EXPECT_EQ(tool->activeHandle, 1);
    EXPECT_TRUE(tool->OnKeyDown(keys::kHome));
    Release();
    EXPECT_EQ(tool->activeHandle, 0);
    // The negative scale flips the x handle.
    ASSERT_TRUE(tool->UpdateHandles());
    ExpectVecNear(tool->axes[0], {-1, 0, 0}, 1e-6f);
    ExpectVecNear(tool->handleEnds[0], {-L, 0, 0}, 1e-5f);
    Press(Pixel({L, 0, 0}));
    EXPECT_EQ(tool->activeHandle, 0);
    Press(Pixel({-L, 0, 0}));
    EXPECT_EQ(tool->activeHandle, 1);
    Release();
}

TEST_F(TransformTools, ScaleToolUniformDragLeavesHiddenAxes) {
    auto* tool = new CScaleTool;
    AddWidget(tool, 1);
    cVec3 scale(1, 2, 3), position(1, 0, 0);
    cAngles angles(0, 0, 0);
    tool->SetTarget(&scale, &angles, &position);
    ASSERT_TRUE(tool->UpdateHandles());
    const float L = tool->length;
    Press(Pixel(position));
    ASSERT_EQ(tool->activeHandle, 4);
    MoveTo(Pixel(position + cVec3(0.5f * L, 0.2f, 0)));
    EXPECT_NEAR(scale.x, 1.5f, 1e-4f);
    EXPECT_NEAR(scale.y, 3.0f, 2e-4f);
    EXPECT_EQ(scale.z, 3);  // z faces the viewer
    labels.clear();
    DrawWidgets(1);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0], "1.50");
    MoveTo(Pixel(position - cVec3(0.25f * L, 0, 0)));
    EXPECT_NEAR(scale.x, 0.75f, 1e-4f);
    Release();

    // Missing targets: nothing is picked or drawn.
    tool->SetTarget(&scale, nullptr, &position);
    EXPECT_EQ(tool->targetScale, nullptr);
    EXPECT_FALSE(tool->UpdateHandles());
    Press(Pixel(position));
    EXPECT_FALSE(IsWidgetCaptured(tool));
    // Without a camera neither.
    tool->SetTarget(&scale, &angles, &position);
    g_camera = nullptr;
    EXPECT_FALSE(tool->UpdateHandles());
    labels.clear();
    DrawWidgets(1);
    EXPECT_TRUE(labels.empty());
}
