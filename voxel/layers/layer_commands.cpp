// Commands of the volume layers and the per-frame upkeep of a layer row.
#include "voxel/layers/layer_commands.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "comms/core/math.h"
#include "paint/strokes/stroke_state.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/tool/param_commands.h"
#include "voxel/layers/merge_files.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/settings/param_records.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr uint32_t kHighlightColour = 0xFFFFC040u;
constexpr uint32_t kNormalColour = 0xFFE0E0E0u;
constexpr uint32_t kHoverColour = 0xFFFFFFFFu;

// A new branch in the source's place, carrying its transform and ghost
// state, named from the source; its volume a new one (empty) at volumeToWorld.
VoxTreeBranch* NewSiblingLayer(VoxTreeBranch* source, const comms::cMat4& volumeToWorld, const char* suffix) {
    auto* b = new VoxTreeBranch();
    b->Visible = true;
    b->Ghost = source->Ghost;
    b->Level = source->Level;
    b->SetBranchTransform(source->transform);
    const std::string name = std::string(source->Name.c_str()) + suffix;
    b->Name.Set(name.c_str());
    b->VobID = AddVolume(volumeToWorld, name.c_str());
    b->volume = VolumeList[VolumeList.Count() - 1];
    if (!b->Instance) b->SetBranchTransform(b->volume->volumeToWorld);
    return b;
}

// The source's parent and its index there; null when it has none.
VoxTreeBranch* ParentAndIndex(VoxTreeBranch* branch, int& index) {
    index = -1;
    if (!branch || !branch->volume) return nullptr;
    VoxTreeBranch* parent = FindParentBranch(&VoxLayerTree, branch, index);
    return parent && index >= 0 ? parent : nullptr;
}

}  // namespace

VoxTreeBranch* CloneDegrade(VoxTreeBranch* branch) {
    if (!branch || !branch->volume) return nullptr;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    int index = -1;
    VoxTreeBranch* parent = ParentAndIndex(branch, index);
    if (!parent) return nullptr;
    VolumeObject* source = branch->volume;
    GetVoxelTool().SelectMode(21, true);
    const comms::cMat4 m = comms::cMat4::UniformScaling(2.0f) * source->volumeToWorld;
    VoxTreeBranch* b = NewSiblingLayer(branch, m, "_degrade");
    InsertBranchAt(parent->ChildObjects, index + 1, b);
    MakeBranchCurrent(b);
    ResampleVolumeInto(source, b->volume);
    // The symmetry centre is kept in the current volume's units.
    paint::SymmetryCentre.x *= 0.5f;
    paint::SymmetryCentre.y *= 0.5f;
    paint::SymmetryCentre.z *= 0.5f;
    MakeBranchCurrent(b);
    InvalidateLayerPanel();
    return b;
}

VoxTreeBranch* CloneSpace(VoxTreeBranch* branch, bool withUndo) {
    if (!branch || !branch->volume) return nullptr;
    if (withUndo) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    int index = -1;
    VoxTreeBranch* parent = ParentAndIndex(branch, index);
    if (!parent) return nullptr;
    if (withUndo) GetVoxelTool().SelectMode(21, true);
    VolumeObject* keep = CurrentVolume;
    VoxTreeBranch* b = NewSiblingLayer(branch, branch->volume->volumeToWorld, "_space_copy");
    InsertBranchAt(parent->ChildObjects, index + 1, b);
    if (withUndo)
        MakeBranchCurrent(b);
    else
        MakeVolumeCurrent(keep);
    InvalidateLayerPanel();
    return b;
}

VoxTreeBranch* SeparateHidden(VoxTreeBranch* branch) {
    if (!branch || !branch->volume || !branch->volume->hiddenCompanion) return nullptr;
    int index = -1;
    VoxTreeBranch* parent = ParentAndIndex(branch, index);
    if (!parent) return nullptr;
    VolumeObject* source = branch->volume;
    GetVoxelTool().SelectMode(21, true);
    VoxTreeBranch* b = NewSiblingLayer(branch, source->volumeToWorld, "_Hidden");
    MoveHiddenCellsTo(source, b->volume);
    InsertBranchAt(parent->ChildObjects, index + 1, b);
    MakeBranchCurrent(b);
    InvalidateLayerPanel();
    return b;
}

void MakeSymmetric() {
    VolumeObject* v = CurrentVolume;
    if (!v) return;
    if (IsCachedVolume(v)) {
        ShowProxyWarning();
        return;
    }
    if (!InSurfaceMode(v) && HasUnwrittenSurfaceEdit(v)) WriteBackSurfaceEdit(v);
    MakeVolumeSymmetric(v);
}

// ---------------------------------------------------------------------------
// Surface mode

void VolumeObject::EnterSurfaceMode() {
    if (surfaceMode) return;
    LastVoxelMode = CurrentVoxMode;
    if (surfaceCache) {
        // The dialog shows the depth of the rays that carry the colours back.
        if (ui::ShowModalDialog(name.c_str(), "RestoreColorQuest", ui::DialogButtonsYesNo, 0, &BakeDepthRecord()) ==
            1) {
            RestoreSurfaceCacheColours(this);
            DeleteSurfaceCache(surfaceCache);
            surfaceCache = nullptr;
        }
    }
    surfaceMode = 1;
    GetVoxelTool().SelectMode(LastSurfaceMode, true);
}

void EnsureSurfaceMode(VolumeObject* volume) {
    if (!volume || volume->surfaceMode) return;
    volume->EnterSurfaceMode();
}

// ---------------------------------------------------------------------------
// The layer row

