#pragma once
// CutFace: hides faces of the paint model and shows them again. Hidden faces
// stay in the model (FacePatch::Visible 0) but are not drawn, painted or
// picked. The pen hides (or, inverted, shows) the faces under it or inside a
// screen-area shape, a double click floods a connected region, and the menu
// hides and shows whole objects and materials, shows everything, inverts,
// grows and shrinks the hidden set, deletes the hidden faces for good and
// keeps the hidden set in "HideMask" store files. Faces that are not
// Paintable are left alone by the pen, the flood, invert and grow/shrink.

#include "paint/tools/basic_tool.h"

namespace scene {
class PaintScene;
}

namespace paint {

class CutFace : public BasicTool {
    QUIL_REFLECTED(CutFace)
public:
    CutFace() = default;
    bool active = false;
    // The pen was pressed in the previous frame (a new press records undo).
    bool wasPressed = false;

    float GetOrderKey() override { return 9.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    const char* GetNameKey() override { return "CUTFACE_TOOL"; }
    const char* GetHintKey() override { return "CUTFACE_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "CUTFACE_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    bool OnLeftDoubleClick() override;
    bool OnKeyDown(int) override { return false; }
    bool OnShortcutKey(int) override { return false; }
    void ProcessInput() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    void BuildPenPanel() override;
    bool WorksOnHiddenFaces() override;
    void DoDab(float x, float y, float width, float height) override;

    int GetMenuCommandCount() override { return 15; }
    int GetMenuCommandMenu(int) override { return 5; }
    void RunMenuCommand(int i) override;
    const char* GetMenuCommandCaption(int i) override;
    const char* GetMenuCommandHint(int i) override;
    bool GetMenuCommandHotKey(int i, int* key, bool* shift, bool* ctrl, bool* alt) override;

    void GetStoreKind(_str* kind, _str* extension) override;
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;

    // The brush step over the faces the stroke engine collected last.
    void ApplyHideDab();
    // Floods from the collected faces with visible = value; the number of
    // faces it changed (the seeds are set but not counted).
    int FloodHide(int value);

    void StoreHide();
    void RestoreHide();
};

// The hidden-face picking flag (WorksOnHiddenFaces): true but while the
// double click collects the faces under the pen.
extern bool HidePicksHiddenFaces;

// The commands, each on the application's scene without its undo step.
// Hide (hide true) or show every face of a sub-object or material.
void SetObjectFacesVisible(scene::PaintScene& s, int subObject, bool visible);
void SetMaterialFacesVisible(scene::PaintScene& s, int material, bool visible);
// Visible = not visible for every Paintable face.
void InvertHiddenFaces(scene::PaintScene& s);
// Grows (hide the shown faces that touch hidden ones) or shrinks (show the
// hidden faces that touch shown ones) the hidden set by one ring; the number
// of faces changed.
int GrowHiddenFaces(scene::PaintScene& s, bool grow);
// Whether faces a and b share an edge, walking their corner loops.
bool FacesShareEdge(const scene::PaintScene& s, int a, int b);

// The HIDE store file: the tag, the face count N and N visible bytes.
void SaveHideFile(scene::PaintScene& s, const char* path);
// False, with nothing changed, for a file that cannot be read, has another
// tag, another face count or fewer than N bytes after its header.
bool LoadHideFile(scene::PaintScene& s, const char* path);

CutFace& GetCutFaceTool();
// Registers the tool ("CutFace").
void RegisterCutFaceTool();

}  // namespace paint
