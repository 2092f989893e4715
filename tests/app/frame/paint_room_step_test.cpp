// The paint-room stretch of the frame step against the real services: the
// application scene with a 4 x 4 quad model picked through an orthographic
// camera, the real tool registry with recording tools, the real options and
// pen values, the widget kit's hint root and the headless window's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "comms/widgets/viewer.h"
#include "paint/libraries/pen_library.h"
#include "paint/tools/frame_tools.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/pressure_curves.h"
#include "tests/app/frame_world.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"

namespace {

using app::PaintRoom;
using app_testing::FrameTool;
using app_testing::Log;
using comms::cVec3;

// The view: an orthographic camera looking down -z, 10 pixels per unit, so
// that the pointer (x, y) lies over the model point (x / 10, y / 10); the
// model covers the pixels 0..40.
class PaintRoomStep : public app_testing::FrameWorld {
protected:
    void SetUp() override {
        FrameWorld::SetUp();
        camera.params.orthographic = true;
        camera.params.orthoScale = 10;
        camera.params.eye = cVec3(kWidth * 0.05f, kHeight * 0.05f, 10);
        const float viewport[4] = {0, 0, float(kWidth), float(kHeight)};
        for (int i = 0; i < 4; ++i) camera.params.viewport[i] = viewport[i];
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
        app::Frame().clientRect[2] = float(kWidth), app::Frame().clientRect[3] = float(kHeight);
        app::SetPaintRoomRandomSource([] { return g_random; });
        PointerOverModel(true);
        // The paint room is the current one, whichever room the tabs an
        // earlier test built chose.
        room = ui::CurrentRoom();
        ui::SetCurrentRoomIndex(0);
    }
    void TearDown() override {
        ui::SetCurrentRoomIndex(room);
        FrameWorld::TearDown();
    }
    int room = 0;

    // The pointer over face 9 (the point 1.5, 2.5) or beside the model.
    static void PointerOverModel(bool over) {
        if (over)
            app::SetCursorOverride(true, 15, 25);
        else
            app::SetCursorOverride(true, 300, 300);
    }

    // One frame: keys taken into the snapshot, then the stretch.
    void Step(uint32_t ms = 16) {
        Advance(ms);
        app::RunPaintRoomStep();
    }
    static std::string Hint() { return ui::HintRoot() ? ui::HintRoot()->Hint : "(no root)"; }

    comms::cViewer camera;
    static int g_random;
};
int PaintRoomStep::g_random = 0;

TEST_F(PaintRoomStep, TheToolsDrawBeforeTheFramePicksTheModel) {
    // The tool's draw step sees the pick of the last frame; the pick of this
    // frame follows the stays-active tools' overlay.
    struct Drawing : FrameTool {
        using FrameTool::FrameTool;
        void RenderScene() override { Note(scene::AppScene.PenHit.Hit ? "render over the model" : "render"); }
    } painter(0.5f);
    FrameTool still(1.0f, true);
    paint::RegisterTool(&painter, "Painter");
    paint::RegisterTool(&still, "Still");
    MakeCurrent(painter);
    NoHit();
    app::Frame().clientRect[2] = 640, app::Frame().clientRect[3] = 480;
    Step();
    EXPECT_EQ(Log(), (std::vector<std::string>{"Painter.render", "Still.overlay"}));
    ASSERT_EQ(scene::AppScene.PenHit.Hit, 1);
    EXPECT_EQ(scene::AppScene.PenHit.Face, 2 * kQuads + 1);
    EXPECT_FLOAT_EQ(ui::InterfaceRoot()->Width, 640);  // the root follows the client rectangle
    Log().clear();
    Step();
    EXPECT_EQ(Log().front(), "Painter.render over the model");
}

TEST_F(PaintRoomStep, CursorKinds) {
    struct Case {
        bool over, caps, hide, faceHidden;
        int kind;
    } cases[] = {
        {false, false, false, false, app::kCursorNone}, {false, true, true, true, app::kCursorNone},
        {true, false, false, false, app::kCursorPen},   {true, true, false, false, app::kCursorHidden},
        {true, false, true, false, app::kCursorHidden}, {true, true, false, true, app::kCursorBlocked},
    };
    struct Hidden : FrameTool {
        using FrameTool::FrameTool;
        bool WorksOnHiddenFaces() override { return true; }
    } tool(0.5f);
    paint::RegisterTool(&tool, "Hidden");
    paint::AddOverlayTool(&tool);  // an overlay tool that works on hidden faces: the pick reaches them
    MakeCurrent(tool);
    int seen = 0;
    for (const Case& c : cases) {
        PointerOverModel(c.over);
        scene::AppScene.Faces[2 * kQuads + 1].Visible = c.faceHidden ? 0 : 1;
        ui::opt::HidePenConstantly = c.hide;
        devices.state[0x14] = c.caps ? 0x01 : 0;  // CapsLock counts while toggled on
        Step();
        EXPECT_EQ(PaintRoom().cursorKind, c.kind) << "case " << seen;
        ++seen;
    }
}

TEST_F(PaintRoomStep, ColourModesThroughTheStretch) {
    auto& s = PaintRoom();
    const float primary[4] = {1.0f, 0.5f, 0.25f, 1.0f}, secondary[4] = {0.0f, 0.2f, 0.4f, 1.0f};
    for (int i = 0; i < 4; ++i) ui::opt::GeneralPen.Color[i] = primary[i], ui::opt::GeneralPen.Color2[i] = secondary[i];

    paint::ColorChoice = 1;
    for (int r : {0, 16383, 16384, 32767}) {
        g_random = r;
        Step();
        const float* want = r < 16384 ? primary : secondary;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(paint::CurrentColor[i], want[i]) << r;
            EXPECT_FLOAT_EQ(s.current2[i], want[i]) << r;
        }
    }

