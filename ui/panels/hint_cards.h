#pragma once
// The hint cards of the pen and strip cells: a hint text "@@@PEN" or
// "@@@STR" followed by an item index is drawn as a card with the item's name
// and size, its preview and its five channels side by side. Other "@@@"
// texts are offered to the tools. Main thread only.

#include <cstdint>

namespace paint {
class BasicPenShape;
}

namespace ui {

// Card size.
constexpr int kHintCardWidth = 390, kHintCardHeight = 96;
// The channel strip: 8 blocks of 64 x 64 (colour, alpha, depth, specular,
// erase, three empty), 0xAARRGGBB before the upload.
constexpr int kChannelStripWidth = 512, kChannelStripHeight = 64;

// Samples the pen's 64 x 64 channels into pixels (kChannelStripWidth x
// kChannelStripHeight, row i of the pen at row i). The pen's data must be
// loaded. A proportion that is not positive and finite counts as 1.
void SamplePenChannels(paint::BasicPenShape& pen, uint32_t* pixels);

// Draws the card of a hint text at (x, y); hAlign / vAlign 1 centre it, 2 put
// its right / bottom edge there. The pen card draws only for pattern pens.
void DrawHintItemPreview(int x, int y, int hAlign, int vAlign, const char* text);
void DrawPenHintCard(paint::BasicPenShape* pen, int x, int y, int hAlign, int vAlign);
// The index a hint text "@@@PEN" / "@@@STR" names: the leading digits after
// the six characters, 0 when there are none; -1 for another text.
int HintItemIndex(const char* text, const char* prefix);

}  // namespace ui
