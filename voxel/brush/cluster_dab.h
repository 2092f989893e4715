#pragma once
// The cluster dab and the operations repeated at every symmetry copy of a
// point. The cluster dab's per-point functions read the values published
// here (volume space); they are written on the main thread before the dab
// and only read while it runs.

#include "comms/core/math.h"

namespace voxel {

struct ClusterDabParams {
    comms::cVec3 centre{0, 0, 0};
    comms::cVec3 second{0, 0, 0};
    float radius = 5;
    float slopeA = 0.70710678f, slopeB = 0.70710678f;  // v / sqrt(v^2 + 1), 1 / sqrt(v^2 + 1)
    float offset = -0.2f;
    float ramp = 4;                 // the volume's falloff width
    float inverseScreenLength = 1;  // 1 / the screen length of one volume unit
};
extern ClusterDabParams ClusterDabValues;
// The brush option that picks the per-point function (0 sphere, 1 capsule
// from the centre to the second point, any other value a cone along it) and
// the slope value of the cone (1 at start).
extern int ClusterFieldOption;
extern float ClusterSlope;

// The three per-point functions: 0.5 on their surface, above inside.
float ClusterSphereField(float x, float y, float z);
float ClusterCapsuleField(float x, float y, float z);
float ClusterConeField(float x, float y, float z);

}  // namespace voxel
