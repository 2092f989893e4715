/*
 * Carries out the volume commands that are named by a key, mostly after a parameter dialog, and
 * edits the flow curve and the spline sets. RunLayerParamCommand picks the helper for a key; the
 * helper finds its target, the branch's volume or else CurrentVolume, and hands the work to the
 * volume core or the surface engine. CloneSymmetric and the curve editors are entered directly.
 * The commands share CurrentVolume, CurrentVoxMode and the settings records, so a helper that
 * makes a branch current redirects what later lines read through CurrentVolume.
 */
#include "voxel/tool/param_commands.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "comms/core/log.h"
#include "paint/strokes/stroke_state.h"
#include "ui/kit/curve.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/presets.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/settings/curve_element.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/param_records.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/surface/offset_shell.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/core/surface_holes.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/cells/surface_smooth.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// A branch without a volume falls back on its own transform as an instance does, and null gives
// the identity, so callers can multiply the result without a test.
comms::cMat4 BranchWorldMatrix(const VoxTreeBranch* b) {
    if (!b) return comms::cMat4::Identity;
    if (b->Instance || !b->volume) return b->transform;
    return b->volume->volumeToWorld;
}

// Clears the old mark through ClearCurrent before setting the new one. On null the current branch
// stays, which lets the commands call this for a null branch and go on with CurrentVolume.
void MakeBranchCurrent(VoxTreeBranch* b) {
    if (!b) return;
    b->ClearCurrent(nullptr);
    b->current = true;
    SetCurrentBranch(b, false);
}

// The thickness is converted to the volume's units, then floored and raised by one: 2.4 units give
// 3 layers, exactly 2 give 3 as well, and -0.5 gives 0, which is lifted to 1. A conversion that
// ends in infinity or NaN gives 1, as it could not be cast to int.
int VoxelHullLayers(const VolumeObject& volume, float thickness) {
    float t = thickness;
    volume.WorldLengthToVolume(t);
    if (!std::isfinite(t)) return 1;
    const float layers = std::floor(t) + 1.0f;
    // A hull needs one layer at least; a huge thickness is cut to what an int holds.
    if (layers < 1.0f) return 1;
    // As a float, 2147483647 rounds up to 2147483648, so the comparison stops the first value the
    // cast could not hold; the next smaller float, 2147483520, still fits.
    return layers >= 2147483647.0f ? 2147483647 : int(layers);
}

namespace {

// A matrix that cannot be inverted yields the identity, so the products built on it stay defined.
comms::cMat4 Inverse(const comms::cMat4& m) {
    comms::cMat4 inv;
    if (!comms::cMat4::Invert(m, inv)) inv = comms::cMat4::Identity;
    return inv;
}

// The volume a command acts on: the branch's, else the current one.
VolumeObject* TargetVolume(VoxTreeBranch* b) { return b ? b->volume : CurrentVolume; }

// The cache guard: a cached volume shows "ProxyWarning" and is left alone.
bool Cached(VolumeObject* v) {
    if (!IsCachedVolume(v)) return false;
    ShowProxyWarning();
    return true;
}

// ShowModalDialog answers with the button's position counted from 1, so 1 is Ok and every other
// answer counts as a refusal. The record is what the dialog edits.
bool AskOkCancel(const char* text, const char* caption, BaseClass* record) {
    return ui::ShowModalDialog(text, caption, ui::DialogButtonsOkCancel, 0, record) == 1;
}

// The settings are held by reference, so the values entered are still there at the next call. The
// surface job is waited for before the dialog opens, and the result is written into emptied cells
// with merge mode 0.
void Extrude(VoxTreeBranch* b) {
    VolumeObject* v = TargetVolume(b);
    if (!v || Cached(v)) return;
    WaitForSurfaceJob();
    ExtrudeParams& p = ExtrudeSettings();
    if (!AskOkCancel(" ", "EnterExtrudeParams", &p)) return;
    OffsetVolumeSurface(*v, p.Extrusion, 0, true);
}

// The branch becomes current before the dialog, and the work then goes to CurrentVolume, not to v.
// CurrentVolume is tested again after the dialog, since it is a global that is read anew.
void VoxelHull(VoxTreeBranch* b) {
    VolumeObject* v = TargetVolume(b);
    if (!v || Cached(v)) return;
    WaitForSurfaceJob();
    MakeBranchCurrent(b);
    HullParams& p = HullSettings();
    if (!AskOkCancel("", "EnterHullParams", &p) || !CurrentVolume) return;
    MakeVoxelHull(*CurrentVolume, VoxelHullLayers(*CurrentVolume, p.Thickness));
}

// Shares the thickness record with VoxelHull but keeps the converted length as a float instead of
// counting layers. Surface mode adds an inner sheet; voxel mode offsets by -t, against the
// normals, and keeps only the shell.
void SurfaceHull(VoxTreeBranch* b) {
    VolumeObject* v = TargetVolume(b);
    if (!v || Cached(v)) return;
    WaitForSurfaceJob();
    MakeBranchCurrent(b);
    HullParams& p = HullSettings();
    if (!AskOkCancel(" ", "EnterHullParams", &p) || !CurrentVolume) return;
    float t = p.Thickness;
    CurrentVolume->WorldLengthToVolume(t);
    if (CurrentVolume->surfaceMode)
        MakeSurfaceHull(*CurrentVolume, t);
    else
        OffsetVolumeSurface(*CurrentVolume, -t, 1, false);
}

// Works on surface-mode volumes alone. The parameters are a local record, so each call starts from
// the record's defaults and not from the last entry.
void Shell(VolumeObject* v) {
    if (!v || Cached(v) || !v->surfaceMode) return;
    ShellParams p;
    if (!AskOkCancel(" ", "ShellDescription", &p)) return;
    // The pointer is cleared right after the delete so that nothing reaches the freed cache
    // through the volume.
    DeleteSurfaceCache(v->surfaceCache);
    v->surfaceCache = nullptr;
    v->surfaceMode = 1;
    // Every cell is fetched and marked changed before the undo step is written, and the shell is
    // added only after that step; keep this order when editing.
    ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) {
        v->GetCell(x, y, z, true, true);
        v->MarkCellChanged(x, y, z, true, false);
    });
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    AddOffsetShellToVolume(*v, p.thickness);
    v->surfaceEditPending = 1;
}

