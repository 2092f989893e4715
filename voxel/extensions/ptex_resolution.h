#pragma once
// The Ptex local resolution tool of the paint room: the user paints a face
// selection, edits it with the selection commands and changes the texel
// resolution of the selected faces (each side a power of two, 2..256). The
// selection is one list for the whole run, kept in ascending face order by
// every command that rebuilds it; painting appends in the order faces are met.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "paint/tools/basic_tool.h"

namespace scene {
class BasicUndoMaker;
}

namespace scene {
class PaintScene;
}

namespace voxel {

// One new patch size per listed face.
struct PatchSizeRequest {
    int32_t width;
    int32_t height;
    int32_t level;  // stored into the face's signed 8-bit level
};
static_assert(sizeof(PatchSizeRequest) == 12);

extern DynArray<int> PtexFaceSelection;

// The face's resolution level (signed).
int PtexFaceLevel(const scene::PaintScene& s, int face);
// Gives the listed faces of Ptex planes the requested sizes (clamped to
// 2..256), their geometry and every layer resampled from the old patches of
// all of them, then places them anew in the planes. Nothing (and no undo
// step) when every size already matches; otherwise one "FFUN" step.
void ResamplePtexFaces(const DynArray<int>& faces, const DynArray<PatchSizeRequest>& requests, bool refresh);
// Composites, rebuilds and redraws the listed faces.
void RefreshPtexFaces(const DynArray<int>& faces);
// Places the listed Ptex faces anew in the planes (their grids whole).
void RepackPtexFaces(DynArray<int>& faces);

class LocalResTool : public paint::BasicTool {
    QUIL_REFLECTED(LocalResTool)

    bool activated = false;
    bool wasPressed = false;
    int TextelsCount = 0;
    int SelectedTextels = 0;

    float GetOrderKey() override { return 30.0f; }
    void OnActivate() override;
    void ProcessInput() override;
    void ResetState() override { PtexFaceSelection.NValues = 0; }
    const char* GetNameKey() override { return "PTEX_RESOLUTION"; }
    const char* GetWorkHintKey() override { return "PTEX_RESOLUTION"; }
    const char* GetHintKey() override { return "PTEX_RESOLUTION_HINT"; }
    paint::ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // Offered only for Ptex models.
    bool IsListed() override;
    void DoDab(float x, float y, float width, float height) override;

    // Selection commands; each pushes an "SFUN" step of the selection first.
    void ClearSel();
    void InvSel();
    void ExpandSel();
    void ContractSel();
    void SelectLevel();
    // SelectLevel with the typed text; ctrl removes instead of adding.
    void SelectLevelText(const char* text, bool ctrl);
    // Resolution commands.
    void IncResl();
    void DecRes();
    void ToMaxLevel();
    void ToMinLevel();
    void OptimizeQuads();
    void BestQuadsFit();
    // The best-fit passes with fill in 0..1 (after the dialog).
    void RunBestFit(float fill);

    // Factor a power of two; absolute brings every selected face to the
    // level of the factor.
    void ScaleSelection(float factor, bool absolute);
    // The painting step for the faces collected under the dab.
    void UpdateSelectionFromDab(const int* faces, int count, bool ctrl);
    void GrowSelectionToGroups();
    void ShrinkSelectionToGroups();
    void RecountTexels();
};

LocalResTool& GetLocalResTool();

// The best-fit dialog's record: "FillPercent" 0..95, 95 at start, kept
// between uses.
class BestFitParams : public BaseClass {
    QUIL_REFLECTED(BestFitParams)
public:
    static float FillPercent;
};

// Registers "PTEX_SAVER" and "PTEX_RES".
void RegisterPtexTools();
// "SFUN": restores a face selection, storing the present one first.
scene::BasicUndoMaker* NewSelFaceUndo();

}  // namespace voxel
