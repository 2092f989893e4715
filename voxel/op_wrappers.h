#pragma once
// Entry points of voxel operations that take their parameters through
// stored values and run once per symmetry copy of the current volume.

#include "comms/core/math.h"

namespace voxel {

// The cluster dab at every symmetry copy: the stored point (as a point) and
// vector (as a direction) through each copy's transform.
struct ClusterDabInput {
    comms::cVec3 point{0, 0, 0};
    comms::cVec3 vector{0, 0, 0};
};
extern ClusterDabInput ClusterDabStore;
void ClusterDabCopy(const comms::cMat4& copy);
void ClusterDabAllCopies(const comms::cVec3& point, const comms::cVec3& vector);

}  // namespace voxel
