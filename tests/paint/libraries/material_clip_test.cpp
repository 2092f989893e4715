#include "paint/libraries/material_clip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "io/exchange/layered_tiff.h"
#include "io/exchange/psd.h"
#include "paint/pens/pattern_pens.h"
#include "comms/core/image.h"
#include "ui/options/texture_files.h"

namespace {

namespace fs = std::filesystem;
using paint::ClipTexel;
using paint::MaterialClip;

class ClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quil_clips_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    static std::vector<uint8_t> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path dir;
};

TEST_F(ClipFiles, FullClipLayoutAndLiteForm) {
    MaterialClip clip;
    ASSERT_TRUE(clip.CreateFull(512, 256));
    clip.Texels[5] = ClipTexel{0x11223344u, 0.5f, 1, 0};
    const std::string path = Path("a.mclp");
    ASSERT_TRUE(clip.Save(path.c_str()));
    const std::vector<uint8_t> bytes = Bytes(path);
    ASSERT_EQ(bytes.size(), 2097164u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<uint8_t>{0x50, 0x4C, 0x43, 0x4D, 0, 2, 0, 0, 0, 1, 0, 0}));
    MaterialClip back;
    back.Load(path.c_str());
    ASSERT_TRUE(back.Texels);
    EXPECT_EQ(back.Texels[5].Color, 0x11223344u);

    // All white, no erasing: lite, and saved again as "MCLS".
    MaterialClip white;
    white.CreateFull(16, 16);
    for (int i = 0; i < 256; ++i) white.Texels[i] = ClipTexel{0x80FFFFFFu, 0.25f, 0.5f, 0};
    const std::string wp = Path("w.MCLP");
    white.Save(wp.c_str());
    MaterialClip lite;
    lite.Load(wp.c_str());
    ASSERT_TRUE(lite.LiteTexels);
    EXPECT_FALSE(lite.Texels);
    EXPECT_NEAR(lite.LiteTexels[0].Alpha, 128.0f / 255, 1e-6f);
    lite.Save(wp.c_str());
    const std::vector<uint8_t> lb = Bytes(wp);
    EXPECT_EQ(lb.size(), 12u + 256 * 12);
    EXPECT_EQ(lb[0], 0x53);
    // One texel off white keeps the full form.
    white.Texels[7].Color = 0x80FFFFFEu;
    white.Save(wp.c_str());
    MaterialClip kept;
    kept.Load(wp.c_str());
    EXPECT_TRUE(kept.Texels);
}

TEST_F(ClipFiles, BadHeadersGiveAnEmptyClip) {
    auto header = [](uint32_t tag, uint32_t x, uint32_t y) {
        std::vector<uint8_t> b(12);
        std::memcpy(&b[0], &tag, 4);
        std::memcpy(&b[4], &x, 4);
        std::memcpy(&b[8], &y, 4);
        return b;
    };
    std::vector<std::vector<uint8_t>> files = {
        header(paint::kClipFullTag, 0xFFFFFFFFu, 0xFFFFFFFFu),  // huge: no allocation
        header(paint::kClipFullTag, 0, 4),                     // zero side
        header(0x12345678u, 1, 1),                             // unknown tag
        {0x50, 0x4C},                                          // short
    };
    std::vector<uint8_t> longer = header(paint::kClipLiteTag, 1, 1);
    longer.resize(12 + 12 + 1);  // one byte too many
    files.push_back(longer);
    std::vector<uint8_t> shorter = header(paint::kClipFullTag, 2, 2);
    shorter.resize(12 + 16 * 3);
    files.push_back(shorter);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string p = Path(("bad" + std::to_string(i) + ".mclp").c_str());
        WriteBytes(p, files[i]);
        MaterialClip clip;
        clip.Load(p.c_str());
        EXPECT_FALSE(clip.HasTexels()) << i;
        EXPECT_EQ(clip.SizeX, 0) << i;
    }
    // The next EnsureLoaded tries again and finds a good file.
    const std::string p = Path("retry.mclp");
    WriteBytes(p, {0x12});
    MaterialClip clip;
    clip.FileName.Set(p.c_str());
    clip.EnsureLoaded();
    EXPECT_FALSE(clip.HasTexels());
    MaterialClip good;
    good.CreateLite(2, 2);
    good.Save(p.c_str());
    clip.EnsureLoaded();
    EXPECT_TRUE(clip.LiteTexels);
    // A missing clip file: ImportFile still answers true.
    MaterialClip none;
    EXPECT_TRUE(none.ImportFile(Path("missing.Mclp").c_str(), false));
    EXPECT_FALSE(none.HasTexels());
}

