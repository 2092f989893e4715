// The voxel tool object's answers to the tool framework: the member mask of
// each mode, the state queries, the hooks it forwards to the current
// extension, its scene chunk numbering, and its registration at start-up.
#include <cstdio>
#include <vector>

#include "ClassEngine/binstream.h"
#include "voxel/extensions/fit_extension.h"
#include "app/startup/startup_hooks.h"
#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "paint/tools/register_tools.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/panels/panels.h"
#include "voxel/settings/area_extensions.h"
#include "voxel/extensions/fit_tool.h"
#include "voxel/brush/cloth.h"
#include "voxel/data/volume_records.h"
#include "voxel/render/layer_visibility.h"
#include "voxel/core/region_passes.h"
#include "voxel/tool/room_services.h"
#include "voxel/settings/saver_chunks.h"
#include "voxel/core/scene_probes.h"
#include "voxel/settings/smooth_extension.h"
#include "voxel/surface/clay_brushes.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/brush/tool_input.h"
#include "voxel/tool/tool_services.h"
#include "paint/pens/pen_shape.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/options_panel.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/data/cursor_point.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/pick_surface.h"

namespace voxel {

namespace {


// Linear scan that stops at the first match. A mode named in no list gives false, so what a new
// mode gets depends on whether the caller uses the list to admit or to exclude.
bool In(int mode, std::initializer_list<int> modes) {
    for (int m : modes)
        if (m == mode) return true;
    return false;
}

// The mesh pointer alone tells whether a run exists. ModeMemberMask and UsesTransformGizmo both
// ask here, so the cloth buttons and the gizmo switch over at the same moment.
bool ClothRuns() { return ClothState.mesh != nullptr; }

}  // namespace

VoxelSculptTool::VoxelSculptTool() {
    Curves.SetParent(this);
    TextCurves.SetParent(this);
    SpareCurves.SetParent(this);
    SHandler.SetParent(this);
    CHandler.SetParent(this);
    WrapParams.SetParent(this);
    PickPlParams.SetParent(this);
    // The box handle drives the transform of the merge object.
    CHandler.CP.frozenFrame = 1;
    PlacerScheme.SetParent(this);
    // Hidden from the start. The hover tests below check shown before they ask the scheme about
    // its handles, so a hidden scheme cannot claim the pointer.
    PlacerScheme.shown = 0;
    FillProbeDirections();
    BuildUpsampleKernel();
}

VoxelSculptTool::~VoxelSculptTool() = default;

// The function-local static builds the tool on the first call, and the language makes that first
// call safe against a second thread. The object is held by pointer, so no destructor runs at exit
// and late callers still find it.
VoxelSculptTool& GetVoxelTool() {
    static VoxelSculptTool* tool = new VoxelSculptTool();  // lives until exit, like every tool
    return *tool;
}

// ---------------------------------------------------------------------------
// Member mask

int VoxelSculptTool::GetMemberMask() { return SavingAllMembers ? -1 : ModeMemberMask(); }

// Builds the bits that are matched against the masks of the rows in kToolMembers. A row with
// several bits in its mask belongs to several modes. Example: mode 33 with ShapeMode 0, no curve
// along which a brush runs and no current curve gives 0x120, where 0x100 brings the Apply button
// and 0x20 meets the curve rows' 0x60 and 0x40000060.
int VoxelSculptTool::ModeMemberMask() {
    const int m = CurrentVoxMode;
    // Kept unsigned while the bits are collected, because 0x80000000 for the instance rows does
    // not fit a positive int. The conversion happens at the returns.
    uint32_t v = In(m, {0, 5, 6, 12, 13, 41, 42, 43, 44, 46, 47}) ? 0x800u : 0u;
    // The border rows need a shape mode, a mode outside this list and a target that is not a
    // surface. With an extension current, the extension decides about the BorderStyle row;
    // otherwise modes 50 to 52 go without it.
    if (paint::ShapeMode != 0 && !In(m, {21, 28, 29, 30, 31, 32}) && !WorksOnSurface()) {
        const bool border = CurrentVoxExtension ? CurrentVoxExtension->ShowsAreaShapeMembers()
                                                : !In(m, {50, 51, 52});
        if (border) v |= 0x200000u;
        if (BorderStyle == 2) v |= 0x400000u;
    }
    if (m == 12) return int(v | 0x200u);
    if (m == 13) return int(v | 0x400u);
    // This branch does not return, since MergeMode still has to be weighed further down. With no
    // skin and no separate instances, MergeMode 1 ends at the box handle line with 0xA0102, while
    // MergeMode 0 adds the angle and shift rows and reaches the default case, giving 0x4020103.
    if (m == 31) {
        v |= 0x102u;
        if (MergeAsSkin) v |= 0x8000000u;
        if (MergeMode == 0) v |= 0x4000000u;
        v |= MergeToSeparateInstances ? 0x10000u : 0x20000u;
    }
    if (m == 22) v |= 0x80080000u;
    if (m == 40) return int(v | (ClothRuns() ? 0x20000000u : 0x10000000u));
    if (m == 34) return int(v | 0x8u);
    if (m == 35) return int(v | 0x4u);
    // With RunBrushAlongCurve on, the 0x40000000 bit brings the spacing and jitter rows, and
    // SplOverallRotation drops out because its mask is 0x60 alone. The two other results differ in
    // one bit, but both meet 0x60.
    if (m == 33) {
        if (RunBrushAlongCurve) return int(v | 0x40000100u);
        return int(v | (Curves.currentCurve != -1 ? 0x140u : 0x120u));
    }
    if (m == 39) return int(v | 0x1000100u);
    if (m == 8) return int(v | 0x80u);
    if (m == 9 || m == 10) return int(v | 0x1000u);
    if (m == 32) return int(v | 0x2000u);
    // TRN_MODE 3 is the fourth name of its enumerator, TRN_CUSTOM; it adds the 0x8000 bit that
    // shows AsAirbrush.
    if (m == 16) return int(v | (TRN_MODE == 3 ? 0xC000u : 0x4000u));
    if (m == 21 || ((m == 22 || m == 31) && MergeMode == 1)) return int(v | 0x80000u);
    switch (m) {
        case 24: return int(v | 0x100100u);
        case 38: return int(v | 0x800100u);
        case 23: return int(v | 0x40100u);
        case 25:
        case 26: return int(v | 0x2000100u);
        default: return int(v | 1u);
    }
}

// ---------------------------------------------------------------------------
// State queries

bool VoxelSculptTool::IsActionInverted() {
    // The comparison works as an exclusive or: in a mode whose action is inverted, holding Ctrl
    // turns it back to normal. Mode numbers from 4096 up skip the per-mode lookup and follow the
    // key alone.
    const bool ctrl = app::IsCtrlPressed();
    if (CurrentVoxMode >= 4096) return ctrl;
    return ctrl != InvertActionOfMode(CurrentVoxMode);
}

bool VoxelSculptTool::IsTransformMode() { return CurrentVoxMode == 21 || CurrentVoxMode == 22; }

// An index of -1 means nothing is selected. Both the curve and the point must be chosen, and the
// set's editState must be 0, before the gizmo has a point to hold on to.
bool VoxelSculptTool::HasGizmoCurvePoint() {
    if (CurrentVoxMode != 33 && CurrentVoxMode != 39) return false;
    const CurveSet& set = ModeCurves();
    return set.editState == 0 && set.currentCurve != -1 && set.currentPoint != -1;
}

bool VoxelSculptTool::HasGizmoWholeCurve() { return HasGizmoCurvePoint() && ApplyToWholeCurve; }

bool VoxelSculptTool::UsesTransformGizmo() {
    const int m = CurrentVoxMode;
    if (m == 21 || m == 22) return true;
    if ((m == 31 || m == 22) && MergeMode > 0) return true;
    return m == 40 && !ClothRuns();
}

// Asks the handles themselves and ignores mode and extension, unlike IsPointerOverHandle. The
// gesture queries use it to keep a press on a handle from moving the view too.
bool VoxelSculptTool::IsPointerOnToolHandle() {
    if (ManipulatorUnderPointer()) return true;
    if (SHandler.hovered || (PlacerScheme.shown && PlacerScheme.IsAnyHandleHovered())) return true;
    return CurrentPrimitive.object && CurrentPrimitive.object->PlacerHovered();
}

bool VoxelSculptTool::ShowsSurfaceCursor() {
    if (In(CurrentVoxMode, {21, 22, 23, 24, 33, 38, 39, 40})) return false;
    if (IsPointerOverHandle()) return false;
    // Other tools can stay active beside this one, and a handle of theirs under the pointer hides
    // the cursor as well. This tool is skipped because its own handles were asked just above;
    // empty registry slots are passed over.
    for (int i = 0; i < paint::ToolCount(); ++i) {
        paint::BasicTool* t = paint::ToolAt(i);
        if (t && t != this && t->IsActive() && t->staysActive && t->IsPointerOverHandle()) return false;
    }
    return !app::IsUiCapturingInput();
}

bool VoxelSculptTool::AllowsRadiusDrag() { return !IsPointerOverHandle() && CurrentVoxMode != 9; }

// ---------------------------------------------------------------------------
// The framework's operations

bool VoxelSculptTool::OnRightButtonUp() {
    return CurrentVoxExtension && CurrentVoxExtension->OnSecondaryRelease();
}
bool VoxelSculptTool::OnMiddleButtonUp() {
    return CurrentVoxExtension && CurrentVoxExtension->OnMiddleRelease();
}

bool VoxelSculptTool::AllowsModeSwitch() { return CurrentVoxMode != 44 && CurrentVoxMode != 48; }

const char* VoxelSculptTool::GetWorkHintKey() {
    // The caller gets a pointer into this one static buffer, so a progress text holds until the
    // next call that prints one. The number is cut, not rounded: a progress of 45.7 reads 45%, and
    // anything between 0 and 1 reads 0%.
    static char text[64];
    const float progress = SurfaceJobProgress;
    if (progress > 0) {
        std::snprintf(text, sizeof text, "#Surface->voxels: %d%%", int(progress));
        return text;
    }
    if (CurrentVoxMode == 38) return "VOX_PRIM_WORKHINT";
    return " ";
}

paint::ToolIcon VoxelSculptTool::GetIcon() {
    paint::ToolIcon icon = paint::GetDefaultToolIcon();
    icon.index = 28;
    return icon;
}

bool VoxelSculptTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    if (CurrentVoxExtension && CurrentVoxExtension->ShowParams(panel)) return true;
    // Only a mode with a member that has a control gets a panel.
    const int n = GetMemberCount();
    // The first member not hidden in the panel settles the matter: the whole panel is built once
    // and the loop ends. When the loop finds none, the floating panel is hidden, so the controls
    // of the mode before do not stay on screen.
    for (int i = 0; i < n; ++i) {
        MemberEntry* e = GetMemberEntry(i);
        if (e && !e->hiddenInPanel) {
            const bool built = ui::BuildToolParamsPanel(panel, "VOX_SCULPT_TOOL", this);
            // The builder is also called when panel is null, so the callback needs this check of
            // its own.
            if (panel) panel->SetCallback(ui::kEventPaint, ui::NewCallback(panel, &RefreshOptionsPanelStep, panel));
            return built;
        }
    }
    ui::HideFloatingToolParamsPanel();
    return false;
}

