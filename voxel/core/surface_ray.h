#pragma once
// Ray queries on the polygonised surfaces of the shown volumes: the hits of
// a ray through the cell box octree or through the tree of single
// triangles (both in CellBoxes), the choice of the one hit a pick means, and
// the ray pick of a polygon mesh under the cursor.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/extensions/box_tree.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

class VolumeObject;
struct CellBoxRecord;
struct CellMesh;
struct VolumeInstance;
struct VoxelCell;

struct SurfaceRayHit {
    comms::cVec3 position;  // world; the curved patch point when finite, else the flat one
    comms::cVec3 flat;      // the flat barycentric point, world
    comms::cVec3 normal;    // unit interpolated vertex normal (volume space in the octree test)
    float depth = 0;        // along the ray (see the two tests)
    VolumeObject* volume = nullptr;
    const CellMesh* mesh = nullptr;
    int32_t triangle = 0;  // position of the triangle's first index
    float u = 0, v = 0;    // weights of the second and third corner
    int32_t back = 0;      // 1 when the ray meets the triangle from behind
    float mask = 0;        // the corners' masks (freeze / 65535) interpolated
};

// The argument of PickHit: the ray (world; the direction is normalised by
// the pick), its length, and where the chosen hit goes.
struct SurfacePickRay {
    comms::cVec3 origin;
    comms::cVec3 direction;
    float length = 0;
    SurfaceRayHit* result = nullptr;
};

// Instance positions above this do not fit the triangle reference (tag 2
// holds the instance index above bit 20).
constexpr int kMaxRayInstance = 2047;
constexpr int32_t kRayTrianglePositionLimit = 1 << 20;

namespace SurfaceRayIndex {
// The octree test from node: every triangle of every leaf whose box the ray
// meets. depth = dot(direction, position - origin) - length / 2.
void RayQueryNode(const CellBoxRecord* node, const comms::cVec3& origin, const comms::cVec3& direction, float length,
                  DynArray<SurfaceRayHit>& hits);
// Appends one triangle box per triangle of the cell's mesh to CellBoxes'
// items. Refused (nothing added, false) for an instance position above
// kMaxRayInstance; triangles at positions of 2^20 or more are skipped.
bool AddCellTriangles(const VolumeInstance& instance, const VoxelCell& cell);
// Builds the triangle tree from the items and frees them; no items: the
// tree stays as it is.
void BuildTriangleTree();
// True when the triangle tree has children.
bool HasTriangleTree();
// Frees the triangle tree.
void ClearTriangleTree();
// The hit the user means along the ray (options "SnappingMethod2",
// "BakeScanDepthIn", "BakeScanDepthOut"); true when one was stored.
// The brush and primitive picks do not come here: PickVolumeSurfaces
// (voxel/brush/volume_pick.cpp) walks each shown volume's own box levels
// with its maximum depth, freeze and back-face rules and its plane
// estimate, which this index knows nothing of.
bool PickHit(SurfacePickRay ray);
}  // namespace SurfaceRayIndex

// One triangle of one instance's cell mesh against the segment from
// origin - direction * "BakeScanDepthIn" to origin + direction *
// "BakeScanDepthOut"; depth = dot(direction, position - origin).
void RayHitCellTriangle(const VolumeInstance& instance, const CellMesh& mesh, int triangle,
                        const comms::cVec3& origin, const comms::cVec3& direction, DynArray<SurfaceRayHit>& hits);

// The hit PickHit chooses among hits (reordered in place when the options
// ask for the sorted rule); -1 when none.
int ChooseSurfaceHit(DynArray<SurfaceRayHit>& hits, bool nearestBackFacing);

// The cut reference under the pointer (CutReference::PickAtScreen at the
// mouse position).
bool PickCutReferenceUnderPointer(comms::cVec3& point, comms::cVec3& normal);

// The ray under the cursor against the polygons of mesh (fans, strict
// interior): the hit with the smallest dot(point, direction) and the unit
// normal of its fan triangle.
bool PickPolygonMesh(const comms::PolyMesh& mesh, comms::cVec3& point, comms::cVec3& normal);
// The same with a given ray (origin, unit direction).
bool PickPolygonMeshAlongRay(const comms::PolyMesh& mesh, const comms::cVec3& origin, const comms::cVec3& direction,
                             comms::cVec3& point, comms::cVec3& normal);

}  // namespace voxel
