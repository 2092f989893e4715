#pragma once
// Geometric tests of the surface engine: has a cell-mesh triangle moved
// since the edit's reference copy, does it lie in the brush dabs, do two
// triangles cut through each other, and how large a solid angle a triangle
// covers seen from a point. None allocates; all work in single precision,
// and the intersection tests take neither roots nor divisions.

#include <cstdint>

#include "comms/core/math.h"
#include "voxel/surface/edit_mesh.h"

namespace voxel {

// TriangleChanged and TriangleInDabRegion, the two tests of the builds, are
// declared with the working mesh (edit_mesh.h).

// Whether two triangles in one plane (normal n) overlap: 1 or 0.
int CoplanarTrianglesOverlap(const float n[3], const float a0[3], const float a1[3], const float a2[3],
                             const float b0[3], const float b1[3], const float b2[3]);

// Whether two triangles intersect (interval-overlap test without
// divisions; touching counts, coplanar triangles by their overlap): 1 or 0.
int TrianglesIntersect(const float a0[3], const float a1[3], const float a2[3], const float b0[3],
                       const float b1[3], const float b2[3]);

// The same test where touching is harmless: any corner closer than 1e-7 to
// the other triangle's plane makes the answer 0, so triangles that share a
// vertex, touch or lie in one plane never intersect. On a hit sides[i]
// receives 1 when corner i of the first triangle lies in front of the second
// triangle's plane, else 0.
int TouchFreeTrianglesIntersect(const float a0[3], const float a1[3], const float a2[3], const float b0[3],
                                const float b1[3], const float b2[3], int sides[3]);

// TouchFreeTrianglesIntersect on the vertex records of two working-mesh
// triangles (a, b, c) and (d, e, f). On a hit a, b and c get needsRepair and
// each sideAbove (in front of the second triangle's plane) or sideBelow
// (behind it or on it); the second triangle's corners are not marked.
int SurfaceTrianglesIntersect(VertexId a, VertexId b, VertexId c, VertexId d, VertexId e, VertexId f,
                              SurfaceEditMesh& mesh);

// The solid angle (steradians, 0 .. 2 pi) under which the triangle a, b, c
// is seen from p, without regard to its orientation.
float TriangleSolidAngle(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& b,
                         const comms::cVec3& c);

}  // namespace voxel
