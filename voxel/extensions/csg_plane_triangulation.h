#pragma once
// A constrained triangulation of a cut triangle's plane, built in about
// n log n steps on the exact integer plane coordinates: the points are put
// in one by one along a space-filling curve (each found by a walk from the
// last, the triangulation kept Delaunay by flips), then every constraint is
// brought in by flipping the edges it crosses.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace voxel {

struct PlaneTriangle {
    int v[3];  // point indices, turning clockwise in (first, second)
};

// Triangulates the triangle (0, 0), (0, side), (side, 0) over the points,
// each constraint an edge of the result. The three corners must be among
// the points. False, with nothing promised of triangles, when the input is
// one this triangulation does not take: a point outside the triangle, two
// points on one position, a point inside a constraint, constraints that
// cross, a missing corner, or a walk or flip count beyond its budget.
bool ConstrainedPlaneTriangulation(std::span<const int64_t> xy, int64_t side,
                                   std::span<const std::pair<int, int>> constraints,
                                   std::vector<PlaneTriangle>& triangles);

}  // namespace voxel
