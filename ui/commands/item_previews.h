#pragma once
// Draw callbacks (event 15) of the library item pictures, the material
// panel's switch captions and the overlay veil: each frame they show the
// current pen, strip and mask, the switch states and the veil. All return
// false. Main thread only.

#include <cstdint>

namespace ui {

class BaseWidget;

// The tiling preview of the material panel: 0 shown, 1 hidden, 2 automatic.
extern int TilingPreviewState;
// The veil dims everything around one widget while it is on.
extern bool VeilOn;
extern uint32_t VeilColour;

// The item picture shows mask (strip, pen) i; the item in use gets the
// selection frame (for pens also every member of the random-pen set).
bool MaskItemDraw(int index);
bool StripItemDraw(int index);
bool PenItemDraw(int index);
// A white outline of the widget over a half-transparent white fill.
void DrawSelectionFrame(const BaseWidget* widget);
// "Lock" / "Unlock" after the lock-scale state (LockScaleState).
bool LockButtonText();
// "Shown" / "Hidden" / "Auto"; enabled only for mapping type 0.
bool TilingPreviewText();
// The widget's children are shown exactly while the veil is off.
bool VeilChildrenVisibility();
// The veil's three rectangles left of, above and below the widget.
bool VeilDraw();
// The rectangles VeilDraw fills for a widget rectangle on a screen of the
// given size: left (full height), above and below (to the screen's bottom).
void VeilRects(const float widget[4], float screenHeight, float out[3][4]);

}  // namespace ui
