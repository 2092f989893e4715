#include "scene/model/app_frame.h"

#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {

void RefreshPaintModel() {
    AppScene.UpdateDirtyFaces(false, -1);
    AppScene.RefreshCellMeshes();
}

void RenderTargetTextures(int index, int out[3]) {
    out[0] = out[1] = out[2] = -1;
    if (index < 0 || index >= AppScene.RenderTargets.NValues) return;
    const MRenderTarget* rt = AppScene.RenderTargets[index];
    if (!rt || rt->UseExternalTexture) return;
    for (int i = 0; i < 3; ++i) out[i] = rt->Textures[i];
}

void RebuildGpuSide() {
    AppScene.CreateRenderTargets(0);
    AppScene.SetAllDirty();
    for (int i = 0; i < AppScene.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = AppScene.GetRenderTargetGrid(i)) grid->MarkAllForUpload();
    AppScene.CreateMeshes();
}

void SyncTexelStoreLayers() { SetCurrentLayerAllGrids(AppScene.CurrentLayerId); }

void PickAtCursorForFrame() {
    SurfacePick record;
    AppScene.PickAtCursor(record);
}

bool CursorHitPoint(float out[3]) {
    const SurfacePick& p = AppScene.PenHit;
    if (!p.Hit) return false;
    out[0] = p.Point.x, out[1] = p.Point.y, out[2] = p.Point.z;
    return true;
}

bool CursorPickInfo(int* face, int* mappedFace, float point[3]) {
    const SurfacePick& p = AppScene.PenHit;
    if (!p.Hit) return false;
    const float scale = AppScene.DisplayScale != 0 ? AppScene.DisplayScale : 1.0f;
    if (face) *face = p.Face;
    if (mappedFace) {
        const int m = p.Face >= 0 ? AppScene.MapFaceIndex(p.Face) : -1;
        *mappedFace = m < 0 ? 0 : m;
    }
    if (point) point[0] = p.Point.x / scale, point[1] = p.Point.y / scale, point[2] = p.Point.z / scale;
    return true;
}

bool CursorFaceHidden() {
    const SurfacePick& hit = AppScene.PenHit;
    return hit.Hit && hit.Face >= 0 && hit.Face < AppScene.Faces.NValues && !AppScene.Faces[hit.Face].Visible;
}

}  // namespace scene
