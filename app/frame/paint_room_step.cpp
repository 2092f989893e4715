// The paint-room stretch of the frame step: scene refresh and tool drawing,
// the cursor pick and the cursor kind, held-key pen adjustment, viewport
// texture filtering, the radius/depth link, tool switching, the input
// snapshot, the paint colours, hints and pen panel parts, the symmetry mask,
// the idle throttle and the tablet keep-alive.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup/app_main.h"
#include "io/exchange/external_editor.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "app/input/pen_tablet.h"
#include "app/services/memory.h"
#include "comms/core/automation.h"
#include "comms/core/geometry.h"
#include "comms/core/input.h"
#include "comms/io/paint_caches.h"
#include "comms/core/sound.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/tools/frame_tools.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/paint_receiver.h"
#include "paint/layers/layers.h"
#include "paint/pens/paint_modulation.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/pressure_curves.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_presets.h"
#include "paint/tools/tool_registry.h"
#include "platform/win32/window.h"
#include "scene/draw/scene_overlay.h"
#include "scene/model/app_frame.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/input_routing.h"
#include "scene/draw/scene_render.h"
#include "scene/picks/scene_widget.h"
#include "ui/commands/uv_set_choice.h"
#include "ui/options/app_options.h"
#include "ui/kit/skin_draw.h"
#include "ui/menus/interface.h"
#include "ui/options/navigation.h"
#include "ui/options/navigation_steps.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/render/debug_overlay.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/render/voxel_frame.h"
#include "voxel/core/volume.h"
#include "ui/options/presets.h"

