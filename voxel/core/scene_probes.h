#pragma once
// How solid the scene is at a world point, whichever volume holds the
// material, and the random probe tables the brushes share. The probes read
// the volumes without locks: they run on workers while no cell table or
// instance list changes.

#include "comms/core/math.h"

namespace voxel {

// Entries 2k are random vectors in the unit ball, 2k + 1 their negations.
extern comms::cVec3 ProbeOffsets[128];
// Entries 2k are random unit vectors, 2k + 1 their negations.
extern comms::cVec3 ProbeDirections[128];
// Offsets in lattice units of the blurred probe.
extern const comms::cVec3 BlurProbeOffsets[16];

// Fills both random tables (the voxel tool does it once, at start-up).
void FillProbeDirections();

// The largest trilinear sample over the shown volumes of VisibleInstances
// at a world point; a volume in surface mode reads its linked volume (0
// without one). 0 with no instance.
float ProbeInstancesMax(float x, float y, float z, bool fromBackup);
// 1.025 times the mean over BlurProbeOffsets of the largest pre-edit
// sample over every instance (hidden ones included).
float ProbeInstancesBlurred(float x, float y, float z);
// Unit central difference of the blurred probe, pointing into the solid;
// (0, 0, 0) where the probes are all equal.
comms::cVec3 ProbeInstancesGradient(float x, float y, float z, float step);

}  // namespace voxel
