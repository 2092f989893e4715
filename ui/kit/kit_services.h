#pragma once
// What the widget kit asks of the other parts of the interface: the class
// panel builder, the scrollers and splitters, the stored scroller positions,
// the hint and the claims on the left button.

#include <cstdint>

class BaseClass;

namespace ui {

class BaseWidget;

// Fills container with the editable panel of record inside width (from x =
// 4, ui/kit/class_panel.h); the height used.
float BuildClassPanel(BaseWidget* container, float width, BaseClass* record);
// Gives a widget the standard vertical scroller (ui/kit/scroller.cpp).
void AddScroller(BaseWidget* widget);
// Stores a dying scroller's position and range under its name
// (ui/kit/scroller.cpp).
void StoreScrollerPosition(BaseWidget* scroller);
// Extra drawing passes a splitter drag asked for, and their reset
// (ui/kit/docking.cpp).
int SplitterExtraPasses();
void ResetSplitterExtraPasses();
// Adds a rectangle (x, y, width, height) the tooltip keeps clear of this
// frame (ui/kit/hints.h).
void AddHintOccluder(const float rect[4]);
// Shows a text as a centred hint at the top of the viewport for a time, in
// the main panel's "MessageBox" frame; nothing without that frame
// (ui/commands/hot_key_prompt.cpp).
void ShowTimedHint(const char* text, int milliseconds);

}  // namespace ui
