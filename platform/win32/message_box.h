#pragma once
// The stand-in message box: its layout and picture, which need no window, and
// the window that shows them (an X window on a connection of its own, so that
// any thread may show a box without touching the SDL event queue).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/dialogs.h"

namespace win32 {

struct BoxRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct MessageBoxLayout {
    struct Button {
        int id = 0;
        std::string label;     // as shown, accelerator marks dropped
        char accelerator = 0;  // lower case, 0 when none
        BoxRect rect;
    };
    int width = 0, height = 0;
    BoxRect captionRect;             // the caption strip at the top
    BoxRect textRect;                // where the visible lines go
    std::vector<std::string> lines;  // the wrapped text, UTF-8
    int lineHeight = 1;
    int visibleLines = 0;            // lines that fit in textRect
    std::vector<Button> buttons;
    // The first line shown when the box opens: the end of a long text, where
    // the latest messages are.
    int FirstLineAtOpen() const { return std::max(0, static_cast<int>(lines.size()) - visibleLines); }
};

// The face and sizes of the box's text.
constexpr const char* kBoxFace = "Arial";
constexpr int kBoxTextPixels = 15, kBoxCaptionPixels = 16;

// Lays the box out for a screen area of maxWidth x maxHeight pixels. The
// text is broken at its line ends and each line wrapped at blanks so that no
// line is wider than the text area (a word longer than that is cut where it
// must); tabs count as four blanks, "\r" is dropped.
MessageBoxLayout LayOutMessageBox(const MessageBoxRequest& request, int maxWidth, int maxHeight);

// Paints the box into layout.width x layout.height pixels of 0x00RRGGBB, rows
// from the top, starting the text at line firstLine; the button at index
// focused carries the focus frame.
void PaintMessageBox(const MessageBoxRequest& request, const MessageBoxLayout& layout, int firstLine, int focused,
                     std::vector<uint32_t>* pixels);

// Shows the box in a window: the id of the button pressed (by click, Enter on
// the focused one, or its accelerator letter), closedId for Escape or the
// window's close, -1 when no window could be made (no X display).
int RunOwnMessageBox(const MessageBoxRequest& request, int closedId);

}  // namespace win32
