#pragma once
// The pick of the polygonised surfaces of the shown volumes along a ray, and
// the brush plane estimated around the hit.

#include <cstdint>

#include "comms/core/math.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

class VolumeObject;
struct VolumeInstance;

// The nearest point of the shown volumes' cell-mesh surfaces on the ray from
// point (world) along direction (world, unit length). On a hit point becomes
// that point (world) and the answer is true; after a miss point is left as
// it was. pickOnly skips the brush plane estimate; only distances along the
// ray below maxDepth count; twoSided also takes hits behind the origin, by
// their distance. outVolume and outInstance (each may be null) are filled on
// a hit when not pickOnly. Without pickOnly a hit writes the brush plane into
// the current volume and the stroke normal (paint::Stroke.PenNormal, the old
// one kept in PrevPenNormal). Reads scene::PickBothSides: while it is clear,
// triangles facing away from the ray are skipped.
bool PickVolumeSurfaces(comms::cVec3& point, const comms::cVec3& direction, bool pickOnly, float maxDepth,
                        VolumeObject** outVolume, bool twoSided, VolumeInstance* outInstance);

// The voxel tool's pick state; kPickToggleVisibility picks hidden entries too.
constexpr int kPickToggleVisibility = 3;
extern int VoxelPickState;
// Bit 1 of the tool's display flags: hidden branches are picked too.
extern bool PickHiddenBranches;
// The freeze-mask pick: vertices with freeze 1 (hidden) count. The voxel
// tool's frame sets it while its hide mode (54) is current, so that hidden
// parts can be picked to show them again.
extern bool FreezeMaskPick;
// The pick reads the live meshes of cells under edit instead of their
// pre-edit snapshots.
extern bool PickOnLiveSurface;
// Whether the pick reads the live meshes: PickOnLiveSurface, or the active
// voxel tool's answer for its mode (its extension's when one is current).
bool ToolPicksLiveSurface();

// The pick moves its hit onto the brush plane: the current extension's
// answer, else modes 44, 45 and 55 to 60.
bool SnapsPickToPlane();

// False when the box lies entirely outside the cube from p - r to p + r on
// some axis.
bool BoxMeetsCube(const VolumeBox& box, const comms::cVec3& p, float r);

}  // namespace voxel
