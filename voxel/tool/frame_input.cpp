// The voxel tool's frame: the pointer stroke becomes the frame's dabs in the
// current volume's space, and the dabs go to the operation of the mode.

#include "voxel/tool/frame_input.h"

#include <cmath>

#include "app/startup/version_banner.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "app/frame/stroke_state.h"
#include "comms/widgets/viewer.h"
#include "voxel/core/surface_dab.h"
#include "voxel/tool/tool_gpu_services.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/pens/brush_dabs.h"
#include "paint/libraries/model_stamps.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/surface_pick.h"
#include "ui/menus/file_menu.h"
#include "ui/kit/input_routing.h"
#include "ui/options/option_values.h"
#include "voxel/brush/tool_input.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/curve_frame.h"
#include "voxel/layers/merge_files.h"
#include "voxel/data/cursor_point.h"
#include "voxel/tool/gizmo_commands.h"
#include "voxel/core/retopo_ties.h"
#include "voxel/tool/ruler.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/primitives/transform_gizmos.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

VoxelFrameMemory::VoxelFrameMemory() {
    previousWorking.SetIdentity();
    lastApplied.SetIdentity();
    poseApplied.SetIdentity();
}

VoxelFrameMemory FrameMemory;
std::string CurveMeshPathFromCommand, MergeModelPathFromCommand;
DabOperations* FrameDabOperations = nullptr;
StrokeDabList FrameDabs;
bool RetopoGuideDabs = false;

namespace {

constexpr int kLeftButton = 1;

bool In(int v, std::initializer_list<int> list) {
    for (int x : list)
        if (x == v) return true;
    return false;
}

bool BranchTakesActions(const VoxTreeBranch* b) { return b && !b->Instance && GhostTakesActions(b); }

bool ShownByInstances(const VolumeObject* v) {
    for (int i = 0; i < VisibleInstances.Count(); ++i)
        if (VisibleInstances[i].volume == v && !VisibleInstances[i].extra) return true;
    return false;
}

// The pen shape is drawn as a stamp.
bool PenDrawsStamp() { return paint::CurrentPen && paint::CurrentPen->DrawBySpots; }

bool DabListStaysEmpty(int mode) {
    return In(mode, {41, 49, 50, 51, 52, 55, 57, 59, 46, 47, 56, 58, 60});
}

}  // namespace

paint::BrushDabList& CursorSamples() {
    static paint::BrushDabList list;
    return list;
}

bool GhostTakesActions(const VoxTreeBranch* b) { return b && (!b->Ghost || ActsOnGhosts()); }

cVec3 ViewCameraPosition() {
    comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera();
    return camera ? camera->params.eye : cVec3{0, 0, 0};
}

bool CurrentVolumeTakesStrokes() {
    for (int i = 0; i < VisibleInstances.Count(); ++i)
        if (VisibleInstances[i].volume == CurrentVolume && BranchTakesActions(VisibleInstances[i].branch)) return true;
    return false;
}

bool MoveOffHiddenVolume() {
    VolumeObject* v = CurrentVolume;
    if (!v || (v->visible && ShownByInstances(v))) return false;
    int at = -1;
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] == v) at = i;
    VolumeObject* next = nullptr;
    for (int i = at + 1; i < VolumeList.Count() && !next; ++i)
        if (VolumeList[i]->visible && ShownByInstances(VolumeList[i])) next = VolumeList[i];
    for (int i = (at < 0 ? VolumeList.Count() : at) - 1; i >= 0 && !next; --i)
        if (VolumeList[i]->visible && ShownByInstances(VolumeList[i])) next = VolumeList[i];
    if (!next) return false;
    CurrentVolume = CurrentVolumeAlt = next;
    ++VoxelChangeCounter;
    return true;
}

