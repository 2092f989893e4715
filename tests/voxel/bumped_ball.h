#pragma once
// A ball of radius 14 a little off the origin and the bump a surface stroke
// pushes out of its top, for the tests that bake a sculpted surface back
// into samples.

#include "comms/core/math.h"

namespace voxel::testing::bumped_ball {

using comms::cVec3;

inline const cVec3 kCentre(0.3f, -0.2f, 0.1f);
inline constexpr float kRadius = 14.0f;
inline constexpr float kBumpRadius = 5.0f, kBumpHeight = 2.5f;
inline const cVec3 kTop = kCentre + cVec3(0, 0, kRadius);

// The bump's outward offset of a point on the ball: (1 - d²)² of its height
// at d bump radii from the top, nothing beyond.
inline float Bump(const cVec3& p) {
    const float d = (p - kTop).Length() / kBumpRadius;
    return d < 1 ? kBumpHeight * (1 - d * d) * (1 - d * d) : 0.0f;
}

}  // namespace voxel::testing::bumped_ball