int VoxelSculptTool::GetPenPanelState() { return paint::ShapeMode; }

int VoxelSculptTool::GetMenuState() {
    // A sum that changes as the state of the menu changes. Example: a surface-mode volume that is
    // cached, with 5 extensions listed, gives 1 + 5 + 4 = 10.
    int key = InSurfaceMode(CurrentVolume) ? 1 : 0;
    key += VoxelExtensionCount();
    if (IsCachedVolume(CurrentVolume)) key += 4;
    return key;
}

bool VoxelSculptTool::UsesStrokeOffset() { return CurrentVoxExtension && CurrentVoxExtension->AnswersToolQuery(); }

bool ExtensionVariesRadius() {
    return CurrentVoxExtension && paint::GetActiveTool() == &GetVoxelTool() && CurrentVoxExtension->UsesRadiusVariation();
}

// The stroke-mode selector: area strokes, previews and lines by mode.
bool VoxelSculptTool::AllowsAreaStrokes() {
    const int m = CurrentVoxMode;
    // Modes 28 to 30 are answered before the extension is asked, which keeps this query in step
    // with RequiresAreaStroke: a mode that demands area strokes is not refused them here.
    if (In(m, {28, 29, 30})) return true;
    if (CurrentVoxExtension) return CurrentVoxExtension->PenOptionQueryA();
    // Mode 38 has to be accepted before the last line, because AllowsPreviewStrokes refuses it.
    // Mode 39 is the reverse: the line below refuses it here although previews allow it.
    if (m == 31 || m == 38) return true;
    if ((m >= 21 && m <= 27) || In(m, {33, 34, 35, 39, 40})) return false;
    return AllowsPreviewStrokes();
}

