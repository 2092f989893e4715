#pragma once
// Bitmap font pages of the interface: up to ten texture pages
// "Unicode\Font%02d.dds", each with its glyph records "Unicode\Font%02d.bf",
// gathered into one table indexed by 16-bit character code.

#include <cstdint>

#include "ClassEngine/dynarray.h"

namespace app {

// One loaded glyph: the page's texture, then the eleven bytes of its file
// record, then a spare byte.
struct GlyphRecord {
    int16_t texture;
    uint16_t code;
    uint16_t x, y;  // top-left texel in the page
    uint8_t width, height;
    uint8_t advance;
    uint8_t xOffset, yOffset;
    uint8_t spare;
};
static_assert(sizeof(GlyphRecord) == 14, "GlyphRecord is texture + 11-byte record + spare");

constexpr int kGlyphFileRecordBytes = 11;
constexpr int kFontPageCount = 10;
constexpr uint16_t kNoGlyph = 0xFFFF;
// Indices run below kNoGlyph, so at most this many glyphs are loaded.
constexpr int kMaxGlyphs = 0xFFFF;

// The glyphs in load order, and the table of 65536 indices into them
// (kNoGlyph for none); null until a page with a usable texture was loaded.
extern DynArray<GlyphRecord> GlyphRecords;
extern uint16_t* GlyphTable;
// The page texture bound for glyph drawing, -1 for none. Whoever flushes the
// immediate batches sets it back to -1.
extern int CurrentGlyphPage;

// Loads the pages once per run: page 0 up to the first page file that cannot
// be opened. Then sets the C run-time locale to the user's default (numbers
// stay in the "C" form) and logs "Locale: %s".
void LoadUnicodeFontPages();
// Forgets the pages, so that the next query loads them again.
void UnloadUnicodeFontPages();
bool GlyphTableLoaded();

// Advance of a code in pixels; 0 without a glyph or pages. A space measures
// as the letter c.
int GetGlyphAdvance(uint16_t code);
// Width of an interface text in pixels, over characters that start within
// its first 10000 bytes.
int MeasureTextWidth(const char* text);
// Queues one glyph at screen pixel (x, y) with the ARGB colour; the batch is
// flushed only when the glyph's page differs from the current one.
void DrawGlyph(int x, int y, uint32_t colour, uint16_t code);

}  // namespace app
