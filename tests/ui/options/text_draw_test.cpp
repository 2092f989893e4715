// The text drawer over the interface font of the test (every character 8
// pixels wide, the space measured as the letter c): line breaking, heights,
// widths, markup and alignment, read back from the glyph quads it draws.
#include "ui/options/text_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/services/char_decoding.h"
#include "comms/render/batches.h"
#include "tests/support/interface_font.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/rich_text.h"

namespace {

struct Glyph {
    float left, right, top;
    uint32_t colour;
};

class TextDraw : public ::testing::Test {
protected:
    void SetUp() override { app::EncodingMode = app::kEncodingPlain; }

    // The glyph quads drawn since the last call, left to right as drawn.
    std::vector<Glyph> Glyphs() {
        comms::RenderSystem::FlushAll();
        std::vector<Glyph> out;
        for (const auto& d : font.draws) {
            if (d.stride != int(sizeof(comms::BatchVertex))) continue;
            for (int q = 0; q + 6 <= d.vertexCount; q += 6) {
                Glyph g{1e30f, -1e30f, 1e30f, 0};
                for (int i = q; i < q + 6; ++i) {
                    const auto& v = d.Vertex<comms::BatchVertex>(i);
                    g.left = std::min(g.left, v.x), g.right = std::max(g.right, v.x);
                    g.top = std::min(g.top, -v.y);  // no camera: y is stored as -y
                    g.colour = uint32_t(v.color[3]) << 24 | uint32_t(v.color[0]) << 16 |
                               uint32_t(v.color[1]) << 8 | v.color[2];
                }
                out.push_back(g);
            }
        }
        font.draws.clear();
        return out;
    }
    // Height and widest line of a measured text.
    std::pair<int, int> Measure(const std::string& text, int limit = 10000, uint8_t align = 0) {
        int width = limit;
        const int height = ui::DrawTextEx(0, 0, text.c_str(), 12, 0xFFFFFFFFu, &width, 0, align, false);
        return {height, width};
    }