void TakeBrowserResults(VoxelSculptTool& tool) {
    std::string curveMesh;
    if (tool.CurveMeshBrowser.selectionChanged) {
        tool.CurveMeshBrowser.selectionChanged = 0;
        curveMesh = tool.CurveMeshBrowser.selectedPath.c_str();
    } else {
        curveMesh.swap(CurveMeshPathFromCommand);
    }
    CurveMeshPathFromCommand.clear();
    // A profile clicked in the "Splines" dock.
    paint::ModelsFolder& splines = paint::SplineStampLibrary();
    if (curveMesh.empty() && splines.PickedItem.c_str() && *splines.PickedItem.c_str())
        curveMesh = splines.PickedItem.c_str();
    splines.PickedItem.Set("");
    if (!curveMesh.empty()) {
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        CurveSet& set = tool.ModeCurves();
        set.SetProfileMesh(curveMesh.c_str());
        tool.SpareCurves.SetProfileMesh(curveMesh.c_str());
    }
    if (tool.ModelBrowser.selectionChanged) {
        tool.ModelBrowser.selectionChanged = 0;
        const std::string model = tool.ModelBrowser.selectedPath.c_str();
        if (!model.empty()) LoadMergeObject(model.c_str());
    }
    // A model clicked in the "Models" dock; the primitives mode took it as
    // its primitive's model already.
    paint::ModelsFolder& objects = paint::ObjectStampLibrary();
    if (objects.PickedItem.c_str() && *objects.PickedItem.c_str()) {
        const std::string model = objects.PickedItem.c_str();
        objects.PickedItem.Set("");
        if (CurrentVoxMode != 38) LoadMergeObject(model.c_str());
    }
    if (!MergeModelPathFromCommand.empty()) {
        std::string model;
        model.swap(MergeModelPathFromCommand);
        BoxCommands.pivot = 11;
        LoadMergeObject(model.c_str());
    }
}

cVec3 RaspDirection() {
    cVec3 d = FirstDir;
    if (d.Normalize() > 0) return d;
    // No direction picked yet: towards the eye, as the surface under the
    // pen faces it, so that the file takes off what the pen touches.
    d = -paint::Stroke.ViewDir;
    if (d.Normalize() > 0) return d;
    return {0, 0, 1};
}

cVec3 StrokeAnchorPoint(const cVec3& hitPoint) {
    const paint::BrushDabList& cursor = CursorSamples();
    if (cursor.Pending.Count() > 0) return cursor.Pending[0].Center;
    return hitPoint;
}

