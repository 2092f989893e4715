/*
 * Lets the user pick the points and direction of the tool's plane, by two routes. In the outline
 * dialog, a row's Pick arms PickedPointIndex, and the next left click outside the dialog fills
 * that slot and rebuilds Outline from the slots. The other rows install a single pending pick,
 * whose completion hands the point to CurrentPickAcceptor. PickPlaneKind is shared by both and
 * decides, through member masks, which rows appear. PickCapture connects rendering and key events
 * to the dialog route, and its frame step rebuilds the outline's shape from the current points.
 */
#include "voxel/settings/pick_params.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/hooks.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/app_options.h"
#include "ui/options/text_draw.h"
#include "comms/core/math.h"
#include "voxel/data/cursor_point.h"
#include "voxel/settings/member_registrar.h"
#include "voxel/settings/outline.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/settings/tool_globals.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// The zero-based slot waiting for a click in the outline dialog; -1 means that no pick is armed.
int PickedPointIndex = -1;
float MovePlaneForward = 0;
// A borrowed pointer. The acceptor's destructor clears it, so a late delivery cannot reach a
// destroyed object.
PickAcceptor* CurrentPickAcceptor = nullptr;
const uint32_t kPickPointColours[7] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FFFFu,
                                       0xFFFF00FFu, 0xFFFFFF00u, 0xFFFFFFFFu};
PickPtParams2 PickPointHandles[kPickPointSlots];

namespace {

using Registrar = MemberRegistrar;

Enumerator* PolyBasePointsNames() { return FillWhenEmpty("POLYBASEPOINTS", {"PlaneBased", "TriangleBased", "QuadBased"}); }
Enumerator* RightButtonNames() {
    return FillWhenEmpty("WhatToDoWithRMB",
                         {"PickPlanePoint", "PickOnlyPlanePoint", "PickPointAndDir", "PickPointAndDirLocal", "Navigate"});
}

}  // namespace

// ---- PickPtParams

void PickPtParams::Pick() { PickedPointIndex = Index; }

void PickPtParams::RegisterMembers() {
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    GetTypeHandler<_str>();
    GetTypeHandler<_float>();
    GetTypeHandler<Delimiter>();
    Registrar r{this};
    r.Delim("244415");
    r.Value<_str>(&Text, "!idx", false);
    r.Value<_float>(&X, "$Point.x", false);
    r.Value<_float>(&Y, "$Point.y", false);
    r.Value<_float>(&Z, "$Point.z", false);
    r.Command("Pick", &PickPtParams::Pick);
    PendingFlags().Clear();
    EndRegisterMembers();
}

// ---- RectParams

RectParams::RectParams() {
    // Text is the number the user sees and Index the position in the array: the first slot shows
    // "1" and holds 0.
    for (int i = 0; i < kSlots; ++i) {
        PP[i].Text.Set(std::to_string(i + 1).c_str());
        PP[i].Index = i;
    }
}

// Each kind has its own bit: 0 gives 1, 1 gives 2 and 2 gives 4. Masking with 31 keeps the shift
// count valid for any int.
int RectParams::GetMemberMask() { return 1 << (PickPlaneKind & 31); }

void RectParams::RegisterMembers() {
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    GetTypeHandler<_index>();
    GetTypeHandler<PickPtParams>();
    Enumerator* borders = FillWhenEmpty("VOXBORDERSTYLE", {"voBorderRound", "voBorderPlane", "voBorderSharp"});
    Enumerator* kinds = PolyBasePointsNames();
    Enumerator* buttons = RightButtonNames();
    Registrar r{this};
    r.Index(&BorderStyle, "BorderStyle", borders, true);
    r.Index(&PickPlaneKind, "PolyBasePoints", kinds, true);
    // Bit 1 is kind 0, so the right-button choice belongs to the unbounded plane. The two members
    // above keep mask -1 and match every kind.
    r.mask = 1;
    r.Index(&WhatToDoWithRMB, "WhatToDoWithRMB", buttons, true);
    const char* names[4] = {"PP[0]", "PP[1]", "PP[2]", "PP[3]"};
    for (int i = 0; i < 4; ++i) {
        // Mask 6 is 2 + 4, so the first three points show for triangle and quad; mask 4 leaves the
        // fourth to the quad.
        r.mask = i < 3 ? 6 : 4;
        r.Object(PP[i], names[i], false);
    }
    PendingFlags().Clear();
    EndRegisterMembers();
}

// ---- PickAcceptor

