// The voxel tool's release of the primary button and its key commands.

#include "voxel/tool/tool_keys.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/services/dialog_utils.h"
#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/core/geometry.h"
#include "comms/core/log.h"
#include "comms/io/polymesh.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/tools/length_units.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/options/option_values.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/tool/gizmo_commands.h"
#include "voxel/core/retopo_ties.h"
#include "voxel/data/cursor_point.h"
#include "voxel/render/tool_frame.h"
#include "scene/file/undo_store.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/surface/marker_tools.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/frame_input.h"
#include "voxel/render/layer_visibility.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/tool_services.h"
#include "paint/pens/pen_shape.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"
#include "platform/win32/diskfile.h"

namespace voxel {

using comms::cVec3;

VoxelMoveState MoveState;
TransposePick Transpose;
CurveKeyFlags CurveKeys;

namespace {

constexpr int kBackspace = 8, kEnter = 13, kEscape = 27, kSpace = 32, kDelete = 46, kF7 = 118;

bool In(int v, std::initializer_list<int> list) {
    for (int x : list)
        if (x == v) return true;
    return false;
}

bool ModifierFree() { return !app::IsAltPressed() && !app::IsCtrlPressed() && !app::IsShiftPressed(); }

float& SceneScale() {
    static float none = 1.0f;
    return scene::CurrentPaintScene ? scene::CurrentPaintScene->DisplayScale : none;
}

// The axis of the gizmo that the relief and undercut modes show (its two
// pivots taken into the volume's space): the one the user sees and drags,
// not the frame the transform modes keep for their box.
cVec3 GizmoAxisInVolume(const VolumeObject& v) {
    const StrightHandlers& gizmo = GetVoxelTool().SHandler;
    cVec3 a = gizmo.PivotPt1, b = gizmo.PivotPt2;
    v.WorldToVolume(a);
    v.WorldToVolume(b);
    cVec3 d = b - a;
    const float len = d.Length();
    return len > 0 ? d * (1.0f / len) : cVec3{0, 0, 1};
}

// The transpose selection on release (mode 16).
void FinishTransposePick(VoxelSculptTool& tool) {
    const bool ctrl = app::IsCtrlPressed(), shift = app::IsShiftPressed();
    if (TRN_MODE != 3 && TRN_MODE != 4 && paint::ShapeMode == 0) {
        if (!ctrl && !shift)
            ForEachTargetVolume([](VolumeObject& v) {
                if (!HasUnwrittenSurfaceEdit(&v)) return;
                if (!InSurfaceMode(&v)) WriteBackSurfaceEdit(&v);
                ResetGizmo();
                v.FinishPendingRegion();
            });
        Transpose.undoFlag = false;
        Transpose.phase = 2;
    }
    // With every volume the one whose surface lies nearest the start point.
    VolumeObject* target = CurrentVolume;
    if (ThroughAllVolumes) {
        float best = 1e30f;
        for (int i = 0; i < VisibleInstances.Count(); ++i) {
            const VolumeInstance& e = VisibleInstances[i];
            if (!e.volume || !GhostTakesActions(e.branch)) continue;
            ForEachVolumeCell(*e.volume, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
                if (!c->mesh) return;
                for (int k = 0; k < c->mesh->vertices.Count(); ++k) {
                    const float* p = c->mesh->vertices[k].position;
                    cVec3 w{p[0], p[1], p[2]};
                    e.volume->VolumeToWorld(w);
                    TransformPoint(e.transform, w);
                    const float d = w.DistanceSq(Transpose.start);
                    if (d < best) {
                        best = d;
                        target = e.volume;
                    }
                }
            });
        }
        if (target != CurrentVolume)
            if (VoxTreeBranch* b = FindBranchOfVolume(&VoxLayerTree, target)) SetCurrentBranch(b, true);
    }
    if (!target) return;
    const int modifiers = (ctrl ? 1 : 0) + 2 * (shift ? 1 : 0);
    const cVec3 camera = ViewCameraPosition();
    Transpose.pivot = TransposeAlong(*target, Transpose.start, Transpose.end, camera, TRN_MODE, modifiers);
    GizmoFrame.pivot = Transpose.pivot;
    // The pose gizmo stands on the selection's centre; a first selection
    // turns it along the pick, a later one keeps its direction.
    StrightHandlers& gizmo = GetVoxelTool().SHandler;
    cVec3 along = gizmo.PivotPt2 - gizmo.PivotPt1;
    float length = along.Length();
    if (!Transpose.hadSelection) {
        cVec3 d = Transpose.end - Transpose.start;
        const float len = d.Length();
        if (len > 0) GizmoFrame.axisZ = d * (40.0f / len), along = d, length = 40.0f;
        Transpose.hadSelection = true;
    }
    if (std::isfinite(Transpose.pivot.x) && std::isfinite(Transpose.pivot.y) && std::isfinite(Transpose.pivot.z))
        gizmo.SetAxis(Transpose.pivot, along, length > 0 && std::isfinite(length) ? length : 40.0f);
    if (ThroughAllVolumes)
        ForEachTargetVolume([&](VolumeObject& v) {
            if (&v != target) TransposeAlong(v, Transpose.start, Transpose.end, camera, TRN_MODE, modifiers);
        });
    if (comms::cViewer* cam = comms::widget_hooks::GetCurrentCamera()) {
        Transpose.cameraForward = cam->forward;
        Transpose.cameraUp = cam->up;
    }
    ++Transpose.generation;
    (void)tool;
}

// The volumes of the freeze keys: with "ThroughAllVolumes" every shown
// volume of a layer that is not only an instance, else the current volume.
std::vector<VolumeObject*> FreezeKeyTargets() {
    std::vector<VolumeObject*> out;
    if (!ThroughAllVolumes) {
        if (CurrentVolume) out.push_back(CurrentVolume);
        return out;
    }
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        if (!e.volume || (e.branch && e.branch->Instance)) continue;
        if (std::find(out.begin(), out.end(), e.volume) == out.end()) out.push_back(e.volume);
    }
    return out;
}

