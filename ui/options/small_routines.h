#pragma once
// Small routines that many parts of the program share.

#include "comms/core/str.h"

namespace ui {

// True when no component is infinite or not a number.
bool IsFiniteVec3(const float v[3]);
// A copy with the ASCII letters a to z made upper case; every other byte,
// including those of 128 and above, stays.
comms::cStr UpperCaseCopy(const comms::cStr& text);
// Starts the autosave interval again from now (a scene or model that starts
// loading must not fall due for an autosave at once).
void RestartAutosaveTimer();

}  // namespace ui
