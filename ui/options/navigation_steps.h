#pragma once
// The steps behind the navigation handles and the navigation bindings: light,
// field of view and camera drags, the hit tests of the 2D views, and the
// engine that turns key and button input into navigation actions. Main
// thread only.

namespace ui {

// The light direction's length (its brightness) + delta / 256, kept within
// 0.1 .. 2, the direction kept.
void AdjustLightBrightness(float light[3], float delta);
// Turns the direction by the pointer delta / 150 (x negated), normalised with
// z at least 0.3; the length stays.
void MoveLight(float light[3], float dx, float dy);
// Field of view - delta / 3, kept within 1 .. 179 degrees.
void AdjustFieldOfView(float delta);
// 0 orbits, 1 pans, 2 zooms the current camera by (dx, -dy).
void NavigateCamera(float dx, float dy, int kind);
// The point lies in the texture editor's view rectangle.
bool PointInTextureEditor(float x, float y);
// The point lies in the shown image view (the colour picker's picture).
bool PointInViewWidget(float x, float y);
// Moves the image view's picture by (-dx, -dy).
void PanImageNavigator(float dx, float dy);
// The point lies in one of the 2D views the navigation bindings pan and zoom
// in place of the camera: the UV tool's preview, the texture editor, the
// image view.
bool PointIn2DView(float x, float y);
// The point lies in the 3D view (or the shown texture editor) with no
// interface widget over it.
bool IsPointInView(float x, float y);
// The handle drag in progress: 0 none, else the button code + 1.
int NavyHandleMode();
// One frame of the handle drag by the pointer delta; false with no drag.
bool NavyDragStep(int dx, int dy);
void EndNavyDrag();

// The navigation bindings offered an input: code 1, 2, 4 for a button
// press, a key code for a key press, 0 for a pointer move or the frame's
// repeat. True when an event became active in this call and the code is one
// of its own (the input is then consumed).
bool ProcessNavigationEvents(int code);
// A keyboard-only event acted in the last call: the frame step calls
// ProcessNavigationEvents(0) again.
bool NavigationRepeatPending();
// The inputs the engine reads, replaceable by tests: key and button state
// by code, the pointer (top-down client pixels), the pointer over the model,
// the view's projection and the frame rate.
struct NavigationInputs {
    bool (*keyDown)(int code) = nullptr;
    bool (*pointer)(float* x, float* y) = nullptr;
    bool (*overObject)(float x, float y) = nullptr;
    bool (*orthographic)() = nullptr;
    float (*fps)() = nullptr;
    // The band of the viewport that counts: left, top, width, height of the
    // reduced viewport rectangle.
    bool (*viewRect)(float rect[4]) = nullptr;
    // A left press went to the 3D view (none: every left press counts).
    bool (*viewPress)() = nullptr;
    // A left press adjusts the material or mask (none: never).
    bool (*patternEditBusy)() = nullptr;
};
NavigationInputs& NavInputs();
// The inputs of the running program.
void UseProgramNavigationInputs();
// The point lies in the navigation zone of the bindings.
bool InNavigationZone(float x, float y);
// A widget took the press of button 2 or 4: that button starts no binding
// until it is released.
void NavigationButtonTakenByInterface(int code);
// Forgets the button states and the active event (tests, new scene).
void ResetNavigationState();

}  // namespace ui
