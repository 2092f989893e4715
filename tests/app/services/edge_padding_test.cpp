/*
 * Checks how empty texels around the drawn parts of a texture are filled from their neighbours,
 * for 16-bit, 32-bit colour and float images. Each fill is given a marker value that means empty;
 * a first sweep fills texels beside the seeds, further passes widen the result, and what is still
 * empty may get a replacement value. The number of passes first goes through a decision that
 * depends on the mode, the width setting, the later-item flag and sometimes a question box. The
 * fixture therefore sets all of these before each test, and a test must set them again before a
 * call that depends on them.
 */
#include "app/services/edge_padding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/exchange/export_state.h"
#include "platform/win32/dialogs.h"
#include "tests/support/dialogs.h"
#include "ui/options/option_values.h"

namespace {

// The options, the export's later-item flag and the question box: the box is
// answered by a script (answer 1 Yes, 0 No) that records what it was asked.
struct PaddingFixture : ::testing::Test {
    // These are references to the application's own settings, not copies: assigning to them
    // changes what the tested code reads, which is why SetUp saves both options and TearDown puts
    // them back.
    static inline int& mode = ui::opt::FILL_BORDERS_MODE;
    static inline int& width = ui::opt::BorderEdgesWidth;
    static inline bool& laterItem = io::ExportLaterItemFlag;
    static inline int answer = 1;
    static inline int boxes = 0;
    static inline std::string lastText, lastCaption;
    int savedMode = 0, savedWidth = 0;
    testing_support::ScriptedDialogs dialogs;

