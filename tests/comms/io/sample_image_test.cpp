// The float-sample image and the multi-channel EXR image: sample lookups,
// TIFF and EXR files written and read back, and files that are not pictures.

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include <gtest/gtest.h>

#include <memory>

#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/exr_image.h"
#include "comms/io/image_codecs.h"
#include "comms/io/sample_image.h"
#include "tests/support/temp_files.h"

namespace {

using comms::ExrImage;
using comms::SampleImage;

class SampleFiles : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = testing_support::MakeTempDir("sampleimage"); }
    void TearDown() override { testing_support::RemoveTree(dir); }
    std::string Path(const char* name) const { return dir + "/" + name; }
};

TEST(SampleImageTest, LookupsClampAndBlend) {
    SampleImage im;
    ASSERT_TRUE(im.Create(2, 2, 1, 32));
    const float v[4] = {0.0f, 1.0f, 2.0f, 5.0f};
    for (int i = 0; i < 4; ++i) im.SetSample(i % 2, i / 2, v[i], 0);
    EXPECT_EQ(im.GetSample(-1, -1, 0), 0.0f);
    EXPECT_EQ(im.GetSample(2, 2, 0), 5.0f);
    EXPECT_EQ(im.GetSample(1, 0, 7), 1.0f);  // a channel beyond the count reads channel 0
    EXPECT_FLOAT_EQ(im.SampleBilinear(0.5f, 0.5f, 0), 2.0f);
    im.SetSample(5, 0, 9.0f, 0);  // outside: ignored
    EXPECT_EQ(im.GetSample(1, 0, 0), 1.0f);

    ASSERT_TRUE(im.Create(1, 1, 2, 16));
    im.SetSample(0, 0, 0.5f, 1);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(im.GetLayer(0))[1], 32767);
    EXPECT_FALSE(im.Create(1, 1, 1, 12));
    EXPECT_EQ(im.GetLayer(0), nullptr);
}

TEST_F(SampleFiles, TiffOfEachDepthReadsBack) {
    for (int bits : {8, 16, 32}) {
        SampleImage out;
        ASSERT_TRUE(out.Create(3, 2, 1, bits));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) out.SetSample(x, y, float(x + 3 * y) / 8.0f, 0);
        const std::string p = Path(bits == 16 ? "d.tif" : (bits == 32 ? "d.tiff" : "d8.tif"));
        ASSERT_TRUE(out.Save(p.c_str())) << bits;
        SampleImage in;
        ASSERT_TRUE(in.Load(p.c_str())) << bits;
        EXPECT_EQ(in.GetBitsPerSample(), bits);
        ASSERT_EQ(in.GetWidth(), 3);
        ASSERT_EQ(in.GetHeight(), 2);
        EXPECT_EQ(std::memcmp(in.GetLayer(0), out.GetLayer(0), size_t(out.RowStride()) * 2), 0) << bits;
    }
}

TEST_F(SampleFiles, NotAPictureIsRefused) {
    static const char kJunk[] = "II*\0\x08\0\0\0\xff\xff garbage";
    testing_support::PutFile(dir, "junk.tif", std::string(kJunk, sizeof kJunk - 1));
    testing_support::PutFile(dir, "junk.exr", "not an exr file at all");
    SampleImage im;
    EXPECT_FALSE(im.Load(Path("junk.tif").c_str()));
    EXPECT_FALSE(im.Load(Path("junk.exr").c_str()));
    EXPECT_FALSE(im.Load(Path("missing.tif").c_str()));
    ExrImage exr;
    EXPECT_THROW(exr.Load(Path("junk.exr").c_str()), std::exception);
    EXPECT_EQ(exr.ChannelCount(), 0);
}

TEST_F(SampleFiles, ExrChannelsKeepTheirBitsAndSortedOrder) {
    ExrImage out;
    out.Create(3, 2);
    const char* names[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c) {
        comms::ExrChannel* ch = out.AddChannel(names[c]);
        ASSERT_NE(ch, nullptr);
        for (int i = 0; i < 6; ++i) ch->samples[i] = float(c) + float(i) * 0.1f;
    }
    const uint32_t nan = 0xFFFFFFFFu;
    std::memcpy(&out.Channel(0)->samples[5], &nan, 4);
    const std::string p = Path("layers.exr");
    out.Save(p.c_str());

    ExrImage in;
    ASSERT_TRUE(in.Load(p.c_str()));
    ASSERT_EQ(in.ChannelCount(), 4);
    const char* sorted[4] = {"A", "B", "G", "R"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_STREQ(in.Channel(c)->name, sorted[c]);
        const comms::ExrChannel* was = out.FindChannel(sorted[c]);
        EXPECT_EQ(std::memcmp(in.Channel(c)->samples, was->samples, 6 * sizeof(float)), 0) << sorted[c];
    }
    ExrImage rgb;
    ASSERT_TRUE(rgb.LoadRGB(p.c_str()));
    ASSERT_EQ(rgb.ChannelCount(), 3);
    EXPECT_STREQ(rgb.Channel(0)->name, "R");

    // A one-channel sample image goes out as R, G and B alike.
    SampleImage one;
    ASSERT_TRUE(one.Create(2, 1, 1, 32));
    one.SetSample(1, 0, 0.25f, 0);
    ASSERT_TRUE(one.Save(Path("one.exr").c_str()));
    SampleImage back;
    ASSERT_TRUE(back.Load(Path("one.exr").c_str()));
    EXPECT_EQ(back.GetChannelCount(), 3);
    EXPECT_EQ(back.GetSample(1, 0, 2), 0.25f);
}

TEST(ExrImageTest, ChannelLimits) {
    ExrImage im;
    EXPECT_EQ(im.AddChannel("R"), nullptr);  // no size yet
    im.Create(1, 1);
    for (int i = 0; i < ExrImage::kMaxChannels; ++i) ASSERT_NE(im.AddChannel("c"), nullptr);
    EXPECT_EQ(im.AddChannel("one too many"), nullptr);
    im.Create(1, 1);
    const std::string longName(100, 'x');
    EXPECT_EQ(std::strlen(im.AddChannel(longName.c_str())->name), 63u);
}

}  // namespace

namespace {

TEST_F(SampleFiles, TiffCodecKeepsPicturesOfEachDepth) {
    std::unique_ptr<comms::cIO::ImageCodec> codec(comms::CreateTiffCodec());
    ASSERT_TRUE(codec);
    for (int format : {comms::cImage::Rgba8, comms::cImage::R16, comms::cImage::Rgb32f}) {
        comms::cImage out;
        out.Create(format, 3, 2, 1, 1);
        const int bytes = comms::cImage::GetBytesPerTexel(format) * 6;
        for (int i = 0; i < bytes; ++i) out.data[i] = uint8_t(i * 13 + 1);
        if (format == comms::cImage::Rgb32f)
            for (int i = 0; i < 18; ++i) reinterpret_cast<float*>(out.data)[i] = float(i) * 0.25f;
        comms::NamedBuffer buffer;
        buffer.name = Path("codec.tif").c_str();
        ASSERT_TRUE(codec->Encode(out, buffer)) << format;
        comms::cImage in;
        ASSERT_TRUE(codec->Decode(buffer, in)) << format;
        EXPECT_EQ(in.format, format);
        ASSERT_EQ(in.width, 3);
        EXPECT_EQ(std::memcmp(in.data, out.data, size_t(bytes)), 0) << format;
    }
    comms::NamedBuffer nowhere;
    nowhere.name = Path("missing/none.tif").c_str();
    comms::cImage in;
    EXPECT_FALSE(codec->Decode(nowhere, in));
}

}  // namespace
