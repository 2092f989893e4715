#pragma once
// What the application's frame step reads of and asks of the application's
// scene: the per-frame refresh, the render targets' textures, the GPU side
// after a size change or device reset, the cursor pick's result and the
// pressure history display.

#include <cstdint>
#include <deque>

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

// The pressure history display, off until something switches it on. While
// it is on, every frame keeps one sample, the pressure factor x 650 (plus
// 65536 while the left button is down), the newest 500 of them, and draws
// sample i as a vertical screen line at x = 500 + i from y = 200 up to
// y = 200 - 64 d (y from the top; d = the low 16 bits / 1023, at most 1),
// red 255 while the button was down, green (1 - d) x 255, blue d x 255.
extern bool PressureHistoryShown;
constexpr int kPressureHistorySamples = 500;
void StepPressureHistory(float pressureFactor, bool leftDown);
const std::deque<uint32_t>& PressureHistorySamples();
void ClearPressureHistory();
// One sample's line: its ends and its colour (0xAARRGGBB).
struct PressureHistoryLine {
    float x, yBottom, yTop;
    uint32_t colour;
};
PressureHistoryLine PressureHistoryLineOf(uint32_t sample, int index);

}  // namespace scene