bool VoxelSculptTool::AllowsPreviewStrokes() {
    if (CurrentVoxExtension) return CurrentVoxExtension->PenOptionQueryC();
    const int m = CurrentVoxMode;
    return !(In(m, {14, 17, 33, 34, 35, 38, 40}) || (m >= 21 && m <= 30));
}

bool VoxelSculptTool::AllowsLineStrokes() {
    if (CurrentVoxExtension) return CurrentVoxExtension->PenOptionQueryD();
    if (In(CurrentVoxMode, {2, 12, 13, 26, 31, 33, 36, 37, 38, 39, 42, 43, 48})) return false;
    return AllowsPreviewStrokes();
}

// The first pressure curve starts at 0.85 in the flattening modes, the
// second at 0.3 in the rapid, claws and mud modes.
void VoxelSculptTool::GetRadiusCurveRange(float out[2]) {
    // The base fills both ends first, so outside the listed modes the lower end stays as the base
    // set it. GetDepthCurveRange writes both ends itself and needs no such call.
    BasicTool::GetRadiusCurveRange(out);
    const int m = CurrentVoxMode;
    if (m == 46 || m == 47 || (m >= 55 && m <= 60)) out[0] = 0.85f;
    out[1] = 1;
}

void VoxelSculptTool::GetDepthCurveRange(float out[2]) {
    out[0] = In(CurrentVoxMode, {55, 57, 59}) ? 0.3f : 0.0f;
    out[1] = 1;
}

