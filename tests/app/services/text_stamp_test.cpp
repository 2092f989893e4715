#include <gtest/gtest.h>

#include <climits>

#include "app/services/bit_mask.h"
#include "app/services/text_stamp.h"
#include "comms/core/services.h"

namespace {

// A 10 x 10 target of grey 100 with alpha 100, and a text image of 8 x 4
// whose top-left w x h pixels carry `coverage` (rows stored bottom-up).
struct StampFixture : ::testing::Test {
    comms::cImage target, text;
    void SetUp() override {
        target.Create(comms::cImage::Rgba8, 10, 10, 1, 1);
        for (int i = 0; i < 400; ++i) target.data[i] = 100;
    }
    void MakeText(int w, int h, uint8_t coverage) {
        text.Create(comms::cImage::Rgba8, 8, 4, 1, 1);
        for (int i = 0; i < 8 * 4 * 4; ++i) text.data[i] = 0;
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                for (int k = 0; k < 3; ++k) text.data[((3 - i) * 8 + j) * 4 + k] = coverage;
    }
    const uint8_t* At(int x, int y) const { return target.data + (y * 10 + x) * 4; }
};

TEST_F(StampFixture, BottomRightAlignmentOutlineAndShadow) {
    MakeText(3, 2, 255);
    app::StampTextImage(target, 6, 5, text, 3, 2, 2, 2, false);
    for (int y = 3; y <= 4; ++y)
        for (int x = 3; x <= 5; ++x) {
            EXPECT_EQ(At(x, y)[0], 255) << x << "," << y;
            EXPECT_EQ(At(x, y)[3], 255);
        }
    EXPECT_EQ(At(6, 4)[0], 70);  // right outline: 30 % darker
    EXPECT_EQ(At(2, 3)[0], 70);  // left outline
    EXPECT_EQ(At(4, 2)[0], 70);  // row above
    EXPECT_EQ(At(4, 5)[0], 0);   // shadow below: full coverage
    EXPECT_EQ(At(6, 4)[3], 255);
    EXPECT_EQ(At(0, 0)[0], 100);  // untouched
    EXPECT_EQ(At(0, 0)[3], 100);
}

TEST_F(StampFixture, ClipsAtTheImageEdges) {
    MakeText(3, 2, 255);
    app::StampTextImage(target, 0, 0, text, 3, 2, 0, 0, false);
    EXPECT_EQ(At(0, 0)[0], 255);  // glyph kept, its left outline column falls outside
    EXPECT_EQ(At(3, 0)[0], 70);
    // Far outside, or wider than its own image: nothing breaks.
    app::StampTextImage(target, -50, 40, text, 3, 2, 0, 0, false);
    app::StampTextImage(target, 9, 9, text, 100, 100, 0, 0, false);
    EXPECT_EQ(At(9, 9)[0], 255);
}

TEST_F(StampFixture, BackgroundDimsTheTextBox) {
    MakeText(3, 2, 0);
    app::StampTextImage(target, 5, 5, text, 3, 2, 1, 1, true);
    // Centred: columns 4..6, rows 4..5; coverage 0 gives the 25 % box.
    EXPECT_EQ(At(4, 4)[0], 75);
    EXPECT_EQ(At(6, 5)[2], 75);
    EXPECT_EQ(At(6, 5)[3], 255);
    EXPECT_EQ(At(7, 5)[0], 100);
}

TEST(BitMask, SizesAndFill) {
    app::BitMask m;
    m.Init(3, 3, 1);
    ASSERT_NE(m.bits, nullptr);
    EXPECT_EQ(m.bits[0], 0xFF);
    EXPECT_EQ(m.bits[1], 0xFF);
    m.Init(0, 0, 0);
    ASSERT_NE(m.bits, nullptr);
    EXPECT_EQ(m.bits[0], 0);
    // Sizes from a layer file whose product overflows 32 bits, or negative ones.
    const int bad[][2] = {{INT_MAX, INT_MAX}, {-4, 10}, {100000, 200000}};
    for (auto& b : bad) {
        m.Init(b[0], b[1], 1);
        EXPECT_EQ(m.bits, nullptr);
        EXPECT_EQ(m.width, 0);
        EXPECT_EQ(m.height, 0);
    }
    m.Init(64, 64, 1);
    ASSERT_NE(m.bits, nullptr);
    EXPECT_EQ(m.bits[512], 0xFF);  // 64 x 64 / 8 + 1 = 513 bytes, all filled
}

}  // namespace

namespace {
TEST(StampText, KeepsTheFontHeight) {
    comms::cImage target;
    target.Create(comms::cImage::Rgba8, 64, 64, 1, 1);
    const int before = comms::GetTextFontHeight();
    app::StampTextIntoImage(target, 32, 32, "Hi", 1, 1, 18, true);
    EXPECT_EQ(comms::GetTextFontHeight(), before);
}
}  // namespace
