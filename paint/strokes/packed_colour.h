#pragma once
// Packed colours: a 32-bit value whose byte i holds component i of a float
// colour on the scale 0..255 (byte 0 blue, 1 green, 2 red, 3 alpha, specular
// or opacity, as the store says). These are the only converters between the
// two forms, so every painted result shares their rounding.

#include <cmath>
#include <cstdint>

namespace paint {

// Each component rounded to the nearest integer (halves to the even
// neighbour) and summed as c3 * 2^24 + c2 * 2^16 + c1 * 2^8 + c0, the sum
// truncated to 32 bits: nothing is clamped, a component outside 0..255
// spills into its neighbours. A NaN component counts as 0; magnitudes beyond
// 2^62 are held there, so no input leaves integer range.
inline int64_t RoundHalfEven(float c) {
    // Adding and taking away 1.5 x 2^23 rounds to an integer in the current
    // (nearest, ties to even) mode for every |c| below 2^22.
    if (std::fabs(c) < 4194304.0f) return int64_t((c + 12582912.0f) - 12582912.0f);
    if (c != c) return 0;
    constexpr float kLimit = 4611686018427387904.0f;  // 2^62
    if (c >= kLimit) return int64_t(1) << 62;
    if (c <= -kLimit) return -(int64_t(1) << 62);
    return int64_t(c);  // |c| >= 2^22: a float of that size is an integer already
}
inline uint32_t PackColor(float c0, float c1, float c2, float c3) {
    const uint64_t sum = uint64_t(RoundHalfEven(c3)) * 16777216u + uint64_t(RoundHalfEven(c2)) * 65536u +
                         uint64_t(RoundHalfEven(c1)) * 256u + uint64_t(RoundHalfEven(c0));
    return uint32_t(sum);
}
inline uint32_t PackColor(const float c[4]) { return PackColor(c[0], c[1], c[2], c[3]); }

// Component i = byte i of the value.
inline void UnpackColor(uint32_t colour, float out[4]) {
    out[0] = float(colour & 0xFF);
    out[1] = float((colour >> 8) & 0xFF);
    out[2] = float((colour >> 16) & 0xFF);
    out[3] = float(colour >> 24);
}

// Exchanges bytes 0 and 2 of a pixel.
inline void SwapPixelRedBlue(uint32_t& pixel) {
    pixel = (pixel & 0xFF00FF00u) | ((pixel & 0xFFu) << 16) | ((pixel >> 16) & 0xFFu);
}

// Each of the four components limited to 0..255.
inline void ClampColor255(float c[4]) {
    for (int i = 0; i < 4; ++i) c[i] = c[i] < 0.0f ? 0.0f : (c[i] > 255.0f ? 255.0f : c[i]);
}

// A colour of three components 0..1, blue first (blue, green, red), turned
// in place into hue (degrees 0..360), saturation and value (0..1), and back
// (any hue, wrapped).
inline void RgbToHsv(float c[3]) {
    const float b = c[0], g = c[1], r = c[2];
    const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b)), d = mx - mn;
    float h = 0;
    if (d > 0) {
        if (mx == r) h = 60 * std::fmod((g - b) / d, 6.0f);
        else if (mx == g) h = 60 * ((b - r) / d + 2);
        else h = 60 * ((r - g) / d + 4);
        if (h < 0) h += 360;
    }
    c[0] = h, c[1] = mx > 0 ? d / mx : 0, c[2] = mx;
}
inline void HsvToRgb(float c[3]) {
    float h = std::fmod(c[0], 360.0f);
    if (h < 0) h += 360;
    const float s = c[1], v = c[2], k = v * s, x = k * (1 - std::fabs(std::fmod(h / 60, 2.0f) - 1)), m = v - k;
    float r = 0, g = 0, b = 0;
    switch (int(h / 60) % 6) {
        case 0: r = k, g = x; break;
        case 1: r = x, g = k; break;
        case 2: g = k, b = x; break;
        case 3: g = x, b = k; break;
        case 4: r = x, b = k; break;
        default: r = k, b = x; break;
    }
    c[0] = b + m, c[1] = g + m, c[2] = r + m;
}

}  // namespace paint
