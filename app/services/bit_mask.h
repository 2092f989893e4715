#pragma once
// One bit per pixel mask, as the layer file code uses it.

#include <cstdint>

namespace app {

struct BitMask {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int fill = 0;

    BitMask() = default;
    ~BitMask() { delete[] bits; }
    BitMask(const BitMask&) = delete;
    BitMask& operator=(const BitMask&) = delete;

    // Frees the old bits, then allocates width * height / 8 + 1 bytes, all
    // 0xFF when fill is non-zero, else 0. A size that cannot be allocated
    // (negative, too large, or out of memory) leaves width and height 0 and
    // no bits.
    void Init(int width, int height, int fill);

    // Bit i (row-major, i < width * height), least significant bit first.
    bool Test(int64_t i) const { return (bits[i >> 3] >> (i & 7)) & 1; }
    void Set(int64_t i) { bits[i >> 3] |= uint8_t(1u << (i & 7)); }
};

}  // namespace app
