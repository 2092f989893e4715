#pragma once
// The pressure-by-colour options of the paint room's upper option row
// (AddPressureByColourMenu, ui/menus/menu_bar.h). Main thread only.

namespace ui {

// The left and right x of the dependence box, kept every frame for the
// conditions panel that points at it.
extern float PressureConditionsAnchor[2];

}  // namespace ui
