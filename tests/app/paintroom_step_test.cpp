// The paint-room stretch of the frame step, driven with recording fakes in
// the hook slots and the headless window's key snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/appmain.h"
#include "app/frame_hooks.h"
#include "app/input_hooks.h"
#include "app/inputquery.h"
#include "app/keytable.h"
#include "app/paintroom_hooks.h"
#include "app/paintroom_state.h"
#include "tests/app/option_fakes.h"
#include "tests/app/input_hooks_scope.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/comms/render/recording_renderer.h"

namespace {

using app::PaintRoom;

// What the fakes answer and what they saw.
struct World {
    std::vector<std::string> calls;
    std::map<std::string, float> options;
    std::map<std::string, float> pen;
    bool hit = false;
    bool layerHidden = false, faceHidden = false;
    bool penShape = true, colorChange = false;
    float d1 = 0, d2 = 0;
    bool distances = false;
    int randomValue = 0;
    // With an empty request the step keeps the current tool, so only tests that set it see a tool
    // switch.
    std::string requested, active = "Brush";
    // applyToolPreset copies the two preset values over area and stroke. No test sets stroke to 7
    // itself, so that value shows that a preset's mode was kept.
    int area = 0, stroke = 0, presetArea = 0, presetStroke = 7;
    bool toolActive = true;
    const char* toolHint = nullptr;
    int faces = 10;
    bool voxels = false, materialSlot = false;
    std::string hint;
    bool depthLink = false;
    uint32_t now = 1000;
    bool dock = true;
};
// The hook lambdas capture nothing and reach the test's World through this pointer. It is null
// outside a test, so W() may be used only between SetUp and TearDown.
World* g_world = nullptr;
World& W() { return *g_world; }

class PaintRoomStep : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        app::ResetInputQueryState();
        g_world = &world;
        savedFrame = app::frame_hooks::Get();
        // Starting from empty tables means that a slot which neither InstallFakes nor the test
        // fills stays unset, and the step has to cope with that.
        app::frame_hooks::Get() = {};
        app::paintroom_hooks::Get() = {};
        app::ResetFrameStateForTesting();
        app::ResetPaintRoomStateForTesting();
        app::SetTickSource([] { return W().now; });
        app::SetPaintRoomRandomSource([] { return W().randomValue; });
        InstallFakes();
    }
    void TearDown() override {
        // Everything that reads W() is detached before g_world becomes null, and the states are
        // reset so that nothing carries over into the next test.
        app::paintroom_hooks::Get() = {};
        app::frame_hooks::Get() = savedFrame;
        app::ResetFrameStateForTesting();
        app::ResetPaintRoomStateForTesting();
        app::SetTickSource(nullptr);
        app::SetPaintRoomRandomSource(nullptr);
        app::ResetInputQueryState();
        g_world = nullptr;
        WindowFixture::TearDown();
    }

    static void Rec(const std::string& s) { W().calls.push_back(s); }

    void InstallFakes() {
        app_testing::InstallOptionFakes(&W().options, &W().pen);

        auto& f = app::frame_hooks::Get();
        f.cursorHitPoint = [](float out[3]) {
            out[0] = out[1] = out[2] = 0;
            return W().hit;
        };
        f.pickAtCursor = [] { Rec("pick"); };
        f.hasMainDockSpace = [] { return W().dock; };
        f.idleSleep = [] { Rec("sleep"); };

        auto& p = app::paintroom_hooks::Get();
        p.refreshPaintModel = [] { Rec("refresh"); };
        p.penShapeCurrent = [] { return W().penShape; };
        p.penShapeFrame = [] { Rec("penShapeFrame"); };
        p.activeToolDrawStep = [] { Rec("toolDraw"); };
        p.backgroundToolsDrawOverlay = [] { Rec("backgroundOverlay"); };
        // Logs the element number, the second and third rectangle values and the third texture
        // value, cut to whole numbers so they can be compared as text.
        p.drawSkinElement = [](const float r[4], int element, const float uv[4]) {
            Rec("skin " + std::to_string(element) + " " + std::to_string(int(r[1])) + " " + std::to_string(int(r[2])) +
                " " + std::to_string(int(uv[2])));
        };
        p.setStrokePaintModel = [] { Rec("strokeModel"); };
        p.currentLayerHidden = [] { return W().layerHidden; };
        p.cursorFaceHidden = [] { return W().faceHidden; };
        p.anyToolActive = [] { return W().toolActive; };
        p.requestedTool = [] { return W().requested.c_str(); };
        p.activeToolName = [] { return W().active.c_str(); };
        p.hideAndRemoveWidget = [](const char* n) { Rec(std::string("remove ") + n); };
        p.storeToolPreset = [](const char* t) { Rec(std::string("store ") + t); };
        // Like a real preset this overwrites both modes, which lets a test see whether the step
        // puts the earlier stroke mode back.
        p.applyToolPreset = [](const char* t) {
            Rec(std::string("apply ") + t);
            W().area = W().presetArea;
            W().stroke = W().presetStroke;
        };
        p.removePenFrameWidgets = [] { Rec("removePenFrame"); };
        p.clearPressureCurveSwitches = [] { Rec("clearCurves"); };
        p.leaveActiveTool = [] { Rec("leave " + W().active); };
        // Recording the new name makes the request equal to the active tool, so the next frame
        // finds nothing to switch. Until this call, "leave" still logs the old tool's name.
        p.enterTool = [](const char* t) {
            W().active = t;
            Rec(std::string("enter ") + t);
        };
        p.takeToolBoundingBox = [] { Rec("box"); };
        p.fillToolOptionsPanel = [] { Rec("toolOptions"); };
        p.fillPenPanel = [] { Rec("penPanel"); };
        p.layoutPenPanel = [] { Rec("layoutPenPanel"); };
        p.areaOperationMode = [] { return W().area; };
        p.setAreaOperationMode = [](int m) { W().area = m; };
        p.strokeMode = [] { return W().stroke; };
        p.setStrokeMode = [](int m) { W().stroke = m; };
        p.penAllowsColorChange = [] { return W().colorChange; };
        // Both distances are written even when the answer is false, so a caller has to go by the
        // return value.
        p.strokeDistances = [](float* a, float* b) {
            *a = W().d1;
            *b = W().d2;
            return W().distances;
        };
        p.paintModelFaceCount = [] { return W().faces; };
        p.voxelVolumeExists = [] { return W().voxels; };
        p.penMaterialSlotActive = [] { return W().materialSlot; };
        p.setHint = [](const char* k) { W().hint = k; };
        p.toolHintKey = [] { return W().toolHint; };
        p.depthLinkOn = [] { return W().depthLink; };
    }

    // One frame: keys taken into the snapshot, then the stretch.
    void Step(uint32_t ms = 16) {
        W().now += ms;
        Frame(ms / 1000.0);
        app::RunPaintRoomStep();
    }
    bool Called(const std::string& s) const {
        for (const auto& c : world.calls)
            if (c == s) return true;
        return false;
    }
    World world;
    // Declared after world and therefore destroyed before it; the input slots point into world's
    // maps.
    app_testing::ScopedInputHooks inputScope;
    app::frame_hooks::Table savedFrame;
};

