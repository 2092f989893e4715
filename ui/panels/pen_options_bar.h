#pragma once
// The pen options bar: the pen and stroke controls that paint and sculpt
// tools put into the pen bar, bound to the global pen values so that every
// tool shares one radius, depth, opacity and so on; and the pen bar's layout
// over the viewport width. Main thread only.

#include <vector>

namespace ui {

// The screen-radius lock and the depth lock beside their sliders (off at
// start).
extern bool ScreenRadiusLock;
extern bool DepthLock;

// The opacity ("PEN_MASK", up to 200 %) and specular ("PEN_SPEC") groups;
// each gives its slider (the stand-by slider while collapsed), null without
// a bar.
class SimpleSlider;
SimpleSlider* AddOpacitySlider();
SimpleSlider* AddSpecularSlider();

// The pen bar's positions as the last layout in room 0 left them: the left
// edge and width of each child in order.
struct StoredBarItem {
    float x = 0, width = 0;
};
const std::vector<StoredBarItem>& RoomPenPanelLayout();

}  // namespace ui
