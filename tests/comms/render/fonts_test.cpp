// Fonts: the .cFont layout, the registry and text layout read back from the
// recorded draw.

#include "comms/render/fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/ui_draw.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/temp_files.h"

using namespace comms;
using render_testing::RecordingRenderer;

namespace {

#pragma pack(push, 1)
// Builds small synthetic fonts, writes them as .cFont files into a temporary program folder, loads
// them by name and checks what comes out. Text is drawn through a recording renderer, and this
// struct overlays the recorded vertex bytes, so its member order and its 24 bytes must match what
// the text code writes. The font registry outlives a single test, which is why tests use their own
// font names and compare counts with a starting value. Log lines collected by the listener show
// how often a load was really tried.
struct TextVertex {
    float x, y, z;
    uint8_t c[4];
    float u, v;
};
#pragma pack(pop)

// Global because Listen is a plain function with no object to write to; SetUp empties it so that
// counts belong to one test.
std::vector<std::string> g_log;
void Listen(const char* entry) { g_log.push_back(entry); }
// Counts log entries, not occurrences: an entry that contains the text twice adds one. The match
// is case-sensitive.
int Count(const std::string& text) {
    int n = 0;
    for (const auto& l : g_log)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

FontGlyph Glyph(uint16_t code, int xOffset, int yOffset, int w, int h, int advance) {
    FontGlyph g;
    g.code = code;
    // The left texture coordinate depends on the code, so glyphs differ on the page. vTop is
    // larger than vBottom, which lets a test tell the upper corners of a quad from the lower ones.
    g.uLeft = code / 256.0f, g.uRight = g.uLeft + 0.01f, g.vTop = 0.9f, g.vBottom = 0.8f;
    g.xOffset = xOffset, g.yOffset = yOffset, g.width = w, g.height = h, g.xAdvance = advance, g.yAdvance = 0;
    return g;
}

// A font of glyphs for the codes 1..count (sorted), ascent 12, line 16, border 1.
FontData MakeFont(int count) {
    FontData f;
    f.ascent = 12, f.descent = 4, f.lineHeight = 16, f.border = 1;
    // Code c lands at list position c - 1. The advance cycles with the code: 1 gives 6, 2 gives 7,
    // 3 gives 5, and the space (32) gives 4. The widths expected in the tests below are sums of
    // these.
    for (int c = 1; c <= count; ++c) f.glyphs.Add(Glyph(uint16_t(c), 1, 2, 8, 10, c == 32 ? 4 : 5 + c % 3));
    return f;
}

// Serialises with the font's own Write and copies the bytes out, because the buffer ends with this
// function.
std::vector<char> Bytes(const FontData& f) {
    NamedBuffer b;
    f.Write(b);
    return std::vector<char>(b.Data(), b.Data() + b.Size());
}

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        SetLogListener(Listen);
        root = testing_support::MakeTempDir("quil_fonts");
        // Kept as a string copy, since the folder is changed on the next line and TearDown has to
        // put it back.
        savedFolder = cIO::GetProgramFolder().text;
        cIO::DefaultSource()->SetFolder(cIO::FullPath(root.c_str()).text);
    }
    void TearDown() override {
        // The folder is restored before the temporary tree is removed, so the source does not
        // point at a deleted directory.
        cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        SetLogListener(nullptr);
        testing_support::RemoveTree(root);
    }
    void PutFont(const std::string& name, const std::vector<char>& bytes) {
        // The string is built from a range, not from a pointer alone, so zero bytes inside the
        // font file are kept.
        testing_support::PutFile(root, "Fonts/" + name + ".cFont", std::string(bytes.begin(), bytes.end()));
    }
    // Registers a font of that name (unique per test) and answers its index.
    int Register(const std::string& name, const FontData& f) {
        // The name has to be new: for a name that is already registered LoadFont answers the old
        // index, and the bytes written here would go unread.
        PutFont(name, Bytes(f));
        return LoadFont(name.c_str());
    }
    // back() on an empty list is undefined, so a test must first assert that something was drawn.
    const render_testing::RecordedDraw& Last() { return r.draws.back(); }