    testing_support::InterfaceFont font{8};
};

TEST_F(TextDraw, LinesBreakAtBlanksAndInsideLongWords) {
    struct Case {
        const char* text;
        int limit;
        int height, width;
    } cases[] = {
        {"", 10000, 16, 0},                   // one empty line
        {"ab cd", 10000, 16, 40},             // the blank as wide as c
        {"aaaa bbbb cccc", 80, 32, 72},       // cut at the last blank that fits
        {"aaaaaaaaaaaa", 40, 48, 40},         // no break: cut before what does not fit
        {"ab", 4, 32, 8},                     // narrower than a character: one a line
        {"ab\ncd", 10000, 32, 16},            // a line feed ends the line
        {"ab\r\ncd", 10000, 32, 16},          // carriage return and line feed count once
        {"wordA.", 40, 16, 48},               // "." may hang over the edge
        {"a{dy10}b", 10000, 42, 8},           // "dy" adds to the line and ends it
    };
    for (const Case& c : cases) {
        const auto [height, width] = Measure(c.text, c.limit);
        EXPECT_EQ(height, c.height) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
    }
    // Measuring at y 0 (laid out far above) or at y 5 gives the same height.
    int a = 80, b = 80;
    EXPECT_EQ(ui::DrawTextEx(0, 0, "aaaa bbbb cccc", 12, 0, &a, 0, 0, false),
              ui::DrawTextEx(0, 5, "aaaa bbbb cccc", 12, 0, &b, 0, 0, false));
    // At most 2500 lines.
    EXPECT_EQ(Measure(std::string(3000, '\n')).first, 2500 * 16);
    // No text or font 0: nothing.
    int w = 100;
    EXPECT_EQ(ui::DrawTextEx(0, 0, nullptr, 12, 0, &w, 0, 0, true), 0);
    EXPECT_EQ(ui::DrawTextEx(0, 0, "ab", 0, 0, &w, 0, 0, true), 0);
    EXPECT_TRUE(Glyphs().empty());
}

TEST_F(TextDraw, DrawnGlyphsFollowTheLayout) {
    int limit = 80;
    const int height = ui::DrawTextEx(10, 20, "aaaa bbbb cccc", 12, 0xFF123456u, &limit, 0, 0, true);
    EXPECT_EQ(height, 32);
    const std::vector<Glyph> g = Glyphs();
    ASSERT_EQ(g.size(), 12u);  // blanks draw nothing
    EXPECT_FLOAT_EQ(g[0].left, 10);
    EXPECT_FLOAT_EQ(g[0].top, 21);  // the cell's top, one pixel in
    EXPECT_FLOAT_EQ(g[4].left, 10 + 5 * 8);
    // The second line starts at x again, one line lower, without its blank.
    EXPECT_FLOAT_EQ(g[8].left, 10);
    EXPECT_FLOAT_EQ(g[8].top, 21 + 16);
    for (const Glyph& e : g) EXPECT_EQ(e.colour, 0xFF123456u);

    // A line of a wrapped text that is short by at most 5 pixels a blank is
    // stretched to the limit; the width counts all but one blank's stretch.
    limit = 74;
    EXPECT_EQ(ui::DrawTextEx(0, 0, "aa bb cc dd", 12, 0xFFFFFFFFu, &limit, 0, 0, true), 32);
    EXPECT_EQ(limit, 64 + 5);
    const std::vector<Glyph> j = Glyphs();
    ASSERT_EQ(j.size(), 8u);
    EXPECT_FLOAT_EQ(j[2].left, 24 + 5);
    EXPECT_FLOAT_EQ(j[4].left, 48 + 10);
    EXPECT_FLOAT_EQ(j[6].left, 0);  // the last line is not stretched
}

TEST_F(TextDraw, MarkupColoursAlignmentAndQuotes) {
    int limit = 10000;
    // Tags take no room; C with a letter pushes and sets, C alone pops.
    ui::DrawTextEx(0, 0, "{CR}ab{C}cd{C 80102030}e", 12, 0xFFFFFFFFu, &limit, 0, 0, true);
    std::vector<Glyph> g = Glyphs();
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[0].colour, 0xFFFF0000u);
    EXPECT_EQ(g[1].colour, 0xFFFF0000u);
    EXPECT_EQ(g[2].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(g[2].left, 16);
    EXPECT_EQ(g[4].colour, 0x80102030u);
    EXPECT_EQ(limit, 40);

    // Between double quotes braces are plain characters.
    EXPECT_EQ(Measure("\"{CR}\"").second, 6 * 8);

    // After 64 pushes the pops go back through the 63 saved colours, latest
    // first, and then give the base colour (the 64th push saved nothing).
    auto shade = [](int i) { return 0xFF000000u | uint32_t(i); };
    std::string text;
    for (int i = 0; i < 64; ++i) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "{C %08X}", shade(i));
        text += tag;
    }
    for (int i = 0; i < 65; ++i) text += "{C}x";
    limit = 10000;
    ui::DrawTextEx(0, 0, text.c_str(), 12, 0xFFFFFFFFu, &limit, 0, 0, true);
    g = Glyphs();
    ASSERT_EQ(g.size(), 65u);
    for (int k = 0; k <= 61; ++k) EXPECT_EQ(g[size_t(k)].colour, shade(61 - k)) << k;
    for (int k = 62; k < 65; ++k) EXPECT_EQ(g[size_t(k)].colour, 0xFFFFFFFFu) << k;

    // Centred and right-aligned lines within a limit of 200; the widest
    // width becomes the limit.
    for (uint8_t align : {uint8_t(1), uint8_t(2)}) {
        limit = 200;
        ui::DrawTextEx(100, 0, "ab", 12, 0xFFFFFFFFu, &limit, 0, align, true);
        g = Glyphs();
        ASSERT_EQ(g.size(), 2u);
        EXPECT_FLOAT_EQ(g[0].left, align == 1 ? 100 + 92 : 100 + 184) << int(align);
        EXPECT_EQ(limit, 200);
    }
}

