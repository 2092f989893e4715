#pragma once
// The pointer position of the last press in the 3D view, read by the tools.

namespace scene {

// View pixels, y from the bottom.
extern float LastCursorPosition[2];

// LastCursorPosition = the current pointer position (the press's own: it is
// called while the press's event is handled).
void RecordPressPosition();
// The engine's mouse position of the last press (as comms::cInput keeps it),
// kept until it is taken once: what a frame that took the press with later
// moves starts a shape from.
bool TakePressMousePosition(float out[2]);

// The pointer position of the left button's last release in the 3D view (the
// release's own, read while its event is handled), kept until it is taken
// once; a press forgets a release not taken yet.
void RecordReleasePosition();
bool TakeReleasePosition(float out[2]);
// The release's position while it is kept, without taking it.
bool KeptReleasePosition(float out[2]);

}  // namespace scene
