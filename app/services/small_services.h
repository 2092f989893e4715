#pragma once
// Small free services: arithmetic on packed 8-bit colour channels, the free
// space of a disk, the upper-case extension of a path and 2D geometry helpers.
// Packed colours hold channel k in bits 8k..8k+7; all channels are treated
// alike, so any channel order works.

#include <cstdint>

namespace app {

// Each channel c * f / 256 (f is 8.8 fixed point), 255 when the product
// reaches 65536.
uint32_t ScaleColour(uint32_t c, int f);
// Per channel (a * b) >> 7 saturated at 255: 128 acts as 1.0.
uint32_t ModulateColour2x(uint32_t a, uint32_t b);
// Per channel a * b / 256.
uint32_t ModulateColour(uint32_t a, uint32_t b);
// Channels 0-2 times their factor and fc, channel 3 times f3 and fa; clamped
// to 0..255 and truncated.
uint32_t ScaleColourChannels(uint32_t c, float f0, float f1, float f2, float f3, float fc, float fa);
// Weighted sum of two colours with weights clamped to 0..255, rounded, /256.
uint32_t BlendColours(uint32_t a, uint32_t b, int wa, int wb);

// Free bytes available to the caller on the file system holding path (its
// nearest existing ancestor); 0 when it cannot be asked.
uint64_t GetDiskFreeSpace(const char* path);

// The path's extension with its dot, upper-cased, in one static buffer of
// 256 characters that every call overwrites; empty without an extension.
const char* GetUpperExtension(const char* path);

// True when the handle is -1.
bool IsNoneHandle(const int32_t* handle);
// out = (y, -x).
void Perpendicular2D(float* out, float x, float y);
// Weights (wA, wB, wC) of P in triangle A, B, C (two floats each), so that
// P = wA*A + wB*B + wC*C. A degenerate triangle gives (1, 0, 0).
void Barycentric2D(float* out, const float* a, const float* b, const float* c, const float* p);

}  // namespace app