TEST_F(ClipFiles, SourcePictureGoesOnlyAfterAGoodWrite) {
    const std::string picture = Path("pen.tga");
    WriteBytes(picture, {1, 2, 3});
    MaterialClip clip;
    clip.CreateFull(8, 8);
    clip.SourceFile.Set(picture.c_str());
    // A folder in the way of the target: the write fails, the picture stays.
    fs::create_directories(dir / "blocked.mclp");
    EXPECT_FALSE(clip.Save(Path("blocked.mclp").c_str()));
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_TRUE(clip.Save(Path("pen.mclp").c_str()));
    EXPECT_FALSE(fs::exists(picture));
}

TEST(ClipLevels, HalvesDownToEight) {
    struct Case {
        int x, y;
        std::vector<std::pair<int, int>> levels;
    };
    const std::vector<Case> cases = {{100, 64, {{50, 32}, {25, 16}, {12, 8}}}, {15, 400, {}}, {17, 16, {{8, 8}}}};
    for (const Case& c : cases) {
        MaterialClip clip;
        clip.CreateLite(c.x, c.y);
        clip.BuildLevels();
        clip.BuildLevels();  // once
        ASSERT_EQ(clip.Levels.count, int(c.levels.size())) << c.x;
        for (int i = 0; i < clip.Levels.count; ++i) {
            EXPECT_EQ(clip.Levels[i]->SizeX, c.levels[i].first);
            EXPECT_EQ(clip.Levels[i]->SizeY, c.levels[i].second);
        }
    }
    // 17 x 16: the last column of the half averages three source columns;
    // colours are averaged premultiplied.
    MaterialClip clip;
    clip.CreateFull(17, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 17; ++x)
            clip.Texels[y * 17 + x] = ClipTexel{x == 16 ? 0x00000000u : 0xFF0000FFu, float(x), 0, 0};
    MaterialClip* half = clip.MakeHalfSize();
    ASSERT_TRUE(half);
    EXPECT_FLOAT_EQ(half->Texels[7].Height, 15.0f);  // (14 + 15 + 16) / 3
    EXPECT_EQ(half->Texels[7].Color, 0xAA0000FFu);   // blue kept, alpha 2/3
    delete half;
}

TEST(ClipLevels, ATallClipHalvesWithoutOverflow) {
    // 16 x 140000: row times side passes 2^31 in the lower half.
    MaterialClip clip;
    const int sy = 140000;
    ASSERT_TRUE(clip.CreateLite(16, sy));
    for (int y = 0; y < sy; ++y)
        for (int x = 0; x < 16; ++x) clip.LiteTexels[y * 16 + x] = paint::ClipTexelLite{0, float(y), 0};
    MaterialClip* half = clip.MakeHalfSize();
    ASSERT_TRUE(half);
    ASSERT_EQ(half->SizeY, sy / 2);
    EXPECT_FLOAT_EQ(half->LiteTexels[(sy / 2 - 1) * 8].Height, float(sy) - 1.5f);
    EXPECT_FLOAT_EQ(half->LiteTexels[20000 * 8 + 3].Height, 40000.5f);
    delete half;
}

TEST(ClipLevels, ResampleUpDownAndFromNothing) {
    MaterialClip small, big, dest;
    small.CreateFull(32, 32);
    for (int i = 0; i < 32 * 32; ++i) small.Texels[i] = ClipTexel{0xFF000000u, float(i % 32), 0, 0};
    dest.CreateFull(64, 64);
    dest.ResampleFrom(small);
    EXPECT_FLOAT_EQ(dest.Texels[3].Height, 1.5f);  // bilinear between columns 1 and 2
    big.CreateFull(128, 128);
    for (int i = 0; i < 128 * 128; ++i) big.Texels[i] = ClipTexel{0xFF000000u, float(i % 128), 0, 0};
    dest.ResampleFrom(big);
    EXPECT_FLOAT_EQ(dest.Texels[3].Height, 6.5f);  // columns 6 and 7
    MaterialClip empty;
    dest.ResampleFrom(empty);
    EXPECT_FLOAT_EQ(dest.Texels[3].Height, 6.5f);
}

