// The frame: the fixed order of the steps that produce one picture, the
// splash close, the trace names and the frame state.
#include <cmath>

#include "app/services/screenshot_upload.h"
#include "app/startup/app_main.h"
#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/settings.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget.h"
#include "platform/win32/window.h"
#include "ui/options/navigation_steps.h"
#include "ui/commands/background.h"
#include "ui/commands/commands.h"
#include "ui/options/draw2d.h"
#include "ui/menus/interface.h"
#include "ui/options/option_values.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/widget_tree.h"

namespace app {

namespace {

struct Trace {
    const char* names[kTraceNames] = {};
    int next = 0, count = 0;
};

Trace& T() {
    static Trace trace;
    return trace;
}

void UpdateCurrentCamera(const float v[4]) {
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return;
    for (int i = 0; i < 4; ++i) camera->params.viewport[i] = v[i];
    camera->UpdateCamera();
    comms::cRender::SetCurrentCamera(camera);
}

// Depth only; a colour is passed as well because a back end may read it.
void ClearDepth() {
    const comms::cColor none(0, 0, 0, 0);
    comms::cRender::ClearBuffers(false, true, &none, 1.0f);
}

// The window in the interface colour before the background and the panels:
// the strips that neither covers (the status line's among them) would
// otherwise keep what earlier frames left in the buffer.
void FillWindow(const float client[4]) {
    ui::FillRect(0, 0, client[2] - client[0], client[3] - client[1], uint32_t(ui::opt::InterfaceColor1));
    comms::RenderSystem::FlushAll();
    ClearDepth();  // the fill wrote the nearest depth, which would hide the grid
}

// The pointer lies over the 3D view or the shown texture editor with no
// panel or pop-up over it; where it cannot be read nothing holds it back.
bool PointerInView() {
    int x = 0, y = 0;
    if (!ui::ReadPointerPosition(&x, &y)) return true;
    return ui::IsPointInView(float(x), float(y));
}

bool ShowGrid() { return comms::g_Settings && comms::g_Settings->ShowGrid; }
bool Wireframe() { return comms::g_Settings && comms::g_Settings->Wireframe; }

}  // namespace

void DebugTrace(const char* name) {
    Trace& t = T();
    t.names[t.next] = name;
    t.next = (t.next + 1) % kTraceNames;
    if (t.count < kTraceNames) ++t.count;
}

std::vector<std::string> RecentTraceNames() {
    const Trace& t = T();
    std::vector<std::string> out;
    for (int i = 0; i < t.count; ++i) {
        const char* name = t.names[(t.next - t.count + i + kTraceNames) % kTraceNames];
        out.push_back(name ? name : "");
    }
    return out;
}

void ClearTraceNames() { T() = Trace(); }

uint32_t Ticks() { return uint32_t(int64_t(std::floor(comms::GetTime() * 1000.0 + 0.5))); }

FrameState& Frame() {
    static FrameState* s = new FrameState;
    return *s;
}

// As at start-up: no message taken since the last frame ended, whatever the
// process has taken before.
void ResetFrameState() {
    Frame() = FrameState();
    Frame().messagesAtFrameEnd = win32::TakenMessageCount();
}

void cMain_CloseSplashWhenDue() {
    FrameState& f = Frame();
    uint32_t now = Ticks();
    if (!f.splashTimeTaken) {
        f.splashTimeTaken = true;
        f.splashTime = now;
    }
    if (now - f.splashTime > 500 && f.splashOpen) {
        DestroySplash();
        f.splashOpen = false;
    }
}

void cMain_OnRender(const float viewport[4]) {
    FrameState& f = Frame();
    DebugTrace("cMain_OnRender");
    if (f.suspend) return;
    if (f.idlePauseMs) {
        // The idle frame before is on the screen: wait here. A message that
        // comes first ends the wait and is handled before the next frame.
        // One that came while the idle frame was drawn has been handled
        // already on the way here (a click's press and release among them):
        // it waits for this frame, not for the next message.
        const uint32_t pause = f.idlePauseMs;
        f.idlePauseMs = 0;
        if (win32::TakenMessageCount() != f.messagesAtFrameEnd) {
            f.idleWoken = true;
        } else if (win32::WaitMessage(pause)) {
            f.idleWoken = true;
            return;
        }
    }
    f.frameStartTick = Ticks();
    for (int i = 0; i < 4; ++i) f.clientRect[i] = viewport[i];
    cMain_CloseSplashWhenDue();
    ui::GlobalProcessWidgets();
    DebugTrace("GlobalProcessWidgets");
    comms::cTimer::Acquire();
    DebugTrace("cTimer::Acquire()");
    comms::cInput::Acquire();
    DebugTrace("cInput::Acquire()");
    comms::cWidgets::HandleInputEvents();
    DebugTrace("cWidgets::HandleInputEvents()");
    comms::cRender::BeginFrame();
    DebugTrace("cRender::BeginFrame()");
    UpdateCurrentCamera(viewport);
    FillWindow(f.clientRect);
    ui::RenderBackground(f.workViewport, 0.0f);
    DebugTrace("RenderBackground(WorkVP)");
    if (!f.depthMade) {
        f.depthState = comms::cRender::CreateDepthState(true, true, comms::CmpLessEqual);
        f.depthMade = true;
    }
    if (!f.blendMade) {
        f.blendState =
            comms::cRender::CreateBlendState(comms::BlendSrcAlpha, comms::BlendInvSrcAlpha, comms::BlendAdd, 0xF);
        f.blendMade = true;
    }
    comms::cRender::SetDepthState(f.depthState);
    comms::cRender::SetBlendState(f.blendState);
    comms::cRender::SetCullMode(comms::CullNone);
    if (ShowGrid()) {
        comms::GridParams grid;
        comms::cRender::DrawGrid(grid);
    }
    DebugTrace("cRender::DrawGrid()");
    comms::cRender::SetWireframe(Wireframe());
    comms::DrawWidgets(0);
    comms::cRender::SetWireframe(false);
    ui::SetupVPTM(f.workViewport);
    DebugTrace("SetupVPTM()");
    ui::ProcessNavy();
    DebugTrace("ProcessNavy()");
    // A held navigation key acts once a frame while the pointer stays over a
    // view; over a panel or an open menu it waits.
    if (ui::NavigationRepeatPending() && PointerInView()) ui::ProcessNavigationEvents(0);
    TestObj();
    DebugTrace("TestObj()");
    ClearDepth();
    comms::DrawWidgets(1);
    comms::cRender::SetDepthState(-1);
    for (int layer = 2; layer <= 4; ++layer) comms::DrawWidgets(layer);
    // A requested screenshot upload reads the finished interface before it
    // is presented; without a request this returns at once.
    UploadScreenshot();
    comms::cRender::SetDepthState(f.depthState);
    comms::cRender::SetBlendState(f.blendState);
    comms::cRender::EndFrame();
    DebugTrace("cRender::EndFrame()");
    f.messagesAtFrameEnd = win32::TakenMessageCount();
    f.patternPreviewCounter = 0;
}

}  // namespace app
