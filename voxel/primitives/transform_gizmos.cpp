// Which of the move, rotate and scale gizmos the voxel tool shows, decided
// once per frame; one undo step when a gizmo or the placer scheme is first
// engaged; the placer scheme and the pose gizmo switched by mode.
#include "voxel/primitives/transform_gizmos.h"

#include <cmath>

#include "comms/widgets/transform_tools.h"
#include "comms/widgets/widget.h"
#include "ui/options/draw2d.h"
#include "voxel/brush/cloth.h"
#include "voxel/tool/curve_frame.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

TransformGizmoState TransformGizmos;

namespace {

template <class Gizmo>
void Remove(Gizmo*& gizmo) {
    if (!gizmo) return;
    comms::RemoveWidget(gizmo, true);
    gizmo = nullptr;
}

template <class Gizmo>
bool Engaged(Gizmo* gizmo) {
    return gizmo && (gizmo->activeHandle != 0 || gizmo->HitTest(false));
}

bool RotationChanged(const comms::cAngles& a, const comms::cAngles& b) {
    return std::fabs(a.x - b.x) > kGizmoChangeThreshold || std::fabs(a.y - b.y) > kGizmoChangeThreshold ||
           std::fabs(a.z - b.z) > kGizmoChangeThreshold;
}

bool ScaleWithin(const cVec3& a, const cVec3& b) {
    return std::fabs(a.x - b.x) <= kGizmoChangeThreshold && std::fabs(a.y - b.y) <= kGizmoChangeThreshold &&
           std::fabs(a.z - b.z) <= kGizmoChangeThreshold;
}

cVec3 SelectedPointPosition(const CurveSet& set, const cVec3& fallback) {
    if (set.currentPoint < 0 || set.currentPoint >= set.points.Count()) return fallback;
    const float* p = set.points[set.currentPoint].position;
    return {p[0], p[1], p[2]};
}

}  // namespace

void RemoveToolManipulators() {
    TransformGizmoState& g = TransformGizmos;
    Remove(g.move);
    Remove(g.rotate);
    Remove(g.scale);
}

bool ManipulatorUnderPointer() {
    const TransformGizmoState& g = TransformGizmos;
    return Engaged(g.move) || Engaged(g.rotate) || Engaged(g.scale);
}