// Enter, Escape, Backspace and Delete on the curves of modes 33 and 39.
bool CurveKey(VoxelSculptTool& tool, int key) {
    CurveSet& set = tool.ModeCurves();
    if (key == kEnter && !app::IsAltPressed()) {
        if (CurrentVolume) {
            if (RunBrushAlongCurve) {
                const paint::BasicPenShape* pen = paint::CurrentPen;
                const float spacing = pen && pen->UseSpacing ? pen->Spacing : 4.0f;
                set.StrokeBrushAll(*CurrentVolume, spacing, RotateAlongMotion, PosJitter, RotJitter, RadiusJitter,
                                   DepthJitter, tool.IsActionInverted());
            } else {
                BuildCurvesIntoVolume(set, *CurrentVolume, CurrentVoxMode == 39, tool.IsActionInverted());
            }
            // The merge or the brush run is one step of the volume's undo,
            // written after it with the cells it changed (a step before it
            // holds nothing and would take a Ctrl+Z of its own).
            bool changed = false;
            for (int i = 0; i < VolumeList.Count(); ++i)
                if (const VolumeObject* v = VolumeList[i]) changed |= v->HasBackedUpCells();
            if (changed && WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr) && !RunBrushAlongCurve)
                NoteCurvesMergedByStep(scene::UndoStore().cursor - 1);
        }
        ++VoxelChangeCounter;
        return true;
    }
    if (key == kEscape) {
        if (set.currentPoint < 0)
            set.Clear();
        else
            set.currentPoint = -1;
        ++VoxelChangeCounter;
        return true;
    }
    if (key == kBackspace) {
        set.DeleteLastKnot();
        return true;
    }
    if (key == kDelete) {
        if (set.currentPoint >= 0) set.DeletePoint(set.currentPoint);
        return true;
    }
    return false;
}

}  // namespace

void StartTransposePick(const cVec3& point) {
    Transpose.phase = 1;
    Transpose.start = Transpose.end = point;
    TransposeGuide.stage = 1;
    TransposeGuide.first = point;
}

void FollowTransposePick() {
    if (Transpose.phase != 1) return;
    const comms::cSeg& ray = VoxelCursor.ray;
    cVec3 direction = ray.end - ray.start;
    if (!(direction.Normalize() > 0)) return;
    cVec3 view = direction;
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) {
        cVec3 f = camera->forward;
        if (f.Normalize() > 0) view = f;
    }
    comms::cPlane plane;
    plane.Set(Transpose.start, view);
    cVec3 hit;
    if (plane.RayIntersect(ray.start, direction, nullptr, &hit) && std::isfinite(hit.x) && std::isfinite(hit.y) &&
        std::isfinite(hit.z))
        Transpose.end = hit;
}

