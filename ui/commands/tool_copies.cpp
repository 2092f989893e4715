// The user's copies of voxel tools.
#include "ui/commands/tool_copies.h"

#include <cstring>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "app/input/input_boxes.h"
#include "comms/core/cio.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_presets.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/preset_commands.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/presets.h"
#include "voxel/primitives/primitives.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

constexpr int kSurfaceStartMode = 41;

const char* ShownName(voxel::VoxelExtension* e) { return voxel::VoxelExtensionDisplayName(e); }

// Custom copies get the numbers after the built-in rows in list order; the
// current mode follows its extension; the mode lists are made again.
void RenumberToolCopies() {
    voxel::VoxelExtension* current = voxel::CurrentVoxExtension;
    int next = voxel::kFirstCustomExtensionMode;
    for (int i = 0; i < voxel::VoxelExtensionCount(); ++i) {
        voxel::VoxelExtension* e = voxel::VoxelExtensionAt(i);
        if (e && e->ModeId >= voxel::kFirstCustomExtensionMode) e->ModeId = next++;
    }
    if (current) voxel::CurrentVoxMode = current->ModeId;
    voxel::InvalidateModeLists();
    ++PanelLayoutChangeCount;  // the tools panel lists the modes again
}

// Asks for a name at the centre of the clicked item, prefilled; false on a
// cancel or an empty name.
bool AskName(const char* prefill, char (&name)[app::kInputTextBoxSize]) {
    std::memset(name, 0, sizeof name);
    std::strncpy(name, prefill ? prefill : "", sizeof name - 1);
    int x = 0, y = 0;
    if (BaseWidget* item = GetCurrentWidget()) {
        x = int(item->ScreenX + item->Width / 2);
        y = int(item->ScreenY + item->Height / 2);
    }
    return app::InputTextBox(x, y, name) && name[0];
}

void RemoveCopyFile(const char* name) {
    comms::cIO::RemoveFile(comms::cIO::FullPath(ToolCopyFile(name ? name : "").c_str()).text);
}

}  // namespace

std::string ToolCopyFile(const std::string& name) {
    return std::string(paint::kCustomPresetFolder) + ToolPresetFileStem(paint::SafePresetFileStem(name).c_str()) +
           ".txt";
}

bool DuplicateTool(int tool, int list, int mode) {
    voxel::VoxelExtension* record = FindExtensionForModeEntry(tool, list != 0, mode);
    if (!record) return false;
    voxel::VoxelSculptTool& voxelTool = voxel::GetVoxelTool();
    voxelTool.SelectMode(record->ModeId, true);

    char name[app::kInputTextBoxSize];
    if (!AskName(ShownName(record), name)) return false;

    BaseClass* made = record->CreateInstance();
    auto* copy = dynamic_cast<voxel::VoxelExtension*>(made);
    if (!copy) {
        delete made;
        return false;
    }
    record->CopyTo(copy, false);
    voxel::RegisterVoxelExtension(copy);
    voxel::SetVoxelExtensionNameString(copy, name);
    RenumberToolCopies();
    voxelTool.SelectMode(copy->ModeId, true);
    paint::SaveExtensionPreset(copy);
    return true;
}

bool RemoveTool(int tool, int list, int mode) {
    paint::BasicTool* owner = paint::ToolAt(tool);
    Enumerator* modes = owner ? (list != 0 ? owner->GetModeListAgain() : owner->GetModeList()) : nullptr;
    if (!modes || mode < 0 || mode >= modes->GetCount() || !modes->GetName(mode)) return false;
    const std::string name = modes->GetName(mode);
    // The matches first: the list is not changed while it is walked.
    std::vector<voxel::VoxelExtension*> removed;
    for (int i = 0; i < voxel::VoxelExtensionCount(); ++i) {
        voxel::VoxelExtension* e = voxel::VoxelExtensionAt(i);
        const char* own = e ? voxel::VoxelExtensionNameString(e) : nullptr;
        if (own && own[0] && name == own) removed.push_back(e);
    }
    if (removed.empty()) return false;
    for (voxel::VoxelExtension* e : removed) {
        if (e == voxel::CurrentVoxExtension)
            voxel::GetVoxelTool().SelectMode(voxel::IsCurrentVolumeInSurfaceMode() ? kSurfaceStartMode : 0, true);
        RemoveCopyFile(voxel::VoxelExtensionNameString(e));
        for (int i = voxel::VoxelExtensionCount(); i-- > 0;)
            if (voxel::VoxelExtensionAt(i) == e) voxel::VoxelExtensionList.RemoveMember(i);  // deletes it
    }
    RenumberToolCopies();
    return true;
}

// The "RenameTool" item of a mode entry's menu renames the custom preset.
bool RenameTool(int tool, int list, int mode) { return RenameCustomToolPreset(tool, list != 0, mode); }

}  // namespace ui