namespace {
// One object serves every acceptor. Its address also tells whether the pending pick in the paint
// module is the one installed here.
paint::PendingPointPick g_acceptorPick;

void DeliverPickToAcceptor(paint::PendingPointPick* pick) {
    PickAcceptor* acceptor = CurrentPickAcceptor;
    // Cleared before AcceptPick runs, so that an override may arm the next pick without having it
    // wiped out afterwards.
    CurrentPickAcceptor = nullptr;
    if (!acceptor) return;
    acceptor->Picked = comms::cVec3(pick->point[0], pick->point[1], pick->point[2]);
    acceptor->AcceptPick();
}
}  // namespace

// An acceptor that is no longer the current one has nothing to withdraw. The pending pick is
// removed only while it is ours, so a pick installed by someone else survives.
PickAcceptor::~PickAcceptor() {
    if (CurrentPickAcceptor != this) return;
    CurrentPickAcceptor = nullptr;
    if (paint::GetPendingPointPick() == &g_acceptorPick) paint::SetPendingPointPick(nullptr);
}

// Null cancels the wait. A second call replaces the earlier acceptor, which then receives no
// point.
void AwaitPickFor(PickAcceptor* acceptor) {
    CurrentPickAcceptor = acceptor;
    if (!acceptor) {
        if (paint::GetPendingPointPick() == &g_acceptorPick) paint::SetPendingPointPick(nullptr);
        return;
    }
    // Starts from a fresh object, so nothing from the previous pick carries over.
    g_acceptorPick = paint::PendingPointPick{};
    g_acceptorPick.onDone = DeliverPickToAcceptor;
    paint::SetPendingPointPick(&g_acceptorPick);
}

// Both tests are needed: another pick may have taken the pending place while the acceptor is still
// set. The returned name points into the acceptor's Caption, so it holds only until that string
// changes or the acceptor is destroyed. Either output may be null.
bool PendingNamedPoint(const char** name, uint32_t* argb) {
    const PickAcceptor* acceptor = CurrentPickAcceptor;
    if (!acceptor || paint::GetPendingPointPick() != &g_acceptorPick) return false;
    if (name) *name = acceptor->Caption.c_str();
    if (argb) *argb = acceptor->Color;
    return true;
}

// ---- PickPtParams2

void PickPtParams2::Pick() {
    // A negative index counts as 0 and one above 6 takes the last colour. Index 2 gives blue and
    // the caption "Point#3".
    const int k = Index < 0 ? 0 : Index;
    Color = kPickPointColours[k < 7 ? k : 6];
    Caption = "Point#" + std::to_string(k + 1);
    AwaitPickFor(this);
}

void PickPtParams2::AcceptPick() {
    Point = Picked;
    // An index without an outline point changes just the row's own copy.
    if (Index >= 0 && Index < Outline.points.Count()) Outline.points[Index] = Picked;
    // The outline's normal and corners are cached, so they would stay at the old position without
    // this call.
    Outline.Refresh();
}

void PickPtParams2::RegisterMembers() {
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    GetTypeHandler<_str>();
    GetTypeHandler<_float>();
    GetTypeHandler<Delimiter>();
    Registrar r{this};
    r.Delim("122");
    r.Value<_str>(&Name, "!idx", false);
    r.Command("Pick", &PickPtParams2::Pick);
    r.Delim("3");
    r.Value<_float>(&Point.x, "$Point.x", false);
    r.Value<_float>(&Point.y, "$Point.y", false);
    r.Value<_float>(&Point.z, "$Point.z", false);
    r.Delim("D");
    PendingFlags().Clear();
    EndRegisterMembers();
}

// ---- PickPlaneParams

static_assert(kPickPointSlots <= ui::AppOptions::kSavedPointCount, "every point slot has a saved point");

// More than a query: each call also copies the points into the rows and the saved options, and
// fits their number to the kind. Code that only wants the mask gets these changes as well.
int PickPlaneParams::GetMemberMask() {
    DynArray<comms::cVec3>& points = PickSurface.points;
    const int kind = PickPlaneKind;
    auto refreshRows = [&points] {
        for (int i = 0; i < points.Count() && i < kPickPointSlots; ++i) {
            PickPtParams2& h = PickPointHandles[i];
            // A name that is already set is kept.
            if (h.Name.c_str()[0] == 0) h.Name.Set(("Point #" + std::to_string(i + 1)).c_str());
            h.Index = i;
            h.Point = points[i];
            // The options' saved points keep the last position of each slot,
            // for a later, larger kind and for the next run.
            ui::SavedPoint& saved = ui::Options().points[i];
            saved.x = points[i].x;
            saved.y = points[i].y;
            saved.z = points[i].z;
        }
    };
    // The rows and the store first, so that points about to be dropped
    // leave their latest positions for a later, larger kind.
    refreshRows();
    if (kind >= 1) {
        // Kind 1 wants three points and kind 2 four. The cap also keeps the indices below within
        // the rows and, by the assertion above, within the saved points. Kind 0 skips this block
        // and leaves the points as they are.
        const int wanted = kind + 2 < kPickPointSlots ? kind + 2 : kPickPointSlots;
        const int had = points.Count();
        // Going from quad to triangle drops index 3, whose position was saved just before; going
        // back reads that same index again.
        if (points.Count() > wanted) points.RemoveRange(wanted, points.Count() - wanted);
        // A missing point comes back from the saved point of its number, so
        // the points picked in an earlier run return.
        while (points.Count() < wanted) {
            const ui::SavedPoint& saved = ui::Options().points[points.Count()];
            points.Add(comms::cVec3(saved.x, saved.y, saved.z));
        }
        // Points taken back from the store are named and placed at once.
        if (points.Count() > had) refreshRows();
    }
    return 1 << (kind & 31);
}

