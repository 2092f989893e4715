#pragma once
// The cutter of the rectangle cut in surface mode: a tube along the
// rectangle's outline from the front to the back of a box, its vertices
// pulled onto the cut's reference field, closed at the back by a grid over
// the rectangle.

#include "comms/core/math.h"

namespace voxel {

class CsgMesh;

// Window pixels: x, y, width, height.
struct CutterRect {
    float x, y, w, h;
};

// The offset that moves start onto the zero level of the cut's field
// (PickSurfaceFillDistance) along direction: ten steps by the field value;
// zero when the field is already non-negative there or after one step.
comms::cVec3 SnapAlongRay(const comms::cVec3& start, const comms::cVec3& direction);

// Appends the cutter to mesh with coordinates times scale. False, adding
// nothing, when the box is empty in x or y; true otherwise, also when the
// box's screen size is 0 and nothing is added. boxMin/boxMax are world
// points the current projection maps to the screen.
bool BuildRectCutterMesh(CsgMesh& mesh, const CutterRect& rect, const comms::cVec3& boxMin,
                         const comms::cVec3& boxMax, float scale);

}  // namespace voxel