bool VoxelSculptTool::RequiresAreaStroke() {
    if (CurrentVoxExtension && CurrentVoxExtension->RequiresAreaStroke()) return true;
    return In(CurrentVoxMode, {28, 29, 30});
}

namespace {

// The extension that owns chunk index i (2 and up), with its own index.
VoxelExtension* ChunkOwner(int i, int& local) {
    // Chunks 0 and 1 belong to the tool, and the rest are handed out in extension list order.
    // Example: with extensions of 0, 2 and 1 chunks, index 4 starts as local 2, passes the first
    // two and ends as chunk 0 of the third. An index past the end returns null, and local then
    // means nothing.
    local = i - 2;
    for (int k = 0; k < VoxelExtensionCount(); ++k) {
        VoxelExtension* e = VoxelExtensionAt(k);
        const int n = e ? e->GetChunkCount() : 0;
        if (local < n) return e;
        local -= n;
    }
    return nullptr;
}

// The cache files listed on the counting pass of a save, written as they
// were listed on the pass that follows it.
std::vector<CacheFileEntry>& ListedCacheFiles() {
    static std::vector<CacheFileEntry> files;
    return files;
}
// True from a counting pass until the write that follows it has used the list.
bool CacheFilesListed = false;

}  // namespace

uint32_t VoxelSculptTool::GetSceneChunkTag() {
    const int i = chunkIndex;
    // The letters are packed from the top byte down, so this tag is 0x564F4C33. An extension chunk
    // index without an owner yields tag 0.
    if (i == 0) return uint32_t('V') << 24 | uint32_t('O') << 16 | uint32_t('L') << 8 | '3';
    if (i == 1) return uint32_t('V') << 24 | uint32_t('C') << 16 | uint32_t('S') << 8 | 'H';
    int local = 0;
    VoxelExtension* e = ChunkOwner(i, local);
    return e ? e->GetChunkTag(local) : 0;
}

