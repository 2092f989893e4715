// The voxel tool's dab of a spline stroke and of a finished screen-area
// stroke: one operation on the current volume (or on every target volume)
// with the stroke state the framework keeps.

#include <cmath>

#include "ClassEngine/binstream.h"
#include "app/input/input_queries.h"
#include "comms/io/polymesh.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/pens/brush_modes.h"
#include "paint/pens/selection_shapes.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/option_values.h"
#include "voxel/tool/area_dab.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/data/cursor_point.h"
#include "scene/file/undo_store.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/frame_input.h"
#include "voxel/render/layer_visibility.h"
#include "voxel/settings/outline.h"
#include "voxel/brush/screen_shape_ops.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

ScreenDabParams ScreenDab;
cVec3 ToolPickPoint{0, 0, 0};
comms::cMat4 ToolWorkingMatrix = [] {
    comms::cMat4 m;
    m.SetIdentity();
    return m;
}();
cVec3 MergePosition{0, 0, 0};
cVec3 LastOperationPoint{0, 0, 0};
bool BorderSharp = false;
bool CarveFlag = false;
paint::CurveBuffer& AreaOutline = paint::SelectionShapeBuffer;
paint::CurveBuffer AreaRect;

namespace {

bool In(int v, std::initializer_list<int> list) {
    for (int x : list)
        if (x == v) return true;
    return false;
}

// The stroke framework's area outline and rectangle become the tool's two
// outline buffers.
void PrepareOutlines(int mode, float x, float y, float w, float h) {
    AreaOutline.Free();
    AreaRect.Free();
    AreaRect.Allocate(int64_t(std::floor(x)), int64_t(std::floor(y)), int64_t(w), int64_t(h), 1.0f);
    const int shape = paint::ShapeMode;
    if (shape == 2 || shape == 3 || shape == 5) {
        if (mode == 19)
            AreaOutline.Build(paint::StrokePointList, false);
        else
            AreaOutline.BuildSmooth(paint::StrokePointList, false);
    }
}

}  // namespace

void ScreenDabCallback(const comms::cMat4&) {
    if (!CurrentVolume) return;
    ScreenAreaDab(*CurrentVolume, ScreenDab.target, ScreenDab.amount, ScreenDab.removeFromSource != 0,
                  ScreenDab.reverse != 0);
}

VolumeObject* CopyScreenAreaToVolume(VolumeObject* volume, bool intoNewLayer, bool removeFromSource) {
    if (!volume) return nullptr;
    ScreenDab.removeFromSource = removeFromSource ? 1 : 0;
    InstanceList all;
    VoxLayerTree.CollectInstances(all, false, true);
    VoxTreeBranch* branch = nullptr;
    for (int i = 0; i < all.Count() && !branch; ++i)
        if (all[i].volume == volume) branch = all[i].branch;
    if (!branch) return nullptr;
    VolumeObject* target = nullptr;
    if (intoNewLayer) {
        target = CloneLayerSpace(branch);
    } else {
        target = new VolumeObject();
        target->SetTransform(volume->volumeToWorld);
        target->cellEdge = volume->cellEdge;
    }
    if (!target) return nullptr;
    const int shape = paint::ShapeMode;
    ScreenDab.target = target;
    VolumeObject* keep = CurrentVolume;
    CurrentVolume = volume;
    ApplyDabToCurrentVolume(ScreenDabCallback);
    CurrentVolume = keep;
    paint::ShapeMode = shape;
    CurrentVolume = CurrentVolumeAlt = intoNewLayer ? target : volume;
    return target;
}

void TransferToHiddenSpace(VolumeObject* volume, bool forward) {
    if (!volume) return;
    VolumeObject* hidden = EnsureHiddenSpace(*volume);
    if (!hidden) return;
    hidden->SetTransform(volume->volumeToWorld);
    hidden->cellEdge = volume->cellEdge;
    ScreenDab.removeFromSource = 1;
    ScreenDab.amount = 0;
    ScreenDab.reverse = 1;
    // Forward hides matter; backward brings it back.
    ScreenDab.target = forward ? hidden : volume;
    CurrentVolume = forward ? volume : hidden;
    ApplyDabToCurrentVolume(ScreenDabCallback);
    CurrentVolume = volume;
}

