#pragma once
// 3D mouse navigation of the viewport camera and, in tweak mode (toggled by
// a device key), changes of the current pen's parameters with an on-screen
// icon and read-out. Main thread only, inside the frame.

#include <string>

#include "comms/core/math.h"

namespace app {

// What the tweak mode shows in a frame: the picture (the device, or the icon
// of the parameter being changed) at (x, y) with the left edge u0 of its
// texture rectangle, and the read-out text (empty when nothing changed).
struct TweakDisplay {
    std::string picture;
    float x = 0, y = 0, u0 = 0;
    std::string text;
};

// First frame: loads the navigation-device plug-ins, fills "M3D_KEYS" and,
// unless "no3dmouse.txt" exists, connects the device.
void Init3DMouse();
// False when the device cannot be used ("no3dmouse.txt", no driver).
bool Connect3DMouse();
// Once per frame.
void Process3DMouse();

bool Is3DMouseAvailable();
// Readings after the rest offsets of the first 20 readings and the dead zones
// (0.3 for translation, 0.5 for rotation).
comms::cVec3 Get3DMouseTranslation();
comms::cVec4 Get3DMouseRotation();
int Get3DMouseKeyCount();
bool Is3DMouseKeyDown(int key);

// 0 off; 1 key held after the first press; 2 on; 3 key held after the second press.
int Get3DMouseTweakState();
// The tweak mode's display of the last frame in tweak mode.
const TweakDisplay& Get3DMouseTweakDisplay();
// Back to the start of the run: no offsets, no clock, tweak off (tests).
void Reset3DMouseState();

}  // namespace app
