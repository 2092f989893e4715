#pragma once
// The volume commands that ask for their parameters in a dialog, or that
// change a volume as a whole: extrusion, hulls, the surface shell, hole
// closing, colour baking from the other volumes, the mirrored clone of a
// layer branch, surface smoothing, the flatten-flow curve editor and the
// spline-point editor.

#include "comms/core/math.h"

namespace voxel {

class SurfaceCache;
class VolumeObject;
class VoxTreeBranch;

// The world matrix of a branch: its own transform for an instance, else its
// volume's placement.
comms::cMat4 BranchWorldMatrix(const VoxTreeBranch* branch);

// The pass count of the hull thickness: floor(thickness in the units of the
// volume) + 1, at least 1.
int VoxelHullLayers(const VolumeObject& volume, float thickness);

// A surface-mode volume hollowed: a second sheet thickness (volume units)
// inside its surface, facing inward, joined to it along open borders.
void MakeSurfaceHull(VolumeObject& volume, float thickness);

// ---- services of the volume core and the surface engine these commands
// run (voxel/data/volume_reshape.cpp, voxel/extensions/surface_cache.cpp).

// Moves the surface by distance (volume units) along its normals; merge
// mode 0 adds the offset shell, 1 keeps only the shell; emptyFirst clears
// the cells before the result is written.
void OffsetVolumeSurface(VolumeObject& volume, float distance, int mergeMode, bool emptyFirst);
// A hull of `layers` voxel layers around the matter: the whole volume
// eroded by that distance (VolumeObject::ErodeAll).
void MakeVoxelHull(VolumeObject& volume, int layers);
// Closes the holes of a voxel-mode volume.
void CloseVolumeHoles(VolumeObject& volume);
// The coloured surface of a volume added to a colour cache through m (the
// source's space to the target's); the cache's colours baked into a volume
// with the ray depth (world units).
void AddVolumeToSurfaceCache(SurfaceCache& cache, VolumeObject& source, const comms::cMat4& m);
void BakeSurfaceCacheInto(SurfaceCache& cache, VolumeObject& target, float rayDepth);

// ---- the commands

// RunLayerParamCommand (voxel/tool/tool_services.h) runs the keyed commands;
// besides the layer menu's keys it takes "Shell" and "SmoothObject" of the
// voxel menu, and a null branch stands for the current volume.

// The branch becomes the current one (null: nothing).
void MakeBranchCurrent(VoxTreeBranch* branch);

// The mirrored copy of a branch (and, with recurse, its subtree) along the
// tool's symmetry axes: named "<name>_copy", placed right after the branch
// (or under newParent), its volume the mirrored copy of the branch's.
// Without a symmetry axis "NEED_SYMMETRY" is shown and nothing changes.
// The new branch, or null.
VoxTreeBranch* CloneSymmetric(VoxTreeBranch* branch, bool recurse, VoxTreeBranch* newParent,
                              VoxTreeBranch* reference, bool instance);
// The layer menu's "CloneSymm" (voxel/tool/tool_services.h) calls it recursive,
// in place, with the branch as reference.

// The two points the "ToDefault" button gives the flatten-flow curve in a
// mode (with the extension's own defaults first).
void FlattenFlowDefaults(int mode, float& first, float& second);

}  // namespace voxel