TEST_F(PaintRoomStep, SceneRefreshAndToolDrawingInOrder) {
    app::Frame().workViewport[0] = 10, app::Frame().workViewport[1] = 20;
    app::Frame().workViewport[2] = 300, app::Frame().workViewport[3] = 200;
    Step();
    // The skin rectangle follows from the viewport: 21 is the top edge 20 plus 1, and 302 is the
    // width 300 plus 2.
    const std::vector<std::string> expected = {"refresh",      "penShapeFrame", "toolDraw", "backgroundOverlay",
                                               "skin -26 21 302 1", "pick",      "strokeModel"};
    ASSERT_GE(world.calls.size(), expected.size());
    // Only the beginning of the log is compared, because the step goes on to make further calls.
    EXPECT_EQ(std::vector<std::string>(world.calls.begin(), world.calls.begin() + long(expected.size())), expected);

    // The adjustment preview and a modal live preview take the tool's place.
    world.calls.clear();
    app::paintroom_hooks::Get().drawAdjustPreview = [] { return true; };
    Step();
    EXPECT_FALSE(Called("toolDraw"));
    // Emptied again so that the modal preview alone has to suppress the tool in the next frame.
    app::paintroom_hooks::Get().drawAdjustPreview = nullptr;
    app::paintroom_hooks::Get().modalPreviewOpen = [] { return true; };
    world.calls.clear();
    Step();
    EXPECT_FALSE(Called("toolDraw"));
    EXPECT_TRUE(Called("backgroundOverlay"));
}

