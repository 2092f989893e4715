#pragma once
// The point under a pointer position at the depth of another point.

#include "comms/core/math.h"

namespace voxel {

// The point where the pick ray under the pointer position (x, y), as the
// pointer queries give it, meets the plane through reference that faces the
// camera. False without a camera or when the ray runs along that plane.
bool ProjectScreenPointToDepth(const comms::cVec3& reference, float x, float y, comms::cVec3& out);

}  // namespace voxel
