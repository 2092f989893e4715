#pragma once
// Two menu commands that change the layout of the painted data: ResizeTool
// resizes the textures and micro-vertex budgets of the UV sets, WrapTool
// shifts the painting of a square N x N grid of square faces cyclically, with
// the undo step "OFST" (tag, f32 u, f32 v).

#include <cstdint>

#include "paint/tools/basic_tool.h"

namespace scene {
class BasicUndoMaker;
class PaintScene;
}

namespace paint {

class ResizeTool : public BasicTool {
    QUIL_REFLECTED(ResizeTool)
public:
    bool active = false;

    const char* GetHintKey() override { return "RESIZE_TOOL_HINT"; }
    const char* GetNameKey() override { return "RESIZE_TOOL"; }
    ToolIcon GetIcon() override;
    bool IsActive() override { return active; }
    void OnDeactivate() override { active = false; }
    // The resize dialog and, when confirmed, the resize.
    void OnActivate() override;
    void ProcessInput() override {}
    bool BuildOptionsPanel(ui::BaseWidget*) override { return false; }
    void BuildPenPanel() override;
    bool OnShortcutKey(int) override { return false; }
    bool IsListed() override { return false; }
    int GetMenuCommandCount() override { return 1; }
    int GetMenuCommandMenu(int) override { return 17; }
    const char* GetMenuCommandCaption(int) override { return GetNameKey(); }
    const char* GetMenuCommandHint(int) override { return GetHintKey(); }
    void RunMenuCommand(int) override { OnActivate(); }
};

class WrapTool : public BasicTool {
    QUIL_REFLECTED(WrapTool)
public:
    bool IsListed() override { return false; }
    int GetMenuCommandCount() override { return 1; }
    int GetMenuCommandMenu(int) override { return 2; }
    const char* GetMenuCommandCaption(int) override { return "WRAP_TOOL"; }
    const char* GetMenuCommandHint(int) override { return "WRAP_TOOL_HINT"; }
    void RunMenuCommand(int) override;
};

// The shift of the wrap dialog (fractions of the grid) and its inversion.
class uv_shift : public BaseClass {
    QUIL_REFLECTED(uv_shift)
public:
    static float u_shift;
    static float v_shift;
    static bool inv_shift;
};

constexpr uint32_t kOffsetUndoTag = uint32_t('O') << 24 | uint32_t('F') << 16 | uint32_t('S') << 8 | uint32_t('T');

// The side N of the model's face grid, or 0 when the model is not a square
// grid of square faces of one size (every face with a square micro-vertex
// patch and four corners, N x N faces).
int SquareGridSide(const scene::PaintScene& s);
// The wrap on the application's scene by (u, v) of the grid. Interactive: the
// "SHIFT_UV_MSG" dialog gives the shift and the undo step is written first.
// A model that is not a square grid is refused with "NO_SQUARE". False when
// nothing was shifted.
bool ShiftFaceGrid(float u, float v, bool interactive);
// The wrap itself on a scene, by whole cells su, sv (any integers).
bool ShiftFaceGridCells(scene::PaintScene& s, int su, int sv);
// Pushes the "OFST" step (u, v).
void WriteOffsetUndo(float u, float v);
// The "OFST" maker: records the shift back for redo, then shifts by (-u, -v).
scene::BasicUndoMaker* NewOffsetUndo();

// Texture-size index for a size: the smallest i >= 0 with (base << i) >= size
// (i stops at 30).
int SizeIndexFor(int base, int size);

void RegisterTextureLayoutTools();
ResizeTool& GetResizeTool();
WrapTool& GetWrapTool();

}  // namespace paint
