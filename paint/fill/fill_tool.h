#pragma once
// FillTool fills the current layer: the whole layer, a material, an object or
// the region of similar colour around a click, optionally as a gradient
// between two picked points and modulated by a fill pattern in depth, colour,
// specular and freeze. MagicWand, derived from it, uses the same region
// search to select (it writes the freeze mask).
//
// Most settings are class-wide: one value for the program, shared by both
// tools, saved with their presets and store files. The per-instance fields
// are the ones below.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"

namespace ui {
class BaseWidget;
class TextWidget;
}  // namespace ui

namespace paint {

class BasicDistortion;

// The modifier that changes every written sample of a fill (and, while the
// fill keeps its pattern for the other tools, of their strokes). The pens'
// per-point operations evaluate it at the point first, then hand the result
// to the operations of the channels they write.
class GlobalModificator {
public:
    virtual ~GlobalModificator() = default;
    // The base gives (0, 0, 0, 0).
    virtual comms::cVec4 Evaluate(comms::cVec3 position, const comms::cVec3& normal, const float texturePosition[2]);
    virtual void ModifyDepth(float& depth, const comms::cVec4& value);
    virtual void ModifyColor(comms::cVec3& colour, float& opacity, const comms::cVec4& value);
    virtual void ModifySpecular(float& specular, float second, const comms::cVec4& value);
    virtual void ModifyFreeze(float& freeze, const comms::cVec4& value);
};

// The record of the fill's material choice dialog.
class SelMtl2 : public BaseClass {
    QUIL_REFLECTED(SelMtl2)
public:
    int MATERIAL = -1;  // over "MTLLIST"
    bool UsePreview = false;
};

// The record of the fill's object choice dialog.
class SelObj2 : public BaseClass {
    QUIL_REFLECTED(SelObj2)
public:
    int OBJECT = 0;  // over "OBJSLIST"
    bool UsePreview = false;
};

class FillTool : public BasicTool {
    QUIL_REFLECTED(FillTool)
public:
    FillTool() = default;

    bool active = false;
    bool showsPreview = true;  // the options panel adds the "MTL_PREVIEW" window
    bool selects = false;      // the tool writes the freeze mask instead of paint
    bool subtracts = false;    // the current selection removes from the freeze mask
    float workRecords[4][4] = {};  // working data of the fill operations
    float workVector[4] = {0, 0, 0, 0};
    // 0 none; 1 and 2: the next click picks gradient point 1 or 2; further
    // values belong to the fill operations.
    int pickState = 0;
    // A pick of state 1 or 2 takes a press that begins after the command (the
    // button seen up since), on the view: the click on the panel's command
    // is no pick.
    bool pickArmed = false;
    // The press that placed a point is held: it fills nothing.
    bool pickPress = false;
    // Reflected as "FillWithFreeze" for the global fill tool; the member mask
    // and the writers read the asking tool's own field.
    bool FillWithFreeze = false;
    // The preview window while it exists.
    ui::BaseWidget* previewWindow = nullptr;
    // The pick state at the start of this frame, and the panel's member mask.
    int framePick = 0;
    int shownMask = -1;

    // ---- class-wide settings (defaults in fill_tool.cpp)
    static bool UseColorDiff;  // "FILL_DIFF"
    static float ColorDiff;
    static float FreezeDegree;
    static bool FillWithSmooth;
    static bool LinesMode;
    static int GradientType;   // "$GradientType" over "FGRTYPE"
    static int GradientShape;  // "$GradientShape" over "FGRSHAPE"
    // Also the standard pen's "UseFillParams".
    static bool UseInOtherTools;
    // 0 none; i: entry i - 1 of the pattern list; list size + 1 a new custom pattern.
    static int DistortionType;
    static float Scale;
    static float Anisotropy;
    static bool DistortDepth;
    static float Amplitude;
    static float ExtrudeValue;
    static bool DistortColor;
    static float ColorShift;
    static float Opacity2;
    static uint32_t COLOR2;
    static float Opacity1;
    static uint32_t COLOR1;
    static bool DistortSpecular;
    static float Specular2;
    static float Specular1;
    // The pen stroke mode (StrokeMode) remembered by the activation.
    static int SavedPenPressMode;

    // The pattern that "DistortionType" names in the pattern list, or null.
    static BasicDistortion* ChosenPattern();

    int GetMemberMask() override;
    // A changed setting: the pattern library is saved and the pattern list
    // rebuilt; no further handling.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;