comms::PolyMesh* ExtractScreenAreaMesh(VolumeObject* volume, cVec3* centre, bool removeFromSource) {
    VolumeObject* target = CopyScreenAreaToVolume(volume, false, removeFromSource);
    if (!target) return nullptr;
    ForEachVolumeCell(*target, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) {
        target->MarkCellChanged(x, y, z, false, false);
        target->PolygoniseCell(x, y, z);
    });
    comms::PolyMesh* mesh = ExportVolumeSurface(*target);
    delete target;
    if (mesh && centre) {
        cVec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const cVec3& p : mesh->positions) {
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
        *centre = (lo + hi) * 0.5f;
    }
    return mesh;
}

int VoxelSculptTool::AreaDab(float a, float b, float c, float d) {
    if (VoxelCursor.currentNotShown) return 1;
    if (CurrentVoxExtension) {
        // The area extensions run the brush engine's area dabs, which read
        // the tool's outline buffers: those of this area, not of the last
        // area the tool itself took.
        PrepareOutlines(CurrentVoxMode, a, b, c, d);
        ScreenDab = ScreenDabParams();
        if (CurrentVoxExtension->ApplyCut(a, b, c, d)) return 1;
    }
    const int mode = CurrentVoxMode;
    // The selection stroke of a free-form cage: in the gizmo's free-form
    // mode and with a free-form primitive; the dab does nothing else.
    if (mode == 16 && SHandler.UseFreeForm && SHandler.Active) {
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        AreaOutline.Build(paint::StrokePointList, true);
        SHandler.SelectByStroke(a, b, c, d);
        return 1;
    }
    if (mode == 38)
        if (auto* shape = dynamic_cast<FreeFormPrim*>(CurrentPrimitive.object)) {
            AreaOutline.Build(paint::StrokePointList, true);
            PrimitiveUndo::Write();
            shape->SelectHandlesInMask();
            return 1;
        }
    if (In(mode, {21, 22, 31, 33, 38, 39})) return 0;
    if (mode != 16 && !IsSurfaceToolActive())
        ForEachTargetVolume([](VolumeObject& v) {
            v.FinishPendingRegion();
            v.FinishSurfaceEdit(v.surfaceMode);
        });
    if (!CurrentVolume) return 0;
    int m = mode;
    if (CurrentVoxExtension && CurrentVoxExtension->EmulatedMode() != -1) m = CurrentVoxExtension->EmulatedMode();

    // The border width is at least 4 during the call and its whole part
    // afterwards.
    const float border = std::isfinite(paint::BorderWidth) ? std::trunc(paint::BorderWidth) : 4.0f;
    if (border < 4) paint::BorderWidth = 4;
    PrepareOutlines(m, a, b, c, d);
    VoxelUndoFlagsOnly = m == 19;
    BorderSharp = BorderStyle < 2;
    ScreenDab = ScreenDabParams();
    bool inverted = IsActionInverted();
    if (m == 10) inverted = !inverted;
    const int secondary = !inverted ? 0 : app::IsShiftPressed() ? 2 : 1;
    const cVec3 camera = ViewCameraPosition();

    int result = 1;
    VolumeObject& volume = *CurrentVolume;
    if (m == 53 || m == 54) {
        LastOperationPoint = RunAreaOperation(volume, 22, camera, ToolWorkingMatrix, secondary, 1);
    } else if (m == 16) {
        const cVec3 point = RunAreaOperation(volume, 19, camera, ToolWorkingMatrix, secondary, 0);
        LastOperationPoint = point;
        // The gizmo at the result, facing the working point.
        cVec3 toward = ToolPickPoint;
        TransformPoint(ToolWorkingMatrix, toward);
        SHandler.PlaceAt(point, toward, 40.0f);
        ToolWorkingMatrix.SetIdentity();
        VolumeObject* first = &volume;
        ForEachTargetVolume([&](VolumeObject& v) {
            if (&v != first) RunAreaOperation(v, 19, camera, ToolWorkingMatrix, secondary, 0);
        });
    } else if (m == 28 || m == 29) {
        cVec3 centre{0, 0, 0};
        comms::PolyMesh* mesh = ExtractScreenAreaMesh(&volume, &centre, m == 28);
        // The cut is one step of the mode it was drawn in: undone, the tool
        // is back in that mode (the copy waits no more); redone, the copy
        // waits to be placed again.
        const int began = CurrentVoxMode;
        int cut = -1;
        if (mesh && volume.HasBackedUpCells()) {
            cut = scene::UndoStore().cursor;
            WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        }
        if (mesh) {
            CurrentVoxMode = 31;
            MergeMode = 1;
            SetMergeObject(mesh, centre);
            MergeObjectFromSculpture = true;
            CHandler.CP.placement[3].SetIdentity();
            CHandler.CP.placement[3][12] = centre.x, CHandler.CP.placement[3][13] = centre.y, CHandler.CP.placement[3][14] = centre.z;
            CHandler.CP.Pos = centre;
            MergePosition = centre;
            if (cut >= 0 && scene::UndoStore().cursor > cut) NoteModeLeftByStep(scene::UndoStore().cursor - 1, began, true);
        }
        result = mesh ? 1 : 0;
    } else if (m == 18) {
        TransferToHiddenSpace(&volume, !IsActionInverted());
    } else if (m == 30) {
        // One step takes the split back whole: the cells of both layers and
        // the layer tree as it was before the new layer.
        MemoryBinStream tree;
        WriteLayerTreeText(VoxLayerTree, tree);
        VolumeObject* part = CopyScreenAreaToVolume(&volume, true, true);
        if (part) WriteVoxelUndoStep(nullptr, &tree, 0, nullptr);
        result = part ? 1 : 0;
    } else if (WorksOnSurface() || In(m, {5, 6, 7})) {
        float amount = paint::PenRadius * ui::opt::GeneralPen.DeepDegree;
        volume.WorldLengthToVolume(amount);
        if (inverted) amount = -amount;
        SurfaceAreaDab(volume, camera, amount);
        if (!IsSurfaceToolActive()) volume.FinishSurfaceEdit(0);
    } else if (VoxelUndoFlagsOnly) {
        ApplyDabToCurrentVolume(ScreenDabCallback);
    } else if (inverted) {
        VolumeObject* first = &volume;
        ApplyDabToCurrentVolume(ScreenDabCallback);
        ForEachTargetVolume(
            [&](VolumeObject& v) {
                if (&v != first) ApplyDabToCurrentVolume(ScreenDabCallback);
            },
            true);
    } else {
        cVec3 point = ToolPickPoint, direction = camera;
        // A screen-area stroke off the surface draws on the plane as well
        // while "DrawOnPlane" is on (the pen bar offers it there).
        if (paint::VoxelModeDrawsOnPlane()) {
            point = VoxelPickPoint;
            direction = paint::Stroke.ViewDir;
            const float len = direction.Length();
            if (len > 0) direction = direction * (1.0f / len);
            volume.WorldToVolume(point);
            volume.WorldDirToVolume(direction);
        } else {
            direction = ViewRayThrough(ToolPickPoint, camera);
            volume.WorldToVolume(point);
            volume.WorldDirToVolume(direction);
        }
        CarveFlag = m == 10;
        ApplyAreaDab(volume, point, direction);
        CarveFlag = false;
    }
    paint::BorderWidth = border;
    return result;
}

