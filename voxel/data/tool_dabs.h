#pragma once
// The entry points through which the voxel tool's smoothing dabs reach the
// brush engine, once per symmetry copy, and the smoothing step that chooses
// among the smoothing kinds.

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

// The plain smoothing dab held for SmoothDabCopy (volume space).
struct SmoothDabParams {
    VolumeObject* volume = nullptr;
    comms::cVec3 centre{0, 0, 0};
    float radius = 0;
    float second = 0;  // the smoothing's own strength: 0 plain smoothing
    comms::cVec3 direction{0, 0, 0};
    float strength = 0;
    float directionLength = 0;  // |direction| as the last copy found it
};
extern SmoothDabParams SmoothDabHeld;

// The plain smoothing dab on the current volume: waits for the background
// surface job, holds its arguments and runs SmoothDabCopy once per symmetry
// copy. False without a volume to smooth.
bool SmoothDabAt(VolumeObject* volume, const comms::cVec3& centre, float radius, float second,
                 const comms::cVec3& direction, float strength);
// One copy: the held centre and direction through the copy's matrix, then
// the volume's smoothing dab.
void SmoothDabCopy(const comms::cMat4& copy);

// The strength of the smoothing kinds: "SMOOTH_DEG", times the pen pressure
// when the pressure applies to smoothing; at least 0.001.
float SmoothStepStrength();
// The "Smoothness" of kind 3 for a strength r: 1 - r / 2 within 0..1.
float RelaxSmoothness(float r);

}  // namespace voxel
