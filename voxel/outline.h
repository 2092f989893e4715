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
    // Rebuilds the outline shape from its points. Not built yet
    // (voxel/pending.cpp): nothing.
    void Refresh();
    // Makes the shape ready for a volume's world-to-volume matrix. Not built
    // yet (voxel/pending.cpp): nothing.
    void PrepareForMatrix(const comms::cMat4& worldToVolume);
    // The pick ray through window point (x, y) against the shape. Not built
    // yet (voxel/pending.cpp): no intersection.
    bool IntersectRay(float x, float y, comms::cVec3& point, comms::cVec3& normal);
};
extern OutlineRecord Outline;

}  // namespace voxel
