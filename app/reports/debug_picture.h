#pragma once
// Debug pictures: arrays of values written as grey images for inspection.

namespace app {

// Writes width x height values as a grey picture (grey level value * 127 +
// 128, clamped to 0..255, alpha 255) to the relative file name, by its
// extension's codec. False when the sizes are not positive or the file
// cannot be written.
bool WriteDebugPicture(const char* name, const float* values, int width, int height);

}  // namespace app
