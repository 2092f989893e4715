// Outlines traced from pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/curves/picture_outlines.h"
#include "paint/transform/still_image.h"

namespace {

// Red and blue stay zero: alpha fills the top byte and green bits 8 to 15, the two channels that
// decide the level.
uint32_t Pixel(uint32_t green, uint32_t alpha) { return alpha << 24 | green << 8; }

// The level falls from 255 at the pixel's centre (5.5, 5.5) to 0 at the four neighbouring centres,
// so the half level is crossed 0.5 away on each side. Those four crossings plus the first one
// repeated make 5 points, and the repeat alone carries LastPoint.
TEST(PictureOutlines, SinglePixelGivesAClosedDiamond) {
    std::vector<uint32_t> pixels(10 * 10, 0);
    pixels[5 * 10 + 5] = Pixel(255, 255);
    paint::StrokePointList_t out;
    paint::TraceOutline(pixels.data(), 10, 10, out);
    ASSERT_EQ(out.NValues, 5);
    for (int i = 0; i < 5; ++i) {
        const float dx = out.Values[i].pt2D[0] - 5.5f, dy = out.Values[i].pt2D[1] - 5.5f;
        EXPECT_NEAR(std::fabs(dx) + std::fabs(dy), 0.5f, 1e-5f) << i;
        EXPECT_EQ(out.Values[i].LastPoint != 0, i == 4) << i;
    }
    EXPECT_EQ(out.Values[0].pt2D[0], out.Values[4].pt2D[0]);
    EXPECT_EQ(out.Values[0].pt2D[1], out.Values[4].pt2D[1]);
}

TEST(PictureOutlines, GreenWeightedByAlphaAndEmptyPictures) {
    struct Case { uint32_t pixel; int width, height; bool outline; };
    // The last case still gets 16 opaque pixels, so the missing outline comes from the zero width
    // and not from the data.
    const Case cases[] = {
        {Pixel(255, 100), 4, 4, false},  // 255 x 100 / 255 = 100: outside
        {Pixel(255, 200), 4, 4, true},
        {Pixel(255, 255), 0, 4, false},  // no picture
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(16, c.pixel);
        paint::StrokePointList_t out;
        paint::TraceOutline(pixels.data(), c.width, c.height, out);
        EXPECT_EQ(out.NValues > 0, c.outline) << std::hex << c.pixel;
    }
    // A fully opaque picture: one loop around its border.
    std::vector<uint32_t> full(16, Pixel(255, 255));
    // Everything beyond the picture counts as outside, so the loop closes even though no pixel is
    // dark. Each loop has one LastPoint, hence counting the flags counts the loops.
    paint::StrokePointList_t out;
    paint::TraceOutline(full.data(), 4, 4, out);
    int loops = 0;
    for (int i = 0; i < out.NValues; ++i) loops += out.Values[i].LastPoint ? 1 : 0;
    EXPECT_EQ(loops, 1);
}

TEST(PictureOutlines, FittedOutlineScalesIntoTheRectangle) {
    struct Case { float rect[4]; float scale; };
    // The rectangle is x, y, width, height, and the smaller ratio wins so that the shape keeps its
    // proportions: 10/100 against 10/50 gives 0.1, and 10/100 against 2/50 gives 0.04.
    const Case cases[] = {{{0, 0, 10, 10}, 0.1f}, {{0, 0, 10, 2}, 0.04f}};
    // A 100 x 50 block: its traced bounds are 100 x 50 pixels.
    const int w = 110, h = 60;
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    for (int y = 5; y < 55; ++y)
        for (int x = 5; x < 105; ++x) pixels[size_t(y) * w + x] = Pixel(255, 255);
    for (const Case& c : cases) {
        paint::StrokePointList_t out;
        paint::TraceFittedOutline(pixels.data(), w, h, out, c.rect);
        ASSERT_GT(out.NValues, 3);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int i = 0; i < out.NValues; ++i) {
            minX = std::min(minX, out.Values[i].pt2D[0]), maxX = std::max(maxX, out.Values[i].pt2D[0]);
            minY = std::min(minY, out.Values[i].pt2D[1]), maxY = std::max(maxY, out.Values[i].pt2D[1]);
        }
        EXPECT_NEAR(maxX - minX, 100 * c.scale, 1e-3f);
        EXPECT_NEAR(maxY - minY, 50 * c.scale, 1e-3f);
        EXPECT_NEAR((minX + maxX) / 2, c.rect[0] + c.rect[2] / 2, 1e-3f);
        EXPECT_NEAR((minY + maxY) / 2, c.rect[1] + c.rect[3] / 2, 1e-3f);
    }
    paint::StrokePointList_t none;
    paint::TraceFittedOutline(pixels.data(), 0, h, none, cases[0].rect);
    EXPECT_EQ(none.NValues, 0);
}

}  // namespace
