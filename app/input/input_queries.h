#pragma once
// Key and input state queries of the frame: keys and buttons from the input
// snapshot taken at the start of the frame, modifier keys, camera navigation,
// whether the interface captures the input, and the pointer in view
// coordinates (y from the bottom). Main thread only.

namespace app {

// Navigation action kinds of the pen-parameter tweaks.
constexpr int kNaviStartTweakPenParams = 16;
constexpr int kNaviStartTweakRotation = 19;
constexpr int kNaviStartTweakSpecular = 22;

bool IsKeyPressed(int code);
// Shift down, or a left-button drag that started with Shift down goes on.
bool IsShiftPressed();
bool IsCtrlPressed();
bool IsAltPressed();
bool IsAdjustingMaterialOrMask();
bool IsTweakingPenParams();
bool IsTweakingPenRotation();
// The navigation action in progress (its event index among count events, and
// its kind) has a kind in lo..hi; false without an action in progress.
bool NavActionKindIn(int index, int count, int kind, int lo, int hi);
bool IsNavigatingView();
bool IsUiCapturingInput();
// Pointer in view coordinates, or the override position while one is set.
bool GetCursorPos2D(float out[2]);
// Pointer in view coordinates, y measured from the bottom of the viewport.
bool GetRawCursorPos2D(float out[2]);
// A point of the client area (pixels from its top-left corner, as the
// widgets count) in the frame of GetRawCursorPos2D.
void ClientToCursorPos2D(float x, float yFromTop, float out[2]);
// The other way: a point in the frame of GetCursorPos2D as pixels of the
// client area from its top-left corner, the frame the text drawer takes.
void CursorPos2DToClient(const float in[2], float out[2]);

// Flags held by the stroke replay: left and right button held by the program,
// and the cursor override.
bool GetHeldLeftButton();
bool GetHeldRightButton();
void SetHeldLeftButton(bool held);
void SetHeldRightButton(bool held);
void SetCursorOverride(bool on, float x, float y);
bool GetCursorOverride(float out[2]);
// Back to the start state (flags and latch false).
void ResetInputQueryState();

}  // namespace app
