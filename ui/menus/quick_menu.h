#pragma once
// The quick menu at the pointer (Windows > "SHOW_TOOLS_PALETTE", Space): in
// the first room the colour wheel, a disc of the 66-colour table with the
// room's tool icons on a circle around it; in every other room the
// quick-access panel, the room's quick slots and the active tool's modes in
// lettered sections that the keyboard reaches. Main thread only.

namespace ui {

class BaseWidget;

// Builds the pop-up for the current room at the pointer and returns it;
// null within 200 ms of the last build (an open pop-up renews that tick
// every frame, so it is not built twice).
BaseWidget* ShowQuickMenu();
// The same at the window point (x, y).
BaseWidget* ShowQuickMenuAt(int x, int y);

// The colour wheel's sizes for n tools on its circle: the icon circle's
// radius trunc(n * 18 / 3.1415) and the wheel's half size trunc(r * 1.31).
// Without a tool the wheel keeps the size of ten.
int WheelIconRadius(int tools);
int WheelHalfSize(int tools);

// A tool icon of the wheel: activates the registry tool at index; the wheel
// closes at its next frame. True.
bool ActivateRoundMenuTool(int index);

// The quick-access panel's section letters: the first character of the
// section's text in upper case; sections past the fifteenth get none (0).
constexpr int kQuickSections = 15;
char QuickSectionLetter(const char* text, int section);

}  // namespace ui
