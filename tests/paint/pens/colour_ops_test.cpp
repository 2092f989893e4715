/*
 * Checks the colour shaders and conversions, the two pen colour slots, swatch file reading and
 * writing, and the queue of stroke points. Colours here are float arrays with blue first and red
 * third, while palette entries are packed words with alpha in the top byte. The pen colours, the
 * palette and the stroke queue are globals, so tests that touch them restore or empty them. Swatch
 * tests pass data through real files in a temporary directory, and the queue tests push records
 * and then take them back in order.
 */
#include "paint/pens/colour_ops.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/input/input_queries.h"
#include "paint/layers/blend_modes.h"
#include "paint/pens/stroke_queue.h"
#include "paint/libraries/swatches.h"
#include "paint/pens/texel_paint.h"
#include "ui/options/option_values.h"

namespace {

// Shades c in place. The null last argument means no texel is supplied, and op indexes the list
// directly, so it must be below kColorShaderCount.
void Shade(int op, float c[4], bool invert = false) { paint::ColorShaderList[op]->Shade(c, invert, nullptr); }

TEST(ColourShaders, ListAndValues) {
    EXPECT_STREQ(paint::ColorShaderList[0]->NameKey(), "COLOROP_DEFAULT");
    EXPECT_STREQ(paint::ColorShaderList[10]->NameKey(), "COLOROP_SUBST_HUESAT");
    EXPECT_STREQ(paint::ColorShaderList[3]->HintKey(), "COLOROP_DARKEN_HINT");
    // Entries 1 to 4 have icons of their own and the rest share 30. The loop runs to
    // kColorShaderCount, so a new shader needs a value here too.
    const int icons[] = {30, 31, 32, 33, 34, 30, 30, 30, 30, 30, 30};
    for (int i = 0; i < paint::kColorShaderCount; ++i) EXPECT_EQ(paint::ColorShaderList[i]->IconIndex(), icons[i]);

    float dark[4] = {40, 80, 120, 200};
    Shade(3, dark);
    EXPECT_EQ(std::vector<float>(dark, dark + 4), (std::vector<float>{0, 0, 0, 200}));
    // The numbers fit a factor of 1.5 capped at 255: 100 becomes 150, while 200 and 180 would be
    // 300 and 270. Alpha is raised as well, unlike in the darkening case above, which keeps its
    // 200.
    float light[4] = {100, 200, 180, 100};
    Shade(4, light);
    EXPECT_EQ(std::vector<float>(light, light + 4), (std::vector<float>{150, 255, 255, 150}));
    float grey[4] = {10, 20, 30, 7};
    Shade(1, grey);
    EXPECT_EQ(std::vector<float>(grey, grey + 4), (std::vector<float>{19, 19, 19, 7}));
    float colorize[4] = {12, 24, 36, 7};
    Shade(2, colorize, true);
    EXPECT_FLOAT_EQ(colorize[0], 23);
    EXPECT_FLOAT_EQ(colorize[2], 23);
    // Without a texel the neighbour blends change nothing.
    float smooth[4] = {300, 1, 2, 3};
    Shade(6, smooth);
    EXPECT_EQ(smooth[0], 300.0f);
}

TEST(ColourShaders, HueTurnsByTheShift) {
    // The expected hues below are derived from this shift, so the test stops if it differs. Red
    // has hue 0: adding 64 gives 64, and the inverted turn gives -64, which wraps to 296.
    ASSERT_EQ(paint::HueShift, 64.0f);
    for (bool invert : {false, true}) {
        float red[4] = {0, 0, 255, 255};
        Shade(7, red, invert);
        float hsv[3];
        paint::RgbToHsv(red, hsv);
        EXPECT_NEAR(hsv[0], invert ? 296.0f : 64.0f, 1e-3f);
        EXPECT_NEAR(hsv[1], 1.0f, 1e-6f);
        EXPECT_NEAR(hsv[2], 255.0f, 1e-3f);
    }
}

TEST(ColourConversions, HsvAndHcy) {
    float c[3] = {10, 20, 30}, hsv[3];
    paint::RgbToHsv(c, hsv);
    EXPECT_EQ(c[0], 30.0f);  // exchanged in place
    EXPECT_EQ(c[2], 10.0f);
    // Equal channels have no chroma, so hue has no meaning; hue and saturation both come out as 0.
    float g[3] = {50, 50, 50};
    paint::RgbToHsv(g, hsv);
    EXPECT_EQ(hsv[0], 0.0f);
    EXPECT_EQ(hsv[1], 0.0f);
    // The hue is wrapped in the caller's own array, -30 becoming 330. That is halfway between
    // magenta at 300 and red at 360, so blue is half of 255.
    float h[3] = {-30, 1, 255}, out[3];
    paint::HsvToRgb(h, out);
    EXPECT_EQ(h[0], 330.0f);
    EXPECT_FLOAT_EQ(out[2], 255);  // red
    EXPECT_FLOAT_EQ(out[1], 0);
    EXPECT_FLOAT_EQ(out[0], 127.5f);  // blue
    // Hue-chroma-luma round trip of a colour inside the unit cube.
    float rgb[3] = {0.2f, 0.5f, 0.7f}, hcy[3], back[3];
    paint::RgbToHcy(rgb, hcy);
    EXPECT_NEAR(hcy[1], 0.5f, 1e-6f);
    EXPECT_NEAR(hcy[2], 0.3f * 0.7f + 0.59f * 0.5f + 0.11f * 0.2f, 1e-6f);
    paint::HcyToRgb(hcy, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], rgb[i], 1e-5f);
}