namespace {

// The first frame of the tool starts the frame memory from the keys and the
// pointer of now.
void StartFrameMemory(VoxelFrameMemory& mem, bool leftNow, const float pointer[2]) {
    if (mem.started) return;
    mem.started = true;
    mem.leftAtLastList = leftNow;
    mem.pointer[0] = pointer[0];
    mem.pointer[1] = pointer[1];
    mem.previousWorking.SetIdentity();
    mem.lastApplied.SetIdentity();
    mem.poseApplied.SetIdentity();
}

// The transform modes keep the branch's gizmo frame with the box handle.
void KeepBranchGizmoWithBox(const VoxelSculptTool& tool) {
    if (CurrentVoxMode != 21 && CurrentVoxMode != 22) return;
    VoxTreeBranch* branch = CurrentVoxTreeBranch();
    if (!branch) return;
    if (branch->GizmoCenrtified) branch->GizmoCenter = tool.CHandler.CP.Pos;
    if (branch->GizmoDirected) {
        const comms::cMat4& m = tool.CHandler.CP.placement[3];
        auto unit = [](cVec3 v) {
            const float len = v.Length();
            return len > 0 && std::isfinite(len) ? v * (1.0f / len) : v;
        };
        branch->GizmoX = unit({m[0], m[1], m[2]});
        branch->GizmoY = unit({m[4], m[5], m[6]});
        branch->GizmoZ = unit({m[8], m[9], m[10]});
    }
}

// The frame's instances, visible ones only; the frame's dab list starts
// empty.
void CollectFrameInstances(VoxelSculptTool& tool) {
    VisibleInstances.RemoveRange(0, VisibleInstances.Count());
    VoxLayerTree.CollectInstances(VisibleInstances, true, false);
    // Retopology vertices tied to the surface follow the last sculpt step.
    UpdateRetopoPointsFromSurface();
    RetopoGuideDabs = tool.IsActive() && CurrentVoxMode == 54;
    FreezeMaskPick = RetopoGuideDabs;
    FrameDabs.RemoveRange(0, FrameDabs.Count());
}

// A held button belongs to the view's stroke.
bool HeldForView(const VoxelFrameMemory& mem) {
    return mem.heldFromView || app::PaintRoom().strokeActive || app::GetHeldLeftButton();
}

// Whether the left button counts as held for the view's stroke.
bool ButtonHeldForView(VoxelFrameMemory& mem, bool leftNow) {
    bool left = leftNow;
    // A press that began on the interface (on a panel, the pointer then
    // dragged into the view) is no stroke of the view: the button counts
    // only from a press the view took (a click quicker than the frame
    // included), while the view's stroke runs, or while the program holds
    // it itself (a replayed stroke).
    const uint32_t presses = ui::ViewPressesKept();
    if (!leftNow) mem.heldFromView = false;
    else if (presses != mem.viewPressesSeen) mem.heldFromView = true;
    mem.viewPressesSeen = presses;
    if (!HeldForView(mem)) left = false;
    // A volume that is hidden, only an instance, or a ghost the tool may not
    // act on takes no strokes: the button counts as up.
    if (VoxelCursor.currentNotShown || !CurrentVolumeTakesStrokes()) left = false;
    return left;
}

// The frame saw the button come up on a stroke the view held in the frame
// before, whose undo step is still to be written (a mode that writes its
// own as the button comes up has done so), on a volume that takes strokes.
bool ReleaseEndsHeldStroke(const VoxelFrameMemory& mem) {
    return app::StrokeStep().releaseFrame && mem.strokeContinued && VoxelStrokePending &&
           !VoxelCursor.currentNotShown && CurrentVolumeTakesStrokes();
}

// The current volume as the mode needs it: vertex ids, the extension's
// frame, the surface tools of a volume in surface mode; with the button up,
// the current volume moves off a hidden one.
void PrepareVolumeForFrame(VoxelSculptTool& tool, bool leftNow) {
    VoxelExtension* ext = CurrentVoxExtension;
    if (InSurfaceMode(CurrentVolume) &&
        ((RemoveStretching && CurrentVoxMode != 52) || (ext && ext->NeedsVertexIds())))
        CurrentVolume->AssignVertexIds();
    if (ext) ext->OnFrame();
    if (InSurfaceMode(CurrentVolume) && !IsSurfaceToolActive() && CurrentVoxMode != 21 && CurrentVoxMode != 22) {
        LastVoxelMode = CurrentVoxMode;
        tool.SelectMode(LastSurfaceMode, true);
        if (!IsSurfaceToolActive()) tool.SelectMode(41, true);
        if (CurrentVoxExtension && !CurrentVoxExtension->HasVoxelTarget()) tool.SelectMode(41, false);
    }
    if (!leftNow) MoveOffHiddenVolume();
}

// What the frame's stages share once the current volume is known.
struct FrameStroke {
    VoxelSculptTool& tool;
    VolumeObject& volume;
    DabOperations& ops;
    const int mode;
    VoxelExtension* const ext;
    bool left = false;
    scene::SurfacePick* pick = nullptr;
    bool hit = false;
    cVec3 hitPoint{0, 0, 0};
    bool shift = false;
    int strokeKind = 0;
    bool singleSegment = false, singleSegment2 = false;
    bool pointerMoved = false;
};

// The steps of the ruler, the axial and the wrap modes.
void RunModeFrameSteps(const FrameStroke& s) {
    if (s.mode == 14) RunRulerFrame(CurrentVoxSubMode, s.hit, s.hitPoint, s.left);
    // The axial mode shows the current layer in step with its volume.
    if (s.mode == 24)
        if (VoxTreeBranch* branch = CurrentVoxTreeBranch()) RefreshBranchesFromVolumes(branch);
    if (s.mode == 23) RebuildInstanceCopies(&s.volume);
}

// The frame's dabs.
void CollectFrameDabs(const FrameStroke& s) {
    const int mode = s.mode;
    if (!DabListStaysEmpty(mode) && !s.singleSegment && !s.singleSegment2) {
        const bool hover = !(mode == 8 && PenDrawsStamp());
        CollectStrokeDabs(FrameDabs, hover, StrokeDabSpacing(mode, s.strokeKind));
        if ((mode == 44 || mode == 45) && (s.strokeKind == 4 || s.strokeKind == 5) && s.left)
            SnapStrokeDabs(s.volume, FrameDabs);
    } else {
        const bool keepPressure = (s.ext && s.ext->FrameStepFlag()) || s.strokeKind == 6 || s.strokeKind == 11 ||
                                  mode == 55 || s.shift;
        paint::BrushDabList& cursor = CursorSamples();
        SampleStrokeDabs(cursor, false, true, 0.25f, keepPressure);
        // The surface brushes of these modes read the stroke's dabs from
        // the program-wide list: this frame's segment goes there too.
        paint::DabList.Dabs.CopyFrom(cursor.Dabs);
        paint::DabList.HasDabs = cursor.HasDabs;
        paint::DabList.ToolFlag = cursor.ToolFlag;
        paint::DabList.StripAspect = cursor.StripAspect;
    }
}

// The plane's dabs of a frame that took a long stretch of the stroke at
// once lie on the straight line between its ends, beneath a curved surface:
// each goes onto the surface the view sees near it. The list's ends stay.
void PlaneDabsOntoSurface(const FrameStroke& s) {
    comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera();
    if (s.mode != 11 || !s.left || !camera || FrameDabs.Count() < 3) return;
    cVec3 forward = camera->forward;
    float reach = paint::PenRadius * 4;
    if (!(forward.Normalize() > 0) || !(reach > 0)) return;
    for (int i = 1; i + 1 < FrameDabs.Count(); ++i) {
        cVec3 p = FrameDabs[i].position;
        s.volume.VolumeToWorld(p);
        cVec3 onSurface = p - forward * reach;
        if (!PickVolumeSurfaces(onSurface, forward, true, reach * 2, nullptr, false, nullptr)) continue;
        s.volume.WorldToVolume(onSurface);
        FrameDabs[i].position = onSurface;
    }
}

// The last dab of the previous frame leads this frame's list while the
// stroke is held.
void CarryLastDab(VoxelFrameMemory& mem, bool left) {
    if (!left) mem.carriedValid = false;
    if (mem.carriedValid) FrameDabs.Insert(0, mem.carried);
    if (FrameDabs.Count() > 0 && left) {
        mem.carried = FrameDabs[FrameDabs.Count() - 1];
        mem.carriedValid = true;
    }
}

// The handle widgets, the primitive's placer, the pen panel, the size
// estimates, the logo step, the curves and the browsers' picks.
void RunToolFrameServices(VoxelSculptTool& tool, VoxelFrameMemory& mem, int mode) {
    HandlesFrameUpdate();
    PrimitivePlacerFrame();

    // A new mode rebuilds the pen panel once.
    if (mode != mem.seenMode) {
        mem.seenMode = mode;
        paint::RebuildPenPanel();
    }

    RunSizeEstimates();
    // The logo mode asks for the relief's pictures in the program's own
    // relief box, whose confirmed relief becomes the merge object, and goes
    // on to merging whatever the answer; the flag keeps the step from
    // running again inside itself (the box runs frames).
    static bool logoReady = true;
    if (mode == 27 && logoReady) {
        logoReady = false;
        ui::ImportImageAsMesh();
        tool.SelectMode(31, true);
        logoReady = true;
    }
    RunCurveFrame();
    TakeBrowserResults(tool);
}

// The pointer moved since the previous frame, or the stroke kind or the
// growth rule does not wait for it; the pointer is kept for the next frame.
bool PointerMovedSinceLastFrame(VoxelFrameMemory& mem, const float pointer[2], int strokeKind) {
    const bool pointerMoved = pointer[0] != mem.pointer[0] || pointer[1] != mem.pointer[1] ||
                              In(strokeKind, {4, 5, 6, 11, 20}) || !MoveBasedGrowth;
    mem.pointer[0] = pointer[0];
    mem.pointer[1] = pointer[1];
    return pointerMoved;
}

// The stroke's points, normals and radii at the hit, in the volume's space.
DabFrame DabFrameAtHit(const FrameStroke& st, VoxelFrameMemory& mem) {
    const paint::StrokeState& s = paint::Stroke;
    VolumeObject& volume = st.volume;
    DabFrame f;
    f.mode = st.mode;
    f.hitPoint = st.hitPoint;
    volume.WorldToVolume(f.hitPoint);
    f.prevPoint = s.PrevPoint;
    volume.WorldToVolume(f.prevPoint);
    f.hitNormal = s.PenNormal;
    volume.WorldDirToVolume(f.hitNormal);
    f.prevNormal = s.PrevPenNormal;
    volume.WorldDirToVolume(f.prevNormal);
    f.radius = s.Radius;
    f.prevRadius = s.PrevRadius;
    f.penRadius = paint::PenRadius;
    volume.WorldLengthToVolume(f.radius);
    volume.WorldLengthToVolume(f.prevRadius);
    volume.WorldLengthToVolume(f.penRadius);
    f.anchor = StrokeAnchorPoint(st.hitPoint);
    volume.WorldToVolume(f.anchor);
    f.prevHitPoint = mem.lastHitPoint;
    if (st.left) mem.lastHitPoint = f.hitPoint;
    f.eye = ViewCameraPosition();
    volume.WorldToVolume(f.eye);
    f.eyeKnown = std::isfinite(f.eye.x) && std::isfinite(f.eye.y) && std::isfinite(f.eye.z);
    return f;
}

// The mode's dab operation on the frame's dabs, with the frame's keys,
// options and pressure.
void RunModeDabs(const FrameStroke& st, const VoxelFrameMemory& mem, DabFrame& f) {
    const paint::StrokeState& s = paint::Stroke;
    VolumeObject& volume = st.volume;
    const int mode = st.mode;
    st.ops.WaitForJob(volume);
    if (paint::AllowDepthVariation) {
        f.pressure1 = s.PressureScale;
        f.pressure2 = s.PrevPressureScale;
    }
    f.operation = mode;
    // The step that records this stroke lets its extension finish it.
    VoxelStrokePending = true;
    if (st.ext) {
        st.ext->ApplyDab();
        const int substitute = st.ext->EmulatedMode();
        if (substitute != -1) f.operation = substitute;
    }
    f.inverted = st.tool.IsActionInverted();
    f.surfaceMode = InSurfaceMode(&volume);
    f.pointerMoved = st.pointerMoved;
    f.strokeContinued = mem.strokeContinued;
    f.surfaceToolActive = IsSurfaceToolActive();
    f.stampShape = PenDrawsStamp();
    f.onFallbackPlane = st.pick->OnPlane != 0;
    f.mergeByPen = MergeMode == 0 && MergeObjectLoaded() && !MergePenLatched;
    f.softScrape = SoftScrape;
    f.doubleSided = DoubleSided;
    f.airbrush = AsAirbrush;
    f.areaShape = paint::ShapeMode;
    f.strokeKind = st.strokeKind;
    f.strength = ui::opt::GeneralPen.DeepDegree;
    f.strokePressure = s.PressureScale;
    f.sphereExtrusion = SphereExtrusion;
    f.singleSegment = st.singleSegment;
    f.singleSegment2 = st.singleSegment2;
    // Move drags from the surface point where the stroke began:
    // the pick keeps it while the pen moves in the plane through it.
    f.boxStart = mode == 17 && VoxelCursor.anchorValid ? VoxelCursor.anchor : StrokeAnchorPoint(st.hitPoint);
    volume.WorldToVolume(f.boxStart);
    f.toolDirection = RaspDirection();
    volume.WorldDirToVolume(f.toolDirection);
    f.dabs = FrameDabs.Count() ? &FrameDabs[0] : nullptr;
    f.dabCount = FrameDabs.Count();
    RunDabOperation(f, volume, st.ops);
}

// The held button at the hit: Shift smooths or runs the point dab, else the
// mode's operation runs on the frame's dabs.
void StrokeAtHit(const FrameStroke& st, VoxelFrameMemory& mem) {
    DabFrame f = DabFrameAtHit(st, mem);
    // The interface holds the input now or held it when the frame began
    // (the copy the frame takes before the tools run): a press that went to
    // a panel is no stroke.
    if (st.left && !app::IsUiCapturingInput() && !app::PaintRoom().uiCaptures) {
        VolumeObject& volume = st.volume;
        f.voxel17 = st.mode == 17 && !InSurfaceMode(&volume);
        f.busy17 = f.voxel17 && SurfaceJob.running.load() != 0;
        const bool surface = InSurfaceMode(&volume) || SurfaceWorkOnVoxels();
        if (surface && st.shift) {
            // Shift smooths the surface instead of sculpting it.
            SmoothSurfaceAt(app::IsCtrlPressed() ? ui::opt::m_VoxelSculptTool.SurfCtrlShiftAction
                                                 : ui::opt::m_VoxelSculptTool.SurfShiftAction,
                            f.hitPoint, f.radius);
        } else if (st.shift && !f.busy17 && (!IsSurfaceToolActive() || f.voxel17)) {
            st.ops.WaitForJob(volume);
            st.ops.ApplyPointDab(volume, f.hitPoint, f.radius, 0, 0);
        } else {
            RunModeDabs(st, mem, f);
        }
    }
    mem.strokeContinued = st.left;
}

// The stroke's end with the button up, then the gizmos' frame step.
void EndFrameStroke(VoxelSculptTool& tool, VoxelFrameMemory& mem, const FrameStroke& st) {
    if (!st.left) {
        mem.strokeContinued = false;
        MergePenLatched = false;
    }
    tool.UpdateTransformGizmos();
    RunGizmoFrameStep(st.hit, mem.previousHitWorld, st.hitPoint, paint::Stroke.PenNormal, paint::Stroke.Radius);
    if (st.hit) mem.previousHitWorld = st.hitPoint;
}

}  // namespace

