#pragma once
// Small services of the voxel room: the polygon reduction question, the two
// pseudo-tools that carry curves and the spline stroke through the scene
// file, and the render helper panel kept alive.

#include "ClassEngine/baseclass.h"
#include "paint/basic_tool.h"

namespace ui {
class BaseWidget;
}

namespace voxel {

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
class CurvesSaver : public paint::BasicTool {
public:
    bool IsListed() override { return false; }
};
class SelpSaver : public paint::BasicTool {
public:
    bool IsListed() override { return false; }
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

}  // namespace voxel
