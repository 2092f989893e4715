/*
 * Lets the user edit one packed colour in a modal dialog with Ok and Cancel. The colour is
 * unpacked into a local array that the picker panel edits through a pointer, and it is packed back
 * after Ok. The picker type and pick mode travel the same way, from the options into the local
 * state and back.
 */
#include "ui/kit/color_picker_dialog.h"

#include <algorithm>

#include "comms/render/batches.h"
#include "comms/widgets/widget_hooks.h"
#include "ui/commands/color_picker.h"
#include "paint/strokes/packed_colour.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"

namespace ui {

// A viewport 600 high gives s = 350 and a container 255 wide and 350 high; at 300 the lower limit
// holds, giving 105 by 200.
void ColorPickerDialogSize(float viewportHeight, float* width, float* height) {
    const float s = std::clamp(viewportHeight - 250, 200.0f, 450.0f);
    *width = s - 95;
    *height = s;
}

bool PickColorDialog(uint32_t* colour) {
    if (!colour) return false;
    const comms::cBounds2 view = comms::widget_hooks::GetViewportRect();
    auto* container = new BaseWidget;
    container->Name = "COLOR_PICKER";
    ColorPickerDialogSize(view.y1 - view.y0, &container->Width, &container->Height);

    // The dialog's own picker edits a copy of the colour in slot 0 only.
    ColorPickerState state;
    for (ColorPickerState::Slot& slot : state.slots) slot = ColorPickerState::Slot{};
    state.pickerType = opt::PickerType;
    state.pickColorMode = opt::PickColorMode;
    float c[4];
    paint::UnpackColor(*colour, c);
    for (float& v : c) v *= 0.003921569f;
    // The slot keeps a pointer to c, so c has to outlive the container; the edited channels are
    // read from it after the dialog.
    state.slots[0].blueFirst = c;
    BuildColorPickerPanel(container, &state, false);

    const int result = ShowModalDialog("", "COLOR_PICKER", DialogButtonsOkCancel, 0, nullptr, container);
    // The dialog hands the container back.
    delete container;
    if (state.pictureTexture >= 0) comms::RenderSystem::DeleteTexture(state.pictureTexture);
    if (result != 1) return false;
    for (float& v : c) v *= 255;
    *colour = paint::PackColor(c);
    opt::PickerType = state.pickerType;
    opt::PickColorMode = state.pickColorMode;
    ColorPicker().pickerType = state.pickerType;
    ColorPicker().pickColorMode = state.pickColorMode;
    return true;
}

}  // namespace ui