    paint::ColorChoice = 2;
    g_random = 8192;  // t = 0.25
    Step();
    EXPECT_FLOAT_EQ(paint::CurrentColor[1], 0.5f * 0.25f + 0.2f * 0.75f);
    EXPECT_FLOAT_EQ(s.current2[2], 0.25f * 0.25f + 0.4f * 0.75f);

    // The stroke-distance mode keeps the colours while the stroke code gives
    // no distances.
    paint::ColorChoice = 3;
    paint::CurrentColor[0] = 0.9f;
    Step();
    EXPECT_FLOAT_EQ(paint::CurrentColor[0], 0.9f);

    // During a stroke the colour follows the mode, unless the pen keeps its
    // colour along the stroke.
    paint::ColorChoice = 0;
    s.strokeActive = true;
    devices.Press(1, true);
    paint::CurrentColor[0] = 0.3f;
    Step();
    EXPECT_FLOAT_EQ(paint::CurrentColor[0], 1.0f);
    pen.KeepColorAlongStroke = true;
    paint::CurrentColor[0] = 0.3f;
    Step();
    EXPECT_FLOAT_EQ(paint::CurrentColor[0], 0.3f);
    pen.KeepColorAlongStroke = false;
    s.strokeActive = false;
    devices.Press(1, false);
    Step();
    EXPECT_FLOAT_EQ(paint::CurrentColor[0], 1.0f);
    // Without a pen shape nothing is picked.
    paint::CurrentPen = nullptr;
    paint::CurrentColor[0] = 0.3f;
    Step();
    EXPECT_FLOAT_EQ(paint::CurrentColor[0], 0.3f);
}

TEST_F(PaintRoomStep, RadiusDepthLinkKeepsTheProduct) {
    ui::opt::GeneralPen.PenRadius = 5.0f;
    ui::opt::GeneralPen.DeepDegree = 0.5f;
    app::LinkPenDepthToRadius(true);  // the remembered values start at 5 and 0.5: no change
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.DeepDegree, 0.5f);
    ui::opt::GeneralPen.PenRadius = 10.0f;
    app::LinkPenDepthToRadius(true);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.DeepDegree, 0.25f);
    ui::opt::GeneralPen.PenRadius = 2.5f;
    app::LinkPenDepthToRadius(true);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.DeepDegree * 2.5f, 2.5f);
    // The stretch's toggle is off (no slider panel yet): the depth stays and
    // the new radius is remembered.
    ui::opt::GeneralPen.PenRadius = 5.0f;
    Step();
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.DeepDegree, 1.0f);
    EXPECT_FLOAT_EQ(PaintRoom().rememberedRadius, 5.0f);
}