bool LeftHeldForViewStroke() { return app::IsKeyPressed(kLeftButton) && HeldForView(FrameMemory); }

bool TakeMoveToRelease(VoxelSculptTool& tool) {
    VoxelFrameMemory& mem = FrameMemory;
    VolumeObject* volume = CurrentVolume;
    float release[2] = {0, 0};
    app::GetCursorPos2D(release);
    // The last frame took the pointer where the button came up: its dab
    // stands.
    if (release[0] == mem.pointer[0] && release[1] == mem.pointer[1]) return false;
    if (!volume || InSurfaceMode(volume) || !IsPlaneDragMode(CurrentVoxMode) || !HeldForView(mem) ||
        app::IsUiCapturingInput() || VoxelCursor.currentNotShown || !CurrentVolumeTakesStrokes())
        return false;
    cVec3 to;
    if (!DragPlanePointAt(release[0], release[1], to)) return false;
    DabOperations& ops = FrameDabOperations ? *FrameDabOperations : EngineDabOperations();
    DabFrame f;
    f.operation = f.mode = CurrentVoxMode;
    f.voxel17 = true;
    f.inverted = tool.IsActionInverted();
    f.hitPoint = to;
    volume->WorldToVolume(f.hitPoint);
    f.boxStart = VoxelCursor.anchor;
    volume->WorldToVolume(f.boxStart);
    f.penRadius = paint::PenRadius;
    volume->WorldLengthToVolume(f.penRadius);
    f.pointerMoved = true;
    f.strokeContinued = mem.strokeContinued;
    f.strength = ui::opt::GeneralPen.DeepDegree;
    ops.WaitForJob(*volume);
    if (!RunDabOperation(f, *volume, ops)) return false;
    mem.pointer[0] = release[0];
    mem.pointer[1] = release[1];
    mem.moveTakenAtRelease = true;
    return true;
}