void VoxelSculptTool::UpdateTransformGizmos() {
    TransformGizmoState& g = TransformGizmos;
    CurveFrameState& frame = CurveFrame;
    const int mode = CurrentVoxMode;
    g.transformChanged = false;
    // The rotation the rotate gizmo edits goes on to the curve step.
    if (g.rotate) frame.gizmoAngles.Set(g.rotation.x, g.rotation.y, g.rotation.z);

    // 1. One undo step when an interaction begins.
    const bool engagedNow = ManipulatorUnderPointer();
    if (mode != 16 && engagedNow && !g.engaged) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    g.engaged = engagedNow;
    const bool placingNow = PlacerSchemeBusy();
    if ((mode == 21 || mode == 22 || mode == 31) && placingNow && !g.placing)
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    g.placing = placingNow;

    // 2.-4. What is wanted, and the configuration of this frame.
    const bool curveMode = mode == 33 || mode == 39;
    CurveSet& set = ModeCurves();
    const bool localFrame = mode == 16 || (curveMode && !ApplyToWholeCurve);
    const bool moveWanted = HasGizmoCurvePoint();
    const bool rotateWanted = HasGizmoWholeCurve();
    const int signature = VoxelChangeCounter + mode + 135 * g.placementFlag + (localFrame ? 1 : 0) +
                          100 * (ApplyToWholeCurve ? 1 : 0) + set.currentCurve + set.currentPoint;
    if (signature != g.signature && (moveWanted || rotateWanted)) {
        Remove(g.move);
        Remove(g.rotate);
        Remove(g.scale);
        // The gizmos come back at the selection.
        g.pivot = SelectedPointPosition(set, g.pivot);
    }

    // 5. The move gizmo.
    if (moveWanted) {
        if (!g.move) {
            g.move = ui::CreateMoveGizmo();
            // Free move on the ring around the centre, not on the disc: a
            // click on the centre itself is left to the tool.
            g.move->wideCentre = true;
            frame.gizmoPosition = g.lastPoint = g.pivot;
            g.move->SetTarget(&frame.gizmoPosition);
        }
        if (frame.gizmoPosition.x != g.lastPoint.x || frame.gizmoPosition.y != g.lastPoint.y ||
            frame.gizmoPosition.z != g.lastPoint.z) {
            g.pivot = frame.gizmoPosition;
            g.move->SetTarget(&frame.gizmoPosition);
            g.lastPoint = frame.gizmoPosition;
            g.transformChanged = true;
        }
    } else {
        Remove(g.move);
    }

    // 6. The rotate gizmo.
    bool rotated = false;
    if (rotateWanted) {
        if (!g.rotate) {
            g.rotate = ui::CreateRotateGizmo();
            // Only the rings turn the curve; a click between them starts nothing.
            g.rotate->noFreeRotation = true;
            g.rotate->SetSpace(localFrame ? 1 : 0);
            frame.gizmoPosition = g.pivot;
            g.rotation = comms::cAngles(frame.gizmoAngles.x, frame.gizmoAngles.y, frame.gizmoAngles.z);
            g.lastRotation = g.rotation;
            g.rotate->SetTarget(&g.rotation, &frame.gizmoPosition, localFrame ? 1 : 0);
        }
        rotated = RotationChanged(g.rotation, g.lastRotation);
        if (rotated) g.transformChanged = true;
    } else {
        Remove(g.rotate);
    }

    // 7. The scale gizmo.
    if (moveWanted) {
        if (!g.scale) {
            frame.gizmoPosition = g.pivot;
            g.lastScale = frame.gizmoScale;
            g.scale = ui::CreateScaleGizmo();
            g.scale->SetTarget(&frame.gizmoScale, &g.rotation, &frame.gizmoPosition);
        }
        if (rotated || !ScaleWithin(frame.gizmoScale, g.lastScale)) g.transformChanged = true;
    } else {
        Remove(g.scale);
    }

    // 8. The local frame: the selected point's own frame (the identity in
    // mode 16); the gizmos' centre is the gizmo point taken into it.
    if (localFrame) {
        comms::cMat4 m = curveMode ? frame.gizmoMatrix : comms::cMat4::Identity, inverse;
        if (!comms::cMat4::Invert(m, inverse)) m = inverse = comms::cMat4::Identity;
        const cVec3& p = frame.gizmoPosition;
        g.framePoint = {p.x * inverse[0] + p.y * inverse[4] + p.z * inverse[8] + inverse[12],
                        p.x * inverse[1] + p.y * inverse[5] + p.z * inverse[9] + inverse[13],
                        p.x * inverse[2] + p.y * inverse[6] + p.z * inverse[10] + inverse[14]};
        if (g.rotate) {
            g.rotate->SetMatrix(m, inverse);
            g.rotate->targetPosition = &g.framePoint;
        }
        if (g.scale) {
            g.scale->SetMatrix(m);
            g.scale->targetPosition = &g.framePoint;
        }
    }

    // 9. The placer scheme.
    // Merged with the transform, a waiting merge object is placed by the box
    // handle as the transform modes place the volume.
    const bool schemeWanted = UsesTransformGizmo();
    if (schemeWanted) {
        if (!g.schemeOn) TogglePlacerScheme(true);
        g.schemeOn = true;
        g.placementFlag = 1;
    } else if (g.schemeOn) {
        TogglePlacerScheme(false);
        g.schemeOn = false;
    }

    // 10. The pose gizmo: in mode 16 once a part is selected.
    const bool selected = CurrentVolume && CurrentVolume->mergedMesh.vertices.Count() > 0;
    const bool poseWanted = (mode >= 23 && mode <= 26) || (mode == 16 && (ThroughAllVolumes || selected));
    if (poseWanted != g.poseGizmoOn) {
        SHandler.Active = poseWanted;
        SHandler.ResetMatrices();
        g.poseGizmoOn = poseWanted;
    }
    SHandler.PivotOnly = mode != 16;
    SHandler.Process();

    // 11.
    g.signature = signature;
    g.localFrame = localFrame;
}

}  // namespace voxel

namespace voxel {

void StrightHandlers::SelectByStroke(float, float, float, float) {
    if (!UseFreeForm) return;
    if (auto* shape = dynamic_cast<FreeFormPrim*>(FreeForm.object)) shape->SelectHandlesInMask();
}

void StrightHandlers::PlaceAt(const cVec3& point, const cVec3& toward, float size) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
    GizmoFrame.pivot = point;
    const cVec3 d = toward - point;
    const float len = d.Length();
    cVec3 axis = GizmoFrame.axisZ;
    if (len > 0 && std::isfinite(len)) {
        axis = d * (1.0f / len);
    } else {
        const float l = axis.Length();
        axis = l > 0 && std::isfinite(l) ? axis * (1.0f / l) : cVec3{0, 0, 1};
    }
    GizmoFrame.axisZ = axis * size;
}

}  // namespace voxel
