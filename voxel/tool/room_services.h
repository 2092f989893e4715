#pragma once
// Small services of the voxel room: the polygon reduction question, the two
// pseudo-tools that carry curves and the spline stroke through the scene
// file, and the render helper panel kept alive.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"

namespace ui {
class BaseWidget;
}

namespace voxel {

class VolumeObject;

// The settings of the polygon reduction dialog ("REDUCTION_PARAMS").
class DecimationParams : public BaseClass {
    QUIL_REFLECTED(DecimationParams)
public:
    int CurrentPolycount = 0;        // "^CurrentPolycount"
    int ReducedPolycount = 0;        // "^ReducedPolycount"
    float ReductionPercent = 50.0f;  // "ReductionPercent", 0 to 99.9
};
DecimationParams& ReductionParams();

// Asks for the reduction of a mesh of polycount polygons, starting from the
// percentage in value; the dialog shows the polygon count that results. On
// "Ok" value becomes the fraction (percent / 100) and the answer is true
// unless it is 0; otherwise false with value kept.
bool AskReductionPercent(float& value, int polycount);

// Pseudo-tools of the scene file: the voxel tool's curves ("CURV_SAVER") and
// the pen's spline stroke ("SELP_SAVER"). Not listed among the tools.
// "VCUR": the voxel tool's curve set as its own record. "SELP": a byte of
// the stroke's spline form (1 spline stroke, 2 spline area), the spline's
// points as XML text, then the pressure flow curve's XML record.
class CurvesSaver : public paint::BasicTool {
public:
    bool IsListed() override { return false; }
    uint32_t GetSceneChunkTag() override;
    void WriteSceneChunk(BinStream* stream) override;
    void ReadSceneChunk(BinStream* stream) override;
};
class SelpSaver : public paint::BasicTool {
public:
    bool IsListed() override { return false; }
    uint32_t GetSceneChunkTag() override;
    void WriteSceneChunk(BinStream* stream) override;
    void ReadSceneChunk(BinStream* stream) override;
};
CurvesSaver& GetCurvesSaver();
SelpSaver& GetSelpSaver();
// Enters both into the tool registry, in this order.
void RegisterVoxelSavers();

// Keeps the "RenderHelper" panel from the dead-widget sweep while a
// turntable renders; the panel, or null when there is none.
ui::BaseWidget* KeepRenderHelper();

// The voxel tool has a current volume.
bool HasCurrentVolume();

// ---------------------------------------------------------------------------
// Widget callbacks of the voxel room

// The text colour of a voxel menu item: the menu's colour, its alpha kept to
// 0x60 while a current volume is not in surface mode.
uint32_t VoxelMenuItemColour(uint32_t menuColour);
// The width of the layer tree's popup for a panel at x of the given width,
// opened from anchorX: the room on the side away from the panel's middle,
// less 64; at least 128.
float LayerTreePopupWidth(float panelX, float panelWidth, float anchorX);
// Bit 0 of the row's flags: the row's volume has a surface cache.
void MarkRowWithSurfaceCache(ui::BaseWidget* row, VolumeObject* volume);
// Places the widget as the bottom bar of its parent: x 1, 23 above the
// parent's bottom, the parent's width less 1, 20 high.
void PlaceBottomBar(ui::BaseWidget* widget);
// Clears bit 0 of the flags of the widget's parent.
void ClearParentFlag(ui::BaseWidget* widget);
// The "AutoScale" hook is VoxelSculptTool::AutoScale (voxel/tool/ruler.h),
// whose request the merge mode's next frame takes.

// ---------------------------------------------------------------------------
// Small helpers

// The gain of the voxel surface's colours (2 at start).
extern float SurfaceColourGain;
void ApplySurfaceColourGain(comms::cVec3& v);
// Deletes the held object and empties the holder.
void DeleteHeldObject(BaseClass*& holder);
// Four unit directions of a tetrahedron, fixed by TetraDirections (every
// volume construction runs it).
extern comms::cVec3 TetraDirectionTable[4];
void TetraDirections();

}  // namespace voxel
