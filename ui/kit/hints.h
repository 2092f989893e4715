#pragma once
// The interface layer's frame: the root widgets laid out and drawn, then the
// hint of the widget under the pointer, as a tooltip beside the pointer or in
// the strip along the bottom of the work area (Input().Hint and
// Input().TooltipMode, composed by the hover pass). Main thread only, inside
// the frame.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// Layout and drawing of the root widgets, then the hint.
void DrawWidgetsAndHint();

// Rectangles the tooltip keeps clear of (framed widgets drawn hovered add
// theirs); emptied at the start of every frame.
struct HintRect {
    float x = 0, y = 0, w = 0, h = 0;
};
std::vector<HintRect>& HintOccluders();

// The hint strip's close button: switches the strip off for good, says how
// to get it back and writes the option files. Consumes the press.
bool HintCloseClicked();

// The hot key of a command by name; false when it has none.
using CommandHotKeyLookup = bool (*)(const char* command, int* key, bool* ctrl, bool* alt, bool* shift);
// Fills the hot-key placeholders of a hint text: "#" and a run of letters
// and underscores names a command, replaced by its quoted hot key or by
// "[???]"; "##" opens a tail that stays only when every hot key exists.
void ReplaceHotKeyPlaceholders(std::string& text, CommandHotKeyLookup lookup);

// Moves the tooltip rectangle t out of the occluder o the cheapest way, in a
// viewport of the given size.
void PushOutOfOccluder(HintRect& t, const HintRect& o, float viewWidth, float viewHeight);

// The tooltip's anchor: the pointer position and the tick it was taken at.
struct TooltipAnchor {
    bool set = false;
    float x = 0, y = 0;
    uint32_t time = 0;
    // The text and the last button press the delay counts from.
    std::string text;
    uint32_t pressTick = 0;
};
TooltipAnchor& Tooltip();

constexpr uint32_t kTooltipDelayMs = 400;

}  // namespace ui
