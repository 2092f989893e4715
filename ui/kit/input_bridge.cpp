#include "ui/kit/input_bridge.h"

#include "app/frame/paint_room_state.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "comms/core/input.h"
#include "comms/core/winmain.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "platform/win32/window.h"
#include "script/script_engine.h"
#include "ui/kit/hints.h"
#include "ui/kit/frames.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/options/draw2d.h"
#include "ui/options/navigation_steps.h"

namespace ui {

namespace {

constexpr int kKeyD = 68;
constexpr int kKeyRightButton = 94;
constexpr int kKeyMiddleButton = 95;

bool DefaultPointer(float* x, float* y, float* width, float* height) {
    win32::Rect r;
    if (!win32::GetClientRect(comms::GetMainWindow(), &r)) return false;
    const comms::cVec2& p = comms::cInput::GetMousePos();
    *width = float(r.right - r.left);
    *height = float(r.bottom - r.top);
    *x = p.x;
    *y = *height - p.y;  // the engine counts y up from the bottom edge
    return true;
}

bool DefaultCtrlAltShift() {
    return app::IsKeyPressed(0x11) && app::IsKeyPressed(0x12) && app::IsKeyPressed(0x10);
}

bool DefaultDoubleClick() { return comms::cInput::IsDoubleClick(); }

bool g_hidden = false;
IntfWidget1* g_input = nullptr;
IntfWidget2* g_draw = nullptr;

bool Route(const KitMessage& m) { return HandleWidgetInput(m.message, m.param); }

}  // namespace

BridgeInputs& GetBridgeInputs() {
    static BridgeInputs inputs{DefaultPointer, DefaultCtrlAltShift, DefaultDoubleClick};
    return inputs;
}

KitMessage KitMessageForPress(int key, bool doubleClick) {
    switch (key) {
        case comms::kKeyLeftButton: return {doubleClick ? kEventLeftDouble : kEventLeftDown, 0};
        case kKeyRightButton: return {doubleClick ? kEventRightDouble : kEventRightDown, 0};
        case kKeyMiddleButton: return {doubleClick ? kEventMiddleDouble : kEventMiddleDown, 0};
        case comms::kKeyWheelUp: return {kEventWheel, kWheelUpParam};
        case comms::kKeyWheelDown: return {kEventWheel, kWheelDownParam};
        default: return {kEventKeyDown, uint32_t(app::GetKeyCodeAt(key))};
    }
}

KitMessage KitMessageForRelease(int key) {
    switch (key) {
        case comms::kKeyLeftButton: return {kEventLeftUp, 0};
        case kKeyRightButton: return {kEventRightUp, 0};
        case kKeyMiddleButton: return {kEventMiddleUp, 0};
        default: return {kEventKeyUp, uint32_t(app::GetKeyCodeAt(key))};
    }
}

// The view is ahead of the widgets for key presses and takes the middle
// button, and Alt with a button, for its own moves: over a window the Alt
// clicks belong to the widgets (an Alt+click on a layer's eye shows that
// layer alone), and over a 2D view (the UV preview, the texture editor, the
// image view) or a widget that takes the other buttons itself, the buttons
// and the wheel go on to the widgets and the navigation bindings, which pan
// and zoom that view.
static void LeaveAltClicksOverWindows() {
    if (auto* viewer = dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera()))
        if (!comms::IsWidgetCaptured(viewer)) {
            const InputState& in = Input();
            viewer->inputEnabled = !(in.PointerOverWindow && app::IsAltPressed());
            viewer->buttonsEnabled = !(in.PointerOverButtonTaker || PointIn2DView(float(in.MouseX), float(in.MouseY)));
        }
}

