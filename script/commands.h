#pragma once
// The operations that the command texts of the start menu and the script
// functions share: room and tool switches, imports, the voxel tool's
// commands. Main thread only.

#include <string>

namespace ui {
class BaseWidget;
}

namespace script {

// The widget of that exact name: the top-level trees in list order, each
// depth first; lazily built widgets are asked to build first, widgets marked
// dead are skipped. Null when none.
ui::BaseWidget* FindWidgetByName(const char* name);
// A left click on the widget (513, then 514).
void ClickWidget(ui::BaseWidget* widget);
// Passes of the main loop, as many as asked (none for 0 or less).
void RunMainLoopPasses(int steps);

// The room of a script room name ("Paint", "Tweak", "UV", "Retopo",
// "Voxels", "Render"), found by its key; 0 for any other name. The key of
// the name (empty for other names).
const char* RoomKeyOfScriptName(const std::string& name);
int RoomIndexOfScriptName(const std::string& name);

// The model imports: per pixel, micro-vertices, Ptex, reference mesh. With
// a path the file goes straight into an empty scene or through a temporary
// scene merged into a non-empty one; without one the import dialog opens.
enum class PaintImport { PerPixel, MicroVertex, Ptex, Reference };
void ImportForPainting(PaintImport kind, const std::string& path);

// The voxel tool current, its working transforms reset, a new empty volume.
void StartNewVoxelVolume();
// Every visible volume not in surface mode enters it (when a current volume
// exists); the current volume alone enters it.
void AllVisibleVolumesToSurface();
void CurrentVolumeToSurface();
// Selects the voxel tool's mode (when the voxel tool is current or not).
void SelectVoxelMode(int mode);
// Voxel mode 38 with the primitive shape of the word ("cube", "cylinder",
// "sphere", "tube", "cone", "ellipse", "n-gon", "gear"); false for others.
bool SelectPrimitiveShape(const std::string& word);
// Voxel mode 38 with the primitive shape of that index (0 sphere, 1 cube,
// 2 ellipse, 3 cylinder, 4 cone, 6 tube, 7 n-gon, 8 gear).
void SelectPrimitiveShapeIndex(int shape);
// The merge options back to their defaults.
void ResetMergeOptions();
// Mode 31 with the file loaded as the object to merge (the scene scale
// applied to an untransformed import); mode 31 and the merge dialog without
// a file.
void MergeFile(const std::string& path);
// One sphere at the point: merged as a mesh into a surface-mode volume,
// else one spherical dab (subtract: the dab's first flag). Nothing for a
// radius of 0 or less.
void SphereAt(float x, float y, float z, float radius, bool subtract);
// The voxel tool's mode of that name (as the mode list stores it); false
// when the list has no such mode.
bool ActivateVoxelModeByName(const char* name);
// The active tool's apply command (Enter); the same with the alternate-apply
// flag set (restored afterwards).
void ApplyActiveTool();
void ApplyActiveToolAlternate();
// The voxel tool's apply command (Enter), and the same with the
// alternate-apply flag set.
void ApplyVoxelTool();
void ApplyVoxelToolAlternate();
// The repair import with the voxel and shell choices.
void RepairImport(bool voxels, bool shell);
// The retopology tool's quiet mesh import, followed by its Enter step.
void RetopoPenImport();
// A ".qx" text opens that scene, anything else a start-menu page.
void OpenSceneOrPage(const std::string& text);
// The newest existing scene of the recent-files list, opened as its menu
// entry opens it; false when there is none.
bool FindRecentSceneFile(std::string& path);
void OpenRecentScene();

}  // namespace script