// A 4 x 4 full clip whose height is the column number and, with levels of
// two entries, whose reduced copies carry their index in the height.
TEST(ClipSampling, WrappingLevelsAndForms) {
    MaterialClip clip;
    clip.CreateFull(4, 4);
    for (int i = 0; i < 16; ++i) clip.Texels[i] = ClipTexel{0xFFFFFFFFu, float(i % 4), 1, 0};
    float c[4], ch[4];
    const std::vector<std::pair<float, float>> heights = {{0.875f, 1.5f}, {-0.125f, 1.5f}, {1.0f, 0.0f}, {0.25f, 1.0f}};
    for (const auto& [u, h] : heights) {
        clip.Sample(u, 0, c, ch, 0);
        EXPECT_FLOAT_EQ(ch[0], h) << u;
    }
    clip.Sample(std::nanf(""), 0, c, ch, 0);
    EXPECT_EQ(ch[0], 0.0f);
    EXPECT_EQ(c[3], 0.0f);
    EXPECT_FLOAT_EQ(clip.SampleHeightAt(0.25f, 0, 1), 1.0f);  // no levels: the clip itself

    for (int k = 0; k < 2; ++k) {
        auto* level = new MaterialClip;
        level->CreateFull(4, 4);
        for (int i = 0; i < 16; ++i) level->Texels[i] = ClipTexel{0xFFFFFFFFu, 10.0f * (k + 1), 1, 0};
        clip.Levels.Add(level);
    }
    EXPECT_FLOAT_EQ(clip.SampleHeightAt(0.25f, 0, 1), 20.0f);  // entry 1
    EXPECT_FLOAT_EQ(clip.SampleHeightAt(0.25f, 0, 7), 20.0f);
    EXPECT_FLOAT_EQ(clip.SampleHeight(0.25f, 0, 0.5f), 10.5f);  // the clip and entry 1 half and half
    EXPECT_FLOAT_EQ(clip.SampleHeight(0.25f, 0, 1.25f), 20.0f);

    MaterialClip lite;
    lite.CreateLite(4, 4);
    for (int i = 0; i < 16; ++i) lite.LiteTexels[i] = paint::ClipTexelLite{0.5f, 2, 0.25f};
    lite.Sample(0.3f, 0.7f, c, ch, 0);
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 1, 1, 0.5f}));
    EXPECT_EQ(std::vector<float>(ch, ch + 4), (std::vector<float>{2, 0.25f, 0, 0}));
    EXPECT_EQ(lite.HeightAt(0.3f, 0.7f), 0.0f);
    EXPECT_EQ(lite.HeightGradient(0.3f, 0.7f), comms::cVec3(0, 0, 1));
    MaterialClip none;
    EXPECT_EQ(none.SampleHeightAt(0.5f, 0.5f, 0), 0.0f);
}

TEST(PatternPens, ErasePassesAspectAndEdges) {
    paint::PatternPen pen;
    pen.Clip.CreateFull(4, 4);
    for (int i = 0; i < 16; ++i) pen.Clip.Texels[i] = ClipTexel{0xFF204060u, 1, 0.5f, 0.75f};
    float c[4], f[4];
    pen.ColorAndSpecular(0, 0, c, f, 0);
    EXPECT_FLOAT_EQ(f[2], 0.75f);
    pen.SkipEraser = true;
    pen.ColorAndSpecular(0, 0, c, f, 0);
    EXPECT_EQ(f[2], 0.0f);
    EXPECT_FLOAT_EQ(f[1], 0.5f);
    EXPECT_EQ(pen.ClippedDepth(1.01f, 0), 0.0f);

    paint::StripPen strip;
    strip.Clip.CreateLite(256, 1024);
    EXPECT_EQ(strip.GetAspect(), 4.0f);
    strip.Clip.FreeTexels();
    strip.Clip.SizeX = 0;
    EXPECT_EQ(strip.GetAspect(), 1.0f);
    EXPECT_EQ(strip.EdgeDistance(0, 0), 1000.0f);
    strip.Clip.CreateLite(16, 16);
    for (int i = 0; i < 256; ++i) strip.Clip.LiteTexels[i] = paint::ClipTexelLite{1, 1, 0};
    EXPECT_EQ(strip.ClippedDepth(1.01f, 0), 0.0f);  // sqrt(1 - 1) after the clamp
    EXPECT_GT(strip.ClippedDepth(0, 5), 0.0f);       // repeats along the stroke

    // The first EdgeDistance from several threads at once builds the outline once.
    std::vector<std::thread> threads;
    std::vector<float> got(8);
    for (int k = 0; k < 8; ++k) threads.emplace_back([&, k] { got[k] = strip.EdgeDistance(0, 0); });
    for (std::thread& t : threads) t.join();
    for (float g : got) EXPECT_EQ(g, got[0]);
}

