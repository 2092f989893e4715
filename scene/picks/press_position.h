#pragma once
// The pointer position of the last press in the 3D view, read by the tools.

namespace scene {

// View pixels, y from the bottom.
extern float LastCursorPosition[2];

// LastCursorPosition = the current pointer position.
void RecordPressPosition();

}  // namespace scene