void PickPlaneParams::RegisterMembers() {
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    GetTypeHandler<_index>();
    GetTypeHandler<_float>();
    GetTypeHandler<Delimiter>();
    GetTypeHandler<PickPtParams2>();
    Enumerator* kinds = PolyBasePointsNames();
    Enumerator* buttons = RightButtonNames();
    Registrar r{this};
    r.Index(&PickPlaneKind, "PolyBasePoints", kinds, true);
    // This mask stays in force down to the loop over the point rows, so the first pick, the
    // direction, the axis commands and the forward offsets belong to kind 0.
    r.mask = 1;
    r.Index(&WhatToDoWithRMB, "WhatToDoWithRMB", buttons, true);
    r.Delim("D");
    r.Delim("PickPoint");
    r.Delim("3");
    r.Value<_float>(&FirstPick.x, "", true);
    r.Value<_float>(&FirstPick.y, "", true);
    r.Value<_float>(&FirstPick.z, "", true);
    r.Delim("D");
    r.Delim("PickDir");
    r.Delim("3");
    r.Value<_float>(&FirstDir.x, "", true);
    r.Value<_float>(&FirstDir.y, "", true);
    r.Value<_float>(&FirstDir.z, "", true);
    r.Delim("6");
    r.Command("X", &PickPlaneParams::AxisX);
    r.Command("-X", &PickPlaneParams::AxisMinusX);
    r.Command("Y", &PickPlaneParams::AxisY);
    r.Command("-Y", &PickPlaneParams::AxisMinusY);
    r.Command("Z", &PickPlaneParams::AxisZ);
    r.Command("-Z", &PickPlaneParams::AxisMinusZ);
    r.Delim("D");
    r.Value<_float>(&MovePlaneForward, "MovePlaneForward", true);
    r.Value<_float>(&AutoMoveForward, "AutoMoveForward", true);
    const char* names[4] = {"GPP2[0]", "GPP2[1]", "GPP2[2]", "GPP2[3]"};
    for (int i = 0; i < 4; ++i) {
        r.mask = i < 3 ? 6 : 4;
        // Registered as static because these rows are global objects, unlike the slots that live
        // inside RectParams.
        r.Object(PickPointHandles[i], names[i], true);
    }
    PendingFlags().Clear();
    EndRegisterMembers();
}

namespace {
// The direction and the plane normal are set together so that they agree, and the flag makes an
// axis button count as a picked direction.
void SetDirection(const comms::cVec3& axis) {
    FirstDir = axis;
    FirstDirPicked = true;
    PickPlaneNormal = axis;
}
}  // namespace

void PickPlaneParams::AxisX() { SetDirection(comms::cVec3::AxisX); }
// The qualifier is needed: inside this class the bare name means the member function, not the
// vector of the namespace.
void PickPlaneParams::AxisMinusX() { SetDirection(voxel::AxisMinusX); }
void PickPlaneParams::AxisY() { SetDirection(comms::cVec3::AxisY); }
void PickPlaneParams::AxisMinusY() { SetDirection(comms::cVec3::AxisNegY); }
void PickPlaneParams::AxisZ() { SetDirection(comms::cVec3::AxisZ); }
void PickPlaneParams::AxisMinusZ() { SetDirection(comms::cVec3::AxisNegZ); }

// ---- the click capture of the outline-points dialog

PickDialogArea PickDialogAreaOf(float x, float y, float width, float height) {
    // Extends the rectangle by 28 at the top and 2 at the bottom: y 100 with height 200 becomes 72
    // to 302.
    return PickDialogArea{x, y - 28, width, height + 30};
}