// Mode 25's Enter: the surface above the plane through the gizmo's first
// pivot, facing along its axis towards the second, becomes a solid down to
// that plane.
void ApplyBasRelief(VolumeObject& v) {
    if (v.inCache || v.proxy) {
        comms::LogMessage("Bas-relief: %s is a cached proxy; restore it from the cache first\n", v.name.c_str());
        return;
    }
    bool meshed = false;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        meshed = meshed || (c->mesh && c->mesh->indices.Count() > 0);
    });
    if (!meshed) {
        comms::LogMessage("Bas-relief: %s has no surface to fill\n", v.name.c_str());
        return;
    }
    cVec3 point = GetVoxelTool().SHandler.PivotPt1;
    v.WorldToVolume(point);
    v.FillToPlane(point, GizmoAxisInVolume(v), BareliefCoef, ExtrudeFreeEdges);
}

// ---------------------------------------------------------------------------

bool JoinCurveOntoHoverPoint(CurveSet& set) {
    const int last = set.points.Count() - 1;
    const int found = set.hoverPoint;
    if (found < 0 || found >= last) return false;
    SplineCurve* curve = set.Current();
    if (!curve || curve->Knots.Count() != 2 || curve->Knots[1].Point() != last) return false;
    curve->Knots[1].SetPoint(found);
    curve->dirty = 1;
    set.DeletePoint(last);
    return true;
}

float TypedDistanceFactor() {
    const float scale = SceneScale();
    if (!(scale != 0) || !std::isfinite(scale)) return 0;
    const float f = paint::GeneralPen::MeasureScale * paint::GeneralPen::UnitsScale / scale;
    return std::isfinite(f) ? f : 0;
}

bool ParseTypedNumber(const char* text, float& out) {
    if (!text) return false;
    while (*text == ' ') ++text;
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE) return false;
    while (*end == ' ') ++end;
    if (*end || !std::isfinite(v)) return false;
    out = float(v);
    return std::isfinite(out);
}

bool EnterMoveDistance() {
    const float factor = TypedDistanceFactor();
    if (factor == 0) return false;
    char text[app::kInputTextBoxSize];
    std::snprintf(text, sizeof text, "%f", MoveState.offset.Dot(MoveState.direction) * factor);
    if (!app::InputTextBoxAtPointer(text)) return false;
    float value = 0;
    if (!ParseTypedNumber(text, value)) return false;
    const float distance = value / factor;
    MoveState.end = MoveState.start + MoveState.direction * distance;
    return true;
}

void MergeSkinWithSymmetry(VolumeObject* volume, comms::PolyMesh* object, const comms::cMat4& transform, int kind,
                           float inner, float outer) {
    if (!volume || !object) return;
    const bool keep = object->positions.count > 0;
    comms::cList<cVec3> copy;
    if (keep) copy = object->positions;
    comms::cMat4 mirrors[8];
    const int n = MoveDabInstances(mirrors);
    for (int i = 0; i < n; ++i) {
        if (keep) object->positions = copy;
        MergeSkin(volume, object, transform * volume->worldToVolume * mirrors[i], kind, inner, outer);
    }
    if (keep) object->positions = copy;
}

void MergeOnEnter() {
    const bool unattended = app::Flags().unattended;
    const bool ctrl = app::IsCtrlPressed(), shift = app::IsShiftPressed();
    const comms::cMat4& m = GetVoxelTool().CHandler.CP.placement[3];
    const float axisScale = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const bool usableScale = axisScale > 0 && std::isfinite(axisScale);
    float& scale = SceneScale();
    AppliedByEnter = true;
    MergeKeepsMesh = MergeWithoutVoxelizing;
    if (MergeToSeparateInstances) {
        MergeAsNewInstance();
    } else if (MergeAsSkin) {
        MergeSkinWithSymmetry(CurrentVolume, CurrentMergeObject(), m, ctrl ? 1 : 0, InSkinThickness,
                              OutSkinThickness);
    } else {
        MergeObjectIntoVolume(MergeKindFor(ctrl, shift));
    }
    // A piece of the sculpture itself already stands in the scene's units:
    // its placement has no size to offer, and a yes would only move the
    // scene's origin to the piece. The question waits for a model from a
    // file.
    if (MergeScaleAsked == 0 && scale == 1.0f && !MergeObjectFromSculpture) {
        if ((unattended || app::AskYesNo("KEEP_SCALE_QUESTION", "")) && usableScale) {
            scale = axisScale;
            if (scene::CurrentPaintScene)
                scene::CurrentPaintScene->ModelShift = cVec3{m[12], m[13], m[14]} * (-1.0f / axisScale);
        }
        ++MergeScaleAsked;
    }
    MergeKeepsMesh = false;
}

