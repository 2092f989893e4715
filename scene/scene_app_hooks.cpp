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

}  // namespace

void InstallSceneAppHooks() {
    app::frame_hooks::Table& frame = app::frame_hooks::Get();
    if (!frame.queryExit) frame.queryExit = ConfirmExit;
    if (!frame.saveAllOptions) frame.saveAllOptions = SaveAllOptionsSlot;
}

}  // namespace scene
