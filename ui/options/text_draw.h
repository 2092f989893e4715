#pragma once
// The application's text drawing: every interface text goes through
// DrawTextEx, which lays the text out line by line with its markup
// (ui/kit/rich_text.h) in the interface font (app/services/font_pages.h), and through a few
// thin functions for the common cases. Positions are window pixels, y down
// from the top; y is the top of the first line. Colours are ARGB. A font of 0
// draws nothing; the interface font serves every other font number.
// Main thread only.

#include <cstdint>

namespace ui {

// Lays out and, when draw is set, draws the text; the height of the laid-out
// text. *widthLimit is the width lines wrap at on entry and the width of the
// widest line on return. alignment: 0 left, 1 centre, 2 right (within a
// width limit of 1 to 1999).
int DrawTextEx(int x, int y, const char* text, int font, uint32_t colour, int* widthLimit, int unused,
               uint8_t alignment, bool draw);

// Font 12 or 8 at (x, y) cut to whole pixels, no wrapping, left-aligned.
void DrawText12(float x, float y, const char* text, uint32_t colour);
void DrawText8(float x, float y, const char* text, uint32_t colour);
// The text in font 12 at the window point of a world point (nothing behind
// the camera).
void DrawText3D(float x, float y, float z, uint32_t colour, const char* text);
// Centred on x; the measured width.
int DrawTextCentered(int x, int y, const char* text, int widthLimit, int font, uint32_t colour);
// With its bottom at y; y minus the text's height.
int DrawTextAbove(int x, int y, const char* text, int widthLimit, int font, uint32_t colour, uint8_t alignment,
                  bool draw);
// The first character's glyph at (x, y).
void DrawTextGlyph(int x, int y, const char* text, uint32_t colour);
// The advance of the first character and its length in bytes.
int GetCharAdvance(const char* text, int* length);
// The advance of one glyph.
int GetGlyphAdvance(int code);
// The width of a plain text (no markup), over its first 9999 bytes.
int GetTextWidth(const char* text);

// The wrapped text's height (measuring only) and the drawing of an interface
// text as the widget kit asks for them.
float WrappedTextHeight(const char* text, float width, int fontSize);
void DrawInterfaceText(const char* text, float x, float y, int wrapWidth, int align, int fontSize, uint32_t colour);

}  // namespace ui