// The tool switch: the tool left, then the tool entered (the pen settings
// kept per tool are stored for the one and applied for the other).
TEST_F(PaintRoomStep, ToolSwitchOrder) {
    FrameTool air(1.0f);
    paint::RegisterTool(&air, "Airbrush");
    paint::PressureCurve& radiusCurve = paint::GetPressureCurve(paint::kRadiusCurve);
    radiusCurve.points = {{0, 0, paint::kCurveEndPoint}, {1, 0.5f, paint::kCurveEndPoint}};
    radiusCurve.edited = true;
    paint::SetSelectedListPosition(1);  // the airbrush
    paint::StrokeMode = 3;
    Step();
    const auto from = std::find(Log().begin(), Log().end(), "Brush.leave");
    EXPECT_EQ(std::vector<std::string>(from, Log().end()),
              (std::vector<std::string>{"Brush.leave", "Airbrush.enter", "Airbrush.penPanel"}));
    EXPECT_FALSE(radiusCurve.edited);  // the curve edits are cleared
    float centre[3];
    ASSERT_TRUE(paint::ToolBoxCentre(centre));  // the focus box taken for the new tool
    EXPECT_FLOAT_EQ(centre[0], kQuads / 2.0f);
    // Neither setting uses an area operation: the stroke mode stays.
    EXPECT_EQ(paint::StrokeMode, 3);

    // Same tool again: nothing happens.
    Log().clear();
    Step();
    EXPECT_FALSE(Called("Airbrush.enter"));

    // Back to the brush.
    paint::SetSelectedListPosition(0);
    Log().clear();
    Step();
    EXPECT_TRUE(Called("Brush.enter"));
    EXPECT_EQ(paint::StrokeMode, 3);
}

TEST_F(PaintRoomStep, PickRequestsAreTakenOnceAndCtrlDropsThem) {
    auto& s = PaintRoom();
    s.pickRequest[app::kPickColor] = true;
    s.pickCountdown = 2;
    Step();
    EXPECT_TRUE(s.pickNow[app::kPickColor]);
    EXPECT_FALSE(s.pickRequest[app::kPickColor]);
    EXPECT_EQ(s.pickCountdown, 1);
    Step();
    EXPECT_FALSE(s.pickNow[app::kPickColor]);
    EXPECT_EQ(s.pickCountdown, 0);

    s.pickRequest[app::kPickColor] = s.pickRequest[app::kPickLayer] = true;
    s.pickCountdown = 3;  // only 2 and 1 count down
    devices.Press(17, true);
    Step();
    EXPECT_FALSE(s.pickNow[app::kPickColor]);
    EXPECT_FALSE(s.pickNow[app::kPickLayer]);
    EXPECT_FALSE(s.pickRequest[app::kPickColor]);
    EXPECT_EQ(s.pickCountdown, 3);
}

TEST_F(PaintRoomStep, TabMovesThePlaneOnlyWhenUnlockedAndAltIsQuiet) {
    auto& s = PaintRoom();
    paint::SymmetryMode = app::kSymmetryX;
    s.showSymmetryPlane = true;
    ui::opt::LockSymmetry = false;
    Step();  // the mask follows the menu
    devices.Press(0x09, true);
    Step();
    EXPECT_TRUE(s.symmetryPlaneFollows);

    ui::opt::LockSymmetry = true;
    for (int i = 0; i < 5; ++i) {
        Step(400);
        EXPECT_FALSE(s.symmetryPlaneFollows);
    }
    ui::opt::LockSymmetry = false;

    // Alt held, then 1500 ms of quiet before Tab works again.
    devices.Press(18, true);
    Step();
    EXPECT_FALSE(s.symmetryPlaneFollows);
    devices.Press(18, false);
    Step(1000);
    EXPECT_FALSE(s.symmetryPlaneFollows);
    Step(501);
    EXPECT_TRUE(s.symmetryPlaneFollows);

    // Tab moves the plane whatever the mask and whether or not it is shown.
    paint::SymmetryMode = app::kSymmetryNone;
    s.showSymmetryPlane = false;
    Step();
    Step();
    EXPECT_EQ(paint::SymmetryFlags, 0);
    EXPECT_TRUE(s.symmetryPlaneFollows);
}