TEST_F(PaintRoomStep, CursorKinds) {
    struct Case {
        bool hit, caps, hide, layerHidden, faceHidden;
        int kind;
    } cases[] = {
        {false, false, false, false, false, -1}, {false, true, true, true, true, -1},
        {true, false, false, false, false, 9},   {true, true, false, false, false, -2},
        {true, false, true, false, false, -2},   {true, false, false, true, false, 6},
        {true, true, false, false, true, 6},
    };
    int seen = 0;
    app::paintroom_hooks::Get().setCursorKind = [](int k) { W().calls.push_back("kind " + std::to_string(k)); };
    for (const Case& c : cases) {
        world.hit = c.hit;
        world.layerHidden = c.layerHidden;
        world.faceHidden = c.faceHidden;
        world.options["HidePenConstantly"] = c.hide;
        devices.state[0x14] = c.caps ? 0x01 : 0;  // CapsLock counts while toggled on
        world.calls.clear();
        Step();
        EXPECT_EQ(PaintRoom().cursorKind, c.kind) << "case " << seen;
        // The hook is told the kind on every frame, including -1, so the cursor can also be taken
        // away.
        EXPECT_TRUE(Called("kind " + std::to_string(c.kind))) << "case " << seen;
        ++seen;
    }
}

TEST_F(PaintRoomStep, ColourModesThroughTheStretch) {
    auto& s = PaintRoom();
    const float primary[4] = {1.0f, 0.5f, 0.25f, 1.0f}, secondary[4] = {0.0f, 0.2f, 0.4f, 1.0f};
    for (int i = 0; i < 4; ++i) s.primary[i] = primary[i], s.secondary[i] = secondary[i];
    EXPECT_EQ(s.current1[3], 1.0f);  // opaque black to start
    EXPECT_EQ(s.current1[0], 0.0f);

    s.colorMode = 1;
    // The values sit at both ends and on both sides of the middle: 16383 still picks the primary
    // colour and 16384 the secondary. One draw decides both current colours.
    for (int r : {0, 16383, 16384, 32767}) {
        world.randomValue = r;
        Step();
        const float* want = r < 16384 ? primary : secondary;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(s.current1[i], want[i]) << r;
            EXPECT_FLOAT_EQ(s.current2[i], want[i]) << r;
        }
    }

    s.colorMode = 2;
    world.randomValue = 8192;  // t = 0.25
    Step();
    // The random share weights the primary colour: green is 0.5 * 0.25 + 0.2 * 0.75 = 0.275. The
    // second colour uses the same share.
    EXPECT_FLOAT_EQ(s.current1[1], 0.5f * 0.25f + 0.2f * 0.75f);
    EXPECT_FLOAT_EQ(s.current2[2], 0.25f * 0.25f + 0.4f * 0.75f);

    s.colorMode = 3;
    world.pen["GeneralPen::PenRadius"] = 2.0f;
    world.distances = true;
    // The share is distance over pen radius, 1 / 2 and 4 / 2. The expected values are the
    // secondary colour in full plus a part of the primary: 0.25 at t = 0.5 and nothing at t = 1,
    // which fits t * (1 - t). Green comes to 0.2 + 0.125 = 0.325.
    world.d1 = 1.0f;  // t = 0.5
    world.d2 = 4.0f;  // t clamped to 1
    Step();
    EXPECT_FLOAT_EQ(s.current1[0], 0.0f + 1.0f * 0.25f);
    EXPECT_FLOAT_EQ(s.current1[1], 0.2f + 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(s.current2[0], 0.0f);
    EXPECT_FLOAT_EQ(s.current2[1], 0.2f);
    world.d1 = 0.0f;  // first distance not positive: the colours stay
    // A value no mode would produce, so finding it again proves that nothing was written.
    s.current1[0] = 0.9f;
    Step();
    EXPECT_FLOAT_EQ(s.current1[0], 0.9f);
    world.d1 = 1e-9f;  // t near 0 gives the secondary colour
    Step();
    EXPECT_NEAR(s.current1[0], 0.0f, 1e-6f);

    // During a stroke the colour holds unless the pen shape allows a change.
    s.colorMode = 0;
    s.strokeActive = true;
    // The button has to be held as well, because the step clears strokeActive once the button is
    // up.
    devices.Press(1, true);
    s.current1[0] = 0.3f;
    Step();
    EXPECT_FLOAT_EQ(s.current1[0], 0.3f);
    world.colorChange = true;
    Step();
    // Mode 0 takes the primary colour, whose red is 1.
    EXPECT_FLOAT_EQ(s.current1[0], 1.0f);
    // Without a pen shape nothing is picked.
    world.penShape = false;
    s.current1[0] = 0.3f;
    Step();
    EXPECT_FLOAT_EQ(s.current1[0], 0.3f);
}