std::string LayerItemLabel(const VoxTreeBranch& branch) {
    const char* name = branch.Name.c_str();
    const float* m = branch.transform.m;
    const float s = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
    const bool cached = branch.volume && IsCachedVolume(branch.volume);
    if ((s > 0.95f && s < 1.05f) || cached || !(s > 0) || !std::isfinite(s)) return name;
    const double inverse = 1.0 / s;
    char text[64];
    if (s > 1) {
        std::snprintf(text, sizeof text, "[%.01f]", inverse);
    } else {
        if (!(inverse < double(INT_MAX))) return name;
        std::snprintf(text, sizeof text, "[%dx]", int(inverse));
    }
    return std::string(text) + name;
}

namespace {

bool g_syncing = false;

// The user turned the checkbox: the volume follows it where it can.
void ApplySurfaceCheckbox(VoxTreeBranch* b, VolumeObject* v, bool forceBake = false) {
    if (!b->VoxSurf && v->surfaceMode && IsCachedVolume(v)) {
        b->VoxSurf = true;
        ui::ShowModalDialog(" ", "CantGetBackToVoxels", ui::DialogButtonsOk, 0);
        return;
    }
    if (b->VoxSurf && v->surfaceCache) {
        if (ui::ShowModalDialog(" ", "RestoreColorQuest", ui::DialogButtonsYesNo, 0) == 1) {
            RestoreSurfaceCacheColours(v);
            DeleteSurfaceCache(v->surfaceCache);
            v->surfaceCache = nullptr;
        }
    }
    const bool isCurrent = v == CurrentVolume;
    if (!b->VoxSurf) {
        if (!v->surfaceMode) return;
        // Whether the rebuilt voxels want a polygon-count target: a surface
        // without voxel data, or one whose topology the strokes changed.
        const bool askPolycount = v->SurfacePolycountEstimate() != 0;
        v->SurfaceToVoxels(forceBake);
        v->RefreshSurface();
        v->surfaceMode = 0;
        // The layer panel offers the polygon-count question for it.
        if (askPolycount) LayerLeftSurfaceMode = b;
        InvalidateLayerPanel();
        if (isCurrent) {
            LastSurfaceMode = CurrentVoxMode;
            if (VoxelModeList()->IndexOfValue(CurrentVoxMode) < 0) GetVoxelTool().SelectMode(LastVoxelMode, true);
        }
        return;
    }
    v->surfaceMode = 1;
    if (isCurrent) {
        LastVoxelMode = CurrentVoxMode;
        if (!IsSurfaceToolActive()) GetVoxelTool().SelectMode(LastSurfaceMode, true);
    }
}

}  // namespace

void SyncSurfaceMode(VoxTreeBranch* branch, bool forceBake) {
    if (g_syncing || !branch || !branch->volume) return;
    g_syncing = true;
    ApplySurfaceCheckbox(branch, branch->volume, forceBake);
    branch->syncedSurface = branch->VoxSurf;
    g_syncing = false;
}

bool SyncLayerItem(VoxTreeBranch* branch, ui::BaseWidget* row) {
    if (g_syncing || !branch || !branch->volume) return false;
    VolumeObject* v = branch->volume;
    g_syncing = true;
    if (branch->VoxSurf == branch->syncedSurface)
        branch->VoxSurf = v->surfaceMode != 0;
    else
        ApplySurfaceCheckbox(branch, v);
    branch->syncedSurface = branch->VoxSurf;
    if (auto* text = dynamic_cast<ui::TextWidget*>(row)) {
        const std::string label = LayerItemLabel(*branch);
        if (label != text->Text) {
            text->Text = label;
            text->SetHint("VOXLAYER_DESC");
        }
        const bool current = v == CurrentVolume && !branch->Ghost;
        text->OwnColour2 = true;
        text->TextColour = text->IsHovered() ? kHoverColour : current ? kHighlightColour : kNormalColour;
        // A button row paints its own colours: the current layer's row is
        // marked with the theme's highlight.
        if (auto* frame = dynamic_cast<ui::FrameWidget*>(text)) frame->Selected = current;
    }
    if (v == CurrentVolume) (v->surfaceMode ? LastSurfaceMode : LastVoxelMode) = CurrentVoxMode;
    g_syncing = false;
    return false;
}

// ---------------------------------------------------------------------------
// Extraction at a density

bool ExtractMeshAtDensity(VolumeObject* volume, int kind, float target, comms::PolyMesh& mesh) {
    if (!volume) return true;
    int64_t triangles = 0;
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) triangles += cell->mesh->indices.Count() / 3;
    });
    float factor = 1.0f;
    if (target > 0 && double(triangles) >= double(target)) factor = float(std::sqrt(double(triangles) / target));
    // No preview of the voxel engine needs holding off here: the temporary
    // volume below is never drawn (it is gone before the next frame), and the
    // engine keeps no preview switch of its own to clear.
    const comms::cMat4 m = comms::cMat4::UniformScaling(factor) * volume->volumeToWorld;
    AddVolume(m, "TempVolumetricSpace2897643");
    VolumeObject* temp = VolumeList[VolumeList.Count() - 1];
    ResampleVolumeInto(volume, temp);
    volume->shaderParams.CopyTo(&temp->shaderParams, false);
    if (paint::SymmetryFlags & 7) {
        paint::SymmetryCentre.Set(0, 0, 0);
        MakeVolumeSymmetric(temp);
    }
    temp->RefreshSurface();
    ExportVolumeSurfaceMesh(temp, kind, mesh);
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] == temp) {
            VolumeList.DeleteAt(i);
            break;
        }
    CurrentVolume = volume;
    return true;
}

void MergeObjectCommand() {
    WaitForSurfaceJob();
    GetVoxelTool().SelectMode(31, true);
    OpenMeshForMerge(GetVoxelTool());
}

}  // namespace voxel
