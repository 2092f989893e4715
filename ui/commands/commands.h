#pragma once
// Command callbacks that the scene and the frame step call.

#include <cstdint>
#include <string>

#include "comms/core/math.h"

namespace ui {

// 1 while a texture export command runs one of its map exports, else 0; the
// texel frames then take the micro-vertices' base normals.
extern uint8_t MapExportRunning;

// The 2D grid snap of a pointer position (view pixels), applied while the
// grid is shown.
void SnapPointer2D(float& x, float& y);
// The snap of a pointer position onto the nearest original vertex.
void SnapPointerToPoints(float& x, float& y);

// The hint "PAINT_INVIS_LAYER" for 2000 ms: the current layer is hidden, so
// painting changes nothing.
void WarnInvisibleLayer();

// A UV set of the paint model is marked (a render target has a texel store),
// or voxel volumes exist while they are shown in the paint room with the
// beta tools on; the layer lists then show layer 0 too (ui/commands/widget_state.cpp).
bool AnyUVSetMarked();
// Makes the layer current and shows its settings in the layer panel
// (ui/commands/layer_commands.cpp).
void SelectLayer(int layerId);
// The 3D grid snap of a picked point, applied while the grid is shown and
// snapping: x and z within a third of a step of "GridStep3D" move onto it,
// then the point drops vertically onto the paint model.
void SnapPoint3D(comms::cVec3& point);
void SnapPointToGrid(comms::cVec3& point);
// The navigation step of the frame: the drag of the navigation handle the
// left button holds (ui/options/navigation_handles.cpp).
void ProcessNavy();

// The scene file commands (scene_commands.cpp). Save writes the scene under
// its current file name, or runs Save As when it has none; Save As asks for a
// ".qx" name (the view's picture becomes the scene's preview) and saves
// there. Both are true only when the scene was written; a written scene
// takes the name as its current one.
bool SaveSceneCommand();
bool SaveSceneAs();
// The file the Save As dialog offers: the open scene's own ".qx" file, else
// the opened model's name with ".qx" beside the model (in the folder given
// when the model names no folder on the disk), else nothing.
std::string ProposedSceneFile(const char* folder);
// The file an export dialog offers: the open scene's or else the opened
// model's name with the extension, beside that file (or in the folder given,
// as above); never the model's own file, which gets "_export" after its
// name. Nothing for a scene without either.
std::string ProposedExportFile(const char* folder, const char* extension);
// Whether a scene can be written at all (the scene writer is built: true).
bool CanSaveScene();

}  // namespace ui
