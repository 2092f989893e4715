#pragma once
// Layer adjustments: tools that rewrite a whole paint layer (colour
// corrections, smoothing). Each is offered as one command of the "Adjust"
// submenu; the command opens a modal dialog with the adjustment's members and
// applies it to the current layer or to every visible layer, in the faces'
// blocks and in every texel store, one surface undo step per layer.
#include <cstdint>
#include <vector>

#include "paint/tools/basic_tool.h"
#include "paint/fill/fill_preview.h"
#include "paint/strokes/surface_ops.h"

namespace scene {
struct LayerMicroVertex;
}
namespace voxel {
struct VoxTreeBranch;
}

namespace paint {

class BasicLayerOp : public BasicTool {
public:
    int AppliedSteps = 0;
    int RepeatCount = 1;
    bool ApplyToFrozenAreas = false;
    bool ApplyToHiddenFaces = false;
    bool ApplyToAllLayers = false;
    int PreviewParamsHash = -1;
    int LimitByObject = 0;    // 0 none, n sub-object n-1 (-1 based while applying)
    int LimitByMaterial = 0;  // the same for materials
    bool DialogOpen = false;
    bool Preview = false;
    bool PreviewDirty = false;

    // The screen capture the live preview recolours.
    FillPreviewGrid PreviewGrid;

    bool IsActive() override { return DialogOpen; }
    // The live preview while the dialog is open.
    void RunOperation() override { RunLayerOpPreview(); }
    void ResetState() override { PreviewGrid.Clear(); }
    int GetCategory() override { return 3; }
    bool IsListed() override { return false; }
    int GetMenuCommandCount() override { return 1; }
    void RunMenuCommand(int i) override;
    const char* GetMenuCommandCaption(int) override { return GetNameKey(); }
    const char* GetMenuCommandHint(int) override { return GetHintKey(); }

    virtual void PrepareRun() {}
    virtual void FinishRun() {}
    virtual bool CanPreview() { return true; }
    virtual bool NeedsNeighbours() { return false; }
    virtual void AdjustFaceMicroVertex(PaintTarget&) {}
    virtual void AdjustTexel(TexelTarget&) {}
    // PrepareRun, ApplyLayerOp, FinishRun with the limits -1 based.
    virtual void Apply();
    virtual bool SmoothsVolumes() { return false; }
    virtual void SmoothVolumeLayer(voxel::VoxTreeBranch* /*branch*/, int /*layerId*/) {}

    // The dialog loop of the command.
    void RunLayerOpDialog(int commandIndex);
    // Once per frame while the dialog is open: with "Preview" on, the view
    // shows the layers as the adjustment would leave them, recomputed in
    // screen space from a capture of the view; no layer data changes.
    void RunLayerOpPreview();
    void ApplyLayerOp();
    // The vertex colours of the listed layers in the current volume's cell
    // meshes (with the voxel options on).
    void ApplyToVolume(const std::vector<int>& layerIds);
    // Takes back the undo step of the last layer applied to; false when the
    // dialog made none.
    bool UndoLastStep();
    // During a face pass: the face's data of the layer as it was before the
    // pass, or null when it had none.
    const scene::LayerMicroVertex* PassBackup(int face) const {
        return face >= 0 && face < int(passBackups.size()) ? passBackups[size_t(face)] : nullptr;
    }

    // The freeze weight an element is protected by: 0 with
    // ApplyToFrozenAreas, else the stored weight.
    float FaceFreeze(const PaintTarget& p) const;
    float TexelFreeze(const TexelTarget& t) const;

protected:
    // The undo store's cursor before each layer's step of this dialog.
    std::vector<int> stepMarks;
    std::vector<const scene::LayerMicroVertex*> passBackups;
    // The members every adjustment shows after its own, inside its
    // member registration.
    void AddCommonMembers();
    // A slider member with its range (shown unscaled).
    void AddSliderMember(float* value, const char* name, float minimum, float maximum, float third);
};

// An adjustment's dialog is open with "Preview" on (the frame step then
// leaves the model's own draw and the tool overlay to the preview).
bool LayerOpPreviewShown();
// The clock the preview reads (milliseconds) and the viewport it captures
// (x, y, width, height); tests replace them. Null restores app::Ticks and the
// view's viewport.
void SetLayerOpPreviewClock(uint32_t (*clock)());
void SetLayerOpPreviewViewport(const float* viewport);
// Forgets the preview runner's view, limits and timing (as at start-up).
void ResetLayerOpPreviewState();

// The eight adjustments of the program's lifetime, registered in this order.
void RegisterLayerOps();

}  // namespace paint
