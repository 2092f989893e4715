#pragma once
// Routing of the main window's mouse and key events through the viewport
// widget kit before they reach the 3D view: the pointer and button state the
// kit keeps, the hit test that stacks the widgets under the pointer, hover,
// the pointer shape, the key order (hot keys, tools, widgets) and the hint
// text. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

class BaseWidget;

// Input state kept for the whole program.
struct InputState {
    int MouseX = 0, MouseY = 0;
    int PrevMouseX = 0, PrevMouseY = 0;
    int RightPressX = 0, RightPressY = 0;
    bool ViewPress = false;
    // Left presses the view kept once the interface had its say: a click
    // quicker than a frame still counts though its release has come.
    uint32_t ViewPressCount = 0;
    // One-shot request of a callback that a handled left press stay with the
    // view.
    bool KeepViewPress = false;
    // The pointer was over a dock window, a pop-up or a modal window at the
    // last pointer move: the view leaves Alt with a button to the widgets.
    bool PointerOverWindow = false;
    // A widget that takes the right and middle buttons
    // (kState2TakesOtherButtons) was under the pointer at the last move: the
    // view leaves its middle press to it.
    bool PointerOverButtonTaker = false;
    bool RightHeld = false;
    bool MiddleHeld = false;
    int WheelStep = 0;
    int CurrentKey = 0;
    uint32_t LastInputTick = 0;
    uint32_t LastPressTick = 0;
    // The tick of the last press of any mouse button (the tooltip waits its
    // delay again after it).
    uint32_t LastButtonTick = 0;
    bool SwallowNextLeftUp = false;
    void* DropPayload = nullptr;
    std::string Hint;
    // The widget the hint text came from (watched: null once it is marked
    // dead; the next sweep then takes its hint away too).
    BaseWidget* HintWidget = nullptr;
    bool HintFromWidget = false;
    bool TooltipMode = false;
    int CursorShape = -1;
    // The kind the paint room chose for the bare 3D view (-1 none).
    int ViewCursorKind = -1;
    bool PointerOverView = false;  // no widget under the pointer at the last hit test
    int DragMode = 0;
    std::string DroppedFile;
    bool FileDropped = false;
    // A main window existed once: its loss means the program is closing.
    bool SeenMainWindow = false;
};
InputState& Input();

constexpr uint32_t kHoverOpenDelayMs = 150;
constexpr uint32_t kHoverCloseDelayMs = 220;

// Engine cursor of each widget cursor kind 0..10 (filled at language start-up).
int (&CursorShapeTable())[11];
constexpr int kCursorKindWait = -2;
constexpr int kEngineCursorWait = 11;

bool HandleWidgetInput(int message, uint32_t param);
// The pointer in client pixels; false when it cannot be read.
bool ReadPointerPosition(int* x, int* y);
// Takes the one-shot request of a callback that a left press stay with the
// view (the request is reset).
bool TakeKeepViewPress();
// Clears the 3D view's left press.
void ClearViewPress();
// The number of left presses the view has kept so far.
uint32_t ViewPressesKept();
// The kit's current pointer shape; -1 none.
int CurrentCursorShape();
// The key code of the current key event and the states of Ctrl, Alt and
// Shift; false when there is none.
bool CurrentKeyState(int* key, bool* ctrl, bool* alt, bool* shift);
// Escape is held or was the last key seen.
bool EscapeJustUsed();
// The application's quit flag, the engine's, or a main window that is gone.
bool QuitRequested();
// The left mouse button is down (the engine's key state).
bool LeftButtonDown();
void HitTestWidgets(int x, int y, std::vector<BaseWidget*>& list);
// The hover pass again at the pointer's last position, as a pointer move
// would run it: the hint becomes that of the widget now under the pointer
// (a dialog that just opened, or the view once the dialog has gone).
void RefreshHover();
void CollectVisibleWidgets(BaseWidget* root, std::vector<BaseWidget*>& list);
BaseWidget* FindModalTopWidget();
BaseWidget* FindOpenPopupChild(BaseWidget* widget);
void ClearHover(BaseWidget* root);
bool HasHoveredDescendant(const BaseWidget* widget);
void ClickHoveredChildren(BaseWidget* widget);
void DropOnWidgetsUnderPointer(void* payload);
// Ready-made callbacks (the current widget is the sender).
bool ClickInside();
bool ReleaseRightButton();
void OnFileDropped(const char* path);
// Stores the dropped file's path in Input().DroppedFile and offers the event
// (kEventFilesDropped) to the widgets under (x, y), top-most first, until one
// takes it; true when one did.
bool DeliverDrop(const char* file, float x, float y, int eventKind);
// The left button went down over the 3D view and no widget took the press.
bool LeftHeldInView();

// The pointer kind of a drag mode, which is also the edge-bit set of a frame
// resize (1 left, 2 right, 4 bottom): -1, 2, 2, 2, 3, 4, 5, 3; -1 outside.
int DragModeCursorKind(int mode);
// The script line that presses the widget's command, put on the clipboard
// when the right button is held with the left or the middle one over it; a
// text widget adds its text as a comment. Empty for an unnamed widget.
std::string ScriptCommandOfWidget(const BaseWidget* widget);
// The cursor kind of the 3D view itself, chosen by the room every frame: it
// shapes the pointer wherever no widget lies under it (-2 hides it).
void SetCursorKind(int kind);
// Sets the drag mode that forces a pointer shape while the left button is
// down (0 none).
void SetDragMode(int mode);


}  // namespace ui