namespace app {

namespace {

// Virtual-key codes read by the stretch.
constexpr int kKeyLeftButton = 1, kKeyTab = 0x09, kKeyCapsLock = 0x14, kKeyEscape = 0x1B;

// The stroke mode of "DRAW_BY_SRC_POLY".
constexpr int kStrokeModeSourcePolygon = 9;

// Skin element of the work area's frame.
constexpr int kWorkAreaFrameElement = -26;

const char* const kPenRadiusParam = "GeneralPen::PenRadius";
const char* const kPenDepthParam = "GeneralPen::DeepDegree";

bool NonEmpty(const char* s) { return s && *s; }

int DefaultRandom() { return std::rand() & 0x7FFF; }
int (*g_random)() = DefaultRandom;

bool CursorHit(float point[3]) { return scene::CursorHitPoint(point); }

// ---- scene refresh and tool drawing ----

void SceneRefreshAndToolDrawing() {
    FrameState& f = Frame();
    PaintRoomState& s = PaintRoom();
    const float root[4] = {f.clientRect[0], f.clientRect[1], f.clientRect[2], f.clientRect[3]};
    ui::SetInterfaceRootRect(root);
    scene::RefreshPaintModel();

    // The pen shapes have no work of their own to do each frame: a shape is
    // a depth and colour profile whose data the library loads when it
    // becomes current and frees when it leaves (paint/pens/pen_shape.h).

    // The work viewport counts y from the top of the client area; the
    // renderer's clip rectangle counts it from the bottom.
    const float* w = f.workViewport;
    if (w[2] > 0 && w[3] > 0) {
        const float height = f.clientRect[3] - f.clientRect[1];
        comms::cRender::SetScissorRect(comms::cBounds2(w[0], height - (w[1] + w[3]), w[0] + w[2], height - w[1]));
    }

    // The adjustment preview draws the model in place of the tool's draw step.
    if (!voxel::ModalPreviewOpen() && !paint::DrawAdjustPreview()) paint::GetActiveTool()->RenderScene();
    // The current flat receiver draws over the scene (the reference pictures' walls).
    if (paint::ActivePaintReceiver) paint::ActivePaintReceiver->Draw();
    // The voxel tool draws the overlay with its surfaces, when their frame is
    // drawn anew.
    if (paint::GetActiveTool() != static_cast<paint::BasicTool*>(&voxel::GetVoxelTool())) scene::DrawSceneOverlay();
    paint::StaysActiveDrawOverlay();
    voxel::DrawVoxelDebugOverlay();

    {
        const float frame[4] = {w[0], w[1] + 1.0f, w[2] + 2.0f, w[3]};
        const float uv[4] = {0, 0, 1, 1};
        ui::DrawSkinElement(frame, kWorkAreaFrameElement, uv);
    }

    scene::PickAtCursorForFrame();

    const int room = ui::CurrentRoom();
    if (!s.roomTaken) {
        s.roomTaken = true;
        s.room = room;
    }
    if (room != s.room && paint::AnyToolActive()) {
        ui::MarkTopBarToolWidgets();
        s.room = room;
        paint::FillPenPanel();
        paint::LayoutPenPanel();
    }
    // The stroke code works on the paint model again (a face pass over
    // another scene points it elsewhere for its run).
    scene::CurrentPaintScene = &scene::AppScene;
}

// ---- cursor ----

void ChooseCursor() {
    PaintRoomState& s = PaintRoom();
    float hit[3];
    int kind = kCursorNone;
    // Over a flat receiver's picture the pen is over what it paints.
    const bool over = paint::ActivePaintReceiver ? !paint::ActivePaintReceiver->IsCursorOutside() : CursorHit(hit);
    if (over) {
        kind = kCursorPen;
        if (IsKeyPressed(kKeyCapsLock) || ui::opt::HidePenConstantly) kind = kCursorHidden;
        if (paint::CurrentLayerHidden() || scene::CursorFaceHidden()) kind = kCursorBlocked;
    }
    s.cursorKind = kind;
    ui::SetCursorKind(kind);
}

// ---- texture filtering ----

void TextureFiltering() {
    PaintRoomState& s = PaintRoom();
    if (!comms::cRender::GetRenderer()) return;
    if (s.samplersGeneration != comms::cRender::RendererGeneration()) {
        s.samplersGeneration = comms::cRender::RendererGeneration();
        s.samplers[kSamplerPoint] = comms::cRender::CreateSamplerState(comms::FilterNearest, comms::WrapClamp,
                                                                      comms::WrapClamp, comms::WrapClamp);
        s.samplers[kSamplerLinear] = comms::cRender::CreateSamplerState(comms::FilterLinear, comms::WrapClamp,
                                                                       comms::WrapClamp, comms::WrapClamp);
    }
    const int count = scene::AppScene.RenderTargets.NValues;
    if (count <= 0) return;
    const bool linear = ui::ViewTextureFiltering;
    const int sampler = s.samplers[linear ? kSamplerLinear : kSamplerPoint];
    for (int i = 0; i < count; ++i) {
        int textures[3] = {-1, -1, -1};
        scene::RenderTargetTextures(i, textures);
        for (int t : textures)
            if (t >= 0) comms::cRender::SetTextureSampler(t, sampler);
    }
}

}  // namespace

// ---- radius and depth link ----

void LinkPenDepthToRadius(bool linked) {
    PaintRoomState& s = PaintRoom();
    float radius = s.rememberedRadius, depth = s.rememberedDepth;
    const bool haveRadius = paint::GetPenParam(kPenRadiusParam, &radius);
    const bool haveDepth = paint::GetPenParam(kPenDepthParam, &depth);
    if (haveRadius && haveDepth && linked && radius != s.rememberedRadius && radius != 0) {
        depth *= s.rememberedRadius / radius;
        paint::SetPenParam(kPenDepthParam, depth);
    }
    if (haveRadius) s.rememberedRadius = radius;
    if (haveDepth) s.rememberedDepth = depth;
}

namespace {

// ---- tool switching ----

void SwitchTool() {
    const char* requested = paint::RequestedToolName();
    if (!NonEmpty(requested)) return;
    const char* active = paint::GetActiveTool()->name.c_str();
    const std::string next = requested;
    const std::string previous = active ? active : "";
    if (next == previous) return;

    if (ui::HasMainDockSpace()) ui::RemoveToolParamPanels();

    ui::SaveToolPreset(previous.c_str());
    ui::MarkTopBarToolWidgets();
    paint::ClearPressureCurveEdits();
    paint::GetActiveTool()->OnDeactivate();

    // The area and stroke modes survive a preset that uses no area operation
    // when the old settings used none either.
    const int oldArea = paint::AreaOperationMode, oldStroke = paint::StrokeMode;
    ui::ApplyToolPreset(next.c_str());
    const int newArea = paint::AreaOperationMode;
    if (oldArea == 0 && newArea == 0) {
        paint::AreaOperationMode = oldArea;
        paint::StrokeMode = oldStroke;
    }
    paint::EnterToolByName(next.c_str());

    paint::TakeFocusBox(paint::GetActiveTool());
    paint::RebuildToolPanel();
    paint::FillPenPanel();
    paint::LayoutPenPanel();
}

// ---- input snapshot ----

void InputSnapshot() {
    PaintRoomState& s = PaintRoom();
    const uint32_t now = Ticks();
    s.uiCaptures = IsUiCapturingInput();
    s.invertActive = paint::IsInvertActive();
    s.strokeActiveSnapshot = s.strokeActive;
    if (IsKeyPressed(kKeyEscape)) paint::SegmentClicks = 0;

    const bool ctrl = IsCtrlPressed();
    for (int i = 0; i < kPickRequests; ++i) {
        s.pickNow[i] = s.pickRequest[i] && !ctrl;
        s.pickRequest[i] = false;
    }
    if (s.pickCountdown == 1 || s.pickCountdown == 2) --s.pickCountdown;

    if (!s.altTaken) {
        s.altTaken = true;
        s.lastAltPress = now - 10000;
    }
    const bool alt = IsAltPressed();
    if (alt) s.lastAltPress = now;
    s.symmetryPlaneFollows =
        !ui::opt::LockSymmetry && IsKeyPressed(kKeyTab) && !alt && now - s.lastAltPress > kAltQuietMs;

    scene::SyncTexelStoreLayers();
}

// ---- paint colour ----

void PaintColour() {
    PaintRoomState& s = PaintRoom();
    const paint::BasicPenShape* shape = paint::CurrentPen;
    if (!shape) return;
    // A pen that keeps its colour along the stroke lets no colour change
    // within one.
    if (s.strokeActive && shape->KeepColorAlongStroke) return;
    int random = 0;
    float d1 = 0, d2 = 0, radius = 0;
    const int mode = paint::ColorChoice;
    switch (mode) {
    case kColorModeOneOf:
    case kColorModeRandomBlend: random = g_random(); break;
    case kColorModeStrokeDistance:
        paint::StrokeDistances(&d1, &d2);
        paint::GetPenParam(kPenRadiusParam, &radius);
        break;
    default: break;
    }
    const ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    PickPaintColors(mode, pen.Color, pen.Color2, random, d1, d2, radius, paint::CurrentColor, s.current2);
}

// ---- hints and pen panel parts ----

void HintsAndPanelParts() {
    PaintRoomState& s = PaintRoom();
    if (ui::opt::ShowHints) {
        const char* key = "DEFAULT_HINT";
        if (scene::AppScene.Faces.NValues == 0 && !voxel::VoxelVolumeExists())
            key = "WELCOME";
        else if (paint::PenMaterialSlotActive())
            key = "DEFAULT_MTL_HINT";
        else if (s.shiftSmoothing)
            key = "DEFAULT_SHIFT_HINT";
        ui::SetHintRootText(key);
    }
    if (paint::AnyToolActive()) {
        const char* toolKey = paint::GetActiveTool()->GetWorkHintKey();
        if (NonEmpty(toolKey))
            ui::SetHintRootText(toolKey);
        // A tool that keeps no pen of its own, and the source-polygon
        // stroke, paint with no pens mixed into the stroke: while a mix is
        // pending it is dropped and the list's first pen comes back.
        if ((paint::StrokeMode == kStrokeModeSourcePolygon || !paint::GetActiveTool()->KeepsSpecialPen()) &&
            paint::CurrentPen && paint::MixedPenCount() > 1)
            paint::ResetPenShapes();
        paint::SetPenPanelParts(false);
    } else {
        paint::SetPenPanelParts(true);
    }
}

// ---- symmetry ----

// The mirror mask follows the menu's mode. Both are the stroke engine's, so
// the paint stroke, the voxel brush and the retopology mesh mirror on what
// the menu chose.
void SymmetryFromMenu() {
    paint::SymmetryFlags = SymmetryMask(paint::SymmetryMode, paint::SymmetryFlags);
    if (paint::SymmetryMode == kSymmetryReset) paint::SymmetryCentre = paint::SymmetryDefaultCentre;
}

// ---- idle throttle ----

// A key, mouse button or pad button held: someone is at the controls.
bool AnyKeyHeld() { return comms::cInput::IsAnyKeyDown(); }

}  // namespace

void RequestNextFrame() {
    FrameState& f = Frame();
    f.frameRequested = true;
    // A pause the throttle chose earlier in this frame, before the work that
    // asks, is not taken: what the work changed is drawn before any rest.
    f.idlePauseMs = 0;
}

uint32_t RestWakeMs(uint32_t now) {
    uint32_t wake = AutosaveWakeMs(now);
    // The watch looks at the files every 300 ms.
    if (io::ExternalEditorsOpen()) wake = std::min<uint32_t>(wake, 300);
    return wake;
}

void RunIdleThrottle() {
    FrameState& f = Frame();
    PaintRoomState& s = PaintRoom();
    float camera[3] = {0, 0, 0};
    if (comms::cViewer* c = comms::cRender::GetCurrentCamera())
        camera[0] = c->params.eye.x, camera[1] = c->params.eye.y, camera[2] = c->params.eye.z;
    float hit[3];
    const bool hitValid = CursorHit(hit);
    // Work that needs every frame: a drag, a stroke (also a scripted one), a
    // benchmark run.
    const bool busy = ui::DraggedWidget() != nullptr || s.strokeActive || f.syntheticStroke ||
                      comms::Automation().runningBenchmark;
    const bool transition = ui::CameraTransitionRecent();
    const uint32_t now = Ticks();
    // Input handled since the last frame (a key tapped, a click), a message
    // that ended the last pause and a long frame are activity: what follows
    // them may take a few frames.
    const uint32_t inputTick = ui::Input().LastInputTick;
    const bool heavyFrame = f.frameStartTick != 0 && now - f.frameStartTick > kBusyFrameMs;
    f.frameStartTick = 0;
    // Only the first of a run of long frames: a model that takes long to
    // draw would otherwise keep the program awake for good.
    const bool heavyStart = heavyFrame && !f.lastFrameHeavy;
    f.lastFrameHeavy = heavyFrame;
    const bool inputSeen =
        AnyKeyHeld() || inputTick != s.lastInputTick || f.idleWoken || heavyStart || f.frameRequested;
    s.lastInputTick = inputTick;
    f.idleWoken = false;
    f.frameRequested = false;
    // The heap keeps what the frames free (KeepFreedHeapForReuse); it goes
    // back to the system once each time the program comes to a long rest.
    static bool heapReturned = false;
    if (!IdleShouldSleep(s.idle, now, f.pointer, camera, hitValid, busy, transition, inputSeen)) {
        heapReturned = false;
        return;
    }
    ++s.idleSleeps;
    f.idlePauseMs = IdlePauseMs(s.idle, now);
    if (f.idlePauseMs > kIdlePauseMs && !heapReturned) {
        heapReturned = true;
        ReturnFreedHeap();
    }
    if (f.idlePauseMs > kIdlePauseMs) f.idlePauseMs = std::max(std::min(f.idlePauseMs, RestWakeMs(now)), kIdlePauseMs);
}

namespace {

// ---- end of the stretch ----

void EndOfStretch() {
    FrameState& f = Frame();
    PaintRoomState& s = PaintRoom();
    paint::UpdateMaterialMaskAdjust();
    if (comms::cViewer* c = comms::cRender::GetCurrentCamera()) {
        const comms::cVec3* axes[3] = {&c->right, &c->up, &c->forward};
        for (int i = 0; i < 3; ++i) {
            s.cameraAxes[i][0] = axes[i]->x;
            s.cameraAxes[i][1] = axes[i]->y;
            s.cameraAxes[i][2] = axes[i]->z;
        }
    }
    for (int i = kStrokeHistoryFrames - 1; i > 0; --i) {
        s.strokeActiveHistory[i] = s.strokeActiveHistory[i - 1];
        s.penDownHistory[i] = s.penDownHistory[i - 1];
        s.rightButtonHistory[i] = s.rightButtonHistory[i - 1];
    }
    s.strokeActiveHistory[0] = s.strokeActive;
    s.penDownHistory[0] = f.penDown;
    s.rightButtonHistory[0] = f.buttons[1];
    if (!f.syntheticStroke && !IsKeyPressed(kKeyLeftButton)) s.strokeActive = false;
    const int mode = paint::StrokeMode;
    if (mode != 4 && mode != 5 && !s.strokeActive) paint::ClearSegmentPending();
    comms::ClearPenSampleCache();
    paint::PreviewBudget = 0;
}

}  // namespace

void SetPaintRoomRandomSource(int (*source)()) { g_random = source ? source : DefaultRandom; }

void RunPaintRoomStep() {
    PaintRoomState& s = PaintRoom();
    SceneRefreshAndToolDrawing();
    ChooseCursor();
    ui::HeldKeyPenAdjust();
    TextureFiltering();
    s.shiftSmoothing = IsShiftPressed() && !(scene::ShiftDragState >= 1);
    LinkPenDepthToRadius(ui::DepthLinkOn());
    SwitchTool();
    InputSnapshot();
    PaintColour();
    HintsAndPanelParts();
    SymmetryFromMenu();
    RunIdleThrottle();
    comms::cWinMain_TabletRefresh();
    TabletKeepAlive(Ticks());
    EndOfStretch();
}

}  // namespace app
