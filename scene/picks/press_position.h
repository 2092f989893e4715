#pragma once
// The pointer position of the last press in the 3D view, read by the tools.

namespace scene {

// View pixels, y from the bottom.
extern float LastCursorPosition[2];

// LastCursorPosition = the current pointer position.
void RecordPressPosition();

// The pointer position of the left button's last release in the 3D view (the
// release's own, read while its event is handled), kept until it is taken
// once; a press forgets a release not taken yet.
void RecordReleasePosition();
bool TakeReleasePosition(float out[2]);

}  // namespace scene
