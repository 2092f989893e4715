/*
 * Serves the voxel room with a reduction dialog, two registered pseudo-tools, widget adjustments
 * and small helpers. The dialog works on one shared settings record: AskReductionPercent fills it,
 * the change callback recomputes the resulting count in it, and the percentage is read back after
 * "Ok". The member list at the end describes that record's fields. The widget functions accept a
 * null widget and then do nothing.
 */
#include "voxel/tool/room_services.h"

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/render_params.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// ---------------------------------------------------------------------------
// The reduction question

DecimationParams& ReductionParams() {
    static DecimationParams* record = new DecimationParams();  // lives until exit
    return *record;
}

namespace {
// The argument is unused; the record holds all the input. The cast drops the fraction: 1001
// polygons at 50 percent give 500.
void UpdateReducedPolycount(int) {
    DecimationParams& p = ReductionParams();
    p.ReducedPolycount = int(float(p.CurrentPolycount) * (100.0f - p.ReductionPercent) / 100.0f);
}
}  // namespace

// value changes its unit: it enters as a percentage and leaves as a fraction, so 50 accepted
// unchanged comes back as 0.5. After a cancel it is still the percentage, though the shared record
// keeps what was edited.
bool AskReductionPercent(float& value, int polycount) {
    DecimationParams& p = ReductionParams();
    p.CurrentPolycount = polycount;
    p.ReductionPercent = value;
    // Run before the dialog opens, so that the first count shown already matches the starting
    // percentage.
    UpdateReducedPolycount(0);
    const int button = ui::ShowModalDialog(" ", "REDUCTION_PARAMS", ui::DialogButtonsOkCancel, 0, &p, nullptr,
                                           &UpdateReducedPolycount);
    UpdateReducedPolycount(0);
    if (button != 1) return false;  // "Ok"
    value = p.ReductionPercent / 100.0f;
    // At 0 percent the answer is false, but value has already been set to 0.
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

// The getters create the tools on first use, so the objects exist by the time they are registered,
// and they are never deleted.
void RegisterVoxelSavers() {
    paint::RegisterTool(&GetCurvesSaver(), "CURV_SAVER");
    paint::RegisterTool(&GetSelpSaver(), "SELP_SAVER");
}

// ---------------------------------------------------------------------------
// Widgets and small queries

ui::BaseWidget* KeepRenderHelper() {
    ui::BaseWidget* root = ui::InterfaceRoot();
    ui::BaseWidget* helper = root ? root->FindChild("RenderHelper", false) : nullptr;
    if (helper) helper->Dead = 0;
    return helper;
}

bool HasCurrentVolume() { return CurrentVolume != nullptr; }

// ---------------------------------------------------------------------------
// Widget callbacks

uint32_t VoxelMenuItemColour(uint32_t menuColour) {
    // The mask keeps alpha bits rather than setting a level: 0xFF becomes 0x60, but 0x80 becomes
    // 0.
    if (CurrentVolume && !CurrentVolume->surfaceMode) return menuColour & 0x60FFFFFFu;
    return menuColour;
}

float LayerTreePopupWidth(float panelX, float panelWidth, float anchorX) {
    // The left edge is inset by 24, while right works out to the panel's true edge, panelX +
    // panelWidth. For a panel at 0 of width 400, an anchor at 300 gives 300 - 24 - 64 = 212 and
    // one at 100 gives 400 - 100 - 64 = 236. An anchor exactly in the middle opens to the right.
    const float left = panelX + 24, right = left + panelWidth - 24;
    const float width = anchorX > panelX + panelWidth / 2 ? anchorX - left - 64 : right - anchorX - 64;
    return width < 128 ? 128 : width;
}

// A row without a volume is treated like one without a cache: the bit is cleared, so a reused row
// keeps no old mark.
void MarkRowWithSurfaceCache(ui::BaseWidget* row, VolumeObject* volume) {
    if (!row) return;
    if (volume && volume->surfaceCache)
        row->Flags |= 1;
    else
        row->Flags &= uint8_t(~1u);
}

void PlaceBottomBar(ui::BaseWidget* widget) {
    ui::BaseWidget* parent = widget ? widget->GetParentWidget() : nullptr;
    if (!parent) return;
    widget->X = 1;
    // With a height of 20 this leaves 3 units free below the bar. It follows the parent's size
    // only at the moment of the call.
    widget->Y = parent->Height - 23;
    widget->Width = parent->Width - 1;
    widget->Height = 20;
}

void ClearParentFlag(ui::BaseWidget* widget) {
    if (ui::BaseWidget* parent = widget ? widget->GetParentWidget() : nullptr)
        parent->Flags &= uint8_t(~1u);
}

// ---------------------------------------------------------------------------
// Small helpers

float SurfaceColourGain = 2.0f;
void ApplySurfaceColourGain(comms::cVec3& v) { v = v * SurfaceColourGain; }

// holder is the caller's own pointer, so nulling it makes a second call harmless, as deleting null
// does nothing.
void DeleteHeldObject(BaseClass*& holder) {
    delete holder;
    holder = nullptr;
}

comms::cVec3 TetraDirectionTable[4];

void TetraDirections() {
    comms::cVec3* d = TetraDirectionTable;
    d[0] = comms::cVec3(0, 0.36f, 0);
    d[1] = comms::cVec3(0, -0.303f, 0.473f);
    d[2] = comms::cVec3(0.41f, -0.303f, -0.236f);
    d[3] = comms::cVec3(-0.41f, -0.303f, -0.23f);
    // The constants are only roughly centred (their mean y is about -0.137), so the mean is
    // removed before scaling to unit length. It has to be taken before the loop changes the
    // entries. Each run starts from the constants again, so repeated runs give the same table.
    const comms::cVec3 mean = (d[0] + d[1] + d[2] + d[3]) * 0.25f;
    for (int i = 0; i < 4; ++i) {
        d[i] = d[i] - mean;
        const float length = d[i].Length();
        if (length > 0) d[i] = d[i] * (1.0f / length);
    }
}

// ---------------------------------------------------------------------------
// The curve buttons: the text mode works on its own set

void VoxelSculptTool::ToggleCurveClosed() { ModeCurves().ToggleClosed(); }
void VoxelSculptTool::ToggleCurveHardness() { ModeCurves().ToggleHardness(); }

}  // namespace voxel

QUIL_MEMBERS(voxel::DecimationParams)
AddMember<_int>(&CurrentPolycount, "^CurrentPolycount", MemberTypeName<int>(), sizeof(int));
AddMember<_int>(&ReducedPolycount, "^ReducedPolycount", MemberTypeName<int>(), sizeof(int));
// The slider's top of 99.9 keeps the returned fraction below 1. The count can still reach 0 for
// small meshes: 100 polygons at 99.9 percent leave 0.1, which is cut to 0.
AddMember<CtrlFSlider>(&ReductionPercent, "ReductionPercent", MemberTypeName<float>(), sizeof(float),
                       new FloatSliderRange{0.0f, 99.9f, 0.0f, 1.0f, 0});
QUIL_MEMBERS_END