void VoxelSculptTool::DoDab(float a, float b, float c, float d) { AreaDab(a, b, c, d); }

cVec3 ViewRayThrough(const cVec3& point, const cVec3& camera) {
    cVec3 direction = point - camera;
    if (!(direction.Normalize() > 0) || !std::isfinite(direction.x)) direction = paint::Stroke.ViewDir;
    return direction;
}

cVec3 AreaDabPoint{0, 0, 0};
cVec3 AreaDabDirection{0, 0, 1};

void ApplyAreaDab(VolumeObject& volume, const cVec3& point, const cVec3& direction) {
    AreaDabPoint = point;
    AreaDabDirection = direction;
    // The world values, for the copies' own spaces.
    AreaDabWorldPoint = point;
    TransformPoint(volume.volumeToWorld, AreaDabWorldPoint);
    AreaDabWorldDirection = point + direction;
    TransformPoint(volume.volumeToWorld, AreaDabWorldDirection);
    AreaDabWorldDirection = AreaDabWorldDirection - AreaDabWorldPoint;
    VolumeObject* const keep = CurrentVolume;
    CurrentVolume = &volume;
    ApplyDabToCurrentVolume([](const comms::cMat4& copy) {
        VolumeObject* v = CurrentVolume;
        if (!v) return;
        // The outline bounds the area in this copy's placement.
        if (paint::ShapeMode != 0) Outline.PrepareForMatrix(v->worldToVolume);
        ApplyAreaDabCopy(*v, copy);
    });
    CurrentVolume = keep;
}

void SurfaceAreaDab(VolumeObject& volume, const cVec3& camera, float amount) {
    if (!std::isfinite(amount)) return;
    // The covered surface moves by the amount, seen from the camera.
    const cVec3 direction = ViewRayThrough(VoxelPickPoint, camera);
    VolumeObject* const keep = CurrentVolume;
    CurrentVolume = &volume;
    MoveSurfaceAllCopies(direction, amount);
    CurrentVolume = keep;
    volume.changedMark = 1;
}

}  // namespace voxel
