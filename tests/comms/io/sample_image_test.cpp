// The float-sample image and the multi-channel EXR image: sample lookups,
// TIFF and EXR files written and read back, and files that are not pictures.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include <gtest/gtest.h>

#include <memory>

#include "ClassEngine/child_run.h"
#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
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

// A picture the user saved under one of the program's names goes to the
// user's folder; reading that name back gives the user's picture, and the
// program's own while the user has none.
TEST_F(SampleFiles, TheUsersSavedCopyIsTheOneRead) {
    const std::string programFolder = Path("prog"), userFolder = Path("user");
    const std::string savedFolder = comms::cIO::GetProgramFolder().text, savedWrite = comms::cIO::GetWriteFolder().text;
    comms::cIO::DefaultSource()->SetFolder(programFolder.c_str());
    // The write folder shadows the program folder, as in the program.
    const hooks::Table savedHooks = hooks::Get();
    hooks::Get().mapToWriteFolder = [](const char* path, char* out, int size) {
        comms::cStr mapped(path);
        if (!comms::cIO::MapToWriteFolder(mapped) || !mapped.text || int(std::strlen(mapped.text)) + 1 > size) return false;
        std::memcpy(out, mapped.text, std::strlen(mapped.text) + 1);
        return true;
    };
    auto save = [](float value) {
        SampleImage im;
        im.Create(2, 1, 1, 8);
        im.SetSample(0, 0, value, 0);
        im.SetSample(1, 0, value, 0);
        return im.Save("Maps/grey.tif");
    };
    // The program's picture, 0.25 grey, written while no user folder is set.
    comms::cIO::SetWriteFolder("");
    ASSERT_TRUE(save(0.25f));
    comms::cIO::SetWriteFolder(userFolder.c_str());
    struct Case {
        bool userSaves;
        int byte;  // the first sample read back
    } const cases[] = {{false, 63}, {true, 191}};  // floor(0.25 x 255), floor(0.75 x 255)
    for (const Case& c : cases) {
        if (c.userSaves) ASSERT_TRUE(save(0.75f));
        SampleImage in;
        ASSERT_TRUE(in.Load("Maps/grey.tif")) << c.userSaves;
        EXPECT_EQ(int(in.GetLayer(0)[0]), c.byte) << c.userSaves;
    }
    hooks::Get() = savedHooks;
    comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
    comms::cIO::SetWriteFolder(savedWrite.c_str());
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
        // Written in the order R, G, B, A.
        const int written = c == 0 ? 3 : c == 1 ? 2 : c == 2 ? 1 : 0;
        EXPECT_EQ(std::memcmp(in.Channel(c)->samples, out.Channel(written)->samples, 6 * sizeof(float)), 0)
            << sorted[c];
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

// ---- Pictures whose header claims far more than their bytes hold.

void Put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
}

void Attribute(std::string& b, const char* name, const char* type, const std::string& value) {
    b += name;
    b.push_back(0);
    b += type;
    b.push_back(0);
    Put32(b, uint32_t(value.size()));
    b += value;
}

// A scan-line EXR header of width x height half channels "A", "B", "G", "R"
// (the first `channels`), then `offsets` line offsets and `data` bytes.
std::string ExrClaim(int width, int height, int compression, int channels, int offsets, size_t data) {
    std::string b;
    Put32(b, 20000630);
    Put32(b, 2);
    std::string list;
    const char* names[4] = {"A", "B", "G", "R"};
    for (int c = 0; c < channels; ++c) {
        list += names[c];
        list.push_back(0);
        Put32(list, 1);  // half
        Put32(list, 0);  // linear, reserved
        Put32(list, 1);
        Put32(list, 1);
    }
    list.push_back(0);
    Attribute(b, "channels", "chlist", list);
    Attribute(b, "compression", "compression", std::string(1, char(compression)));
    std::string box;
    for (int v : {0, 0, width - 1, height - 1}) Put32(box, uint32_t(v));
    Attribute(b, "dataWindow", "box2i", box);
    Attribute(b, "displayWindow", "box2i", box);
    Attribute(b, "lineOrder", "lineOrder", std::string(1, '\0'));
    std::string one;
    Put32(one, 0x3F800000u);
    Attribute(b, "pixelAspectRatio", "float", one);
    Attribute(b, "screenWindowCenter", "v2f", std::string(8, '\0'));
    Attribute(b, "screenWindowWidth", "float", one);
    b.push_back(0);
    const size_t tableEnd = b.size() + size_t(offsets) * 8;
    for (int i = 0; i < offsets; ++i) {
        Put32(b, uint32_t(tableEnd));
        Put32(b, 0);
    }
    b.append(data, '\0');
    return b;
}

// A small sound picture's header with one more attribute first, whose
// stated length may be more than its bytes.
std::string WithLeadingAttribute(const char* name, const char* type, uint32_t stated, const std::string& bytes) {
    const std::string sound = ExrClaim(8, 8, 0, 3, 8, 8 * 8 * 6);
    std::string b = sound.substr(0, 8);
    b += name;
    b.push_back(0);
    b += type;
    b.push_back(0);
    Put32(b, stated);
    b += bytes;
    return b + sound.substr(8);
}

