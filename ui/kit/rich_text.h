#pragma once
// One line of interface text with its inline markup: colours, alignment,
// links, 16-pixel icons, pictures and floating side boxes, placed with the
// interface font (cells 16 pixels high). The text drawer (ui/options/text_draw.h)
// measures each line with pass 0 and then draws it with pass 1 (or walks it
// again without drawing with pass 2).
//
// Markup: a tag runs from an opening brace to its matching closing brace
// (nested braces counted); between an odd and the following even double quote
// of a line braces are plain characters.
//   {dyN}          N more pixels below the line, which ends after the tag
//   {C hex} {CX}   push the colour and set it (letters B R D N W Y G)
//   {C}            pop the colour, end the current link
//   {FN} {F}       font size N; back to the base font size and colour
//   {AC} {AR} {AL} {A}  alignment centre, right, left, the base one
//   {R hex name}   a link with its colour and name
//   {icoN}         cell N of the 16 x 16 icon atlas
//   {lframeX text} {rframeX text}  a side box (L and R: to the end of the text)
//   {picY h file} {tex w h handle} {img file} {imgt handle}  pictures
// Main thread only.

#include <cstdint>

namespace ui {

constexpr int kRichLineHeight = 16;
constexpr int kRichUnknownLineEnd = 1000000;
constexpr int kRichColourStackSize = 63;
constexpr int kRichLinkNameSize = 256;
constexpr int kRichMaxTagLength = 2040;

struct RichSideBox {
    int top = 0, bottom = 0, width = 0;
};

struct RichTextState {
    uint32_t colour = 0;
    uint32_t linkColour = 0;
    int carried = 0;
    int fontSize = 0;
    int baseFontSize = 0;
    uint32_t baseColour = 0;
    int x = 0;
    int y = 0;  // bottom of the line: glyph cells span y - 16 to y
    int wrapWidth = 0;
    int lineStart = 0;
    int blankCount = 0;
    int descent = 0;
    int advance = 0;
    int extraHeight = 0;
    int tallest = 0;
    int lineEnd = kRichUnknownLineEnd;
    int breakPosition = -1;
    int breakAdvance = 0;
    int breakCount = 0;
    RichSideBox leftBox, rightBox;
    float characterStretch = 0;
    int characterCount = 0;
    const char* text = nullptr;
    int blankStretch = 0;
    int hoveredLinkIndex = -1;
    char linkName[kRichLinkNameSize] = {};
    char hoveredLinkName[kRichLinkNameSize] = {};
    int linkCounter = 0;
    bool inLink = false;
    uint32_t colourStack[kRichColourStackSize] = {};
    int stackDepth = 0;
    int alignment = 0;
    int baseAlignment = 0;
    // Set by a draw pass that found the pointer over a link.
    bool hoveredLinkFound = false;
    // The "dy" pixels of the line, counted into the extra height.
    int addedHeight = 0;
    // The lowest y that an element of the line (a side box) reaches.
    int lowestMark = 0;
};

// Lays out, draws (pass 1) or walks (pass 2) the line that starts at
// state.lineStart; true when the line ended at the end of the text.
bool LayoutRichTextLine(RichTextState& state, int pass);

// The link under the pointer (drawn texts report it) and the link last
// clicked; empty when none.
char* HoveredLinkName();
char* ClickedLinkName();

}  // namespace ui
