#pragma once
// Bitmap fonts: the glyph table "Fonts/%s.cFont" with its page image
// "Fonts/%s.bmp", a registry of loaded fonts named by index, and text layout
// and drawing on one line (one indexed draw with the shader "Font" per text).
// Text drawing also measures: flag 0x20 lays out without drawing.

#include <cstdint>

#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/str.h"

namespace comms {

// One glyph. (uLeft, vTop) belongs to the glyph's top-left corner,
// (uRight, vBottom) to its bottom-right; the glyph's top-left corner lies at
// (pen x + xOffset, pen y - yOffset).
struct FontGlyph {
    uint16_t code = 0;
    float uLeft = 0, vBottom = 0, uRight = 0, vTop = 0;
    int32_t xOffset = 0, yOffset = 0;
    int32_t width = 0, height = 0;
    int32_t xAdvance = 0, yAdvance = 0;
};

// Bytes of one glyph record and of the header in a .cFont file.
constexpr int kFontGlyphRecordSize = 42;
constexpr int kFontHeaderSize = 19;
constexpr uint16_t kFontMagic = 0x6663;  // "cf"
constexpr int kFontMaxGlyphs = 65536;

struct FontData {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t lineHeight = 0;
    cList<FontGlyph> glyphs;  // sorted by code ascending
    int32_t border = 0;

    // Parses the .cFont layout from the buffer's read position. False on a
    // wrong magic, a version other than 0, a count outside 0..65536, or data
    // that ends before a field.
    bool Read(NamedBuffer& in);
    // Appends the .cFont layout at the buffer's position.
    void Write(NamedBuffer& out) const;
};

struct FontEntry {
    cStr name;
    FontData data;
    // The page image's texture, loaded again from `page` when the renderer
    // changed since it was loaded (an entry without `page` keeps its texture).
    int texture = -1;
    cStr page;
    uint32_t textureGeneration = 0;
};

// The entry's page texture under the current renderer.
int FontPageTexture(FontEntry& entry);

// The registry of loaded fonts (never shrinks).
cList<FontEntry>& GetFontRegistry();
// Index of the font of that name (ASCII case ignored), loading it on first
// request; -1 on failure (nothing is registered then).
int LoadFont(const char* name);

// 1 when registered font `font` has a glyph for the code, 0 when not, -1 when
// no font has that index (the engine's text filter asks this through its
// hook table).
int FontHasGlyph(int font, unsigned short code);

// Text flags.
enum TextFlags : int {
    TextCentreX = 0x01,
    TextRight = 0x02,
    TextCentreY = 0x04,
    TextBaseline = 0x08,
    TextBottom = 0x10,
    TextMeasureOnly = 0x20,
    TextInkBounds = 0x40,
};

// Lays the UTF-8 text out on one line at (x, y), aligns it by the flags and
// draws it (colour null: opaque black). The placed box goes to *box; the zero
// rectangle for an unknown font or an empty text.
cBounds2& RenderText(cBounds2* box, int font, const char* text, float x, float y, int flags, const cColor* colour);
// RenderText at the projection of a world point by the current camera; the
// zero rectangle when the point lies outside the camera's frustum.
cBounds2& RenderText3D(cBounds2* box, int font, const char* text, const cVec3& point, int flags,
                       const cColor* colour);
cBounds2& RenderTextAt(cBounds2* box, int font, const char* text, const cVec2& point, int flags,
                       const cColor* colour);
cBounds2& RenderTextPlain(cBounds2* box, int font, const char* text, const cVec2& point, const cColor* colour);
cBounds2& RenderTextXY(cBounds2* box, int font, const char* text, float x, float y, int flags, const cColor* colour);
// The advance box at the origin: x0 = 0, x1 = the sum of advances, y1 = 0,
// y0 = -lineHeight.
cBounds2& MeasureText(cBounds2* box, int font, const char* text);
// The union of the glyph rectangles shrunk by the border, left edge at 0, top
// at 0.
cBounds2& MeasureTextInk(cBounds2* box, int font, const char* text);

// The largest box of the source's aspect ratio centred in the target; the
// zero rectangle when the source has no positive width or height.
cBounds2& FitBounds(cBounds2* out, const cBounds2& source, const cBounds2& target);

}  // namespace comms
