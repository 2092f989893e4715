/*
 * Checks the conversion between four float components and one 32-bit pixel, component 0 in the
 * lowest byte, along with the in-place red/blue swap and the clamp to 0..255.
 */
#include "paint/strokes/packed_colour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace paint {
namespace {

TEST(PackedColour, RoundsHalvesToEvenAndSpillsWithoutClamping) {
    struct Case {
        float c[4];
        uint32_t packed;
    };
    // Ties go to the even integer, so 1.5 and 2.5 both give 2. The rounded components add up at
    // their byte positions: {-1, 0, 0, 1} gives 0x01000000 - 1 = 0x00FFFFFF.
    const Case cases[] = {
        {{255, 255, 255, 255}, 0xFFFFFFFFu},
        {{0.5f, 1.5f, 2.5f, 0}, 0x00020200u},
        {{256, 0, 0, 0}, 0x00000100u},
        {{-1, 0, 0, 1}, 0x00FFFFFFu},  // borrows from the components above
        {{0.49f, 127.5f, 128.5f, 254.6f}, 0xFF808000u},
        // Outside any range: NaN counts as 0, huge values stay integers.
        {{std::nanf(""), 1, 0, 0}, 0x00000100u},
        {{1e30f, 2, 0, 0}, 0x00000200u},
        {{-1e30f, 0, 0, std::nanf("")}, 0x00000000u},
        {{5e6f, 0, 0, 0}, 0x004C4B40u},
    };
    for (const Case& c : cases) EXPECT_EQ(PackColor(c.c), c.packed) << c.c[0] << " " << c.c[1];
}

TEST(PackedColour, UnpackIsByteByByteAndRoundTrips) {
    float f[4];
    UnpackColor(0x80FF0001u, f);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 0.0f);
    EXPECT_EQ(f[2], 255.0f);
    EXPECT_EQ(f[3], 128.0f);
    // The counter is 64-bit because a 32-bit one would wrap and never exceed 0xFFFFFFFF, leaving
    // the loop endless.
    for (uint64_t v = 0; v <= 0xFFFFFFFFu; v += 0x00F1E2D3u) {
        UnpackColor(uint32_t(v), f);
        ASSERT_EQ(PackColor(f), uint32_t(v));
    }
    uint32_t p = 0x11223344u;
    // Bytes 0 and 2 trade places; bytes 1 and 3 stay.
    SwapPixelRedBlue(p);
    EXPECT_EQ(p, 0x11443322u);
    float c[4] = {-3.0f, 300.0f, 12.5f, 255.0f};
    ClampColor255(c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 255.0f);
    EXPECT_EQ(c[2], 12.5f);
}

}  // namespace
}  // namespace paint