// Surface mode goes through CurrentVolume, so the branch is made current first. Voxel mode works
// on v itself and leaves the current branch alone.
void CloseHoles(VoxTreeBranch* b) {
    WaitForSurfaceJob();
    VolumeObject* v = TargetVolume(b);
    if (!v || Cached(v)) return;
    if (v->surfaceMode) {
        MakeBranchCurrent(b);
        CloseSurfaceHolesCommand(CurrentVolume);
    } else {
        CloseVolumeHoles(*v);
    }
}

// Collects the colours of the other visible volumes in a local cache, laid out in this branch's
// space, then bakes them into the volume with the depth from the dialog's record and marks every
// cell changed.
void BakeColours(VoxTreeBranch* b) {
    VolumeObject* v = TargetVolume(b);
    if (!v) return;
    v->EnterSurfaceMode();
    SurfaceCache cache;
    if (!AskOkCancel(" ", "BakeColorHint", &BakeDepthRecord())) return;
    const comms::cMat4 toThis = Inverse(BranchWorldMatrix(b));
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        // With a branch given, only that branch's own entry is skipped, so another instance of the
        // same volume still lends its colours. Without one, every entry of the volume is skipped.
        if (!e.volume || (b ? e.branch == b : e.volume == v)) continue;
        // Row vectors: the source's transform leads to the world first, then toThis leads into the
        // target's space.
        AddVolumeToSurfaceCache(cache, *e.volume, e.transform * toThis);
    }
    BakeSurfaceCacheInto(cache, *v, BakeLen::ScanRayDepth);
    ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v->MarkCellChanged(x, y, z, true, false); });
}

// The mirror of the tool's symmetry axes: -1 on the diagonal for each.
comms::cMat4 SymmetryMirror(int flags) {
    // Bits 1, 2 and 4 stand for x, y and z: flags 5 gives the diagonal -1, 1, -1.
    return comms::cMat4::ScalingXYZ(flags & 1 ? -1.0f : 1.0f, flags & 2 ? -1.0f : 1.0f, flags & 4 ? -1.0f : 1.0f);
}

// TransformPoint changes its argument in place, so a copy goes in and the caller's point is kept.
comms::cVec3 PointThrough(const comms::cMat4& m, const comms::cVec3& p) {
    comms::cVec3 r = p;
    TransformPoint(m, r);
    return r;
}
// Uses the upper 3 x 3 part alone, so translation has no effect on a direction. The length is not
// normalised: a scaling matrix scales the result.
comms::cVec3 DirectionThrough(const comms::cMat4& m, const comms::cVec3& d) {
    return comms::cVec3(d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
                        d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]);
}

}  // namespace

