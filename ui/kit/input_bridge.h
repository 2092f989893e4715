#pragma once
// The two engine widgets through which the viewport widget kit meets the
// engine's widget table: the input bridge (layer 1) turns engine key and
// button events into the kit's Windows-style messages and ends widget drags;
// the drawing bridge (layer 4) runs the kit's per-frame layout and painting
// over everything else.

#include <cstdint>

#include "comms/widgets/widget.h"

namespace ui {

constexpr int kBridgeInputLayer = 1;
constexpr int kBridgeDrawLayer = 4;
constexpr uint32_t kWheelUpParam = 0x00780000u;    // +120 in the high word
constexpr uint32_t kWheelDownParam = 0xFF880000u;  // -120 in the high word

class IntfWidget1 : public comms::cWidget {
public:
    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    bool GetCursor(int& cursor) override;
};

class IntfWidget2 : public comms::cWidget {
public:
    void OnRender() override;
};

// The kit message of an engine key press or release: message number and
// parameter.
struct KitMessage {
    int message;
    uint32_t param;
};
KitMessage KitMessageForPress(int key, bool doubleClick);
KitMessage KitMessageForRelease(int key);

// Creates both bridge widgets once and adds them to their engine layers.
void CreateViewportBridges();
// Takes both out of their layers and deletes them (the program's end).
void RemoveViewportBridges();

// Hides the whole kit interface (the drawing bridge then draws nothing).
void SetInterfaceHidden(bool hidden);
bool IsInterfaceHidden();

// Set by the drawing bridge each frame while a stroke runs and the pointer
// lies over the docked panels: inside the main dock space but outside the
// dock space of the view. The status line then shows the frame rate alone.
bool& PointerOverDock();
// Clears the flag and sets it again from the dock spaces, the stroke state
// and the pointer (done at the start of every drawing of the kit).
void UpdatePointerOverDock();

// What the bridge reads of the window and keyboard (replaceable by tests):
// pointer position in client pixels with y from the top and the client size;
// Ctrl, Alt and Shift held together.
struct BridgeInputs {
    bool (*pointerInClient)(float* x, float* y, float* width, float* height);
    bool (*ctrlAltShiftHeld)();
    bool (*isDoubleClick)();
};
BridgeInputs& GetBridgeInputs();

}  // namespace ui