// True means that the event was used up. Nothing is taken while no slot is armed, no dialog is
// given or the interface itself holds the input.
bool PickCaptureMouseDown(RectParams* dialog, const PickDialogArea& area, float px, float py, int code,
                          bool uiCapturing) {
    constexpr int kLeftButton = 93, kEscape = 0;
    if (!dialog || PickedPointIndex < 0 || uiCapturing) return false;
    // Clicks inside the dialog and other keys come here and pass through with the pick still
    // armed. Escape disarms it wherever the pointer is.
    if (area.Contains(px, py) || code != kLeftButton) {
        if (code == kEscape) {
            PickedPointIndex = -1;
            return true;
        }
        return false;
    }
    if (PickedPointIndex < RectParams::kSlots) {
        PickPtParams& slot = dialog->PP[PickedPointIndex];
        slot.X = VoxelPickPoint.x, slot.Y = VoxelPickPoint.y, slot.Z = VoxelPickPoint.z;
    }
    // Disarmed before the rebuild, so one click fills one slot even when the outline rejects the
    // points.
    PickedPointIndex = -1;
    OutlineFromSlots(*dialog);
    return true;
}

bool OutlineFromSlots(const RectParams& dialog) {
    // Kind 0 would give 2, but a plane needs three points, so it is raised to 3; kind 1 gives 3
    // and kind 2 gives 4.
    int n = PickPlaneKind + 2;
    if (n < 3) n = 3;
    if (n > RectParams::kSlots) n = RectParams::kSlots;
    for (int i = 0; i < n; ++i) {
        const PickPtParams& slot = dialog.PP[i];
        if (!std::isfinite(slot.X) || !std::isfinite(slot.Y) || !std::isfinite(slot.Z)) {
            hooks::Log("Outline point %d is not a finite point; the outline is kept", i + 1);
            return false;
        }
    }
    // Reached after every slot in use has passed the check, so a bad number cannot leave a
    // half-built outline. The cached shape is not rebuilt here; PickCaptureFrame does that.
    Outline.points.Free();
    for (int i = 0; i < n; ++i) Outline.points.Add(comms::cVec3(dialog.PP[i].X, dialog.PP[i].Y, dialog.PP[i].Z));
    return true;
}

void PickCaptureFrame(RectParams* dialog, const PickDialogArea& area, float px, float py, bool pointer) {
    if (dialog && PickedPointIndex >= 0 && pointer && !area.Contains(px, py)) {
        char label[32];
        std::snprintf(label, sizeof label, "Point#%d", PickedPointIndex + 1);
        ui::DrawText12(px, py - 16, label, 0xFFFFFFFFu);
        app::RestoreDefaultRenderState();
    }
    if (Outline.pointsChanged) {
        // Cleared even without a dialog, so an old change is not copied into a dialog opened
        // later.
        Outline.pointsChanged = 0;
        if (dialog)
            for (int i = 0; i < Outline.points.Count() && i < RectParams::kSlots; ++i) {
                const comms::cVec3 p = Outline.points[i];
                dialog->PP[i].X = p.x, dialog->PP[i].Y = p.y, dialog->PP[i].Z = p.z;
            }
    }
    const bool drawOnPlane = DrawOnPlane;
    // Refresh yields no shape while the option is off, so it is switched on for this call and then
    // put back. The shape therefore exists after each frame whatever the user's setting, provided
    // the points span a plane.
    DrawOnPlane = true;
    Outline.Refresh();
    DrawOnPlane = drawOnPlane;
}

namespace {

// The outline dialog's record and area when the open modal dialog edits one.
RectParams* OpenOutlineDialog(PickDialogArea& area) {
    const ui::DialogState& d = ui::Dialog();
    if (!d.DialogOpen) return nullptr;
    // Another kind of dialog gives null here, which leaves its clicks and keys alone.
    auto* record = dynamic_cast<RectParams*>(d.DialogRecord);
    if (!record) return nullptr;
    const ui::DialogRectF& r = d.LastDialogRect;
    area = PickDialogAreaOf(r.x, r.y, r.w, r.h);
    return record;
}

}  // namespace

void PickCapture::OnRender() {
    PickDialogArea area;
    RectParams* dialog = OpenOutlineDialog(area);
    float pointer[2] = {0, 0};
    const bool has = app::GetCursorPos2D(pointer);
    // Called without a dialog too, because the shape still has to be rebuilt. The area is unset in
    // that case and is not read, since the dialog is tested first.
    PickCaptureFrame(dialog, area, pointer[0], pointer[1], has);
}

bool PickCapture::OnKeyDown(int key) {
    PickDialogArea area;
    RectParams* dialog = OpenOutlineDialog(area);
    if (!dialog) return false;
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    // Mouse buttons arrive as key codes, so this one handler sees both the left click and Escape.
    return PickCaptureMouseDown(dialog, area, pointer[0], pointer[1], key, app::IsUiCapturingInput());
}

}  // namespace voxel
