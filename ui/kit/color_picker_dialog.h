#pragma once
// The modal dialog that edits one packed colour with the colour picker.

#include <cstdint>

namespace ui {

// Edits *colour (0xAARRGGBB) in a modal dialog under "COLOR_PICKER". On Ok
// the colour is replaced (its alpha kept as the picker left it) and the
// picker type and pick mode chosen in the dialog are remembered in the
// options and handed to the dock picker; true. Any other button changes
// nothing; false.
bool PickColorDialog(uint32_t* colour);

// The size of the picker container for a work viewport height: s = height
// - 250 kept in 200..450, the container s - 95 wide and s high.
void ColorPickerDialogSize(float viewportHeight, float* width, float* height);

}  // namespace ui
