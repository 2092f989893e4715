// The voxel tool's options panel upkeep and the buttons of its panel that
// open boxes or files.
#include <string>

#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"
#include "voxel/layers/merge_files.h"
#include "voxel/tool/options_panel.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Depth first: every frame widget whose text holds one of the markers gets
// pressed = (its count == value); at most `limit` widgets are counted.
void MarkPressed(ui::BaseWidget* w, const char* const* markers, int markerCount, int value, int limit, int& counter) {
    if (!w || w->Dead) return;
    if (auto* f = dynamic_cast<ui::FrameWidget*>(w)) {
        bool hit = false;
        for (int i = 0; i < markerCount && !hit; ++i) hit = f->Text.find(markers[i]) != std::string::npos;
        if (hit && (limit < 0 || counter < limit)) {
            f->Pressed = counter == value;
            ++counter;
        }
    }
    for (ui::BaseWidget* c : w->Children) MarkPressed(c, markers, markerCount, value, limit, counter);
}

}  // namespace

void RefreshOptionsPanel(ui::BaseWidget* panel) {
    if (!panel) return;
    static const char* const kModes[1] = {"$SCULP"};
    static const char* const kMerge[1] = {"$VoxelSculptTool::MRG_"};
    static const char* const kPrims[2] = {"$VoxelSculptTool::prm_", "$VoxelSculptTool::ff"};
    int counter = 0;
    MarkPressed(panel, kModes, 1, CurrentVoxMode, -1, counter);
    counter = 0;
    MarkPressed(panel, kMerge, 1, MergeMode, 2, counter);
    counter = 0;
    MarkPressed(panel, kPrims, 2, CurrentPrimitiveIndex, -1, counter);
}

bool RefreshOptionsPanelStep(ui::BaseWidget* panel) {
    RefreshOptionsPanel(panel);
    return false;
}

void VoxelSculptTool::MorePrimitives() { ui::ShowModalDialog(" ", "PRIMITIVES_CREATION_DESC", ui::DialogButtonsOk, 0); }
void VoxelSculptTool::PrimitiveUsage() { ui::ShowModalDialog(" ", "PRIMITIVES_USAGE_DESC", ui::DialogButtonsOk, 0); }
void VoxelSculptTool::SelectMergeMesh() { OpenMeshForMerge(*this); }

}  // namespace voxel
