#pragma once
// The bytes of an uncompressed 24-bit TGA picture, written by hand as the
// format defines it (an 18-byte header; rows from the bottom up, each pixel
// blue, green, red), so that a test's texture does not come from the
// program's own writer. pixel(row, column) gives red, green, blue, row 0 at
// the bottom.

#include <array>
#include <cstdint>
#include <string>

namespace testing_support {

template <class Pixel>
std::string Tga24(int width, int height, Pixel pixel) {
    std::string d(18, '\0');
    d[2] = 2;  // uncompressed true colour
    d[12] = char(width & 0xFF), d[13] = char(width >> 8);
    d[14] = char(height & 0xFF), d[15] = char(height >> 8);
    d[16] = 24;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const std::array<uint8_t, 3> rgb = pixel(row, col);
            d += char(rgb[2]), d += char(rgb[1]), d += char(rgb[0]);
        }
    return d;
}

}  // namespace testing_support
