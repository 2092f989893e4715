#pragma once
// The voxel room's menu "Voxels" ("VOXMENU") and its commands.

namespace ui {
class TextMenu;
}

namespace voxel {

// Fills the drop-down: the volume commands, the beta surface group (only
// with "ShowBetaTools"), the hide commands, the cache commands and
// "CacheVisualisation" choices, the menu extensions and the options (the two
// CUDA options only in builds with the CUDA path).
void BuildVoxelMenu(ui::TextMenu* menu);
// The surface-command guard: a cached current volume shows "ProxyWarning";
// the command runs only while the current volume is in surface mode.
void RunSurfaceCommandGuarded(void (*command)());
// "SmoothObject" and "DeleteHidden" (the hidden companion in voxel mode).
void SmoothObject();
void DeleteHiddenCompanion();

}  // namespace voxel
