#pragma once
// The class panel builder: turns a reflected record into a column of widgets
// inside a container, one row per visible member, the widget chosen by the
// member's value type, with labels and hints from the language table and
// callbacks (ui/kit/button_manager.h) that read the member every frame and write
// user edits straight back into the record. Records inside records are built
// in turn; member labels carry the layout markers the builder reads.
// Main thread only.

#include <cstdint>

class BaseClass;

namespace ui {

class BaseWidget;

// x, y and w come in (container coordinates); h goes out as the height used.
struct PanelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Builds the widgets for one member (or, at the top, for the record in
// handler with no owner) into container. idText names the widgets when the
// label is empty.
void BuildClassPanel(BaseWidget* container, PanelRect& rect, const char* label, BaseClass* owner,
                     BaseClass* handler, void* address, void* extra, const char* idText);

// The colours the colour markers set for the next method buttons (0: none).
extern uint32_t PanelButtonColor;
extern uint32_t PanelButtonTextColor;

constexpr float kPanelRowHeight = 19;
constexpr float kStackedPanelWidth = 250;

}  // namespace ui
