/*
 * Checks the arithmetic behind image values: shared-exponent colour codes, resampling and
 * resizing, normal maps built from heights, range wrapping and animated materials. Most tests put
 * a few known numbers into a small array or cImage, run one conversion and compare the result with
 * values worked out by hand. The fixture copies the shared hook table before installing the image
 * hooks and puts the copy back afterwards, so a test can replace an entry without affecting the
 * next one.
 */
#include "comms/widgets/image_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "comms/core/image.h"
#include "comms/core/material.h"
#include "comms/core/timer.h"

using comms::cImage;

namespace {

class ImageValues : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy is taken before the install call, so TearDown restores the table as it stood
        // before the fixture touched it.
        saved_ = hooks::Get();
        comms::InstallImageValueHooks();
    }
    void TearDown() override { hooks::Get() = saved_; }
    hooks::Table saved_;
};

}  // namespace

TEST_F(ImageValues, RgbeCodes) {
    // A zero exponent byte means black whatever the other three bytes hold; alpha still comes out
    // as 1.
    const uint8_t black[4] = {10, 20, 30, 0};
    float out[4];
    comms::RgbeToColor(black, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
    const float rgb[3] = {1.0f, 0.5f, 0.25f};
    const uint32_t v = comms::ColorToRgbe(rgb);
    // The largest channel sets the exponent: 1.0 = 0.5 * 2^1, giving 1 + 128 = 129 and a mantissa
    // of 0.5 * 256 = 128. The other channels share that exponent, hence 64 and 32. Red sits in the
    // low byte.
    EXPECT_EQ(v, 128u | 64u << 8 | 32u << 16 | 129u << 24);
    const uint8_t bytes[4] = {128, 64, 32, 129};
    comms::RgbeToColor(bytes, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 0.25f);
    const float tiny[3] = {0, 0, 0};
    EXPECT_EQ(comms::ColorToRgbe(tiny), 0u);
}

TEST_F(ImageValues, ImageRgbeConversions) {
    cImage img;
    const uint8_t bytes[4] = {128, 64, 32, 129};
    img.CreateFromData(bytes, cImage::Rgbe8, 1, 1, 1, 1);
    ASSERT_TRUE(img.ConvertTo(cImage::Rgba32f));
    float px[4];
    std::memcpy(px, img.data, 16);
    EXPECT_EQ(px[1], 0.5f);
    EXPECT_EQ(px[3], 1.0f);
    // These values are exact in both formats, so the round trip must restore the very same bytes.
    ASSERT_TRUE(img.ConvertTo(cImage::Rgbe8));
    EXPECT_EQ(std::memcmp(img.data, bytes, 4), 0);
}

TEST_F(ImageValues, ResamplerRules) {
    const uint8_t src[4] = {0, 100, 200, 255};
    uint8_t lin[7];
    // The linear path maps end to end: step (4 - 1) / (7 - 1) = 0.5, so output 1 lies halfway
    // between 0 and 100.
    comms::ResampleVolume8(src, lin, 4, 1, 1, 7, 1, 1, 1, true);
    EXPECT_EQ(lin[0], 0);
    EXPECT_EQ(lin[1], 50);   // position 0.5
    EXPECT_EQ(lin[6], 255);  // position 3
    uint8_t near[2];
    // The nearest path divides by the output size, not by size minus one, so the last output here
    // does not reach the last source value.
    comms::ResampleVolume8(src, near, 4, 1, 1, 2, 1, 1, 1, false);
    EXPECT_EQ(near[0], 0);
    EXPECT_EQ(near[1], 100);  // 1 * 3 / 2 = 1
}

TEST_F(ImageValues, ResizeToPowerOfTwoSizes) {
    struct Case {
        // Each side goes to the closer power of two on its own: 700 is 188 above 512 but 324 below
        // 1024. A tie goes up, as 3 becomes 4.
        int w, h, ew, eh;
    } cases[] = {{700, 300, 512, 256}, {900, 400, 1024, 512}, {3, 5, 4, 4}};
    for (const Case& c : cases) {
        cImage img;
        img.Create(cImage::Rgb8, c.w, c.h, 1, 1);
        std::memset(img.data, 7, size_t(c.w) * c.h * 3);
        ASSERT_TRUE(img.ResizeToPowerOfTwo());
        EXPECT_EQ(img.width, c.ew);
        EXPECT_EQ(img.height, c.eh);
        EXPECT_EQ(img.data[img.width * img.height * 3 - 1], 7);
    }
}

TEST_F(ImageValues, ResizeDecompressesAndDropsMips) {
    cImage img;
    img.Create(cImage::Rgba8, 8, 8, 1, 1);
    std::memset(img.data, 60, 256);
    img.GenerateMips(4);
    img.Compress();
    ASSERT_TRUE(img.Resize(4, 2));
    EXPECT_EQ(img.format, cImage::Rgba8);
    EXPECT_EQ(img.mipCount, 1);
    EXPECT_EQ(img.width * img.height, 8);

    cImage halves;
    halves.Create(cImage::R16f, 2, 1, 1, 1);
    const uint16_t h[2] = {0x3C00, 0x4000};
    std::memcpy(halves.data, h, 4);
    ASSERT_TRUE(halves.Resize(4, 1));
    uint16_t out[4];
    std::memcpy(out, halves.data, 8);
    EXPECT_EQ(out[1], 0x3C00);  // nearest, never a blend of the bit patterns
    // Index 3 * (2 - 1) / 4 = 0, so even the last output repeats the first texel.
    EXPECT_EQ(out[3], 0x3C00);
}

TEST_F(ImageValues, NormalMapOfNonPowerOfTwoImage) {
    cImage img;
    img.Create(cImage::R8, 300, 200, 1, 1);
    std::memset(img.data, 80, 300 * 200);
    // The sides become powers of two first: 300 to 256 and 200 to 256. A flat height field has no
    // slope, so the normal points straight out and its third byte is 255.
    ASSERT_TRUE(img.HeightToNormalMap(cImage::Rgba8, 1.0f, 0));
    EXPECT_EQ(img.width, 256);
    EXPECT_EQ(img.height, 256);
    EXPECT_EQ(img.data[2], 255);
}

TEST_F(ImageValues, WrapRangeCountsPeriods) {
    int cycles = -1;
    EXPECT_FLOAT_EQ(comms::WrapRange(7.5f, 0.0f, 2.0f, &cycles), 1.5f);
    EXPECT_EQ(cycles, 3);
    // Periods count downwards below the range: -0.5 is one period of 2 short of 1.5, hence -1, not
    // 0.
    EXPECT_FLOAT_EQ(comms::WrapRange(-0.5f, 0.0f, 2.0f, &cycles), 1.5f);
    EXPECT_EQ(cycles, -1);
    // An empty range gives its lower bound and zero cycles.
    EXPECT_EQ(comms::WrapRange(3.0f, 1.0f, 1.0f, &cycles), 1.0f);
    EXPECT_EQ(cycles, 0);
}

TEST_F(ImageValues, AnimatedMaterialScrollAndPulse) {
    comms::cMaterialAnimated m;
    m.scrollPeriodX = 4.0f;
    m.scrollPeriodY = -2.0f;
    m.pulsePeriod = 2.0f;
    m.colorA.rgba = comms::cVec4(1, 0, 0, 1);
    m.colorB.rgba = comms::cVec4(0, 0, 1, 1);
    m.colorB.intensity = 0.5f;
    // Back-dating the start sets the elapsed time without waiting for it.
    m.startTime = comms::cTimer::GetTotalTime() - 5.0f;  // five seconds in
    const comms::cVec2 offset = m.GetOffset();
    EXPECT_NEAR(offset.x, 0.25f, 1e-4f);   // 5 mod 4 = 1 of 4
    EXPECT_NEAR(offset.y, -0.5f, 1e-4f);   // 5 mod 2 = 1 of 2, moving the other way
    // 5 s into a 2 s pulse: cycle 2 (even), t = 1, f = sin(pi/4): from A towards B.
    const comms::cVec4 c = m.GetColor();
    const float f = std::sin(float(M_PI) / 4);
    EXPECT_NEAR(c.x, 1 - f, 1e-4f);
    // Intensity scales a colour before the blend: blue is 1 * 0.5 in B, and f is about 0.707,
    // giving about 0.354.
    EXPECT_NEAR(c.z, 0.5f * f, 1e-4f);
    m.startTime = comms::cTimer::GetTotalTime() - 3.0f;  // odd cycle: from B towards A
    const comms::cVec4 d = m.GetColor();
    EXPECT_NEAR(d.z, 0.5f + (0 - 0.5f) * f, 1e-4f);
    // The swap carries the intensity along with the colour.
    m.SwapColors();
    EXPECT_EQ(m.colorA.intensity, 0.5f);
    EXPECT_EQ(m.colorB.rgba.x, 1.0f);
}

TEST_F(ImageValues, MaterialTexturesLoadThroughTheRenderer) {
    hooks::Get().loadTextureWithSampler = [](const char* name, int sampler) {
        // The handle 7 comes back only for sampler -1 and a name starting with T, so seeing it
        // proves that both arguments arrived.
        return sampler == -1 && name[0] == 'T' ? 7 : -1;
    };
    comms::cMaterialTexture t;
    t.EnsureLoaded();
    EXPECT_EQ(t.texture, -1);  // no name: nothing asked
    t.file = "Textures\\a.dds";
    t.EnsureLoaded();
    EXPECT_EQ(t.texture, 7);
    comms::cMaterialTexture3 three;
    three.files[1] = "Textures\\b.dds";
    three.EnsureLoaded();
    EXPECT_EQ(three.textures[0], -1);
    EXPECT_EQ(three.textures[1], 7);
}
