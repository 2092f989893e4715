#pragma once
// The polygoniser of a field's zero level inside a box, by a marching-cubes
// tracker that follows the surface from one seed cell.

#include "comms/core/math.h"

namespace voxel {

class CsgMesh;

// A field over points (positive on one side of its zero level).
using FieldFunction = float (*)(const comms::cVec3& point);

// Polygonises the zero level of f inside the box [boxMin, boxMax] on the
// unit grid given by grid (field space to grid space, row vectors): up to
// 10,000 random seed tries find a grid cell whose corners straddle the
// level, then the tracker walks to the 26 neighbours of every cell that
// placed a new vertex inside the box. The vertices are smoothed over their
// triangles, take two Newton steps onto the level and are multiplied by
// scale into target. Nothing is built when no seed is found (or the grid
// cannot be inverted); always true.
bool BuildFieldSurface(CsgMesh& target, const comms::cMat4& grid, FieldFunction f, const comms::cVec3& boxMin,
                       const comms::cVec3& boxMax, float scale);

}  // namespace voxel
