#pragma once
// Undo steps of the UV and retopology editors. Every edit of the mesh first
// pushes the state it is about to change: "CLMS" (the path state, the work
// mode, the mesh record and the drawn strokes; the selections only for a
// selection edit) or, while the placement gizmo is open, "TRUN" (the
// gizmo's frame and the mesh record). Applying a step first pushes the
// present state, which the undo store keeps as the step's reverse.

#include "comms/core/math.h"

namespace scene {
class BasicUndoMaker;
}

namespace retopo {

// The gizmo that places an imported mesh or the selection in the
// retopology views: its axes, centre and the transform of the placed
// object. Its owner points ActivePlacementGizmo at it while it is open.
struct PlacementGizmo {
    comms::cVec3 AxisX{1, 0, 0};
    comms::cVec3 AxisY{0, 1, 0};
    comms::cVec3 AxisZ{0, 0, 1};
    comms::cVec3 Pos{0, 0, 0};
    comms::cMat4 ObjectTransform;
    PlacementGizmo() { ObjectTransform.SetIdentity(); }
};
extern PlacementGizmo* ActivePlacementGizmo;

// The bytes of the gizmo's frame in a "TRUN" step.
constexpr int kGizmoFrameBytes = 112;

// Pushes the "TRUN" step; nothing while no placement gizmo is open.
void PushTransformerUndo();

// The makers of "CLMS" and "TRUN".
scene::BasicUndoMaker* NewRetopoUndo();
scene::BasicUndoMaker* NewTransformerUndo();

}  // namespace retopo