TEST_F(TextDraw, IconsSideBoxesLinksAndJustificationLimits) {
    // Icon 17 of the 256 x 256 atlas: row 1, column 1, 16 pixels at the pen,
    // taking 16 pixels of the line.
    int limit = 10000;
    ui::DrawTextEx(10, 20, "a{ico17}b", 12, 0xFFFFFFFFu, &limit, 0, 0, true);
    EXPECT_EQ(limit, 32);
    bool icon = false;
    for (const auto& d : font.draws) {
        if (font.ShaderKey(d.shader).find("hud_smooth") == std::string::npos) continue;
        float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, left = 1e30f;
        for (int i = 0; i < d.vertexCount; ++i) {
            const auto& v = d.Vertex<comms::BatchVertex>(i);
            u0 = std::min(u0, v.u0), u1 = std::max(u1, v.u0), v0 = std::min(v0, v.v0), left = std::min(left, v.x);
        }
        EXPECT_FLOAT_EQ(u0, 1.0f / 16);
        EXPECT_FLOAT_EQ(u1, 2.0f / 16);
        EXPECT_FLOAT_EQ(left, 18);
        icon = true;
    }
    EXPECT_TRUE(icon);
    font.draws.clear();

    // An L side box keeps every following line indented by its width.
    limit = 80;
    ui::DrawTextEx(0, 0, "{Lframe xx}aaaa bbbb cccc", 12, 0xFFFFFFFFu, &limit, 0, 0, true);
    std::vector<Glyph> g = Glyphs();
    ASSERT_EQ(g.size(), 14u);  // the box's two glyphs, then the three words
    std::vector<float> lineStarts;
    for (size_t i = 2; i < g.size(); i += 4) lineStarts.push_back(g[i].left);
    EXPECT_EQ(lineStarts, (std::vector<float>{16, 16, 16}));
    EXPECT_GT(g[10].top, g[6].top);

    // Justification: short by at most 5 pixels a blank is stretched; more
    // than 5 is not; a text with a link never is.
    struct Case {
        const char* text;
        int limit, secondWord;
    } cases[] = {
        {"aa bb cc dd", 74, 24 + 5},             // 10 short over 2 blanks
        {"aa bb cc dd", 77, 24},                 // 13 short: 6 a blank, not stretched
        {"aa {R FF00FF00 l}bb{C} cc dd", 74, 24},  // a link
    };
    for (const Case& c : cases) {
        limit = c.limit;
        ui::DrawTextEx(0, 0, c.text, 12, 0xFFFFFFFFu, &limit, 0, 0, true);
        g = Glyphs();
        ASSERT_GE(g.size(), 3u) << c.text;
        EXPECT_FLOAT_EQ(g[2].left, float(c.secondWord)) << c.text;
    }

    // The pointer over a link word draws it in the link colour; a held button
    // makes it the clicked link.
    ui::Input().MouseX = 20;
    ui::Input().MouseY = 8;
    ui::Input().RightHeld = true;
    ui::ClickedLinkName()[0] = 0;
    limit = 10000;
    ui::DrawTextEx(0, 0, "a {R FF00FF00 home}link{C} b", 12, 0xFFFFFFFFu, &limit, 0, 0, true);
    limit = 10000;
    ui::DrawTextEx(0, 0, "a {R FF00FF00 home}link{C} b", 12, 0xFFFFFFFFu, &limit, 0, 0, true);
    ui::Input() = ui::InputState{};
    g = Glyphs();
    ASSERT_EQ(g.size(), 12u);
    EXPECT_EQ(g[6 + 1].colour, 0xFF00FF00u);  // the second drawing knows the hovered link
    EXPECT_EQ(g[6].colour, 0xFFFFFFFFu);
    EXPECT_STREQ(ui::ClickedLinkName(), "home");
}

TEST_F(TextDraw, HostileTextsAreLaidOutWithinBounds) {
    const std::string longTag = "{C " + std::string(5000, 'F') + "}x";
    const std::string texts[] = {
        "\xC3",                         // a sequence cut at the end
        "a\xE2\x82 b\xF0\x9F\x98",      // cut sequences inside the text
        "\xFF\xFE\xC0\x80",              // bytes no encoding starts with
        "{C",                            // an unclosed tag
        "{{{{{{{{{{",                    // braces opened and never closed
        "}}}} {C}{C}{C} {F}{A}{R}",      // closers and empty tags
        "{dy-100000}a{dy100000}",        // vertical offsets out of any range
        "{ico99999}{pic}{tex 1 2}{img}", // pictures without their arguments
        longTag,
    };
    for (const int mode : {app::kEncodingPlain, app::kEncodingUtf8, app::kEncodingShiftJis}) {
        app::EncodingMode = mode;
        for (const std::string& t : texts) {
            int width = 300;
            const int height = ui::DrawTextEx(0, 10, t.c_str(), 12, 0xFFFFFFFFu, &width, 0, 1, true);
            EXPECT_GE(height, 0) << mode << " " << t;
            EXPECT_LE(width, 300) << mode << " " << t;
            Glyphs();
        }
    }
}

TEST_F(TextDraw, ThinFunctions) {
    EXPECT_EQ(ui::GetTextWidth("abc"), 24);
    int length = 0;
    EXPECT_EQ(ui::GetCharAdvance("a", &length), 8);
    EXPECT_EQ(length, 1);
    // Centred on x: a text 16 wide at x 300 starts at 292.
    EXPECT_EQ(ui::DrawTextCentered(300, 10, "ab", 10000, 12, 0xFFFFFFFFu), 16);
    std::vector<Glyph> g = Glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_FLOAT_EQ(g[0].left, 292);
    // Above a point: the text's bottom at y; nothing drawn when asked not to.
    EXPECT_EQ(ui::DrawTextAbove(0, 100, "a\nb", 10000, 12, 0xFFFFFFFFu, 0, false), 100 - 32);
    EXPECT_TRUE(Glyphs().empty());
    EXPECT_EQ(ui::DrawTextAbove(0, 100, "a\nb", 10000, 12, 0xFFFFFFFFu, 0, true), 68);
    g = Glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_FLOAT_EQ(g[0].top, 69);
    // The 12-pixel text cuts its position to whole pixels.
    ui::DrawText12(10.7f, 20.9f, "a", 0xFFFFFFFFu);
    g = Glyphs();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_FLOAT_EQ(g[0].left, 10);
    EXPECT_FLOAT_EQ(g[0].top, 21);
}

}  // namespace