void RunLayerParamCommand(VoxTreeBranch* branch, const char* key) {
    if (!key) return;
    // The branch pointer is looked up in the layer tree before it is used, so one that is no
    // longer listed ends the command. Null passes, as it stands for the current volume; an unknown
    // key falls through and does nothing.
    if (branch && !VoxTreeBranch::FindListed(branch)) return;
    const std::string k = key;
    if (k == "ExtrudeVO")
        Extrude(branch);
    else if (k == "MakeVoxHull")
        VoxelHull(branch);
    else if (k == "MakeSurfHull" || k == "CreateSurfaceShell")
        SurfaceHull(branch);
    else if (k == "Shell")
        Shell(TargetVolume(branch));
    else if (k == "CloseHoles" || k == "CloseSurfaceHoles")
        CloseHoles(branch);
    else if (k == "BakeColorsFromAllVolumes")
        BakeColours(branch);
    else if (k == "SmoothObject" && CurrentVolume && CurrentVolume->surfaceMode)
        SmoothSurfaceCommand(CurrentVolume);
}

// ---------------------------------------------------------------------------
// The mirrored clone

VoxTreeBranch* CloneSymmetric(VoxTreeBranch* b, bool recurse, VoxTreeBranch* newParent, VoxTreeBranch* reference,
                              bool instance) {
    if (!b) return nullptr;
    // Only the outermost call has no newParent, so a whole subtree is cloned under a single undo
    // step.
    if (!newParent) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    const int axes = paint::SymmetryFlags & 7;
    if (axes == 0) {
        ui::ShowModalDialog("", "NEED_SYMMETRY", ui::DialogButtonsOk, 0);
        return nullptr;
    }
    // FindParentBranch also fills index with the branch's place among its siblings, which the
    // insertion below needs. With newParent the index stays -1 and is not used.
    int index = -1;
    VoxTreeBranch* parent = newParent ? newParent : FindParentBranch(&VoxLayerTree, b, index);
    if (!parent) return nullptr;
    auto* c = new VoxTreeBranch();
    GetVoxelTool().SelectMode(21, true);
    if (!reference) reference = b;
    const comms::cMat4 s = SymmetryMirror(axes);
    const comms::cMat4 tb = BranchWorldMatrix(b);
    const comms::cMat4 tr = BranchWorldMatrix(reference);
    // Leads from the world into the reference's space, mirrors there and leads back. With the
    // reference at x = 4 and the x axis on, a point at x = 10 becomes -6 in the reference's space
    // and ends at x = -2.
    const comms::cMat4 world = Inverse(tr) * s * tr;
    // The mirror is applied twice, before the placement and within world, so the matrix does not
    // turn the volume inside out; the mirrored content comes from CopyMirroredInto. For a branch
    // at x = 10 and a reference at x = 4, local p goes to -p, 10 - p, then p - 2: a plain shift.
    // When the branch is its own reference, tc equals tb.
    const comms::cMat4 tc = s * tb * world;
    c->SetBranchTransform(tc);
    c->Name.Set((std::string(b->Name.c_str()) + "_copy").c_str());
    if (b->volume) {
        c->VobID = AddVolume(b->volume->volumeToWorld, c->Name.c_str());
        // The new volume is taken as the last of VolumeList, so nothing may add another volume
        // between these two lines.
        c->volume = VolumeList[VolumeList.Count() - 1];
        c->volume->SetTransform(tc);
        b->volume->CopyMirroredInto(c->volume, false);
    }
    c->Level = b->Level;
    c->GizmoCenrtified = b->GizmoCenrtified;
    c->GizmoDirected = b->GizmoDirected;
    c->Instance = instance;
    // The gizmo centre is a point and takes the translation of the mirror; the three axes are
    // directions and do not.
    c->GizmoCenter = PointThrough(world, b->GizmoCenter);
    c->GizmoX = DirectionThrough(world, b->GizmoX);
    c->GizmoY = DirectionThrough(world, b->GizmoY);
    c->GizmoZ = DirectionThrough(world, b->GizmoZ);
    // Under a new parent the clone is appended one level deeper. The outermost clone goes right
    // after its source, at index + 1, and keeps the source's level.
    if (newParent) {
        c->Level = newParent->Level + 1;
        newParent->ChildObjects.AdoptElement(c);
    } else {
        InsertBranchAt(parent->ChildObjects, index + 1, c);
    }
    if (c->volume) {
        MakeBranchCurrent(c);
        if (CurrentVolume && b->volume) CurrentVolume->SetTransform(b->volume->volumeToWorld);
    }
    if (recurse) {
        // The children are copied to a vector first, so the recursion does not walk a list while
        // branches are being added. Each child keeps the same reference, so the whole subtree is
        // mirrored about one plane set.
        std::vector<VoxTreeBranch*> children;
        for (int i = 0; i < b->ChildObjects.Count(); ++i) children.push_back(b->ChildObjects[i]);
        for (VoxTreeBranch* child : children)
            if (child) CloneSymmetric(child, true, c, reference, instance);
    }
    return c;
}

