#pragma once
// The freeze operations of the voxel room's surfaces and their wrappers:
// the freeze tool's brush, smoothing and grow/shrink commands reach the
// volumes through these. The volume operations themselves are members of
// VolumeObject (FreezeAlongSegment, GrowShrinkFreeze, SmoothFreeze).

#include <cstdint>

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;
struct CellVertex;

// The segment of the current freeze dab (volume space), read by
// FreezeVertexAlongSegment; written before the pass.
struct FreezeSegmentParams {
    comms::cVec3 p0{0, 0, 0}, p1{0, 0, 0};
    float r0 = 0, r1 = 0;
    float s0 = 0, s1 = 0;  // strengths at the ends
    bool thaw = false;
    bool soft = false;  // steps of 0.1 instead of the maximum (minimum)
    comms::cVec3 frame[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
extern FreezeSegmentParams FreezeSegmentValues;

// The per-vertex freeze of the segment: radius and strength interpolated
// along it, the pen shape across it in the pen frame, the pattern factor;
// soft steps add or take 0.1 x 65535 x the weight, otherwise the value is
// raised to the weight (freeze) or lowered to 65535 - weight (thaw). In
// marker mode the value becomes 1 (freeze) or 0 (thaw of a 1).
void FreezeVertexAlongSegment(CellVertex* vertex, uint16_t mask);

// The voxel tool's shared reference point ((0, 0, 0) at start).
extern comms::cVec3 VoxelReferencePoint;

// GrowShrinkFreeze / SmoothFreeze on every shown surface-mode volume, over
// the whole volume.
void GrowShrinkFreezeAll(bool shrink);
void SmoothFreezeAll(float strength);
// SmoothFreeze at every symmetry copy of a world point in every shown
// volume (the radius through each copy's transform).
void SmoothFreezeSymmetric(const comms::cVec3& point, float radius, float strength);
// The freeze segment and the smoothing at a point on the target volume,
// once per symmetry copy (points world space through each copy).
void FreezeSegment(VolumeObject* target, const comms::cVec3& p0, float r0, const comms::cVec3& p1, float r1,
                   bool thaw, float s0, float s1, bool soft);
void SmoothFreezeAt(VolumeObject* target, const comms::cVec3& point, float radius, float strength);

}  // namespace voxel
