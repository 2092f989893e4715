#include <gtest/gtest.h>

#include <string>

#include "platform/win32/textraster.h"

namespace {

int Pow2(int v) {
    int p = 32;
    while (p < v && p < 4096) p *= 2;
    return p;
}

TEST(TextRaster, TimesNewRomanFindsASerifFont) {
    EXPECT_NE(win32::MatchFontFile("Times New Roman"), "");
}

TEST(TextRaster, BitmapIsAPowerOfTwoHoldingTheText) {
    win32::TextBitmap b;
    ASSERT_TRUE(win32::RenderTextBitmap("Times New Roman", 20, "Quillom", &b));
    EXPECT_GT(b.textWidth, 32);
    EXPECT_LT(b.textWidth, 128);
    EXPECT_GE(b.textHeight, 20);
    EXPECT_EQ(b.width, Pow2(b.textWidth));
    EXPECT_EQ(b.height, Pow2(b.textHeight));
    ASSERT_EQ(b.pixels.size(), size_t(b.width) * b.height * 4);
    int lit = 0, topLit = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint8_t* p = &b.pixels[(size_t(y) * b.width + x) * 4];
            EXPECT_EQ(p[3], 0);
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
            if (p[0] > 128) {
                ++lit;
                if (y >= b.height - b.textHeight) ++topLit;
            }
        }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(lit, topLit);  // rows bottom-up: the text sits in the last rows
}

TEST(TextRaster, WideTextIsCappedAt4096) {
    win32::TextBitmap b;
    ASSERT_TRUE(win32::RenderTextBitmap("Times New Roman", 96, std::string(300, 'W').c_str(), &b));
    EXPECT_GT(b.textWidth, 4096);
    EXPECT_EQ(b.width, 4096);
    EXPECT_EQ(b.height, 128);
}

}  // namespace
