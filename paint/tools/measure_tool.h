#pragma once
// MeasureTool: measures the straight distance between two points on the
// painted surface. The first point follows the cursor until the pen goes
// down; while it is down the second point follows it, a red line joins the
// two and "Length" holds the distance in display units.

#include <cstdint>

#include "paint/tools/basic_tool.h"
#include "paint/tools/length_units.h"

class BinStream;

namespace paint {

class MeasureTool : public BasicTool {
    QUIL_REFLECTED(MeasureTool)
public:
    MeasureTool();

    bool active = false;
    int sceneUnits = kDefaultUnit;    // the unit one scene unit is measured in
    int displayUnits = kDefaultUnit;  // the unit lengths are shown in
    int lastSceneUnits = kDefaultUnit, lastDisplayUnits = kDefaultUnit;
    float Length = 0;                 // last measured distance, display units
    float firstPoint[3] = {0, 0, 0};  // surface points, scene units
    float secondPoint[3] = {0, 0, 0};
    bool wasDown = false;  // the pen was down in the frame before

    float GetOrderKey() override { return 17.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    void ProcessInput() override;
    const char* GetHintKey() override { return "MEASURE_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "MEASURE_TOOL_WORK_HINT"; }
    const char* GetNameKey() override { return "MEASURE_TOOL"; }
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    bool KeepsSpecialPen() override { return false; }
    bool UsesStripsRow() override { return false; }
    bool UsesMaterialsRow() override { return false; }
    bool UsesPenChannel(int) override { return false; }
    bool AllowsAreaStrokes() override { return false; }
    bool AllowsSourcePolyStroke() override { return false; }
    bool AllowsPreviewStrokes() override { return false; }
    bool AllowsLineStrokes() override { return false; }
    // The tool record: version 2, measure scale, scene units, display units.
    void WriteSceneChunk(BinStream* stream) override;
    void ReadSceneChunk(BinStream* stream) override;

    // Recomputes GeneralPen::MeasureScale when either unit changed.
    void UpdateMeasureScale();
};

constexpr uint32_t kMeasureRecordVersion = 2;

// The one instance, registered as "MeasureTool" at start-up.
MeasureTool& GetMeasureTool();

}  // namespace paint