TEST(PenColour, CodesChooseTheSlot) {
    // The pen options outlive the test, so both colours are copied back by hand at the end. An
    // assertion that returned early would skip that.
    float saved[2][4];
    std::copy(ui::opt::GeneralPen.Color, ui::opt::GeneralPen.Color + 4, saved[0]);
    std::copy(ui::opt::GeneralPen.Color2, ui::opt::GeneralPen.Color2 + 4, saved[1]);
    paint::SetPenColor(257, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(ui::opt::GeneralPen.Color2[2], 0.3f);
    paint::SetPenColor(0, 1, 0, 0, 1);
    EXPECT_EQ(ui::opt::GeneralPen.Color[0], 1.0f);
    paint::SetPenColor(2, 0, 0, 0, 0);  // no such slot
    EXPECT_EQ(ui::opt::GeneralPen.Color[0], 1.0f);
    std::copy(saved[0], saved[0] + 4, ui::opt::GeneralPen.Color);
    std::copy(saved[1], saved[1] + 4, ui::opt::GeneralPen.Color2);
}

// ---- swatch files

class SwatchFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's directory,
        // which TearDown deletes whole.
        dir = std::filesystem::temp_directory_path() / ("quil_swatches_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        paint::SwatchPalette.NValues = 0;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        paint::SwatchPalette.NValues = 0;
    }
    // Words are stored high byte first whatever the host's byte order. The stream closes on
    // return, so the file is complete before a caller loads it.
    std::string Write(const char* name, const std::vector<uint16_t>& words) {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        for (uint16_t w : words) {
            const char b[2] = {char(w >> 8), char(w & 0xFF)};
            out.write(b, 2);
        }
        return path;
    }
    std::vector<uint32_t> Palette() const {
        return std::vector<uint32_t>(paint::SwatchPalette.begin(), paint::SwatchPalette.end());
    }
    std::filesystem::path dir;
};

TEST_F(SwatchFiles, ReadsTheColourSpaces) {
    // The header holds the version and the record count, then come records of five words: a colour
    // space and four values. RGB keeps the high byte of each value, so 0xFF80, 0, 0x7FFF gives FF,
    // 00, 7F. Grey runs to 10000, so 5000 gives 7F. In CMYK 0xFFFF means no ink and 0 full ink.
    const std::string path = Write("a.aco", {1, 4, 0, 0xFF80, 0, 0x7FFF, 0,  //
                                             8, 5000, 0, 0, 0,              //
                                             7, 1, 2, 3, 4,                 // unknown space: skipped
                                             2, 0xFFFF, 0xFFFF, 0xFFFF, 0});  // CMYK, black ink
    paint::LoadSwatchFile(path.c_str());
    EXPECT_EQ(Palette(), (std::vector<uint32_t>{0xFFFF007Fu, 0xFF7F7F7Fu, 0xFF000000u}));
}

TEST_F(SwatchFiles, VersionTwoNamesAndBadFiles) {
    // In version 2 a zero word, a length and that many characters follow each record. The reader
    // must step over exactly those, or the second colour would be read from the middle of the
    // name.
    const std::string named = Write("b.aco", {2, 2, 0, 0x1000, 0x2000, 0x3000, 0, 0, 3, 'a', 'b', 'c',  //
                                              0, 0x4000, 0x5000, 0x6000, 0, 0, 1, 'z'});
    paint::LoadSwatchFile(named.c_str());
    EXPECT_EQ(Palette(), (std::vector<uint32_t>{0xFF102030u, 0xFF405060u}));
    paint::LoadSwatchFile((dir / "missing.aco").string().c_str());
    EXPECT_EQ(Palette().size(), 2u);  // unchanged
    // The header promises three records but the words run out inside the second. The one whole
    // record replaces the two old colours, whereas a missing file left them alone.
    const std::string cut = Write("c.aco", {1, 3, 0, 0x1000, 0x2000, 0x3000, 0, 0, 0x4000});
    paint::LoadSwatchFile(cut.c_str());
    EXPECT_EQ(Palette(), (std::vector<uint32_t>{0xFF102030u}));  // the records before the end
    // An unknown version still empties the palette, although the file holds a well-formed record.
    const std::string other = Write("d.aco", {5, 1, 0, 0, 0, 0, 0});
    paint::LoadSwatchFile(other.c_str());
    EXPECT_TRUE(Palette().empty());
}

