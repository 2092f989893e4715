/*
 * Exercises the classic bevel, frame and glyph drawing of cTheme_WindowsStandard through a
 * recording painter, which keeps each call with its coordinates, colours and handles. The drawing
 * functions are static, so what they remember between calls, the adapter answer and the caption
 * font, is tied to the renderer generation and not to a theme object. Tests that change the
 * adapter or the font table therefore start a new generation before they draw again. Recorded
 * calls are picked out by operation name and compared by index, so the order of drawing is part of
 * what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "comms/render/renderer_cached.h"
#include "comms/theme/theme.h"
#include "tests/comms/theme/recording_painter.h"

namespace comms {
namespace {
using Std = cTheme_WindowsStandard;

// Starts a new renderer generation before and after each test, because the remembered adapter
// answer and font handle would otherwise carry over from one test's painter to the next. The
// reference p must stay declared after sp, which owns the painter it refers to.
struct Classic : ::testing::Test {
    testing::ScopedPainter sp;
    testing::RecordingPainter& p = sp.painter;
    Classic() { cRender::NewRendererGeneration(); }
    ~Classic() override { cRender::NewRendererGeneration(); }
};

TEST_F(Classic, ShortLinesOnlyOnDirect3DWithTheUpperCaseAdapterWord) {
    struct Row { int kind; const char* adapter; bool shortMode; } rows[] = {
        {2, "ATI RADEON X1600", true}, {2, "ATI Radeon X1600", false},
        {1, "ATI RADEON X1600", false}, {1, "ATI Radeon X1600", false},
    };
    for (const Row& r : rows) {
        // Without a new generation the answer remembered from the previous row would be used, and
        // the adapter set below would have no effect.
        cRender::NewRendererGeneration();
        p.calls.clear();
        p.kind = r.kind;
        p.adapter = r.adapter;
        Std::DrawBevelLines({0, 0, 20, 10}, {}, {}, {}, {}, {});
        const auto lines = p.Of("Line");
        ASSERT_EQ(lines.size(), 8u);
        const float e = r.shortMode ? 1 : 0;
        EXPECT_EQ(lines[1]->b.y, 10 - e) << r.adapter << " kind " << r.kind;  // line 2
        EXPECT_EQ(lines[5]->b.y, 9 - e);                                     // line 6
        EXPECT_EQ(lines[6]->b.x, 20 - e);                                    // line 7
        EXPECT_EQ(lines[7]->b.y, 10 - e);                                    // line 8
        EXPECT_EQ(lines[0]->b.x, 19);                                        // line 1 never changes
        ASSERT_EQ(p.Of("FillRect").size(), 1u);
    }
}

TEST_F(Classic, AdapterIsAskedOncePerRenderer) {
    for (int i = 0; i < 3; ++i) Std::DrawBevelLines({0, 0, 20, 10}, {}, {}, {}, {}, {});
    EXPECT_EQ(p.adapterAsked, 1);
    // Another renderer may sit on another adapter.
    p.kind = 2;
    p.adapter = "ATI RADEON X1600";
    cRender::NewRendererGeneration();
    p.calls.clear();
    Std::DrawBevelLines({0, 0, 20, 10}, {}, {}, {}, {}, {});
    Std::DrawBevelLines({0, 0, 20, 10}, {}, {}, {}, {}, {});
    EXPECT_EQ(p.adapterAsked, 2);
    // Ending at 9 and not 10 shows that the new adapter's answer is in use, beyond the mere fact
    // that it was asked for again.
    EXPECT_EQ(p.Of("Line")[1]->b.y, 9);
}

// The frame caption's font is a handle of the renderer's font table: looked
// up once under each renderer, not kept from an earlier one.
TEST_F(Classic, CaptionFontIsLookedUpAgainUnderANewRenderer) {
    p.fontHandles = {{"Tahoma 8", 3}};
    auto captionFonts = [&] {
        // This clears the recorded calls but leaves fontRequests alone, so the count at the end of
        // the test spans both generations: three captions drawn, two lookups.
        p.calls.clear();
        Std::DrawClassicFrame({0, 0, 80, 40}, 6, {0, 0}, false, "Title");
        std::vector<int> fonts;
        for (const auto* c : p.Of("Text")) fonts.push_back(c->font);
        return fonts;
    };
    ASSERT_FALSE(captionFonts().empty());
    for (int f : captionFonts()) EXPECT_EQ(f, 3);
    // Changing the table alone is not enough, as the handle 3 is still remembered; the new
    // generation on the next line forces the second lookup.
    p.fontHandles = {{"Tahoma 8", 9}};
    cRender::NewRendererGeneration();
    const std::vector<int> fonts = captionFonts();
    ASSERT_FALSE(fonts.empty());
    for (int f : fonts) EXPECT_EQ(f, 9);
    EXPECT_EQ(std::count(p.fontRequests.begin(), p.fontRequests.end(), "Tahoma 8"), 2);
}

TEST_F(Classic, FrameStylesAndTheirFills) {
    Std::DrawClassicFrame({0, 0, 20, 10}, 4, {0, 0}, false);
    Std::DrawClassicFrame({0, 0, 20, 10}, 4, {0, 0}, true);
    const auto fills = p.Of("FillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->colour.r, 1.0f);                    // white field
    EXPECT_FLOAT_EQ(fills[1]->colour.r, 212.0f / 255.0f);   // face grey when inverted
    p.calls.clear();
    // Style numbers from 9 up draw nothing at all, neither lines nor a fill.
    for (unsigned style : {9u, 10u, 1000u}) Std::DrawClassicFrame({0, 0, 20, 10}, style);
    EXPECT_TRUE(p.calls.empty());
    // Style 0 raised: white inner top-left, dark outer bottom-right, alpha passed.
    Std::DrawClassicFrame({0, 0, 20, 10}, 0, {0, 0}, false, nullptr, 0.25f);
    const auto lines = p.Of("Line");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2]->colour.r, 1.0f);
    EXPECT_FLOAT_EQ(lines[7]->colour.r, 64.0f / 255.0f);
    EXPECT_EQ(lines[7]->colour.a, 0.25f);
}

TEST_F(Classic, DitherRoundsTheOriginAndInvertsBothColours) {
    // The origin (3.4, 7.6) goes to the nearest whole pixel, (3, 8). Inverting takes each channel
    // from 1, so white becomes 0 and a blue of 200/255 becomes 55/255.
    Std::DrawClassicFrame({0, 0, 20, 10}, 2, {3.4f, 7.6f}, true);
    const auto d = p.Of("Dither");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->a.x, 3);
    EXPECT_EQ(d[0]->a.y, 8);
    EXPECT_EQ(d[0]->colour.r, 0.0f);  // inverted white
    EXPECT_NEAR(d[0]->colour2.b, 1 - 200.0f / 255.0f, 1e-6);
}

TEST_F(Classic, EtchedFrameOpensAGapForItsCaption) {
    p.fontHandles["Tahoma 8"] = 3;
    Std::DrawClassicFrame({10, 10, 200, 100}, 6, {0, 0}, false, "Tools");
    const auto fills = p.Of("FillRect");
    ASSERT_EQ(fills.size(), 2u);
    const cBounds2& gap = fills[1]->rect;
    // The gap starts 7 px inside the frame's left edge at 10 and ends at 53. That is 36 px for a
    // 30 px caption, leaving 3 px on either side of the text.
    EXPECT_EQ(gap.x0, 17);
    EXPECT_EQ(gap.x1, 10 + 30 + 13);  // five characters of 6 px
    const auto text = p.Of("Text");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0]->a.x, gap.x0 + 3);
    EXPECT_EQ(text[0]->colour.a, 1.0f);
}

TEST_F(Classic, GlyphPointCounts) {
    // Indexed by id - 9, as the drawable glyph ids run from 9 to 16.
    const int counts[] = {16, 23, 26, 12, 39, 42, 88, 21};
    for (int id = 9; id <= 16; ++id) {
        p.calls.clear();
        Std::DrawGlyph(id, cMat4::TranslationXY(5, 6), false);
        const auto pts = p.Of("Points");
        ASSERT_EQ(pts.size(), 1u) << id;
        // For a "Points" call the recorder's flags field carries the number of points.
        EXPECT_EQ(pts[0]->flags, counts[id - 9]) << id;
        EXPECT_EQ(pts[0]->matrix[12], 5);
        EXPECT_EQ(p.world[12], 0) << "transform back to identity";
    }
    p.calls.clear();
    // Ids on both sides of the range, zero and a negative one are ignored without touching the
    // painter.
    for (int id : {0, 8, 17, -1}) Std::DrawGlyph(id, cMat4::TranslationXY(5, 6), false);
    EXPECT_TRUE(p.calls.empty());
}

TEST_F(Classic, OnlyTheCheckMarkGreys) {
    Std::DrawGlyph(16, cMat4::TranslationXY(0, 0), true);
    Std::DrawGlyph(16, cMat4::TranslationXY(0, 0), false);
    Std::DrawGlyph(9, cMat4::TranslationXY(0, 0), true);
    const auto pts = p.Of("Points");
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0]->points[0].colour, 0xFF808080u);
    EXPECT_EQ(pts[1]->points[0].colour, 0xFF000000u);
    EXPECT_EQ(pts[2]->points[0].colour, 0xFF000000u);
    // The arrow's tip is one point at (0, 2); its base row runs x -3..3 at y -1.
    EXPECT_EQ(pts[2]->points[0].x, 0);
    EXPECT_EQ(pts[2]->points[0].y, 2);
    // Index 15 is the last of glyph 9's 16 points, which fits rows of 1, 3, 5 and 7 points from
    // the tip at y 2 down to the base at y -1.
    EXPECT_EQ(pts[2]->points[15].x, 3);
    EXPECT_EQ(pts[2]->points[15].y, -1);
}

}  // namespace
}  // namespace comms
