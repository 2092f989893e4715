// The context menu of a tile of the surface shader panel and three small
// commands of the voxel tool: a volume's pending rebuild finished, the
// pending regions' normals normalised, and the polygon count asked for a
// layer that left surface mode.
#include <string>

#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Null while no layer waits for the question. RequestVoxelPolycountCommand passes the pointer
// through FindListed before using it and clears it once the question was put.
VoxTreeBranch* LayerLeftSurfaceMode = nullptr;

namespace {

// The one target object for the callbacks of every menu item. Being a function-local static, it is
// built on first use and outlives menus deleted while the program runs.
ui::BaseWidget* Gate() {
    static ui::BaseWidget gate;
    return &gate;
}

using ShaderHandler = void (*)(int);

bool RunShaderItem(int index, ShaderHandler handler) {
    handler(index);
    return true;
}

// The tile's index is ignored: the variables edited are those of the current volume's shader,
// whichever tile was clicked.
void EditCurrentShader(int) {
    if (CurrentVolume) OpenShaderParamsEditor(CurrentVolume->shaderParams);
}
void RefreshAll(int) { RefreshShaderPreviews(-1); }

}  // namespace

void FillShaderMenu(ui::TextMenu* menu, int index) {
    if (!menu) return;
    menu->Clear();
    struct Entry {
        const char* key;
        const char* hint;
        ShaderHandler handler;
    };
    const Entry entries[] = {
        {"DeleteShader", "", &DeleteShaderCommand},
        {"ConstructNewShader", "ConstructNewShader_HINT", &ConstructNewShaderCommand},
        {"SelectDefShader", "", &SelectDefaultShaderCommand},
        {"EditCurrObjShaderParam", "EditCurrObjShaderParam_HINT", &EditCurrentShader},
        {"EditPermanentShaderSettings", "EditPermanentShaderSettings_HINT", &EditPermanentShaderSettingsCommand},
        {"RefreshShdPreview", "", &RefreshShaderPreviews},
        {"RefreshAllShdPreview", "", &RefreshAll},
        {nullptr, nullptr, nullptr},
        {"Apply_To_Visible", "Apply_To_Visible_HINT", &ApplyShaderToVisible},
        {"Apply_To_Subtree", "Apply_To_Subtree_HINT", &ApplyShaderToSubtree},
    };
    for (const Entry& e : entries) {
        if (!e.key) {
            menu->AddSeparator();
            continue;
        }
        // A shader can only be deleted while another one is left.
        if (e.handler == &DeleteShaderCommand && ShaderList.Count() <= 1) continue;
        ui::TextWidget* item = menu->AddTextItem(e.key, e.hint);
        // The index is bound into the callback here, so a menu kept from an earlier call must be
        // refilled before it serves its tile again.
        if (item) item->SetCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &RunShaderItem, index, e.handler));
    }
}

void VoxelSculptTool::ShowShaderMenu(int index) {
    ui::BaseWidget* tile = ui::GetCurrentWidget();
    if (!tile) return;
    ui::TextMenu* menu = nullptr;
    // The menu stays a child of its tile and is reused. That works only while a menu constructed
    // as "ShaderTile" carries the name "$MENU_ShaderTile"; otherwise every call would add another
    // one.
    for (ui::BaseWidget* c : tile->Children)
        if (auto* m = dynamic_cast<ui::TextMenu*>(c); m && m->Name == "$MENU_ShaderTile") menu = m;
    if (!menu) {
        menu = new ui::TextMenu(1, 0, "ShaderTile");
        menu->Width = tile->Width;
        menu->Height = tile->Height;
        tile->AddChild(menu);
    }
    FillShaderMenu(menu, index);
    if (!menu->IsOpen()) menu->Open(ui::TextMenu::kOpenByClick);
}

void VoxelSculptTool::FinishPendingRebuild() {
    VolumeObject* v = CurrentVolume;
    if (!v || !v->surfaceEditPending) return;
    // In surface mode the samples are not rebuilt and the flag stays set, so a later call outside
    // that mode does the work. The transforms are reset either way.
    if (!v->surfaceMode) {
        v->RebuildSamplesFromSurface();
        v->surfaceEditPending = 0;
    }
    VoxelTransforms.first = comms::cMat4::Identity;
    VoxelTransforms.second = comms::cMat4::Identity;
    VoxelTransforms.third = comms::cMat4::Identity;
}

void VolumeObject::FinishPendingRegion() {
    for (int i = 0; i < pendingRegion.Count(); ++i) {
        const PendingRegionEntry& e = pendingRegion[i];
        VoxelCell* cell = FindCell(e.x, e.y, e.z);
        if (!cell || !cell->mesh) continue;
        for (int k = 0; k < cell->mesh->vertices.Count(); ++k) {
            float* n = cell->mesh->vertices[k].normal;
            const float len = comms::cVec3(n[0], n[1], n[2]).Length();
            // A zero normal has no direction and is left alone, which also avoids dividing by
            // zero; (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
            if (len > 0)
                for (int a = 0; a < 3; ++a) n[a] /= len;
        }
        MarkCellChanged(e.x, e.y, e.z, true, false);
    }
    // Emptied even when some cells were not found, so a second call, as for a volume listed by two
    // instances, does nothing.
    pendingRegion.Free();
}

void VoxelSculptTool::NormalizePendingRegions() {
    VolumeObject* current = CurrentVolume;
    if (current) current->FinishPendingRegion();
    if (ThroughAllVolumes) {
        InstanceList shown;
        VoxLayerTree.CollectInstances(shown, !PickIncludesHidden, true);
        for (int i = 0; i < shown.Count(); ++i) {
            VolumeInstance& e = shown[i];
            if (!e.volume || e.volume == current || (e.branch && e.branch->Instance)) continue;
            MakeVolumeCurrent(e.volume);
            e.volume->FinishPendingRegion();
        }
    }
    // The loop switched the current volume, and FinishPendingRebuild works on CurrentVolume, so
    // the first one is put back before it runs.
    MakeVolumeCurrent(current);
    FinishPendingRebuild();
}

void RequestVoxelPolycountCommand() {
    VoxTreeBranch* b = VoxTreeBranch::FindListed(LayerLeftSurfaceMode);
    // An early return leaves LayerLeftSurfaceMode set, so a later call can still put the question.
    if (!b || !b->volume || IsCachedVolume(b->volume)) return;
    b->volume->AskRequiredPolycount("Enter_required_voxel_polycount");
    LayerLeftSurfaceMode = nullptr;
    InvalidateLayerPanel();
}

}  // namespace voxel
