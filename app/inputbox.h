#pragma once
// Input boxes at a view position, the step the modal dialog runs on every
// pass of its loop, the button callback of the non-blocking dialog, the
// snapped pointer position and the signature of a layer operation's settings.

#include <cstdint>

class BaseClass;

namespace app {

constexpr int kInputTextBoxSize = 512;  // 511 characters and the terminator

// Asks for a text at (x, y) (view pixels, y from the bottom). On confirm buf
// gets at most 511 characters; a purely numeric text (digits, blanks, ',',
// '-', '.') has its commas turned into points. False (buf kept) on cancel.
// buf must hold kInputTextBoxSize bytes.
bool InputTextBox(int x, int y, char* buf);
// Asks for a number; false (value kept) on cancel.
bool InputFloatBox(int x, int y, float* value);

// State of the shared modal dialog.
struct ModalDialogState {
    int result = 0;    // 0 while the dialog runs
    int pending = -1;  // set by a menu item of the dialog; -1 none
    void (*passCallback)(int) = nullptr;
    BaseClass* tool = nullptr;
    int32_t toolHash = 0;
    void* redrawWidget = nullptr;  // non-blocking dialog
};
ModalDialogState& GetModalDialogState();

// True when the dialog loop must end its pass: the attached tool's layout
// changed (rebuild) or the dialog has a result.
bool ModalDialogPassStep();
void OnModelessDialogButton();

// The pointer in view coordinates, snapped to the grid (when shown and
// snapping) and to original vertices; answers what GetCursorPos2D answered.
bool GetSnappedCursorPos2D(float out[2]);

// Sum of (i + 1) * signed byte i of the operation's settings as XML text.
int32_t LayerOpSignature(BaseClass* op);

}  // namespace app
