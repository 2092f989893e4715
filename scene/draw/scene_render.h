#pragma once
// Scene rendering services that the paint model's upkeep calls: the upload
// of changed texel tiles and the normals of the texels, and the render
// textures of the render targets and texel stores.

#include "ClassEngine/unihash.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace scene {

class PaintScene;
class MicroVertexGrid;

// Asks the low-poly view to rebuild its meshes on its next draw.
void RequestLowPolyRebuild(PaintScene& scene);
// Uploads the changed tiles of a texel store to its textures.
void UploadChangedTiles(MicroVertexGrid& grid);
// Recomputes the vertex normals and the normals of the patches' texels.
void RefreshTexelNormals(PaintScene& scene);
// Sets "ScaleX", "ScaleY" and "ShiftT", which tile the freeze pattern over
// the viewport and scroll it at the option "FreezePScrollSpeed", where the
// shader declares them.
void SetAnimationShaderConstants(int shader);
// The six faces of a box as translucent coloured quads, with depth testing
// (debug views); nothing for a box whose minimum exceeds its maximum in x or
// y.
void DrawBoundingBox(const comms::cBounds& box);
// The grid, axes, symmetry planes and the tools' overlay hooks over the model
// in the 3D view.
void DrawSceneOverlay();

// The scene's standard drawing of the paint model: AppScene.DrawScene().
void DrawPaintModel();
// The low-poly view of the paint model (AppScene.DrawLowPoly), told whether
// the View menu's display choice is 1.
void DrawPaintModelAlternative(bool choiceIsOne);

// A four-channel texture usable as a render target, with linear or point
// sampling; -1 when the device could not make it.
int CreateRenderTargetTexture(int width, int height, bool linear);
// Clears a texture's colour to (0, 0, 0, 0) with it as the only target, then
// restores the targets before.
void ClearRenderTexture(int texture);

}  // namespace scene