void VoxelSculptTool::WriteSceneChunk(BinStream* s) {
    if (!s) return;
    if (chunkIndex == 0) {
        if (CurrentVolume) WriteVolumeRecords(CurrentVolume, *s, nullptr, false, false);
        else s->WriteDWORD(-1);
        return;
    }
    if (chunkIndex == 1) {
        std::vector<CacheFileEntry>& files = ListedCacheFiles();
        const bool counting = dynamic_cast<BinStreamCounter*>(s) != nullptr;
        // The counted size must match the bytes written, even if the files on disk change between
        // the two passes. So the counting pass makes the list, the next write reuses it and lowers
        // the flag, and a write without a count before it lists the files afresh.
        if (counting || !CacheFilesListed) files = ListVolumeCacheFiles(nullptr);
        CacheFilesListed = counting;
        WriteVolumeCacheFiles(*s, files);
        return;
    }
    int local = 0;
    if (VoxelExtension* e = ChunkOwner(chunkIndex, local)) e->SaveChunk(local, *s);
}

void VoxelSculptTool::ReadSceneChunk(BinStream* s) {
    if (!s) return;
    if (chunkIndex == 0) {
        ReadVolumeRecords(CurrentVolume, *s, false, nullptr, chunkEnd);
        return;
    }
    if (chunkIndex == 1) {
        ReadVolumeCacheFiles(*s, chunkEnd);
        return;
    }
    int local = 0;
    if (VoxelExtension* e = ChunkOwner(chunkIndex, local)) e->LoadChunk(local, *s);
}

int VoxelSculptTool::GetSceneChunkCount() {
    // Two chunks of the tool plus those of the extensions, taken in the same walk as ChunkOwner.
    // Extensions with 0, 2 and 1 chunks give 5, hence the indices 0 to 4. A count that changes
    // between this call and the writing would shift the owners.
    int n = 2;
    for (int k = 0; k < VoxelExtensionCount(); ++k)
        if (VoxelExtension* e = VoxelExtensionAt(k)) n += e->GetChunkCount();
    return n;
}

void VoxelSculptTool::GetObjectTransform(comms::cMat4* out) {
    if (!out) return;
    if (CurrentVolume) *out = CurrentVolume->volumeToWorld;
    else out->SetIdentity();
}

bool VoxelSculptTool::SnapsCursorToSurface() { return In(CurrentVoxMode, {0, 4, 5, 6, 41, 46, 47, 51, 55, 56}); }

bool VoxelSculptTool::TracksCursorPoint() { return !In(CurrentVoxMode, {11, 16, 21, 22, 24, 30, 44}); }

namespace {
bool CurveMode(int m) { return m == 33 || m == 39; }
}  // namespace

// A curve stroke of the mode's curve set (the second set in mode 39) lies
// under the pointer.
static bool CurveStrokeUnderPointer(VoxelSculptTool& tool) {
    // Without a pointer position nothing counts as hit, so the gesture queries go on to their
    // other tests.
    float pointer[2] = {0, 0};
    if (!app::GetCursorPos2D(pointer)) return false;
    return tool.ModeCurves().PickNearest(pointer[0], pointer[1]).hit;
}