TEST_F(SwatchFiles, WritesVersionOneWithoutAlpha) {
    paint::SwatchPalette.Add(0x80123456u);
    const std::string path = (dir / "out.aco").string();
    paint::SaveSwatchFile(path.c_str());
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each channel byte is written twice, 0x12 becoming 0x1212, so reading the high byte restores
    // it exactly. Alpha 0x80 is not stored, which is why the colour comes back with FF.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0x12, 0x12, 0x34, 0x34, 0x56, 0x56, 0, 0}));
    paint::SwatchPalette.NValues = 0;
    paint::LoadSwatchFile(path.c_str());
    EXPECT_EQ(Palette(), (std::vector<uint32_t>{0xFF123456u}));

    // The count is 16 bits: a longer palette keeps its first 65535 colours
    // and the file says so, instead of a count that wraps to 1.
    paint::SwatchPalette.NValues = 0;
    for (int i = 0; i < 65536; ++i) paint::SwatchPalette.Add(0xFF000000u | uint32_t(i & 0xFF));
    paint::SaveSwatchFile(path.c_str());
    std::ifstream big(path, std::ios::binary);
    const std::vector<uint8_t> head((std::istreambuf_iterator<char>(big)), std::istreambuf_iterator<char>());
    // Four header bytes and ten per record. This has to be an assertion, since the lines below
    // index into the data.
    ASSERT_EQ(head.size(), 4u + 65535u * 10u);
    EXPECT_EQ(head[2], 0xFF);
    EXPECT_EQ(head[3], 0xFF);
}

// ---- stroke point queue

class StrokeQueue : public ::testing::Test {
protected:
    // The queue, the trailing flag and the held button are shared state that would change what
    // later tests see as pending.
    void TearDown() override {
        paint::StrokePointQueue.NValues = 0;
        paint::StrokeTrailing = false;
        app::SetHeldLeftButton(false);
    }
    static void Push(float x, uint8_t down = 1) {
        paint::QueuedStrokePoint p;
        p.Position = comms::cVec3(x, 0, 0);
        p.PenDown = down;
        paint::PushStrokePoint(p);
    }
};

TEST_F(StrokeQueue, TrailingPointFollowsTheNewest) {
    for (float x : {0.0f, 1.0f, 3.0f, 6.0f}) Push(x);  // 1, 2, 3 apart
    paint::QueuedStrokePoint out;
    // The point lies 0.5 behind the newest, on the last segment: 6 - 0.5 = 5.5. The records at 0,
    // 1 and 3 are used up and 5.5 is stored as the new oldest, leaving two.
    ASSERT_TRUE(paint::TakeStrokePointTrailing(out, true, 0.5f));
    EXPECT_FLOAT_EQ(out.Position.x, 5.5f);
    ASSERT_EQ(paint::StrokePointQueue.NValues, 2);
    EXPECT_FLOAT_EQ(paint::StrokePointQueue[0].Position.x, 5.5f);
    // All within reach: the same oldest record every time.
    ASSERT_TRUE(paint::TakeStrokePointTrailing(out, true, 0.5f));
    EXPECT_FLOAT_EQ(out.Position.x, 5.5f);
    EXPECT_EQ(paint::StrokePointQueue.NValues, 2);
}

TEST_F(StrokeQueue, PlainTakingDropsPenUpRecords) {
    Push(0);
    Push(1, 0);
    Push(2, 0);
    Push(3);
    paint::QueuedStrokePoint out;
    // Taking the point at 0 also discards the pen-up records behind it, so the queue starts at 3
    // again.
    ASSERT_TRUE(paint::TakeStrokePoint(out));
    EXPECT_EQ(out.Position.x, 0.0f);
    ASSERT_EQ(paint::StrokePointQueue.NValues, 1);
    EXPECT_EQ(paint::StrokePointQueue[0].Position.x, 3.0f);
    ASSERT_TRUE(paint::TakeStrokePoint(out));
    EXPECT_FALSE(paint::TakeStrokePoint(out));
}

TEST_F(StrokeQueue, PendingPointsWhileTrailing) {
    paint::StrokeTrailing = true;
    app::SetHeldLeftButton(true);
    for (float x : {0.0f, 1.0f, 2.0f}) Push(x);
    // With the button held, three queued points do not yet count as pending and the fourth tips
    // it. After release a single point is enough, so the end of the stroke is not held back.
    EXPECT_FALSE(paint::HasStrokePoints());
    Push(3);
    EXPECT_TRUE(paint::HasStrokePoints());
    app::SetHeldLeftButton(false);
    paint::StrokePointQueue.NValues = 1;
    EXPECT_TRUE(paint::HasStrokePoints());
}

}  // namespace
