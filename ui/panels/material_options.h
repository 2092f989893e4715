#pragma once
// The floating panel over the view while the pen paints a material picture
// or through a mask: More/Less, tiling, preview, scale lock, reset and
// mirrors of the pattern, the mask mode, the map type, the material's
// opacity, paint or distort, the navigation target with its handles and,
// in the More state, six colour corrections of the material's picture.
// Main thread only.

namespace ui {

class BaseWidget;

// The opacity choices in percent, in the order of the combo box.
constexpr int kMaterialOpacityChoices = 12;
extern const int kMaterialOpacityPercent[kMaterialOpacityChoices];
// The choice nearest to an opacity 0..1 (the first on a tie).
int NearestMaterialOpacityChoice(float opacity);

// Marks the previous panel dead and builds a new one, hidden, centred over
// the 3D view under the top area; it shows itself while the current
// material uses a picture or a mask is chosen, and builds itself again when
// the More state changed.
void BuildMaterialOptionsPanel();

}  // namespace ui