// The picked reference points: a point of them under the pointer.
static bool ReferencePointUnderPointer() { return PickSurface.points.Count() > 0 && PickedPointUnderCursor() >= 0; }

bool VoxelSculptTool::AllowsPenGestures() {
    if (CurrentVoxExtension) return CurrentVoxExtension->AcceptsPointerInput();
    if (CurveMode(CurrentVoxMode) && CurveStrokeUnderPointer(*this)) return false;
    if (PickSurface.points.Count() > 0 || PickSurfaceShown) {
        // Once reference points are picked they decide alone: the gesture is allowed anywhere but
        // on a point, and the handle test at the end is not reached.
        if (PickSurface.points.Count() > 0) return PickedPointUnderCursor() < 0;
        if (VoxelPickState != 0 && WhatToDoWithRMB != kRightButtonNavigate) return false;
    }
    // A press on one of the tool's handles (gizmo, placer, manipulator)
    // drags the handle; the view moving under it as well would lose the drag.
    return !IsPointerOnToolHandle();
}

bool VoxelSculptTool::AllowsRightDragGesture() {
    if (CurrentVoxExtension) return CurrentVoxExtension->CursorQueryB();
    if (ReferencePointUnderPointer()) return false;
    // As above: the handles keep their presses.
    if (IsPointerOnToolHandle()) return false;
    if (!CurveMode(CurrentVoxMode)) return true;
    return !CurveStrokeUnderPointer(*this);
}

bool VoxelSculptTool::AllowsKind4Gesture() {
    if (CurrentVoxExtension) return CurrentVoxExtension->CursorQueryC();
    if (!CurveMode(CurrentVoxMode)) return true;
    return ModeCurves().editState == 0 && !CurveStrokeUnderPointer(*this);
}

void VoxelSculptTool::GetSelectionBox(comms::cBounds* out) {
    if (out) *out = scene::AppScene.Bounds;
}

void VoxelSculptTool::GetFocusBounds(float out[6]) {
    // The current volume's box becomes the paint scene's box, which is the
    // answer.
    if (CurrentVolume) UpdateSceneBoxFromVolume(CurrentVolume);
    // Without a current volume the box is whatever was last stored in the scene, handed out as the
    // three minimum and then the three maximum coordinates.
    const comms::cBounds& b = scene::AppScene.Bounds;
    out[0] = b.min.x;
    out[1] = b.min.y;
    out[2] = b.min.z;
    out[3] = b.max.x;
    out[4] = b.max.y;
    out[5] = b.max.z;
}

bool VoxelSculptTool::IsPointerOverHandle() {
    // A current extension answers alone, and none of the mode tests below apply to it.
    if (CurrentVoxExtension) return CurrentVoxExtension->HasPendingPick();
    const int m = CurrentVoxMode;
    if (m == 43) return true;
    // The point under the pointer, not the one kept selected for the gizmo:
    // with the rotate key armed the pointer is free away from the points.
    if ((m == 33 || m == 39) && (!cmRotateMode || CurveStrokeUnderPointer(*this))) return true;
    if (CurrentPrimitive.object && CurrentPrimitive.object->PlacerHovered()) return true;
    // In mode 16 hovering is enough. In the other modes the next line wants the handler both
    // active and enabled, whether or not the pointer is on it.
    if (m == 16 && SHandler.hovered) return true;
    if (SHandler.Active && SHandler.enabled) return true;
    return PlacerScheme.shown && PlacerScheme.IsAnyHandleHovered();
}

bool VoxelSculptTool::SpotPenFlag() {
    if (CurrentVoxExtension) return CurrentVoxExtension->StrokeKind() == 1;
    // The inflate and surface extrude strokes go on from their last dab
    // while the pen draws a sharp shape, its own or every pen's.
    const int m = CurrentVoxMode;
    if (m >= 49 && m <= 52) return (paint::CurrentPen && paint::CurrentPen->SharpShape) || paint::SharpShapeForAll;
    return false;
}

