// The frame: the fixed order of the steps that produce one picture, the
// splash close, the trace names and the frame state.
#include <chrono>

#include "app/appmain.h"
#include "app/frame_hooks.h"
#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget.h"

namespace app {

namespace frame_hooks {
Table& Get() {
    static Table table;
    return table;
}
}  // namespace frame_hooks

namespace {

// When set, replaces the steady clock in Ticks, so that time can be driven from outside.
uint32_t (*g_tickSource)() = nullptr;

void TimerAcquire() { comms::cTimer::Acquire(); }
void InputAcquire() { comms::cInput::Acquire(); }
void HandleInput() { comms::cWidgets::HandleInputEvents(); }
void BeginFrame() { comms::cRender::BeginFrame(); }
void EndFrame() { comms::cRender::EndFrame(); }
// Gives the current camera the new viewport, recomputes it and then hands it back to the renderer.
// Without a current camera the step does nothing.
void UpdateCurrentCamera(const float v[4]) {
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return;
    for (int i = 0; i < 4; ++i) camera->params.viewport[i] = v[i];
    camera->UpdateCamera();
    comms::cRender::SetCurrentCamera(camera);
}
void SetDepth(int s) { comms::cRender::SetDepthState(s); }
void SetBlend(int s) { comms::cRender::SetBlendState(s); }
void CullNone() { comms::cRender::SetCullMode(comms::CullNone); }
void DrawGrid() {
    comms::GridParams grid;
    comms::cRender::DrawGrid(grid);
}
// Depth only; a colour is passed as well because a back end may read it.
void ClearDepth() {
    const comms::cColor none(0, 0, 0, 0);
    comms::cRender::ClearBuffers(false, true, &none, 1.0f);
}

// Binds each step to the real engine call. Only debugTrace may stay null: cMain_OnRender calls the
// other steps unchecked, so a replacement must be a valid function.
FrameSteps DefaultSteps() {
    FrameSteps s;
    s.debugTrace = nullptr;
    s.timerAcquire = TimerAcquire;
    s.inputAcquire = InputAcquire;
    s.handleInputEvents = HandleInput;
    s.beginFrame = BeginFrame;
    s.updateCamera = UpdateCurrentCamera;
    s.createDepthState = comms::cRender::CreateDepthState;
    s.createBlendState = comms::cRender::CreateBlendState;
    s.setDepthState = SetDepth;
    s.setBlendState = SetBlend;
    s.setCullNone = CullNone;
    s.drawGrid = DrawGrid;
    s.setWireframe = comms::cRender::SetWireframe;
    s.drawWidgetLayer = comms::DrawWidgets;
    s.testObj = TestObj;
    s.clearDepth = ClearDepth;
    s.endFrame = EndFrame;
    s.loadShader = comms::RenderSystem::LoadShader;
    return s;
}

FrameSteps& Steps() {
    static FrameSteps s = DefaultSteps();
    return s;
}

}  // namespace

FrameSteps& GetFrameSteps() { return Steps(); }
// Assigns into the existing object, so references obtained from GetFrameSteps stay valid and see
// the defaults again.
void ResetFrameSteps() { Steps() = DefaultSteps(); }

void DebugTrace(const char* name) {
    if (auto fn = Steps().debugTrace) fn(name);
}

uint32_t Ticks() {
    if (g_tickSource) return g_tickSource();
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Compare ticks by
    // unsigned subtraction, not by order.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void SetTickSource(uint32_t (*source)()) { g_tickSource = source; }

FrameState& Frame() {
    // Allocated once and never deleted, so the state remains usable while other static objects are
    // being destroyed at exit.
    static FrameState* s = new FrameState;
    return *s;
}

void ResetFrameStateForTesting() { Frame() = FrameState(); }

void cMain_CloseSplashWhenDue() {
    FrameState& f = Frame();
    uint32_t now = Ticks();
    // The first call only starts the clock: the elapsed time is then 0, so the splash can close on
    // a later call at the earliest.
    if (!f.splashTimeTaken) {
        f.splashTimeTaken = true;
        f.splashTime = now;
    }
    // Unsigned subtraction survives the tick wrap: from 0xFFFFFF00 to 0x00000100 it yields 512,
    // which is past the limit. Clearing splashOpen keeps the hook from being called again on later
    // frames.
    if (now - f.splashTime > 500 && f.splashOpen) {
        if (auto fn = frame_hooks::Get().destroySplash) fn();
        f.splashOpen = false;
    }
}

// Runs the steps of one frame in a fixed order. Entries of the hook table are optional and checked
// before use. After the opening trace, each name is reported once its step has been passed, even
// if the hook was empty or the grid hidden, so the last name seen shows how far the frame got.
void cMain_OnRender(const float viewport[4]) {
    FrameState& f = Frame();
    FrameSteps& s = Steps();
    frame_hooks::Table& h = frame_hooks::Get();
    DebugTrace("cMain_OnRender");
    // A suspended frame leaves before any state changes: the client rectangle keeps its old value,
    // the splash is not timed and no renderer frame is begun.
    if (f.suspend) return;
    for (int i = 0; i < 4; ++i) f.clientRect[i] = viewport[i];
    cMain_CloseSplashWhenDue();
    if (h.globalProcessWidgets) h.globalProcessWidgets();
    DebugTrace("GlobalProcessWidgets");
    s.timerAcquire();
    DebugTrace("cTimer::Acquire()");
    s.inputAcquire();
    DebugTrace("cInput::Acquire()");
    s.handleInputEvents();
    DebugTrace("cWidgets::HandleInputEvents()");
    s.beginFrame();
    DebugTrace("cRender::BeginFrame()");
    // The camera takes the viewport passed in, whereas the background and the viewport setup below
    // use the separately stored work viewport.
    s.updateCamera(viewport);
    if (h.renderBackground) h.renderBackground(f.workViewport, 0.0f);
    DebugTrace("RenderBackground(WorkVP)");
    // The states are created on the first rendered frame and reused afterwards. A flag records
    // this, so no handle value has to be reserved to mean "not made yet".
    if (!f.depthMade) {
        f.depthState = s.createDepthState(true, true, comms::CmpLessEqual);
        f.depthMade = true;
    }
    if (!f.blendMade) {
        f.blendState = s.createBlendState(comms::BlendSrcAlpha, comms::BlendInvSrcAlpha, comms::BlendAdd, 0xF);
        f.blendMade = true;
    }
    s.setDepthState(f.depthState);
    s.setBlendState(f.blendState);
    s.setCullNone();
    if (h.showGrid && h.showGrid()) s.drawGrid();
    DebugTrace("cRender::DrawGrid()");
    // Wireframe applies to layer 0 alone. It is switched off straight afterwards so that the later
    // layers are drawn filled.
    s.setWireframe(h.wireframe ? h.wireframe() : false);
    s.drawWidgetLayer(0);
    s.setWireframe(false);
    if (h.setupViewport) h.setupViewport(f.workViewport);
    DebugTrace("SetupVPTM()");
    if (h.processNavigation) h.processNavigation();
    DebugTrace("ProcessNavy()");
    s.testObj();
    DebugTrace("TestObj()");
    // Clearing depth here keeps the depths left by the grid and layer 0 from hiding layer 1.
    s.clearDepth();
    s.drawWidgetLayer(1);
    s.setDepthState(-1);
    for (int layer = 2; layer <= 4; ++layer) s.drawWidgetLayer(layer);
    // Layers 2 to 4 ran under depth state -1, so the frame's own depth and blend states are put
    // back before the frame ends.
    s.setDepthState(f.depthState);
    s.setBlendState(f.blendState);
    s.endFrame();
    DebugTrace("cRender::EndFrame()");
    f.patternPreviewCounter = 0;
}

}  // namespace app
