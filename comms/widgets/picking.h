#pragma once
// Picking geometry: a line, ray or finite segment with its cached direction
// and length, the closest-point queries on it, bounding spheres and the
// ray-sphere test. Whether a segment acts as a line, a ray or a segment is
// chosen per query by clamping flags:
//   0x10  the first (or only) segment does not extend before its start
//   0x20  the first (or only) segment does not extend past its end
//   0x40  the second segment does not extend before its start
//   0x80  the second segment does not extend past its end
// Other bits are ignored.

#include "comms/core/math.h"

namespace comms {

enum : int {
    SegClampStart = 0x10,
    SegClampEnd = 0x20,
    SegClampStart2 = 0x40,
    SegClampEnd2 = 0x80,
};

// Result of cSeg::ClosestPoint; callers read t and point only.
struct cSegClosest {
    float t = 0;
    float unused[3] = {0, 0, 0};
    cVec3 point{0, 0, 0};
};

struct cSeg {
    cVec3 start{0, 0, 0};
    cVec3 end{0, 0, 0};
    float tolerance = 0.001f;  // kept for callers; no query reads it
    cVec3 dir{0, 0, 0};        // unit (end - start), or the raw difference when degenerate
    float length = 0;
    float invLength = 1;  // 1 when degenerate

    static constexpr float DegenerateLength = 0.001f;

    void Set(const cVec3& s, const cVec3& e, float tol = 0.001f);
    // start = origin, end = origin + direction (any length).
    void SetRay(const cVec3& origin, const cVec3& direction, float tol = 0.001f);
    bool IsDegenerate() const { return length < DegenerateLength; }
    // t is the parameter along start..end before clamping (0 when degenerate).
    cSegClosest ClosestPoint(int flags, const cVec3& p) const;
};

void ClosestPointsBetweenSegments(int flags, const cSeg& a, const cSeg& b, cVec3& outA, cVec3& outB);
float SegmentToSegmentDistance(int flags, const cSeg& a, const cSeg& b);
float PointToSegmentDistance(int flags, const cSeg& seg, const cVec3& p);

struct cSphere {
    float x = 0, y = 0, z = 0, radius = 0;

    cVec3 Centre() const { return {x, y, z}; }
    // Centred in the points' axis-aligned box, radius to the farthest point.
    // count must be at least 1 (a count below 1 gives the empty sphere at 0).
    static cSphere FromPoints(const cVec3* points, int count);
    static cSphere FromPoints2D(const cVec2* points, int count);
    // Ray origin + t dir against the sphere. On a hit returns true with the
    // two parameters in units of dir (both may be negative); on a miss the
    // outputs are left untouched. dir must not be zero.
    bool RayIntersect(const cVec3& origin, const cVec3& dir, float& outFar, float& outNear) const;
};
static_assert(sizeof(cSphere) == 16);

}  // namespace comms
