#include "comms/core/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comms/core/half.h"
#include "ClassEngine/hooks.h"
#include "comms/core/log.h"

using comms::cImage;

namespace {

cImage Make(int format, int w, int h, std::vector<uint8_t> bytes, int depth = 1) {
    cImage img;
    img.Create(format, w, h, depth, 1);
    EXPECT_EQ(int64_t(bytes.size()), cImage::ComputeSize(format, w, h, depth, 1));
    std::memcpy(img.data, bytes.data(), bytes.size());
    return img;
}

std::vector<uint8_t> Bytes(const cImage& img) {
    return std::vector<uint8_t>(img.data, img.data + img.GetLevelsSize(0, img.mipCount));
}

std::vector<std::string>* gLogged = nullptr;

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        gLogged = &lines;
        comms::SetLogListener([](const char* e) { gLogged->push_back(e); });
    }
    ~LogCapture() {
        comms::SetLogListener(nullptr);
        gLogged = nullptr;
    }
    bool Logged(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(ImageSize, ComputeSizeTable) {
    struct Case {
        int format, w, h, d, n;
        int64_t bytes;
    } cases[] = {
        {cImage::Rgba8, 256, 256, 1, 100, 4 * (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1)},
        {cImage::Rgba8, 256, 256, 0, 100, 6 * 4 * (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1)},
        {cImage::Dxt1, 2, 2, 1, 1, 8},
        {cImage::Pvrtc4Rgba, 4, 4, 1, 1, 32},
        {cImage::Dxt5, 8, 8, 1, 1, 64},
        {cImage::Dxt1, 8, 8, 1, 4, 32 + 8 + 8 + 8},
        {cImage::Rgb8, 4, 2, 8, 10, 4 * 2 * 8 * 3 + 2 * 1 * 4 * 3 + 1 * 1 * 2 * 3 + 3},  // depth halves too
        {cImage::Depth24, 64, 64, 1, 1, 0},
        {cImage::R8, -4, 4, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cImage::ComputeSize(c.format, c.w, c.h, c.d, c.n), c.bytes) << c.format << " " << c.w;
}

TEST(ImageSize, LevelQueries) {
    cImage img;
    img.Create(cImage::Rgb8, 640, 480, 1, 1);
    EXPECT_EQ(img.GetFullMipCount(), 10);
    EXPECT_EQ(img.GetMipData(1), nullptr);
    EXPECT_EQ(img.GetMipData(0), img.data);

    cImage cube;
    cube.Create(cImage::Rgba8, 4, 4, 0, 3);
    EXPECT_EQ(cube.GetPixelCount(0, 3), 6 * (16 + 4 + 1));
    EXPECT_EQ(cube.GetMipData(1) - cube.data, 6 * 16 * 4);
    EXPECT_EQ(cube.GetFaceSize(1), 16);
    EXPECT_STREQ(cImage::GetFormatName(cImage::Depth24Stencil8), "Depth24Stencil8");
    EXPECT_EQ(cImage::GetFormatName(cImage::Pvrtc4Rgb), nullptr);
    EXPECT_STREQ(cImage::GetKindName(cImage::KindCube), "Cube");
}

TEST(ImageSize, AcceptableHeaderSizes) {
    EXPECT_TRUE(cImage::IsSizeAcceptable(cImage::Rgba8, 1024, 1024, 1, 11));
    EXPECT_FALSE(cImage::IsSizeAcceptable(cImage::Rgba8, 1024, 1024, 1, 12));   // beyond a full chain
    EXPECT_FALSE(cImage::IsSizeAcceptable(cImage::Rgba8, -1, 16, 1, 1));
    EXPECT_FALSE(cImage::IsSizeAcceptable(cImage::Rgba8, 16, 16, 1, 0));
    EXPECT_FALSE(cImage::IsSizeAcceptable(cImage::Rgba8, 65536, 32768, 1, 1));  // 8 GiB
    EXPECT_FALSE(cImage::IsSizeAcceptable(cImage::R8, 0x40000000, 0x40000000, 0x40000000, 1));
    EXPECT_FALSE(cImage::IsSizeAcceptable(99, 4, 4, 1, 1));
}

TEST(ImageRecord, CopyIsDeepAndFreeClears) {
    cImage a = Make(cImage::Rg8, 2, 1, {1, 2, 3, 4});
    cImage b(a);
    b.data[0] = 9;
    EXPECT_EQ(a.data[0], 1);
    b.Free();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.width + b.height + b.depth + b.format + b.mipCount, 0);
}

TEST(ImageConvert, Table) {
    // Rgb8 -> Rgba8 appends opaque alpha.
    cImage a = Make(cImage::Rgb8, 2, 1, {10, 20, 30, 40, 50, 60});
    ASSERT_TRUE(a.ConvertTo(cImage::Rgba8));
    EXPECT_EQ(Bytes(a), (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));

    // Rgba8 -> R8 through the luminance weights with +0.5 quantisation.
    cImage b = Make(cImage::Rgba8, 1, 1, {200, 100, 50, 7});
    ASSERT_TRUE(b.ConvertTo(cImage::R8));
    float l = 0.2125f * (200 / 255.0f) + 0.7154f * (100 / 255.0f) + 0.0721f * (50 / 255.0f);
    EXPECT_EQ(b.data[0], uint8_t(l * 255.0f + 0.5f));
    EXPECT_EQ(b.format, cImage::R8);

    // Rgba16f -> Rgba8 clamps.
    uint16_t halves[4] = {comms::FloatToHalf(-2.0f), comms::FloatToHalf(3.0f), comms::FloatToHalf(0.5f),
                          comms::FloatToHalf(1.0f)};
    cImage c;
    c.CreateFromData(halves, cImage::Rgba16f, 1, 1, 1, 1);
    ASSERT_TRUE(c.ConvertTo(cImage::Rgba8));
    EXPECT_EQ(Bytes(c), (std::vector<uint8_t>{0, 255, 128, 255}));

    // Same format: untouched buffer.
    cImage d = Make(cImage::R8, 1, 1, {5});
    uint8_t* before = d.data;
    EXPECT_TRUE(d.ConvertTo(cImage::R8));
    EXPECT_EQ(d.data, before);

    // R8 -> Rgb10a2 replicates grey and packs 10:10:10:2.
    cImage e = Make(cImage::R8, 1, 1, {255});
    ASSERT_TRUE(e.ConvertTo(cImage::Rgb10a2));
    uint32_t word;
    std::memcpy(&word, e.data, 4);
    EXPECT_EQ(word, 0xFFFFFFFFu);

    // R16 -> Rg32f copies grey into G.
    uint16_t grey = 65535;
    cImage f;
    f.CreateFromData(&grey, cImage::R16, 1, 1, 1, 1);
    ASSERT_TRUE(f.ConvertTo(cImage::Rg32f));
    float rg[2];
    std::memcpy(rg, f.data, 8);
    EXPECT_EQ(rg[0], 1.0f);
    EXPECT_EQ(rg[1], 1.0f);

    // Refusals leave the image alone.
    cImage g = Make(cImage::Rgb565, 1, 1, {1, 2});
    EXPECT_FALSE(g.ConvertTo(cImage::Rgba8));
    cImage h = Make(cImage::Rgba8, 1, 1, {1, 2, 3, 4});
    EXPECT_FALSE(h.ConvertTo(cImage::Dxt1));
    EXPECT_EQ(h.format, cImage::Rgba8);
}

TEST(ImageConvert, RgbeWithoutItsCodesIsRefused) {
    hooks::Table saved = hooks::Get();
    hooks::Get().decodeRgbe = nullptr;
    hooks::Get().encodeRgbe = nullptr;
    cImage a = Make(cImage::Rgbe8, 1, 1, {128, 0, 0, 129});
    EXPECT_FALSE(a.ConvertTo(cImage::Rgb32f));
    cImage b = Make(cImage::R8, 1, 1, {1});
    EXPECT_FALSE(b.ConvertTo(cImage::Rgbe8));
    hooks::Get() = saved;
}

TEST(ImageMips, BoxFilterPerComponentType) {
    // 2x2 Rgba8 -> one texel, sum of the 8 (duplicated) samples >> 3.
    cImage a = Make(cImage::Rgba8, 2, 2, {0, 10, 255, 1, 1, 10, 255, 1, 2, 10, 255, 1, 3, 11, 254, 2});
    ASSERT_TRUE(a.GenerateMips(100));
    EXPECT_EQ(a.mipCount, 2);
    uint8_t* m = a.GetMipData(1);
    EXPECT_EQ(m[0], 1);    // (0+1+2+3)*2 >> 3
    EXPECT_EQ(m[1], 10);   // 41*2 >> 3
    EXPECT_EQ(m[2], 254);  // 1019*2 >> 3
    EXPECT_EQ(m[3], 1);

    // Float mean divides by 8.
    float px[4] = {1.0f, 2.0f, 3.0f, 4.5f};
    cImage f;
    f.CreateFromData(px, cImage::R32f, 4, 1, 1, 1);
    ASSERT_TRUE(f.GenerateMips(3));
    EXPECT_EQ(f.mipCount, 3);
    float l1[2], l2;
    std::memcpy(l1, f.GetMipData(1), 8);
    std::memcpy(&l2, f.GetMipData(2), 4);
    EXPECT_FLOAT_EQ(l1[0], 1.5f);
    EXPECT_FLOAT_EQ(l1[1], 3.75f);
    EXPECT_FLOAT_EQ(l2, 2.625f);

    // The level count is capped by the chain; block formats refuse.
    cImage c;
    c.Create(cImage::R16, 8, 2, 1, 1);
    std::memset(c.data, 0, 32);
    EXPECT_TRUE(c.GenerateMips(127));
    EXPECT_EQ(c.mipCount, 4);
    cImage d;
    d.Create(cImage::Dxt1, 4, 4, 1, 1);
    EXPECT_FALSE(d.GenerateMips(3));

    // Cube maps filter every face; DropMips keeps level 0.
    cImage cube;
    cube.Create(cImage::R8, 2, 2, 0, 1);
    for (int i = 0; i < 24; ++i) cube.data[i] = uint8_t(i / 4 * 10);
    ASSERT_TRUE(cube.GenerateMips(2));
    for (int f6 = 0; f6 < 6; ++f6) EXPECT_EQ(cube.GetMipData(1)[f6], f6 * 10);
    cube.DropMips();
    EXPECT_EQ(cube.mipCount, 1);
    EXPECT_EQ(cube.data[23], 50);
}

TEST(ImageChannels, OperationsTable) {
    cImage a = Make(cImage::Rgba8, 2, 1, {255, 255, 255, 9, 0, 0, 0, 9});
    ASSERT_TRUE(a.ToGrayscale());
    EXPECT_EQ(a.format, cImage::R8);
    EXPECT_EQ(Bytes(a), (std::vector<uint8_t>{255, 0}));

    cImage b = Make(cImage::Rgb8, 1, 1, {100, 50, 200});
    ASSERT_TRUE(b.ToGrayscale());
    EXPECT_EQ(b.data[0], (77 * 100 + 151 * 50 + 28 * 200 + 128) >> 8);
    cImage bf;
    bf.Create(cImage::Rgb32f, 1, 1, 1, 1);
    EXPECT_FALSE(bf.ToGrayscale());

    cImage c = Make(cImage::Rgba8, 1, 1, {1, 2, 3, 4});
    ASSERT_TRUE(c.SelectChannels(1, 1, 1, 0));
    EXPECT_EQ(c.format, cImage::Rgb8);
    EXPECT_EQ(Bytes(c), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(c.SelectChannels(0, 1, 1, 1));  // alpha does not count on three channels
    EXPECT_EQ(c.format, cImage::Rg8);
    EXPECT_EQ(Bytes(c), (std::vector<uint8_t>{2, 3}));
    uint8_t* before = c.data;
    EXPECT_TRUE(c.SelectChannels(1, 1, 0, 0));
    EXPECT_EQ(c.data, before);
    EXPECT_FALSE(c.SelectChannels(0, 0, 1, 1));

    cImage d = Make(cImage::Rgb8, 1, 1, {1, 2, 3});
    EXPECT_TRUE(d.SwapChannels(0, 2));
    EXPECT_TRUE(d.CopyChannel(1, 0));
    EXPECT_TRUE(d.InvertChannel(2));
    EXPECT_EQ(Bytes(d), (std::vector<uint8_t>{2, 2, 254}));
    EXPECT_FALSE(d.InvertChannel(3));
    EXPECT_FALSE(d.CopyChannel(0, 3));

    uint16_t h = comms::FloatToHalf(0.25f);
    cImage e;
    e.CreateFromData(&h, cImage::R16f, 1, 1, 1, 1);
    ASSERT_TRUE(e.InvertChannel(0));
    std::memcpy(&h, e.data, 2);
    EXPECT_EQ(comms::HalfToFloat(h), 0.75f);
}

TEST(ImageResize, RefusalsAndIdentity) {
    cImage cube;
    cube.Create(cImage::Rgba8, 4, 4, 0, 1);
    EXPECT_FALSE(cube.Resize(2, 2));
    cImage packed = Make(cImage::Rgb565, 1, 1, {0, 0});
    EXPECT_FALSE(packed.Resize(2, 2));
    cImage pow2 = Make(cImage::R8, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t* before = pow2.data;
    EXPECT_TRUE(pow2.ResizeToPowerOfTwo());
    EXPECT_EQ(pow2.data, before);
}

TEST(ImageResize, WithoutResamplerFails) {
    hooks::Table saved = hooks::Get();
    hooks::Get().resampleImage = nullptr;
    cImage a = Make(cImage::R8, 3, 1, {1, 2, 3});
    EXPECT_FALSE(a.ResizeToPowerOfTwo());
    EXPECT_EQ(a.width, 3);
    hooks::Get() = saved;
}

TEST(ImageFlip, ChannelAndBlockFormats) {
    cImage a = Make(cImage::Rg8, 1, 3, {1, 1, 2, 2, 3, 3});
    ASSERT_TRUE(a.FlipVertical());
    EXPECT_EQ(Bytes(a), (std::vector<uint8_t>{3, 3, 2, 2, 1, 1}));

    cImage oneD = Make(cImage::R8, 3, 1, {1, 2, 3});
    ASSERT_TRUE(oneD.FlipVertical());
    EXPECT_EQ(Bytes(oneD), (std::vector<uint8_t>{1, 2, 3}));

    LogCapture rec;
    cImage dxt;
    dxt.Create(cImage::Dxt1, 6, 8, 1, 1);
    EXPECT_FALSE(dxt.FlipVertical());
    EXPECT_TRUE(rec.Logged("Compressed images must have dimensions that are multiples of 4"));

    cImage depthFmt;
    depthFmt.Create(cImage::Depth16, 4, 4, 1, 1);
    EXPECT_FALSE(depthFmt.FlipVertical());

    // 4x8 Dxt1: the two block rows exchange and each block's index rows mirror.
    cImage blocks;
    blocks.Create(cImage::Dxt1, 4, 8, 1, 1);
    const uint8_t b0[8] = {1, 0, 0, 0, 0x00, 0x11, 0x22, 0x33};
    const uint8_t b1[8] = {2, 0, 0, 0, 0x44, 0x55, 0x66, 0x77};
    std::memcpy(blocks.data, b0, 8);
    std::memcpy(blocks.data + 8, b1, 8);
    ASSERT_TRUE(blocks.FlipVertical());
    EXPECT_EQ(Bytes(blocks), (std::vector<uint8_t>{2, 0, 0, 0, 0x77, 0x66, 0x55, 0x44,  //
                                                   1, 0, 0, 0, 0x33, 0x22, 0x11, 0x00}));
}

TEST(ImageFlip, VolumeSlicesFlipSeparately) {
    cImage v = Make(cImage::R8, 1, 2, {1, 2, 3, 4}, 2);
    ASSERT_TRUE(v.FlipVertical());
    EXPECT_EQ(Bytes(v), (std::vector<uint8_t>{2, 1, 4, 3}));
}
