#pragma once
// The pose rig of the voxel tool's pose operation: joints (optionally joined
// by segments) that the user moves, and the displacement of a surface point
// that follows them. The tool's input step sets the rig before a pass; the
// passes only read it, from many workers at once.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"

namespace voxel {

struct PoseSegment {
    int32_t a = 0, b = 0;        // joint indices
    int32_t endA = 0, endB = 0;  // end types: 2 blends smoothly, others linearly
};

struct PoseRigState {
    std::vector<comms::cVec3> joints;  // pose space, for the weights
    std::vector<comms::cVec3> rest;    // a joint's motion is moved - rest
    std::vector<comms::cVec3> moved;
    std::vector<PoseSegment> segments;
    // The pose rotation, applied to a row vector (v x R).
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Per symmetry copy: into pose space and back (the identity where a
    // table has no entry).
    std::vector<comms::cMat4> toPose, fromPose;
};
extern PoseRigState PoseRig;

// The displacement of the point (x, y, z) for symmetry copy `copy`. A rig
// without joints, or whose segment weights all vanish, moves nothing.
void PoseDisplacement(float out[3], float x, float y, float z, int copy);

}  // namespace voxel
