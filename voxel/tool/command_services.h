#pragma once
// What the command texts and the scripts ask of the voxel tool beyond its
// own operations: the flags they set around its commands, primitive meshes
// merged into a volume, the merge dialog and the volume cache.

#include <cstdint>

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

// Set around the apply command by the alternate apply; the repair import
// reads it. Clear at start.
extern uint8_t AlternateApply;
// While above 0 the apply command keeps the scale (no scale adaptation).
extern int KeepScaleCount;
// The shape of the primitives mode: 0 sphere, 1 cube, 2 ellipse, 3
// cylinder, 4 cone, 6 tube, 7 n-gon, 8 gear.
extern int PrimitiveShapeIndex;
// The merge object was loaded by a command, not chosen in the panel.
extern bool MergeFromCommand;

// Merges the sphere primitive (radius, detail radius + 1) into the volume
// with the transform, the merge switch off (voxel/primitives/shape_merges.cpp).
void MergeSphereIntoVolume(VolumeObject* volume, float radius, const comms::cMat4& transform);
// Merges the box primitive of nx x ny x nz segments into the volume with
// the transform and the merge switch; nothing without a volume.
void MergeBoxIntoVolume(VolumeObject* volume, int nx, int ny, int nz, const comms::cMat4& transform,
                        bool mergeSwitch);
// Opens the merge mode's file dialog (OpenMeshForMerge, which takes the
// tool's path member instead when a script set one).
void OpenMergeDialog();

}  // namespace voxel
