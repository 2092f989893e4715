// The voxel tool's frame: the pointer stroke becomes the frame's dabs in the
// current volume's space, and the dabs go to the operation of the mode.

#include "voxel/tool/frame_input.h"

#include <cmath>

#include "app/startup/version_banner.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "comms/widgets/viewer.h"
#include "voxel/core/surface_dab.h"
#include "voxel/tool/tool_gpu_services.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/pens/brush_dabs.h"
#include "paint/libraries/model_stamps.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/surface_pick.h"
#include "ui/menus/file_menu.h"
#include "ui/kit/input_routing.h"
#include "ui/options/option_values.h"
#include "voxel/brush/tool_input.h"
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

void ResetFrameMemory() {
    FrameMemory = VoxelFrameMemory();
    FrameDabs.RemoveRange(0, FrameDabs.Count());
}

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

void VoxelSculptTool::ProcessInput() {
    if (UseCUDA && app::BuildHasCudaPath()) SyncBrushTexturesToGpu();
    SelectPointsByPenNow();
    VoxelFrameMemory& mem = FrameMemory;
    DabOperations& ops = FrameDabOperations ? *FrameDabOperations : EngineDabOperations();
    const bool leftNow = app::IsKeyPressed(kLeftButton);
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    if (!mem.started) {
        mem.started = true;
        mem.leftAtLastList = leftNow;
        mem.pointer[0] = pointer[0];
        mem.pointer[1] = pointer[1];
        mem.previousWorking.SetIdentity();
        mem.lastApplied.SetIdentity();
        mem.poseApplied.SetIdentity();
    }

    // The retopology ties are dropped when the shown instances changed.
    if (In(CurrentVoxMode, {16, 17, 21}) && UpdateRetopo) RefreshRetopoSurfaceHits();

    // The transform modes keep the branch's gizmo frame with the box handle.
    if (CurrentVoxMode == 21 || CurrentVoxMode == 22) {
        if (VoxTreeBranch* branch = CurrentVoxTreeBranch()) {
            if (branch->GizmoCenrtified) branch->GizmoCenter = CHandler.CP.Pos;
            if (branch->GizmoDirected) {
                const comms::cMat4& m = CHandler.CP.placement[3];
                auto unit = [](cVec3 v) {
                    const float len = v.Length();
                    return len > 0 && std::isfinite(len) ? v * (1.0f / len) : v;
                };
                branch->GizmoX = unit({m[0], m[1], m[2]});
                branch->GizmoY = unit({m[4], m[5], m[6]});
                branch->GizmoZ = unit({m[8], m[9], m[10]});
            }
        }
    }

    // The frame's instances, visible ones only.
    VisibleInstances.RemoveRange(0, VisibleInstances.Count());
    VoxLayerTree.CollectInstances(VisibleInstances, true, false);
    // Retopology vertices tied to the surface follow the last sculpt step.
    UpdateRetopoPointsFromSurface();
    RetopoGuideDabs = IsActive() && CurrentVoxMode == 54;
    FrameDabs.RemoveRange(0, FrameDabs.Count());
    if (!CurrentVolume) return;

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
    if (!mem.heldFromView && !app::PaintRoom().strokeActive && !app::GetHeldLeftButton()) left = false;
    // A volume that is hidden, only an instance, or a ghost the tool may not
    // act on takes no strokes: the button counts as up.
    if (VoxelCursor.currentNotShown || !CurrentVolumeTakesStrokes()) left = false;
    VoxelExtension* ext = CurrentVoxExtension;
    if (InSurfaceMode(CurrentVolume) &&
        ((RemoveStretching && CurrentVoxMode != 52) || (ext && ext->NeedsVertexIds())))
        CurrentVolume->AssignVertexIds();
    if (ext) ext->OnFrame();
    if (InSurfaceMode(CurrentVolume) && !IsSurfaceToolActive() && CurrentVoxMode != 21 && CurrentVoxMode != 22) {
        LastVoxelMode = CurrentVoxMode;
        SelectMode(LastSurfaceMode, true);
        if (!IsSurfaceToolActive()) SelectMode(41, true);
        if (CurrentVoxExtension && !CurrentVoxExtension->HasVoxelTarget()) SelectMode(41, false);
    }
    if (!leftNow) MoveOffHiddenVolume();
    if (!CurrentVolume) return;
    VolumeObject& volume = *CurrentVolume;
    const int mode = CurrentVoxMode;
    ext = CurrentVoxExtension;

    scene::SurfacePick* pick = scene::CurrentPaintScene ? &scene::CurrentPaintScene->PenHit : nullptr;
    const bool hit = pick && pick->Hit;
    cVec3 hitPoint = pick ? pick->Point : cVec3{0, 0, 0};
    if (mode == 14) RunRulerFrame(CurrentVoxSubMode, hit, hitPoint, left);
    // The axial mode shows the current layer in step with its volume.
    if (mode == 24)
        if (VoxTreeBranch* branch = CurrentVoxTreeBranch()) RefreshBranchesFromVolumes(branch);
    if (mode == 23) RebuildInstanceCopies(&volume);

    // The frame's dabs.
    const bool shift = app::IsShiftPressed();
    const int strokeKind = paint::StrokeMode;
    // Airbrush and Build (and Extrude) stroke one segment per frame, from
    // where the frame's samples begin to the point under the pen, where the
    // CPU takes their dabs. (The brushes of the extensions take their dabs
    // from the list whatever their stroke class.)
    const bool singleSegment = !ext && IsPrimaryDabActive(), singleSegment2 = !ext && IsSecondaryDabActive();
    if (!DabListStaysEmpty(mode) && !singleSegment && !singleSegment2) {
        const bool hover = !(mode == 8 && PenDrawsStamp());
        CollectStrokeDabs(FrameDabs, hover, StrokeDabSpacing(mode, strokeKind));
        if ((mode == 44 || mode == 45) && (strokeKind == 4 || strokeKind == 5) && left)
            SnapStrokeDabs(volume, FrameDabs);
    } else {
        const bool keepPressure = (ext && ext->FrameStepFlag()) || strokeKind == 6 || strokeKind == 11 ||
                                  mode == 55 || shift;
        paint::BrushDabList& cursor = CursorSamples();
        SampleStrokeDabs(cursor, false, true, 0.25f, keepPressure);
        // The surface brushes of these modes read the stroke's dabs from
        // the program-wide list: this frame's segment goes there too.
        paint::DabList.Dabs.CopyFrom(cursor.Dabs);
        paint::DabList.HasDabs = cursor.HasDabs;
        paint::DabList.ToolFlag = cursor.ToolFlag;
        paint::DabList.StripAspect = cursor.StripAspect;
    }
    mem.leftAtLastList = left;

    // The last dab of the previous frame leads this frame's list while the
    // stroke is held.
    if (!left) mem.carriedValid = false;
    if (mem.carriedValid) FrameDabs.Insert(0, mem.carried);
    if (FrameDabs.Count() > 0 && left) {
        mem.carried = FrameDabs[FrameDabs.Count() - 1];
        mem.carriedValid = true;
    }

    // The handle widgets and the primitive's placer.
    HandlesFrameUpdate();
    PrimitivePlacerFrame();

    // A new mode rebuilds the pen panel once.
    if (mode != mem.seenMode) {
        mem.seenMode = mode;
        paint::RebuildPenPanel();
    }

    RunSizeEstimates();
    // The logo mode turns a picture's relief into the merge object and goes
    // on to merging, whatever the answer; the flag keeps the step from
    // running again inside itself (the dialog runs frames).
    static bool logoReady = true;
    if (mode == 27 && logoReady) {
        logoReady = false;
        OpenLogoForMerge(*this);
        SelectMode(31, true);
        logoReady = true;
    }
    RunCurveFrame();
    TakeBrowserResults(*this);
    const bool pointerMoved = pointer[0] != mem.pointer[0] || pointer[1] != mem.pointer[1] ||
                              In(strokeKind, {4, 5, 6, 11, 20}) || !MoveBasedGrowth;
    mem.pointer[0] = pointer[0];
    mem.pointer[1] = pointer[1];

    PollSurfaceJob(&volume);

    if (hit && mode != 32) {
        const paint::StrokeState& s = paint::Stroke;
        DabFrame f;
        f.mode = mode;
        f.hitPoint = hitPoint;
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
        f.anchor = StrokeAnchorPoint(hitPoint);
        volume.WorldToVolume(f.anchor);
        f.prevHitPoint = mem.lastHitPoint;
        if (left) mem.lastHitPoint = f.hitPoint;

        if (left && !app::IsUiCapturingInput()) {
            f.voxel17 = mode == 17 && !InSurfaceMode(&volume);
            f.busy17 = f.voxel17 && SurfaceJob.running.load() != 0;
            const bool surface = InSurfaceMode(&volume) || SurfaceWorkOnVoxels();
            if (surface && shift) {
                // Shift smooths the surface instead of sculpting it.
                SmoothSurfaceAt(app::IsCtrlPressed() ? ui::opt::m_VoxelSculptTool.SurfCtrlShiftAction
                                                     : ui::opt::m_VoxelSculptTool.SurfShiftAction,
                                f.hitPoint, f.radius);
            } else if (shift && !f.busy17 && (!IsSurfaceToolActive() || f.voxel17)) {
                ops.WaitForJob(volume);
                ops.ApplyPointDab(volume, f.hitPoint, f.radius, 0, 0);
            } else {
                ops.WaitForJob(volume);
                if (paint::AllowDepthVariation) {
                    f.pressure1 = s.PressureScale;
                    f.pressure2 = s.PrevPressureScale;
                }
                f.operation = mode;
                if (ext) {
                    ext->ApplyDab();
                    const int substitute = ext->EmulatedMode();
                    if (substitute != -1) f.operation = substitute;
                }
                f.inverted = IsActionInverted();
                f.surfaceMode = InSurfaceMode(&volume);
                f.pointerMoved = pointerMoved;
                f.strokeContinued = mem.strokeContinued;
                f.surfaceToolActive = IsSurfaceToolActive();
                f.stampShape = PenDrawsStamp();
                f.onFallbackPlane = pick->OnPlane != 0;
                f.mergeByPen = MergeMode == 0 && MergeObjectLoaded() && !MergePenLatched;
                f.softScrape = SoftScrape;
                f.doubleSided = DoubleSided;
                f.airbrush = AsAirbrush;
                f.areaShape = paint::ShapeMode;
                f.strokeKind = strokeKind;
                f.strength = ui::opt::GeneralPen.DeepDegree;
                f.strokePressure = s.PressureScale;
                f.sphereExtrusion = SphereExtrusion;
                f.singleSegment = singleSegment;
                f.singleSegment2 = singleSegment2;
                // Move drags from the surface point where the stroke began:
                // the pick keeps it while the pen moves in the plane through it.
                f.boxStart = mode == 17 && VoxelCursor.anchorValid ? VoxelCursor.anchor : StrokeAnchorPoint(hitPoint);
                volume.WorldToVolume(f.boxStart);
                f.toolDirection = RaspDirection();
                volume.WorldDirToVolume(f.toolDirection);
                f.dabs = FrameDabs.Count() ? &FrameDabs[0] : nullptr;
                f.dabCount = FrameDabs.Count();
                RunDabOperation(f, volume, ops);
            }
        }
        mem.strokeContinued = left;
    }
    if (!left) {
        mem.strokeContinued = false;
        MergePenLatched = false;
    }
    UpdateTransformGizmos();
    RunGizmoFrameStep(hit, mem.previousHitWorld, hitPoint, paint::Stroke.PenNormal, paint::Stroke.Radius);
    if (hit) mem.previousHitWorld = hitPoint;
}

}  // namespace voxel
