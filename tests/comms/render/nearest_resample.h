#pragma once
// Nearest sampling of 8-bit images for the image resampler hook (the widget
// library's resampler is not linked into the renderer tests).

#include <cstdint>

namespace render_testing {

inline bool NearestResample(int bits, const void* src, void* dst, int sw, int sh, int, int dw, int dh, int, int c,
                            bool) {
    if (bits != 8) return false;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int k = 0; k < c; ++k)
                static_cast<uint8_t*>(dst)[(y * dw + x) * c + k] =
                    static_cast<const uint8_t*>(src)[((y * sh / dh) * sw + x * sw / dw) * c + k];
    return true;
}

}  // namespace render_testing