bool IntfWidget1::OnKeyDown(int key) {
    LeaveAltClicksOverWindows();
    const bool dbl = GetBridgeInputs().isDoubleClick && GetBridgeInputs().isDoubleClick();
    const KitMessage m = KitMessageForPress(key, dbl);
    const bool handled = Route(m);
    if (m.message == kEventLeftDown) {
        // The request is one-shot: taken on every left press.
        const bool keep = TakeKeepViewPress();
        if (handled && !keep) ClearViewPress();
        if (Input().ViewPress) ++Input().ViewPressCount;
    }
    return handled;
}

bool IntfWidget1::OnKeyUp(int key) {
    LeaveAltClicksOverWindows();
    if (key == kKeyD && GetBridgeInputs().ctrlAltShiftHeld && GetBridgeInputs().ctrlAltShiftHeld()) {
        comms::cRender::ReloadShaders();
        return true;
    }
    const bool handled = Route(KitMessageForRelease(key));
    // A drag ends where the button is let go, not at the next pointer move.
    if (key == comms::kKeyLeftButton && DraggedWidget() && DragMoved() && !LeftButtonDown()) EndWidgetDrag();
    return handled;
}

bool IntfWidget1::OnMouseMove() {
    Route({kEventMouseMove, 0});
    LeaveAltClicksOverWindows();
    const bool leftDown = LeftButtonDown();
    if (!leftDown && DraggedWidget()) {
        EndWidgetDrag();
    } else if (!leftDown) {
        ResizedFrame() = nullptr;
    }
    return false;
}

bool IntfWidget1::GetCursor(int& cursor) {
    cursor = CurrentCursorShape();
    float x = 0, y = 0, w = 0, h = 0;
    if (!GetBridgeInputs().pointerInClient || !GetBridgeInputs().pointerInClient(&x, &y, &w, &h))
        return false;
    return x >= 0 && y >= 0 && x < w - 2 && y < h - 2;
}

bool& PointerOverDock() {
    static bool over = false;
    return over;
}

void UpdatePointerOverDock() {
    bool& over = PointerOverDock();
    over = false;
    const BaseWidget* dock = MainDockSpace();
    if (!dock || !app::PaintRoom().strokeActive) return;
    float x = 0, y = 0, w = 0, h = 0;
    if (!GetBridgeInputs().pointerInClient || !GetBridgeInputs().pointerInClient(&x, &y, &w, &h)) return;
    auto inside = [x, y](const BaseWidget* b) {
        return x >= b->ScreenX && x < b->ScreenX + b->Width && y >= b->ScreenY && y < b->ScreenY + b->Height;
    };
    const BaseWidget* view = CentralDockSpace();
    over = inside(dock) && !(view && view != dock && inside(view));
}

void IntfWidget2::OnRender() {
    UpdatePointerOverDock();
    if (!g_hidden) {
        auto pass = [] { DrawWidgetsAndHint(); };
        const int extra = SplitterExtraPasses();
        if (extra > 0) {
            SetClipRect({0, 0, 1, 1});
            for (int i = 0; i < extra; ++i) pass();
            ResetSplitterExtraPasses();
        }
        const comms::cBounds2 v = comms::widget_hooks::GetViewportRect();
        SetClipRect({v.x0, v.y0, v.x1 - v.x0, v.y1 - v.y0});
        pass();
        // The status texts lie over the panels.
        app::ShowStats();
    }
    script::DrawScriptHighlights();
}

void CreateViewportBridges() {
    if (g_input && comms::FindWidgetId(g_input) != -1) return;
    g_input = new IntfWidget1;
    g_draw = new IntfWidget2;
    comms::AddWidget(g_input, kBridgeInputLayer);
    comms::AddWidget(g_draw, kBridgeDrawLayer);
}

void RemoveViewportBridges() {
    if (g_input) comms::RemoveWidget(g_input, true);
    if (g_draw) comms::RemoveWidget(g_draw, true);
    g_input = nullptr;
    g_draw = nullptr;
}

void SetInterfaceHidden(bool hidden) { g_hidden = hidden; }
bool IsInterfaceHidden() { return g_hidden; }

}  // namespace ui
