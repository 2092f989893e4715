#pragma once
// Value operations that the image class reaches through the hook table: the
// Radiance RGBE codes and the image resamplers.

#include <cstdint>

namespace comms {

// 4 bytes R, G, B, E to 4 floats (alpha 1).
void RgbeToColor(const uint8_t* rgbe, float* out);
// 3 floats to R | G << 8 | B << 16 | E << 24.
uint32_t ColorToRgbe(const float* rgb);

// Resample a volume of interleaved channels (x fastest, then y, then z).
// Nearest: index = i * (N - 1) / n; linear: trilinear blend at
// i * (N - 1) / max(1, n - 1), integers truncated.
void ResampleVolume8(const uint8_t* src, uint8_t* dst, int sw, int sh, int sd, int dw, int dh, int dd, int channels,
                    bool linear);
void ResampleVolume16(const uint16_t* src, uint16_t* dst, int sw, int sh, int sd, int dw, int dh, int dd,
                     int channels, bool linear);
void ResampleVolumeFloat(const float* src, float* dst, int sw, int sh, int sd, int dw, int dh, int dd, int channels,
                        bool linear);

// a wrapped into [lo, hi); cycles (when not null) = the whole periods between
// the result and a, rounded. A zero range gives lo and 0 cycles.
float WrapRange(float a, float lo, float hi, int* cycles);

// Fills the hook slots of the engine core with the operations above.
void InstallImageValueHooks();

}  // namespace comms
