#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "app/input/key_names.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/free_viewer.h"
#include "ui/options/nav_plugins.h"
#include "ui/options/navi_system.h"
#include "ui/options/navigation.h"
#include "ui/options/navigation_steps.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/material_overlay.h"
#include "paint/pens/pen_styles.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/navy_acceptor.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/panels/pen_options_bar.h"
#include "app/frame/paint_room_state.h"
#include "ui/panels/texture_editor.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/scene_panels.h"
#include "ui/commands/widget_state.h"
#include "ui/options/draw2d.h"
#include "ui/options/texture_view.h"

namespace {

using ui::NaviEvent;
using ui::NaviScheme;
using ui::NaviSystem;

std::vector<int> Parse(const char* text) {
    DynArray<int> codes;
    ui::ParseNaviKeys(text, codes);
    return std::vector<int>(codes.begin(), codes.end());
}

TEST(NavigationKeys, TextsParseToCodesAndUnknownNamesDrop) {
    const struct {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"CTRL+ALT", {17, 18}},      {"CTRL-ALT", {17, 18}},  {"Shift+RMB", {16, 2}},
        {"space", {32}},             {" ctrl ; mmb ", {17, 4}}, {"CTRL+NOSUCHKEY+LMB", {17, 1}},
        {"", {}},                    {"+++", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.codes) << c.text;
}

TEST(NavigationKeys, NamesOfTheTableRoundTrip) {
    for (int code = 1; code < 255; ++code) {
        const char* name = app::KeyNameFromCode(code);
        // Names made of a separator ("+", "-", ",", ".", ";") cannot be typed.
        if (!*name || std::string(name).find_first_of("+,.;- ") != std::string::npos) continue;
        std::string upper = name;
        for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        // A name the table holds only in mixed case ("Left") is not reached
        // once upper-cased; every other name gives its code back.
        if (app::KeyCodeByName(upper.c_str()) == 0) continue;
        EXPECT_EQ(Parse(name), std::vector<int>{app::KeyCodeByName(upper.c_str())}) << name;
        EXPECT_EQ(app::KeyCodeByName(upper.c_str()), app::KeyCodeByName(name)) << name;
    }
}

// The capture over scripted frames of held keys.
std::string Capture(const std::vector<std::vector<int>>& frames) {
    NaviEvent event;
    event.Keys.Set("OLD");
    ui::KeyCaptureArmed = false;
    for (const auto& held : frames)
        if (ui::CaptureKeysFrame(event, held.data(), int(held.size()))) break;
    return event.Keys.c_str();
}

TEST(NavigationCapture, KeysAreNamedInTheOrderFirstSeen) {
    // The click that opened the window is released first.
    EXPECT_EQ(Capture({{1}, {}, {2, 17}, {}}), "RMB+CTRL");
    EXPECT_EQ(Capture({{}, {17}, {17, 2}, {2}, {}}), "CTRL+RMB");
    EXPECT_EQ(Capture({{}, {17}, {27}}), "");     // Esc leaves the text empty
    EXPECT_EQ(Capture({{1}, {1}}), "OLD");          // never armed: nothing changed
    EXPECT_FALSE(ui::KeyCaptureArmed);
}

class NaviPresets : public ::testing::Test {
protected:
    void SetUp() override { ui::ClearNavigationEvents(); }
    void TearDown() override {
        ui::ClearNavigationEvents();
        std::remove(path.c_str());
    }
    NaviEvent* Add(const char* keys, int action) {
        NaviScheme().AddEvent();
        NaviEvent* e = NaviScheme().Events[0];
        e->Keys.Set(keys);
        e->ActionType = action;
        return e;
    }
    // One file per test: the tests run side by side as separate processes.
    std::string path = ::testing::TempDir() + "nav_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".Navigation";
};

TEST_F(NaviPresets, AddPutsTheNewestFirstAndDeleteKeepsTheEventAlive) {
    NaviEvent* first = Add("RMB", ui::kNaviRotate);
    NaviEvent* second = Add("MMB", ui::kNaviMoveScreen);
    ASSERT_EQ(NaviScheme().Events.Count(), 2);
    EXPECT_EQ(NaviScheme().Events[0], second);
    EXPECT_EQ(NaviScheme().Events[1], first);
    second->DelEvnt();
    ASSERT_EQ(NaviScheme().Events.Count(), 1);
    EXPECT_EQ(std::string(second->Keys.c_str()), "MMB");  // still alive until the next step
    EXPECT_EQ(ui::DeletedNaviEvents().Count(), 1);
    NaviEvent stray;
    stray.DelEvnt();  // not in the list: left alone
    EXPECT_EQ(NaviScheme().Events.Count(), 1);
    ui::ProcessNavigationEvents(0);
    EXPECT_EQ(ui::DeletedNaviEvents().Count(), 0);
}

TEST_F(NaviPresets, FileRoundTripDropsOnlyTheExactSpaceUvEvent) {
    Add("SPACE", ui::kNaviMoveUv);
    Add("space", ui::kNaviMoveUv);
    NaviEvent* e = Add("CTRL+RMB", ui::kNaviRotate);
    e->XScale = -2;
    e->InNaviZone = true;
    NaviScheme().NaviZoneWidth = 40;
    ASSERT_TRUE(NaviScheme().SaveXmlFile(path.c_str()));
    ui::ClearNavigationEvents();
    ASSERT_TRUE(ui::LoadNaviPresetFile(NaviScheme(), path.c_str()));
    ASSERT_EQ(NaviScheme().Events.Count(), 2);
    EXPECT_EQ(std::string(NaviScheme().Events[0]->Keys.c_str()), "CTRL+RMB");
    EXPECT_EQ(NaviScheme().Events[0]->ActionType, ui::kNaviRotate);
    EXPECT_FLOAT_EQ(NaviScheme().Events[0]->XScale, -2);
    EXPECT_TRUE(NaviScheme().Events[0]->InNaviZone);
    EXPECT_EQ(std::string(NaviScheme().Events[1]->Keys.c_str()), "space");
    EXPECT_EQ(NaviScheme().NaviZoneWidth, 40);
}

TEST_F(NaviPresets, HostileFileIsTamedOrRefused) {
    {
        std::ofstream f(path);
        f << "<NaviSystem><Events><NaviEvent><Keys>RMB</Keys><ActionType>NAVI_ROTATE</ActionType>"
             "<XScale>1e30</XScale><YScale>nan</YScale></NaviEvent></Events>"
             "<NaviZoneWidth>99999</NaviZoneWidth></NaviSystem>";
    }
    ui::LoadNaviPresetFile(NaviScheme(), path.c_str());
    ASSERT_EQ(NaviScheme().Events.Count(), 1);
    EXPECT_LE(NaviScheme().Events[0]->XScale, 4.0f);
    EXPECT_GE(NaviScheme().Events[0]->YScale, -4.0f);
    EXPECT_LE(NaviScheme().Events[0]->YScale, 4.0f);
    EXPECT_LE(NaviScheme().NaviZoneWidth, 128);
    {
        std::ofstream f(path);
        f << "not xml at all <<<";
    }
    EXPECT_FALSE(ui::LoadNaviPresetFile(NaviScheme(), path.c_str()));
    EXPECT_EQ(NaviScheme().Events.Count(), 0);
    EXPECT_FALSE(ui::LoadNaviPresetFile(NaviScheme(), "/no/such/file.Navigation"));
}

}  // namespace