// The menu's mode is the stroke engine's own, and the frame turns it into
// the mask that painting and sculpting mirror on.
TEST_F(PaintRoomStep, SymmetryModeFourKeepsTheMaskAndZeroesThePlane) {
    struct Case {
        int mode, maskBefore, mask;
    };
    const Case cases[] = {{app::kSymmetryNone, 4, 0}, {app::kSymmetryX, 0, 1}, {app::kSymmetryY, 5, 2},
                          {app::kSymmetryZ, 0, 4},    {-1, 6, 1},             {app::kSymmetryReset, 4, 4}};
    for (const Case& c : cases) {
        paint::SymmetryMode = c.mode;
        paint::SymmetryFlags = c.maskBefore;
        paint::SymmetryCentre = comms::cVec3(1, 2, 3);
        Step();
        EXPECT_EQ(paint::SymmetryFlags, c.mask) << c.mode;
        // Only the reset moves the plane back to the origin.
        EXPECT_EQ(paint::SymmetryCentre.x, c.mode == app::kSymmetryReset ? 0.0f : 1.0f) << c.mode;
        EXPECT_EQ(paint::SymmetryCentre.z, c.mode == app::kSymmetryReset ? 0.0f : 3.0f) << c.mode;
    }
}

TEST_F(PaintRoomStep, HintSelectionOrder) {
    ui::opt::ShowHints = true;
    brush.OnDeactivate();  // no tool active or selected
    paint::SetSelectedListPosition(99);
    scene::AppScene.Clear(true);
    Step();
    EXPECT_EQ(Hint(), "WELCOME");
    {
        // A voxel volume counts as something to paint on.
        voxel::VolumeObject* volume = new voxel::VolumeObject();
        voxel::VolumeList.Add(volume);
        Step();
        EXPECT_EQ(Hint(), "DEFAULT_HINT");
        devices.Press(16, true);
        Step();
        EXPECT_EQ(Hint(), "DEFAULT_SHIFT_HINT");
        // An armed straight-line lock turns Shift smoothing off.
        scene::ShiftDragState = 1;
        Step();
        EXPECT_EQ(Hint(), "DEFAULT_HINT");
        for (int i = 0; i < voxel::VolumeList.Count(); ++i)
            if (voxel::VolumeList[i] == volume) voxel::VolumeList.DeleteAt(i);
    }
    // An active tool's own key replaces the text.
    BuildModel();
    MakeCurrent(brush);
    brush.hint = "AIRBRUSH_HINT";
    Step();
    EXPECT_EQ(Hint(), "AIRBRUSH_HINT");
    // With "ShowHints" off only the tool's key is set.
    ui::opt::ShowHints = false;
    brush.hint = "";
    ui::HintRoot()->Hint.clear();
    Step();
    EXPECT_EQ(Hint(), "");
}

TEST_F(PaintRoomStep, IdleSleepAfter301ms) {
    PointerOverModel(false);
    Step();  // the idle clock starts here
    for (int i = 0; i < 3; ++i) Step(100);
    EXPECT_EQ(PaintRoom().idleSleeps, 0);  // 300 ms: not yet
    Step(1);
    EXPECT_EQ(PaintRoom().idleSleeps, 1);
    EXPECT_EQ(app::Frame().idlePauseMs, app::kIdlePauseMs);  // for the start of the next frame
    Step();
    EXPECT_EQ(PaintRoom().idleSleeps, 2);
    // A key tapped between two frames (handled by the widget kit) is activity.
    ui::Input().LastInputTick += 1;
    Step();
    EXPECT_EQ(PaintRoom().idleSleeps, 2);
    for (int i = 0; i < 3; ++i) Step(100);
    Step(1);
    EXPECT_EQ(PaintRoom().idleSleeps, 3);

    // A 1-pixel move only counts while the cursor hit is valid.
    app::Frame().pointer[0] += 1;
    Step();
    EXPECT_EQ(PaintRoom().idleSleeps, 4);
    PointerOverModel(true);
    app::Frame().pointer[0] += 1;
    Step();
    EXPECT_EQ(PaintRoom().idleSleeps, 4);
    // A drag in progress keeps the frame awake.
    ui::DraggedWidget() = ui::InterfaceRoot();
    Step(500);
    EXPECT_EQ(PaintRoom().idleSleeps, 4);
    ui::DraggedWidget() = nullptr;
}

