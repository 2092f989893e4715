#pragma once
// The move, rotate and scale gizmos of the voxel tool's curve-transform
// modes (33 and 39), the placer scheme of its placement modes and its pose
// gizmo, decided once per frame by VoxelSculptTool::UpdateTransformGizmos.

#include "comms/core/math.h"

namespace comms {
class CMoveTool;
class CRotateTool;
class CScaleTool;
}  // namespace comms

namespace voxel {

// The state the gizmos keep between frames. The values they edit are the
// curve frame's point-gizmo position, angles and scale (voxel/tool/curve_frame.h);
// the rotation is kept here as angles and handed on every frame.
struct TransformGizmoState {
    comms::CMoveTool* move = nullptr;
    comms::CRotateTool* rotate = nullptr;
    comms::CScaleTool* scale = nullptr;
    comms::cVec3 pivot{0, 0, 0};
    comms::cAngles rotation{0, 0, 0};
    comms::cVec3 lastPoint{0, 0, 0};
    comms::cAngles lastRotation{0, 0, 0};
    comms::cVec3 lastScale{1, 1, 1};
    // Read by the curve step: the gizmo values changed in this frame.
    bool transformChanged = false;
    // The gizmo point taken into the selected point's frame, where the
    // rotate and scale gizmos keep their centre while single points are
    // edited.
    comms::cVec3 framePoint{0, 0, 0};
    int signature = 0;
    bool localFrame = false;
    // A gizmo answered its hit test, and the placer scheme was busy, in the
    // previous frame.
    bool engaged = false;
    bool placing = false;
    // The placement flag the placer scheme raises, and whether the scheme
    // and the pose gizmo are on.
    int placementFlag = 0;
    bool schemeOn = false;
    bool poseGizmoOn = false;
};
extern TransformGizmoState TransformGizmos;

// A change of a gizmo rotation or scale component smaller than this is not
// reported.
constexpr float kGizmoChangeThreshold = 0.001f;

// The voxel tool's own handle scheme (the box handle's placer as its child):
// shown or hidden, and whether one of its handles is being dragged.
void TogglePlacerScheme(bool on);
bool PlacerSchemeBusy();
// The frame of the tool's own handle scheme: its handles picked, dragged
// and drawn while it is shown.
void HandlesFrameUpdate();

}  // namespace voxel