namespace {

// Scripted input for the engine.
struct Script {
    std::vector<int> held;
    float x = 500, y = 400;
    bool over = false, ortho = false;
    float fps = 59;
};
Script g_in;

bool KeyDown(int c) { return std::find(g_in.held.begin(), g_in.held.end(), c) != g_in.held.end(); }
bool Pointer(float* x, float* y) {
    *x = g_in.x;
    *y = g_in.y;
    return true;
}
bool Over(float, float) { return g_in.over; }
bool Ortho() { return g_in.ortho; }
float Fps() { return g_in.fps; }
bool View(float r[4]) {
    r[0] = 0;
    r[1] = 0;
    r[2] = 1000;
    r[3] = 800;
    return true;
}

class NaviEngine : public NaviPresets {
protected:
    void SetUp() override {
        NaviPresets::SetUp();
        saved = ui::NavInputs();
        ui::NavInputs() = {&KeyDown, &Pointer, &Over, &Ortho, &Fps, &View};
        g_in = Script();
        ui::ResetNavigationState();
        NaviScheme().NaviZoneWidth = 64;
        // The tools other suites left registered would claim the buttons and
        // be the listed tool the frame switches to; the tests register their
        // own.
        paint::ResetToolRegistryForTests();
    }
    void TearDown() override {
        paint::ResetToolRegistryForTests();
        ui::ResetNavigationState();
        ui::NavInputs() = saved;
        NaviPresets::TearDown();
    }
    // Releases everything at the pointer, then presses the codes.
    bool Press(std::vector<int> codes, int code) {
        g_in.held.clear();
        ui::ProcessNavigationEvents(0);
        g_in.held = codes;
        return ui::ProcessNavigationEvents(code);
    }
    ui::NavigationInputs saved;
};

TEST_F(NaviEngine, MoreCodesWinLaterWinsTiesModifiersMustMatch) {
    // Events are added at the front: the last added has index 0.
    Add("RMB", ui::kNaviRotate);                // index 3 at the end
    Add("SHIFT+RMB", ui::kNaviMoveScreen);      // 2
    Add("MMB", ui::kNaviScale);                 // 1
    Add("MMB", ui::kNaviRoll);                  // 0
    EXPECT_TRUE(Press({16, 2}, 2));
    EXPECT_EQ(ui::NavActionIndex(), 2);  // two codes beat one
    EXPECT_TRUE(Press({4}, 4));
    EXPECT_EQ(ui::NavActionIndex(), 1);  // equal counts: the later one
    EXPECT_FALSE(Press({17, 4}, 4));     // Ctrl held: no event without 17
    EXPECT_EQ(ui::NavActionIndex(), -1);
    // A button held from before starts nothing: a fresh press is needed.
    EXPECT_TRUE(Press({2}, 2));
    NaviScheme().activeEvent = -1;
    EXPECT_FALSE(ui::ProcessNavigationEvents(2));
    EXPECT_EQ(ui::NavActionIndex(), -1);
}

TEST_F(NaviEngine, ContextDecidesActivation) {
    NaviEvent* e = Add("SHIFT+RMB", ui::kNaviMoveScreen);
    e->OutsideObject = false;  // inside the object only
    g_in.over = false;
    EXPECT_FALSE(Press({16, 2}, 2));
    g_in.over = true;
    EXPECT_TRUE(Press({16, 2}, 2));
    EXPECT_EQ(NaviScheme().Events[0]->codes.Count(), 2);  // parsed once and kept
    // The zone: 10 px in from the right edge is in it, the centre not.
    e->InsideObject = false;
    e->InNaviZone = true;
    g_in.over = false;
    g_in.x = 990;
    EXPECT_TRUE(Press({16, 2}, 2));
    g_in.x = 500;
    EXPECT_FALSE(Press({16, 2}, 2));
    EXPECT_TRUE(ui::InNavigationZone(990, 400));
    EXPECT_FALSE(ui::InNavigationZone(500, 400));
    // Outside the view rectangle nothing starts.
    e->OutsideObject = true;
    g_in.x = 1500;
    EXPECT_FALSE(Press({16, 2}, 2));
    // Orthographic only.
    g_in.x = 500;
    e->InPerspective = false;
    EXPECT_FALSE(Press({16, 2}, 2));
    g_in.ortho = true;
    EXPECT_TRUE(Press({16, 2}, 2));
}

TEST_F(NaviEngine, APressTakenByAWidgetStartsNothingUntilReleased) {
    Add("RMB", ui::kNaviRotate);
    g_in.held.clear();
    ui::ProcessNavigationEvents(0);
    g_in.held = {2};
    ui::NavigationButtonTakenByInterface(2);  // a widget took the press
    ui::ProcessNavigationEvents(0);           // the next move
    EXPECT_EQ(ui::NavActionIndex(), -1);
    EXPECT_TRUE(Press({2}, 2));  // released and pressed again
}

TEST_F(NaviEngine, NotStrictKeepsGoingOnAnyCodeAndShrinkingListEndsIt) {
    NaviEvent* e = Add("CTRL+RMB", ui::kNaviMoveScreen);
    e->NotStrict = true;
    EXPECT_TRUE(Press({17, 2}, 2));
    g_in.held = {2};  // Ctrl let go: a relaxed event stays
    ui::ProcessNavigationEvents(0);
    EXPECT_EQ(ui::NavActionIndex(), 0);
    ui::ClearNavigationEvents();
    Add("MMB", ui::kNaviMoveScreen);
    NaviScheme().activeEvent = 5;  // the list shrank under the index
    ui::ProcessNavigationEvents(0);
    EXPECT_EQ(ui::NavActionIndex(), -1);
}

// The pattern bindings act only while a pattern is edited, and then on the
// pattern the pattern target names.
TEST_F(NaviEngine, PatternBindingsMoveOnlyTheEditedPattern) {
    const int savedTarget = paint::NavyTarget;
    const int savedMask = paint::CurrentMaskIndex, savedMaterial = paint::CurrentPenStyleIndex;
    for (auto* t : {&paint::MaterialPattern, &paint::MaskPattern}) t->Offset = comms::cVec3(0, 0, 0);
    Add("CTRL+RMB", ui::kNaviMoveMtl);
    paint::NavyTarget = 1;
    paint::CurrentMaskIndex = paint::CurrentPenStyleIndex = 0;
    EXPECT_FALSE(Press({17, 2}, 2));  // no material, no mask: nothing is edited
    EXPECT_EQ(ui::NavActionIndex(), -1);
    paint::CurrentMaskIndex = 1;
    // While a left press adjusts the mask, the overlay has the input.
    ui::NavInputs().patternEditBusy = [] { return true; };
    EXPECT_FALSE(Press({17, 2}, 2));
    ui::NavInputs().patternEditBusy = nullptr;
    EXPECT_TRUE(Press({17, 2}, 2));
    g_in.x += 6;
    g_in.y += 4;
    ui::ProcessNavigationEvents(0);
    EXPECT_NE(paint::MaskPattern.Offset.x, 0.0f);
    EXPECT_NE(paint::MaskPattern.Offset.y, 0.0f);
    EXPECT_EQ(paint::MaterialPattern.Offset.x, 0.0f);  // not the edited one
    paint::NavyTarget = savedTarget;
    paint::CurrentMaskIndex = savedMask, paint::CurrentPenStyleIndex = savedMaterial;
    for (auto* t : {&paint::MaterialPattern, &paint::MaskPattern}) t->Offset = comms::cVec3(0, 0, 0);
}

// The pen tweaks keep their values within range however far the pointer
// goes, and leave the pen alone where the pen has no size on screen.
// A camera and a 200 x 200 screen for the pen tweaks; the pen's hit is put
// back afterwards.
struct TweakView {
    TweakView() {
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
        projection.width = projection.height = 200;
        paint::SetScreenProjectionOverride(&projection);
    }
    ~TweakView() {
        scene::AppScene.PenHit = savedHit;
        paint::SetScreenProjectionOverride(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
    }
    comms::cFreeViewer camera;
    paint::ScreenProjection projection;
    const scene::SurfacePick savedHit = scene::AppScene.PenHit;
};

TEST_F(NaviEngine, PenTweaksStayWithinTheirRanges) {
    TweakView view;
    float savedRadius = 1;
    paint::GetPenParam("GeneralPen::PenRadius", &savedRadius);
    const struct {
        int action;
        float moveX;
        bool pivot;
        float radius;
    } cases[] = {
        {ui::kNaviTweakRadius, 1e6f, true, 300},      {ui::kNaviTweakRadius, -1e6f, true, 0.1f},
        {ui::kNaviTweakPenParams, 1e6f, true, 500},   {ui::kNaviTweakPenParams, -1e6f, true, 0.001f},
        {ui::kNaviTweakRadius, 1e6f, false, 10},  // no pivot: no screen radius, no change
    };
    for (const auto& c : cases) {
        ui::ClearNavigationEvents();
        ui::ResetNavigationState();
        Add("SHIFT+RMB", c.action);
        paint::SetPenParam("GeneralPen::PenRadius", 10);
        scene::AppScene.PenHit.Hit = c.pivot ? 1 : 0;
        scene::AppScene.PenHit.Point = comms::cVec3(0, 0, 0);
        g_in.x = 500;
        ASSERT_TRUE(Press({16, 2}, 2)) << c.action;
        g_in.x = 500 + c.moveX;
        ui::ProcessNavigationEvents(0);
        float radius = 0;
        paint::GetPenParam("GeneralPen::PenRadius", &radius);
        EXPECT_NEAR(radius, c.radius, c.radius * 1e-4f) << c.action << " " << c.moveX;
    }
    paint::SetPenParam("GeneralPen::PenRadius", savedRadius);
}

// The pen-parameter tweak moved up or down acts as the depth tweak: with
// Shift held it changes the smoothing and leaves the depth where it began.
TEST_F(NaviEngine, AnUpDownPenParameterTweakWithShiftChangesTheSmoothing) {
    TweakView view;
    float savedDepth = 0.5f;
    paint::GetPenParam("GeneralPen::DeepDegree", &savedDepth);
    const float savedSmooth = paint::SmoothDegree;
    const struct {
        std::vector<int> keys;
        float moveY;
        float depth, smooth;
    } cases[] = {
        {{16, 2}, 1e6f, 0.7f, 0.0f},  // Shift: the smoothing, the depth stays
        {{16, 2}, -1e6f, 0.7f, 1.0f},
    };
    for (const auto& c : cases) {
        ui::ClearNavigationEvents();
        ui::ResetNavigationState();
        Add("SHIFT+RMB", ui::kNaviTweakPenParams);
        paint::SetPenParam("GeneralPen::DeepDegree", 0.7f);
        paint::SmoothDegree = 0.4f;
        scene::AppScene.PenHit.Hit = 1;
        scene::AppScene.PenHit.Point = comms::cVec3(0, 0, 0);
        g_in.x = 500;
        const float y0 = g_in.y;
        ASSERT_TRUE(Press(c.keys, 2));
        g_in.y = y0 + c.moveY;
        ui::ProcessNavigationEvents(0);
        g_in.y = y0;
        float depth = 0;
        paint::GetPenParam("GeneralPen::DeepDegree", &depth);
        EXPECT_FLOAT_EQ(depth, c.depth) << c.moveY;
        EXPECT_FLOAT_EQ(paint::SmoothDegree, c.smooth) << c.moveY;
    }
    paint::SetPenParam("GeneralPen::DeepDegree", savedDepth);
    paint::SmoothDegree = savedSmooth;
}

// The pen-parameter tweak moved sideways changes the radius; with the depth
// locked to the radius, radius times depth stays as it began.
TEST_F(NaviEngine, ASidewaysPenParameterTweakKeepsALockedDepthPerRadius) {
    TweakView view;
    float savedRadius = 1, savedDepth = 0.5f;
    paint::GetPenParam("GeneralPen::PenRadius", &savedRadius);
    paint::GetPenParam("GeneralPen::DeepDegree", &savedDepth);
    const bool savedLock = ui::DepthLock;
    const struct {
        bool locked;
        float depth;
    } cases[] = {
        {false, 0.7f},
        {true, 0.7f * 10 / 500},  // the radius runs to its 500 bound
    };
    for (const auto& c : cases) {
        ui::ClearNavigationEvents();
        ui::ResetNavigationState();
        Add("SHIFT+RMB", ui::kNaviTweakPenParams);
        ui::DepthLock = c.locked;
        paint::SetPenParam("GeneralPen::PenRadius", 10);
        paint::SetPenParam("GeneralPen::DeepDegree", 0.7f);
        scene::AppScene.PenHit.Hit = 1;
        scene::AppScene.PenHit.Point = comms::cVec3(0, 0, 0);
        g_in.x = 500;
        ASSERT_TRUE(Press({16, 2}, 2));
        g_in.x = 500 + 1e6f;
        ui::ProcessNavigationEvents(0);
        // The frame's own radius/depth link runs after the event.
        app::LinkPenDepthToRadius(c.locked);
        float radius = 0, depth = 0;
        paint::GetPenParam("GeneralPen::PenRadius", &radius);
        paint::GetPenParam("GeneralPen::DeepDegree", &depth);
        EXPECT_FLOAT_EQ(radius, 500) << c.locked;
        EXPECT_NEAR(depth, c.depth, 1e-5f) << c.locked;
    }
    ui::DepthLock = savedLock;
    paint::SetPenParam("GeneralPen::PenRadius", savedRadius);
    paint::SetPenParam("GeneralPen::DeepDegree", savedDepth);
}

// While a pen-parameter tweak runs, every pick (the view's and the texture
// view's) answers where the tweak began; after the release the picks are
// their own again.
TEST_F(NaviEngine, APenTweakKeepsThePickWhereItBegan) {
    TweakView view;
    scene::AppScene.PenHit.Hit = 1;
    scene::AppScene.PenHit.Face = 7;
    scene::AppScene.PenHit.Point = comms::cVec3(1, 2, 3);
    Add("SHIFT+RMB", ui::kNaviTweakPenParams);
    g_in.x = 500;
    ASSERT_TRUE(Press({16, 2}, 2));
    scene::SurfacePick pick;
    pick.Hit = 1;
    pick.Face = 9;
    ui::ApplyPenModePick(pick);
    EXPECT_EQ(pick.Face, 7);
    EXPECT_EQ(pick.Point, comms::cVec3(1, 2, 3));
    g_in.held.clear();
    ui::ProcessNavigationEvents(0);
    pick.Face = 9;
    ui::ApplyPenModePick(pick);
    EXPECT_EQ(pick.Face, 9);
}

// A press in the texture editor steers its view: the camera stays.
TEST_F(NaviEngine, APressInTheTextureEditorPansOrZoomsItsView) {
    comms::cFreeViewer camera;
    camera.UpdateCamera();
    comms::cRender::SetCurrentCamera(&camera);
    ui::TextureEditorView& view = ui::TextureEditor();
    const ui::TextureEditorView savedView = view;
    view.Rect[0] = 100, view.Rect[1] = 100, view.Rect[2] = 300, view.Rect[3] = 300;
    view.TexWidth = view.TexHeight = 512;
    const struct {
        int action;
        std::vector<int> keys;
        bool zooms;
    } cases[] = {
        {ui::kNaviMoveScreen, {2}, false}, {ui::kNaviRotate, {2}, false}, {ui::kNaviScale, {2}, true},
        {ui::kNaviFov, {2}, true},         {ui::kNaviZb, {2}, true},      {ui::kNaviZb, {18, 2}, false},
    };
    for (const auto& c : cases) {
        ui::ClearNavigationEvents();
        ui::ResetNavigationState();
        Add(c.keys.size() == 2 ? "ALT+RMB" : "RMB", c.action);
        view.Zoom = 1, view.PanU = view.PanV = 0;
        const comms::cVec3 centre = camera.centre, forward = camera.forward;
        const float fov = camera.params.fov;
        g_in.x = 200, g_in.y = 200;
        ASSERT_TRUE(Press(c.keys, 2)) << c.action;
        g_in.x += 20, g_in.y += 10;
        ui::ProcessNavigationEvents(0);
        EXPECT_EQ(view.Zoom != 1, c.zooms) << c.action;
        EXPECT_EQ(view.PanU != 0 || view.PanV != 0, !c.zooms) << c.action;
        if (!c.zooms) {  // the texture follows the pointer right and down
            EXPECT_LT(view.PanU, 0) << c.action;
            EXPECT_LT(view.PanV, 0) << c.action;
        }
        EXPECT_EQ(camera.centre, centre) << c.action;
        EXPECT_EQ(camera.forward, forward) << c.action;
        EXPECT_EQ(camera.params.fov, fov) << c.action;
    }
    view = savedView;
    comms::cRender::SetCurrentCamera(nullptr);
}

// A tool with chosen navigation permissions, active while on.
class PermissionTool : public paint::BasicTool {
public:
    bool IsActive() override { return on; }
    bool AllowsPenGestures() override { return overObject; }
    bool AllowsRightDragGesture() override { return offObject; }
    bool AllowsKind4Gesture() override { return middle; }
    bool IsPointerOverHandle() override { return handle; }
    bool on = false, overObject = true, offObject = true, middle = true, handle = false;
};

// Registered again on each use: another suite may have emptied the registry
// (a tool already there is left alone).
PermissionTool& TestTool() {
    static PermissionTool* tool = new PermissionTool;  // tools live for the run
    paint::RegisterTool(tool, "NAVI_PERMISSION_TEST");
    return *tool;
}

TEST_F(NaviEngine, TheActiveToolsPermissionsDecideWhichBindingsStart) {
    PermissionTool& tool = TestTool();
    tool.on = true;
    const struct {
        const char* keys;
        int action;
        std::vector<int> held;
        bool over, inZone;
        bool overObject, offObject, middle;
        bool starts;
    } cases[] = {
        {"RMB", ui::kNaviRotate, {2}, true, false, false, true, true, false},    // over the object: refused
        {"RMB", ui::kNaviRotate, {2}, false, false, false, true, true, true},    // off it: allowed
        {"RMB", ui::kNaviRotate, {2}, false, false, true, false, true, false},   // off it: refused
        {"RMB", ui::kNaviRotate, {2}, false, true, true, false, true, true},     // the zone overrides
        {"RMB", ui::kNaviTweakRadius, {2}, false, false, true, false, true, true},  // the radius tweak too
        {"MMB", ui::kNaviMoveScreen, {4}, false, false, true, true, false, false},
        {"LMB+RMB", ui::kNaviMoveScreen, {1, 2}, false, false, true, true, false, false},
        {"CTRL+MMB", ui::kNaviScale, {17, 4}, false, false, true, true, false, true},  // two codes: not middle alone
        {"SHIFT+RMB", ui::kNaviTweakDepth, {16, 2}, true, false, false, true, true, false},  // tweaks need it
    };
    for (const auto& c : cases) {
        ui::ClearNavigationEvents();
        ui::ResetNavigationState();
        NaviEvent* e = Add(c.keys, c.action);
        e->InNaviZone = true;
        tool.overObject = c.overObject, tool.offObject = c.offObject, tool.middle = c.middle;
        g_in.over = c.over;
        g_in.x = c.inZone ? 990 : 500;
        Press(c.held, c.held.back());
        EXPECT_EQ(ui::NavActionIndex() == 0, c.starts) << c.keys << " " << c.action;
    }
    tool.on = false;
}

// The shipped bindings, under a tool that lets the pointer navigate over the
// model: the right button turns the view, the middle button moves it, Ctrl
// with the middle button zooms, and Shift with the right button changes the
// pen radius (the one-button rotation tried first in the same press does not
// count as the interface holding the input).
TEST_F(NaviEngine, TheShippedBindingsTurnMoveZoomAndTweakTheRadius) {
    PermissionTool& tool = TestTool();
    tool.on = true;
    tool.overObject = tool.offObject = tool.middle = true;
    ui::ClearNavigationEvents();
    ASSERT_TRUE(NaviScheme().LoadXmlFile(QUIL_SHIPPED_DATA_DIR "NavigationPresets/Quillom.navigation"));
    const struct {
        std::vector<int> held;
        int code;
        int action;
    } cases[] = {
        {{2}, 2, ui::kNaviRotate},
        {{4}, 4, ui::kNaviMoveScreen},
        {{17, 4}, 4, ui::kNaviScale},
        {{16, 2}, 2, ui::kNaviTweakRadius},
    };
    for (bool over : {true, false}) {
        g_in.over = over;
        g_in.x = 500;
        for (const auto& c : cases) {
            ui::ResetNavigationState();
            EXPECT_TRUE(Press(c.held, c.code)) << c.action << " over " << over;
            const int index = ui::NavActionIndex();
            ASSERT_GE(index, 0) << c.action << " over " << over;
            EXPECT_EQ(int(NaviScheme().Events[index]->ActionType), c.action) << "over " << over;
        }
    }
    g_in.held.clear();
    ui::ProcessNavigationEvents(0);
    tool.on = false;
}

// A binding of the left button alone waits while the button is a tool's:
// the current tool's handle under the pointer, another tool's in the view, a
// point pick waiting for the press, or a tool switch the frame is about to
// make. In the zone none of them holds it back.
TEST_F(NaviEngine, TheLeftButtonAloneStaysWithTheToolsThatClaimIt) {
    PermissionTool& tool = TestTool();
    static PermissionTool* beside = [] {
        auto* t = new PermissionTool;  // stays in the view beside the current tool
        t->staysActive = true;
        return t;
    }();
    paint::RegisterTool(beside, "NAVI_BESIDE_TEST");
    paint::PendingPointPick pick;
    const struct {
        const char* what;
        bool ownHandle, besideHandle, pickWaits, switchPending, inZone;
        bool starts;
    } cases[] = {
        {"nothing claims it", false, false, false, false, false, true},
        {"own handle", true, false, false, false, false, false},
        {"handle of a tool beside", false, true, false, false, false, false},
        {"point pick", false, false, true, false, false, false},
        {"tool switch", false, false, false, true, false, false},
        {"own handle, in the zone", true, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        ui::ClearNavigationEvents();
        ui::ResetNavigationState();
        NaviEvent* e = Add("LMB", ui::kNaviRotate);
        e->InNaviZone = true;
        tool.on = !c.switchPending;  // nothing current: the frame enters the listed tool
        tool.handle = c.ownHandle;
        beside->handle = c.besideHandle;
        paint::SetPendingPointPick(c.pickWaits ? &pick : nullptr);
        EXPECT_EQ(paint::ToolChangePending(), c.switchPending) << c.what;
        g_in.x = c.inZone ? 990 : 500;
        Press({1}, 1);
        EXPECT_EQ(ui::NavActionIndex() == 0, c.starts) << c.what;
    }
    paint::SetPendingPointPick(nullptr);
    tool.on = tool.handle = beside->handle = false;
}

TEST_F(NaviEngine, KeyboardOnlyEventActsOnceAndAsksForTheRepeat) {
    Add("F", ui::kNaviMoveScreen);
    g_in.held = {70};
    EXPECT_TRUE(ui::ProcessNavigationEvents(70));
    EXPECT_TRUE(ui::NavigationRepeatPending());
    EXPECT_EQ(ui::NavActionIndex(), -1);  // ended after its step
    g_in.held.clear();
    ui::ProcessNavigationEvents(0);
    EXPECT_FALSE(ui::NavigationRepeatPending());
}

}  // namespace

namespace {

TEST(NavigationHandles, LightStaysWithinItsRanges) {
    float light[3] = {0, 0, 1};
    for (float delta : {1e6f, -1e6f, 0.0f}) {
        ui::AdjustLightBrightness(light, delta);
        const float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
        EXPECT_GE(length, 0.1f - 1e-5f);
        EXPECT_LE(length, 2.0f + 1e-5f);
    }
    float dir[3] = {0, 0, 1.5f};
    ui::MoveLight(dir, 5000, -3000);  // far beyond: z kept up, length kept
    EXPECT_GE(dir[2] / 1.5f, 0.29f);
    EXPECT_NEAR(std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1.5f, 1e-4f);
}

TEST(NavigationHandles, ValueTextsShowOnlyDuringTheirDrag) {
    EXPECT_STREQ(ui::NavigationLabelText(106), "");
    ui::NavigationButton(6);  // the ambient drag
    EXPECT_STRNE(ui::NavigationLabelText(106), "");
    EXPECT_STREQ(ui::NavigationLabelText(105), "");
    ui::EndNavyDrag();
    EXPECT_STREQ(ui::NavigationLabelText(106), "");
}

// What a handle row's drags reach.
struct RecordingTarget : paint::NavyAcceptor {
    void Rotate(float, float, float a) override { angle += a; }
    void Move(float dx, float dy) override {
        moveX += dx;
        moveY += dy;
    }
    void Scale(float, float, float fx, float fy) override {
        scaleX = fx;
        scaleY = fy;
    }
    void Reset() override { ++resets; }
    float angle = 0, moveX = 0, moveY = 0, scaleX = 1, scaleY = 1;
    int resets = 0;
};

TEST(NavigationHandles, AHandleRowDrivesItsTarget) {
    ui::BaseWidget row;
    RecordingTarget target;
    ui::BuildNaviButtons(&row, 0, 0, 20, &target, "R", "M", "S", true);
    ASSERT_EQ(row.Children.size(), 4u);
    for (const ui::BaseWidget* handle : row.Children)  // a scrolled panel lets the press through
        EXPECT_TRUE(handle->State2 & ui::kState2NoDragScroll);
    // Move first: its step gives the drag's speed factor.
    row.Children[1]->SendEvent(ui::kEventLeftDown);
    ASSERT_TRUE(ui::NavyDragStep(10, 4));
    const float c = -target.moveX / 10;
    EXPECT_GT(c, 0);
    EXPECT_FLOAT_EQ(target.moveY, 4 * c);
    row.Children[0]->SendEvent(ui::kEventLeftDown);
    ui::NavyDragStep(10, 4);
    EXPECT_FLOAT_EQ(target.angle, 10 * c / 100);
    row.Children[2]->SendEvent(ui::kEventLeftDown);
    ui::NavyDragStep(10, 4);
    EXPECT_FLOAT_EQ(target.scaleX, 10 * c / 100 + 1);
    EXPECT_FLOAT_EQ(target.scaleY, target.scaleX);
    ui::EndNavyDrag();
    // The fourth centres the target at once, without a drag.
    row.Children[3]->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(target.resets, 1);
    EXPECT_EQ(ui::NavyHandleMode(), 0);
    // The aspect drag stretches one way and squeezes the other.
    ui::NavigationButton(8, &target);
    ui::NavyDragStep(10, 0);
    EXPECT_FLOAT_EQ(target.scaleX, 0.9f);
    EXPECT_FLOAT_EQ(target.scaleY, 1.1f);
    ui::EndNavyDrag();
    // Only the handles with a hint are built.
    ui::BaseWidget picture;
    ui::BuildNaviButtons(&picture, 0, 0, 18, &target, nullptr, "", "", false);
    EXPECT_EQ(picture.Children.size(), 2u);
}

TEST(NavigationHandles, APatternDragMovesBothPatternsWhenBothAreEdited) {
    const int savedTarget = paint::NavyTarget;
    for (int target : {0, 2}) {
        paint::NavyTarget = target;
        for (auto* t : {&paint::MaterialPattern, &paint::MaskPattern}) t->Offset = comms::cVec3(0, 0, 0);
        ui::NavigationButton(1, &paint::MaterialPattern);
        ui::NavyDragStep(8, 0);
        ui::EndNavyDrag();
        EXPECT_NE(paint::MaterialPattern.Offset.x, 0.0f) << target;
        EXPECT_EQ(paint::MaskPattern.Offset.x != 0.0f, target == 2) << target;
    }
    for (auto* t : {&paint::MaterialPattern, &paint::MaskPattern}) t->Offset = comms::cVec3(0, 0, 0);
    paint::NavyTarget = savedTarget;
}

// With the pen on the tablet the cursor cannot be held at the handle: the
// drag follows the pointer, at twice the speed; the navigator's handles go at
// half of either.
bool g_penTouching = false;

TEST(NavigationHandles, APenOnTheTabletDragsFasterAndTheNavigatorSlower) {
    const auto savedPen = hooks::Get().getPenState;
    hooks::Get().getPenState = [](int*, bool* touching, bool*) {
        if (touching) *touching = g_penTouching;
    };
    RecordingTarget target;
    auto speed = [&](bool touching, int code) {
        g_penTouching = touching;
        target.moveX = 0;
        ui::NavigationButton(code, &target);
        ui::NavyDragStep(10, 0);
        ui::EndNavyDrag();
        return -target.moveX / 10;
    };
    const struct {
        bool touching;
        int code;
        float speed;
    } cases[] = {{false, 1, 1}, {true, 1, 2}, {false, 257, 0.5f}, {true, 257, 1}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(speed(c.touching, c.code), c.speed) << c.touching << " " << c.code;
    hooks::Get().getPenState = savedPen;
    g_penTouching = false;
}

// The view hit test: the area the docks leave to the 3D view with nothing of
// the interface over it, or the shown texture editor wherever it lies.
TEST(NavigationHandles, ThePointerIsInTheViewOnlyWhereNothingCoversIt) {
    ui::BaseWidget root, bar, area, modal, panel;
    root.Children.push_back(&bar);
    bar.ScreenX = 100, bar.ScreenY = 50, bar.Width = 800, bar.Height = 28;  // the top bar
    area.ScreenX = 100, area.ScreenY = 50, area.Width = 800, area.Height = 700;
    bar.State = modal.State = ui::kStateVisible;
    modal.Flags |= ui::kFlagModal;
    modal.Width = modal.Height = 100;
    const float savedRect[4] = {ui::TextureEditor().Rect[0], ui::TextureEditor().Rect[1], ui::TextureEditor().Rect[2],
                                ui::TextureEditor().Rect[3]};
    ui::BaseWidget* const savedRoot = ui::InterfaceRoot();
    ui::BaseWidget* const savedArea = ui::CentralDockSpace();
    ui::BaseWidget* const savedPanel = ui::TextureEditorPanel();
    ui::BaseWidget* const savedMain = ui::MainWindowWidget();
    ui::InterfaceRoot() = &root;
    ui::CentralDockSpace() = &area;
    ui::MainWindowWidget() = nullptr;
    ui::TextureEditorPanel() = &panel;
    const float editor[4] = {0, 300, 90, 90};  // left of the 3D view's area
    std::copy(editor, editor + 4, ui::TextureEditor().Rect);
    const struct {
        const char* what;
        float x, y;
        bool popup, editorShown;
        bool in;
    } cases[] = {
        {"the view's middle", 500, 400, false, false, true},
        {"its far corner, edges included", 900, 750, false, false, true},
        {"beside the area, over a dock", 50, 400, false, false, false},
        {"under the top bar", 500, 60, false, false, false},
        {"with a pop-up open", 500, 400, true, false, false},
        {"in the shown texture editor", 40, 340, false, true, true},
        {"where the hidden editor was", 40, 340, false, false, false},
    };
    for (const auto& c : cases) {
        if (c.popup) ui::TopLevelWidgets().push_back(&modal);
        panel.State = c.editorShown ? ui::kStateVisible : 0;
        EXPECT_EQ(ui::IsPointInView(c.x, c.y), c.in) << c.what;
        if (c.popup) ui::TopLevelWidgets().pop_back();
    }
    ui::InterfaceRoot() = savedRoot;
    ui::CentralDockSpace() = savedArea;
    ui::TextureEditorPanel() = savedPanel;
    ui::MainWindowWidget() = savedMain;
    std::copy(savedRect, savedRect + 4, ui::TextureEditor().Rect);
    root.Children.clear();
}

// While the material keeps to one tile its tile turns and scales about its
// own centre: the window point under the tile's centre stays there. Without
// tiling the pivot is the view's centre and that point moves off it.
TEST(NavigationHandles, TheTiledMaterialTurnsAndScalesAboutItsOwnCentre) {
    const bool savedTiling = paint::TileControl;
    const int savedTarget = paint::NavyTarget;
    const comms::cMat4 savedPlacement = paint::MaterialPattern.ScreenToPattern;
    const ui::WidgetRect savedView = ui::GetViewRect();
    ui::SetViewRect({0, 0, 1000, 800});
    paint::NavyTarget = 0;
    // A tile of 100 pixels whose centre lies at (300, 200), away from the
    // view's centre.
    const comms::cMat4 placement = comms::cMat4::TranslationXYZ(-300, -200, 0) *
                                   comms::cMat4::ScalingXYZ(0.01f, 0.01f, 1) *
                                   comms::cMat4::TranslationXYZ(0.5f, 0.5f, 0);
    const struct {
        const char* what;
        int code;
    } drags[] = {{"rotate", 0}, {"scale", 2}, {"aspect", 8}};
    for (const auto& d : drags)
        for (bool tiling : {true, false}) {
            paint::TileControl = tiling;
            paint::MaterialPattern.ScreenToPattern = placement;
            ui::NavigationButton(d.code, &paint::MaterialPattern);
            ui::NavyDragStep(10, 0);
            ui::EndNavyDrag();
            const comms::cVec4 uv = comms::cVec4(300, 200, 0, 1) * paint::MaterialPattern.ScreenToPattern;
            const bool kept = std::fabs(uv.x - 0.5f) < 1e-4f && std::fabs(uv.y - 0.5f) < 1e-4f;
            EXPECT_EQ(kept, tiling) << d.what << " " << uv.x << ", " << uv.y;
        }
    paint::MaterialPattern.ScreenToPattern = savedPlacement;
    paint::TileControl = savedTiling;
    paint::NavyTarget = savedTarget;
    ui::SetViewRect(savedView);
}

}  // namespace

namespace {

// The current camera is a real orbiting viewer.
class NavCamera : public ::testing::Test {
protected:
    void SetUp() override {
        camera.params.viewport[2] = 800;
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
        ui::ClearNavigationDevices();
    }
    void TearDown() override {
        ui::ClearNavigationDevices();
        comms::cRender::SetCurrentCamera(nullptr);
    }
    comms::cFreeViewer camera;
};

QuilNavVec3 g_t;
QuilNavVec4 g_r;
std::vector<int> g_calls;
void Init() {}
QuilNavVec3 T1(bool) { return g_t; }
QuilNavVec4 R1(bool) {
    g_calls.push_back(1);
    return g_r;
}
QuilNavVec4 R2(bool) {
    g_calls.push_back(2);
    return g_r;
}

TEST_F(NavCamera, FieldOfViewStaysWithinItsRange) {
    ui::AdjustFieldOfView(-1e6f);
    EXPECT_FLOAT_EQ(camera.params.fov, 179);
    ui::AdjustFieldOfView(1e6f);
    EXPECT_FLOAT_EQ(camera.params.fov, 1);
    ui::NavigationButton(32);  // the right click on the button
    EXPECT_FLOAT_EQ(camera.params.fov, 50);
}

TEST_F(NavCamera, DevicesMoveTheCameraOnlyWithRealMotion) {
    const comms::cVec3 startCentre = camera.centre;
    const comms::cVec3 startForward = camera.forward;
    ui::AddNavigationDevice({&Init, &R1, &T1});
    ui::AddNavigationDevice({&Init, &R2, &T1});
    const struct {
        QuilNavVec3 t;
        QuilNavVec4 r;
        bool moves;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0, 0}, false},           // nothing
        {{0, 0, 0}, {0, 0, 0, 3}, false},           // angle without an axis
        {{NAN, 0, 0}, {0, 1, 0, 1}, false},         // not a number: ignored
        {{0, 0, 0}, {0, 1e30f, 0, INFINITY}, false},
        {{0, 0, 2}, {0, 0, 0, 0}, true},            // along the view
    };
    for (const auto& c : cases) {
        camera.centre = startCentre;
        camera.UpdateFromOrbit();
        g_t = c.t;
        g_r = c.r;
        g_calls.clear();
        ui::PollNavPlugins();
        EXPECT_EQ(g_calls, (std::vector<int>{1, 2}));  // both, in order
        const bool moved = (camera.centre - startCentre).Length() > 1e-5f ||
                           (camera.forward - startForward).Length() > 1e-5f;
        EXPECT_EQ(moved, c.moves) << c.t.x << " " << c.r.w;
    }
}

TEST_F(NavCamera, LoaderTakesCompleteLibrariesInNameOrder) {
    EXPECT_EQ(ui::LoadNavPluginsFrom("/no/such/folder/"), 0);
    EXPECT_EQ(ui::LoadNavPluginsFrom(QUIL_NAV_DEVICE_DIR), 1);  // the incomplete one is passed over
    ASSERT_EQ(ui::NavigationDeviceCount(), 1);
    const comms::cVec3 forward = camera.forward;
    ui::PollNavPlugins();
    EXPECT_GT((camera.forward - forward).Length() + (camera.up - comms::cVec3(0, 1, 0)).Length(), 1e-4f);
}

TEST(TextureViewNavigation, ScreenUVAndTexelsMapBackAndForth) {
    ui::TextureEditorView& view = ui::TextureEditor();
    const ui::TextureEditorView savedView = view;
    view.Rect[0] = view.OriginX = 40, view.Rect[1] = view.OriginY = 30, view.Rect[2] = 256, view.Rect[3] = 256;
    view.TexWidth = 1024, view.TexHeight = 512;
    ui::ResetTextureEditorView();
    float x = 0, y = 0;
    ui::TextureEditorTextureToView(0, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-4f);  // reset: the texture's left edge at the view's
    const struct {
        float zoom, panU, panV;
    } views[] = {{4, 0, 0}, {0.25f, 0.3f, -0.2f}, {37, -5, 9}};
    for (const auto& c : views) {
        view.Zoom = c.zoom, view.PanU = c.panU, view.PanV = c.panV;
        for (const float p : {0.0f, 0.25f, 0.9f}) {
            float u = p, v = 1 - p;
            ui::UVToScreen(u, v);
            ui::ScreenToUV(u, v);
            EXPECT_NEAR(u, p, 1e-4f);
            EXPECT_NEAR(v, 1 - p, 1e-4f);
            float tx = p * 1024, ty = p * 512;
            ui::TexelToScreen(tx, ty);
            ui::ScreenToTexel(tx, ty);
            EXPECT_NEAR(tx, p * 1024, 0.05f);
            EXPECT_NEAR(ty, p * 512, 0.05f);
        }
    }
    view = savedView;
}

TEST(TextureViewNavigation, TheLockCarriesThePensPatternsAlong) {
    ui::TextureEditorView& view = ui::TextureEditor();
    const ui::TextureEditorView savedView = view;
    const int savedLock = ui::LockScaleState;
    view.Rect[0] = 100, view.Rect[1] = 50, view.Rect[2] = 400, view.Rect[3] = 300;
    for (int lock : {0, 1}) {
        ui::LockScaleState = lock;
        paint::TexturePatternTransform* patterns[2] = {&paint::MaterialPattern, &paint::MaskPattern};
        for (auto* t : patterns) {
            t->ScaleFactor = 1;
            t->Offset = comms::cVec3(0, 0, 0);
            t->ScreenToPattern = comms::cMat4::Identity;
        }
        const float zoom = view.Zoom;
        ui::ZoomTextureView(0, 200);  // factor e
        EXPECT_NEAR(view.Zoom, zoom * std::exp(1.0f), 1e-4f);
        ui::PanTextureView(7, -3);
        for (auto* t : patterns) {
            EXPECT_NEAR(t->ScaleFactor, lock ? std::exp(1.0f) : 1.0f, 1e-4f) << lock;
            EXPECT_FLOAT_EQ(t->Offset.x, lock ? -7.0f : 0.0f) << lock;
            EXPECT_FLOAT_EQ(t->Offset.y, lock ? 3.0f : 0.0f) << lock;
        }
    }
    ui::LockScaleState = savedLock;
    view = savedView;
}

}  // namespace

namespace {

// Each item of the view menu turns the camera to its own side (the name the
// status line shows for that direction) and frames the model, wherever the
// pivot was left.
TEST_F(NavCamera, EachStandardViewShowsItsSideAndFramesTheModel) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    for (int i = 0; i < 3; ++i) s.AddVertex(40.0f + float(i) * 4, -7.0f + float(i % 2) * 5, 12.0f + float(i) * 2);
    for (int i = 0; i < 3; ++i) s.AddFaceCorner(0, s.AddCorner(scene::FaceCorner{uint32_t(i)}));
    ASSERT_GT(s.Faces.Count(), 0);
    const float k = s.DisplayScale;
    const comms::cVec3 middle = (s.Bounds.min + s.Bounds.max) * (0.5f * k);
    // With the keypad key the menu shows beside each item: the viewer's own
    // key turns the camera to the same side.
    const struct {
        int code;
        const char* key;
        int pad;
    } cases[] = {{1, "VIEW_FRONT", comms::keys::kNumPad2}, {2, "VIEW_BACK", comms::keys::kNumPad8},
                 {3, "VIEW_LEFT", comms::keys::kNumPad4},  {4, "VIEW_RIGHT", comms::keys::kNumPad6},
                 {5, "VIEW_TOP", comms::keys::kNumPad7},   {6, "VIEW_BOTTOM", comms::keys::kNumPad1}};
    const char* const statusKeys[6] = {"VIEW_TOP", "VIEW_BOTTOM", "VIEW_BACK", "VIEW_FRONT", "VIEW_RIGHT", "VIEW_LEFT"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A pivot far from the model, as a pick elsewhere leaves it.
        camera.SetPivot(comms::cVec3(-300, 250, 90));
        ui::SetStandardView(c.code);
        const float dir[3] = {camera.forward.x, camera.forward.y, camera.forward.z};
        const int axis = app::AxisViewIndex(dir);
        ASSERT_GE(axis, 0);
        EXPECT_STREQ(statusKeys[axis], c.key);
        // The model's middle lies on the line of sight.
        const comms::cVec3 toModel = middle - camera.params.eye;
        EXPECT_GT(toModel.Dot(camera.forward), 0);
        EXPECT_NEAR(toModel.Dot(camera.right), 0, 1e-2f * toModel.Length());
        EXPECT_NEAR(toModel.Dot(camera.up), 0, 1e-2f * toModel.Length());
        ui::SetStandardView(c.code == 1 ? 2 : 1);  // away first
        ASSERT_TRUE(camera.OnKeyDown(c.pad));
        const float byKey[3] = {camera.forward.x, camera.forward.y, camera.forward.z};
        const int keyAxis = app::AxisViewIndex(byKey);
        ASSERT_GE(keyAxis, 0);
        EXPECT_STREQ(statusKeys[keyAxis], c.key) << "by its keypad key";
    }
    s.Clear(false);
}

}  // namespace
