#pragma once
// FreezeTool: paints and edits the freeze mask of the paint model (0 free ..
// 1 frozen at every point; paint and erase are scaled by 1 - freeze there).
// The pen paints the mask, optionally only where a condition holds; menu
// commands freeze by condition, object or material, unfreeze, invert, blur,
// sharpen, grow and shrink the mask, freeze the border between frozen and
// free areas, toggle its display and keep it in "FreezeMask" store files.
//
// Faces hold the mask in their micro-vertices (float 0..1); faces painted per
// pixel hold it in the texel store of their render target (u16 0..65535).
// Commands act on enabled (Paintable) and visible faces.

#include "paint/tools/basic_tool.h"

namespace scene {
class PaintScene;
}

namespace paint {

class FreezeTool : public BasicTool {
    QUIL_REFLECTED(FreezeTool)
public:
    FreezeTool() = default;
    bool active = false;

    // "FREEZE_MODE_ENUM": 0 by pen, 1 top points, 2 bottom points, 3 by
    // colour, 4 by inverse colour.
    static int FreezeMode;
    // "FREEZE_COMMAND_ENUM": a non-zero value is run by the next frame and
    // reset to 0.
    static int FreezeCommand;
    static float ConditionStrength;  // "FREEZE_DIFF"
    static float SmoothingDegree;    // "FREEZE_SM_DEGREE"
    static float FreezeDegree;       // "FREEZE_SMOOTH": the most the pen writes
    static bool Unfreezing;          // invert modifier or the pen's eraser end
    // Derived from "FREEZE_DIFF" = d when a condition is evaluated: the height
    // coefficient d x 100 and the colour threshold (1 - d) x 256.
    static float HeightCoefficient;
    static float ColourThreshold;
    static void DeriveConditionParameters();

    float GetOrderKey() override { return 10.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    const char* GetNameKey() override { return "FREEZE_TOOL"; }
    const char* GetHintKey() override { return "FREEZE_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "FREEZE_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    bool OnKeyDown(int key) override;
    bool OnShortcutKey(int) override { return false; }
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    void BuildPenPanel() override;
    void ProcessInput() override;
    void DoDab(float x, float y, float width, float height) override;

    int GetMenuCommandCount() override { return 24; }
    int GetMenuCommandMenu(int) override { return 4; }
    void RunMenuCommand(int i) override;
    const char* GetMenuCommandCaption(int i) override;
    const char* GetMenuCommandHint(int i) override;
    bool GetMenuCommandHotKey(int i, int* key, bool* shift, bool* ctrl, bool* alt) override;

    void GetStoreKind(_str* kind, _str* extension) override;
    void SaveStoreFile(const char* path) override;
    // True when the face section was applied.
    bool LoadStoreFile(const char* path) override;

    // Runs the pending freeze command, if any, and resets it.
    void RunPendingCommand();

    // The commands; object and material -1 match any.
    void FreezeByCondition(int object, int material);
    void Unfreeze(int object, int material);
    void Invert();
    void FreezeBorder();
    // amount 1 blurs, -0.5 sharpens.
    void BlurFreeze(float amount);
    void GrowFreeze(bool shrink);
    void ToggleView();

    void StoreFreeze();
    void RestoreFreeze();
};

// The condition value of a micro-vertex of face `face` at (column, row),
// with the derived parameters already set.
float FreezeConditionValue(scene::PaintScene& scene, int face, int column, int row);

// The per-sample operations (scale, sample, b, c).
float FreezeVertexOp(float scale, void* sample, float b, float c);
float FreezeMicroVertexOp(float scale, void* sample, float b, float c);
float SmoothFreezeVertexOp(float scale, void* sample, float b, float c);
float SmoothFreezeMicroVertexOp(float scale, void* sample, float b, float c);

// The freeze store file of a scene: written and read as FreezeTool does.
void SaveFreezeFile(scene::PaintScene& scene, const char* path);
// False when the file cannot be opened or its face section was not applied.
bool LoadFreezeFile(scene::PaintScene& scene, const char* path);

FreezeTool& GetFreezeTool();
// Registers the two operation pairs and the tool ("FreezeTool").
void RegisterFreezeTool();

}  // namespace paint
