#pragma once
// Top-level windows, the message pump, placement, full screen, cursors and mouse
// capture of the win32 layer, over SDL2.
//
// A window has a window procedure that receives Windows-meaning messages (see
// messages.h). SDL events become such messages in the queue; GetMessage and
// PeekMessage take them and DispatchMessage hands them to the procedure. Window
// rectangles equal client rectangles here: the frame belongs to the desktop.
//
// A headless window has no SDL window behind it: it keeps its geometry, state
// and procedure, so that code above can be run and tested without a display.

#include <cstdint>
#include <string>

#include "platform/win32/messages.h"

struct SDL_Window;
union SDL_Event;

namespace win32 {

using WndProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Window styles (only those the engine switches between).
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr uint32_t WS_EX_CONTROLPARENT = 0x00010000;

constexpr int CW_USEDEFAULT = int(0x80000000u);

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;

// The placement record (length 44): show state and the restored rectangle.
struct WindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = SW_SHOWNORMAL;
    Point minPosition;
    Point maxPosition;
    Rect normalPosition;
};
static_assert(sizeof(WindowPlacement) == 44, "placement record is 44 bytes");

// Starts SDL's video once, with the program's own handling of SIGINT, SIGTERM
// and SIGHUP (SDL's handlers do unsafe work inside the signal): the pump turns
// them into close requests. False when no video can start.
bool StartVideo();
// Waits at most timeoutMs for an SDL event, for the platform's own dialog
// loops: on the display connection, never inside SDL's wait (see x11.h). True
// with an event; false on time-out, on a wake-up and once the display is lost.
bool WaitSdlEvent(SDL_Event* event, int timeoutMs);
// Nobody is left to answer a question: the display connection is lost, or the
// system asked the program to end (SIGTERM, SIGHUP: the session ends).
bool SessionEnding();
// The display connection is lost: nothing can be drawn or shown any more.
bool DisplayLost();
// The calling thread draws a frame from here to EndFrameDrawing. A loss of
// the connection found while it draws cannot be handed back to the GL
// driver, which would go on with the answers the dead connection never gave
// (the window's size among them) and fault: the handler given here runs in
// its place, on the drawing thread, once; it is not expected to return.
void BeginFrameDrawing();
void EndFrameDrawing();
void OnDisplayLostWhileDrawing(void (*handler)());

// Creation and destruction. The procedure receives WM_CREATE before
// CreateMainWindow returns. The window starts hidden; ShowWindow shows it.
// Client size of width x height at (x, y) (CW_USEDEFAULT: centred).
HWND CreateMainWindow(const char* title, int x, int y, int width, int height, WndProc proc);
HWND CreateHeadlessWindow(const char* title, int x, int y, int width, int height, WndProc proc);
// Sends WM_DESTROY and frees the window.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
SDL_Window* GetSdlWindow(HWND window);  // null for a headless window
// Shows 32-bit pixels (in memory B, G, R and an unused byte; rows from the
// top, `pitch` bytes apart) in the window's client area, cut to its size;
// false for a headless or unknown window or when SDL has no surface for it.
bool PresentPixels(HWND window, const void* pixels, int width, int height, int pitch);
HWND WindowFromSdl(SDL_Window* sdl);     // null when not one of ours