bool WriteVoxelLayerSlices(VolumeObject& volume, int y, const char* folder) {
    std::string base = folder ? folder : "";
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    char name[64];
    for (int k = 0; k < 10; ++k) {
        std::snprintf(name, sizeof name, "VoxLayers%d.bmp", k);
        SaveVolumeSlice(volume, y + k - 5, (base + name).c_str());
    }
    const std::string path = win32::DiskPath((base + "VoxLayers.txt").c_str()), temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return false;
    const int written = std::fprintf(f, "0: %d\n1: %d\n2: %d\n3: %d\n4: %d\n", y - 5, y - 4, y - 3, y - 2, y - 1);
    const bool ok = written > 0 && std::fflush(f) == 0;
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The framework's hooks

bool VoxelSculptTool::OnLeftButtonUp() {
    if (CurrentVoxExtension && CurrentVoxExtension->OnPrimaryRelease()) return true;
    const int mode = CurrentVoxMode;
    if (mode == 17) {
        // Retopology points tied to the moved surface follow it.
        TakeMoveToRelease(*this);
        if (ui::opt::AutoUpdateRetopoPounts) UpdateRetopoPointsFromSurface();
        bool written = false;
        ForEachTargetVolume([&](VolumeObject& v) {
            if (InSurfaceMode(&v) || !HasUnwrittenSurfaceEdit(&v)) return;
            WriteBackSurfaceEdit(&v);
            v.RefreshSurface();
            // A write-back that moved samples has written its own step; what
            // is backed up still goes into one step here.
            written |= v.HasBackedUpCells();
        });
        if (written) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        MoveState.surfaceRefreshSuspended = false;
        MoveState.inProgress = false;
    }
    if (mode == 16 && Transpose.phase != 0 &&
        (Transpose.phase == 1 || app::IsCtrlPressed() || app::IsShiftPressed()))
        FinishTransposePick(*this);
    if (mode == 33 && CurveKeys.q && app::IsCtrlPressed()) {
        // The point under the cursor, the last point (the one being placed)
        // left out.
        float cursor[2] = {0, 0};
        app::GetCursorPos2D(cursor);
        const int hover = Curves.hoverPoint;
        Curves.hoverPoint = Curves.PickNearest(cursor[0], cursor[1], Curves.points.Count() - 1).point;
        JoinCurveOntoHoverPoint(Curves);
        Curves.hoverPoint = hover;
    }
    Transpose.phase = 0;
    TransposeGuide.stage = 0;
    return false;
}

bool VoxelSculptTool::OnKeyDown(int key) {
    const int mode = CurrentVoxMode;
    const bool ctrl = app::IsCtrlPressed(), shift = app::IsShiftPressed(), alt = app::IsAltPressed();
    // The tool's own scheme (the box handle) and the gizmo take the key first.
    if ((PlacerScheme.shown && PlacerScheme.OnKey(key)) || (SHandler.Active && SHandler.OnKey(key))) return true;
    if (mode == 17 && MoveState.inProgress && key == kSpace) {
        if (!EnterMoveDistance()) return true;
        ProcessInput();
        MoveState.inProgress = false;
        OnLeftButtonUp();
        return true;
    }
    if (CurrentPrimitive.object && CurrentPrimitive.object->PlacerKey(key)) return true;
    if (CurrentVoxExtension && CurrentVoxExtension->OnKey(key)) return true;
    if (key == kEscape && mode == 14) {
        ClearRulerPoints();
        return true;
    }
    if (IsSurfaceToolActive() && ctrl) {
        // The freeze keys act on the volumes being worked on, never on the
        // other layers of the scene: a freeze laid on another layer stays.
        const std::vector<VolumeObject*> targets = FreezeKeyTargets();
        if (key == 'D') {
            if (mode == 16) {
                ClearPoseSelection();
                // The regions whose normals the transpose left long come back
                // to unit normals with the selection.
                NormalizePendingRegions();
            } else {
                for (VolumeObject* t : targets) t->ClearSurfaceFreeze();
            }
        }
        if (shift && key == 'I') {
            if (mode == 16) {
                InvertPoseSelectionOf(targets);
            } else if (mode == 54) {
                // The hide mode inverts what is hidden, as Ctrl+Shift+X does.
                VolumeObject* keep = CurrentVolume;
                for (VolumeObject* t : targets) {
                    CurrentVolume = t;
                    InvertHide();
                }
                CurrentVolume = keep;
            } else {
                for (VolumeObject* t : targets) InvertVertexMarks(*t);
            }
            return true;
        }
    }
    if (HandleVisibilityKey(key, ctrl, shift)) return true;
    if (mode == 33 && In(key, {'E', 'Q', 'R', 'W'})) {
        CurveKeys = CurveKeyFlags();
        CurveKeys.e = key == 'E';
        CurveKeys.q = key == 'Q';
        CurveKeys.r = key == 'R';
        CurveKeys.w = key == 'W';
        return true;
    }
    VolumeObject* v = CurrentVolume;
    if (key == kEnter && !alt && v) {
        if (mode == 25) ApplyBasRelief(*v);
        if (mode == 26) v->ApplyDirectionCut(GizmoAxisInVolume(*v));
        if (mode == 32) BuildVolumeFromSketch(SketchPreSmoothSteps, SketchBevel ? SketchSoftness + 1 : 0.0f);
    }
    if (key == kEnter && ModifierFree() && mode == 23 && v) {
        const int steps = scene::UndoStore().cursor, began = CurrentVoxMode;
        ApplyWrap(v);
        const int applied = scene::UndoStore().cursor;
        AppliedByEnter = true;
        SelectMode(21, true);
        if (applied > steps) NoteModeLeftByStep(applied - 1, began);
        return true;
    }
    if (mode == 38) {
        // X, Y and Z are held to lock handle drags to an axis.
        if (!ctrl && In(key, {'X', 'Y', 'Z'})) return true;
        // Ctrl inverts the mode's action: Ctrl+Enter cuts the shape out.
        if (key == kEnter && !alt) {
            const bool inverted = IsActionInverted();
            ApplyCurrentPrimitive(!inverted ? 0 : shift ? 2 : 1);
            return true;
        }
    }
    if (ctrl && key == 'M' && v) {
        WriteVolumeMemoryReport(*v);
        return true;
    }
    if (ctrl && shift && key == kF7 && v) {
        cVec3 p = VoxelPickPoint;
        v->WorldToVolume(p);
        if (std::isfinite(p.y) && std::fabs(p.y) < 1e9f) WriteVoxelLayerSlices(*v, int(p.y), app::GetUserDataFolder());
        return true;
    }
    if ((mode == 33 || mode == 39) && CurveKey(*this, key)) return true;
    if (mode != 31 && IsSurfaceToolActive() && key == kEnter && ModifierFree() && !MoveState.inProgress && v &&
        !IsCachedVolume(v) && mode != 16) {
        v->FinishPendingRegion();
        // A marker tool's strokes paint only its marker, which its "Apply"
        // turns into geometry: writing the surface back into the voxels
        // would rebuild the cells from their samples and drop the marker
        // without an undo step (its outline left standing, and Ctrl+Z then
        // Ctrl+Y giving back the sphere without it).
        const bool markerOnly = CurrentVoxExtension && CurrentVoxExtension->EmulatedMode() == kMarkerDabMode;
        if (!markerOnly) WriteBackSurfaceEdit(v);
        ResetGizmo();
    }
    if (mode == 31 && key == kEnter && !alt && MergeObjectLoaded()) {
        MergeOnEnter();
        return true;
    }
    if (mode == 40 && key == kEnter && !alt && MergeObjectLoaded()) {
        MergeSkinWithSymmetry(v, CurrentMergeObject(), CHandler.CP.placement[3], IsActionInverted() ? 1 : 0,
                              0.75f * ClothThickness, 0.25f * ClothThickness);
        return true;
    }
    if (mode == 24 && key == kEnter && !alt) {
        AppliedByEnter = true;
        const int steps = scene::UndoStore().cursor, began = CurrentVoxMode;
        ApplyAxialCopies();
        const int applied = scene::UndoStore().cursor;
        ResetGizmo();
        SelectMode(21, true);
        if (applied > steps) NoteModeLeftByStep(applied - 1, began);
        return true;
    }
    if (mode == 16 && key == kEnter && ModifierFree()) {
        Transpose.undoFlag = false;
        ForEachTargetVolume([](VolumeObject& t) {
            if (InSurfaceMode(&t) || IsCachedVolume(&t)) return;
            // Only a moved selection has an edit to write back, as with a new
            // pick: rebuilding an unmoved volume from its samples would drop
            // the selection (its weights) under a gizmo left standing, with
            // no undo step, so that Ctrl+Z then Ctrl+Y gave it back bare.
            if (!HasUnwrittenSurfaceEdit(&t)) return;
            t.FinishPendingRegion();
            WriteBackSurfaceEdit(&t);
            t.RefreshSurface();
        });
        return true;
    }
    return false;
}

}  // namespace voxel
