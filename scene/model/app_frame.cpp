#include "scene/model/app_frame.h"

#include "comms/render/batches.h"
#include "comms/render/render.h"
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

namespace {
std::deque<uint32_t>& HistorySamples() {
    static std::deque<uint32_t> samples;
    return samples;
}
}  // namespace

bool PressureHistoryShown = false;

const std::deque<uint32_t>& PressureHistorySamples() { return HistorySamples(); }
void ClearPressureHistory() { HistorySamples().clear(); }

PressureHistoryLine PressureHistoryLineOf(uint32_t sample, int index) {
    float d = float(sample & 0xFFFFu) / 1023.0f;
    if (d > 1) d = 1;
    const uint32_t red = (sample & 0x10000u) ? 255u : 0u;
    const uint32_t green = uint32_t((1 - d) * 255), blue = uint32_t(d * 255);
    return {500.0f + float(index), 200.0f, 200.0f - 64.0f * d, 0xFF000000u | red << 16 | green << 8 | blue};
}

void StepPressureHistory(float pressureFactor, bool leftDown) {
    if (!PressureHistoryShown) return;
    std::deque<uint32_t>& samples = HistorySamples();
    float v = pressureFactor * 650.0f;
    if (!(v > 0)) v = 0;  // a factor that is no number counts as none
    if (v > 65535) v = 65535;
    samples.push_back(uint32_t(v) + (leftDown ? 65536u : 0u));
    while (samples.size() > size_t(kPressureHistorySamples)) samples.pop_front();
    if (!comms::cRender::GetRenderer()) return;  // nothing to draw on
    int i = 0;
    for (uint32_t s : samples) {
        const PressureHistoryLine l = PressureHistoryLineOf(s, i++);
        comms::RenderSystem::QueueScreenLineColor(l.x, l.yBottom, l.x, l.yTop, 0, l.colour);
    }
    comms::RenderSystem::Flush(false, false, true, false);
}

}  // namespace scene