    // ---- the click fill, the handles and the dab (fill_press.cpp)
    // The primary press: fills the region of similar colour under the
    // cursor; false when the press belongs to the gradient handles.
    bool OnLeftButtonDown() override;
    // The press with the modifier keys given: the wand replaces the
    // selection, adds to it with shift, removes from it with ctrl; shift
    // smooths with the fill tool.
    bool Press(bool shift, bool ctrl);
    // The secondary press swaps the pending handle pick (1 <-> 2).
    // The right button swaps which gradient point waits to be picked; its
    // release gives the pick up (CancelPick), so a right click leaves the
    // pick and the next click fills.
    bool OnRightButtonDown() override;
    bool OnRightButtonUp() override;
    // Escape cancels a pending handle pick.
    bool OnKeyDown(int key) override;
    void ProcessInput() override;
    // Keeps the edited copy of the chosen pattern: dropped without a pattern,
    // a new custom pattern for the entry past the list, a fresh copy of the
    // list entry when the choice changed (the old copy stored back first).
    void UpdatePatternChoice();
    // The gradient handles with their segment, the pick hint.
    void DrawOverlay() override;
    void DoDab(float x, float y, float width, float height) override;
    ToolIcon GetIcon() override;
    // Whether the pointer's pick ray passes within the handle's radius of its
    // centre (0 the first handle, 1 the second).
    bool IsNearHandle(int which);
    void CancelPick() { pickState = 0; }

    float GetOrderKey() override { return 11.0f; }
    const char* GetNameKey() override { return "FILL_TOOL"; }
    const char* GetHintKey() override { return "FILL_TOOL_HINT"; }
    // While a gradient point waits to be picked the hint says so: the next
    // click places it, it does not fill.
    const char* GetWorkHintKey() override {
        return pickState == 1 ? "PICK_LINPT1" : pickState == 2 ? "PICK_LINPT2" : "FILL_TOOL_WORK_HINT";
    }
    bool IsActive() override { return active; }
    // The preview's frame: capture, recompute and draw (fill_preview_update.cpp);
    // the overlay runs it first.
    void StepPreview();
    void OnActivate() override;
    void OnDeactivate() override;
    void ResetState() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // The depth, colour and specular switches, the depth and smoothing
    // groups, the opacity and the specular sliders: a fill sets its own
    // radius, so the pen's radius and stroke controls have no say here.
    void BuildPenPanel() override;
    bool ShowsPatternInCursor() override { return true; }
    bool ShowsPenPreview() override { return true; }
    bool ShowsDepthProfileInCursor() override { return true; }
    bool UsesStripsRow() override { return false; }
    int GetStrokeFlags() override { return 0; }
    void GetStoreKind(_str* kind, _str* extension) override;
    // The record as an XML file; the load reads what it knows, reports the
    // tags it does not know and rebuilds the options panel.
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;
    // The tags of the file's top level that name no member (the last load).
    int lastUnknownTags = 0;

    // ---- commands (the whole-area fills are in fill_whole_area.cpp)
    // Asks, then fills the whole current layer.
    void ApplyToAll();
    // Lets the user choose a material (an object), then fills it.
    void ApplyToMaterial();
    void ApplyToObject();
    void PickPoint1() { pickState = 1, pickArmed = false; }
    void PickPoint2() { pickState = 2, pickArmed = false; }
    void StoreFill();
    void RestoreFill();

    // The preview window's draw callback: keeps the "DRAG_PREVIEW" text over
    // the window and frames it until the preview is drawn. Returns false.
    bool DrawPreviewFrame(ui::TextWidget* text);
};

class MagicWand : public FillTool {
    QUIL_REFLECTED(MagicWand)
public:
    // Writes the freeze mask; also sets the shared "FillWithSmooth" off,
    // "DistortionType" to 0 and "FILL_DIFF" on, for the fill tool too.
    MagicWand();

    const char* GetNameKey() override { return "MWAND_TOOL"; }
    const char* GetHintKey() override { return "MWAND_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "MWAND_TOOL_WORK_HINT"; }

    // "MENU_INVERT_FREEZE".
    void InvertFreezeCommand();
    ToolIcon GetIcon() override;
};

// The records of the two choice dialogs.
SelMtl2& FillMaterialChoice();
SelObj2& FillObjectChoice();

// The two instances, registered as "FillTool" and "MagicWand"; the fill tool
// is made first, so the wand's shared start values hold.
FillTool& GetFillTool();
MagicWand& GetMagicWand();

// The freeze tool's inversion of the freeze mask of the whole paint model.
void InvertFreeze();

// Registers the fill writers' twins (colour, freeze) with the stroke engine,
// then "FillTool" and "MagicWand".
void RegisterFillTools();

// Fills the similar-coloured part of the current volume's surface around
// the pick point (display units), for a press where no face lies.
void FillVoxelSurface(FillTool& tool, const comms::cVec3& pickPoint);

}  // namespace paint
