/*
 * Pins the named colour constants to exact float values and checks the parallel tables kNames and
 * kAll that list them. Equality is exact on purpose, because a channel is its byte times the float
 * 1/255, which can differ in the last bit from dividing by 255.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "comms/theme/colors.h"

namespace comms {
namespace {

// Exposes the float's bit pattern, so that a difference of one unit in the last place is visible
// in a comparison.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(NamedColours, ExactEndsAndTheSpecialOnes) {
    using namespace colors;
    struct Row { const cColor& c; float r, g, b, a; } rows[] = {
        {Zero, 0, 0, 0, 0}, {Transparent, 1, 1, 1, 0}, {Black, 0, 0, 0, 1}, {White, 1, 1, 1, 1},
        {PureGreen, 0, 1, 0, 1}, {Lime, 0, 1, 0, 1}, {Red, 1, 0, 0, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.c.r, r.r);
        EXPECT_EQ(r.c.g, r.g);
        EXPECT_EQ(r.c.b, r.b);
        EXPECT_EQ(r.c.a, r.a);
    }
    EXPECT_EQ(Green.g, 128 * (1.0f / 255.0f));
    EXPECT_EQ(DarkSeaGreen.b, 139 * (1.0f / 255.0f));
    EXPECT_EQ(DarkSeaGreen.r, 143 * (1.0f / 255.0f));
}

TEST(NamedColours, BytesAreProductsWithTheNearestFloatToOne255th) {
    EXPECT_EQ(Bits(colors::Beige.r), 0x3F75F5F7u);
    EXPECT_EQ(Bits(colors::Beige.b), 0x3F5CDCDEu);
    EXPECT_NE(colors::Beige.r, 245.0f / 255.0f);  // one bit above the quotient
    EXPECT_EQ(Bits(colors::Gainsboro.r), 0x3F5CDCDEu);
}

TEST(NamedColours, OrderAndCount) {
    ASSERT_EQ(colors::kCount, 143);
    EXPECT_STREQ(colors::kNames[0], "Zero");
    EXPECT_STREQ(colors::kNames[1], "Transparent");
    EXPECT_STREQ(colors::kNames[142], "YellowGreen");
    // With -1 as the start, names that are all missing still fail below: pure would be -1 while
    // gray + 1 is 0.
    int gray = -1, pure = -1, green = -1;
    for (int i = 0; i < colors::kCount; ++i) {
        if (!std::strcmp(colors::kNames[i], "Gray")) gray = i;
        if (!std::strcmp(colors::kNames[i], "PureGreen")) pure = i;
        if (!std::strcmp(colors::kNames[i], "Green")) green = i;
        // Every keyword colour is opaque; only the first two are not.
        if (i >= 2) {
            EXPECT_EQ(colors::kAll[i]->a, 1.0f) << colors::kNames[i];
        }
    }
    EXPECT_EQ(pure, gray + 1);
    EXPECT_EQ(green, pure + 1);
    // Compares addresses, not values: the table points at the named constants themselves.
    EXPECT_EQ(colors::kAll[9], &colors::Black);
}

}  // namespace
}  // namespace comms
