#include "comms/widgets/free_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "comms/core/input.h"
#include "comms/widgets/widget.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/comms/core/window_fixture.h"

using namespace comms;

namespace {

void ExpectVecNear(const cVec3& a, const cVec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

cVec3 Project(const cMat4& m, const cVec3& p) {
    cVec4 r = m.TransformPoint(p);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

}  // namespace

TEST(FreeViewer, ConstructionTakesTheHomeView) {
    cFreeViewerDesc desc;
    desc.nearZ = 1.0f;
    cFreeViewer v(desc);
    EXPECT_FLOAT_EQ(v.distance, 20);
    EXPECT_FLOAT_EQ(v.orthoScale, 20);
    EXPECT_FLOAT_EQ(v.params.nearZ, 1.0f);
    EXPECT_FLOAT_EQ(v.params.fov, 67.5f);
    EXPECT_FALSE(v.params.infiniteFar);
    EXPECT_FLOAT_EQ(v.panSpeed, 0.001f);
    EXPECT_FLOAT_EQ(v.dollySpeed, 0.2f);
    EXPECT_FLOAT_EQ(v.wheelStep, 1.2f);
    EXPECT_FLOAT_EQ(v.orthoScaleLimit, 1000);
    // The eye sits 20 units behind the origin along the view direction.
    ExpectVecNear(v.params.eye, -v.forward * 20, 1e-4f);
    EXPECT_NEAR(v.params.eye.Length(), 20, 1e-4f);
    // Pitched down by 28 degrees: the eye is above the pivot.
    EXPECT_NEAR(v.params.eye.y, 20 * std::sin(28 * 3.14159265 / 180), 1e-3f);
}

TEST(FreeViewer, DollyDrivesThroughThePivot) {
    cFreeViewer v;
    const cVec3 eye0 = v.params.eye, f = v.forward;
    v.Dolly({200, 0});  // 40 units forward, 20 past the pivot
    EXPECT_FLOAT_EQ(v.distance, 0);
    ExpectVecNear(v.centre, f * 20, 1e-4f);
    ExpectVecNear(v.params.eye, eye0 + f * 40, 1e-4f);
    v.Dolly({0, 50});  // dy counts the other way: 10 back
    EXPECT_FLOAT_EQ(v.distance, 10);
    ExpectVecNear(v.params.eye, eye0 + f * 30, 1e-4f);

    // In offset mode the distance may go negative and the pivot stays.
    cFreeViewer o;
    o.offsetMode = true;
    const cVec3 c0 = o.centre;
    o.Dolly({200, 0});
    EXPECT_FLOAT_EQ(o.distance, -20);
    ExpectVecNear(o.centre, c0, 0);
}

TEST(FreeViewer, OrthoDollyKeepsTheScalePositiveAndBelowTheLimit) {
    cFreeViewer v;
    v.SetOrtho(0);
    v.Dolly({100, 0});
    EXPECT_NEAR(v.orthoScale, 20 * 1.2f, 1e-4f);
    v.orthoScale = 20;
    v.Dolly({-500, 0});  // factor exactly 0: not taken
    EXPECT_FLOAT_EQ(v.orthoScale, 20);
    v.Dolly({-5000, 0});  // would turn negative
    EXPECT_FLOAT_EQ(v.orthoScale, 20);
    EXPECT_FLOAT_EQ(v.params.orthoScale, 20);
    v.Dolly({-250, 0});  // halves
    EXPECT_NEAR(v.orthoScale, 10, 1e-4f);
    for (int i = 0; i < 20; ++i) v.Dolly({0, 400});
    EXPECT_GT(v.orthoScale, 0);
    for (int i = 0; i < 200; ++i) v.Dolly({1000, 0});
    EXPECT_FLOAT_EQ(v.orthoScale, 1000);
    // Pan divides by the scale and stays finite and unflipped.
    const cVec3 c0 = v.centre;
    v.Pan({10, 0});
    EXPECT_TRUE(std::isfinite(v.centre.x));
    EXPECT_LT((v.centre - c0).Dot(v.right), 0);  // the scene follows the pointer
}

TEST(FreeViewer, WheelMovesThePivotAndKeepsTheEye) {
    cFreeViewer v;
    const cVec3 eye0 = v.params.eye, c0 = v.centre, f = v.forward;
    v.Wheel(2);
    EXPECT_TRUE(v.pivotShownByWheel);
    EXPECT_NEAR(v.distance, 22.4f, 1e-4f);
    ExpectVecNear(v.centre, c0 + f * 2.4f, 1e-4f);
    ExpectVecNear(v.params.eye, eye0, 1e-4f);
    v.Wheel(-100);  // clamped at the eye
    EXPECT_FLOAT_EQ(v.distance, 0);
    ExpectVecNear(v.centre, eye0, 1e-4f);
    ExpectVecNear(v.params.eye, eye0, 1e-4f);

    cFreeViewer ortho, offset;
    ortho.SetOrtho(0);
    offset.offsetMode = true;
    for (cFreeViewer* w : {&ortho, &offset}) {
        const cVec3 c = w->centre;
        const float d = w->distance;
        w->Wheel(3);
        EXPECT_EQ(w->centre, c);
        EXPECT_EQ(w->distance, d);
        EXPECT_FALSE(w->pivotShownByWheel);
    }
}

TEST(FreeViewer, SetPivotKeepsTheEye) {
    cFreeViewer v;
    v.Orbit({37, -12});
    const cVec3 points[] = {{3, -2, 5}, {0, 0, 0}, {-40, 10, 2}, v.params.eye + v.forward * -5};
    for (const cVec3& p : points) {
        const cVec3 eye0 = v.params.eye;
        v.SetPivot(p);
        EXPECT_TRUE(v.offsetMode);
        EXPECT_EQ(v.centre, p);
        v.UpdateFromOrbit();
        ExpectVecNear(v.params.eye, eye0, 2e-4f);
    }
    // A pivot behind the eye gives a negative distance.
    EXPECT_LT(v.distance, 0);
    // Orbiting then turns about the new pivot: its distance to the eye stays.
    const float d0 = v.params.eye.Distance(v.centre);
    v.Orbit({10, 10});
    EXPECT_NEAR(v.params.eye.Distance(v.centre), d0, 1e-3f);
}

TEST(FreeViewer, SnapToAxesGivesTheExactView) {
    cFreeViewer v;
    v.SetStandardView(3);
    v.Orbit({0, 10 / 0.3f});  // 10 degrees of pitch
    EXPECT_GT(std::fabs(v.forward.y), 0.1f);
    v.SnapToAxes();
    EXPECT_EQ(v.forward, cVec3(0, 0, -1));
    EXPECT_EQ(v.right, cVec3(1, 0, 0));
    EXPECT_EQ(v.up, cVec3(0, 1, 0));
    ExpectVecNear(v.params.eye, v.centre - v.forward * v.distance, 0);

    // 10 degrees of yaw off view 4.
    v.SetStandardView(4);
    v.Orbit({10 / 0.3f, 0});
    v.SnapToAxes();
    EXPECT_EQ(v.forward, cVec3(1, 0, 0));
    EXPECT_EQ(v.right, cVec3(0, 0, 1));
}

TEST(FreeViewer, StandardViewsAndProjectionSwitches) {
    struct Case {
        int view;
        cVec3 f, r, u;
    } cases[] = {
        {1, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {2, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {3, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {4, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {5, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {6, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        cFreeViewer v;
        v.panOffset = cVec2(3, 4);
        v.SetStandardView(c.view);
        ExpectVecNear(v.forward, c.f, 1e-6f);
        ExpectVecNear(v.right, c.r, 1e-6f);
        ExpectVecNear(v.up, c.u, 1e-6f);
        EXPECT_EQ(v.panOffset.x, 0);
        ExpectVecNear(v.params.eye, v.centre - c.f * 20, 1e-4f);
    }

    cFreeViewer v;
    const cQuat q0 = v.params.orientation;
    v.SetStandardView(0);
    EXPECT_EQ(v.params.orientation.w, q0.w);

    // NumPad5 twice: ortho, then perspective again. The hot keys need no Alt.
    EXPECT_TRUE(v.OnKeyDown(keys::kNumPad5));
    EXPECT_TRUE(v.orthographic);
    EXPECT_TRUE(v.params.orthographic);
    ExpectVecNear(v.params.eye, v.centre, 0);  // the ortho eye sits at the pivot
    EXPECT_TRUE(v.OnKeyDown(keys::kNumPad5));
    EXPECT_FALSE(v.orthographic);
    EXPECT_FALSE(v.params.orthographic);

    // SetOrtho(0) keeps the scale; a view resets it to the home scale.
    v.orthoScale = 55;
    v.SetOrtho(0);
    EXPECT_FLOAT_EQ(v.params.orthoScale, 55);
    v.SetOrtho(6);
    EXPECT_FLOAT_EQ(v.params.orthoScale, 20);
    ExpectVecNear(v.forward, {0, 0, 1}, 1e-6f);

    // The keypad keys map to their views as the keypad lies: 4 the left
    // view (looking along -x, at the model's left side), 6 the right one;
    // Home restores the home view.
    struct KeyCase {
        int key;
        cVec3 f;
    } keyCases[] = {{keys::kNumPad1, {0, 1, 0}}, {keys::kNumPad2, {0, 0, -1}}, {keys::kNumPad4, {-1, 0, 0}},
                    {keys::kNumPad6, {1, 0, 0}}, {keys::kNumPad7, {0, -1, 0}}, {keys::kNumPad8, {0, 0, 1}}};
    for (const KeyCase& k : keyCases) {
        EXPECT_TRUE(v.OnKeyDown(k.key));
        ExpectVecNear(v.forward, k.f, 1e-6f);
    }
    v.centre = cVec3(5, 5, 5);
    EXPECT_TRUE(v.OnKeyDown(keys::kHome));
    EXPECT_FALSE(v.orthographic);
    EXPECT_EQ(v.centre, cVec3(0, 0, 0));
    v.inputEnabled = false;
    EXPECT_FALSE(v.OnKeyDown(keys::kNumPad5));
    EXPECT_FALSE(v.orthographic);
}

TEST(FreeViewer, OrbitTurnRollPanAndTransform) {
    cFreeViewer v;
    v.SetStandardView(3);
    // A yaw about world y keeps up along y; the pivot distance stays.
    v.Orbit({100, 0});
    ExpectVecNear(v.up, {0, 1, 0}, 1e-5f);
    EXPECT_NEAR(v.forward.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v.params.eye.Distance(v.centre), 20, 1e-4f);
    // A pitch about the camera's own x axis keeps right.
    const cVec3 r = v.right;
    v.Orbit({0, 50});
    ExpectVecNear(v.right, r, 1e-5f);
    // Roll turns right and up about the view axis.
    const cVec3 f = v.forward;
    v.Roll({30, 0});
    ExpectVecNear(v.forward, f, 1e-5f);
    EXPECT_NEAR(v.right.Dot(r), std::cos(9 * 3.14159265 / 180), 1e-4f);
    // Rolling about the world-space view axis turns the other way round.
    v.RollAxis({30, 0});
    ExpectVecNear(v.right, r, 1e-4f);

    // Pan: the pivot moves against the pointer by delta * 0.001 * (10 + d).
    cFreeViewer p;
    const cVec3 c0 = p.centre, pr = p.right, pu = p.up;
    p.Pan({100, -50});
    ExpectVecNear(p.centre, c0 - pr * 3.0f + pu * 1.5f, 1e-4f);
    // In a plane: the motion stays in the plane.
    p.PanInPlane({100, 40}, {0, 1, 0});
    EXPECT_NEAR(p.centre.y, (c0 - pr * 3.0f + pu * 1.5f).y, 1e-4f);
    // Offset mode moves the pan offset instead.
    p.offsetMode = true;
    const cVec3 c1 = p.centre;
    p.Pan({100, 0});
    EXPECT_EQ(p.centre, c1);
    EXPECT_NEAR(p.panOffset.x, -3.0f, 1e-4f);

    cFreeViewer t;
    t.SetStandardView(3);
    t.ApplyTransform(cMat4::FromMat3(cMat3::RotationY(90), cVec3(1, 2, 3)));
    EXPECT_EQ(t.centre, cVec3(1, 2, 3));
    ExpectVecNear(t.forward, cVec3(0, 0, -1) * cMat3::RotationY(90), 1e-5f);
}

TEST(FreeViewer, FitBoxFramesEveryCorner) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int trial = 0; trial < 40; ++trial) {
        for (bool ortho : {false, true}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << (ortho ? " ortho" : " persp"));
            cFreeViewer v;
            const float vp[4] = {0, 0, 800, 600};
            for (int i = 0; i < 4; ++i) v.params.viewport[i] = vp[i];
            if (ortho) v.SetOrtho(0);
            v.Orbit({u(rng) * 300, u(rng) * 300});
            cVec3 c(u(rng) * 50, u(rng) * 50, u(rng) * 50);
            cVec3 h(1 + std::fabs(u(rng)) * 20, 1 + std::fabs(u(rng)) * 20, 0.1f + std::fabs(u(rng)) * 20);
            cBounds box(c - h, c + h);
            cMat4 m = cMat4::FromMat3(cMat3::RotationEuler(u(rng) * 180, u(rng) * 180, 0), cVec3(u(rng), 0, 0));
            const float rw = trial % 2 ? 800 : 300, rh = trial % 2 ? 600 : 200;
            cBounds2 rect(400 - rw / 2, 300 - rh / 2, 400 + rw / 2, 300 + rh / 2);
            const cQuat q = v.params.orientation;
            v.FitBox(box, m, rect);
            EXPECT_EQ(v.orthographic, ortho);
            EXPECT_EQ(v.params.orientation.x, q.x);
            cVec3 corners[8];
            box.GetCorners(corners);
            float maxEdge = 0;
            for (cVec3 k : corners) {
                cVec4 w = m.TransformPoint(k);
                k = w.ToVec3();
                cVec3 px = Project(v.worldToPixel, k);
                EXPECT_GE(px.x, rect.x0 - 0.05f);
                EXPECT_LE(px.x, rect.x1 + 0.05f);
                EXPECT_GE(px.y, rect.y0 - 0.05f);
                EXPECT_LE(px.y, rect.y1 + 0.05f);
                if (!ortho) {
                    EXPECT_GT((k - v.params.eye).Dot(v.forward), 0);
                }
                maxEdge = std::max({maxEdge, std::fabs(px.x - 400) / (rw / 2), std::fabs(px.y - 300) / (rh / 2)});
            }
            // The fit is tight: some corner reaches an edge of the rectangle.
            EXPECT_GT(maxEdge, ortho ? 0.999f : 0.9f);
        }
    }
}

TEST(FreeViewer, FitBoxIgnoresEmptyBoxesAndTinyRectangles) {
    cFreeViewer v;
    v.Orbit({20, 20});
    v.centre = cVec3(9, 9, 9);
    const cBounds good(cVec3(-1, -1, -1), cVec3(1, 1, 1));
    struct Case {
        cBounds box;
        cBounds2 rect;
    } cases[] = {
        {cBounds::Empty(), cBounds2(0, 0, 640, 480)},
        {cBounds(cVec3(1, -1, -1), cVec3(-1, 1, 1)), cBounds2(0, 0, 640, 480)},
        {good, cBounds2(0, 0, 0.5f, 480)},
        {good, cBounds2(0, 0, 640, 0.9f)},
        {good, cBounds2(640, 480, 0, 0)},
    };
    for (const Case& c : cases) {
        v.FitBox(c.box, cMat4::Identity, c.rect);
        EXPECT_EQ(v.centre, cVec3(9, 9, 9));
    }
    v.FitBox(good, cMat4::Identity, cBounds2(0, 0, 640, 480));
    ExpectVecNear(v.centre, {0, 0, 0}, 1e-6f);
}

namespace {

// The viewer in the widget table, fed key events through the dispatcher with
// Alt and the buttons held on the fake devices.
class FreeViewerInput : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        viewer = new cFreeViewer();
        AddWidget(viewer, 2);
    }
    void TearDown() override {
        ClearWidgets();
        widget_hooks::Get().drawColoredLine3D = nullptr;
        WindowFixture::TearDown();
    }
    static int VkOf(int key) {
        switch (key) {
        case keys::kAlt: return win32::VK_MENU;
        case keys::kLeftButton: return win32::VK_LBUTTON;
        case keys::kRightButton: return win32::VK_RBUTTON;
        case keys::kMiddleButton: return win32::VK_MBUTTON;
        default: return 0;
        }
    }
    // Holds or releases the key on the devices and sends its key event.
    void Key(int key, bool pressed, float wheel = 0) {
        if (int vk = VkOf(key)) devices.Press(vk, pressed);
        Frame(0.01);
        cInput::ClearEvents();
        auto* e = new cInputEvent;
        e->type = kEventKeyChange;
        e->key = key;
        e->pressed = pressed ? 1 : 0;
        e->wheel = wheel;
        cInput::PostEvent(e, false);
        cWidgets::HandleInputEvents();
    }
    void Move(float dx, float dy) {
        auto* e = new cInputEvent;
        e->type = kEventMouseMove;
        e->delta = cVec2(dx, dy);
        cInput::PostEvent(e, false);
        cWidgets::HandleInputEvents();
    }
    cFreeViewer* viewer = nullptr;
};

}  // namespace

TEST_F(FreeViewerInput, DragModesFollowButtonsAndAlt) {
    struct Step {
        int key;
        bool pressed;
        int mode;  // expected afterwards; captured whenever not 0
    };
    const int A = keys::kAlt, L = keys::kLeftButton, R = keys::kRightButton, M = keys::kMiddleButton;
    const std::vector<std::vector<Step>> sequences = {
        // Left without Alt does nothing; with Alt it orbits until released.
        {{L, true, 0}, {L, false, 0}, {A, true, 0}, {L, true, 2}, {L, false, 4}, {A, false, 0}},
        // Alt released first: the drag goes on and ends at once with the button.
        {{A, true, 0}, {R, true, 3}, {A, false, 3}, {R, false, 0}},
        // Middle pans without Alt; other buttons during a drag keep the mode.
        {{M, true, 1}, {L, true, 1}, {L, false, 1}, {R, true, 1}, {R, false, 1}, {M, false, 0}},
        // From mode 4 a new button starts a new drag without losing the capture.
        {{A, true, 0}, {L, true, 2}, {L, false, 4}, {R, true, 3}, {R, false, 4}, {M, true, 1}, {M, false, 4},
         {A, false, 0}},
        // The wrong button's release does not end a drag.
        {{A, true, 0}, {L, true, 2}, {R, false, 2}, {M, false, 2}, {A, false, 2}, {L, false, 0}},
    };
    for (size_t s = 0; s < sequences.size(); ++s) {
        for (size_t i = 0; i < sequences[s].size(); ++i) {
            const Step& st = sequences[s][i];
            Key(st.key, st.pressed);
            SCOPED_TRACE(testing::Message() << "sequence " << s << " step " << i);
            EXPECT_EQ(viewer->dragMode, st.mode);
            EXPECT_EQ(IsWidgetCaptured(viewer), st.mode != 0);
            EXPECT_EQ(viewer->HitTest(false), st.mode != 0);
        }
        EXPECT_FALSE(IsAnyWidgetCaptured());
    }
}

TEST_F(FreeViewerInput, WheelNeedsAltAndMovesThePivot) {
    const cVec3 c0 = viewer->centre, eye0 = viewer->params.eye;
    Key(keys::kWheelUp, true, 1);
    EXPECT_EQ(viewer->centre, c0);
    EXPECT_EQ(viewer->dragMode, 0);

    std::vector<cVec3>* lines = new std::vector<cVec3>;
    static std::vector<cVec3>* s_lines;
    s_lines = lines;
    widget_hooks::Get().drawColoredLine3D = [](const cVec3& a, const cVec3& b, const cColor& c) {
        EXPECT_NEAR(c.r, 238 / 255.0f, 1e-6f);
        EXPECT_NEAR(c.g, 204 / 255.0f, 1e-6f);
        EXPECT_NEAR(c.b, 85 / 255.0f, 1e-6f);
        s_lines->push_back((a + b) * 0.5f);
    };
    DrawWidgets(2);
    EXPECT_TRUE(lines->empty());

    Key(keys::kAlt, true);
    Key(keys::kWheelDown, true, -2);
    EXPECT_EQ(viewer->dragMode, 4);
    EXPECT_TRUE(IsWidgetCaptured(viewer));
    ExpectVecNear(viewer->centre, c0 - viewer->forward * 2.4f, 1e-4f);
    ExpectVecNear(viewer->params.eye, eye0, 1e-4f);
    DrawWidgets(2);
    ASSERT_EQ(lines->size(), 3u);
    for (const cVec3& mid : *lines) ExpectVecNear(mid, viewer->centre, 1e-5f);

    // Pan cursor only while panning; mouse moves drive the mode's operation.
    int cursor = 0;
    EXPECT_FALSE(viewer->GetCursor(cursor));
    Key(keys::kAlt, false);
    EXPECT_EQ(viewer->dragMode, 0);
    lines->clear();
    DrawWidgets(2);
    EXPECT_TRUE(lines->empty());

    Key(keys::kMiddleButton, true);
    EXPECT_TRUE(viewer->GetCursor(cursor));
    EXPECT_EQ(cursor, 6);
    const cVec3 c1 = viewer->centre;
    Move(10, 0);
    EXPECT_LT((viewer->centre - c1).Dot(viewer->right), 0);
    Key(keys::kMiddleButton, false);
    EXPECT_FALSE(viewer->GetCursor(cursor));
    // Without the capture moves reach other widgets.
    EXPECT_FALSE(viewer->OnMouseMove());
    EXPECT_FALSE(viewer->OnKeyUp(keys::kLeftButton));
    // Other keys without Alt are left to other widgets.
    EXPECT_FALSE(viewer->OnKeyDown(52));
    delete lines;
}

TEST_F(FreeViewerInput, ButtonsHeldDuringADragCombine) {
    Key(keys::kAlt, true);
    Key(keys::kRightButton, true);  // dolly
    const float d0 = viewer->distance;
    Move(10, 0);
    EXPECT_NEAR(viewer->distance, d0 - 2, 1e-4f);
    Key(keys::kLeftButton, true);  // now pans
    const cVec3 c0 = viewer->centre;
    Move(10, 0);
    EXPECT_NEAR(viewer->distance, d0 - 2, 1e-4f);
    EXPECT_NE(viewer->centre, c0);
    Key(keys::kLeftButton, false);
    Key(keys::kMiddleButton, true);  // rolls
    const cVec3 r0 = viewer->right, f0 = viewer->forward;
    Move(10, 0);
    ExpectVecNear(viewer->forward, f0, 1e-5f);
    EXPECT_LT(viewer->right.Dot(r0), 0.999f);
}
