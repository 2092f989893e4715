#pragma once
// Small services of the voxel tool's input handling: modifier and stop-key
// tests, the merge of the extensions into a mode list, the layer-tree
// branch naming and refresh, and small helpers of the voxel room.

#include <cstdint>

#include "comms/core/math.h"

class Enumerator;

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// None of Alt, Ctrl and Shift is held.
bool NoModifierKeysDown();
// Enter (code 13) is held and none of Alt, Ctrl and Shift.
bool EnterPressedAlone();
// Refreshes the input state; true when key index 0 or 50 is held.
bool PollStopKeys();
// 0 without Ctrl, 2 with Ctrl and Shift, 1 with Ctrl alone.
int ModifierState();

// Rewrites a mode list: after the entry whose id is an extension's anchor
// the extension is inserted (its mode id, its caption or else its name). The
// anchor is its voxel list position when it belongs in the voxel list and
// voxelList is set, its surface list position (which wins) when it belongs
// in the surface list and surfaceList is set. Skipped: extensions whose
// uncached-surface answer equals kindFlag, beta tools unless "ShowBetaTools"
// is on, and extensions attached to the current mode.
void MergeExtensionsIntoList(Enumerator& list, bool voxelList, bool surfaceList, bool kindFlag);

// A new branch named after the branch (ownName) or its parent: the source
// name cut before the first occurrence of base, then base and a three-digit
// counter, the first such name the layer tree does not carry. The caller
// inserts the branch.
VoxTreeBranch* NewBranchWithUniqueName(VoxTreeBranch* branch, bool ownName, const char* base);
// The subtree's branches take their volumes' transforms (instances keep
// theirs), cache flags and cache names; a branch without volume gets the
// identity.
void RefreshBranchesFromVolumes(VoxTreeBranch* branch);

// The voxel brushes' locked plane (a, b, c, d), taken anew by each stroke.
extern float LockedBrushPlane[4];

// One entry of the sphere-shaped neighbour kernels.
struct SphereStencilEntry {
    int8_t x, y, z, weight;
};
// The eight kernels by parity (index 4 pz + 2 py + px), filled once.
extern SphereStencilEntry SphereStencils[8][512];
extern int SphereStencilCounts[8];
void BuildSphereStencils();

// (truncate(x) - 2, truncate(y) - 2, 5, 5).
void PixelRectAround(float x, float y, int out[4]);
// A 16-bit hash of a position at the resolution d.
int32_t PositionHash16(float x, float y, float z, float d);

// Writes the tool's settings to "ToolsPresets/VoxelToolSets.xml".
void SaveVoxelToolSets();
// The current volume has something to keep: a second volume, a cell with
// matter inside or a meshed cell.
bool HasVoxelContent();
// No paint geometry and no volume with a cell-mesh triangle: the file-open
// command may replace the scene without asking.
bool IsSceneEmpty();

}  // namespace voxel
