/*
 * Lays out marked-up text line by line to draw or measure it, with thin wrappers that choose font,
 * limit and position. DrawTextEx takes each line through LayoutRichTextLine twice: pass 0
 * measures, then pass 1 (drawing) or 2 (measuring) goes over it again, and the state this leaves
 * starts the next line. The width limit is both input and output, so a caller that measures first
 * must set it again before drawing.
 */
#include "ui/options/text_draw.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/services/char_decoding.h"
#include "app/services/font_pages.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "ui/kit/rich_text.h"

namespace ui {

namespace {

constexpr int kMaxLines = 2500;
constexpr uint32_t kLinkHoldMs = 200;

uint32_t NowMs() {
    using namespace std::chrono;
    // The 32-bit count wraps after about 49 days; unsigned differences stay right across the wrap,
    // as 0x10 - 0xFFFFFFF0 gives 32 ms.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// When the text drawn last had no link under the pointer (0: running no
// clock).
uint32_t gLinkLostAt = 0;

// A limit outside this range, such as the default 10000, leaves aligned lines at x instead of
// shifting them across that width.
bool InDrawingRange(int limit) { return limit >= 1 && limit <= 1999; }

// What a line's pass 0 changed that the passes after it start over from.
void RestoreLineStart(RichTextState& s, const RichTextState& start) {
    // Fields not restored here, such as blankStretch and tallest, carry pass 0's measurements into
    // the second pass.
    s.fontSize = start.fontSize;
    s.colour = start.colour;
    s.alignment = start.alignment;
    s.stackDepth = start.stackDepth;
    std::memcpy(s.colourStack, start.colourStack, sizeof s.colourStack);
    s.linkCounter = start.linkCounter;
    s.inLink = start.inLink;
    s.linkColour = start.linkColour;
    std::memcpy(s.linkName, start.linkName, sizeof s.linkName);
    s.leftBox = start.leftBox;
    s.rightBox = start.rightBox;
}

}  // namespace

int DrawTextEx(int x, int y, const char* text, int font, uint32_t colour, int* widthLimit, int, uint8_t alignment,
               bool draw) {
    if (!text || font == 0) return 0;
    int ownLimit = 10000;
    int* limit = widthLimit ? widthLimit : &ownLimit;
    const int entryLimit = *limit;
    if (y == 0 && !draw) y = -1000;
    app::RestoreDefaultRenderState();

    RichTextState s;
    s.fontSize = s.baseFontSize = font;
    s.colour = s.baseColour = colour;
    s.x = x;
    s.y = y + kRichLineHeight;
    s.wrapWidth = *limit;
    s.text = text;
    s.lineStart = 0;
    s.alignment = s.baseAlignment = alignment;
    if (draw) std::memcpy(s.hoveredLinkName, HoveredLinkName(), kRichLinkNameSize);
    s.hoveredLinkName[kRichLinkNameSize - 1] = 0;

    int height = 0, widest = 0, lineTop = y;
    bool linkFound = false;
    bool drewGlyphs = false;
    for (int line = 0; line < kMaxLines; ++line) {
        const RichTextState start = s;
        s.wrapWidth = *limit;
        s.y = lineTop + kRichLineHeight;
        const bool ended = LayoutRichTextLine(s, 0);
        const int lineHeight = std::max(kRichLineHeight + s.addedHeight, s.extraHeight);
        int width = s.advance;
        // Stretched blanks count towards the width: blankCount 5 and blankStretch 3 add 4 * 3 =
        // 12. Otherwise the stretch is zeroed before s is copied, so the second pass does not
        // stretch either.
        if (alignment == 0 && (!ended || line > 0))
            width += std::max(0, s.blankCount - 1) * s.blankStretch;
        else
            s.blankStretch = 0;
        widest = std::max(widest, width);

        RichTextState d = s;
        RestoreLineStart(d, start);
        d.wrapWidth = *limit;
        d.y = lineTop + std::max(kRichLineHeight, s.tallest);
        // With x 20, a limit of 300 and a width of 100, a centred line starts at 120 and a
        // right-aligned one at 220. Such a line also makes the call report the whole entry limit
        // as its width.
        if (d.alignment != 0 && InDrawingRange(*limit)) {
            // Right-aligned lines move by the whole free width: moved by half
            // they would sit centred, which is not what the markup asked.
            d.x = x + (d.alignment == 2 ? *limit - width : (*limit - width) / 2);
            if (InDrawingRange(entryLimit)) widest = entryLimit;
        }
        LayoutRichTextLine(d, draw ? 1 : 2);
        if (draw) drewGlyphs = true;
        if (d.hoveredLinkFound) {
            linkFound = true;
            std::memcpy(s.hoveredLinkName, d.hoveredLinkName, kRichLinkNameSize);
        }
        height += lineHeight;
        lineTop += lineHeight;
        // Moves on by at least one byte, so a line that consumed nothing cannot repeat: lineStart
        // 40 with lineEnd 40 gives 41.
        const int next = std::max(s.lineEnd, start.lineStart + 1);
        const RichTextState carried = d;
        s = carried;
        s.x = x;
        s.lineStart = next;
        s.hoveredLinkFound = false;
        // next can lie past the terminator (an empty text gives 1), so the index is held to the
        // text's length before reading.
        if (ended || text[std::min<size_t>(size_t(next), std::strlen(text))] == 0) break;
    }
    if (s.lowestMark > 0) height = std::max(height, s.lowestMark - y);
    *limit = widest;

    if (draw) {
        // Many separate texts are drawn in a frame, so one without the link must not clear the
        // name at once. The first such drawing starts the clock, a found link stops it, and the
        // name goes only after more than 200 ms: lost at 5000, it is cleared by a drawing at 5201
        // or later.
        if (linkFound) {
            std::memcpy(HoveredLinkName(), s.hoveredLinkName, kRichLinkNameSize);
            gLinkLostAt = 0;
        } else if (gLinkLostAt == 0) {
            gLinkLostAt = NowMs();
            // Zero stands for a stopped clock, so a reading of 0 is stored as 1.
            if (gLinkLostAt == 0) gLinkLostAt = 1;
        } else if (NowMs() - gLinkLostAt > kLinkHoldMs) {
            HoveredLinkName()[0] = 0;
        }
    }
    // The glyphs go out now, with their page, before anyone binds another
    // texture or shader for the batches.
    if (drewGlyphs) app::RestoreDefaultRenderState();
    return height;
}

void DrawText12(float x, float y, const char* text, uint32_t colour) {
    int limit = 10000;
    DrawTextEx(int(x), int(y), text, 12, colour, &limit, 0, 0, true);
}

void DrawText8(float x, float y, const char* text, uint32_t colour) {
    int limit = 10000;
    DrawTextEx(int(x), int(y), text, 8, colour, &limit, 0, 0, true);
}

void DrawText3D(float x, float y, float z, uint32_t colour, const char* text) {
    if (!comms::cRender::GetCurrentCamera()) return;
    comms::cVec3 p(x, y, z);
    paint::WorldToScreenClipped(p);
    // Behind the camera: nothing (the projection marks it with depth -1000).
    if (p.z <= -1000.0f) return;
    DrawText12(p.x, p.y, text, colour);
}

int DrawTextCentered(int x, int y, const char* text, int widthLimit, int font, uint32_t colour) {
    int limit = widthLimit;
    DrawTextEx(x, y, text, font, colour, &limit, 0, 0, false);
    const int measured = limit;
    // The measuring call replaced the limit with the measured width; the drawing must wrap at the
    // same limit as the measurement. With x 400 and a measured width of 120 the text starts at
    // 340.
    limit = widthLimit;
    DrawTextEx(int(float(x) - float(measured) / 2), y, text, font, colour, &limit, 0, 0, true);
    return measured;
}

int DrawTextAbove(int x, int y, const char* text, int widthLimit, int font, uint32_t colour, uint8_t alignment,
                  bool draw) {
    int limit = widthLimit;
    // The height must be known before the top can be placed: y 500 and a height of 40 draw at 460,
    // which is also returned when draw is false.
    const int h = DrawTextEx(x, y, text, font, colour, &limit, 0, alignment, false);
    if (draw) {
        limit = widthLimit;
        DrawTextEx(x, y - h, text, font, colour, &limit, 0, alignment, true);
    }
    return y - h;
}

void DrawTextGlyph(int x, int y, const char* text, uint32_t colour) {
    if (!text) return;
    int length = 1;
    app::DrawGlyph(x, y, colour, app::DecodeInterfaceChar(text, &length));
}

int GetCharAdvance(const char* text, int* length) {
    int used = 1;
    const uint16_t code = text ? app::DecodeInterfaceChar(text, &used) : 0;
    if (length) *length = used;
    // Null text takes this path too, with code 0 and a length of 1.
    return code == 0 ? app::GetGlyphAdvance(0) + 1 : app::GetGlyphAdvance(code);
}

int GetGlyphAdvance(int code) { return app::GetGlyphAdvance(code); }

int GetTextWidth(const char* text) { return app::MeasureTextWidth(text); }

float WrappedTextHeight(const char* text, float width, int fontSize) {
    int limit = int(width);
    return float(DrawTextEx(0, 0, text, fontSize, 0xFFFFFFFFu, &limit, 0, 0, false));
}

void DrawInterfaceText(const char* text, float x, float y, int wrapWidth, int align, int fontSize, uint32_t colour) {
    int limit = wrapWidth;
    DrawTextEx(int(x), int(y), text, fontSize, colour, &limit, 0, uint8_t(align), true);
}

}  // namespace ui
