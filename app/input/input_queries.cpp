/*
 * Answers the frame's questions about keys, buttons, navigation and pointer by laying program-held
 * state over the engine's input. The held-button flags and the cursor override are checked before
 * the real device, so a replayed stroke looks like live input to callers of IsKeyPressed and
 * GetCursorPos2D. Modifier and capture queries build on those two layers. The state is plain
 * globals without locking.
 */
#include "app/input/input_queries.h"

#include "ClassEngine/hooks.h"
#include "app/input/key_table.h"
#include "comms/core/input.h"
#include "comms/core/winmain.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "paint/libraries/pen_libraries.h"
#include "platform/win32/window.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/navigation.h"
#include "ui/panels/panels.h"

namespace app {

namespace {

bool g_heldLeft = false;
bool g_heldRight = false;
bool g_override = false;
float g_overridePos[2] = {0, 0};
bool g_shiftLatch = false;

bool ActionKindIn(int lo, int hi) {
    const int index = ui::NavActionIndex();
    return NavActionKindIn(index, ui::NavEventCount(), ui::NavEventKind(index), lo, hi);
}

// The three navigation tests shared by IsNavigatingView and IsUiCapturingInput.
bool NavigationTests() {
    if (ui::NavActionIndex() != -1) return true;
    // A drag of the current camera (orbit, pan or zoom) in progress.
    if (auto* viewer = dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera()))
        if (viewer->dragMode == comms::cFreeViewer::kPan || viewer->dragMode == comms::cFreeViewer::kOrbit ||
            viewer->dragMode == comms::cFreeViewer::kDolly)
            return true;
    return IsAltPressed();
}

}  // namespace

bool IsKeyPressed(int code) {
    // The held flags answer before the key table is consulted, so they work even when the table
    // has no index for the button.
    if (code == 1 && g_heldLeft) return true;
    if (code == 2 && g_heldRight) return true;
    const int i = GetKeyIndex(code);
    if (i == -1) return false;
    return comms::cInput::IsKeyDown(i) != 0;
}

bool IsShiftPressed() {
    const bool left = IsKeyPressed(1);
    const bool shift = IsKeyPressed(16);
    // Shift together with the left button sets the latch, also when Shift joins in mid-drag.
    // Letting go of Shift then still answers true until a call sees the left button up, so the
    // latch depends on this being called between drags.
    if (shift && left) {
        g_shiftLatch = true;
        return true;
    }
    if (!left) g_shiftLatch = false;
    return g_shiftLatch ? true : shift;
}

bool IsCtrlPressed() { return IsKeyPressed(17); }
bool IsAltPressed() { return IsKeyPressed(18); }

bool IsAdjustingMaterialOrMask() {
    return ui::LeftHeldInView() && paint::MaterialMaskMode() == 1 && paint::HasCurrentMaterialOrMask();
}

bool NavActionKindIn(int index, int count, int kind, int lo, int hi) {
    // An index of -1, meaning no action, fails the first test, so the kind passed with it does not
    // matter.
    return index >= 0 && index < count && kind >= lo && kind <= hi;
}

bool IsTweakingPenParams() { return ActionKindIn(kNaviStartTweakPenParams, kNaviStartTweakSpecular); }
bool IsTweakingPenRotation() { return ActionKindIn(kNaviStartTweakRotation, kNaviStartTweakRotation); }

bool IsNavigatingView() { return NavigationTests(); }

bool IsUiCapturingInput() {
    // An open dialog switches off only the material test; navigation still counts as capturing the
    // input.
    if (!ui::Dialog().DialogOpen && IsAdjustingMaterialOrMask()) return true;
    return NavigationTests();
}

bool GetCursorPos2D(float out[2]) {
    if (g_override) {
        out[0] = g_overridePos[0];
        out[1] = g_overridePos[1];
        return true;
    }
    return GetRawCursorPos2D(out);
}

namespace {

// The engine keeps the pointer bottom-up in the client area; the view frame
// measures it from the client's top edge first, then from the viewport's
// bottom. Without a camera the viewport is the whole client area.
struct CursorFrame {
    float clientHeight = 0, viewHeight = 0;
};

CursorFrame CurrentCursorFrame() {
    CursorFrame f;
    win32::Rect client;
    if (comms::GetMainWindow() && win32::GetClientRect(comms::GetMainWindow(), &client))
        f.clientHeight = float(client.bottom - client.top);
    // The whole client area is filled in first and stands as the viewport unless the hook replaces
    // it.
    int viewport[4] = {0, 0, 0, int(f.clientHeight)};
    hooks::CurrentViewport(viewport);
    f.viewHeight = float(int(float(viewport[3] - viewport[1])));
    // Without a client height both heights are made equal, so they cancel out in GetRawCursorPos2D
    // and y passes through unchanged.
    if (f.clientHeight == 0) f.clientHeight = f.viewHeight;
    return f;
}

}  // namespace

bool GetRawCursorPos2D(float out[2]) {
    const comms::cVec2& p = comms::cInput::GetMousePos();
    const CursorFrame f = CurrentCursorFrame();
    out[0] = p.x;
    // With a client height of 800, a viewport height of 700 and p.y of 500, the pointer is 300
    // below the top edge, which gives 400.
    out[1] = f.viewHeight - (f.clientHeight - p.y);
    return true;
}

void ClientToCursorPos2D(float x, float yFromTop, float out[2]) {
    out[0] = x;
    out[1] = CurrentCursorFrame().viewHeight - yFromTop;
}

void CursorPos2DToClient(const float in[2], float out[2]) {
    // y is read before anything is written, so in and out may be the same array.
    const float y = in[1];
    out[0] = in[0];
    out[1] = CurrentCursorFrame().viewHeight - y;
}

bool GetHeldLeftButton() { return g_heldLeft; }
bool GetHeldRightButton() { return g_heldRight; }
void SetHeldLeftButton(bool held) { g_heldLeft = held; }
void SetHeldRightButton(bool held) { g_heldRight = held; }

void SetCursorOverride(bool on, float x, float y) {
    g_override = on;
    g_overridePos[0] = x;
    g_overridePos[1] = y;
}

bool GetCursorOverride(float out[2]) {
    // The stored position is copied out even while the override is off; the return value tells
    // whether it applies. Null asks for the flag alone.
    if (out) {
        out[0] = g_overridePos[0];
        out[1] = g_overridePos[1];
    }
    return g_override;
}

void ResetInputQueryState() {
    g_heldLeft = g_heldRight = g_override = g_shiftLatch = false;
    g_overridePos[0] = g_overridePos[1] = 0;
}

}  // namespace app
