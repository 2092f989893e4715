#pragma once
// The end of the voxel tool's frame: merging with the pen, the pending
// commands of the box handle (pivot placement, handle lengths, resets), the
// branch moves of the transform modes and the change test of the gizmo.

#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

class CubPrim;
class VolumeObject;
class VoxTreeBranch;

// The box handle's pending commands, set by its buttons and cleared by the
// frame: pivot 0 none, 1 unit axes, 2 centre of the surface vertices, 3
// centre of their box, 4 principal axes (other values only write the undo
// step); reset of the merge or volume transform; handle lengths; apply.
struct BoxHandleCommands {
    int pivot = 0;
    bool reset = false;
    bool handleLengths = false;
    bool apply = false;
    bool placed = false;  // set by pivot command 4
    float handleLength[3] = {1, 1, 1};
};
extern BoxHandleCommands BoxCommands;

// The merge kind of a merge with the pen: 0 add, 1 with the inverted flag,
// 2 with the inverted flag and Shift.
int MergeKindFor(bool inverted, bool shift);
// The merge with the pen at the hit point (operation 31): as a new instance
// under the current branch, as a skin per symmetry copy, or a plain merge of
// the kind (the merge itself asks "BigMeshMerging" about a big mesh). True
// when the button should count as released (one merge per press, a refused
// big merge, and always on a surface volume). The first form merges the
// current merge object.
bool MergeWithPen(VolumeObject& volume, bool inverted, bool shift);
bool MergeWithPen(VolumeObject& volume, comms::PolyMesh* object, bool inverted, bool shift);
// Set when a merge with the pen asked for the button to count as released:
// no further merge until it is.
extern bool MergePenLatched;

// Runs the pivot command on the box handle over the volume's cell-mesh
// vertices (world space); a volume without vertices keeps the pivot.
// Clears the command.
void RunPivotCommand(VolumeObject& volume, CubPrim& handle);
// The principal axes of the volume's surface: the inertia tensor of the
// triangle centres about the vertex mean, each offset scaled per axis by
// 1.001, 1.002 and 1.003 (so that a symmetric surface still has distinct
// axes); false without a triangle.
bool SurfacePrincipalAxes(VolumeObject& volume, comms::cVec3 axes[3]);

// The gizmo counts as changed when the two transforms map the six probe
// points (+-50 on each axis) more than 1e-6 apart.
bool GizmoChanged(const comms::cMat4& now, const comms::cMat4& last);
// Moves the current volume's branches (and their visible descendants) by
// inverse(previous) x working; nothing when previous cannot be inverted
// (|det| <= 1e-14). Instance branches move their record, not the volume.
// The number of branches moved.
int MoveBranchesByGizmo(const comms::cMat4& previous, const comms::cMat4& working);

// The drag styles 3 and 4 of "TRN_MODE" in mode 16 (left button held, no
// area shape, the interface not holding the input): style 4 moves the part
// of the volume under the pointer (the branch under the pointer made
// current first when it shows another volume or is an instance); style 3
// smooths with Shift, else moves along the pointer's path from the previous
// hit (every target volume with "ThroughAllVolumes"). The result point
// becomes the gizmo position; a volume without pending cells before the
// drag gets the gizmo at the hit, along the normal, size 40. World space.
void RunTransposeDrag(const comms::cVec3& previousHit, const comms::cVec3& hit, const comms::cVec3& normal,
                      float radius);
// Moves the pose selection of the volume by the world transform: every
// cell-mesh vertex goes that far towards its transformed place as its
// selection weight (the normal's length above 1) says. Cells it changes are
// backed up first and marked changed. The number of vertices moved.
int MovePoseSelection(VolumeObject& volume, const comms::cMat4& delta);
// A handle of the pose gizmo is being dragged (mode 16): the undo step of
// the drag waits for the release.
bool PoseGizmoDragging();
// Mode 16: applies what the pose gizmo's total matrix gained since it was
// last applied to the selection (every target volume with
// "ThroughAllVolumes"); once the drag is over the gizmo follows the moved
// part and its matrices start again from the identity.
void ApplyPoseGizmo();
// The frame's last step (modes 16, 21, 22 and 31); the pick of the frame
// (world space) for the drag styles.
void RunGizmoFrameStep(bool hit, const comms::cVec3& previousHit, const comms::cVec3& hitPoint,
                       const comms::cVec3& hitNormal, float radius);

}  // namespace voxel