// Default processing: WM_CLOSE destroys the window, WM_SYSCOMMAND SC_CLOSE
// sends WM_CLOSE, WM_SETCURSOR in the client area sets the arrow; everything
// else answers 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The message queue of the calling (main) thread.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread may post; a message from another thread reaches the queue at the
// main thread's next look and wakes a WaitMessage.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Blocks until a message arrives: 0 for WM_QUIT, else 1.
int GetMessage(Msg* msg);
// Takes (remove) or looks at the next message without waiting.
bool PeekMessage(Msg* msg, bool remove);
// Waits until a message is queued or timeoutMs passed; true when one is
// queued. The idle frame's pause, which ends at the first input.
bool WaitMessage(uint32_t timeoutMs);
// How many queued messages (WM_QUIT included, due timers not) GetMessage and
// PeekMessage have taken so far: a caller about to wait sees whether any
// came, and was handled, since it decided to (WaitMessage knows only of those
// still queued).
uint32_t TakenMessageCount();
// The time and the held modifier keys and mouse buttons (kMsg* bits) of the
// message being dispatched (the last one dispatched outside a dispatch): what
// a window procedure reads of the moment its input happened.
uint32_t GetMessageTime();
uint8_t GetMessageKeys();
// The time of the last message dispatched to a window, 0 before the first:
// the clock of the checks that run between messages.
uint32_t LastMessageTime();
void TranslateMessage(const Msg* msg);  // characters come as WM_CHAR already
LRESULT DispatchMessage(const Msg* msg);

// Geometry. Client coordinates have y downwards from the top edge.
bool GetClientRect(HWND window, Rect* rect);
bool GetWindowRect(HWND window, Rect* rect);
bool ClientToScreen(HWND window, Point* point);
bool ScreenToClient(HWND window, Point* point);
bool AdjustWindowRect(Rect* rect, uint32_t style, bool menu);  // no frame: unchanged
bool AdjustWindowRectEx(Rect* rect, uint32_t style, bool menu, uint32_t exStyle);

bool SetWindowText(HWND window, const char* text);
const char* GetWindowText(HWND window);
// Copies at most size - 1 characters and terminates; the number copied.
int GetWindowTextA(HWND window, char* buffer, int size);

bool ShowWindow(HWND window, int showCmd);
bool UpdateWindow(HWND window);
bool IsWindowVisible(HWND window);
bool IsIconic(HWND window);
// Restores a minimised window and raises it above the desktop's other
// windows with the keyboard focus; false for a headless or unknown window.
bool SetForegroundWindow(HWND window);
bool IsZoomed(HWND window);
bool GetWindowPlacement(HWND window, WindowPlacement* placement);
// The restored rectangle is kept inside the usable area of the monitor
// nearest to it (moved, and shrunk where it is larger), as the desktop does
// for a placement saved on another screen layout.
bool SetWindowPlacement(HWND window, const WindowPlacement* placement);

// Styles: a popup window placed over a whole monitor is shown full screen on it.
uint32_t GetWindowStyle(HWND window);
uint32_t GetWindowExStyle(HWND window);
void SetWindowStyle(HWND window, uint32_t style);
void SetWindowExStyle(HWND window, uint32_t exStyle);
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
bool IsFullScreen(HWND window);
// The smallest client size that interactive sizing allows.
void SetMinimumClientSize(HWND window, int width, int height);
bool IsTopmost(HWND window);

// Monitors: 1-based handles, 0 = none.
int MonitorFromWindow(HWND window);
bool GetMonitorRect(int monitor, Rect* rect);
// The monitor's usable area: without the desktop's panels and docks.
bool GetMonitorWorkRect(int monitor, Rect* rect);
// The monitor a rectangle overlaps most, else the nearest one; 0 when none.
int MonitorFromRect(const Rect& rect);
// r moved into work, its size first reduced to the work area's.
Rect KeepInside(const Rect& r, const Rect& work);
int GetPrimaryScreenWidth();
int GetPrimaryScreenHeight();
// Test hook for headless windows: the monitors a headless window may lie on,
// and their usable areas (null: the whole monitors).
void SetHeadlessMonitors(const Rect* rects, int count, const Rect* workRects = nullptr);