TEST_F(ClipFiles, DeletingAPenRemovesItsFiles) {
    const std::string clip = Path("wood.mclp"), xml = Path("wood.xml");
    WriteBytes(clip, {1});
    WriteBytes(xml, {1});
    paint::PatternPen pen;
    pen.Clip.FileName.Set(clip.c_str());
    pen.DeleteItemFiles();
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_FALSE(fs::exists(xml));
}

TEST_F(ClipFiles, SevenChannelTiffRoundTrip) {
    MaterialClip clip;
    clip.CreateFull(3, 2);
    for (int i = 0; i < 6; ++i) clip.Texels[i] = ClipTexel{0x80402010u + uint32_t(i), 0.5f * float(i), 0.25f, 0.5f};
    const std::string path = Path("pen.tif");
    ASSERT_TRUE(clip.ExportTiff(path.c_str()));
    EXPECT_FLOAT_EQ(clip.ClipHeightScale, 5.0f);
    io::LayeredTiffImage image;
    ASSERT_TRUE(image.Read(path.c_str()));
    EXPECT_EQ(image.Channels, 7);
    MaterialClip back;
    ASSERT_TRUE(back.ImportFile(path.c_str(), true));
    ASSERT_EQ(back.SizeX, 3);
    ASSERT_TRUE(back.Texels);
    // Heights come back relative to the file's pixel (0, 0), the top-left
    // corner (clip row 1), and scaled by 1 / ClipHeightScale.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(float(back.Texels[i].Color & 0xFF), float(0x10 + i), 1.0f) << i;
        EXPECT_NEAR(float(back.Texels[i].Color >> 24), 128.0f, 1.0f);
        EXPECT_NEAR(back.Texels[i].Specular, 0.25f, 1e-4f);
        EXPECT_NEAR(back.Texels[i].EraseMask, 0.5f, 1e-4f);
        EXPECT_NEAR(back.Texels[i].Height, (0.5f * float(i) - 1.5f) / 5.0f, 1e-4f) << i;
    }
    MaterialClip unreadable;
    WriteBytes(Path("bad.tif"), {1, 2, 3, 4});
    EXPECT_FALSE(unreadable.ImportFile(Path("bad.tif").c_str(), true));
}

}  // namespace

