#pragma once
// SmudgeTool: drags paint along the surface. At a stroke's start the view
// is captured; every sample under the pen then reads the captured height,
// colour and specular at a displaced window position and blends them in.
// "SMUD_Smudge" displaces against the pen's movement, "SMUD_Collapse" pulls
// toward the pen centre, "SMUD_Expand" pushes outward; the displacement
// accumulates per surface point while the stroke goes on.

#include "paint/tools/basic_tool.h"

namespace paint {

class SmudgeTool : public BasicTool {
    QUIL_REFLECTED(SmudgeTool)
public:
    SmudgeTool() = default;
    bool active = false;

    void Smudge() { Mode = 0; }
    void Collapse() { Mode = 1; }
    void Expand() { Mode = 2; }

    // 0 "SMUD_Smudge", 1 "SMUD_Collapse", 2 "SMUD_Expand".
    static int Mode;
    // "Degree", 0..1, 0.5 at start.
    static float Degree;
    // The frame's drag vector (window pixels) and pen centre.
    static float Drag[2];
    static float Centre[2];

    float GetOrderKey() override { return 3.1f; }
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    const char* GetHintKey() override { return "SMUDGE_TOOL_HINT"; }
    const char* GetNameKey() override { return "SMUDGE_TOOL"; }
    const char* GetWorkHintKey() override { return "SMUDGE_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // The options panel's paint callback: the n-th button of the "SMUD_"
    // commands shows pressed exactly when n is the smudge mode.
    bool MarkModeButtons(ui::BaseWidget* panel);
    void BuildPenPanel() override;
    bool ShowsPenPreview() override { return true; }
    bool ShowsMaskOpacityInCursor() override { return true; }
    bool UsesStripsRow() override { return false; }
    bool UsesMaterialsRow() override { return false; }
    bool AllowsAreaStrokes() override { return false; }
    bool AllowsSourcePolyStroke() override { return false; }
    bool AllowsPreviewStrokes() override { return false; }
    bool AllowsLineStrokes() override { return false; }
    int GetStrokeFlags() override { return 10; }
    void ProcessInput() override;
};

// The drag of one frame: against the pen's movement (dx, dy, dz: window
// pixels and depth, or texel pixels in the 2D texture view), as long as the
// movement but at most 10, times degree and pressure; its x and y.
void SmudgeDrag(float dx, float dy, float dz, float degree, float pressure, float out[2]);
// Forgets every point's accumulated displacement.
void ClearSmudgeDisplacements();

float SmudgeVertexOp(float scale, void* sample, float b, float c);
float SmudgeMicroVertexOp(float scale, void* sample, float b, float c);

SmudgeTool& GetSmudgeTool();
void RegisterSmudgeTool();

}  // namespace paint
