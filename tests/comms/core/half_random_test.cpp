#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "comms/core/timer.h"
#include "comms/core/half.h"

namespace {

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(HalfFloat, ToFloatTable) {
    struct Case {
        uint16_t h;
        float f;
    } cases[] = {{0x3C00, 1.0f},       {0x0001, std::ldexp(1.0f, -24)}, {0x7BFF, 65504.0f},
                 {0xC000, -2.0f},      {0x03FF, std::ldexp(1023.0f, -24)}, {0x0400, std::ldexp(1.0f, -14)},
                 {0x3555, 0.33325195f}};
    for (const Case& c : cases) EXPECT_EQ(comms::HalfToFloat(c.h), c.f) << std::hex << c.h;
    EXPECT_EQ(comms::HalfToFloat(0x7C00), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Bits(comms::HalfToFloat(0x8000)), 0x80000000u);
    EXPECT_TRUE(std::isnan(comms::HalfToFloat(0x7E00)));
}

TEST(HalfFloat, FromFloatTable) {
    struct Case {
        float f;
        uint16_t h;
    } cases[] = {
        {1.0f, 0x3C00},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},  // rounds up to infinity
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -30), 0x0000},
        {std::ldexp(1.0f, -46), 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},  // tie away from zero
        {-2.0f, 0xC000},
        {-0.0f, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {1e10f, 0x7C00},
        {std::ldexp(1023.0f, -24), 0x03FF},
        {std::ldexp(2047.0f, -25), 0x0400},  // subnormal rounding carries into the smallest normal
    };
    for (const Case& c : cases) EXPECT_EQ(comms::FloatToHalf(c.f), c.h) << c.f;
}

TEST(HalfFloat, NaNStaysNaN) {
    float nans[] = {std::numeric_limits<float>::quiet_NaN(), std::nanf("1"), -std::numeric_limits<float>::quiet_NaN()};
    for (float n : nans) {
        uint16_t h = comms::FloatToHalf(n);
        EXPECT_EQ(h & 0x7C00, 0x7C00);
        EXPECT_NE(h & 0x3FF, 0);
    }
    // A NaN whose payload sits only in the low mantissa bits.
    uint32_t low = 0x7F800001u;
    float f;
    std::memcpy(&f, &low, 4);
    EXPECT_EQ(comms::FloatToHalf(f), 0x7C01);
}

TEST(HalfFloat, RoundTripsEveryFiniteHalf) {
    for (uint32_t h = 0; h < 0x10000; ++h) {
        if ((h & 0x7C00) == 0x7C00) continue;
        EXPECT_EQ(comms::FloatToHalf(comms::HalfToFloat(uint16_t(h))), h);
    }
}

TEST(Random, SequenceFromSeedZero) {
    comms::RandomSeed(0);
    float first = comms::RandomFloat();
    EXPECT_FLOAT_EQ(first, 0.8668021f);
    uint32_t bits = 0x3FEEF35Fu;
    float expected;
    std::memcpy(&expected, &bits, 4);
    EXPECT_EQ(first, expected - 1.0f);
    comms::RandomSeed(0);
    EXPECT_EQ(comms::RandomSigned(), (expected * 2.0f) - 3.0f);
}

TEST(Random, RangesHold) {
    comms::RandomSeed(12345);
    for (int i = 0; i < 100000; ++i) {
        float f = comms::RandomFloat();
        float s = comms::RandomSigned();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        ASSERT_GE(s, -1.0f);
        ASSERT_LT(s, 1.0f);
    }
}

TEST(Random, SeedMinusOneUsesClock) {
    comms::SetTimeSource([] { return 7.9; });
    comms::RandomSeed(-1);
    float a = comms::RandomFloat();
    comms::RandomSeed(7);
    EXPECT_EQ(a, comms::RandomFloat());
    comms::SetTimeSource([] { return std::nan(""); });
    comms::RandomSeed(-1);  // a broken clock seeds 0
    float b = comms::RandomFloat();
    comms::RandomSeed(0);
    EXPECT_EQ(b, comms::RandomFloat());
    comms::SetTimeSource(nullptr);
}

}  // namespace
