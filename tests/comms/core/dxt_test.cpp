#include "comms/core/dxt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "comms/core/image.h"

using comms::cImage;

namespace {

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Indices(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

}  // namespace

TEST(DxtEncode, UniformColourBlockUsesBit5) {
    std::vector<uint8_t> rgb(16 * 3);
    for (int i = 0; i < 16; ++i) {
        rgb[3 * i] = 200;
        rgb[3 * i + 1] = 100;
        rgb[3 * i + 2] = 50;
    }
    uint8_t block[8];
    comms::EncodeColorBlock(rgb.data(), 3, 12, 4, 4, block);
    const uint16_t packed = (200 & 0xF8) << 8 | (100 & 0xFC) << 3 | 50 >> 3;
    EXPECT_EQ(Word(block), packed | 0x20);
    EXPECT_EQ(Word(block + 2), packed & ~0x20);
    EXPECT_EQ(Indices(block + 4), 0u);

    uint8_t out[16 * 3];
    comms::DecodeColorBlock(block, true, out, 3, 12, 4, 4);
    EXPECT_EQ(out[0], 200 & 0xF8);
    EXPECT_EQ(out[1], (100 & 0xFC) | 4);  // the lowest green bit set
    EXPECT_EQ(out[2], 50 & 0xF8);
}

TEST(DxtEncode, GreyBlockOfBlackAndWhite) {
    uint8_t grey[16];
    for (int i = 0; i < 16; ++i) grey[i] = (i % 3 == 0) ? 255 : 0;
    uint8_t block[8];
    comms::EncodeGreyBlock(grey, 1, 4, 4, 4, block);
    EXPECT_EQ(Word(block), 0xFFDF);
    EXPECT_EQ(Word(block + 2), 0x0000);
    const uint32_t idx = Indices(block + 4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(idx >> (2 * i) & 3, grey[i] ? 0u : 1u) << i;
}

TEST(DxtEncode, AlphaBlockEndpoints) {
    struct Case {
        uint8_t value, a0, a1;
    } cases[] = {{255, 255, 254}, {0, 1, 0}, {77, 78, 77}};
    for (const Case& c : cases) {
        uint8_t alpha[16];
        std::memset(alpha, c.value, 16);
        uint8_t block[8];
        comms::EncodeDxt5AlphaBlock(alpha, 1, 4, 4, 4, block);
        EXPECT_EQ(block[0], c.a0);
        EXPECT_EQ(block[1], c.a1);
        uint8_t out[16];
        comms::DecodeDxt5AlphaBlock(block, out, 1, 4, 4, 4);
        EXPECT_EQ(out[5], c.value);
    }
}

TEST(DxtDecode, IndexThreeIsBlackOnlyInDxt1) {
    // colour0 < colour1: three-colour mode in Dxt1 only.
    const uint8_t block[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t a[3], b[3];
    comms::DecodeColorBlock(block, true, a, 3, 12, 1, 1);
    comms::DecodeColorBlock(block, false, b, 3, 12, 1, 1);
    EXPECT_EQ(a[0] + a[1] + a[2], 0);
    EXPECT_EQ(b[0], (0 + 2 * 248 + 1) / 3);
    EXPECT_EQ(b[1], (0 + 2 * 252 + 1) / 3);
}

TEST(DxtImage, GradientRoundTripWithinBound) {
    for (int format : {cImage::Rgb8, cImage::Rgba8, cImage::R8}) {
        const int w = 16, h = 16, c = cImage::GetChannelCount(format);
        cImage img;
        img.Create(format, w, h, 1, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < c; ++k) img.data[(y * w + x) * c + k] = uint8_t(x * 8 + y * 2 + k * 20);
        cImage orig(img);
        img.Compress();
        EXPECT_EQ(img.format, format == cImage::Rgba8 ? cImage::Dxt5 : cImage::Dxt1);
        img.Decompress();
        ASSERT_EQ(img.format, format == cImage::Rgba8 ? cImage::Rgba8 : cImage::Rgb8);
        const int oc = cImage::GetChannelCount(img.format);
        int worst = 0;
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < c; ++k)
                worst = std::max(worst, std::abs(int(img.data[i * oc + k]) - int(orig.data[i * c + k])));
        EXPECT_LE(worst, 12) << format;
    }
}

TEST(DxtImage, SmallAndOddLevelsStayInBounds) {
    // 2x2: one block covering four texels, decoded back into exactly four.
    cImage small;
    small.Create(cImage::Rgb8, 2, 2, 1, 1);
    for (int i = 0; i < 12; ++i) small.data[i] = uint8_t(i * 20);
    small.Compress();
    EXPECT_EQ(small.GetLevelsSize(0, 1), 8);
    small.Decompress();
    EXPECT_EQ(small.GetLevelsSize(0, 1), 12);

    // 6x6 with a mip chain: the edge blocks read clamped texels and write only
    // inside the level (the sanitizer build checks the bounds).
    cImage odd;
    odd.Create(cImage::Rgba8, 6, 6, 1, 1);
    for (int i = 0; i < 6 * 6 * 4; ++i) odd.data[i] = uint8_t(i);
    odd.GenerateMips(3);
    odd.Compress();
    EXPECT_EQ(odd.format, cImage::Dxt5);
    EXPECT_EQ(odd.GetLevelsSize(0, odd.mipCount), 4 * 16 + 16 + 16);
    odd.Decompress();
    EXPECT_EQ(odd.format, cImage::Rgba8);
    EXPECT_EQ(odd.mipCount, 1);  // not a power of two: the chain is dropped
    EXPECT_EQ(odd.width, 6);

    // Uniform 6x6: every texel, edge blocks included, decodes to the same value.
    cImage flat;
    flat.Create(cImage::Rgb8, 6, 6, 1, 1);
    std::memset(flat.data, 128, 6 * 6 * 3);
    flat.Compress();
    flat.Decompress();
    for (int i = 0; i < 36; ++i) EXPECT_EQ(flat.data[3 * i], flat.data[0]) << i;
}

TEST(DxtImage, UnsupportedFormatsAreLeftAlone) {
    cImage a;
    a.Create(cImage::Rgba16, 4, 4, 1, 1);
    uint8_t* before = a.data;
    a.Compress();
    EXPECT_EQ(a.format, cImage::Rgba16);
    EXPECT_EQ(a.data, before);
    cImage b;
    b.Create(cImage::Rgb8, 4, 4, 1, 1);
    before = b.data;
    b.Decompress();
    EXPECT_EQ(b.data, before);
}

TEST(DxtFlip, BlockFlipsByLevelHeight) {
    uint8_t colour[8] = {1, 2, 3, 4, 10, 11, 12, 13};
    comms::FlipColorBlock(colour, 1);
    EXPECT_EQ(colour[4], 10);
    comms::FlipColorBlock(colour, 2);
    EXPECT_EQ((std::vector<uint8_t>(colour, colour + 8)), (std::vector<uint8_t>{1, 2, 3, 4, 11, 10, 12, 13}));

    uint8_t dxt3[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    comms::FlipDxt3AlphaBlock(dxt3, 4);
    EXPECT_EQ((std::vector<uint8_t>(dxt3, dxt3 + 8)), (std::vector<uint8_t>{7, 8, 5, 6, 3, 4, 1, 2}));

    // Dxt5: rows are 12-bit groups; height 2 swaps rows 0 and 1 and clears 2 and 3.
    uint8_t dxt5[8] = {200, 100, 0, 0, 0, 0, 0, 0};
    const uint64_t rows = 0x111ull | 0x222ull << 12 | 0x333ull << 24 | 0x444ull << 36;
    for (int i = 0; i < 6; ++i) dxt5[2 + i] = uint8_t(rows >> (8 * i));
    uint8_t four[8];
    std::memcpy(four, dxt5, 8);
    comms::FlipDxt5AlphaBlock(dxt5, 3);
    uint64_t v = 0;
    for (int i = 0; i < 6; ++i) v |= uint64_t(dxt5[2 + i]) << (8 * i);
    EXPECT_EQ(v, 0x222ull | 0x111ull << 12);
    EXPECT_EQ(dxt5[0], 200);
    comms::FlipDxt5AlphaBlock(four, 4);
    v = 0;
    for (int i = 0; i < 6; ++i) v |= uint64_t(four[2 + i]) << (8 * i);
    EXPECT_EQ(v, 0x444ull | 0x333ull << 12 | 0x222ull << 24 | 0x111ull << 36);
}