TEST_F(PaintRoomStep, RadiusDepthLinkKeepsTheProduct) {
    world.pen["GeneralPen::PenRadius"] = 5.0f;
    world.pen["GeneralPen::DeepDegree"] = 0.5f;
    world.depthLink = true;
    Step();  // the remembered values start at 5 and 0.5: no change
    EXPECT_FLOAT_EQ(world.pen["GeneralPen::DeepDegree"], 0.5f);
    // Radius times depth stays at 5 * 0.5 = 2.5, so doubling the radius to 10 halves the depth to
    // 0.25.
    world.pen["GeneralPen::PenRadius"] = 10.0f;
    Step();
    EXPECT_FLOAT_EQ(world.pen["GeneralPen::DeepDegree"], 0.25f);
    world.pen["GeneralPen::PenRadius"] = 2.5f;
    Step();
    // At radius 2.5 the depth has to be 1, which is the value the next part starts from.
    EXPECT_FLOAT_EQ(world.pen["GeneralPen::DeepDegree"] * 2.5f, 2.5f);
    // With the toggle off the depth stays and the new radius is remembered.
    world.depthLink = false;
    world.pen["GeneralPen::PenRadius"] = 5.0f;
    Step();
    EXPECT_FLOAT_EQ(world.pen["GeneralPen::DeepDegree"], 1.0f);
    // Remembering the radius while the link is off keeps the depth from jumping by the missed
    // change when the link comes on again.
    EXPECT_FLOAT_EQ(PaintRoom().rememberedRadius, 5.0f);
}

