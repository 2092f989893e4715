#pragma once
// The UV rectangle last chosen in the dialog "SelectRectToCack" (x, y,
// width, height in UV units); the scene file keeps it.

namespace retopo {

extern float RememberedUVRect[4];

// While the rectangle dialog is open: true, with bounds {ua, ub, va, vb}
// (the typed u and v bounds) that the UV preview draws; false otherwise.
bool UVRectPromptShown(float bounds[4]);

}  // namespace retopo
