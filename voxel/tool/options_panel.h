#pragma once
// The upkeep of the voxel tool's options panel.

namespace ui {
class BaseWidget;
}

namespace voxel {

// Three walks over the panel's widgets: the "$SCULP" mode buttons pressed
// by CurrentVoxMode, the first two "MRG_" buttons by MergeMode, the
// primitive buttons ("prm_", "ff") by the current primitive.
void RefreshOptionsPanel(ui::BaseWidget* panel);
// The panel's per-frame callback of the same; false.
bool RefreshOptionsPanelStep(ui::BaseWidget* panel);

}  // namespace voxel
