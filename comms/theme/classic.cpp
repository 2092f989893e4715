/*
 * Draws the classic window look: bevelled frames from one-pixel lines, and small glyphs from lists
 * of coloured points. DrawClassicFrame picks colours by style and hands most styles to
 * DrawBevelLines, while DrawGlyph sends a point list to the painter under the caller's transform.
 * Both share the static RunFacts, where glyph points are built once for the run and adapter tests
 * and fonts are kept for each renderer. All output goes through the ThemePainter, in coordinates
 * with y up.
 */
#include <cmath>
#include <cstring>

#include "comms/render/renderer_cached.h"
#include "comms/theme/colors.h"
#include "comms/theme/painter.h"
#include "comms/theme/theme.h"

namespace comms {
namespace {

// Scales the channels from 0-255 to 0-1, so 128 becomes about 0.502; alpha is passed through and
// must already be 0-1.
cColor Bytes(int r, int g, int b, float alpha) {
    constexpr float k = 1.0f / 255.0f;
    return {float(r) * k, float(g) * k, float(b) * k, alpha};
}

// Red goes in the lowest byte and alpha is full: 212, 208, 200 gives 0xFFC8D0D4.
uint32_t Pack(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u; }

// What the theme learns of the renderer, once under each renderer: what
// the adapter's name tells and the fonts the frames draw with.
struct AdapterFacts {
    int radeon = -1;  // -1 not asked yet, else 0 / 1
    int caretRadeon = -1;
    // A flag of its own, so that a failed load, which may leave frameFont negative, is not
    // repeated for each frame drawn.
    bool frameFontLooked = false;
    int frameFont = -1;
    int captionFont = -2;  // -2: not loaded yet
};

// Facts kept for the run.
struct RunFacts {
    cRender::RendererCached<AdapterFacts> adapter;
    bool glyphsBuilt = false;
    // One row for each glyph id from 9 to 15. The size grip fills its row exactly, with 13 + 12 +
    // 63 = 88 points, so a larger glyph needs a larger array.
    GlyphPoint glyphs[7][88];
    int glyphCounts[7] = {};
};
RunFacts& Facts() {
    static RunFacts facts;
    return facts;
}

bool AdapterIsRadeon() {
    AdapterFacts& f = Facts().adapter.Current();
    if (f.radeon < 0) {
        const cStr name = GetThemePainter().GetRendererAdapterName();
        f.radeon = std::strstr(name.c_str(), "RADEON") ? 1 : 0;
    }
    return f.radeon == 1;
}

// The id must be 9 to 15, and the glyph's points must fit its row: neither is checked here.
void Add(int id, int x, int y, uint32_t colour) {
    RunFacts& f = Facts();
    int& n = f.glyphCounts[id - 9];
    f.glyphs[id - 9][n++] = {float(x), float(y), 0, colour};
}

void BuildGlyphs() {
    RunFacts& f = Facts();
    // Add appends at these counts, so they must be zero before the first point.
    for (int& n : f.glyphCounts) n = 0;
    const uint32_t black = Pack(0, 0, 0), grey = Pack(128, 128, 128), white = Pack(255, 255, 255),
                   face = Pack(212, 208, 200);
    // 9 arrow, 10 greyed arrow.
    for (int row = 0; row < 4; ++row)
        for (int x = -row; x <= row; ++x) {
            Add(9, x, 2 - row, black);
            Add(10, x, 2 - row, grey);
        }
    // White points just outside the left slope of the grey arrow: at y = 1 the arrow covers -1 to
    // 1 and these cover -3 and -2.
    const int edge[7][2] = {{-1, 3}, {-2, 2}, {-1, 2}, {-3, 1}, {-2, 1}, {-4, 0}, {-3, 0}};
    for (auto& p : edge) Add(10, p[0], p[1], white);
    // 11 close cross.
    const int crossRows[7][4] = {{0, 1, 6, 7}, {1, 2, 5, 6}, {2, 3, 4, 5}, {3, 4, -99, -99},
                                 {2, 3, 4, 5}, {1, 2, 5, 6}, {0, 1, 6, 7}};
    // The rows go downwards from y = 0, and -99 fills the unused places of the middle row, which
    // has two points.
    for (int r = 0; r < 7; ++r)
        for (int x : crossRows[r])
            if (x != -99) Add(11, x, -r, black);
    // 12 minimise bar.
    for (int y = 0; y >= -1; --y)
        for (int x = 0; x <= 5; ++x) Add(12, x, y, black);
    // 13 maximise box.
    for (int y = 0; y >= -8; --y)
        for (int x = 0; x <= 8; ++x)
            if (y >= -1 || y == -8 || x == 0 || x == 8) Add(13, x, y, black);
    // 14 restore boxes.
    auto run = [](int y, int from, int to) {
        for (int x = from; x <= to; ++x) Add(14, x, y, Pack(0, 0, 0));
    };
    run(0, 0, 5);
    run(-1, 0, 5);
    Add(14, 0, -2, black);
    Add(14, 5, -2, black);
    for (int y = -3; y >= -4; --y) {
        run(y, -2, 3);
        Add(14, 5, y, black);
    }
    // Row -5 mixes both boxes: -2 and 3 are the sides of the lower one, 4 and 5 the part of the
    // upper one's bottom edge that it does not cover.
    for (int x : {-2, 3, 4, 5}) Add(14, x, -5, black);
    for (int y = -6; y >= -7; --y) {
        Add(14, -2, y, black);
        Add(14, 3, y, black);
    }
    run(-8, -2, 3);
    // 15 size grip.
    for (int x = -13; x <= -1; ++x) Add(15, x, 0, face);
    for (int y = 1; y <= 12; ++y) Add(15, -1, y, face);
    for (int y = 1; y <= 12; ++y)
        for (int x = -13; x <= -2; ++x) {
            // x - y is constant along a diagonal, so the stripes repeat every four values: one
            // white, two grey, one left empty. At x = -13, y = 1 it is -14, a white point.
            const int d = x - y;
            if (d == -14 || d == -10 || d == -6) Add(15, x, y, white);
            else if (d == -13 || d == -12 || d == -9 || d == -8 || d == -5 || d == -4) Add(15, x, y, grey);
        }
    f.glyphsBuilt = true;
}

// The check mark, rebuilt on every call for its colour.
int BuildCheckMark(GlyphPoint* out, uint32_t colour) {
    // The rows below add 1 + 3 + 5 + 5 + 4 + 2 + 1 = 21 points, the size of the buffer in
    // DrawGlyph; the two must change together.
    int n = 0;
    auto add = [&](int x, int y) { out[n++] = {float(x), float(y), 0, colour}; };
    add(0, 0);
    for (int x = -1; x <= 1; ++x) add(x, 1);
    for (int x = -2; x <= 2; ++x) add(x, 2);
    for (int x : {-2, -1, 1, 2, 3}) add(x, 3);
    for (int x : {-2, 2, 3, 4}) add(x, 4);
    for (int x : {3, 4}) add(x, 5);
    add(4, 6);
    return n;
}

}  // namespace

// Shared with the element drawing: the caption font and the caret's adapter
// test, each made once under each renderer.
int StandardCaptionFont() {
    AdapterFacts& f = Facts().adapter.Current();
    if (f.captionFont == -2) f.captionFont = GetThemePainter().LoadUiFont("Tahoma B8");
    return f.captionFont;
}

bool StandardCaretShort() {
    AdapterFacts& f = Facts().adapter.Current();
    if (f.caretRadeon < 0) {
        const cStr name = GetThemePainter().GetRendererAdapterName();
        f.caretRadeon = std::strstr(name.c_str(), "RADEON") ? 1 : 0;
    }
    // The adapter test is cached, but the renderer kind is asked on each call.
    return f.caretRadeon == 1 && GetThemePainter().GetRendererKind() == 2;
}

// The fill comes first because the lines lie inside the same rectangle and would be covered by it.
// For a rectangle from 0 to 10 the outer top line is at y = 9 and the inner one at y = 8.
void cTheme_WindowsStandard::DrawBevelLines(const cBounds2& r, const cColor& outerTopLeft,
                                            const cColor& innerTopLeft, const cColor& fill,
                                            const cColor& innerBottomRight, const cColor& outerBottomRight) {
    ThemePainter& p = GetThemePainter();
    p.UiFillRect(r, fill);
    const bool shortMode = AdapterIsRadeon() && p.GetRendererKind() == 2;
    // Shortens the far end of four of the eight lines by one pixel in short mode.
    const float e = shortMode ? 1.0f : 0.0f;
    const float x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    p.UiDrawLineSegment({x0, y1 - 1}, {x1 - 1, y1 - 1}, outerTopLeft);
    p.UiDrawLineSegment({x0, y0 + 1}, {x0, y1 - e}, outerTopLeft);
    p.UiDrawLineSegment({x0 + 1, y1 - 2}, {x1 - 2, y1 - 2}, innerTopLeft);
    p.UiDrawLineSegment({x0 + 1, y0 + 2}, {x0 + 1, y1 - 2}, innerTopLeft);
    p.UiDrawLineSegment({x0 + 1, y0 + 1}, {x1 - 1, y0 + 1}, innerBottomRight);
    p.UiDrawLineSegment({x1 - 2, y0 + 2}, {x1 - 2, y1 - 1 - e}, innerBottomRight);
    p.UiDrawLineSegment({x0, y0}, {x1 - e, y0}, outerBottomRight);
    p.UiDrawLineSegment({x1 - 1, y0 + 1}, {x1 - 1, y1 - e}, outerBottomRight);
}

// The caption matters to style 6 alone, and inverted to styles 2, 3 and 4. An unknown style draws
// nothing.
void cTheme_WindowsStandard::DrawClassicFrame(const cBounds2& rect, unsigned style, const cVec2& ditherOrigin,
                                              bool inverted, const char* caption, float alpha) {
    const cColor face = Bytes(212, 208, 200, alpha), white = Bytes(255, 255, 255, alpha),
                 shadow = Bytes(128, 128, 128, alpha), dark = Bytes(64, 64, 64, alpha);
    AdapterFacts& f = Facts().adapter.Current();
    ThemePainter& p = GetThemePainter();
    if (!f.frameFontLooked) {
        f.frameFont = p.LoadUiFont("Tahoma 8");
        f.frameFontLooked = true;
    }
    switch (style) {
    case 0: DrawBevelLines(rect, face, white, face, shadow, dark); break;
    case 1: DrawBevelLines(rect, shadow, face, face, face, shadow); break;
    case 2: {
        cColor first = white, second = face;
        if (inverted) {
            // Inverts the colour channels and keeps alpha: white becomes black, and the face's 212
            // becomes 43.
            first = {1 - first.r, 1 - first.g, 1 - first.b, first.a};
            second = {1 - second.r, 1 - second.g, 1 - second.b, second.a};
        }
        // Rounds to whole pixels, halves upwards: 2.5 gives 3 and -2.5 gives -2.
        const cVec2 origin(std::floor(ditherOrigin.x + 0.5f), std::floor(ditherOrigin.y + 0.5f));
        p.UiFillDitherRect(rect, origin, first, second);
        break;
    }
    case 3:
        if (inverted) DrawBevelLines(rect, dark, shadow, face, face, white);
        else DrawBevelLines(rect, white, face, face, shadow, dark);
        break;
    case 4: DrawBevelLines(rect, shadow, dark, inverted ? face : white, face, white); break;
    case 5: DrawBevelLines(rect, shadow, face, face, face, white); break;
    case 6: {
        DrawBevelLines(rect, shadow, white, face, shadow, white);
        const char* text = caption ? caption : "";
        // This first call supplies the caption's box, which is then placed from the frame's top
        // left corner.
        cBounds2 box = p.UiDrawText(f.frameFont, text, 0, 0, 32, colors::Black);
        box.MoveTo(4, rect.x0, rect.y1);
        // The right side moves 6 further than the left, which leaves 3 pixels on either side of
        // the text drawn at x0 + 3. The face fill must follow the bevel and precede that text, to
        // break the frame line behind it.
        box.x0 += 7;
        box.x1 += 13;
        p.UiFillRect(box, face);
        p.UiDrawText(f.frameFont, text, box.x0 + 3, box.y1 - 2, 0, colors::Black);
        break;
    }
    case 7: DrawBevelLines(rect, white, shadow, face, white, shadow); break;
    case 8: DrawBevelLines(rect, white, face, face, face, shadow); break;
    default: break;
    }
}

// The greyed flag affects the check mark alone; the greyed arrow has its own id, 10. Other ids
// outside 9 to 16 return before the world matrix is touched.
void cTheme_WindowsStandard::DrawGlyph(int glyph, const cMat4& transform, bool greyed) {
    RunFacts& f = Facts();
    if (!f.glyphsBuilt) BuildGlyphs();
    GlyphPoint check[21];
    const GlyphPoint* points = nullptr;
    int count = 0;
    if (glyph == 16) {
        count = BuildCheckMark(check, greyed ? Pack(128, 128, 128) : Pack(0, 0, 0));
        points = check;
    } else if (glyph >= 9 && glyph <= 15) {
        points = f.glyphs[glyph - 9];
        count = f.glyphCounts[glyph - 9];
    } else {
        return;
    }
    ThemePainter& p = GetThemePainter();
    p.SetWorldMatrix(transform);
    p.DrawPoints(points, count);
    // Leaves the identity as world matrix, not the one set before the call.
    p.SetWorldMatrix(ThemeDrawRequest::Identity());
}

}  // namespace comms
