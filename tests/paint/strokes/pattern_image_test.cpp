// Pattern pictures: opacity by name and by alpha, the reference levels, file
// loads with their row order, the colour correction and its row bands, the
// row flip, and the numbered copies.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/threader.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "paint/strokes/pattern_image.h"
#include "tests/support/temp_files.h"
#include "ui/options/texture_files.h"

namespace {

using paint::PatternImage;

// Each test builds small pictures from packed 32-bit pixels, hands them to PatternImage through
// memory or a PNG file, and compares the stored pixels, levels and names with values worked out by
// hand. The helpers turn a pixel list into an image and back into a list, so whole pictures can be
// compared with one equality. The fixture registers the image codecs before its first test, gives
// each test its own folder, and puts back the worker count, a global that the colour correction
// test changes.
uint32_t Pack(int b, int g, int r, int a) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24; }

// An image of 4 bytes a pixel from packed pixels.
comms::cImage Image(int w, int h, const std::vector<uint32_t>& pixels) {
    comms::cImage image;
    ui::InitImageRGBA8(image, w, h);
    // The copy is sized by the list, not by the image, so a caller must not pass more than w x h
    // pixels.
    std::memcpy(image.data, pixels.data(), pixels.size() * 4);
    return image;
}

std::vector<uint32_t> PixelsOf(const PatternImage& p) {
    // Needs a colour picture: a grey-only load leaves Pixels null while Width and Height are set.
    return std::vector<uint32_t>(p.Pixels, p.Pixels + size_t(p.Width) * size_t(p.Height));
}

class PatternPicture : public ::testing::Test {
protected:
    std::string folder;
    int savedWorkers = 1;
    static void SetUpTestSuite() {
        // The static local makes the registration happen once per process, even if the suite is
        // set up again in a repeated run.
        static const bool registered = (comms::cIO::RegisterBuiltinCodecs(), true);
        (void)registered;
    }
    void SetUp() override {
        folder = testing_support::MakeTempDir("pattern");
        savedWorkers = app::WorkerCount;
    }
    void TearDown() override {
        app::WorkerCount = savedWorkers;
        testing_support::RemoveTree(folder);
    }
    std::string File(const char* name) const { return folder + "/" + name; }
};

