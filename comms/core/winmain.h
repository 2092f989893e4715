#pragma once
// The main window: its window procedure, activity flags, full screen, cursor,
// capture, caption, coordinate conversions and accessibility shortcut keys.
//
// Engine positions are client pixels with y measured upwards from the bottom
// edge of the client area.

#include "comms/core/math.h"
#include "platform/win32/messages.h"

namespace comms {

using win32::HWND;

win32::LRESULT cWinMain_WndProc(HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// True while the application must not render continuously (in the background,
// minimised, moving or sizing, or a platform dialog open).
bool cWinMain_IsInactive();
// Equals the inactive flag (no other pause source exists in this program).
bool cWinMain_IsPaused();
// Leaving the inactive state restarts the frame clock; entering it pauses sound
// and vibration.
void cWinMain_SetInactive(bool inactive);
// False between the start and the end of an interactive move or resize.
bool cWinMain_IsInputActive();
// Set when the window must be repainted while inactive; the loop clears it.
bool cWinMain_RedrawRequested();
void cWinMain_ClearRedrawRequest();

// Steps of the program loop that the window procedure calls. The program entry
// fills them; empty slots do nothing.
struct cWinMainLoopHooks {
    void (*renderIfVisible)() = nullptr;
};
cWinMainLoopHooks& cWinMain_LoopHooks();

HWND GetMainWindow();

// The cursor table: 0 arrow, 1 up arrow, 2-5 sizing, 6 size all, 7 text, 8
// cross, 9 wait, 10 no. Index 11 stands for the hidden pointer.
constexpr int kCursorCount = 11;
constexpr int kCursorHidden = 11;
win32::HCURSOR* cWinMain_CursorTable();

void cWinMain_EnterFullScreen();
void cWinMain_LeaveFullScreen();
bool cWinMain_IsFullScreen();
void cWinMain_FollowMonitor();
void cWinMain_YieldFullScreen();
// Reads the user's accessibility settings once (after the window is created).
void cWinMain_SaveShortcutKeys();
// true: restores the saved settings; false: disables their shortcut keys.
void cWinMain_SetShortcutKeys(bool allow);

// -1 means the arrow (0); 11 hides the pointer.
void SetCursorIndex(int index);
int GetCursorIndex();
void SetCursorPosClient(int x, int y, bool yFromTop);
void CaptureMouse();
void ReleaseMouse();
void ClientToBottomUp(int x, int y, float out[2]);
void ScreenToBottomUp(int x, int y, float out[2]);
void SetWindowTitle(const char* text);
// The window layer's drawing is suspended (nothing may be drawn): while the
// window is inactive (cWinMain_IsPaused).
bool IsDrawingSuspended();

// Forgets the window and every flag (for a second window in one process, and
// tests).
void cWinMain_Reset();
// A modal loop took the program's quit message (and posted it again for the
// main loop): whatever waits in a nested loop is not answered any more.
bool cWinMain_QuitTaken();
void cWinMain_NoteQuitTaken();

}  // namespace comms
