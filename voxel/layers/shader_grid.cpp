// The grid of custom surface shaders in the "SHADER" panel.
#include <strings.h>

#include <string>

#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"
#include "voxel/render/shader_library.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Fills a panel area with one picture cell per shader in ShaderList and ties each cell's events to
// its index in that list. A left click applies the shader to the current volume, a right click
// opens its menu, and painting frames the cell whose shader the current volume uses. The callbacks
// hold an index, not the entry, so the order of the list matters for as long as the cells exist.
constexpr float kCellMinimum = 64;
constexpr float kScrollerRoom = 16;

// The index was fixed when the cell was made, so it is checked again here. Shaders are matched by
// name, ignoring case.
bool IsCurrentShader(int i) {
    if (!CurrentVolume || i < 0 || i >= ShaderList.Count() || !ShaderList[i]) return false;
    return strcasecmp(CurrentVolume->shaderParams.ShaderName.c_str(), ShaderList[i]->name.c_str()) == 0;
}

bool ShaderCellClicked(int i) {
    // Loads the shader and advances VoxelChangeCounter.
    ApplyShaderToCurrentVolume(i);
    return true;
}

bool ShaderCellUpdate(ui::BaseWidget* cell, int i) {
    if (!IsCurrentShader(i)) return false;
    const float rect[4] = {cell->ScreenX, cell->ScreenY, cell->Width, cell->Height};
    // The top byte of the colour is forced to full, whatever the option holds there.
    ui::DrawRectFrame(rect, 0, ui::opt::HighlightColor1 | 0xFF000000u);
    return false;
}

bool ShaderCellMenu(int i) {
    GetVoxelTool().ShowShaderMenu(i);
    return true;
}

}  // namespace

// Cells are added without removing earlier ones, so the area should arrive empty.
void FillShaderList(ui::BaseWidget* area) {
    if (!area) return;
    if (ShaderList.Count() == 0) ScanCustomShaders();
    if (ui::BaseWidget* panel = area->GetParentWidget(); panel && ShaderPanel != panel) {
        ShaderPanel = panel;
        ui::WatchWidgetPointer(&ShaderPanel);
    }
    // An area no wider than the scroller's room holds no column.
    const int usable = int(area->Width - kScrollerRoom);
    if (usable <= 0) return;
    // The added column keeps cells below 64 wide: an area of 300 leaves 284, giving 5 columns and
    // a row height of 56.
    const int columns = usable / int(kCellMinimum) + 1;
    const float cell = float(usable / columns);
    for (int i = 0; i < ShaderList.Count(); ++i) {
        const ShaderPreviewStrct* entry = ShaderList[i];
        // A null entry leaves a gap, since places follow the list index.
        if (!entry) continue;
        const int col = i % columns, row = i / columns;
        auto* picture = new ui::FrameWidget;
        // Edges are rounded from the whole width, so neighbours meet exactly: 284 over 5 columns
        // starts at 0, 56, 113, 170 and 227.
        picture->X = float(col * usable / columns);
        picture->Y = float(row) * cell;
        picture->Width = float((col + 1) * usable / columns) - picture->X;
        picture->Height = cell;
        picture->FrameTexture = entry->texture;
        // A preview request, not a text key: the hint holds it as it is.
        picture->Hint = std::string("@@@SHD") + entry->path256.c_str();
        picture->SetCallback(ui::kEventLeftDown, ui::NewCallback(picture, &ShaderCellClicked, i));
        picture->SetCallback(ui::kEventPaint, ui::NewCallback(picture, &ShaderCellUpdate, picture, i));
        picture->SetCallback(ui::kEventRightDown, ui::NewCallback(picture, &ShaderCellMenu, i));
        area->AddChild(picture);
    }
}

}  // namespace voxel
