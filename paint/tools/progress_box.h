#pragma once
// The progress box that long operations draw while they run inside one
// frame: at most twice a second it sets the window title to the percentage,
// draws a box with a caption and a bar, presents the frame and lets the
// message loop run once, so the window repaints and stays responsive.

#include <cstdint>
#include <string>

namespace paint {

// The progress box as laid out in window pixels.
struct ProgressBoxLayout {
    float box[4] = {0, 0, 0, 0};  // x, y, width, height
    float captionX = 0, captionY = 0;
    bool hasBar = false;
    float bar[4] = {0, 0, 0, 0};  // x, y, length, height
    uint32_t barColour = 0xFF00FF00;
};

constexpr uint32_t kProgressRedrawMs = 500;

// The box for `done` of `total` in a window of the given size; captionWidth
// and lineHeight in the 12-pixel font, hasCaption false for none.
ProgressBoxLayout LayoutProgressBox(int done, int total, bool hasCaption, float captionWidth, float lineHeight,
                                    float windowWidth, float windowHeight);
// "%d%%" of done x 100 / total (0 when total is 0).
std::string ProgressTitle(int done, int total);

// Draws the box into the 2D view of the window: a themed panel in the theme's
// panel colour, the caption in the theme's text colour, the bar; nothing
// without a renderer.
void DrawProgressBox(const ProgressBoxLayout& layout, const char* caption);

// Returns at once between redraws; never blocks and never fails. Presents
// the frame and lets the window's message loop turn once (the renderer's end
// and begin of frame around one turn of the modal loop).
void ShowProgress(int done, int total, const char* caption);
// The caption is the localized text of the key (none for a null key).
void ShowProgressText(const char* captionKey, int done, int total);
// Set while the progress box runs the message loop.
bool ProgressBoxRunning();

// Tests: the millisecond clock (null: the steady clock) and a fresh start.
void SetProgressClockForTests(uint32_t (*clock)());
void ResetProgressBoxForTests();

}  // namespace paint
