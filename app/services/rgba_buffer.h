#pragma once
// Saving a buffer of packed colour words (alpha in the top byte, then red,
// green, blue) as an 8-bit RGBA image file.

#include <cstdint>

namespace app {

// width x height words, row 0 first; red and blue are swapped into the
// image's byte order and the image goes to ui::SaveImageFile. False when
// nothing was written.
bool SaveRGBABuffer(const char* path, const uint32_t* words, int width, int height);

}  // namespace app
