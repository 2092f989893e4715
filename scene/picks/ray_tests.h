#pragma once
// Ray and point tests against triangles and against the faces of the paint
// model: the ray-triangle test of every pick and bake ray, the closest point
// of a triangle, and the depth window of the bake rays.

#include "comms/core/math.h"

namespace scene {

// Miss value of the ray tests: the largest float.
inline constexpr float kRayMiss = 3.4028235e38f;

// Depth window of the bake rays: a hit counts for baking only when its ray
// parameter lies in [-BakeScanDepthIn, BakeScanDepthOut]. 10 each at start;
// the bake depth dialog edits them.
extern float BakeScanDepthIn;
extern float BakeScanDepthOut;

// The ray parameter t of the hit of the ray origin + t direction (direction of
// unit length; t may be negative) with the triangle P0 P1 P2 seen from either
// side, and the weights u of P1 and v of P2 (hit = P0 + u (P1 - P0) + v (P2 -
// P0)); kRayMiss on a miss or for a degenerate triangle. Edges are widened by
// 0.001 so that a ray along a shared edge hits both neighbours. u and v are
// written as soon as they are known, also on some misses.
float RayTriangleIntersect(const comms::cVec3& origin, const comms::cVec3& direction, const comms::cVec3& p0,
                           const comms::cVec3& p1, const comms::cVec3& p2, float& u, float& v);

// The point V0 + s (V1 - V0) + t (V2 - V0) of the triangle nearest to P (s, t
// >= 0, s + t <= 1); s and t are written where given. A degenerate triangle
// gives a point of its edges or corners.
comms::cVec3 ClosestPointOnTriangle(const comms::cVec3& p, const comms::cVec3& v0, const comms::cVec3& v1,
                                    const comms::cVec3& v2, float* s = nullptr, float* t = nullptr);

class PaintScene;

// Triangles count from both sides while set (true at start). A caller that
// wants back faces ignored clears it around its calls and restores it; the
// voxel surface pick reads it too.
extern bool PickBothSides;

// The voxel side's nearest surface point on the ray from point along
// direction: on true point is replaced by the hit. size has no effect. The
// stroke normal that the voxel pick writes keeps its value.
bool RayCastVoxelSurface(comms::cVec3& point, const comms::cVec3& direction, float size);
// Build and free the global box tree of the surface (io/exchange/
// surface_boxes.cpp) that PaintScene::FindClosestSurfacePoint searches while
// it is built: the retopology's parallel snapping passes hold it.
void BuildSurfaceBoxTree();
void FreeSurfaceBoxTree();
// Clears the cached flags of the cells of the vertices displaced during the
// stroke (paint::DabFaceSet.DisplacedVertices) and empties that table.
void ClearDisplacedVertices(PaintScene& scene);

}  // namespace scene
