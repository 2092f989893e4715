/*
 * Fills the pen bar with the standard groups from left to right, stroke and shape first, specular
 * last.
 */
#include "ui/panels/panels.h"

namespace ui {

void ShowStandardPenSections() {
    AddStrokeOptionsPanel(true, true);
    for (int channel = 0; channel < 3; ++channel) AddChannelToggle(channel);  // depth, colour, specular
    BuildPenOptionsBar(true);
    AddPenOpacitySection();
    AddPenSpecularSection();
}

}  // namespace ui