bool VoxelSculptTool::VoxelFrameQueryA() {
    // Here an extension can only add a yes. Its no falls through to the tests by mode and stroke
    // mode, unlike in most queries of this tool, where the extension's answer is final.
    if (CurrentVoxExtension && CurrentVoxExtension->SnapsMidPoints()) return true;
    const int m = CurrentVoxMode;
    if (In(m, {0, 5, 7, 41, 46, 47, 50, 51, 52}) || (m >= 55 && m <= 60)) return true;
    if (paint::StrokeMode == 4 || paint::StrokeMode == 5) return AllowsRadiusDrag();
    return false;
}

bool VoxelSculptTool::VoxelFrameQueryB() {
    if (CurrentVoxExtension) return CurrentVoxExtension->HasVoxelTarget();
    return CurrentVolume && !InSurfaceMode(CurrentVolume);
}

float VoxelSculptTool::GetDabSpacing() {
    if (CurrentVoxExtension) return CurrentVoxExtension->DabSpacing();
    // The conditional binds more loosely than the two comparisons, so modes 44 and 45 both get
    // 0.1.
    return CurrentVoxMode == 44 || CurrentVoxMode == 45 ? 0.1f : 0.3333f;
}

int VoxelSculptTool::GetStrokeFlags() {
    if (CurrentVoxExtension) return CurrentVoxExtension->StrokeFlags();
    const int m = CurrentVoxMode;
    if (In(m, {14, 15, 17, 21, 22, 23, 24, 25, 27, 28, 29, 30, 33, 39, 40})) return 0;
    // Read as bits, 10 is 8 with 2 and 9 is 8 with 1; the modes not named here get the plain 1.
    if (m == 9 || m == 35) return 10;
    if (m == 34 || m == 36 || m == 37) return 9;
    return 1;
}

// ---------------------------------------------------------------------------
// Commands built here

void VoxelSculptTool::Apply() { OnKeyDown(13); }
// MergeMode steers the panel as well: 0 shows the angle and shift sliders, while 1 shows the box
// handle and turns the transform gizmo on in mode 31.
void VoxelSculptTool::MergeByPen() { MergeMode = 0; }
void VoxelSculptTool::MergeByTransform() { MergeMode = 1; }
void VoxelSculptTool::ResetClothRun() { ResetCloth(); }
void VoxelSculptTool::PauseCloth() { ToggleClothPause(); }

// ---------------------------------------------------------------------------
// Start-up: the tool joins the registry after the paint tools, then the
// extensions are created.

void RegisterBuiltInExtensionsInOrder() {
    // The order of the built-in rows; an extension listed already keeps its
    // place.
    RegisterVolumeSaverExtensions();
    RegisterHookAndCleanClay();
    RegisterClayBrushes();
    RegisterSmoothExtension();
    // The fit extension is the one extension of the start-up hooks; it is
    // made and listed here directly so that it keeps its row.
    app::RunHooks(app::kHookExtensions);
    app::CreateFitExtension();
    RegisterFitExtension(app::GetFitExtension());
    RegisterCutterExtensions();
}

namespace {

// GetVoxelTool builds the tool here unless something asked for it earlier. The mode lists are
// invalidated last, after the extensions have been registered.
void RegisterVoxelTool() {
    paint::RegisterTool(&GetVoxelTool(), paint::kVoxelToolName);
    RegisterVoxelSavers();
    RegisterBuiltInExtensions();
    InvalidateModeLists();
}

// Initializing this variable enters the function in the hook list at program start; the tool
// itself is registered later, when the hook runs.
app::HookToken gVoxelToolHook = app::HookToken().Register(&RegisterVoxelTool, paint::kHookToolsRegistered);

}  // namespace

}  // namespace voxel
