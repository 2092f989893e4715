#pragma once
// Brush tips of Photoshop brush files (ABR versions 1, 2 and 6) turned into
// square 32-bit TGA pictures.

#include <cstddef>
#include <cstdint>

namespace io {

// Writes every sampled tip of the file held in data (size bytes) as
// "<folder>/<baseName>_NNN.tga"; the number of pictures written. Records
// that reach past the data end the reading.
int ReadAbrBrushes(const uint8_t* data, size_t size, const char* baseName, const char* folder);

}  // namespace io