// Cursors.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_UPARROW = 32516;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
// A standard cursor (never null: a cursor without a display is a token).
HCURSOR LoadSystemCursor(int id);
// A cursor read from a cursor file (".cur", or an animated ".ani", whose
// frames follow each other by their rates while it is shown); null, with why
// set, when the file cannot be read or holds no cursor.
HCURSOR LoadCursorFromFile(const char* path, std::string* why = nullptr);
// Sets the pointer shape; returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Display counter: the pointer shows while it is 0 or more. Returns the new count.
int ShowCursor(bool show);
int GetCursorDisplayCount();
bool SetCursorPos(int screenX, int screenY);
// The pointer in screen pixels (without a display: where SetCursorPos put it).
bool GetCursorPos(Point* point);
// Scripts that stand in for a person: GetCursorPos answers this point, and
// the display's own pointer events are dropped, until it is called with null.
void OverrideCursorPos(const Point* point);

// Mouse capture: mouse messages keep coming while the pointer is outside.
HWND SetCapture(HWND window);
bool ReleaseCapture();
HWND GetCapture();

// Accessibility shortcut records. Linux desktops keep these settings to
// themselves, so reads fail and writes are ignored.
struct StickyKeys {
    uint32_t size = 8;
    uint32_t flags = 0;
};
struct ToggleKeys {
    uint32_t size = 8;
    uint32_t flags = 0;
};
struct FilterKeys {
    uint32_t size = 24;
    uint32_t flags = 0;
    uint32_t waitMs = 0, delayMs = 0, repeatMs = 0, bounceMs = 0;
};
static_assert(sizeof(StickyKeys) == 8 && sizeof(ToggleKeys) == 8 && sizeof(FilterKeys) == 24);
bool GetStickyKeys(StickyKeys* keys);
bool SetStickyKeys(const StickyKeys* keys);
bool GetToggleKeys(ToggleKeys* keys);
bool SetToggleKeys(const ToggleKeys* keys);
bool GetFilterKeys(FilterKeys* keys);
bool SetFilterKeys(const FilterKeys* keys);

// ---- Child windows, window values and timers --------------------------------
// Controls and dialogs inside a window. A child has no SDL window of its own;
// its position is given in its parent's client coordinates, and it is
// destroyed with its parent. Owned windows (dialog frames) are top-level
// windows without an SDL window whose parent is their owner. A null procedure
// is DefWindowProc.
HWND CreateChildWindow(const char* className, const char* text, uint32_t style, int x, int y, int width, int height,
                       HWND parent, int id, WndProc proc);
HWND CreateOwnedWindow(const char* className, const char* title, uint32_t style, int x, int y, int width,
                       int height, HWND owner, WndProc proc);
HWND GetParent(HWND window);
// The direct child with that id.
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND window);
const char* GetClassName(HWND window);
// Every descendant, depth first; stops when the callback answers false.
using EnumWindowsProc = bool (*)(HWND window, LPARAM lParam);
bool EnumChildWindows(HWND parent, EnumWindowsProc fn, LPARAM lParam);
// Returns whether the window was disabled before; sends WM_ENABLE on change.
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);

// Window values (64-bit indices of the dialog values).
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
intptr_t GetWindowLongPtr(HWND window, int index);
// Returns the previous value.
intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value);
// A null procedure is DefWindowProc.
LRESULT CallWindowProc(WndProc proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Marks the window for repainting; whoever paints it takes the mark.
bool InvalidateRect(HWND window, const Rect* rect, bool erase);
bool TakeInvalid(HWND window);

// Timers: WM_TIMER with the id in wParam, from the message pump when nothing
// else waits (periods below 10 ms count as 10 ms).
uintptr_t SetTimer(HWND window, uintptr_t id, UINT periodMs, void* reserved);
bool KillTimer(HWND window, uintptr_t id);
// Sends WM_TIMER now for the timers of root and its descendants that are due
// (every one of them with all); the number sent. For loops that run a dialog
// without the pump, and scripts.
int DeliverTimers(HWND root, bool all);

// The desktop's work area (SPI_GETWORKAREA, into a Rect): the usable part of
// the first monitor.
constexpr UINT SPI_GETWORKAREA = 0x0030;
bool SystemParametersInfoA(UINT action, UINT uiParam, void* param, UINT winIni);

}  // namespace win32
