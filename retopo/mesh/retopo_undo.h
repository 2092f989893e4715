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

namespace voxel {
class CubPrimClose;
}

namespace retopo {

// The box dialog that places an imported mesh or the selection in the
// retopology views (retopo/mesh/mesh_import.cpp); null while none is open.
extern voxel::CubPrimClose* PlacementGizmo;

// The bytes of the gizmo's frame in a "TRUN" step.
constexpr int kGizmoFrameBytes = 112;

// Pushes the "TRUN" step; nothing while no placement gizmo is open.
void PushTransformerUndo();

// The makers of "CLMS" and "TRUN".
scene::BasicUndoMaker* NewRetopoUndo();
scene::BasicUndoMaker* NewTransformerUndo();

}  // namespace retopo
