// The application's frame-hook slots that the scene serves.
#include "app/frame_hooks.h"
#include "app/paintroom_hooks.h"
#include "scene/exit_confirm.h"
#include "scene/paint_scene.h"
#include "scene/scene_hooks.h"

namespace scene {

namespace {

void SaveAllOptionsSlot(bool dockLayout, bool presets, bool hotKeys) {
    if (dockLayout && presets && hotKeys) SaveOptionsOnExit();
    else scene_hooks::SaveAllOptions(dockLayout, presets, hotKeys);
}

// The frame step's refresh of the paint model: dirty faces of every render
// target, then the cell meshes.
void RefreshPaintModelSlot() {
    AppScene.UpdateDirtyFaces(false, -1);
    AppScene.RefreshCellMeshes();
}

}  // namespace

void InstallSceneAppHooks() {
    app::frame_hooks::Table& frame = app::frame_hooks::Get();
    if (!frame.queryExit) frame.queryExit = ConfirmExit;
    if (!frame.saveAllOptions) frame.saveAllOptions = SaveAllOptionsSlot;
    app::paintroom_hooks::Table& room = app::paintroom_hooks::Get();
    if (!room.refreshPaintModel) room.refreshPaintModel = RefreshPaintModelSlot;
}

}  // namespace scene
