#pragma once
// Window messages, handles and records of the win32 layer.
//
// The numbers keep their Windows meaning so that the engine's window procedure
// reads the way it would on Windows: a WM_KEYDOWN carries a virtual-key code in
// wParam, mouse messages pack client coordinates into lParam, and so on.

#include <cstdint>

namespace win32 {

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct Window;
using HWND = Window*;
using HCURSOR = void*;

struct Point {
    int32_t x = 0, y = 0;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The modifier keys and mouse buttons held when a message was queued, in the
// order the input came: each input message carries the state it left.
constexpr uint8_t kMsgShift = 0x01, kMsgControl = 0x02, kMsgAlt = 0x04;
constexpr uint8_t kMsgLeftButton = 0x08, kMsgRightButton = 0x10, kMsgMiddleButton = 0x20;

struct Msg {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;  // milliseconds (the clock of SDL_GetTicks) when the input happened
    uint8_t keys = 0;   // kMsg* bits held after this message's own input
};

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_USER = 0x0400;  // first private message

// Dialog and control ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// Combo box notification (WM_COMMAND high word).
constexpr int CBN_EDITCHANGE = 5;

// WM_ACTIVATE low word.
constexpr int WA_INACTIVE = 0;
constexpr int WA_ACTIVE = 1;
constexpr int WA_CLICKACTIVE = 2;

// WM_SIZE wParam.
constexpr int SIZE_RESTORED = 0;
constexpr int SIZE_MINIMIZED = 1;
constexpr int SIZE_MAXIMIZED = 2;

// WM_SIZING wParam: the dragged edge.
constexpr int WMSZ_LEFT = 1;
constexpr int WMSZ_RIGHT = 2;
constexpr int WMSZ_TOP = 3;
constexpr int WMSZ_TOPLEFT = 4;
constexpr int WMSZ_TOPRIGHT = 5;
constexpr int WMSZ_BOTTOM = 6;
constexpr int WMSZ_BOTTOMLEFT = 7;
constexpr int WMSZ_BOTTOMRIGHT = 8;

// WM_SYSCOMMAND wParam.
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_CLOSE = 0xF060;

// WM_SETCURSOR hit-test code.
constexpr int HTCLIENT = 1;

// Key-message lParam: bit 30 = the key was already down (auto-repeat).
constexpr LPARAM KF_REPEAT_BIT = LPARAM(1) << 30;

inline uint16_t LoWord(uintptr_t v) { return uint16_t(v & 0xFFFF); }
inline uint16_t HiWord(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
// Signed coordinates packed in lParam (negative when captured outside the window).
inline int GetXParam(LPARAM l) { return int16_t(LoWord(uintptr_t(l))); }
inline int GetYParam(LPARAM l) { return int16_t(HiWord(uintptr_t(l))); }
inline LPARAM MakeLParam(int lo, int hi) {
    return LPARAM(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}
inline WPARAM MakeWParam(int lo, int hi) { return WPARAM(uint32_t(MakeLParam(lo, hi))); }

}  // namespace win32
