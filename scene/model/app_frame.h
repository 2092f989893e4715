#pragma once
// What the application's frame step reads of and asks of the application's
// scene: the per-frame refresh, the render targets' textures, the GPU side
// after a size change or device reset, and the cursor pick's result.

namespace scene {

// The frame's refresh of the paint model: the dirty faces of every render
// target, then the cell meshes.
void RefreshPaintModel();
// The three texture handles of render target i (-1 for none; none for an
// external picture or an index outside the list).
void RenderTargetTextures(int index, int out[3]);
// After a size change or a device reset: new render targets, every face
// redrawn, every texel tile uploaded again, new cell meshes.
void RebuildGpuSide();
// Switches every render target's texel store to the current paint layer
// where it is not current.
void SyncTexelStoreLayers();
// The frame's pick of the paint model under the pointer.
void PickAtCursorForFrame();
// The cursor hit's point; false when the pick found nothing.
bool CursorHitPoint(float out[3]);
// The pick for the status line: the face, its user number (0 when it has
// none) and the point in model units; false when the pick found nothing.
bool CursorPickInfo(int* face, int* mappedFace, float point[3]);
// The face under the cursor is hidden.
bool CursorFaceHidden();

}  // namespace scene
