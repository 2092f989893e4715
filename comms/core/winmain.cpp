/*
 * Runs the main window: the window procedure turns keyboard and mouse messages into cInputEvent
 * objects for cInput, and activation, moving and sizing into an inactive flag that pauses sound
 * and drawing. The state sits in one WinState reached through W(), which the free functions below
 * share instead of taking a window argument. WM_CREATE fills in the window handle and WM_DESTROY
 * clears it; the full-screen, capture and caption calls do nothing while it is null.
 * cWinMain_SaveShortcutKeys has to run before the first switch to or from full screen, because
 * cWinMain_SetShortcutKeys works from the settings it stored.
 */
#include "comms/core/winmain.h"

#include <cstdint>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "comms/core/input.h"
#include "comms/core/sound.h"
#include "comms/core/str.h"
#include "comms/core/timer.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window.h"

namespace comms {

using namespace win32;

namespace {

constexpr int kMinClientWidth = 400;
constexpr int kMinClientHeight = 300;
constexpr uint32_t kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr uint32_t kWindowedStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
// Pins the combined bits, so a changed WS_ constant in the platform header stops the build.
static_assert(kFullScreenStyle == 0x96000000u && kWindowedStyle == 0x16CF0000u);

// Accessibility feature flags: on, hot key active, confirm hot key.
constexpr uint32_t kFeatureOn = 0x1;
// The three features use the same bit positions, so one mask serves them all.
constexpr uint32_t kHotKeyFlags = 0x4 | 0x8;

struct WinState {
    HWND window = nullptr;
    uint8_t inactive = 0;
    uint8_t inputActive = 1;
    // Set by WM_ERASEBKGND while inactive, when no continuous drawing would repair the window.
    uint8_t redraw = 0;
    // The last mouse position in client pixels, y downwards; -1 means no move has been seen yet.
    int lastX = -1, lastY = -1;
    // -1 until the first SetCursorIndex; until then WM_SETCURSOR is left to the default handler.
    int cursorIndex = -1;
    uint8_t fullScreen = 0;
    WindowPlacement savedPlacement;
    int monitor = 0;
    StickyKeys stickyKeys;
    ToggleKeys toggleKeys;
    FilterKeys filterKeys;
    cStr lastCaption;
    bool quitTaken = false;  // a modal loop took the quit message and passed it on
};

// The state is built on the first call, so it does not depend on the order in which static objects
// are initialised.
WinState& W() {
    static WinState state;
    return state;
}

// Filled from outside through cWinMain_CursorTable. kCursorHidden equals the table size, so it
// must be tested for before indexing. The table is not part of WinState, so cWinMain_Reset keeps
// the handles.
HCURSOR g_cursors[kCursorCount] = {};

// While the user drags the window, the system runs its own message loop and the program loop
// stands still; drawing then has to come from inside the window procedure.
void RenderIfVisible() {
    if (auto fn = cWinMain_LoopHooks().renderIfVisible) fn();
}

int ClientHeight() {
    Rect r;
    return GetClientRect(W().window, &r) ? r.bottom - r.top : 0;
}

// The moment of the message being handled: the modifiers and buttons held
// once its input happened, and its time.
void StampFromMessage(cInputEvent* e) {
    const uint8_t k = GetMessageKeys();
    // kStateKnown goes in even when nothing is held, which tells "no modifiers" from "not
    // stamped".
    e->state = uint8_t(kStateKnown | ((k & kMsgShift) ? kStateShift : 0) | ((k & kMsgControl) ? kStateControl : 0) |
                       ((k & kMsgAlt) ? kStateAlt : 0) | ((k & kMsgLeftButton) ? kStateLeftButton : 0) |
                       ((k & kMsgRightButton) ? kStateRightButton : 0) |
                       ((k & kMsgMiddleButton) ? kStateMiddleButton : 0));
    // With 24 bits kept, the millisecond count wraps after 16,777,216 ms, about 4.7 hours, so the
    // difference of two event times needs the same mask.
    e->time = uint32_t(GetMessageTime()) & 0xFFFFFFu;
}

void PostKeyChange(WPARAM vk, bool pressed) {
    auto* e = new cInputEvent;
    StampFromMessage(e);
    e->type = kEventKeyChange;
    // Codes of 256 and up never reach the lookup; they get -1, the mark for a key without an
    // index.
    e->key = vk < 256 ? KeyIndexFromVirtualKey(int(vk)) : -1;
    e->pressed = pressed ? 1 : 0;
    cInput::PostEvent(e, false);  // a key without an index is dropped there
}

void PostMouseMove(LPARAM lParam) {
    WinState& s = W();
    const int x = GetXParam(lParam), y = GetYParam(lParam);
    auto* e = new cInputEvent;
    StampFromMessage(e);
    e->type = kEventMouseMove;
    float p[2];
    ClientToBottomUp(x, y, p);
    e->position = cVec2(p[0], p[1]);
    // The delta is y-up like the position: a move from client y 100 to 90 gives +10. The first
    // move has no predecessor and leaves the delta as constructed.
    if (s.lastX != -1 && s.lastY != -1) e->delta = cVec2(float(x - s.lastX), -float(y - s.lastY));
    s.lastX = x;
    s.lastY = y;
    cInput::PostEvent(e, false);
}

void PostMouseButton(UINT message, LPARAM lParam) {
    // WM_RBUTTONUP gives 4: 4 / 3 = 1 is the right button, 4 % 3 = 1 is a release. The key
    // constants must keep the same left, right, middle order.
    const UINT m = message - WM_LBUTTONDOWN;  // 0-8: button * 3 + (down, up, double)
    auto* e = new cInputEvent;
    StampFromMessage(e);
    e->type = kEventKeyChange;
    e->key = kKeyLeftButton + int(m / 3);
    // The system sends the double-click message in place of the second press, so it has to count
    // as a press too.
    e->pressed = (m % 3) != 1 ? 1 : 0;
    e->doubleClick = (m % 3) == 2 ? 1 : 0;
    float p[2];
    ClientToBottomUp(GetXParam(lParam), GetYParam(lParam), p);
    e->position = cVec2(p[0], p[1]);
    cInput::PostEvent(e, false);
}

void PostWheel(WPARAM wParam, LPARAM lParam) {
    auto* e = new cInputEvent;
    StampFromMessage(e);
    e->type = kEventKeyChange;
    // The high word is signed, hence the int16_t cast: 0xFF88 is -120, one notch down, and gives
    // -1. Finer wheels give fractions, such as 0.25 for 30.
    e->wheel = float(int16_t(HiWord(wParam))) / 120.0f;
    e->key = e->wheel > 0 ? kKeyWheelUp : kKeyWheelDown;
    e->pressed = 1;
    float p[2];
    ScreenToBottomUp(GetXParam(lParam), GetYParam(lParam), p);  // wheel positions are on the screen
    e->position = cVec2(p[0], p[1]);
    cInput::PostEvent(e, false);
}

// The minimum client size without the theme's sizing helper: the dragged edge
// moves, the opposite one stays.
void KeepMinimumSize(int edge, int r[4]) {
    // r is left, top, right, bottom. With left 300 and right 600, dragging the left edge moves
    // left to 200; dragging the right one moves right to 700.
    if (r[2] - r[0] < kMinClientWidth) {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r[0] = r[2] - kMinClientWidth;
        else r[2] = r[0] + kMinClientWidth;
    }
    if (r[3] - r[1] < kMinClientHeight) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r[1] = r[3] - kMinClientHeight;
        else r[3] = r[1] + kMinClientHeight;
    }
}

// The system reads the rectangle back after WM_SIZING, so writing through lParam is what limits
// the drag. KeepMinimumSize steps in when hooks::LimitSizing returns false.
void OnSizing(HWND window, WPARAM edge, LPARAM lParam) {
    auto* rect = reinterpret_cast<Rect*>(lParam);
    if (!rect) return;
    int r[4] = {rect->left, rect->top, rect->right, rect->bottom};
    if (!hooks::LimitSizing(window, int(edge), r, kMinClientWidth, kMinClientHeight)) KeepMinimumSize(int(edge), r);
    *rect = Rect{r[0], r[1], r[2], r[3]};
}

}  // namespace