void CloneSymmetric(VoxTreeBranch* branch) { CloneSymmetric(branch, true, nullptr, branch, false); }

// ---------------------------------------------------------------------------
// The flatten-flow curve editor

void FlattenFlowDefaults(int mode, float& first, float& second) {
    if (CurrentVoxExtension && CurrentVoxExtension->GetFlowCurveDefault(first, second)) return;
    if (mode == 46 || mode == 56 || mode == 58 || mode == 60) {
        first = 0, second = 0.5f;
    } else if (mode == 55 || mode == 57 || mode == 59) {
        first = 0.5f, second = 1;
    } else {
        first = 0, second = 1;
    }
}

namespace {

// One writable buffer for all the curve dialogs. It must keep kFolderBufferSize characters, as
// ChooseCurveFile has paths written into it.
char* CurveFolder() {
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    return folder;
}

// The "*.curve_xml" or "*.curves" file dialog in the remembered "SAVERAW"
// folder; true on a choice, the folder then remembered.
bool ChooseCurveFile(ui::BasicFileDialog& dialog, const char* pattern, const char* extension) {
    char* folder = CurveFolder();
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kSaveRawFolderKey, folder);
    dialog.SetFilter("curves", pattern);
    dialog.SetDefaultExtension(extension);
    if (!ui::RunFileDialog(dialog, folder, false)) return false;
    ui::SetRememberedFolder(ui::kSaveRawFolderKey, folder);
    return true;
}

// Members are reset before the text is read, so the edited values do not serve as its starting
// point. Rebuild follows so that the curve matches the members just loaded.
void RestoreCurve(ui::One2DCurve& curve, _str& text) {
    curve.ResetMembers(&curve);
    curve.LoadXmlFromString(&text);
    curve.Rebuild();
}

}  // namespace