// Every reader of EXR pictures refuses a size bomb with a message that says
// what it claims, and asks for no more memory than the file could fill: run
// in a child process whose resident size may grow by at most 64 MiB.
TEST_F(SampleFiles, ExrSizeBombsAreRefusedBeforeTheyAllocate) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"zip, whole offset table", ExrClaim(16384, 16384, 3, 4, 1024, 200), "more than the file's"},
        {"zip, short table", ExrClaim(16384, 16384, 3, 4, 10, 200), "offset table"},
        {"none, whole table", ExrClaim(4096, 4096, 0, 3, 4096, 512), "more than the file's"},
        {"piz, whole table", ExrClaim(16384, 16384, 4, 4, 512, 4000), "more than the file's"},
        {"no channels", ExrClaim(1 << 20, 1 << 10, 0, 0, 1024, 100), "more than the file's"},
        // The library sizes an attribute's value by its stated length before
        // reading it: 1.7 GB for a few bytes, found by fuzzing.
        {"attribute past the end", WithLeadingAttribute("comments", "string", 0x69600000u, "x"), "past the end"},
        // Values the library reads by their own sizes, not the stated one.
        {"channel list longer than stated", WithLeadingAttribute("extra", "chlist", 4, std::string("ab\0\0", 4)),
         "does not fit"},
        {"preview bomb", WithLeadingAttribute("preview", "preview", 8, std::string("\x30\x75\0\0\x30\x75\0\0", 8)),
         "does not fit"},
        {"float of 9 KB", WithLeadingAttribute("screenWindowWidth", "float", 9220, std::string(9220, '\0')),
         "does not fit"},
        // A name longer than the library reads: its walk and ours would part.
        {"name too long", WithLeadingAttribute(std::string(40, 'n').c_str(), "float", 4, "abcd"), "damaged"},
    };
    for (const Case& c : cases) {
        const std::string path = Path("bomb.exr");
        testing_support::PutFile(dir, "bomb.exr", c.bytes);
        ASSERT_LT(c.bytes.size(), 64u << 10) << c.what;
        const childrun::Result r = childrun::Run({uint64_t(64) << 20, 30.0, false}, [&](std::string& answer) {
            for (int reader = 0; reader < 2; ++reader) {
                ExrImage exr;
                try {
                    if (reader == 0 ? exr.Load(path.c_str()) : exr.LoadRGB(path.c_str())) return false;
                    answer += "|false";
                } catch (const std::exception& e) {
                    answer += std::string("|") + e.what();
                }
            }
            SampleImage image;
            return !image.Load(path.c_str());
        });
        ASSERT_EQ(int(r.outcome), int(childrun::Outcome::Done)) << c.what << ": " << childrun::Describe(r);
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '|'), 2) << c.what;
        size_t found = 0, at = 0;
        while ((at = r.output.find(c.says, at)) != std::string::npos) ++found, ++at;
        EXPECT_EQ(found, 2u) << c.what << ": " << r.output;
    }
    // A sound picture of the same make still reads.
    ExrImage out;
    out.Create(64, 48);
    for (const char* n : {"R", "G", "B"}) {
        comms::ExrChannel* ch = out.AddChannel(n);
        for (int i = 0; i < 64 * 48; ++i) ch->samples[i] = float(i % 7);
    }
    out.Save(Path("sound.exr").c_str());
    ExrImage in;
    ASSERT_TRUE(in.Load(Path("sound.exr").c_str()));
    EXPECT_EQ(in.Width(), 64);
    EXPECT_EQ(in.Channel(2)->samples[13], 6.0f);
}

// A TIFF of a few hundred bytes claiming 2 GiB of pixels is refused before
// row 0, within the same memory bound; an uncompressed TIFF whose rows are
// not all in the file too.
TEST_F(SampleFiles, TiffSizeBombsAreRefusedBeforeTheyAllocate) {
    SampleImage small;
    ASSERT_TRUE(small.Create(4, 3, 4, 8));
    ASSERT_TRUE(small.Save(Path("small.tif").c_str()));
    const std::string sound = testing_support::ReadFile(Path("small.tif"));
    // The width and length tags (256, 257) of the one directory, made huge.
    auto claim = [&](uint32_t width, uint32_t length) {
        std::string b = sound;
        uint32_t ifd;
        std::memcpy(&ifd, b.data() + 4, 4);
        uint16_t n;
        std::memcpy(&n, b.data() + ifd, 2);
        for (int i = 0; i < n; ++i) {
            const size_t e = ifd + 2 + size_t(i) * 12;
            uint16_t tag, type;
            std::memcpy(&tag, b.data() + e, 2);
            std::memcpy(&type, b.data() + e + 2, 2);
            const uint32_t v = tag == 256 ? width : length;
            if (tag != 256 && tag != 257) continue;
            if (type == 3) {
                const uint16_t s16 = uint16_t(v);
                std::memcpy(&b[e + 8], &s16, 2);
            } else {
                std::memcpy(&b[e + 8], &v, 4);
            }
        }
        return b;
    };
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{23170, 23170}, {60000, 9000}, {4, 3000}}) {
        testing_support::PutFile(dir, "bomb.tif", claim(w, h));
        const std::string path = Path("bomb.tif");
        const childrun::Result r = childrun::Run({uint64_t(64) << 20, 30.0, false}, [&](std::string&) {
            SampleImage image;
            return !image.Load(path.c_str());
        });
        EXPECT_EQ(int(r.outcome), int(childrun::Outcome::Done)) << w << " x " << h << ": " << childrun::Describe(r);
    }
    SampleImage back;
    EXPECT_TRUE(back.Load(Path("small.tif").c_str()));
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
