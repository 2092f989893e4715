#pragma once
// Writes a line of text with a dark outline and shadow into a 32-bit image,
// used to caption screenshots.

#include "comms/core/image.h"

namespace app {

// Horizontal alignment: 0 the text starts at x, 1 centred on x, 2 ends at x.
// Vertical: 0 its top row at y, 1 centred on y, 2 its bottom at y. With
// background, a dim box is laid behind the text. The image must be Rgba8
// (or any 4-byte format); touched pixels get alpha 255.
void StampTextIntoImage(comms::cImage& image, int x, int y, const char* text, int alignX, int alignY, int fontHeight,
                        bool background);

// The stamping itself, for a text already rendered into `text` (rows
// bottom-up, coverage in byte 0) with extent w x h.
void StampTextImage(comms::cImage& image, int x, int y, const comms::cImage& text, int w, int h, int alignX,
                    int alignY, bool background);

}  // namespace app