TEST_F(PaintRoomStep, ToolSwitchOrder) {
    world.requested = "Airbrush";
    world.stroke = 3;
    Step();
    std::vector<std::string> expected;
    // For each of the six numbers the plain and the "_SINGLE" widget are removed, twelve calls in
    // all, before anything else happens to the tool.
    for (int i = 0; i <= 5; ++i) {
        expected.push_back("remove TOOL_PARAM" + std::to_string(i));
        expected.push_back("remove TOOL_PARAM" + std::to_string(i) + "_SINGLE");
    }
    // The order matters: the old tool's preset is stored before the new one overwrites the
    // settings, the old tool is left before the new one is entered, and the panels are filled last
    // so that they show the new tool.
    for (const char* s : {"store Brush", "removePenFrame", "clearCurves", "leave Brush", "apply Airbrush",
                          "enter Airbrush", "box", "toolOptions", "penPanel", "layoutPenPanel"})
        expected.push_back(s);
    // The drawing calls of the same frame come first in the log, so the comparison starts at the
    // first removal.
    auto it = std::find(world.calls.begin(), world.calls.end(), "remove TOOL_PARAM0");
    ASSERT_NE(it, world.calls.end());
    EXPECT_EQ(std::vector<std::string>(it, it + long(expected.size())), expected);
    // Neither setting uses an area operation: the stroke mode stays.
    EXPECT_EQ(world.stroke, 3);

    // Same tool again: nothing happens.
    world.calls.clear();
    Step();
    EXPECT_FALSE(Called("enter Airbrush"));

    // A preset with an area operation brings its own modes; without the dock
    // space no parameter widgets are removed.
    world.dock = false;
    world.presetArea = 2;
    world.requested = "Fill";
    world.calls.clear();
    Step();
    EXPECT_FALSE(Called("remove TOOL_PARAM0"));
    EXPECT_TRUE(Called("enter Fill"));
    EXPECT_EQ(world.area, 2);
    // Area mode 2 comes from the preset, so this time its stroke mode 7 is kept.
    EXPECT_EQ(world.stroke, 7);
}

TEST_F(PaintRoomStep, RoomChangeRefillsThePenPanel) {
    int room = 1;
    // The lambda cannot capture room, so it reads it through a static pointer, which is set anew
    // on each run.
    static int* roomPtr;
    roomPtr = &room;
    app::paintroom_hooks::Get().currentRoom = [] { return *roomPtr; };
    Step();
    EXPECT_FALSE(Called("penPanel"));
    room = 2;
    world.calls.clear();
    Step();
    auto it = std::find(world.calls.begin(), world.calls.end(), "removePenFrame");
    // The three calls must follow one another directly: the old widgets go, then the panel is
    // filled, then it is laid out. Without the removal the widgets of the previous room would
    // still be there.
    ASSERT_NE(it, world.calls.end());
    EXPECT_EQ(*(it + 1), "penPanel");
    EXPECT_EQ(*(it + 2), "layoutPenPanel");
    EXPECT_EQ(PaintRoom().room, 2);
}

TEST_F(PaintRoomStep, PickRequestsAreTakenOnceAndCtrlDropsThem) {
    auto& s = PaintRoom();
    s.pickRequest[app::kPickColor] = true;
    s.pickCountdown = 2;
    Step();
    // A request becomes a pick for exactly one frame: it moves from pickRequest to pickNow, and
    // the next frame clears it. The countdown goes 2, 1, 0 alongside.
    EXPECT_TRUE(s.pickNow[app::kPickColor]);
    EXPECT_FALSE(s.pickRequest[app::kPickColor]);
    EXPECT_EQ(s.pickCountdown, 1);
    Step();
    EXPECT_FALSE(s.pickNow[app::kPickColor]);
    EXPECT_EQ(s.pickCountdown, 0);

    s.pickRequest[app::kPickColor] = s.pickRequest[app::kPickLayer] = true;
    s.pickCountdown = 3;  // only 2 and 1 count down
    // Key 17 is Ctrl. The requests are dropped rather than postponed, so letting go of Ctrl later
    // does not trigger them.
    devices.Press(17, true);
    Step();
    EXPECT_FALSE(s.pickNow[app::kPickColor]);
    EXPECT_FALSE(s.pickNow[app::kPickLayer]);
    EXPECT_FALSE(s.pickRequest[app::kPickColor]);
    EXPECT_EQ(s.pickCountdown, 3);
}

