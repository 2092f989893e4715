// The application's per-frame step: pen pressure, the pointer trail, the
// file-write error box, the clipboard colour, the window title, the first
// frame, the rebuild after a size change or device reset, and the order of
// the stretches.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "app/services/file_listing.h"
#include "app/services/memory.h"
#include "app/input/mouse3d_navigation.h"
#include "app/input/pen_tablet.h"
#include "app/services/profiler.h"
#include "app/frame/stroke_state.h"
#include "comms/core/cio.h"
#include "comms/core/input.h"
#include "comms/core/services.h"
#include "comms/render/render.h"
#include "platform/win32/window.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/colour_ops.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/strokes/stroke_state.h"
#include "paint/libraries/swatches.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/picks/scene_widget.h"
#include "scene/file/undo_store.h"
#include "scene/model/app_frame.h"
#include "ui/panels/layers_panel.h"
#include "ui/menus/room_commands.h"
#include "ui/commands/choosers.h"
#include "ui/options/app_options.h"
#include "ui/options/dock_layout.h"
#include "ui/options/option_values.h"
#include "ui/menus/interface.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/file_commands/upload_package.h"
#include "ui/kit/input_bridge.h"
#include "ui/kit/widget_tree.h"

namespace app {

namespace {

// Virtual-key codes.
constexpr int kKeyLeftButton = 1, kKeyRightButton = 2, kKeyMiddleButton = 4, kKeyUp = 0x26, kKeyDown = 0x28;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

namespace {
bool g_injected = false;
InjectedFrameInput g_injection;
}  // namespace

void SetInjectedFrameInput(const InjectedFrameInput* input) {
    g_injected = input != nullptr;
    if (input) g_injection = *input;
}

void UpdatePenState() {
    FrameState& f = Frame();
    if (g_injected) {
        f.penDown = g_injection.penDown;
        f.pressure = g_injection.pressure;
        f.tabletInput = true;
        return;
    }
    if (f.syntheticStroke) {
        f.penDown = true;
        if (f.pressure < 1) f.pressure = 1;
        f.tabletInput = true;
        f.grace = 2;
        return;
    }
    int pressure = f.pressure;
    bool down = false, eraser = false;
    GetPenState(&pressure, &down, &eraser);
    f.pressure = pressure;
    f.penDown = down;
    f.eraser = eraser;
    f.tabletInput = false;
    if (down) {
        if (f.pressure < 1) f.pressure = 1;
        f.tabletInput = true;
        f.grace = 2;
    } else if (f.grace != 0) {
        f.penDown = true;
        f.pressure = 1;
        --f.grace;
    } else {
        f.pressure = kFullPressure;
    }
}

void AddTrailSample(float x, float y, uint32_t tick) {
    FrameState& f = Frame();
    int n = f.trailCount < kTrailSamples ? f.trailCount + 1 : kTrailSamples;
    for (int i = n - 1; i > 0; --i) f.trail[i] = f.trail[i - 1];
    f.trail[0] = {x, y, tick};
    f.trailCount = n;
}

bool ApplyClipboardColor(const std::string& text) {
    FrameState& f = Frame();
    if (text.size() >= 1000 || text == f.clipboardText) return false;
    f.clipboardText = text;
    if (text.size() != 6) return false;
    for (char c : text)
        if (!IsHexDigit(c)) return false;
    // RRGGBB, as colours are written as text everywhere: the lowest byte is
    // blue, the pen colour's first component.
    unsigned v = unsigned(std::strtoul(text.c_str(), nullptr, 16));
    const float bgra[4] = {float(v & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f,
                           float((v >> 16) & 0xFF) / 255.0f, 1.0f};
    // The pen's first colour, and the colour picker's first swatch.
    paint::SetPenColor(0, bgra[0], bgra[1], bgra[2], bgra[3]);
    return true;
}

void PollClipboardColor() {
    FrameState& f = Frame();
    // Message time: with no window messages arriving the clock stands and
    // the clipboard is not looked at. The first call only starts the clock.
    const uint32_t now = win32::LastMessageTime();
    if (!f.clipboardTried) {
        f.clipboardTried = true;
        f.clipboardTick = now;
    }
    if (now - f.clipboardTick <= uint32_t(kClipboardIntervalMs)) return;
    f.clipboardTick = now;
    comms::cStr text;
    if (!comms::GetClipboardText(text)) return;
    ApplyClipboardColor(text.text ? std::string(text.text) : std::string());
}

void SetBanner(const char* text, size_t length) {
    FrameState& f = Frame();
    if (length > size_t(kBannerCapacity - 1)) length = kBannerCapacity - 1;
    std::memcpy(f.banner, text, length);
    f.banner[length] = 0;
}

void UpdateBannerAndTitle() {
    FrameState& f = Frame();
    if (!f.bannerRead) {
        f.bannerRead = true;
        comms::FileHandle h = comms::FileOpenRead("ToolsPresets/title.txt");
        if (h != comms::kInvalidFileHandle) {
            char buffer[kBannerCapacity];
            int n = comms::FileRead(h, buffer, kBannerCapacity - 1);
            comms::FileClose(h);
            if (n < 0) n = 0;
            buffer[n] = 0;
            SetBanner(buffer, std::strlen(buffer));
        }
    }
    std::string name = scene::CurrentSceneName.text ? scene::CurrentSceneName.text : "";
    if (name.empty()) name = scene::PaintModelFileName();
    std::string title;
    if (!name.empty()) {
        if (scene::IsSceneModified()) name += "*";
        _str shown;
        shown.Set(name.c_str());
        StripPathToFileName(shown);
        title = std::string(shown.c_str()) + " - ";
    }
    title += f.banner;
    f.title = title;
    if (!f.syntheticStroke) SetWindowTitle(title.c_str());
}

bool CheckRebuild(const float rect[4]) {
    FrameState& f = Frame();
    if (f.rebuildSettleFrames > 0) {
        --f.rebuildSettleFrames;
        f.frameRequested = true;
    }
    if (f.rebuildRect[2] == 1.0f)
        for (int i = 0; i < 4; ++i) f.rebuildRect[i] = rect[i];
    int option = ui::InterfaceOption();
    if (!f.rebuildOptionTaken) {
        f.rebuildOptionTaken = true;
        f.rebuildOption = option;
    }
    if (!f.deviceResetKnown) {
        f.deviceReset = comms::cRender::GetRenderer() ? comms::cRender::WasDeviceReset() : false;
        f.deviceResetKnown = f.deviceReset;
    }
    const float w = rect[2] - rect[0], h = rect[3] - rect[1];
    const float ow = f.rebuildRect[2] - f.rebuildRect[0], oh = f.rebuildRect[3] - f.rebuildRect[1];
    const bool sizeChanged = w != ow || h != oh;
    const bool due = f.deviceReset || sizeChanged || f.rebuildRequest || option != f.rebuildOption;
    bool rebuilt = false;
    if (due && !f.syntheticStroke) {
        ui::SetInterfaceHidden(false);
        f.rebuildOption = option;
        f.rebuildRequest = false;
        ui::Options().SaveAllOptions(false, true, true);
        ui::RebuildInterface();
        ++f.rebuilds;
        if (sizeChanged || f.deviceReset) {
            f.deviceReset = false;
            f.deviceResetKnown = false;
            scene::RebuildGpuSide();
            ++f.gpuRebuilds;
        }
        rebuilt = true;
        // The new interface settles over the next frames (its top bar, docks
        // and panels): they are drawn before the program may rest, or the
        // window would keep a half-made picture until the next event.
        f.rebuildSettleFrames = kRebuildSettleFrames;
        f.frameRequested = true;
    }
    for (int i = 0; i < 4; ++i) f.rebuildRect[i] = rect[i];
    return rebuilt;
}

namespace {

// The projection centred on the work area inside the docked panels.
void CentreProjection() {
    FrameState& f = Frame();
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return;
    const float* w = f.workViewport;
    const float* c = f.clientRect;
    float dx = (w[0] + w[2] * 0.5f) - (c[0] + c[2]) * 0.5f;
    float dy = (w[1] + w[3] * 0.5f) - (c[1] + c[3]) * 0.5f;
    if (w[2] <= 0 || w[3] <= 0) dx = dy = 0;
    camera->SetProjectionOffset(2.0f * dx, -2.0f * dy);
    camera->UpdateCamera();
}

// The first start's language box waits until the splash is gone and the
// window has shown a few frames: its loop must not run inside the start-up.
void OfferLanguageChoice() {
    static int framesSeen = 0;
    if (Frame().splashOpen || framesSeen > 3) {
        if (framesSeen > 3) ui::ChooseLanguageAtStart();
        return;
    }
    ++framesSeen;
}

void FirstFrame() {
    FrameState& f = Frame();
    if (!f.firstFrame) return;
    f.firstFrame = false;
    // Each set-up step leaves its name in the trace, in the order they run.
    Init3DMouse();
    DebugTrace("Init3DMouse()");
    scene::RegisterPaintSceneClasses();
    DebugTrace("RegisterPaintSceneClasses()");
    paint::LoadSwatchFile("default.aco");
    DebugTrace("LoadSwatchFile(default.aco)");
    scene::RegisterUndoMakers();
    DebugTrace("RegisterUndoMakers()");
    scene::AppScene.Clear(false);
    scene::AppScene.TextureWidth = 256;
    scene::AppScene.TextureHeight = 256;
    DebugTrace("PaintScene::Clear()");
    paint::LoadPenPattern("textures\\pens\\rock.tga");
    DebugTrace("LoadPenPattern(rock.tga)");
    const float roots[4] = {f.clientRect[0], f.clientRect[1], 100000000.0f, 100000000.0f};
    ui::CreateWidgetRoots(roots);
    DebugTrace("CreateWidgetRoots()");
    scene::CreateSceneWidget();
    DebugTrace("CreateSceneWidget()");
    ui::BuildInterface();
    DebugTrace("BuildInterface()");
    scene::CheckCrashBackup();
    DebugTrace("CheckCrashBackup()");
}

}  // namespace

void TestObj() {
    RunHousekeeping();
    if (!ui::HasMainDockSpace()) {
        // Without the interface nothing below runs, but an idle frame still pauses.
        RunIdleThrottle();
        return;
    }
    RunSceneWork();
}

void RunHousekeeping() {
    FrameState& f = Frame();
    Housekeeping();
    ui::HandleDockInfoKeys();
    if (IsKeyPressed(kKeyUp)) f.curveParameter += 0.01f;
    if (IsKeyPressed(kKeyDown)) f.curveParameter -= 0.01f;
    UpdatePenState();
    f.buttons[0] = IsKeyPressed(kKeyLeftButton);
    f.buttons[1] = IsKeyPressed(kKeyRightButton);
    f.buttons[2] = IsKeyPressed(kKeyMiddleButton);
    const comms::cVec2& m = comms::cInput::GetMousePos();
    f.pointer[0] = g_injected ? g_injection.pointer[0] : m.x;
    f.pointer[1] = g_injected ? g_injection.pointer[1] : m.y;
    AddTrailSample(f.pointer[0], f.pointer[1], Ticks());
    StartProfiling();
    ServicePendingOutOfMemory();
    // No pointer-in-work-area record and no pending popup list are kept
    // here: nothing asks for a popup list to be shown later, and nothing
    // reads such a record. Pens switch shapes when they are chosen (there is
    // no shape list with enter and leave steps to walk here).
    CentreProjection();
    // The title first: a save that failed left its progress there, and the
    // box of its failure waits for the user.
    UpdateBannerAndTitle();
    PresentFileWriteError();
    PollClipboardColor();
    UpdateBannerAndTitle();
    FirstFrame();
}

void RunSceneWork() {
    AfterDockCheck();
    ui::UploadCountdownStep();
    ui::CreateTopMenu();
    ui::BuildLayersPanel();
    ui::KeepNumberedPanelsInRooms();
    OfferLanguageChoice();
    CheckRebuild(Frame().clientRect);
    RunPaintRoomStep();
    RunStrokeStep();
    EndOfStep();
}

}  // namespace app