    RecordingRenderer r;
    std::string root, savedFolder;
};

}  // namespace

TEST(FontFile, RoundTripIsByteExact) {
    FontData f = MakeFont(40);
    // A negative advance shows that the field keeps its sign through the file.
    f.glyphs[3].yAdvance = -7;
    f.border = 3;
    std::vector<char> bytes = Bytes(f);
    // Header, 40 glyph records, then four bytes of border at the very end.
    ASSERT_EQ(bytes.size(), size_t(kFontHeaderSize + 40 * kFontGlyphRecordSize + 4));
    EXPECT_EQ(uint8_t(bytes[0]), 0x63);  // "c"
    EXPECT_EQ(uint8_t(bytes[1]), 0x66);  // "f"
    EXPECT_EQ(bytes[2], 0);
    int32_t count;
    // The count sits at the odd offset 15, so it is copied out instead of being read through a
    // cast pointer.
    std::memcpy(&count, &bytes[15], 4);
    EXPECT_EQ(count, 40);
    uint16_t code;
    // Records begin at byte 19 and are 42 bytes long, so 19 + 42 is the start of the second one,
    // whose code is 2.
    std::memcpy(&code, &bytes[19 + 42], 2);
    EXPECT_EQ(code, 2);

    NamedBuffer in;
    in.Set(bytes.data(), int(bytes.size()), "t");
    FontData back;
    ASSERT_TRUE(back.Read(in));
    // Reading must consume the whole buffer; leftover bytes would mean that Read and Write
    // disagree about the layout.
    EXPECT_EQ(in.position, in.Size());
    EXPECT_EQ(Bytes(back), bytes);
    EXPECT_EQ(back.glyphs[3].yAdvance, -7);
    EXPECT_EQ(back.border, 3);
}