TEST_F(PaintRoomStep, ARunOfLongFramesIsActivityOnlyOnce) {
    // Frames that each take 400 ms (a large model drawn by a slow device):
    // the first one counts as activity, the ones after it do not, so the
    // program comes to rest all the same.
    PointerOverModel(false);
    Step();
    int sleeps = PaintRoom().idleSleeps;
    auto longFrame = [&] {
        app::Frame().frameStartTick = app::Ticks();
        Step(400);
    };
    longFrame();
    EXPECT_EQ(PaintRoom().idleSleeps, sleeps);  // the first long frame: activity
    for (int i = 0; i < 3; ++i) longFrame();
    EXPECT_EQ(PaintRoom().idleSleeps, sleeps + 3);
    // A short frame between two long ones: the next long one counts again.
    Step();
    sleeps = PaintRoom().idleSleeps;
    longFrame();
    EXPECT_EQ(PaintRoom().idleSleeps, sleeps);
}

TEST_F(PaintRoomStep, WorkThatAsksForFramesKeepsTheProgramFromResting) {
    // A picture refining or a background job asks for every frame it needs:
    // no pause comes while it asks; once it stops, the program rests again.
    PointerOverModel(false);
    Step();
    const int sleeps = PaintRoom().idleSleeps;
    for (int i = 0; i < 5; ++i) {
        app::RequestNextFrame();
        Step(400);
    }
    EXPECT_EQ(PaintRoom().idleSleeps, sleeps);
    for (int i = 0; i < 3; ++i) Step(400);
    EXPECT_GT(PaintRoom().idleSleeps, sleeps);
}

TEST_F(PaintRoomStep, WorkAfterThePauseWasChosenStillGetsItsFrame) {
    // The throttle chooses the next frame's pause within the frame; work later
    // in the same frame (a model opened from the command line, a dialog's
    // answer) asks for a frame, and the pause already chosen is dropped.
    PointerOverModel(false);
    for (int i = 0; i < 8; ++i) Step(1000);
    ASSERT_GT(app::Frame().idlePauseMs, app::kIdlePauseMs);  // resting: a wait for input comes next
    app::RequestNextFrame();
    EXPECT_EQ(app::Frame().idlePauseMs, 0u);
}

TEST_F(PaintRoomStep, HistoriesShiftAndTheStrokeFlagClears) {
    auto& s = PaintRoom();
    s.strokeActive = true;
    devices.Press(1, true);
    Step();
    EXPECT_TRUE(s.strokeActive);
    EXPECT_TRUE(s.strokeActiveHistory[0]);
    devices.Press(1, false);
    Step();
    EXPECT_FALSE(s.strokeActive);
    EXPECT_TRUE(s.strokeActiveHistory[0]);  // as it was when this frame began
    EXPECT_TRUE(s.strokeActiveHistory[1]);
    Step();
    EXPECT_FALSE(s.strokeActiveHistory[0]);
    EXPECT_TRUE(s.strokeActiveHistory[2]);
    // A synthetic stroke keeps the flag with the button up.
    app::Frame().syntheticStroke = true;
    s.strokeActive = true;
    Step();
    EXPECT_TRUE(s.strokeActive);
}