void VoxelSculptTool::ProcessInput() {
    if (UseCUDA && app::BuildHasCudaPath()) SyncBrushTexturesToGpu();
    SelectPointsByPenNow();
    VoxelFrameMemory& mem = FrameMemory;
    DabOperations& ops = FrameDabOperations ? *FrameDabOperations : EngineDabOperations();
    const bool leftNow = app::IsKeyPressed(kLeftButton);
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    StartFrameMemory(mem, leftNow, pointer);

    // The retopology ties are dropped when the shown instances changed.
    if (In(CurrentVoxMode, {16, 17, 21}) && UpdateRetopo) RefreshRetopoSurfaceHits();
    KeepBranchGizmoWithBox(*this);
    CollectFrameInstances(*this);
    if (!CurrentVolume) return;

    // The frame in which the button came up still takes the stroke's last
    // segment, to where it came up (a slow frame sees the release together
    // with the moves before it).
    // A move the release took to where the button came up is over, though
    // the frame may still see the button of a press quicker than itself.
    const bool moveEnded = mem.moveTakenAtRelease;
    mem.moveTakenAtRelease = false;
    const bool left = (ButtonHeldForView(mem, leftNow) || ReleaseEndsHeldStroke(mem)) && !moveEnded;
    PrepareVolumeForFrame(*this, leftNow);
    if (!CurrentVolume) return;
    FrameStroke st{*this, *CurrentVolume, ops, CurrentVoxMode, CurrentVoxExtension};
    st.left = left;
    st.pick = scene::CurrentPaintScene ? &scene::CurrentPaintScene->PenHit : nullptr;
    st.hit = st.pick && st.pick->Hit;
    st.hitPoint = st.pick ? st.pick->Point : cVec3{0, 0, 0};
    RunModeFrameSteps(st);

    st.shift = app::IsShiftPressed();
    st.strokeKind = paint::StrokeMode;
    // Airbrush and Build (and Extrude) stroke one segment per frame, from
    // where the frame's samples begin to the point under the pen, where the
    // CPU takes their dabs. (The brushes of the extensions take their dabs
    // from the list whatever their stroke class.)
    st.singleSegment = !st.ext && IsPrimaryDabActive();
    st.singleSegment2 = !st.ext && IsSecondaryDabActive();
    CollectFrameDabs(st);
    PlaneDabsOntoSurface(st);
    mem.leftAtLastList = left;
    CarryLastDab(mem, left);

    RunToolFrameServices(*this, mem, st.mode);
    st.pointerMoved = PointerMovedSinceLastFrame(mem, pointer, st.strokeKind);
    PollSurfaceJob(&st.volume);
    // The pen works the volume only while the material selector paints
    // ("PAINT_MTL"): in its other entries the strokes distort or edit the
    // pattern and leave the sculpture alone.
    if (st.hit && st.mode != 32 && paint::PaintOrDistortMode == 0) StrokeAtHit(st, mem);
    EndFrameStroke(*this, mem, st);
}

}  // namespace voxel