    void SetUp() override {
        savedMode = mode;
        savedWidth = width;
        mode = 1;
        width = 64;
        laterItem = false;
        answer = 1;
        boxes = 0;
        dialogs.message = [](const win32::MessageBoxRequest& r) {
            ++boxes;
            lastCaption = r.caption;
            lastText = r.text;
            // 6 and 7 are the Win32 results IDYES and IDNO.
            return answer == 1 ? 6 : 7;
        };
    }
    void TearDown() override {
        mode = savedMode;
        width = savedWidth;
        laterItem = false;
    }
};

constexpr uint16_t kE = 1872;

// The first sweep adds one step and each pass one more, so 3 passes from (10, 7) fill (14, 7) at
// distance 4 but not (15, 7). The seeds lie far enough inside that no diamond touches the border,
// where the first sweep does not work.
TEST_F(PaddingFixture, SixteenBitSeedGrowsIntoADiamondOfRadiusPassesPlusOne) {
    struct Size {
        int w, h, cx, cy, passes;
    } sizes[] = {{21, 15, 10, 7, 3}, {15, 21, 6, 9, 4}, {31, 31, 15, 15, 10}};
    for (const Size& s : sizes) {
        // The function takes its pitch in bytes, hence the times 2 in the call. The three spare
        // texels of each row must stay as they were.
        const int pitchTexels = s.w + 3;  // rows with spare texels at the end
        std::vector<uint16_t> img(static_cast<size_t>(pitchTexels) * s.h, kE);
        std::vector<uint16_t> spare(img);
        img[s.cy * pitchTexels + s.cx] = 500;
        app::FillTextureEdges16(img.data(), s.w, s.h, pitchTexels * 2, kE, s.passes, 0);
        for (int y = 0; y < s.h; ++y) {
            for (int x = 0; x < pitchTexels; ++x) {
                const int d = std::abs(x - s.cx) + std::abs(y - s.cy);
                const uint16_t want = (x < s.w && d <= s.passes + 1) ? 500 : kE;
                ASSERT_EQ(img[y * pitchTexels + x], want) << s.w << "x" << s.h << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(boxes, 0);
}

// With zero passes only the first sweep runs. Up wins over down, and right wins over up. The
// second result also shows that the sweep reads the image as it was: were (1, 1) and then (1, 2)
// filled with 11 and read again, the left neighbour would hand 11 to (2, 2) instead of 33.
TEST_F(PaddingFixture, FirstSweepTakesNeighboursLeftRightUpDown) {
    for (int w : {5, 7}) {  // square and not
        std::vector<uint16_t> img(w * 5, kE);
        img[1 * w + 2] = 11;  // up of (2, 2)
        img[3 * w + 2] = 22;  // down
        app::FillTextureEdges16(img.data(), w, 5, w * 2, kE, 0, 0);
        EXPECT_EQ(img[2 * w + 2], 11) << w;
        img.assign(w * 5, kE);
        img[2 * w + 3] = 33;  // right
        img[1 * w + 2] = 11;  // up
        app::FillTextureEdges16(img.data(), w, 5, w * 2, kE, 0, 0);
        EXPECT_EQ(img[2 * w + 2], 33) << w;
    }
}

TEST_F(PaddingFixture, ReplacementAndTinyImages) {
    std::vector<uint16_t> img = {kE, 5, kE, kE};  // 2x2: no interior
    app::FillTextureEdges16(img.data(), 2, 2, 4, kE, 3, 9);
    EXPECT_EQ(img, (std::vector<uint16_t>{9, 5, 9, 9}));
    img = {kE, 5, kE, kE};
    app::FillTextureEdges16(img.data(), 2, 2, 4, kE, 3, 0);  // R = 0 keeps E
    EXPECT_EQ(img, (std::vector<uint16_t>{kE, 5, kE, kE}));
    std::vector<uint32_t> c = {7, 8, 7};
    // One row has no interior either, so the 5 passes spread nothing and only the replacement of
    // the marker 7 is seen.
    app::FillTextureEdges32(c.data(), 3, 1, 12, 7, 5, 0xFF808080u);
    EXPECT_EQ(c, (std::vector<uint32_t>{0xFF808080u, 8, 0xFF808080u}));
}

TEST_F(PaddingFixture, WideImagesPastSixteenBitCoordinates) {
    // Column 35000 does not fit a signed 16-bit number, whose largest value is 32767. Four passes
    // give radius 5, and the row above is one step away, so there the fill ends at 35004.
    const int w = 40000, h = 3;
    std::vector<uint16_t> img(static_cast<size_t>(w) * h, kE);
    img[1 * w + 35000] = 42;
    app::FillTextureEdges16(img.data(), w, h, w * 2, kE, 4, 0);
    for (int x = 34990; x <= 35010; ++x) EXPECT_EQ(img[1 * w + x], std::abs(x - 35000) <= 5 ? 42 : kE) << x;
    EXPECT_EQ(img[0 * w + 35004], 42);
    EXPECT_EQ(img[0 * w + 35005], kE);
}

// NaN never compares equal to itself, so the float tests compare bit patterns.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float FromBits(uint32_t u) { return std::bit_cast<float>(u); }

TEST_F(PaddingFixture, FloatSpreadsNanBitsAndZeroesTheRest) {
    const int w = 9, h = 7;
    std::vector<float> img(w * h, FromBits(0xFFFFFFFFu));
    img[3 * w + 2] = FromBits(0x7FC00001u);  // a NaN that is not the marker
    img[3 * w + 7] = 2.5f;
    app::FillTextureEdgesFloat(img.data(), w, h, w * 4, 1);
    EXPECT_EQ(Bits(img[3 * w + 1]), 0x7FC00001u);
    EXPECT_EQ(Bits(img[3 * w + 0]), 0x7FC00001u);  // the pass reaches the edge
    EXPECT_EQ(Bits(img[1 * w + 2]), 0x7FC00001u);
    // Texel (8, 2) is two steps from the seed at (7, 3): the first sweep fills (7, 2), and the
    // single pass carries it on to the border.
    EXPECT_EQ(img[2 * w + 8], 2.5f);
    // The border texel beside the seed is not interior, and the seed is not in
    // the front, so one pass does not reach it.
    EXPECT_EQ(Bits(img[3 * w + 8]), 0u);
    EXPECT_EQ(Bits(img[0 * w + 2]), 0u);  // three steps away: 0.0
    for (float f : img) EXPECT_NE(Bits(f), 0xFFFFFFFFu);
}

TEST_F(PaddingFixture, ColourKeepsTheOuterRingAndAveragesFromTheCopy) {
    const int w = 8, h = 6;
    const uint32_t E = 0xFF000080u;
    std::vector<uint32_t> img(w * h, E);
    img[2 * w + 3] = 0x10203040u;
    img[2 * w + 4] = 0x30405060u;
    // Passing the marker as its own replacement leaves unfilled texels recognisable, so the loop
    // can tell the ring from the interior.
    app::FillTextureEdges32(img.data(), w, h, w * 4, E, 10, E);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ring = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            EXPECT_EQ(img[y * w + x] == E, ring) << x << "," << y;
        }
    // The texel left of the pair saw only its right neighbour in the first sweep.
    EXPECT_EQ(img[2 * w + 2], 0x10203040u);
    // The one below the pair: above (weight 1) and upper right (0.6) -> 5/8 and 3/8.
    const uint32_t below = img[3 * w + 3];
    for (int ch = 0; ch < 4; ++ch) {
        const float a = float((0x10203040u >> (8 * ch)) & 0xFF), b = float((0x30405060u >> (8 * ch)) & 0xFF);
        // For the lowest byte, 64 and 96 give (64 + 57.6) / 1.6 = 76; the added 0.5 rounds to
        // nearest.
        EXPECT_EQ((below >> (8 * ch)) & 0xFF, static_cast<uint32_t>((a + 0.6f * b) / 1.6f + 0.5f)) << ch;
    }

    std::vector<uint32_t> again(w * h, E);
    again[2 * w + 3] = 0x10203040u;
    app::FillTextureEdges32(again.data(), w, h, w * 4, E, 10, 0xFF000000u);
    for (int x = 0; x < w; ++x) EXPECT_EQ(again[x], 0xFF000000u);
}

TEST(AverageNeighbourColour, WeightsAndNoNeighbours) {
    const uint32_t E = 0;
    // 3x3 block, centre at index 4.
    uint32_t block[9] = {E, E, E, 0x000000FFu, 0x12345678u, E, 0x00000010u, E, E};
    // left (weight 1, 255) and lower left (0.6, 16): (255 + 9.6) / 1.6 = 165.375
    EXPECT_EQ(app::AverageNeighbourColour(block + 4, 3, E), 165u);
    // With no filled neighbour there is nothing to average, and the centre colour comes back
    // unchanged.
    uint32_t lonely[9] = {E, E, E, E, 0x12345678u, E, E, E, E};
    EXPECT_EQ(app::AverageNeighbourColour(lonely + 4, 3, E), 0x12345678u);
}

// Counts of 3 and 10 are used as given, without a question. For 50 and 64, mode 1 takes the width
// setting, mode 2 gives -1 for no fill, and mode 0 asks: Yes gives the width, No gives -1.
TEST_F(PaddingFixture, QuestionAndPassTable) {
    struct Case {
        int passes, mode;
        bool later;
        int answer;
        int wantPasses, wantBoxes;
    } cases[] = {
        {3, 0, false, 0, 3, 0},     {10, 0, false, 0, 10, 0},   {10, 2, false, 1, 10, 0},
        {50, 1, false, 0, 64, 0},   {64, 1, false, 0, 64, 0},   {50, 2, false, 1, -1, 0},
        {50, 0, false, 1, 64, 1},   {50, 0, false, 0, -1, 1},
    };
    for (const Case& c : cases) {
        mode = c.mode;
        laterItem = c.later;
        answer = c.answer;
        boxes = 0;
        EXPECT_EQ(app::DecideBorderPasses(c.passes), c.wantPasses) << c.passes << " mode " << c.mode;
        EXPECT_EQ(boxes, c.wantBoxes) << c.passes << " mode " << c.mode;
    }
    mode = 0;
    answer = 1;
    // This call is also the one whose Yes the later item below relies on, so it must come first.
    app::DecideBorderPasses(50);
    EXPECT_EQ(lastText, "QUEST_FILL_EDGES_ON_TEXTURE");
    EXPECT_EQ(lastCaption, "TEXTURE_SAVING");
    width = 17;
    laterItem = true;
    boxes = 0;
    EXPECT_EQ(app::DecideBorderPasses(50), 17);  // the remembered Yes, the width setting
    width = 1000;
    EXPECT_EQ(app::DecideBorderPasses(50), 200);  // kept within the slider's range
    EXPECT_EQ(boxes, 0);
}

TEST_F(PaddingFixture, NoForTheFirstTextureLeavesTheWholeExportUntouched) {
    mode = 0;
    answer = 0;
    std::vector<uint16_t> original(7 * 7, kE);
    original[3 * 7 + 3] = 9;
    for (int item = 0; item < 3; ++item) {
        // Only the first item may ask; the others reuse its No, which leaves the box count at 1.
        laterItem = item > 0;
        std::vector<uint16_t> img(original);
        app::FillTextureEdges16(img.data(), 7, 7, 14, kE, 64, 1);
        EXPECT_EQ(img, original) << item;  // no passes, no replacement
    }
    EXPECT_EQ(boxes, 1);
    // Mode "fill" for the next export: later items follow the new answer.
    mode = 1;
    laterItem = false;
    // The corner is 6 steps from the seed at (3, 3), just within 5 passes plus one. A smaller
    // width would leave it empty and it would become the replacement 1.
    width = 5;
    std::vector<uint16_t> img(original);
    app::FillTextureEdges16(img.data(), 7, 7, 14, kE, 64, 1);
    EXPECT_EQ(img[0], 9);
    laterItem = true;
    img = original;
    app::FillTextureEdges16(img.data(), 7, 7, 14, kE, 64, 1);
    EXPECT_EQ(img[0], 9);
    EXPECT_EQ(boxes, 1);
}

TEST_F(PaddingFixture, ShortPitchIsRefused) {
    std::vector<uint16_t> img(4 * 4, kE);
    img[5] = 3;
    std::vector<uint16_t> before(img);
    // Four 16-bit texels need 8 bytes per row, so a pitch of 6 is turned down before any fill or
    // replacement.
    app::FillTextureEdges16(img.data(), 4, 4, 6, kE, 2, 1);
    EXPECT_EQ(img, before);
}

}  // namespace