TEST_F(PaintRoomStep, TextureFilteringAndWorkAreaClip) {
    app::Frame().clientRect[2] = 800, app::Frame().clientRect[3] = 600;
    app::Frame().workViewport[0] = 100, app::Frame().workViewport[1] = 40;
    app::Frame().workViewport[2] = 600, app::Frame().workViewport[3] = 500;
    // Two render targets of the scene: all three textures, and two of them.
    auto* first = new scene::MRenderTarget;
    first->Textures[0] = 1, first->Textures[1] = 2, first->Textures[2] = 3;
    auto* second = new scene::MRenderTarget;
    second->Textures[0] = 11, second->Textures[1] = 12;
    scene::AppScene.RenderTargets.Add(first);
    scene::AppScene.RenderTargets.Add(second);
    Step();
    EXPECT_EQ(PaintRoom().samplers[app::kSamplerPoint],
              comms::cRender::CreateSamplerState(comms::FilterNearest, comms::WrapClamp, comms::WrapClamp,
                                                 comms::WrapClamp));
    const int point = PaintRoom().samplers[app::kSamplerPoint], linear = PaintRoom().samplers[app::kSamplerLinear];
    EXPECT_NE(point, linear);
    // The room's own sampler choices (the frame of the work area gives its
    // skin textures theirs as well).
    auto roomStates = [&] {
        std::vector<std::pair<int, int>> out;
        for (const auto& p : renderer.samplerStates)
            if (p.second == point || p.second == linear) out.push_back(p);
        return out;
    };
    const std::vector<std::pair<int, int>> pointAll = {{1, point}, {2, point}, {3, point}, {11, point}, {12, point}};
    EXPECT_EQ(roomStates(), pointAll);
    // The clip rectangle counts y from the bottom of the client area.
    ASSERT_FALSE(renderer.scissors.empty());
    EXPECT_FLOAT_EQ(renderer.scissors.back().x0, 100);
    EXPECT_FLOAT_EQ(renderer.scissors.back().y0, 60);
    EXPECT_FLOAT_EQ(renderer.scissors.back().x1, 700);
    EXPECT_FLOAT_EQ(renderer.scissors.back().y1, 560);
    // The samplers are made once.
    renderer.samplerStates.clear();
    const int made = renderer.samplerStatesMade;
    Step();
    EXPECT_EQ(renderer.samplerStatesMade, made);
    EXPECT_EQ(roomStates(), pointAll);
    first->Textures[0] = first->Textures[1] = first->Textures[2] = -1;
    second->Textures[0] = second->Textures[1] = -1;
}

// Pens mixed into the stroke stay while the tool paints with the pens; a tool
// that keeps no pen of its own (the measure tool) and the source-polygon
// stroke have the mix dropped: the pen that was current lets its data go and
// the list's first pen is current again, its data loaded.
TEST_F(PaintRoomStep, AToolWithoutPensOfItsOwnDropsTheMixedPens) {
    struct CountingPen : paint::BasicPenShape {
        int loads = 0, frees = 0;
        void LoadItemData() override { ++loads; }
        void FreeItemData() override { ++frees; }
    };
    struct Case {
        bool keepsPen;
        int strokeMode;
        int mixed;
        bool dropped;
    } cases[] = {
        {true, 0, 2, false},   // a painting tool keeps the mix
        {false, 0, 2, true},   // a tool without pens drops it
        {true, 9, 2, true},    // so does the source-polygon stroke
        {false, 0, 1, false},  // one pen alone is no mix
    };
    FrameTool tool(0.5f);
    paint::RegisterTool(&tool, "Measure");
    MakeCurrent(tool);
    // The pens a library loaded earlier in the process step aside (the list
    // owns them; they come back afterwards).
    std::vector<paint::BasicPenShape*> loaded(paint::PenList.begin(), paint::PenList.end());
    paint::PenList.NValues = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keepsPen) + " mode " + std::to_string(c.strokeMode));
        CountingPen first, second, third;
        paint::PenList.Add(&first);
        paint::PenList.Add(&second);
        paint::PenList.Add(&third);
        paint::MixedPenList.Free();
        for (int i = 0; i < c.mixed; ++i) paint::MixedPenList.Add(1 + i);
        paint::CurrentPen = &third;
        paint::CurrentPenIndex = 2;
        tool.keepsSpecialPen = c.keepsPen;
        paint::StrokeMode = c.strokeMode;
        Step();
        if (c.dropped) {
            EXPECT_EQ(paint::CurrentPen, &first);
            EXPECT_EQ(paint::CurrentPenIndex, 0);
            EXPECT_EQ(paint::MixedPenList.Count(), 0);
            EXPECT_EQ(third.frees, 1);
            EXPECT_EQ(first.loads, 1);
        } else {
            EXPECT_EQ(paint::CurrentPen, &third);
            EXPECT_EQ(paint::MixedPenList.Count(), c.mixed);
            EXPECT_EQ(third.frees + first.loads, 0);
        }
        paint::CurrentPen = &pen;
        paint::MixedPenList.Free();
        paint::PenList.NValues = 0;
    }
    for (paint::BasicPenShape* p : loaded) paint::PenList.Add(p);
    paint::StrokeMode = 0;
}

}  // namespace
