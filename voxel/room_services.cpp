/*
 * Runs the polygon reduction dialog on a shared parameter record, creates and registers the two
 * scene-file pseudo-tools, and answers a few small requests of the voxel room. The dialog's
 * callback and the code around it both use ReductionParams, so the percentage and the count shown
 * stay in step.
 */
#include "voxel/room_services.h"

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "paint/tool_registry.h"
#include "ui/modal_dialog.h"
#include "ui/widget_tree.h"
#include "voxel/volume.h"
#include "voxel/voxel_tool.h"

namespace voxel {

// ---------------------------------------------------------------------------
// The reduction question

DecimationParams& ReductionParams() {
    static DecimationParams* record = new DecimationParams();  // lives until exit
    return *record;
}

namespace {
// The int argument is unused and is there for the dialog's callback. The result is cut to a whole
// number: 1000 polygons at 25 percent give 750. Counts above 16777216 may lose their last digits
// in the float.
void UpdateReducedPolycount(int) {
    DecimationParams& p = ReductionParams();
    p.ReducedPolycount = int(float(p.CurrentPolycount) * (100.0f - p.ReductionPercent) / 100.0f);
}
}  // namespace

bool AskReductionPercent(float& value, int polycount) {
    DecimationParams& p = ReductionParams();
    p.CurrentPolycount = polycount;
    p.ReductionPercent = value;
    UpdateReducedPolycount(0);
    const int button = ui::ShowModalDialog(" ", "REDUCTION_PARAMS", ui::DialogButtonsOkCancel, 0, &p, nullptr,
                                           &UpdateReducedPolycount);
    // Recomputed after any button, so the shared record's count matches its final percentage even
    // on cancel.
    UpdateReducedPolycount(0);
    if (button != 1) return false;  // "Ok"
    // The unit changes here: value comes in as a percentage and leaves as a fraction, so 50 in and
    // 75 chosen gives 0.75. Scale it by 100 before passing it in again. A choice of 0 is still
    // written to value, though the answer is false.
    value = p.ReductionPercent / 100.0f;
    return value != 0;
}

// ---------------------------------------------------------------------------
// The scene-file pseudo-tools

CurvesSaver& GetCurvesSaver() {
    static CurvesSaver* tool = new CurvesSaver();  // lives until exit, like every tool
    return *tool;
}

SelpSaver& GetSelpSaver() {
    static SelpSaver* tool = new SelpSaver();
    return *tool;
}

void RegisterVoxelSavers() {
    paint::RegisterTool(&GetCurvesSaver(), "CURV_SAVER");
    paint::RegisterTool(&GetSelpSaver(), "SELP_SAVER");
}

// ---------------------------------------------------------------------------
// Widgets and small queries

ui::BaseWidget* KeepRenderHelper() {
    ui::BaseWidget* root = ui::InterfaceRoot();
    ui::BaseWidget* helper = root ? root->FindChild("RenderHelper", false) : nullptr;
    // Clears the mark on a panel that already exists; none is created.
    if (helper) helper->Dead = 0;
    return helper;
}

bool HasCurrentVolume() { return CurrentVolume != nullptr; }

// ---------------------------------------------------------------------------
// The curve buttons: the text mode works on its own set

void VoxelSculptTool::ToggleCurveClosed() { ModeCurves().ToggleClosed(); }
void VoxelSculptTool::ToggleCurveHardness() { ModeCurves().ToggleHardness(); }

}  // namespace voxel

QUIL_MEMBERS(voxel::DecimationParams)
AddMember<_int>(&CurrentPolycount, "^CurrentPolycount", MemberTypeName<int>(), sizeof(int));
AddMember<_int>(&ReducedPolycount, "^ReducedPolycount", MemberTypeName<int>(), sizeof(int));
AddMember<CtrlFSlider>(&ReductionPercent, "ReductionPercent", MemberTypeName<float>(), sizeof(float),
                       new FloatSliderRange{0.0f, 99.9f, 0.0f, 1.0f, 0});
QUIL_MEMBERS_END
