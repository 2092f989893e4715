// Reading pattern pictures: the bilinear sampler's texel centres, wrap,
// tile default and alpha weighting, the grey and empty pictures, the clamped
// and per-texel readers and the cube blend.

#include <vector>

#include <gtest/gtest.h>

#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/pens/texel_paint.h"

namespace {

using paint::PatternImage;

uint32_t Pack(int b, int g, int r, int a) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24; }

// A 4 x 4 colour picture whose pixel (x, y) has blue 10 x, green 10 y.
class Picture : public ::testing::Test {
protected:
    PatternImage p;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(16);
    std::vector<uint8_t> grey;
    const float none[4] = {0, 0, 0, 0};

    void SetUp() override {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) pixels[size_t(y * 4 + x)] = Pack(10 * x, 10 * y, 0, 255);
        p.Width = p.Height = 4;
        p.Pixels = pixels.data();
        paint::TileControl = true;
        paint::CubeMapping = false;
    }
    void TearDown() override {
        p.Pixels = nullptr;
        p.GreyPixels = nullptr;
        p.Width = p.Height = 0;
        paint::TileControl = true;
        paint::CubeMapping = false;
    }
    void Sample(float u, float v, float out[4], bool defaultOutside = false) const {
        paint::SampleTextureBilinear(p, u, v, true, defaultOutside, none, out);
    }
};

TEST_F(Picture, BilinearHitsTexelCentresAndWraps) {
    float c[4];
    Sample(0.375f, 0.625f, c);  // the centre of pixel (1, 2)
    EXPECT_FLOAT_EQ(c[0], 10.0f);
    EXPECT_FLOAT_EQ(c[1], 20.0f);
    Sample(0.25f, 0.625f, c);  // between pixels (0, 2) and (1, 2)
    EXPECT_FLOAT_EQ(c[0], 5.0f);
    Sample(0.0f, 0.625f, c);  // between pixels (3, 2) and (0, 2)
    EXPECT_FLOAT_EQ(c[0], 15.0f);
    float wrapped[4];
    Sample(1.25f, 0.625f, wrapped);
    Sample(0.25f, 0.625f, c);
    EXPECT_FLOAT_EQ(wrapped[0], c[0]);
    Sample(-0.25f, 0.625f, wrapped);
    Sample(0.75f, 0.625f, c);
    EXPECT_FLOAT_EQ(wrapped[0], c[0]);
    // Outside the tile the default, while the tile is kept; else it wraps.
    const float red[4] = {0, 0, 255, 255};
    paint::SampleTextureBilinear(p, 1.0001f, 0.5f, true, true, red, c);
    EXPECT_EQ(c[2], 255.0f);
    paint::TileControl = false;
    paint::SampleTextureBilinear(p, 1.0001f, 0.5f, true, true, red, c);
    EXPECT_EQ(c[2], 0.0f);
}

TEST_F(Picture, TransparentTexelsDoNotDarkenTheirNeighbours) {
    // Row 0: transparent black at x 0, opaque red at x 1.
    pixels[0] = Pack(0, 0, 0, 0);
    pixels[1] = Pack(0, 0, 255, 255);
    float c[4];
    Sample(0.25f, 0.125f, c);  // halfway between the two
    EXPECT_FLOAT_EQ(c[2], 255.0f);
    EXPECT_FLOAT_EQ(c[3], 127.5f);
    for (uint32_t& px : pixels) px = Pack(200, 100, 50, 0);
    Sample(0.3f, 0.3f, c);
    for (float v : c) EXPECT_EQ(v, 0.0f);
}

TEST_F(Picture, GreyEmptyClampedTexelAndBlend) {
    float c[4];
    // Grey pictures are opaque; a picture without pixels reads (1, 1, 1, 1).
    grey.assign(16, 80);
    p.Pixels = nullptr;
    p.GreyPixels = grey.data();
    Sample(0.7f, 0.2f, c);
    EXPECT_FLOAT_EQ(c[0], 80.0f);
    EXPECT_FLOAT_EQ(c[3], 255.0f);
    p.GreyPixels = nullptr;
    Sample(0.7f, 0.2f, c);
    for (float v : c) EXPECT_EQ(v, 1.0f);
    paint::SampleTextureClamped(p, 0.5f, 0.5f, c);
    EXPECT_EQ(c[3], 0.0f);
    p.GetTexel(0, 0, c);
    EXPECT_EQ(c[3], 0.0f);

    p.Pixels = pixels.data();
    p.GetTexel(-1, -1, c);  // pixel (3, 3)
    EXPECT_EQ(c[0], 30.0f);
    EXPECT_EQ(c[1], 30.0f);
    paint::SampleTextureClamped(p, 2.0f, 0.0f, c);  // clamped to 1, which reads as 0
    EXPECT_EQ(c[0], 0.0f);

    paint::PatternCoords at;
    at.uv[0] = 0.375f, at.uv[1] = 0.625f;
    at.uv2[0] = 0.625f, at.uv2[1] = 0.625f;
    at.weight = 0.5f;
    paint::SampleTextureBlended(p, at, false, none, c);
    EXPECT_FLOAT_EQ(c[0], 15.0f);  // the mean of pixels (1, 2) and (2, 2)
    at.weight = 0;
    paint::SampleTextureBlended(p, at, false, none, c);
    EXPECT_FLOAT_EQ(c[0], 10.0f);
}

}  // namespace
