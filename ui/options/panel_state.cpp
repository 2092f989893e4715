/*
 * Defines plain globals that hold the panels' view and variation switches, and keeps the colour
 * picker in one function-local state created on first use.
 */
#include "ui/panels/panels.h"

#include "ui/commands/color_picker.h"

namespace ui {

int PanelScrollerWidth = 16;
ui::BaseWidget* OptionsPanel = nullptr;
ui::BaseWidget* PenPanel = nullptr;
bool AllowRadiusVariation = false;
bool ShowVoxelsInPaintRoom = false;
bool TextureViewKeepsLastFace = false;
bool TextureViewReportsTexels = false;
bool OrthographicView = false;
bool ViewTextureFiltering = false;
bool ViewDisplacement = false;
bool ViewLowPoly = false;

ColorPickerState& ColorPicker() {
    static ColorPickerState state;
    return state;
}

// Takes blue, green and red in that order.
void SetColorPickerSwatch(int code, float b, float g, float r) {
    const float bgr[3] = {b, g, r};
    ColorPicker().SetColor(code, bgr);
}

}  // namespace ui
