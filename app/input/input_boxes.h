#pragma once
// Input boxes at a view position, the snapped pointer position and the
// signature of a layer operation's settings.

#include <cstdint>

class BaseClass;

namespace app {

constexpr int kInputTextBoxSize = 512;  // 511 characters and the terminator

// Asks for a text at (x, y), pixels of the view with y counted from its top
// as the widgets count (the box turns it into the frame of the desktop's
// input box). On confirm buf gets at most 511 characters; a purely numeric
// text (digits, blanks, ',', '-', '.') has its commas turned into points.
// False (buf kept) on cancel. buf must hold kInputTextBoxSize bytes.
bool InputTextBox(int x, int y, char* buf);
// The same box at the pointer (whose view position counts from the bottom).
bool InputTextBoxAtPointer(char* buf);
// Asks for a number; false (value kept) on cancel.
bool InputFloatBox(int x, int y, float* value);

// The pointer in view coordinates, snapped to the grid (when shown and
// snapping) and to original vertices; answers what GetCursorPos2D answered.
bool GetSnappedCursorPos2D(float out[2]);

// Sum of (i + 1) * signed byte i of the operation's settings as XML text.
int32_t LayerOpSignature(BaseClass* op);

}  // namespace app