TEST_F(PatternPicture, OpacityByNameAndByAlpha) {
    struct Case {
        const char* name;
        std::vector<int> alphas;
        std::vector<int> expected;
    };
    // The extension decides first, whatever its case: .jpg and .bmp pictures become opaque even
    // where some alpha is set. For a .png the alphas decide: if they are all 0 the picture becomes
    // opaque, while a single 7 is enough to keep them as they are.
    const Case cases[] = {
        {"stone.Jpg", {0, 7, 0, 0}, {255, 255, 255, 255}},
        {"c:\\a.BMP", {9, 9, 9, 9}, {255, 255, 255, 255}},
        {"a.png", {0, 0, 0, 0}, {255, 255, 255, 255}},
        {"a.png", {0, 7, 0, 0}, {0, 7, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels;
        for (int a : c.alphas) pixels.push_back(Pack(1, 2, 3, a));
        PatternImage p;
        ASSERT_TRUE(p.CreateFromImage(Image(2, 2, pixels), false, c.name));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(int(p.Pixels[i] >> 24), c.expected[size_t(i)]) << c.name << " " << i;
            // Filling in the opacity must leave the three colour bytes untouched.
            EXPECT_EQ(p.Pixels[i] & 0xFFFFFF, Pack(1, 2, 3, 0)) << c.name;
        }
    }
}

TEST_F(PatternPicture, LowLevelIsTheOnePercentBin) {
    // Gives n pixels that differ only in green: the first firstCount have one value, the others
    // another.
    auto greens = [](int n, int first, int firstCount, int rest) {
        std::vector<uint32_t> pixels;
        for (int i = 0; i < n; ++i) pixels.push_back(Pack(0, i < firstCount ? first : rest, 0, 255));
        return pixels;
    };
    PatternImage p;
    // One percent of 200 pixels is 2. Here 100 pixels have green 0, so the bin is reached at once
    // and the level is 0.
    ASSERT_TRUE(p.CreateFromImage(Image(20, 10, greens(200, 0, 100, 200)), false, "a.png"));
    EXPECT_EQ(p.LowLevel[0], 0.0f);
    EXPECT_EQ(p.LowLevel[3], 0.0f);
    // The single pixel of green 10 is only half a percent, so the search goes on to 60. That green
    // level is stored in all four components, although blue is 0 and alpha 255.
    ASSERT_TRUE(p.CreateFromImage(Image(20, 10, greens(200, 10, 1, 60)), false, "a.png"));
    for (float l : p.LowLevel) EXPECT_EQ(l, 60.0f);
    // All green 255: the bin is never reached, the 16th-power formula stays.
    ASSERT_TRUE(p.CreateFromImage(Image(20, 10, greens(200, 255, 200, 255)), false, "a.png"));
    EXPECT_FLOAT_EQ(p.LowLevel[1], 255.0f);
    EXPECT_FLOAT_EQ(p.LowLevel[0], 0.0f);  // blue 0 everywhere
    EXPECT_FLOAT_EQ(p.HighLevel[1], 255.0f);
    EXPECT_FLOAT_EQ(p.MeanColor[1], 255.0f);

    // A grey-only load keeps the green channel; the mean is the same in all four.
    PatternImage g;
    // The second pixel has alpha 0 and still counts in full: (10 + 30) / 2 = 20.
    std::vector<uint32_t> colour = {Pack(9, 10, 11, 255), Pack(9, 30, 11, 0)};
    ASSERT_TRUE(g.CreateFromImage(Image(2, 1, colour), true, "a.png"));
    ASSERT_NE(g.GreyPixels, nullptr);
    EXPECT_EQ(g.Pixels, nullptr);
    EXPECT_EQ(g.GreyPixels[0], 10);
    EXPECT_EQ(g.GreyPixels[1], 30);
    for (float m : g.MeanColor) EXPECT_FLOAT_EQ(m, 20.0f);
}

TEST_F(PatternPicture, FileLoadsKeepTheRowOrderAndRefuseBadFiles) {
    PatternImage p;
    std::vector<uint32_t> pixels;
    // Blue and red both change from pixel to pixel, so a flipped row order or swapped colour
    // channels would show in the comparison. Three rows of two also tell width from height.
    for (int i = 0; i < 6; ++i) pixels.push_back(Pack(10 * i, 20, 30 + i, 255));
    p.Width = 2;
    p.Height = 3;
    p.Pixels = new uint32_t[6];
    std::memcpy(p.Pixels, pixels.data(), 24);
    p.Set("x.png");
    p.SaveToFile(File("x.png").c_str());
    PatternImage q;
    ASSERT_TRUE(q.LoadFromFile(File("x.png").c_str(), false));
    EXPECT_EQ(q.Width, 2);
    EXPECT_EQ(q.Height, 3);
    EXPECT_EQ(PixelsOf(q), pixels);
    EXPECT_STREQ(q.c_str(), File("x.png").c_str());

    testing_support::PutFile(folder, "broken.png", "not a picture");
    // q still holds the 2 x 3 picture when the first bad file is tried, so a failed load has to
    // drop the old picture. It takes the new name all the same.
    for (const std::string& bad : {File("broken.png"), File("missing.png")}) {
        EXPECT_FALSE(q.LoadFromFile(bad.c_str(), false));
        EXPECT_EQ(q.Width, 0);
        EXPECT_EQ(q.Pixels, nullptr);
        EXPECT_STREQ(q.c_str(), bad.c_str());
    }
    // An image that claims more pixels than it holds bytes for is refused.
    comms::cImage grey;
    // One byte a pixel makes 16 bytes, where 4 x 4 colour pixels need 64.
    grey.Create(comms::cImage::R8, 4, 4, 1, 1);
    EXPECT_FALSE(q.CreateFromImage(grey, false, "a.png"));
    EXPECT_EQ(q.Pixels, nullptr);
    q.Free();
    q.Free();  // twice is harmless
}

TEST_F(PatternPicture, ColourCorrection) {
    PatternImage p;
    std::vector<uint32_t> pixels;
    // Over 40 pixels the components stay within a byte (blue up to 234, green down to 60, red up
    // to 56), so none spills into its neighbour in Pack. The alphas 0 to 39 differ, which shows
    // later that they are kept.
    for (int i = 0; i < 40; ++i) pixels.push_back(Pack(i * 6, 255 - i * 5, 17 + i, i));
    ASSERT_TRUE(p.CreateFromImage(Image(4, 10, pixels), false, "a.png"));
    // Neutral settings: no copy, the texture left as it is.
    p.Texture = 77;
    p.ApplyColorCorrection(p.Pixels, false);
    EXPECT_EQ(p.CorrectedPixels, nullptr);
    p.Gamma = 2;
    p.ApplyColorCorrection(p.Pixels, false);
    ASSERT_NE(p.CorrectedPixels, nullptr);
    // Going back to neutral has to remove the copy made for gamma 2, or the old correction would
    // stay in use.
    p.Gamma = 1;
    p.ApplyColorCorrection(p.Pixels, false);
    EXPECT_EQ(p.CorrectedPixels, nullptr);
    EXPECT_EQ(p.Texture, 77);
    p.Texture = -1;

    // A full turn of the hue keeps every colour (within rounding).
    p.HueShift = 360;
    // 360 is not the neutral 0, so a copy is made even though the colours come out the same.
    p.ApplyColorCorrection(p.Pixels, false);
    ASSERT_NE(p.CorrectedPixels, nullptr);
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 32; k += 8)
            EXPECT_NEAR(int((p.CorrectedPixels[i] >> k) & 0xFF), int((p.Pixels[i] >> k) & 0xFF), 1) << i;
    // Contrast -1 leaves 128 + 100 x brightness in every colour component, alpha kept.
    p.HueShift = 0;
    p.Contrast = -1;
    p.Brightness = 0.5f;
    p.ApplyColorCorrection(p.Pixels, false);
    // 128 + 100 x 0.5 = 178, whatever the pixel held before.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(p.CorrectedPixels[i], Pack(178, 178, 178, i)) << i;

    // Bands: 3 workers over 10 rows give 0-2, 3-5, 6-9, and the result is the
    // one a single band gives.
    EXPECT_EQ(paint::ColorCorrectionBandStart(0, 3, 10), 0);
    // The start is workers' share of the rows cut to a whole number: 10 x 1 / 3 = 3 and 10 x 2 / 3
    // = 6. A band ends where the next starts, so index 3 gives the row count and the last band
    // takes the extra row.
    EXPECT_EQ(paint::ColorCorrectionBandStart(1, 3, 10), 3);
    EXPECT_EQ(paint::ColorCorrectionBandStart(2, 3, 10), 6);
    EXPECT_EQ(paint::ColorCorrectionBandStart(3, 3, 10), 10);
    p.Contrast = 0.3f;
    p.Saturation = 0.5f;
    p.Gamma = 0.8f;
    app::WorkerCount = 1;
    p.ApplyColorCorrection(p.Pixels, false);
    const std::vector<uint32_t> one(p.CorrectedPixels, p.CorrectedPixels + 40);
    app::WorkerCount = 3;
    // Clearing the 40 pixels of 4 bytes makes sure that a band left out by the three workers
    // cannot pass with pixels of the first run.
    std::memset(p.CorrectedPixels, 0, 160);
    p.ApplyColorCorrection(p.Pixels, false);
    EXPECT_EQ(std::vector<uint32_t>(p.CorrectedPixels, p.CorrectedPixels + 40), one);
}

