#pragma once
// The end of the voxel tool's frame: merging with the pen, the pending
// commands of the box handle (pivot placement, handle lengths, resets), the
// branch moves of the transform modes and the change test of the gizmo.

#include "comms/core/math.h"

#include <cstdint>

#include "ClassEngine/dynarray.h"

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
// The symmetry copies of a surface edit, in world space: the identity and,
// with symmetry on, the mirrors through the symmetry centre (-1 on each
// mirrored axis); one clipping plane per mirrored axis through the centre,
// its normal the axis turned so that the reference point lies on its
// positive side. A point belongs to the copy that mirrors exactly the axes
// on whose negative side it lies.
struct SurfaceSymmetry {
    int count = 1;
    comms::cMat4 mirror[8];
    int mask[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // the axes a copy mirrors: bit 0 x, 1 y, 2 z
    int axes = 0;                            // the mirrored axes
    comms::cVec3 centre{0, 0, 0};
    float side[3] = {1, 1, 1};  // the planes' normals: side[a] on axis a
    // The copy the world point belongs to (index into mirror).
    int CopyOf(const comms::cVec3& point) const;
};
SurfaceSymmetry ListSurfaceSymmetry(const comms::cVec3& reference);

// Moves the pose selection of the volume by the world transform: every
// cell-mesh vertex goes that far towards its transformed place as its
// selection weight (the normal's length above 1) says; with symmetry a
// vertex on a mirrored side moves by the mirrored transform. Cells it
// changes are backed up first and marked changed. The number of vertices
// moved.
int MovePoseSelection(VolumeObject& volume, const comms::cMat4& delta, const SurfaceSymmetry& symmetry);
int MovePoseSelection(VolumeObject& volume, const comms::cMat4& delta);

// One link of the cage deformation: two cage points and their kinds (1 a
// corner with exactly three neighbours, 2 any other point; a link between a
// point and its mirror across the cage's own centre is 2, 2).
struct CageLink {
    int32_t first = 0, second = 0, firstKind = 0, secondKind = 0;
    int32_t spare[4] = {0, 0, 0, 0};
};
// The program-wide link list, rebuilt before every cage deformation.
extern DynArray<CageLink> CageLinks;
// The links of a cage from its polygons and point positions (the cage's own
// frame): the edges (each once), and for every point and each of its
// neighbours the mirror links on the axes no edge of the point runs along.
void BuildCageLinks(const comms::cVec3* points, int count, const comms::PolyMesh& cage, DynArray<CageLink>& out);
// The frame a cage deforms in: its origin and three scaled axes (the box's
// half extents along its axes).
struct CageFrame {
    comms::cVec3 origin{0, 0, 0};
    comms::cVec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    comms::cVec3 ToLocal(const comms::cVec3& world) const;
};
// Moves every cell-mesh vertex of the volume by the cage's motion from
// `before` to `after` (world points, `count` each) with the links: each
// vertex follows the links nearest to it in the cage's frame, fully inside
// the cage box and fading out to half a box beyond it; a vertex on a
// mirrored side follows the mirrored motion. Touched cells are backed up
// and marked changed. The number of vertices moved.
int DeformByCage(VolumeObject& volume, const comms::cVec3* before, const comms::cVec3* after, int count,
                 const CageFrame& frame, const DynArray<CageLink>& links, const SurfaceSymmetry& symmetry);
// Mode 16 with the gizmo's free-form cage: when a cage point moved more than
// 0.0001 since the last frame, the links are rebuilt and the surface of the
// current volume (every target volume with "ThroughAllVolumes") follows.
// True when it deformed.
bool ApplyCageDeformation();
// A handle of the pose gizmo is being dragged (mode 16): the undo step of
// the drag waits for the release.
bool PoseGizmoDragging();
// Mode 16: applies what the pose gizmo's total matrix gained since it was
// last applied to the selection (every target volume with
// "ThroughAllVolumes"); once the drag is over the gizmo follows the moved
// part and its matrices start again from the identity.
void ApplyPoseGizmo();
// One of the tool's handles is being dragged: a gizmo of the curve modes,
// the box handle or its scheme, the pose gizmo, the current primitive's
// placer; or the tool is busy with an operation.
bool HandleBeingDragged();
// The frame's last step (modes 16, 21, 22 and 31); the pick of the frame
// (world space) for the drag styles.
void RunGizmoFrameStep(bool hit, const comms::cVec3& previousHit, const comms::cVec3& hitPoint,
                       const comms::cVec3& hitNormal, float radius);

}  // namespace voxel
