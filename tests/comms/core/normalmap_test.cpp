#include <gtest/gtest.h>

#include <cstring>

#include "comms/core/image.h"

using comms::cImage;

namespace {

cImage Heights(int w, int h, uint8_t (*f)(int x, int y)) {
    cImage img;
    img.Create(cImage::R8, w, h, 1, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.data[y * w + x] = f(x, y);
    return img;
}

}  // namespace

TEST(NormalMap, ConstantHeightPackings) {
    cImage a = Heights(8, 8, [](int, int) -> uint8_t { return 90; });
    ASSERT_TRUE(a.HeightToNormalMap(cImage::Rgba8, 1.0f, 0));
    EXPECT_EQ(a.format, cImage::Rgba8);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(a.data[4 * i], 127);
        ASSERT_EQ(a.data[4 * i + 1], 127);
        ASSERT_EQ(a.data[4 * i + 2], 255);
        ASSERT_EQ(a.data[4 * i + 3], 90);
    }
    cImage b = Heights(8, 8, [](int, int) -> uint8_t { return 90; });
    ASSERT_TRUE(b.HeightToNormalMap(cImage::Rgb565, 2.5f, 0));
    const uint16_t word = uint16_t(b.data[0] | b.data[1] << 8);
    EXPECT_EQ(word >> 11, 15);
    EXPECT_EQ(word >> 5 & 63, 31);
    EXPECT_EQ(word & 31, 31);

    cImage c = Heights(4, 4, [](int, int) -> uint8_t { return 3; });
    ASSERT_TRUE(c.HeightToNormalMap(cImage::Rgb10a2, 1.0f, 0));
    uint32_t w10;
    std::memcpy(&w10, c.data, 4);
    EXPECT_EQ(w10 & 1023, 511u);
    EXPECT_EQ(w10 >> 20 & 1023, 1023u);
    EXPECT_EQ(w10 >> 30, 3u);  // height 3 masked to two bits
}

TEST(NormalMap, StepEdgesAndWrapping) {
    // A vertical step (height rises to the right at column 4) changes only X.
    cImage v = Heights(8, 8, [](int x, int) -> uint8_t { return x >= 4 ? 255 : 0; });
    ASSERT_TRUE(v.HeightToNormalMap(cImage::Rgba8, 1.0f, 0));
    const uint8_t* t = v.data + (3 * 8 + 4) * 4;
    EXPECT_LT(t[0], 127);  // slope up to the right: X negative
    EXPECT_EQ(t[1], 127);
    // Column 0 sees column 7 (height 255) on its left through the wrap.
    const uint8_t* edge = v.data + (3 * 8 + 0) * 4;
    EXPECT_GT(edge[0], 127);
    EXPECT_EQ(edge[1], 127);

    // A horizontal step changes only Y; Rg8 stores Y in the first byte.
    cImage hz = Heights(8, 8, [](int, int y) -> uint8_t { return y >= 4 ? 255 : 0; });
    ASSERT_TRUE(hz.HeightToNormalMap(cImage::Rg8, 1.0f, 0));
    const uint8_t* r = hz.data + (4 * 8 + 2) * 2;
    EXPECT_EQ(r[1], 127);
    EXPECT_NE(r[0], 127);
}

TEST(NormalMap, KeepAlphaAndTargets) {
    cImage rgba;
    rgba.Create(cImage::Rgba8, 4, 4, 1, 1);
    for (int i = 0; i < 16; ++i) {
        rgba.data[4 * i] = rgba.data[4 * i + 1] = rgba.data[4 * i + 2] = 50;
        rgba.data[4 * i + 3] = uint8_t(i * 7);
    }
    cImage plain(rgba);
    ASSERT_TRUE(rgba.HeightToNormalMap(cImage::Rgba8, 1.0f, 1));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rgba.data[4 * i + 3], i * 7);
    ASSERT_TRUE(plain.HeightToNormalMap(cImage::Rgba8, 1.0f, 0));
    EXPECT_EQ(plain.data[4 * 5 + 3], 50);  // alpha is the height

    cImage flat = Heights(4, 4, [](int, int) -> uint8_t { return 1; });
    EXPECT_FALSE(flat.HeightToNormalMap(cImage::Rgb8, 1.0f, 0));
    cImage wide;
    wide.Create(cImage::Rgba16, 4, 4, 1, 1);
    EXPECT_FALSE(wide.HeightToNormalMap(cImage::Rgba8, 1.0f, 0));
}

TEST(NormalMap, VolumesSliceBySlice) {
    cImage vol;
    vol.Create(cImage::R8, 4, 4, 2, 1);
    std::memset(vol.data, 200, 16);
    std::memset(vol.data + 16, 10, 16);
    ASSERT_TRUE(vol.HeightToNormalMap(cImage::Rgb8, 1.0f, 0));
    EXPECT_EQ(vol.format, cImage::Rgb8);
    EXPECT_EQ(vol.depth, 2);
    EXPECT_EQ(vol.data[0], 127);
    EXPECT_EQ(vol.data[2], 255);
    EXPECT_EQ(vol.data[16 * 3 + 2], 255);

    cImage vol2;
    vol2.Create(cImage::R8, 4, 4, 2, 1);
    std::memset(vol2.data, 0, 32);
    EXPECT_FALSE(vol2.HeightToNormalMap(cImage::Rg8, 1.0f, 0));
}