TEST_F(PaintRoomStep, TabMovesThePlaneOnlyWhenUnlockedAndAltIsQuiet) {
    auto& s = PaintRoom();
    s.symmetryMode = app::kSymmetryX;
    s.showSymmetryPlane = true;
    world.options["LockSymmetry"] = false;  // on by default
    Step();  // the mask follows the menu
    // Tab stays down for the rest of the test, so each later change comes from the lock, Alt or
    // the symmetry mode.
    devices.Press(0x09, true);
    Step();
    EXPECT_TRUE(s.symmetryPlaneFollows);

    world.options["LockSymmetry"] = true;
    // Five frames of 400 ms make 2000 ms, more than the quiet time Alt asks for, so only the lock
    // can explain the result.
    for (int i = 0; i < 5; ++i) {
        Step(400);
        EXPECT_FALSE(s.symmetryPlaneFollows);
    }
    world.options["LockSymmetry"] = false;

    // Alt held, then 1500 ms of quiet before Tab works again.
    devices.Press(18, true);
    Step();
    EXPECT_FALSE(s.symmetryPlaneFollows);
    devices.Press(18, false);
    Step(1000);
    EXPECT_FALSE(s.symmetryPlaneFollows);
    // 1000 + 501 = 1501 ms since the last frame with Alt down, just past the limit.
    Step(501);
    EXPECT_TRUE(s.symmetryPlaneFollows);

    // No mask, or the plane not shown: the plane stays.
    s.symmetryMode = app::kSymmetryNone;
    // The mask is updated inside the step, so the result is checked after two frames, when the new
    // mask has certainly been seen.
    Step();
    Step();
    EXPECT_FALSE(s.symmetryPlaneFollows);
}

TEST_F(PaintRoomStep, SymmetryModeFourKeepsTheMaskAndZeroesThePlane) {
    auto& s = PaintRoom();
    s.symmetryMode = app::kSymmetryZ;
    Step();
    EXPECT_EQ(s.symmetryMask, 4);
    // Three different non-zero values, so each coordinate has to be cleared for the test to pass.
    s.symmetryPlane[0] = 1, s.symmetryPlane[1] = 2, s.symmetryPlane[2] = 3;
    s.symmetryMode = app::kSymmetryReset;
    Step();
    // Resetting moves the plane but leaves the mirrored axis as it was: the mask is still the 4
    // that the Z mode gave.
    EXPECT_EQ(s.symmetryMask, 4);
    EXPECT_EQ(s.symmetryPlane[0], 0.0f);
    EXPECT_EQ(s.symmetryPlane[1], 0.0f);
    EXPECT_EQ(s.symmetryPlane[2], 0.0f);
    s.symmetryMode = -1;
    Step();
    // An out-of-range mode does not keep the old mask either; it ends as 1.
    EXPECT_EQ(s.symmetryMask, 1);
}

TEST_F(PaintRoomStep, HintSelectionOrder) {
    // With no active tool, no faces and no voxels there is nothing to paint on, which is the case
    // for the welcome text.
    world.toolActive = false;
    world.faces = 0;
    Step();
    EXPECT_EQ(world.hint, "WELCOME");
    // Voxels alone end the welcome state although the face count is still 0. The material slot is
    // then checked before Shift and the default.
    world.voxels = true;
    world.materialSlot = true;
    Step();
    EXPECT_EQ(world.hint, "DEFAULT_MTL_HINT");
    world.materialSlot = false;
    // Shift stays down to the end of the test, so the next change of text is due to the lock
    // alone.
    devices.Press(16, true);
    Step();
    EXPECT_EQ(world.hint, "DEFAULT_SHIFT_HINT");
    // An armed straight-line lock turns Shift smoothing off.
    app::paintroom_hooks::Get().straightLineLockArmed = [] { return true; };
    Step();
    EXPECT_EQ(world.hint, "DEFAULT_HINT");
    // An active tool's own key replaces the text.
    world.toolActive = true;
    world.toolHint = "AIRBRUSH_HINT";
    Step();
    EXPECT_EQ(world.hint, "AIRBRUSH_HINT");
    // With "ShowHints" off only the tool's key is set.
    world.options["ShowHints"] = false;
    world.toolHint = nullptr;
    // Cleared by hand, because the step is expected to leave the text alone and the old key would
    // otherwise remain.
    world.hint.clear();
    Step();
    EXPECT_EQ(world.hint, "");
}

