#pragma once
// The voxel tool's outline: a few picked points (world space) that bound
// the screen-area operations as a plane, a triangle or a quad while the
// "DrawOnPlane" option is on.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace voxel {

class OutlineRecord {
public:
    DynArray<comms::cVec3> points;  // world space
    uint8_t capture = 0;            // the outline-points dialog is open
    uint8_t shape = 0;              // the outline has a shape to test against
    uint8_t pointsChanged = 0;      // the outline code moved a point

    // The index of the point whose window projection lies nearest to the
    // pointer within 8 pixels, -1 when none does.
    int PointUnderCursor() const;
    // The shape: the plane through the first three points, bounded by the
    // triangle ("TriangleBased") or the quad of the first four ("QuadBased");
    // unbounded for "PlaneBased". World space, and in the space of the
    // matrix given last to PrepareForMatrix.
    comms::cVec3 normal{0, 0, 1};
    float offset = 0;  // normal . p on the plane
    comms::cVec3 corners[4];
    int cornerCount = 0;  // 0: unbounded
    comms::cVec3 localNormal{0, 0, 1};
    float localOffset = 0;

    // Rebuilds the shape from the points while "DrawOnPlane" is on and at
    // least three points span a plane (shape flag set); otherwise the shape
    // flag is cleared. The prepared space is world space.
    void Refresh();
    // Rebuilds the shape and prepares its field for a volume's world-to-volume
    // matrix.
    void PrepareForMatrix(const comms::cMat4& worldToVolume);
    // The signed distance of a world point from the shape's plane (positive
    // on the normal's side), and of a point of the prepared space.
    float Field(const comms::cVec3& p) const { return normal.Dot(p) - offset; }
    float LocalField(const comms::cVec3& p) const { return localNormal.Dot(p) - localOffset; }
    // The pick ray through pointer position (x, y) against the shape (a step
    // search along the ray); the point and the shape's normal facing the
    // ray's origin. False without a shape or an intersection.
    bool IntersectRay(float x, float y, comms::cVec3& point, comms::cVec3& normal);
    // The same for a ray given by origin and direction (world space).
    bool IntersectRayFrom(const comms::cVec3& origin, const comms::cVec3& direction, comms::cVec3& point,
                          comms::cVec3& normal) const;
};
extern OutlineRecord Outline;

}  // namespace voxel
