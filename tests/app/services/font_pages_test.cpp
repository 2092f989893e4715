/*
 * Each test writes glyph record files into a scratch program folder, registers matching textures
 * with a fake renderer and checks what the glyph table, measuring, drawing and character decoding
 * make of them. A record file and its texture are paired by page number. The glyph table, the
 * encoding mode and the render system's queue are global, so the fixture clears them before and
 * after each test. A test that needs a certain encoding sets it once the pages are loaded, since
 * loading overwrites the mode from the language text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/services/char_decoding.h"
#include "app/startup/app_main.h"
#include "app/services/font_pages.h"
#include "comms/render/batches.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/app/app_fixture.h"
#include "tests/support/recording_hooks.h"
#include "ui/kit/localized_text.h"

using namespace app;

namespace {

// The values of one record in file order. Alignment pads the struct to more than the 11 bytes of a
// record, so Records writes it field by field instead of copying it whole.
struct Glyph {
    uint16_t code, x, y;
    uint8_t width, height, advance, xOffset, yOffset;
};

std::string Records(const std::vector<Glyph>& glyphs) {
    std::string out;
    for (const Glyph& g : glyphs) {
        // The three 16-bit values go low byte first, so code 0x4E00 becomes 00 4E. Five single
        // bytes follow, which makes 6 + 5 = 11.
        const uint8_t b[11] = {uint8_t(g.code),  uint8_t(g.code >> 8), uint8_t(g.x),      uint8_t(g.x >> 8),
                               uint8_t(g.y),     uint8_t(g.y >> 8),    g.width,           g.height,
                               g.advance,        g.xOffset,            g.yOffset};
        // The length is given because records contain zero bytes, which would end a C string
        // early.
        out.append(reinterpret_cast<const char*>(b), 11);
    }
    return out;
}

// A renderer whose textures are the font pages of the test: a page texture
// has the size the test gave it (0 x 0 for a texture without size); any other
// name fails to load.
struct PageRenderer : render_testing::RecordingRenderer {
    struct Size {
        int width, height;
    };
    std::map<std::string, Size> pages;
    // Handles already given out. A second request for a name returns the same handle, so a test
    // can compare the recorded binds with it.
    std::map<std::string, int> loaded;
    int GetTexture(const char* name) override {
        auto it = pages.find(name);
        if (it == pages.end()) return -1;
        auto known = loaded.find(name);
        if (known != loaded.end()) return known->second;
        return loaded[name] = AddTexture(it->second.width, it->second.height);
    }
};

// One queued screen quad: its rectangle (y counted up from the viewport's
// bottom, here 0), texture rectangle and colour.
struct Quad {
    float x0, y0, x1, y1, u0, v0, u1, v1;
    uint32_t colour;
};

// Reads the queue without flushing it. Six vertices make one quad, and taking the minimum and
// maximum over them gives the rectangle whatever the order of the corners.
std::vector<Quad> QueuedQuads() {
    const comms::cList<comms::BatchVertex>& b = comms::RenderSystem::ScreenTriangles();
    std::vector<Quad> out;
    for (int q = 0; q + 6 <= b.count; q += 6) {
        // The bounds start inside out, so the first vertex replaces both ends of each range.
        Quad r{1e30f, 1e30f, -1e30f, -1e30f, 1e30f, 1e30f, -1e30f, -1e30f, 0};
        for (int i = q; i < q + 6; ++i) {
            const comms::BatchVertex& v = b[i];
            r.x0 = std::min(r.x0, v.x), r.x1 = std::max(r.x1, v.x);
            r.y0 = std::min(r.y0, v.y), r.y1 = std::max(r.y1, v.y);
            r.u0 = std::min(r.u0, v.u0), r.u1 = std::max(r.u1, v.u0);
            r.v0 = std::min(r.v0, v.v0), r.v1 = std::max(r.v1, v.v0);
            // Packs the vertex bytes with color[3] on top, then color[0] to color[2]. For
            // 0xFF00FF00, color[3] and color[1] are 255 and the others 0. The last of the six
            // vertices decides the result.
            r.colour = uint32_t(v.color[3]) << 24 | uint32_t(v.color[0]) << 16 | uint32_t(v.color[1]) << 8 |
                       v.color[2];
        }
        out.push_back(r);
    }
    return out;
}

class FontPages : public app_testing::TempFolders {
protected:
    // The base class goes first here and last in TearDown, so the font state is cleared within the
    // lifetime of the base's set-up.
    void SetUp() override {
        TempFolders::SetUp();
        comms::RenderSystem::ResetForNewRenderer();
        UnloadUnicodeFontPages();
        EncodingMode = 0;
    }
    void TearDown() override {
        UnloadUnicodeFontPages();
        EncodingMode = 0;
        comms::RenderSystem::ResetForNewRenderer();
        TempFolders::TearDown();
    }
    // Page i with the glyphs, its texture of the given size.
    int Page(int i, const std::vector<Glyph>& glyphs, int width = 256, int height = 128) {
        // Page 1 becomes the file "/Unicode/Font01.bf" and the texture "Unicode\Font01.dds". The
        // texture key needs the backslash, because GetTexture compares the requested name exactly.
        // Nothing is loaded yet: a test must load the pages or make a glyph call that does.
        char name[32];
        std::snprintf(name, sizeof(name), "/Unicode/Font%02d.bf", i);
        WriteFile(program + name, Records(glyphs));
        std::snprintf(name, sizeof(name), "Unicode\\Font%02d.dds", i);
        renderer.pages[name] = {width, height};
        return i;
    }
    // The texture handle the page got when it was loaded; -1 when it was not.
    int PageTexture(int i) {
        char name[32];
        std::snprintf(name, sizeof(name), "Unicode\\Font%02d.dds", i);
        auto it = renderer.loaded.find(name);
        return it == renderer.loaded.end() ? -1 : it->second;
    }
    PageRenderer renderer;
    testing_support::RecordingHooks log;
};

// There is no explicit load here. The glyph calls start it themselves, and the logged locale line
// shows that it ran although no table came of it.
TEST_F(FontPages, NoFirstPageMeansNoGlyphs) {
    Page(1, {{'a', 0, 0, 5, 9, 6, 0, 0}}, 11);  // page 01 alone is never reached
    EXPECT_EQ(GetGlyphAdvance('a'), 0);
    EXPECT_FALSE(GlyphTableLoaded());
    DrawGlyph(0, 0, 0xFFFFFFFF, 'a');
    EXPECT_TRUE(QueuedQuads().empty());
    EXPECT_TRUE(log.Logged("Locale: "));
}

TEST_F(FontPages, LoadsUpToTheFirstMissingPageLastCodeWins) {
    Page(0, {{'c', 0, 0, 5, 9, 7, 0, 0}, {'a', 10, 0, 5, 9, 6, 0, 0}});
    Page(1, {{'a', 20, 0, 5, 9, 8, 0, 0}, {0x4E00, 30, 0, 12, 12, 13, 0, 0}});
    Page(3, {{'z', 0, 0, 5, 9, 9, 0, 0}});  // beyond the missing page 02
    LoadUnicodeFontPages();
    ASSERT_TRUE(GlyphTableLoaded());
    // Two records from page 00 and two from page 01. The repeated 'a' does not replace the earlier
    // record: both stay in the table, and only the lookup by code leads to the later one.
    EXPECT_EQ(GlyphRecords.NValues, 4);
    EXPECT_EQ(GetGlyphAdvance('a'), 8);  // page 01's record came last
    EXPECT_EQ(GetGlyphAdvance(0x4E00), 13);
    EXPECT_EQ(GetGlyphAdvance('z'), 0);
    EXPECT_EQ(GetGlyphAdvance(' '), 7);  // measured as 'c'
    EXPECT_EQ(GetGlyphAdvance('q'), 0);
}

TEST_F(FontPages, WholeRecordsOnlyAndTexturesWithoutSizeAddNothing) {
    // 11 + 3 = 14 bytes hold one whole record, and the remaining three are dropped. The explicit
    // length keeps the zero byte in the tail.
    std::string bytes = Records({{'a', 0, 0, 5, 9, 6, 0, 0}}) + std::string("\x62\x00\x01", 3);
    WriteFile(program + "/Unicode/Font00.bf", bytes);
    renderer.pages["Unicode\\Font00.dds"] = {256, 128};
    Page(1, {{'b', 0, 0, 5, 9, 6, 0, 0}}, 0, 0);
    LoadUnicodeFontPages();
    // Only page 00's 'a' counts. Page 01's record file is whole, but its texture is 0 x 0, so 'b'
    // is left out.
    EXPECT_EQ(GlyphRecords.NValues, 1);
    EXPECT_EQ(GetGlyphAdvance('b'), 0);
}

TEST_F(FontPages, StopsAtTheLastGlyphIndex) {
    std::vector<Glyph> glyphs;
    // Record i has code i up to 65535, then the codes wrap to 0 again. Index 65534 is the last one
    // that fits under the limit, and its advance of 9 sets it apart from the 1 of the others.
    for (int i = 0; i < 70000; ++i) glyphs.push_back({uint16_t(i), 0, 0, 1, 1, uint8_t(i == 65534 ? 9 : 1), 0, 0});
    Page(0, glyphs);
    LoadUnicodeFontPages();
    EXPECT_EQ(GlyphRecords.NValues, kMaxGlyphs);
    EXPECT_EQ(GetGlyphAdvance(65534), 9);
    EXPECT_EQ(GetGlyphAdvance(65535), 0);  // the 65536th record is not loaded
    EXPECT_TRUE(log.Logged("more than 65535 glyphs"));
}

TEST_F(FontPages, EncodingComesFromTheLanguageText) {
    // The names of the "ENCODING" text; case matters, anything else is plain.
    const struct {
        const char* text;
        int mode;
    } names[] = {{"GB2312", kEncodingGB2312}, {"UTF8", kEncodingUtf8},   {"Shift_JIS", kEncodingShiftJis},
                 {"RUS", kEncodingRus},       {"POLISH", kEncodingPolish}, {"Win1250", kEncodingWin1250},
                 {"CP949", kEncodingCP949},   {"utf8", 0},               {"ENCODING", 0},
                 {nullptr, 0}};
    for (const auto& n : names) EXPECT_EQ(EncodingModeFromText(n.text), n.mode) << (n.text ? n.text : "null");
    // Loading the pages takes the mode again: a language table without the
    // key answers the key itself, which is plain.
    Page(0, {{'a', 0, 0, 5, 9, 6, 0, 0}});
    // Starting from another mode shows that the load really assigns it. The expected value goes
    // through the same text lookup, so the check holds whichever language table is present.
    EncodingMode = kEncodingUtf8;
    LoadUnicodeFontPages();
    EXPECT_EQ(EncodingMode, EncodingModeFromText(ui::GetLocalizedText("ENCODING")));
}

// No page is written, so the locale must be set even when there are no glyphs. With a decimal
// comma from the user's locale, 1.5 would print as "1,5".
TEST_F(FontPages, LocaleKeepsNumbersInTheCForm) {
    LoadUnicodeFontPages();
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    // A null locale name only asks for the current setting and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(FontPages, MeasureStopsAtTenThousandBytes) {
    Page(0, {{'a', 0, 0, 5, 9, 2, 0, 0}, {0x20AC, 0, 0, 5, 9, 5, 0, 0}});
    std::string text(12000, 'a');
    // 10000 bytes at advance 2 give 20000; the last 2000 letters are not measured.
    EXPECT_EQ(MeasureTextWidth(text.c_str()), 20000);
    EXPECT_EQ(MeasureTextWidth("aXa"), 4);  // a missing glyph measures 0
    // A character that starts before byte 10000 still counts.
    EncodingMode = kEncodingUtf8;
    // The letters fill bytes 0 to 9998, so the three-byte character starts at 9999 and ends at
    // 10001. It counts in full: 19998 + 5 = 20003. The letters after it start at 10002 and add
    // nothing.
    std::string mixed(9999, 'a');
    mixed += "\xE2\x82\xAC";
    mixed += "aaaa";
    EXPECT_EQ(MeasureTextWidth(mixed.c_str()), 9999 * 2 + 5);
}

TEST_F(FontPages, DrawFlushesOnlyWhenThePageChanges) {
    Page(0, {{'a', 16, 32, 5, 9, 6, 1, 2}, {'b', 0, 0, 5, 9, 6, 0, 0}});
    Page(1, {{'c', 0, 0, 4, 4, 6, 0, 0}});
    // This first draw also loads the pages. The glyph's offsets of 1 and 2 differ, so swapped axes
    // would show in the rectangle.
    DrawGlyph(100, 50, 0xFF00FF00, 'a');
    DrawGlyph(110, 50, 0xFF00FF00, 'b');
    // One page so far: both quads wait in the batch, the page is bound.
    std::vector<Quad> quads = QueuedQuads();
    ASSERT_EQ(quads.size(), 2u);
    const Quad& q = quads[0];
    // The left edge is 100 plus the x offset 1, and the width 5 leads to 106. Vertically the
    // expected top is 50 plus the y offset 2 plus one more pixel. With the viewport's bottom at 0
    // the stored y values are negative, hence the minus signs below.
    EXPECT_FLOAT_EQ(q.x0, 101);
    EXPECT_FLOAT_EQ(q.x1, 106);
    EXPECT_FLOAT_EQ(-q.y1, 53);  // top 53 and 9 high, counted up from the bottom
    EXPECT_FLOAT_EQ(-q.y0, 62);
    // Texture coordinates are shifted by 0.0005 of a texel and divided by the page size. Both
    // edges shift alike, so the differences below are exactly 5 and 9 texels.
    EXPECT_FLOAT_EQ(q.u0, (16 + 0.0005f) / 256);
    EXPECT_FLOAT_EQ(q.v0, (32 + 0.0005f) / 128);
    EXPECT_FLOAT_EQ(q.u1 - q.u0, 5.0f / 256);
    EXPECT_FLOAT_EQ(q.v1 - q.v0, 9.0f / 128);
    EXPECT_EQ(q.colour, 0xFF00FF00u);
    EXPECT_TRUE(renderer.draws.empty());

    // The next page flushes the first page's quads with "text2" and binds its own.
    DrawGlyph(120, 50, 0xFF00FF00, 'c');
    DrawGlyph(130, 50, 0xFF00FF00, 'q');  // no glyph: nothing
    ASSERT_EQ(renderer.draws.size(), 1u);
    // Two quads of six vertices, 'a' and 'b', went out in one draw call.
    EXPECT_EQ(renderer.draws[0].vertexCount, 12);
    EXPECT_EQ(renderer.ShaderKey(renderer.draws[0].shader), "text2|#define SCREEN_SPACE");
    EXPECT_EQ(QueuedQuads().size(), 1u);
    // Binds of other textures are filtered out. The exact list shows that 'b' did not bind page 00
    // again and that the missing 'q' bound nothing.
    std::vector<int> pageBinds;
    for (const auto& b : renderer.textureBinds)
        if (b.second == PageTexture(0) || b.second == PageTexture(1)) pageBinds.push_back(b.second);
    EXPECT_EQ(pageBinds, (std::vector<int>{PageTexture(0), PageTexture(1)}));
    // The current page is remembered by its texture handle, not by its page number.
    EXPECT_EQ(CurrentGlyphPage, PageTexture(1));
}

// Interface decoding needs loaded pages; a one-glyph page stands in.
class InterfaceDecoding : public FontPages {
protected:
    void SetUp() override {
        FontPages::SetUp();
        Page(0, {{'a', 0, 0, 5, 9, 6, 0, 0}});
        LoadUnicodeFontPages();
    }
    // Sets the global mode and leaves it set; the next call overwrites it and TearDown clears it.
    // The byte count starts at 0, so a decoder that failed to write it would not match any
    // expected count.
    static std::pair<uint16_t, int> Decode(int mode, const char* bytes) {
        EncodingMode = mode;
        int used = 0;
        const uint16_t code = DecodeInterfaceChar(bytes, &used);
        return {code, used};
    }
};

TEST_F(InterfaceDecoding, Table) {
    // A two-byte UTF-8 form joins 5 and 6 bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9. Broken, overlong
    // or cut-off sequences yield the lead byte alone with a count of 1, so a caller still moves
    // forward. In the Russian mode 0xC0 to 0xFF are shifted by 0x350, as in 0xC0 to 0x0410, while
    // 0xA8 and 0xB8 have their own targets.
    struct Case {
        int mode;
        const char* bytes;
        uint16_t code;
        int used;
    } cases[] = {
        {kEncodingPlain, "\xC3\xA9", 0xC3, 1},
        {kEncodingUtf8, "\xC3\xA9", 0xE9, 2},
        {kEncodingUtf8, "\xE2\x82\xAC", 0x20AC, 3},
        {kEncodingUtf8, "\xC3 ", 0xC3, 1},
        {kEncodingUtf8, "\xC0\x80", 0xC0, 1},
        {kEncodingUtf8, "\xE2\x82", 0xE2, 1},  // ends at the terminator
        {kEncodingUtf8, "\xF8\x88\x80\x80\x80", 0xF8, 1},  // five-byte forms are not offered
        {kEncodingRus, "\xC0", 0x0410, 1},
        {kEncodingRus, "\xFF", 0x044F, 1},
        {kEncodingRus, "\xA8", 0x0401, 1},
        {kEncodingRus, "\xB8", 0x0451, 1},
        {kEncodingRus, "A", 0x41, 1},
        {kEncodingPolish, "\xA1", 0x0104, 1},
        {kEncodingPolish, "\x8A", 0x8A, 1},
        {kEncodingWin1250, "\x8A", 0x0160, 1},
        {kEncodingWin1250, "\xFF", 0x02D9, 1},
        {kEncodingWin1250, "\x81", 0x81, 1},
        {kEncodingCP949, "\xB0\xA1", 0xAC00, 2},
        {kEncodingCP949, "\x81\x41", 0xAC02, 2},
        {kEncodingCP949, "\xFF\xA1", 0xFF, 1},
        {kEncodingCP949, "\xB0\xFF", 0xB0, 1},
        {kEncodingGB2312, "\xB0\xA1", 0x554A, 2},
        {kEncodingGB2312, "AB", 0x41, 1},
        {kEncodingShiftJis, "\x82\xA0", 0x3042, 2},
    };
    for (const Case& c : cases) {
        auto [code, used] = Decode(c.mode, c.bytes);
        // The byte goes through uint8_t because plain char may be signed, and 0xC3 would then
        // print as -61.
        EXPECT_EQ(code, c.code) << "mode " << c.mode << " byte " << int(uint8_t(c.bytes[0]));
        EXPECT_EQ(used, c.used) << "mode " << c.mode << " byte " << int(uint8_t(c.bytes[0]));
    }
}

// In the double-byte encodings 0x85 can be a lead byte, and in Windows-1250 it is the ellipsis
// U+2026. The decoder still returns it unchanged in each mode and leaves the 0x41 for the next
// call.
TEST_F(InterfaceDecoding, ByteX85NeverCombines) {
    for (int mode = 0; mode <= 7; ++mode) {
        auto [code, used] = Decode(mode, "\x85\x41");
        EXPECT_EQ(code, 0x85) << mode;
        EXPECT_EQ(used, 1) << mode;
    }
}

// With pages loaded the same two bytes give 0xE9. Decoding does not load the pages again by
// itself, unlike measuring and drawing.
TEST_F(InterfaceDecoding, WithoutPagesEveryByteIsItself) {
    UnloadUnicodeFontPages();
    auto [code, used] = Decode(kEncodingUtf8, "\xC3\xA9");
    EXPECT_EQ(code, 0xC3);
    EXPECT_EQ(used, 1);
}

}  // namespace