TEST_F(PaintRoomStep, PenPanelPartsAndPenShapeReset) {
    // Static so that the slot lambda can read it, and set again on each run because a static keeps
    // its value.
    static bool resetRequested;
    resetRequested = true;
    auto& p = app::paintroom_hooks::Get();
    p.penShapeResetRequested = [] { return resetRequested; };
    p.resetPenShape = [] { Rec("resetPenShape"); };
    p.toolSetsPenPanelParts = [] { Rec("toolParts"); };
    p.enableAllPenPanelParts = [] { Rec("allParts"); };
    Step();  // the tool takes pen shapes, stroke mode 0: no reset
    EXPECT_FALSE(Called("resetPenShape"));
    EXPECT_TRUE(Called("toolParts"));
    // The reset request was pending all along; only the stroke mode changed from 0 to 9, so that
    // is what lets it through.
    world.stroke = 9;
    world.calls.clear();
    Step();
    EXPECT_TRUE(Called("resetPenShape"));
    // Without an active tool nobody limits the pen panel, so all its parts are enabled.
    world.toolActive = false;
    world.calls.clear();
    Step();
    EXPECT_TRUE(Called("allParts"));
    EXPECT_FALSE(Called("toolParts"));
}

TEST_F(PaintRoomStep, IdleSleepAfter301ms) {
    Step();  // the idle clock starts here
    int sleeps = 0;
    // Three frames of 100 ms reach exactly 300 ms, and the single millisecond after the loop makes
    // the 301 that count as idle.
    for (int i = 0; i < 3; ++i) {
        world.calls.clear();
        Step(100);
        if (Called("sleep")) ++sleeps;
    }
    EXPECT_EQ(sleeps, 0);  // 300 ms: not yet
    world.calls.clear();
    Step(1);
    EXPECT_TRUE(Called("sleep"));
    world.calls.clear();
    // Once idle, the following frames sleep as well; sleeping does not restart the clock.
    Step();
    EXPECT_TRUE(Called("sleep"));

    // A 1-pixel move only counts while the cursor hit is valid.
    app::Frame().pointer[0] += 1;
    world.calls.clear();
    Step();
    EXPECT_TRUE(Called("sleep"));
    // The same one-pixel move now restarts the idle clock, because the cursor is over the model.
    world.hit = true;
    app::Frame().pointer[0] += 1;
    world.calls.clear();
    Step();
    EXPECT_FALSE(Called("sleep"));
    // A drag in progress keeps the frame awake.
    app::frame_hooks::Get().isDragging = [] { return true; };
    world.calls.clear();
    // 500 ms is well beyond the idle limit, so only the drag can prevent the sleep.
    Step(500);
    EXPECT_FALSE(Called("sleep"));
}

