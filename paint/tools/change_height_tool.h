#pragma once
// ChangeHeightTool: scales the height already painted on the current layer.
// "MAGNIFY" pushes each point's displacement further from the surface,
// "MINIFY" pulls it back; the scale at a point is 1 + q, q being the pen
// weight times the pen's depth factor times "MOD_DEGREE". Within one stroke
// a point only moves further in the chosen direction.

#include "paint/tools/basic_tool.h"

namespace paint {

class ChangeHeightTool : public BasicTool {
    QUIL_REFLECTED(ChangeHeightTool)
public:
    ChangeHeightTool() = default;
    bool active = false;

    void Magnify();
    void Minify();

    float GetOrderKey() override { return 3.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    const char* GetHintKey() override { return "PENOP_CHANGEHEIGHT"; }
    const char* GetNameKey() override { return "PENOP_CHANGEHEIGHT"; }
    const char* GetWorkHintKey() override { return "CHANGEHEIGHT_WORKHINT"; }
    ToolIcon GetIcon() override;
    bool AllowsInvert() override { return true; }
    bool UsesColourDependence() override { return true; }
    bool UsesPenChannel(int row) override { return row == 0; }
    bool UsesGenericStroke() override { return false; }
    bool SpotPenFlag() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // Marks the button of the current operation pressed (the options panel's
    // paint callback).
    bool MarkOperationButtons(ui::BaseWidget* panel);
    void BuildPenPanel() override;
    void ProcessInput() override;
    void DoDab(float x, float y, float width, float height) override;
};

// 0 "MAGNIFY", 1 "MINIFY"; 0 at start.
extern int HeightOperation;
// "MOD_DEGREE", 0..1, 0.5 at start.
extern float HeightModDegree;

float ChangeHeightVertexOp(float scale, void* sample, float b, float c);
float ChangeHeightMicroVertexOp(float scale, void* sample, float b, float c);

ChangeHeightTool& GetChangeHeightTool();
void RegisterChangeHeightTool();

}  // namespace paint