namespace {

TEST_F(ClipFiles, PsdRoundTripKeepsUneditedHeightsExactly) {
    MaterialClip clip;
    ASSERT_TRUE(clip.CreateFull(4, 3));
    for (int i = 0; i < 12; ++i) {
        clip.Texels[i].Height = 0.1f * float(i) - 0.37f;
        clip.Texels[i].Color = 0x80102030u + uint32_t(i);
        clip.Texels[i].Specular = 0.5f;
        clip.Texels[i].EraseMask = 0.25f;
    }
    const std::string path = Path("pen.psd");
    ASSERT_TRUE(clip.ExportPsd(path.c_str()));
    const float scale = clip.ClipHeightScale;
    EXPECT_NEAR(scale, 2.0f * 0.73f, 1e-5f);
    io::psd_Document doc;
    doc.ReadPsd(path.c_str());
    ASSERT_EQ(doc.layers.NValues, 4);
    EXPECT_STREQ(doc.layers.Values[0]->name.c_str(), "EraseMask");
    EXPECT_STREQ(doc.layers.Values[3]->name.c_str(), "Color");
    // The editor paints grey 200 at picture (1, 0), clip row 2.
    io::psd_Layer& h = *doc.layers.Values[2];
    h.Unpack();
    for (int k = 0; k < 4; ++k)
        if (h.channelIds[k] >= 0) h.channelBuffers[size_t(k)][1] = 200;
    ASSERT_TRUE(doc.WritePsd(path.c_str()));

    MaterialClip back;
    ASSERT_TRUE(back.CreateFull(4, 3));
    for (int i = 0; i < 12; ++i) back.Texels[i].Height = clip.Texels[i].Height;
    back.ImportPsd(path.c_str());
    for (int i = 0; i < 12; ++i) {
        if (i == 2 * 4 + 1) continue;
        EXPECT_EQ(back.Texels[i].Height, clip.Texels[i].Height) << i;
        EXPECT_EQ(back.Texels[i].Color, clip.Texels[i].Color) << i;
        EXPECT_NEAR(back.Texels[i].Specular, 127.0f / 255.0f, 1e-6f);
        EXPECT_NEAR(back.Texels[i].EraseMask, 63.0f / 255.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(back.Texels[2 * 4 + 1].Height, (200.0f - 127.0f) * scale / 255.0f);
}

TEST_F(ClipFiles, AGreyPsdBecomesACentredSquareClip) {
    io::psd_Document doc;
    doc.width = 100, doc.height = 50, doc.channels = 1, doc.depth = 8;
    auto* layer = new io::psd_Layer();
    layer->right = 100, layer->bottom = 50;
    layer->channelCount = 1;
    layer->channelIds.Add(0);
    layer->channelBuffers.assign(1, std::vector<uint8_t>(100 * 50, 0));
    layer->channelBuffers[0][49 * 100 + 99] = 255;
    layer->name.Set("Layer 1");
    doc.layers.Add(layer);
    const std::string path = Path("grey.psd");
    ASSERT_TRUE(doc.WritePsd(path.c_str()));
    MaterialClip clip;
    clip.ImportPsd(path.c_str());
    ASSERT_EQ(clip.SizeX, 109);
    ASSERT_EQ(clip.SizeY, 109);
    // Centred and flipped: picture (99, 49) -> texel ((108 - (29 + 49)) * 109 + 4 + 99).
    const ClipTexel& t = clip.Texels[(108 - (29 + 49)) * 109 + 4 + 99];
    EXPECT_FLOAT_EQ(t.Height, 1.0f);
    EXPECT_EQ(t.Color, 0xFFFFFFFFu);
    EXPECT_EQ(t.Specular, 255.0f);
    EXPECT_EQ(clip.Texels[(108 - 29) * 109 + 4].Color, 0x00FFFFFFu);  // picture (0, 0)
    EXPECT_EQ(clip.Texels[0].Color, 0u);                               // beside the picture
    // A document of another shape changes nothing.
    MaterialClip other;
    ASSERT_TRUE(other.CreateFull(2, 2));
    other.ImportPsd(Path("missing.psd").c_str());
    EXPECT_EQ(other.SizeX, 2);
}

TEST_F(ClipFiles, AGreyPsdMakesNoClipItsBytesCannotJustify) {
    // A 48-byte grey picture that claims 12648 x 12648 (a 2.5 GB clip), and
    // a picture of one row, 4096 wide, centred in a 4096 x 4096 square.
    auto header = [](uint32_t h, uint32_t w) {
        std::vector<uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
        for (uint32_t v : {h, w})
            for (int k = 3; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
        for (uint8_t v : {0, 8, 0, 1}) b.push_back(v);
        b.resize(b.size() + 16 + 4, 0);  // empty sections, the preview's four bytes
        return b;
    };
    std::vector<uint8_t> claim = header(12648, 12648);
    claim.insert(claim.end(), {0, 1});
    std::vector<uint8_t> strip = header(1, 4096);
    strip.insert(strip.end(), {0, 0});
    strip.resize(strip.size() + 4096, 0);
    strip.back() = 255;  // one lit sample at the row's end
    for (const auto& [name, bytes] : {std::pair{"claim.psd", claim}, std::pair{"strip.psd", strip}}) {
        WriteBytes(Path(name), bytes);
        MaterialClip clip;
        ASSERT_TRUE(clip.CreateFull(2, 2));
        clip.ImportPsd(Path(name).c_str());
        EXPECT_EQ(clip.SizeX, 2) << name;
        EXPECT_EQ(clip.SizeY, 2) << name;
    }
}

}  // namespace

namespace {

// Two-pixel pictures (one row, so row order does not matter; grey colours,
// so the loader's channel order does not either).
TEST_F(ClipFiles, PicturesBecomeWhiteOrColouredClips) {
    struct Case {
        const char* name;
        uint32_t p0, p1;        // 0xAABBGGRR as the codec stores them
        uint32_t colour0, colour1;  // the clip colours expected
        float height1;
    };
    const std::vector<Case> cases = {
        // Opaque: relief and opacity from blue, relative to pixel (0, 0); white.
        {"opaque.png", 0xFF0A0A0Au, 0xFFC8C8C8u, 0x00FFFFFFu, uint32_t(190) << 24 | 0xFFFFFFu, 190.0f / 255},
        // One pixel of alpha 128: coloured, the alpha is the height source.
        {"soft.png", 0xFF404040u, 0x80606060u, 0x00404040u, uint32_t(127) << 24 | 0x606060u, -127.0f / 255},
    };
    for (const Case& c : cases) {
        comms::cImage image;
        ui::InitImageRGBA8(image, 2, 1);
        std::memcpy(image.data, &c.p0, 4);
        std::memcpy(image.data + 4, &c.p1, 4);
        const std::string path = Path(c.name);
        ASSERT_TRUE(ui::SaveImageFile(image, path.c_str())) << c.name;
        MaterialClip clip;
        ASSERT_TRUE(clip.ImportFile(path.c_str(), false)) << c.name;
        ASSERT_EQ(clip.SizeX, 2);
        ASSERT_TRUE(clip.Texels);
        EXPECT_EQ(clip.Texels[0].Color, c.colour0) << c.name;
        EXPECT_EQ(clip.Texels[1].Color, c.colour1) << c.name;
        EXPECT_EQ(clip.Texels[0].Height, 0.0f);
        EXPECT_NEAR(clip.Texels[1].Height, c.height1, 1e-6f) << c.name;
        EXPECT_EQ(clip.Texels[1].Specular, 1.0f);
        // Saved beside it; the picture it replaced is gone.
        EXPECT_TRUE(fs::exists(fs::path(path).replace_extension(".mclp"))) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }
    // An unreadable picture: false, the texels as they were.
    WriteBytes(Path("bad.png"), {1, 2, 3});
    MaterialClip kept;
    ASSERT_TRUE(kept.CreateFull(2, 2));
    kept.Texels[0].Height = 3;
    EXPECT_FALSE(kept.ImportFile(Path("bad.png").c_str(), true));
    EXPECT_EQ(kept.Texels[0].Height, 3.0f);
}

}  // namespace

namespace {

// A 16-bit grey sample of 65535 gives height 1 and full opacity; the plane
// is read no further than it holds.
TEST_F(ClipFiles, SixteenBitGreyPsd) {
    io::psd_Document doc;
    doc.width = 2, doc.height = 1, doc.channels = 1;
    auto* layer = new io::psd_Layer();
    layer->right = 2, layer->bottom = 1;
    layer->channelCount = 1;
    layer->channelIds.Add(0);
    layer->channelBuffers.assign(1, std::vector<uint8_t>{0xFF, 0xFF});
    doc.layers.Add(layer);
    const std::string path = Path("grey16.psd");
    ASSERT_TRUE(doc.WritePsd(path.c_str()));
    // Our writer stores 8 bits; the header's depth (bytes 22-23) says 16, so
    // the two bytes of the plane are one big-endian sample.
    std::vector<uint8_t> bytes = Bytes(path);
    ASSERT_EQ(bytes[23], 8);
    bytes[23] = 16;
    WriteBytes(path, bytes);
    MaterialClip clip;
    clip.ImportPsd(path.c_str());
    ASSERT_EQ(clip.SizeX, 2);
    ASSERT_TRUE(clip.Texels);
    const ClipTexel& t = clip.Texels[2];  // picture (0, 0): top row, flipped
    EXPECT_EQ(t.Height, 1.0f);
    EXPECT_EQ(t.Color, 0xFFFFFFFFu);
    EXPECT_EQ(t.Specular, 255.0f);
    EXPECT_EQ(clip.Texels[3].Height, 0.0f);
}

}  // namespace