TEST_F(PaintRoomStep, HistoriesShiftAndTheStrokeFlagClears) {
    auto& s = PaintRoom();
    static int clears;
    clears = 0;
    app::paintroom_hooks::Get().clearSegmentPending = [] { ++clears; };
    s.strokeActive = true;
    devices.Press(1, true);
    Step();
    EXPECT_TRUE(s.strokeActive);
    EXPECT_TRUE(s.strokeActiveHistory[0]);
    EXPECT_EQ(clears, 0);
    devices.Press(1, false);
    Step();
    EXPECT_FALSE(s.strokeActive);
    // The history is shifted at the start of a frame and the flag is cleared later in it, so a
    // release shows in entry 0 one frame late. The next frame moves the two true values on to
    // entries 1 and 2.
    EXPECT_TRUE(s.strokeActiveHistory[0]);  // as it was when this frame began
    EXPECT_TRUE(s.strokeActiveHistory[1]);
    // The pending segment is cleared on every frame with the button up, not only on the release,
    // so the frame after this one makes it 2.
    EXPECT_EQ(clears, 1);
    Step();
    EXPECT_FALSE(s.strokeActiveHistory[0]);
    EXPECT_TRUE(s.strokeActiveHistory[2]);
    // The segment modes keep their pending points.
    world.stroke = 4;
    Step();
    // Still 2: the button is up in this frame too, but stroke mode 4 holds the clearing back.
    EXPECT_EQ(clears, 2);
    // A synthetic stroke keeps the flag with the button up.
    app::Frame().syntheticStroke = true;
    s.strokeActive = true;
    Step();
    EXPECT_TRUE(s.strokeActive);
}

TEST_F(PaintRoomStep, TextureFilteringAndWorkAreaClip) {
    render_testing::RecordingRenderer renderer;
    app::Frame().clientRect[2] = 800, app::Frame().clientRect[3] = 600;
    app::Frame().workViewport[0] = 100, app::Frame().workViewport[1] = 40;
    app::Frame().workViewport[2] = 600, app::Frame().workViewport[3] = 500;
    auto& p = app::paintroom_hooks::Get();
    p.renderTargetCount = [] { return 2; };
    // Target 0 has textures 1, 2 and 3, target 1 has 11 and 12. The -1 stands for an absent
    // texture and must be skipped, which leaves five.
    p.renderTargetTextures = [](int i, int out[3]) {
        out[0] = 10 * i + 1;
        out[1] = 10 * i + 2;
        out[2] = i == 0 ? 10 * i + 3 : -1;
    };
    Step();
    EXPECT_EQ(renderer.samplerStatesMade, 2);
    // Asking for the same settings again yields the same handle, so the comparison shows how the
    // point sampler was made. This call also adds one to the count of states.
    EXPECT_EQ(PaintRoom().samplers[app::kSamplerPoint],
              comms::cRender::CreateSamplerState(comms::FilterNearest, comms::WrapClamp, comms::WrapClamp,
                                                 comms::WrapClamp));
    const int point = PaintRoom().samplers[app::kSamplerPoint], linear = PaintRoom().samplers[app::kSamplerLinear];
    EXPECT_NE(point, linear);
    const std::vector<std::pair<int, int>> pointAll = {{1, point}, {2, point}, {3, point}, {11, point}, {12, point}};
    EXPECT_EQ(renderer.samplerStates, pointAll);
    // The clip rectangle counts y from the bottom of the client area.
    ASSERT_FALSE(renderer.scissors.empty());
    EXPECT_FLOAT_EQ(renderer.scissors.back().x0, 100);
    // The lower edge is 600 - (40 + 500) = 60 and the upper one 600 - 40 = 560; x needs no turning
    // and runs from 100 to 100 + 600.
    EXPECT_FLOAT_EQ(renderer.scissors.back().y0, 60);
    EXPECT_FLOAT_EQ(renderer.scissors.back().x1, 700);
    EXPECT_FLOAT_EQ(renderer.scissors.back().y1, 560);

    renderer.samplerStates.clear();
    world.options["VIEW_TEXTURE_FILTERING"] = true;
    Step();
    // Switching the filter must reuse the two samplers made on the first frame instead of creating
    // new ones.
    EXPECT_EQ(renderer.samplerStatesMade, 3);  // only the check above made another
    // All five textures are set again after the option changes, not just the first target's.
    ASSERT_EQ(renderer.samplerStates.size(), 5u);
    for (const auto& [texture, state] : renderer.samplerStates) EXPECT_EQ(state, linear) << texture;
}

}  // namespace