TEST_F(PatternPicture, FlipRowsSwapRedBlueTwiceRestores) {
    std::vector<uint32_t> b = {Pack(1, 2, 3, 4), Pack(5, 6, 7, 8), Pack(9, 10, 11, 12)};
    paint::FlipRowsSwapRedBlue(b.data(), 1, 3);
    // With an odd number of rows the middle one stays in place, but its red and blue must still be
    // swapped: (5, 6, 7) becomes (7, 6, 5). Alpha moves with its row.
    EXPECT_EQ(b, (std::vector<uint32_t>{Pack(11, 10, 9, 12), Pack(7, 6, 5, 8), Pack(3, 2, 1, 4)}));
    paint::FlipRowsSwapRedBlue(b.data(), 1, 3);
    EXPECT_EQ(b, (std::vector<uint32_t>{Pack(1, 2, 3, 4), Pack(5, 6, 7, 8), Pack(9, 10, 11, 12)}));
}

TEST_F(PatternPicture, NumberedCopyTakesTheFirstFreeName) {
    PatternImage p, copy;
    ASSERT_TRUE(p.CreateFromImage(Image(2, 2, std::vector<uint32_t>(4, Pack(1, 2, 3, 255))), false, "a.png"));
    p.Contrast = 0.25f;
    testing_support::PutFile(folder, "stone_001.png", "x");
    testing_support::PutFile(folder, "stone_002.png", "x");
    // The number already in the name is replaced, not extended: the search passes the existing 001
    // and 002 and stops at stone_003, not at stone_002_001.
    p.Set(File("stone_002.png").c_str());
    p.SaveAsNumberedCopy(copy);
    EXPECT_STREQ(copy.c_str(), File("stone_003.png").c_str());
    EXPECT_TRUE(testing_support::PathExists(File("stone_003.png")));
    EXPECT_EQ(PixelsOf(copy), PixelsOf(p));
    // The copy takes the correction settings along with the pixels.
    EXPECT_EQ(copy.Contrast, 0.25f);
    // A name without an extension: the candidates end in a dot.
    p.Set(File("base").c_str());
    p.SaveAsNumberedCopy(copy);
    EXPECT_STREQ(copy.c_str(), File("base_001.").c_str());
}

TEST_F(PatternPicture, IdentitiesAreDistinctAndFound) {
    // Made with new so that its life can end in the middle of the test. The identity is read out
    // before the delete, and a lookup afterwards must give null instead of the dead object.
    auto* a = new PatternImage();
    PatternImage b;
    EXPECT_NE(a->Identity, 0u);
    EXPECT_NE(a->Identity, b.Identity);
    EXPECT_EQ(paint::FindPatternImage(a->Identity), a);
    const uint32_t gone = a->Identity;
    delete a;
    EXPECT_EQ(paint::FindPatternImage(gone), nullptr);
    EXPECT_EQ(paint::FindPatternImage(0), nullptr);
}

}  // namespace
