#pragma once
// EraserTool: takes paint off the current layer. With the colour channel on
// it lowers the coverage, with the specular channel the specular value, with
// the depth channel the displacement, each toward zero from the value the
// point had when the stroke started; Ctrl turns the stroke into one that
// restores coverage. Frozen points are protected by their freeze value. On a
// normal-map layer the eraser paints the neutral normal instead. The tool
// keeps a pen choice of its own.

#include "paint/tools/basic_tool.h"

namespace paint {

class EraserTool : public BasicTool {
    QUIL_REFLECTED(EraserTool)
public:
    EraserTool() = default;
    bool active = false;

    // "Degree" ("ERASE_DEGREE", 0..1): how much one dab takes off; 1 at start.
    static float Degree;
    // The pen last used with the eraser (-1 at start) and the pen that was
    // current when it was chosen.
    static int EraserPenIndex;
    static int SavedPenIndex;

    float GetOrderKey() override { return 8.0f; }
    bool IsActive() override { return active; }
    // Switches to the eraser's own pen; leaving switches back.
    void OnActivate() override;
    void OnDeactivate() override;
    const char* GetNameKey() override { return "ERASER_TOOL"; }
    const char* GetHintKey() override { return "ERASER_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "ERASER_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    void BuildPenPanel() override;
    bool OnShortcutKey(int) override { return false; }
    void ProcessInput() override;
    void DoDab(float x, float y, float width, float height) override;
};

// The per-sample operations (scale, sample, b, c); each answers the pen
// weight of the sample, 0 when it was skipped. The Vertex forms take a
// PaintTarget, the MicroVertex forms a TexelTarget.
float EraseVertexOp(float scale, void* sample, float b, float c);
float EraseMicroVertexOp(float scale, void* sample, float b, float c);
float RestoreVertexOp(float scale, void* sample, float b, float c);
float RestoreMicroVertexOp(float scale, void* sample, float b, float c);

EraserTool& GetEraserTool();
// Registers the two operation pairs and the tool ("EraserTool").
void RegisterEraserTool();

}  // namespace paint
