#pragma once
// The clip plane of the symmetry passes and the face callback of the
// parallel face loops over the current dab's faces. A point p with
// (p - plane point) . Normal > 0 lies beyond the plane; the plane point is
// the symmetry centre.

#include "comms/core/math.h"

namespace paint {

struct SymmetryClipPlane {
    bool Active = false;
    comms::cVec3 Normal{1, 0, 0};
    // The normals of the mirror planes in x, y and z.
    comms::cVec3 AxisNormals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    comms::cVec3 BrushCentre{0, 0, 0};  // world
    float BrushRadius = 0;              // world
    float HalfRadius = 0;               // volume units, for the voxel brushes
};
extern SymmetryClipPlane SymmetryClip;

// The face function that the parallel loops over the dab's faces run; null
// when none is set.
extern int (*DabFaceCallback)(int face);

}  // namespace paint