// The dialog edits the live curve, so its state is saved as XML first and Cancel, or any answer
// outside 1 to 4, puts it back, even after a Load. ToDefault, Save and Load return to the dialog;
// Ok stores the curve in the preset of the current mode and extension and writes the presets file.
void EditFlattenFlowCurve() {
    ui::One2DCurve& curve = FlattenFlowCurve;
    _str saved;
    curve.SaveXmlToString(&saved);
    const ui::DialogButtonSet buttons = {"Ok", "ToDefault", "Save", "Load", "Cancel"};
    for (;;) {
        // The answer is the button's place in buttons counted from 1, so changing their order
        // means changing the branches below.
        const int answer = ui::ShowModalDialog(" ", "EditFlatternFlowDesc", buttons, 0, &curve);
        if (answer == 1) {
            curve.changed = 1;
            const std::string key = ModePresetKey(CurrentVoxMode, CurrentVoxExtension);
            ui::SaveToolPreset(key.c_str());
            ui::Presets().Save(ui::kPresetsFile);
            return;
        }
        if (answer == 2) {
            curve.changed = 0;
            // The tool's own reset: the mode's (or extension's) straight
            // curve, its two end points fixed in x as a loaded curve has them.
            GetVoxelTool().ResetFlowCurve();
        } else if (answer == 3) {
            ui::SaveFileDialog dialog;
            if (ChooseCurveFile(dialog, "*.curve_xml", "curve_xml")) curve.SaveXmlFile(dialog.GetFileName());
        } else if (answer == 4) {
            ui::OpenFileDialog dialog;
            if (ChooseCurveFile(dialog, "*.curve_xml", "curve_xml")) {
                // A file that cannot be read leaves the curve as it was.
                _str before;
                curve.SaveXmlToString(&before);
                curve.ResetMembers(&curve);
                if (!curve.LoadXmlFile(dialog.GetFileName())) {
                    comms::LogMessage("%s: not a curve file\n", dialog.GetFileName());
                    RestoreCurve(curve, before);
                } else {
                    curve.Rebuild();
                }
            }
        } else {
            RestoreCurve(curve, saved);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// The spline-point editor and the spline files

void VoxelSculptTool::EditCurvePoints() {
    // Each knot is shown as an editable element holding its position, radius and sharpness, and
    // the values are written back only on Ok. Position belongs to the point, which knots refer to
    // by index; sharpness and scale belong to the knot.
    CurveSet& set = ModeCurves();
    SplineCurve* curve = set.Current();
    if (!curve) return;
    SplContainer container;
    for (int i = 0; i < curve->Knots.Count(); ++i) {
        const CurveKnot& k = curve->Knots[i];
        const int p = k.Point();
        // Knots without a valid point are left out, so a row's place in the list can differ from
        // its knot's; e->index keeps the link. The label counts from 1, the index from 0.
        if (p < 0 || p >= set.points.Count()) continue;
        const CurvePoint& point = set.points[p];
        auto* e = new CurvElement();
        e->label.Set(("#" + std::to_string(i + 1)).c_str());
        e->pos = comms::cVec3(point.position[0], point.position[1], point.position[2]);
        // The radius shown is the point's middle radius times the knot's first scale: 2 with a
        // scale of 1.5 reads as 3. ScaleKnotToRadius inverts the same product.
        e->Radius = point.radius[1] * k.scale[0];
        e->Sharp = (k.flags & CurveKnot::kSharp) != 0;
        e->selected = p == set.currentPoint;
        e->set = &set;
        e->index = i;
        container.spl.AdoptElement(e);
    }
    if (ui::ShowModalDialog("Edit_spline_points", "", ui::DialogButtonsOkCancel, 0, &container) != 1) return;
    for (int i = 0; i < container.spl.Count(); ++i) {
        const CurvElement* e = container.spl[i];
        // Checked again after the dialog, because the list has been in the dialog's hands.
        if (!e || e->index < 0 || e->index >= curve->Knots.Count()) continue;
        CurveKnot& k = curve->Knots[e->index];
        const int p = k.Point();
        if (p < 0 || p >= set.points.Count()) continue;
        const float position[3] = {e->pos.x, e->pos.y, e->pos.z};
        set.MovePoint(p, position, false);
        if (e->Sharp)
            k.flags |= CurveKnot::kSharp;
        else
            k.flags &= uint8_t(~CurveKnot::kSharp);
        ScaleKnotToRadius(k, set.points[p].radius[1], e->Radius);
    }
    curve->dirty = 1;
}

// Multiplies all scales by one factor, which keeps their proportions: radius 2 and scales 1.5 and
// 3 show 3, so a wanted 6 doubles them to 3 and 6. When the shown radius is 0 there is no factor,
// and every scale becomes wanted / radius.
void ScaleKnotToRadius(CurveKnot& k, float radius, float wanted) {
    // A point of radius 0 cannot be scaled to any radius: it stays.
    if (radius == 0 || !std::isfinite(wanted)) return;
    const float shown = radius * k.scale[0];
    for (float& s : k.scale) {
        s = shown != 0 ? s * (wanted / shown) : wanted / radius;
        // Written as a negation so that NaN, which fails every comparison, is raised to the
        // minimum too. A scale raised here no longer keeps its proportion to the others.
        if (!(s >= 0.001f)) s = 0.001f;
    }
}

void VoxelSculptTool::LoadCurves() {
    ui::OpenFileDialog dialog;
    if (!ChooseCurveFile(dialog, "*.curves", "curves")) return;
    MemoryBinStream data;
    data.Open(dialog.GetFileName());
    // An empty file stops here as well, before the current set is touched.
    if (data.Size() <= 0) {
        comms::LogMessage("%s: the spline file cannot be read\n", dialog.GetFileName());
        return;
    }
    data.SetReadPos(0);
    if (!ModeCurves().Read(data, true)) comms::LogMessage("%s: not a spline file\n", dialog.GetFileName());
}

void VoxelSculptTool::SaveCurves() {
    ui::SaveFileDialog dialog;
    if (!ChooseCurveFile(dialog, "*.curves", "curves")) return;
    // The file is the set's own record, nothing before or after it.
    FILE_WriteBinStream file(nullptr, false);
    ModeCurves().Write(file);
    file.SaveAs(dialog.GetFileName());
}

}  // namespace voxel