TEST(FontFile, RejectsBadHeadersAndTruncatedBodies) {
    const std::vector<char> good = Bytes(MakeFont(2));
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    // Each call patches a fresh copy of the good file, so a case differs from a valid font in one
    // field only.
    auto with = [&](int offset, const void* v, int n) {
        std::vector<char> b = good;
        std::memcpy(&b[size_t(offset)], v, size_t(n));
        return b;
    };
    // Stored low byte first this is 0x64 0x66, so only the first byte differs from the valid 0x63
    // 0x66.
    const uint16_t badMagic = 0x6664;
    const uint8_t version1 = 1;
    // 65537 and -1 are refused as counts in themselves. 3 is a plausible count, but the body holds
    // two records, so it must be checked against the bytes that remain.
    const int32_t tooMany = 65537, negative = -1, more = 3;
    std::vector<Case> cases = {
        {"wrong magic", with(0, &badMagic, 2)},
        {"version 1", with(2, &version1, 1)},
        {"count 65537", with(15, &tooMany, 4)},
        {"count -1", with(15, &negative, 4)},
        {"count beyond the body", with(15, &more, 4)},
        {"no border", std::vector<char>(good.begin(), good.end() - 1)},
        {"header cut", std::vector<char>(good.begin(), good.begin() + 10)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new buffer and a new font for each case, so nothing read by one case can help or hurt
        // the next.
        NamedBuffer in;
        in.Set(c.bytes.data(), int(c.bytes.size()), "t");
        FontData f;
        EXPECT_FALSE(f.Read(in));
    }
    // Zero glyphs is a valid font.
    NamedBuffer in;
    const std::vector<char> none = Bytes(MakeFont(0));
    in.Set(none.data(), int(none.size()), "t");
    FontData f;
    EXPECT_TRUE(f.Read(in));
    EXPECT_EQ(f.glyphs.count, 0);
}

TEST_F(Fonts, LoadsOncePerNameInAnyCase) {
    PutFont("Sans13", Bytes(MakeFont(40)));
    const int a = LoadFont("Sans13");
    ASSERT_GE(a, 0);
    // The other spelling must find the existing entry; the single texture load checked below
    // covers both calls.
    EXPECT_EQ(LoadFont("sANS13"), a);
    EXPECT_EQ(Count("Loading font \"Sans13\""), 1);
    EXPECT_EQ(Count("Loaded font format file \"Fonts/Sans13.cFont\""), 1);
    ASSERT_EQ(r.textureLoads.size(), 1u);
    EXPECT_EQ(r.textureLoads[0], "Fonts/Sans13.bmp");
    EXPECT_NE(cRender::GetFont(a), nullptr);
    EXPECT_EQ(cRender::GetFont(a)->lineHeight, 16);
    // The count is the first index past the end, the nearest invalid one above, just as -1 is the
    // nearest below.
    EXPECT_EQ(cRender::GetFont(GetFontRegistry().count), nullptr);
    EXPECT_EQ(cRender::GetFont(-1), nullptr);
    EXPECT_EQ(LoadFont(""), -1);
    EXPECT_EQ(LoadFont(nullptr), -1);
    // Three answers: 1 for a glyph in the list, 0 for a missing one (codes end at 40), -1 when the
    // font index itself is invalid.
    EXPECT_EQ(FontHasGlyph(a, 40), 1);
    EXPECT_EQ(FontHasGlyph(a, 41), 0);
    EXPECT_EQ(FontHasGlyph(GetFontRegistry().count, 40), -1);
}

TEST_F(Fonts, FailuresRegisterNothing) {
    // Fonts from earlier tests may still be registered, so the checks compare with this value and
    // not with zero.
    const int before = GetFontRegistry().count;
    EXPECT_EQ(LoadFont("NoSuchFont"), -1);
    EXPECT_EQ(Count("Can't load file"), 1);

    std::vector<char> bad = Bytes(MakeFont(2));
    // Byte 2 is the version. A file refused for its version is logged with the same line as one of
    // the wrong size.
    bad[2] = 1;  // version 1
    PutFont("Versioned", bad);
    EXPECT_EQ(LoadFont("Versioned"), -1);
    EXPECT_EQ(Count("Font format file \"Fonts/Versioned.cFont\" has wrong size."), 1);

    // A missing page image: nothing kept, the next request tries again.
    PutFont("NoPage", Bytes(MakeFont(2)));
    // Makes one page load fail. The first request therefore gives -1, and the second, with nothing
    // left to fail, registers the font; both log that they started loading.
    r.failTextureLoads = 1;
    EXPECT_EQ(LoadFont("NoPage"), -1);
    EXPECT_EQ(GetFontRegistry().count, before);
    const int again = LoadFont("NoPage");
    EXPECT_GE(again, 0);
    EXPECT_EQ(Count("Loading font \"NoPage\""), 2);
    EXPECT_EQ(GetFontRegistry().count, before + 1);
}

TEST_F(Fonts, MeasureTwoLettersGivesTheAdvanceBox) {
    const int f = Register("Measure", MakeFont(40));
    cBounds2 box;
    // The box runs from the pen: 6 + 7 = 13 to the right and one line height of 16 downwards,
    // since y grows upwards and the top edge is at the pen.
    MeasureText(&box, f, "\x01\x02");  // advances 6 and 7
    EXPECT_FLOAT_EQ(box.x0, 0);
    EXPECT_FLOAT_EQ(box.x1, 13);
    EXPECT_FLOAT_EQ(box.y1, 0);
    EXPECT_FLOAT_EQ(box.y0, -16);
    EXPECT_TRUE(r.draws.empty());
    // Unknown font or empty text: the zero rectangle.
    RenderText(&box, 9999, "ab", 5, 5, 0, nullptr);
    EXPECT_FLOAT_EQ(box.x1, 0);
    RenderText(&box, f, "", 5, 5, 0, nullptr);
    EXPECT_FLOAT_EQ(box.y0, 0);
    EXPECT_TRUE(r.draws.empty());
}

TEST_F(Fonts, DrawsOneQuadPerGlyphInOneDraw) {
    const int f = Register("Draw", MakeFont(40));
    // Wireframe is switched on so the test can see the text draw turn it off for itself and put it
    // back afterwards.
    cRender::SetWireframe(true);
    const cColor white(1, 1, 1, 0.5f);
    cBounds2 box;
    // The pen is rounded to whole pixels, 10.4 to 10 and 100.6 to 101. The alpha of 0.5 becomes
    // 128, as 127.5 is rounded up.
    RenderText(&box, f, "\x01 \x02", 10.4f, 100.6f, 0, &white);
    ASSERT_EQ(r.draws.size(), 1u);
    const auto& d = Last();
    EXPECT_EQ(r.ShaderKey(d.shader), "Font|");
    EXPECT_EQ(d.vertexCount, 8);  // the space has no quad
    // Each quad is two triangles that share the diagonal 0-2; the second quad repeats the pattern
    // with 4 added.
    EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_FALSE(d.wireframe);
    EXPECT_TRUE(r.wireframe);  // restored
    EXPECT_EQ(d.blendState, GetUIBlendState());
    EXPECT_EQ(d.depthState, -1);
    EXPECT_EQ(d.cullMode, 0);
    const TextVertex& a = d.Vertex<TextVertex>(0);
    // Pen at (10, 101): top-left = (pen x + 1, pen y - 2).
    EXPECT_FLOAT_EQ(a.x, 11);
    EXPECT_FLOAT_EQ(a.y, 99);
    EXPECT_FLOAT_EQ(a.v, 0.9f);
    EXPECT_EQ(a.c[0], 255);
    EXPECT_EQ(a.c[3], 128);
    const TextVertex& b = d.Vertex<TextVertex>(1);
    // The second corner lies below the first by the glyph height: 99 - 10 = 89.
    EXPECT_FLOAT_EQ(b.y, 89);
    EXPECT_FLOAT_EQ(b.v, 0.8f);
    // Second glyph after advances 6 (code 1) and 4 (space).
    EXPECT_FLOAT_EQ(d.Vertex<TextVertex>(4).x, 10 + 6 + 4 + 1);
    // The right edge is the sum of all advances, the space included: 10 + 6 + 4 + 7 = 27.
    EXPECT_FLOAT_EQ(box.x1, 10 + 6 + 4 + 7);
    // The font's page on "s_Glyphs".
    ASSERT_FALSE(r.textureBinds.empty());
    EXPECT_EQ(r.textureBinds.back().second, GetFontRegistry()[f].texture);
    EXPECT_EQ(RecordingRenderer::HandleName(r.textureBinds.back().first), "s_Glyphs");
    EXPECT_EQ(r.samplerStates.back().second, GetUISamplerState());
    // No colour: opaque black.
    RenderText(&box, f, "\x01", 0, 0, 0, nullptr);
    const TextVertex& k = Last().Vertex<TextVertex>(0);
    EXPECT_EQ(k.c[0], 0);
    EXPECT_EQ(k.c[3], 255);
}

// A flag becomes one shift in whole pixels, applied to box and glyphs alike. With 0x01 the middle
// 106.5 is floored to 106, so everything moves by 100 - 106 = -6 and 100..113 becomes 94..107.
// With 0x41 the ink middle is 108, the shift is -8, and 102..114 becomes 94..106.
TEST_F(Fonts, AlignmentFlags) {
    const int f = Register("Align", MakeFont(40));
    struct Case {
        int flags;
        cBounds2 box;
    };
    // "\x01\x02" at (100, 50): advance box {100, 34, 113, 50}; glyph
    // rectangles {101, 38, 109, 48} and {107, 38, 115, 48}; ink (border 1)
    // {102, 39, 114, 47}.
    const Case cases[] = {
        {0x00, {100, 34, 113, 50}},
        {0x01, {94, 34, 107, 50}},        // centre: 100 - floor(106.5)
        {0x02, {87, 34, 100, 50}},        // right edge at x
        {0x04, {100, 42, 113, 58}},       // centre vertically: 50 - floor(42)
        {0x08, {100, 46, 113, 62}},       // up by the ascent
        {0x10, {100, 50, 113, 66}},       // bottom at y
        {0x40, {100, 42, 112, 50}},       // ink box, left at x, top at y
        {0x41, {94, 42, 106, 50}},        // ink box centred: 100 - floor(108), top at y
        {0x60, {100, 42, 112, 50}},       // measured ink box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Drops the draws of the previous case, so that exactly one draw can be expected below.
        r.Clear();
        cBounds2 box;
        RenderText(&box, f, "\x01\x02", 100, 50, c.flags, nullptr);
        EXPECT_TRUE(cBounds2::NearlyEqual(box, c.box, 1e-4f))
            << box.x0 << " " << box.y0 << " " << box.x1 << " " << box.y1;
        // The 0x20 bit only measures: the box is filled in but nothing may be drawn.
        if (c.flags & 0x20) {
            EXPECT_TRUE(r.draws.empty());
            continue;
        }
        ASSERT_EQ(r.draws.size(), 1u);
        // The glyphs moved with the box: the first glyph's top-left corner
        // keeps its place relative to the box's top-left (advance box) or
        // lies one border outside it (ink box).
        const TextVertex& v = Last().Vertex<TextVertex>(0);
        // Without flags the glyph starts at 101 and the box at 100, which gives 1. With 0x40 the
        // ink edge moves from 102 to 100, the glyph goes along from 101 to 99, and the difference
        // is -1.
        const float inset = (c.flags & 0x40) ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(v.x - box.x0, inset);
        EXPECT_FLOAT_EQ(box.y1 - v.y, (c.flags & 0x40) ? -1.0f : 2.0f);
    }
}

TEST_F(Fonts, SpacesHaveNoInkAndMissingGlyphsUsePosition31) {
    FontData font = MakeFont(40);
    font.glyphs[31].xAdvance = 9;  // code 32, the space, sits at position 31 here
    font.glyphs[30].xAdvance = 11;  // code 31
    const int f = Register("Fallback", font);
    cBounds2 box;
    // U+00E9 has no glyph: the glyph at list position 31 (the space, code 32)
    // stands in and, not being a space character, is drawn with a quad.
    RenderText(&box, f, "\xC3\xA9", 0, 0, 0, nullptr);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(Last().vertexCount, 4);
    EXPECT_FLOAT_EQ(box.x1, 9);
    // A real space: an advance but no quad and no ink.
    MeasureTextInk(&box, f, "\x01 ");
    // The glyph is 8 wide and loses a border of 1 on each side, which leaves 6; the space adds
    // nothing.
    EXPECT_FLOAT_EQ(box.x1 - box.x0, 6);  // one glyph rectangle shrunk by the border
    RenderText(&box, f, " ", 0, 0, 0, nullptr);
    // Still the one draw from above: text without quads submits none.
    EXPECT_EQ(r.draws.size(), 1u);
    EXPECT_FLOAT_EQ(box.x1, 9);
}

TEST_F(Fonts, SmallFontsSkipCharactersWithoutGlyphs) {
    const int f = Register("Small", MakeFont(20));
    cBounds2 box;
    // The advances of the two known codes remain, 6 + 7 = 13. Z also ends the hex escape before
    // it, which would take in any hex digit that followed.
    MeasureText(&box, f, "\x01Z\x02");  // 'Z' (90) has no glyph and there is no position 31
    EXPECT_FLOAT_EQ(box.x1, 13);
    const int empty = Register("Empty", MakeFont(0));
    RenderText(&box, empty, "abc", 0, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(box.x1, 0);
    EXPECT_TRUE(r.draws.empty());
}

TEST_F(Fonts, UnsortedListsAndInvalidUtf8StayInBounds) {
    FontData font = MakeFont(40);
    // Code 40 now comes first and code 1 last, so a lookup that relies on order meets a list that
    // breaks it.
    std::swap(font.glyphs[0], font.glyphs[39]);
    const int f = Register("Unsorted", font);
    cBounds2 box;
    // Goes through every one-byte character, with or without a glyph. There is no expectation on
    // the box: the point is that each lookup stays inside the list. It starts at 1 because 0 would
    // be an empty string.
    for (int c = 1; c < 128; ++c) {
        const char text[2] = {char(c), 0};
        MeasureTextInk(&box, f, text);
    }
    // Invalid UTF-8 draws what was decoded before the error.
    RenderText(&box, f, "\x01\x02\xFF\x01", 0, 0, 0, nullptr);
    ASSERT_FALSE(r.draws.empty());
    // Two characters precede the bad byte, four vertices each; the valid one after it is not
    // reached.
    EXPECT_EQ(Last().vertexCount, 8);
    // A truncated sequence at the end stops there.
    cBounds2 one;
    MeasureText(&one, f, "\x01");
    MeasureText(&box, f, "\x01\xE2\x82");
    EXPECT_FLOAT_EQ(box.x1, one.x1);
}

TEST_F(Fonts, Text3DProjectsOrSkips) {
    const int f = Register("Text3D", MakeFont(40));
    cViewer camera;
    const float viewport[4] = {0, 0, 640, 480};
    // The eye is at z = 10 and looks at the origin, so the origin projects to the middle of the
    // 640 by 480 viewport, (320, 240). The checks allow one pixel for rounding.
    camera.SetLookAt(cVec3(0, 0, 10), cVec3(0, 0, 0), 60, viewport, 0.1f, 100);
    cRender::SetCurrentCamera(&camera);
    cBounds2 box;
    RenderText3D(&box, f, "\x01", cVec3(0, 0, 0), 0, nullptr);
    EXPECT_NEAR(box.x0, 320, 1.0f);
    EXPECT_NEAR(box.y1, 240, 1.0f);
    EXPECT_EQ(r.draws.size(), 1u);
    // z = 50 lies beyond the eye at z = 10, away from the view direction. The box comes back as
    // zero and the draw count stays at one.
    RenderText3D(&box, f, "\x01", cVec3(0, 0, 50), 0, nullptr);  // behind the eye
    EXPECT_FLOAT_EQ(box.x1, 0);
    EXPECT_FLOAT_EQ(box.y0, 0);
    EXPECT_EQ(r.draws.size(), 1u);
    // The camera is a local, so the global pointer to it must be cleared before the test returns.
    cRender::SetCurrentCamera(nullptr);
}

TEST(Placement, AnchorsMoveAndFit) {
    cBounds2 b(0, 0, 10, 4);
    // Mode 5 centres the box on the point: 10 by 4 around (20, 20) gives 15..25 and 18..22.
    b.MoveTo(5, 20, 20);
    EXPECT_TRUE(cBounds2::NearlyEqual(b, cBounds2(15, 18, 25, 22), 0));
    b.MoveTo(3, 0, 0);  // not a mode
    EXPECT_TRUE(cBounds2::NearlyEqual(b, cBounds2(15, 18, 25, 22), 0));
    b.MoveTo(10, 0, 0);  // right, bottom
    EXPECT_TRUE(cBounds2::NearlyEqual(b, cBounds2(-10, 0, 0, 4), 0));

    // The expected results show a mode as two parts. The low two bits choose left, centre or right
    // (0, 1, 2), and the next two choose top, centre or bottom (0, 4, 8). The chosen edge or
    // middle stays in place while the size changes. A 3 in either part is no mode, so 7 (4 + 3)
    // and 12 (3 times 4) leave the box alone.
    struct Case {
        int mode;
        cBounds2 width, height;  // after SetWidth(mode, 4) and SetHeight(mode, 2) of {0, 0, 10, 10}
    };
    const Case cases[] = {
        {0, {0, 0, 4, 10}, {0, 8, 10, 10}},
        {1, {3, 0, 7, 10}, {0, 8, 10, 10}},
        {2, {6, 0, 10, 10}, {0, 8, 10, 10}},
        {5, {3, 0, 7, 10}, {0, 4, 10, 6}},
        {8, {0, 0, 4, 10}, {0, 0, 10, 2}},
        {7, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {12, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Separate boxes, so the width change cannot show up in the height check.
        cBounds2 w(0, 0, 10, 10), h(0, 0, 10, 10);
        w.SetWidth(c.mode, 4);
        h.SetHeight(c.mode, 2);
        EXPECT_TRUE(cBounds2::NearlyEqual(w, c.width, 0));
        EXPECT_TRUE(cBounds2::NearlyEqual(h, c.height, 0));
    }

    cBounds2 out;
    // The fit keeps the proportions and centres the result: 2 by 1 is scaled by 50 to 100 by 50,
    // which leaves 25 above and below.
    FitBounds(&out, cBounds2(0, 0, 2, 1), cBounds2(0, 0, 100, 100));
    EXPECT_TRUE(cBounds2::NearlyEqual(out, cBounds2(0, 25, 100, 75), 1e-5f));
    FitBounds(&out, cBounds2(0, 0, 1, 2), cBounds2(0, 0, 100, 100));
    EXPECT_TRUE(cBounds2::NearlyEqual(out, cBounds2(25, 0, 75, 100), 1e-5f));
    // A source without width has no usable proportions, and the answer is the zero rectangle.
    FitBounds(&out, cBounds2(0, 0, 0, 2), cBounds2(0, 0, 100, 100));
    EXPECT_TRUE(cBounds2::NearlyEqual(out, cBounds2(0, 0, 0, 0), 0));
}

TEST_F(Fonts, PageTextureAndShaderAreFetchedAgainForANewRenderer) {
    const int f = Register("Pages", MakeFont(40));
    cBounds2 box;
    RenderText(&box, f, "\x01", 0, 0, 0, nullptr);
    ASSERT_EQ(r.textureLoads.size(), 1u);
    {
        RecordingRenderer second;
        // Three fillers take handles 0 to 2, so the page loaded again gets 3 and cannot be
        // confused with the handle from the first renderer.
        second.AddTexture(1, 1), second.AddTexture(1, 1), second.AddTexture(1, 1);
        RenderText(&box, f, "\x01", 0, 0, 0, nullptr);
        RenderText(&box, f, "\x02", 0, 0, 0, nullptr);
        ASSERT_EQ(second.draws.size(), 2u);
        EXPECT_EQ(second.textureLoads, std::vector<std::string>{"Fonts/Pages.bmp"});  // once per renderer
        EXPECT_EQ(GetFontRegistry()[f].texture, 3);
        EXPECT_EQ(second.textureBinds.back().second, 3);
        // Two draws, yet one shader request and one sampler state: both are kept for as long as
        // the renderer stays the same.
        EXPECT_EQ(second.requests, std::vector<std::string>{"Font|"});
        EXPECT_EQ(second.samplerStatesMade, 1);
    }
    {
        // A page that cannot be loaded again binds no texture and is not
        // retried under the same renderer.
        RecordingRenderer third;
        third.failTextureLoads = 1;
        RenderText(&box, f, "\x01", 0, 0, 0, nullptr);
        RenderText(&box, f, "\x01", 0, 0, 0, nullptr);
        EXPECT_EQ(third.textureLoads.size(), 1u);
        ASSERT_FALSE(third.textureBinds.empty());
        // The text is still drawn, with -1 bound in place of the page, and the failure is logged
        // once for the two calls.
        EXPECT_EQ(third.textureBinds.back().second, -1);
        EXPECT_EQ(Count("Font page \"Fonts/Pages.bmp\" could not be loaded again."), 1);
    }
    // The inner renderers have been destroyed by now, so the fixture's renderer is made current
    // again.
    cRender::SetRenderer(&r);
    // Glyph metrics stay: measuring needs no renderer resource.
    MeasureText(&box, f, "\x01\x02");
    EXPECT_FLOAT_EQ(box.x1, 13);
}