// The pen hook sees each message first and its result is not used. Some messages arrive before
// WM_CREATE, while s.window is still null, so the default handler is given the window argument
// instead.
LRESULT cWinMain_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    hooks::PenMessage(window, message, wParam, lParam);
    WinState& s = W();
    switch (message) {
    case WM_CREATE:
        s.window = window;
        // The desktop's window manager sizes the window itself and sends no
        // sizing message to correct: the 400 x 300 minimum is given to it here.
        SetMinimumClientSize(window, kMinClientWidth, kMinClientHeight);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        // The handle is gone with the window: callers asking for the main
        // window on the way out get none rather than a stale one.
        if (s.window == window) s.window = nullptr;
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        RenderIfVisible();
        return 0;
    case WM_SIZING:
        OnSizing(window, wParam, lParam);
        RenderIfVisible();
        return 0;
    case WM_ACTIVATE: {
        const bool active = LoWord(wParam) != 0, minimized = HiWord(wParam) != 0;
        if (active) {
            cInput::Acquire();
            cInput::ClearEvents();
        }
        // A window can be activated while it is minimised; that still counts as inactive.
        cWinMain_SetInactive(!active || minimized);
        return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_CLOSE:
        // The default handler destroys the window, which leads to WM_DESTROY and the quit message.
        // Returning 0 instead keeps it open.
        if (hooks::AppCanClose()) return DefWindowProc(window, message, wParam, lParam);
        return 0;
    case WM_ERASEBKGND:
        if (s.inactive) s.redraw = 1;
        // Claims the background is erased, so the system does not paint over the picture and cause
        // flicker.
        return 1;
    case WM_SETCURSOR:
        if (LoWord(uintptr_t(lParam)) == HTCLIENT && s.cursorIndex != -1 && s.cursorIndex != kCursorHidden) {
            SetCursor(g_cursors[s.cursorIndex]);
            return 1;
        }
        return DefWindowProc(window, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!(lParam & KF_REPEAT_BIT)) PostKeyChange(wParam, true);  // repeats come from cInput::Acquire
        // The default handler still runs, so that system keys such as Alt+F4 keep their effect.
        return DefWindowProc(window, message, wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        PostKeyChange(wParam, false);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_SYSCOMMAND: {
        // The system uses the low four bits of wParam itself; they must be masked off before
        // comparing.
        const WPARAM command = wParam & 0xFFF0;
        // Swallowing SC_KEYMENU keeps the Alt key from opening the window menu, whose modal loop
        // would hold up the program.
        if (command == SC_KEYMENU || command == SC_SCREENSAVE) return 0;
        return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_MOUSEMOVE:
        PostMouseMove(lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        PostMouseButton(message, lParam);
        return 0;
    case WM_MOUSEWHEEL:
        PostWheel(wParam, lParam);
        return 0;
    case WM_ENTERSIZEMOVE:
        s.inputActive = 0;
        cWinMain_SetInactive(true);
        RenderIfVisible();
        return DefWindowProc(window, message, wParam, lParam);
    case WM_EXITSIZEMOVE:
        s.inputActive = 1;
        cWinMain_SetInactive(false);
        return DefWindowProc(window, message, wParam, lParam);
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

bool cWinMain_IsInactive() { return W().inactive != 0; }
bool cWinMain_IsPaused() { return W().inactive != 0; }

// Drawing waits while the window is inactive (minimised, moved or sized, or
// a message box is open): the same flag that stops continuous rendering.
bool IsDrawingSuspended() { return cWinMain_IsPaused(); }

void cWinMain_SetInactive(bool inactive) {
    WinState& s = W();
    // Has to read the old flag, so it stands before the assignment. A repeated call with false
    // does not restart the clock again.
    if (s.inactive && !inactive) cTimer::Acquire();  // the time away restarts the frame clock
    s.inactive = inactive ? 1 : 0;
    SetSoundPaused(cWinMain_IsPaused());
    if (cWinMain_IsPaused()) cInput::StopVibration();
}

bool cWinMain_IsInputActive() { return W().inputActive != 0; }
bool cWinMain_RedrawRequested() { return W().redraw != 0; }
void cWinMain_ClearRedrawRequest() { W().redraw = 0; }

// Held apart from WinState, so the hooks outlive cWinMain_Reset.
cWinMainLoopHooks& cWinMain_LoopHooks() {
    static cWinMainLoopHooks loopHooks;
    return loopHooks;
}

HWND GetMainWindow() { return W().window; }

HCURSOR* cWinMain_CursorTable() { return g_cursors; }

// Call it from the windowed state: it overwrites savedPlacement, which cWinMain_LeaveFullScreen
// returns to. The placement is read before the style and position change, or the full-screen
// rectangle would be saved.
void cWinMain_EnterFullScreen() {
    WinState& s = W();
    HWND w = s.window;
    if (!w) return;
    s.fullScreen = 1;
    GetWindowPlacement(w, &s.savedPlacement);
    SetWindowExStyle(w, WS_EX_TOPMOST);
    SetWindowStyle(w, kFullScreenStyle);
    s.monitor = MonitorFromWindow(w);
    Rect r;
    if (!GetMonitorRect(s.monitor, &r)) r = Rect{0, 0, GetPrimaryScreenWidth(), GetPrimaryScreenHeight()};
    SetWindowPos(w, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
    cWinMain_SetShortcutKeys(false);
}

void cWinMain_LeaveFullScreen() {
    WinState& s = W();
    HWND w = s.window;
    if (!w) return;
    s.fullScreen = 0;
    // Read first, because restoring the placement can itself activate this window.
    HWND foreground = GetForegroundWindow();
    SetWindowExStyle(w, 0);
    SetWindowStyle(w, kWindowedStyle);
    SetWindowPlacement(w, &s.savedPlacement);
    // In front, the window just drops out of the topmost group. Otherwise it goes behind the
    // window in use without taking the focus. The zero position and size are ignored because of
    // SWP_NOMOVE and SWP_NOSIZE.
    if (foreground == w) SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    else SetWindowPos(w, foreground, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    cWinMain_SetShortcutKeys(true);
}

bool cWinMain_IsFullScreen() { return W().fullScreen != 0; }

// Can be called repeatedly: it moves the window only when the monitor differs from the remembered
// one.
void cWinMain_FollowMonitor() {
    WinState& s = W();
    if (!s.fullScreen || !s.window) return;
    const int m = MonitorFromWindow(s.window);
    if (m == s.monitor) return;
    s.monitor = m;
    Rect r;
    if (GetMonitorRect(m, &r))
        SetWindowPos(s.window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
}

void cWinMain_YieldFullScreen() {
    WinState& s = W();
    if (!s.fullScreen || !s.window) return;
    HWND foreground = GetForegroundWindow();
    // A foreground window on another monitor leaves the full-screen picture up; one on the same
    // monitor would be covered by it, so this window is minimised.
    if (foreground && foreground != s.window && MonitorFromWindow(foreground) == MonitorFromWindow(s.window))
        ShowWindow(s.window, SW_MINIMIZE);
}

void cWinMain_SaveShortcutKeys() {
    WinState& s = W();
    GetStickyKeys(&s.stickyKeys);
    GetToggleKeys(&s.toggleKeys);
    GetFilterKeys(&s.filterKeys);
}

void cWinMain_SetShortcutKeys(bool allow) {
    const WinState& s = W();
    if (allow) {
        SetStickyKeys(&s.stickyKeys);
        SetToggleKeys(&s.toggleKeys);
        SetFilterKeys(&s.filterKeys);
        return;
    }
    // A feature the user has switched on is left alone. Otherwise a copy loses its hot key bits,
    // 0xE becoming 0x2 for example, and the saved settings stay intact for the restore.
    if (!(s.stickyKeys.flags & kFeatureOn)) {
        StickyKeys k = s.stickyKeys;
        k.flags &= ~kHotKeyFlags;
        SetStickyKeys(&k);
    }
    if (!(s.toggleKeys.flags & kFeatureOn)) {
        ToggleKeys k = s.toggleKeys;
        k.flags &= ~kHotKeyFlags;
        SetToggleKeys(&k);
    }
    if (!(s.filterKeys.flags & kFeatureOn)) {
        FilterKeys k = s.filterKeys;
        k.flags &= ~kHotKeyFlags;
        SetFilterKeys(&k);
    }
}

void SetCursorIndex(int index) {
    WinState& s = W();
    // -1 is the arrow; an index outside the table shows the arrow too rather
    // than reading past the cursor table.
    if (index == -1 || index < 0 || index > kCursorHidden) index = 0;
    // ShowCursor counts its calls, so hiding twice would need showing twice. This exit keeps hide
    // and show in pairs.
    if (index == s.cursorIndex) return;
    if (index == kCursorHidden) {
        ShowCursor(false);
    } else {
        // The shape is set before the pointer is shown again, so the old one does not flash up.
        SetCursor(g_cursors[index]);
        if (s.cursorIndex == kCursorHidden) ShowCursor(true);
    }
    s.cursorIndex = index;
}

int GetCursorIndex() { return W().cursorIndex; }

void SetCursorPosClient(int x, int y, bool yFromTop) {
    HWND w = W().window;
    if (!w) return;
    // The screen call wants y from the top: in a client area 600 high, an engine y of 100 becomes
    // 500.
    Point p{x, yFromTop ? y : ClientHeight() - y};
    ClientToScreen(w, &p);
    SetCursorPos(p.x, p.y);
}

void CaptureMouse() {
    if (W().window) SetCapture(W().window);
}

void ReleaseMouse() { ReleaseCapture(); }

void ClientToBottomUp(int x, int y, float out[2]) {
    out[0] = float(x);
    out[1] = float(ClientHeight() - y);
}

void ScreenToBottomUp(int x, int y, float out[2]) {
    Point p{x, y};
    ScreenToClient(W().window, &p);
    ClientToBottomUp(p.x, p.y, out);
}

void SetWindowTitle(const char* text) {
    WinState& s = W();
    if (!s.window) return;
    const char* t = text ? text : "";
    // Skips the system call when the caption is unchanged, so callers may set it as often as they
    // like.
    if (std::strcmp(s.lastCaption.c_str(), t) == 0) return;
    SetWindowText(s.window, t);
    s.lastCaption = t;
}

// Undoes nothing in the system: the window, its style and the pointer stay as they are.
void cWinMain_Reset() { W() = WinState{}; }

bool cWinMain_QuitTaken() { return W().quitTaken; }
void cWinMain_NoteQuitTaken() { W().quitTaken = true; }

}  // namespace comms
