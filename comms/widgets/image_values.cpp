/*
 * Converts pixels between float colours and a shared-exponent byte format, resizes image volumes
 * and wraps values into a range. InstallImageValueHooks puts these functions into the engine's
 * hook table, and callers of the table reach them only after it has run. Resizing goes from
 * ResampleHook, which checks the sizes and picks the element type, through the typed wrappers to
 * one template that works from index tables computed per axis.
 */
#include "comms/widgets/image_values.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ClassEngine/hooks.h"

namespace comms {

void RgbeToColor(const uint8_t* rgbe, float* out) {
    if (rgbe[3] == 0) {
        out[0] = out[1] = out[2] = 0.0f;
    } else {
        // 136 is the exponent bias of 128 plus 8 for the mantissa bits. Bytes 128, 64, 0, 129 give
        // f = 1/128 and so the colour 1, 0.5, 0.
        const float f = std::ldexp(1.0f, int(rgbe[3]) - 136);
        out[0] = rgbe[0] * f;
        out[1] = rgbe[1] * f;
        out[2] = rgbe[2] * f;
    }
    out[3] = 1.0f;
}

uint32_t ColorToRgbe(const float* rgb) {
    float m = std::max({rgb[0], rgb[1], rgb[2]});
    // Written as a negated test so that a NaN maximum also ends here, along with black and
    // all-negative colours.
    if (!(m >= 1e-32f)) return 0;
    int e = 0;
    const float f = std::frexp(m, &e);
    // s is 256 / 2^e, which brings the largest channel to 128 or more. For 1, 0.5, 0, frexp gives
    // 0.5 and e = 1, so s is 128 and the result is 0x81004080, red in the lowest byte.
    const float s = f * 256.0f / m;
    // Kept inside a byte: a negative channel, or an exponent of the largest
    // floats, would otherwise wrap into a bright or black pixel of its own.
    auto byte = [s](float v) { return uint32_t(std::clamp(int(v * s), 0, 255)); };
    return byte(rgb[0]) | byte(rgb[1]) << 8 | byte(rgb[2]) << 16 | uint32_t(std::clamp(e + 128, 0, 255)) << 24;
}

namespace {

// For each output position along one axis: the two source indices to blend and the weight of the
// second.
struct Axis {
    std::vector<int> i0, i1;
    std::vector<float> f;
};

Axis MakeAxis(int n, int N, bool linear) {
    Axis a;
    a.i0.resize(n);
    a.i1.resize(n);
    a.f.resize(n);
    for (int k = 0; k < n; ++k) {
        if (linear) {
            // First and last samples map onto each other: 5 outputs from 3 inputs fall at 0, 0.5,
            // 1, 1.5 and 2. The max avoids a division by zero for a single output, and the 64-bit
            // product cannot overflow.
            const float s = float(int64_t(k) * (N - 1)) / float(std::max(n - 1, 1));
            int i = std::min(int(s), N - 1);
            a.i0[k] = i;
            a.i1[k] = std::min(i + 1, N - 1);
            a.f[k] = s - i;
        } else {
            a.i0[k] = a.i1[k] = int(int64_t(k) * (N - 1) / n);
            a.f[k] = 0.0f;
        }
    }
    return a;
}

template <typename T>
void Resample(const T* src, T* dst, int sw, int sh, int sd, int dw, int dh, int dd, int c, bool linear) {
    const Axis ax = MakeAxis(dw, sw, linear), ay = MakeAxis(dh, sh, linear), az = MakeAxis(dd, sd, linear);
    // Channels are interleaved, with x running fastest, then y, then z. The size_t casts keep
    // large volumes from overflowing int.
    auto at = [&](int x, int y, int z, int k) { return float(src[((size_t(z) * sh + y) * sw + x) * c + k]); };
    for (int z = 0; z < dd; ++z)
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // The output is written while the source is still being read, so the two buffers
                // must not overlap.
                T* out = dst + ((size_t(z) * dh + y) * dw + x) * c;
                for (int k = 0; k < c; ++k) {
                    if (!linear) {
                        out[k] = src[((size_t(az.i0[z]) * sh + ay.i0[y]) * sw + ax.i0[x]) * c + k];
                        continue;
                    }
                    const float fx = ax.f[x], fy = ay.f[y], fz = az.f[z];
                    auto row = [&](int yy, int zz) {
                        return at(ax.i0[x], yy, zz, k) + (at(ax.i1[x], yy, zz, k) - at(ax.i0[x], yy, zz, k)) * fx;
                    };
                    auto plane = [&](int zz) {
                        const float a = row(ay.i0[y], zz), b = row(ay.i1[y], zz);
                        return a + (b - a) * fy;
                    };
                    const float p = plane(az.i0[z]), q = plane(az.i1[z]);
                    // For the integer types the cast drops the fraction: halfway between 10 and 11
                    // gives 10.
                    out[k] = T(p + (q - p) * fz);
                }
            }
}

bool ResampleHook(int bits, const void* src, void* dst, int sw, int sh, int sd, int dw, int dh, int dd, int c,
                  bool linear) {
    // A source size of 0 would make MakeAxis produce index -1, so such calls fail before the
    // output is touched.
    if (sw < 1 || sh < 1 || sd < 1 || dw < 1 || dh < 1 || dd < 1 || c < 1) return false;
    switch (bits) {
        case 8:
            ResampleVolume8(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), sw, sh, sd, dw, dh, dd, c,
                           linear);
            return true;
        case 16:
            ResampleVolume16(static_cast<const uint16_t*>(src), static_cast<uint16_t*>(dst), sw, sh, sd, dw, dh, dd, c,
                            linear);
            return true;
        case 32:
            ResampleVolumeFloat(static_cast<const float*>(src), static_cast<float*>(dst), sw, sh, sd, dw, dh, dd, c,
                               linear);
            return true;
        default:
            return false;
    }
}

}  // namespace

void ResampleVolume8(const uint8_t* src, uint8_t* dst, int sw, int sh, int sd, int dw, int dh, int dd, int c,
                    bool linear) {
    Resample(src, dst, sw, sh, sd, dw, dh, dd, c, linear);
}

void ResampleVolume16(const uint16_t* src, uint16_t* dst, int sw, int sh, int sd, int dw, int dh, int dd, int c,
                     bool linear) {
    Resample(src, dst, sw, sh, sd, dw, dh, dd, c, linear);
}

void ResampleVolumeFloat(const float* src, float* dst, int sw, int sh, int sd, int dw, int dh, int dd, int c,
                        bool linear) {
    Resample(src, dst, sw, sh, sd, dw, dh, dd, c, linear);
}

float WrapRange(float a, float lo, float hi, int* cycles) {
    const float r = hi - lo;
    if (r == 0.0f) {
        if (cycles) *cycles = 0;
        return lo;
    }
    // floor makes this work below lo too: in the range 0 to 360, 370 becomes 10 with 1 cycle and
    // -10 becomes 350 with -1.
    const float w = a - r * std::floor((a - lo) / r);
    // The quotient is whole only up to rounding error, so it is rounded and not truncated.
    if (cycles) *cycles = int(std::lround((a - w) / r));
    return w;
}

void InstallImageValueHooks() {
    hooks::Table& t = hooks::Get();
    t.resampleImage = ResampleHook;
    t.decodeRgbe = [](const unsigned char* rgbe, float* out) { RgbeToColor(rgbe, out); };
    t.encodeRgbe = [](const float* rgb) -> unsigned { return ColorToRgbe(rgb); };
    t.wrapRange = WrapRange;
}

}  // namespace comms
