#pragma once
// Small geometric services of the voxel room: the mirror test of a matrix,
// the brush frame orthonormaliser, the program-wide octree of cell-mesh
// boxes, the closest-triangle query over a box tree, walks of the layer tree
// and the table of random rotations. Main thread, except FindClosestTriangle,
// which parallel point jobs call on data nobody changes meanwhile.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "ClassEngine/pool.h"
#include "voxel/extensions/box_tree.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// True when the upper 3 x 3 of the matrix has a negative determinant.
bool IsMirroring(const comms::cMat4& m);

// Makes `first` and `second` an orthonormal pair perpendicular to the unit
// axis; a second vector (nearly) along the axis or the first becomes
// first x axis.
void OrthonormaliseFrame(const comms::cVec3& axis, comms::cVec3& first, comms::cVec3& second);

// ---- the cell box octree

// The head shared by nodes and items: depth (0 the root, -1 an item) and the
// box (world space).
struct CellBoxRecord {
    int32_t depth;
    VolumeBox box;
};

// A node: up to eight children, nodes or items, by octant.
struct CellBoxNode : CellBoxRecord {
    CellBoxRecord* child[8];
};

// The world box of one cell mesh of one instance.
struct CellBoxItem : CellBoxRecord {
    VoxTreeBranch* branch;  // the owning instance's branch and volume
    VolumeObject* volume;
    VoxelCell* cell;
    CellBoxItem* next;  // items chained behind this one in a full octant
};

// One triangle of the cell meshes in world space: its box (grown by 1/32 of
// its extent per axis) as centre and half size, its mesh, and the reference
// (the owning volume's position in the shown-volume list) x 2^20 + (the
// position of the triangle's first corner in the mesh's triangle list).
struct TriangleBox {
    float centre[3];
    float halfSize[3];
    const CellMesh* mesh;
    int32_t reference;
};

// Nodes deeper than this chain a second item in a full octant instead of
// splitting further.
constexpr int kCellBoxChainDepth = 8;

struct CellBoxOctree {
    CellBoxNode root{};
    comms::cVec3 centre{0, 0, 0};  // of the root
    float size = 0;                // of the root; 0 while empty
    uint8_t built = 0;
    int32_t itemCount = 0;
    DynArray<TriangleBox> items;
    // The tree over single triangles built from `items` (surface_ray.h),
    // its node pool and its two root links.
    BoxTreeNode triangleRoot{};
    BlockPool trianglePool;
    int32_t triangleLinks[2] = {0, 0};

    CellBoxOctree() = default;
    CellBoxOctree(const CellBoxOctree&) = delete;
    CellBoxOctree& operator=(const CellBoxOctree&) = delete;
    ~CellBoxOctree();
};

// The one instance, emptied when a voxel operation ends.
extern CellBoxOctree CellBoxes;


// Inserts the item below the node whose centre is c and half size h,
// growing the boxes on the way; returns the record that now holds the item
// (its node, or the item it was chained in front of).
CellBoxRecord* InsertBox(CellBoxNode* node, CellBoxItem* item, float cx, float cy, float cz, float h);

// Frees every node and item below the root (children before their parent,
// chained items before the item they hang on) and empties the item list.
void ClearCellBoxOctree();

// The end of a voxel operation: the cell box octree is emptied and the
// stroke-start vertex copies of every cell mesh of every volume dropped.
void EndVoxelOperation();

// ---- the closest-triangle query

// Squared distance from p to the box lo..hi (0 inside).
inline float PointBoxDistanceSq(const comms::cVec3& p, const comms::cVec3& lo, const comms::cVec3& hi) {
    float d2 = 0;
    for (int a = 0; a < 3; ++a) {
        const float e = p[a] < lo[a] ? lo[a] - p[a] : (p[a] > hi[a] ? p[a] - hi[a] : 0.0f);
        d2 += e * e;
    }
    return d2;
}

// A node of the query's box tree. An inner node has a valid box (minimum
// not above maximum) and up to two children; a leaf has an empty box and
// names a cell (by its position in the cell table of the branch's volume).
struct ClosestPointNode {
    VolumeBox box;
    const ClosestPointNode* children[2];
    VoxTreeBranch* branch;
    int32_t cellIndex;
};

struct ClosestPointResult {
    VoxTreeBranch* branch = nullptr;
    VoxelCell* cell = nullptr;
    int32_t triangle = 0;  // position of its first corner in the triangle list
    float s = 0, t = 0;    // the closest point's triangle parameters
    int32_t reserved[2] = {0, 0};
    float signedDistance = 0;  // from the triangle's plane along its unit normal
    int32_t user = 0;          // left as it is by the query
    float best = 3.4028235e38f;  // the caller starts it at the largest float
};

// Improves r with the triangles of the leaves whose ancestors' boxes hold p
// (inclusive); a triangle counts when it is strictly closer than r.best.
void FindClosestTriangle(const comms::cVec3& p, const ClosestPointNode* node, ClosestPointResult& r);
// The leaf body: the triangles of one cell (by its slot in the cell table
// of the branch's volume), corners through the branch's matrix.
void ClosestTriangleInCell(const comms::cVec3& p, VoxTreeBranch* branch, int32_t cellIndex, ClosestPointResult& r);

// ---- layer tree walks

// Every branch of the subtree (the branch first, then each child's subtree
// in order) stores the inverse of its matrix; a singular matrix leaves the
// branch's inverse as it was.
void UpdateBranchInverses(VoxTreeBranch* branch);

// ---- random rotations

// Eight random rotations, made once per run: columns q, r, s with q a random
// unit vector, r = q x (another random unit vector) normalised, s = q x r.
struct RandomRotation {
    float m[9];  // rows first; the columns are q, r, s
};
const RandomRotation* MakeRandomRotations();

// ---- the paint room's focus box

// Unites the box with the world bounds of the cell meshes of every volume
// of the layer tree, through every branch that shows it.
void UniteVoxelBounds(comms::cBounds& box);
// The world box that frames a volume placed by the matrix: the cells that
// hold matter, or the cell meshes of a volume without inside cells (a
// surface); empty for an empty volume.
comms::cBounds VolumeFrameBox(VolumeObject& volume, const comms::cMat4& toWorld);
// The frame boxes of every shown volume (each instance with its own
// placement) united; empty when nothing is shown.
comms::cBounds ShownVolumesFrameBox();
// The view frames the volume's matter, as an opened model is framed.
void FrameVolume(VolumeObject& volume);

}  // namespace voxel
