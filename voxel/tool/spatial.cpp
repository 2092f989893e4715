// Mirror test, frame orthonormalisation, the cell box octree, the closest
// triangle query, layer tree walks and the random rotation table.
#include "voxel/tool/spatial.h"

#include <cmath>

#include "comms/widgets/values.h"
#include "scene/file/scene_files.h"
#include "scene/picks/ray_tests.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {

CellBoxOctree CellBoxes;

// Expands the determinant of the upper 3 x 3 along its first row. A scale of (-1, 1, 1) gives -1
// and counts as mirroring, (-1, -1, 1) gives +1 and does not. A singular matrix gives 0 and is not
// mirroring. Translation plays no part.
bool IsMirroring(const comms::cMat4& m) {
    const float det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                      m[2] * (m[4] * m[9] - m[5] * m[8]);
    return det < 0;
}

void OrthonormaliseFrame(const comms::cVec3& axis, comms::cVec3& first, comms::cVec3& second) {
    // Subtracting axis * Dot removes the whole axis component only when the axis has unit length,
    // hence the precondition.
    first -= axis * first.Dot(axis);
    first.Normalize();
    second -= axis * second.Dot(axis);
    // `first` has to be normalised by now, for the same reason. It is already perpendicular to the
    // axis, so this step brings no axis component back into `second`.
    second -= first * second.Dot(first);
    // The length left over shows how independent `second` was. At 0.01 or less its direction is
    // mostly rounding error, so the cross product supplies the perpendicular instead.
    if (second.Length() > 0.01f)
        second.Normalize();
    else
        second = comms::cVec3::Cross(first, axis);
    second.Normalize();
}

// ---------------------------------------------------------------------------
// Cell box octree

namespace {

void FreeRecord(CellBoxRecord* record) {
    if (!record) return;
    // The sign of depth is the only type tag, and it decides which cast is valid. Records have no
    // virtual destructor, so each must be deleted through its concrete type.
    if (record->depth < 0) {
        auto* item = static_cast<CellBoxItem*>(record);
        while (item) {
            CellBoxItem* next = item->next;
            delete item;
            item = next;
        }
        return;
    }
    auto* node = static_cast<CellBoxNode*>(record);
    for (CellBoxRecord*& c : node->child) {
        FreeRecord(c);
        c = nullptr;
    }
    delete node;
}

}  // namespace

CellBoxOctree::~CellBoxOctree() {
    // The root is a member of the octree and not a heap node, so its children are freed one by
    // one; FreeRecord on the root itself would delete it.
    for (CellBoxRecord*& c : root.child) {
        FreeRecord(c);
        c = nullptr;
    }
}

// Descends by the centre of the item's box until a slot is free. The tree takes ownership:
// FreeRecord later deletes the item, so it must come from new, with depth -1 and a null next,
// neither of which is set here.
CellBoxRecord* InsertBox(CellBoxNode* node, CellBoxItem* item, float cx, float cy, float cz, float h) {
    node->box.Grow(item->box);
    const float e[3] = {(item->box.min[0] + item->box.max[0]) * 0.5f, (item->box.min[1] + item->box.max[1]) * 0.5f,
                        (item->box.min[2] + item->box.max[2]) * 0.5f};
    const float c[3] = {cx, cy, cz};
    // One bit per axis, set when the item's centre lies strictly above the node's. With the node
    // at (0, 0, 0), a centre of (1, -2, 3) gives 1 + 0 + 4 = octant 5; a centre exactly on a plane
    // goes to the lower side.
    const int octant = (c[0] < e[0] ? 1 : 0) + (c[1] < e[1] ? 2 : 0) + (c[2] < e[2] ? 4 : 0);
    CellBoxRecord*& slot = node->child[octant];
    if (!slot) {
        slot = item;
        return node;
    }
    h *= 0.5f;
    float child[3];
    // Must use the same comparison as the octant, or the child's centre would not match its slot.
    // With c = 0, h = 16 and e = 5, h becomes 8 and the child's centre 8, covering 0 to 16.
    for (int a = 0; a < 3; ++a) child[a] = c[a] < e[a] ? c[a] + h : c[a] - h;
    if (slot->depth < 0) {
        auto* old = static_cast<CellBoxItem*>(slot);
        // Items with equal centres would never part by splitting, so this limit also ends the
        // recursion. A node at depth 8 still splits, so the deepest nodes have depth 9 and those
        // chain. The newest item becomes the head of the chain.
        if (node->depth > kCellBoxChainDepth) {
            item->next = old;
            slot = item;
            return item;
        }
        auto* split = new CellBoxNode{};
        split->depth = node->depth + 1;
        // The box starts as the new item's and grows by the old one's in the call below. That call
        // finds an empty node and returns at once; if both items share an octant again, the final
        // call splits once more.
        split->box = item->box;
        slot = split;
        InsertBox(split, old, child[0], child[1], child[2], h);
    }
    return InsertBox(static_cast<CellBoxNode*>(slot), item, child[0], child[1], child[2], h);
}

void ClearCellBoxOctree() {
    for (CellBoxRecord*& c : CellBoxes.root.child) {
        FreeRecord(c);
        c = nullptr;
    }
    CellBoxes.items.NValues = 0;
    CellBoxes.itemCount = 0;
    BoxTree::Clear(CellBoxes.triangleRoot, CellBoxes.trianglePool);
}

void EndVoxelOperation() {
    ClearCellBoxOctree();
    // Walks the volume list and not the layer tree, so volumes are reached whether or not a branch
    // shows them. List entries, cell slots and meshes may each be null.
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* volume = VolumeList[i];
        if (!volume) continue;
        VolumeObject::CellTable::Iterator it;
        volume->cells.Begin(it);
        while (VoxelCell** slot = volume->cells.NextValue(it))
            if (*slot && (*slot)->mesh) (*slot)->mesh->baseVertices.Free();
    }
}

// ---------------------------------------------------------------------------
// Closest triangle

namespace {

// Treats p as a row vector, with the translation in m[12] to m[14]. There is no division by w, so
// the matrix has to be affine.
inline comms::cVec3 Through(const comms::cMat4& m, const float* p) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

// Only x and y are looked at, so a leaf's empty box has to be inverted on one of these two axes to
// be recognised.
bool IsLeaf(const VolumeBox& b) { return b.min[0] > b.max[0] || b.min[1] > b.max[1]; }

bool Contains(const VolumeBox& b, const comms::cVec3& p) {
    return p.x >= b.min[0] && p.x <= b.max[0] && p.y >= b.min[1] && p.y <= b.max[1] && p.z >= b.min[2] &&
           p.z <= b.max[2];
}

// True when the world box of the volume box b (its eight corners through m)
// lies at distance best or more from p.
bool FartherThan(const comms::cVec3& p, const VolumeBox& b, const comms::cMat4& m, float best) {
    float lo[3] = {3.4e38f, 3.4e38f, 3.4e38f}, hi[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
    for (int k = 0; k < 8; ++k) {
        const float c[3] = {(k & 1) ? b.max[0] : b.min[0], (k & 2) ? b.max[1] : b.min[1], (k & 4) ? b.max[2] : b.min[2]};
        const comms::cVec3 w = Through(m, c);
        const float v[3] = {w.x, w.y, w.z};
        for (int a = 0; a < 3; ++a) lo[a] = std::fmin(lo[a], v[a]), hi[a] = std::fmax(hi[a], v[a]);
    }
    // The upright box around the eight moved corners encloses the turned volume box, so its
    // distance is never more than the true one. The test may keep a cell needlessly but does not
    // drop one that could win.
    const float d2 = PointBoxDistanceSq(p, comms::cVec3(lo[0], lo[1], lo[2]), comms::cVec3(hi[0], hi[1], hi[2]));
    return d2 >= best * best;
}

}  // namespace

void FindClosestTriangle(const comms::cVec3& p, const ClosestPointNode* node, ClosestPointResult& r) {
    if (!node) return;
    if (!IsLeaf(node->box)) {
        // Prunes by containment, not by distance: triangles under a box that misses p are not
        // seen, however near they are. The boxes must therefore already include the reach of the
        // search.
        if (!Contains(node->box, p)) return;
        // Null children end in the check on entry. Both children share r, so a hit in the first
        // tightens the limit for the second.
        for (const ClosestPointNode* c : node->children) FindClosestTriangle(p, c, r);
        return;
    }
    ClosestTriangleInCell(p, node->branch, node->cellIndex, r);
}

void ClosestTriangleInCell(const comms::cVec3& p, VoxTreeBranch* branch, int32_t cellIndex, ClosestPointResult& r) {
    VolumeObject* volume = branch ? branch->volume : nullptr;
    if (!volume) return;
    VoxelCell* const* slot = volume->cells.EntryAt(cellIndex);
    VoxelCell* cell = slot ? *slot : nullptr;
    const CellMesh* mesh = cell ? cell->mesh : nullptr;
    if (!mesh) return;
    // A cell whose mesh box lies no nearer than the best cannot win either.
    if (r.best < 3.4028235e38f && mesh->bounds.NonEmpty() && FartherThan(p, mesh->bounds, branch->transform, r.best))
        return;
    const int n = mesh->vertices.Count();
    // Rounds down to whole triangles: 7 indices give 6, and the incomplete last triangle is
    // ignored.
    const int corners = mesh->indices.Count() / 3 * 3;
    for (int i = 0; i < corners; i += 3) {
        const int a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        const comms::cVec3 v0 = Through(branch->transform, mesh->vertices[a].position);
        const comms::cVec3 v1 = Through(branch->transform, mesh->vertices[b].position);
        const comms::cVec3 v2 = Through(branch->transform, mesh->vertices[c].position);
        // A triangle whose box lies no nearer than the best cannot win.
        if (r.best < 3.4028235e38f) {
            const comms::cVec3 lo(std::fmin(v0.x, std::fmin(v1.x, v2.x)), std::fmin(v0.y, std::fmin(v1.y, v2.y)),
                                  std::fmin(v0.z, std::fmin(v1.z, v2.z)));
            const comms::cVec3 hi(std::fmax(v0.x, std::fmax(v1.x, v2.x)), std::fmax(v0.y, std::fmax(v1.y, v2.y)),
                                  std::fmax(v0.z, std::fmax(v1.z, v2.z)));
            const float d2 = PointBoxDistanceSq(p, lo, hi);
            if (d2 >= r.best * r.best) continue;
        }
        float s = 0, t = 0;
        const comms::cVec3 q = scene::ClosestPointOnTriangle(p, v0, v1, v2, &s, &t);
        const float d = p.Distance(q);
        // Written as a negation so that a NaN distance is rejected too; ties keep the earlier
        // triangle.
        if (!(d < r.best)) continue;
        comms::cVec3 normal = comms::cVec3::Cross(v1 - v0, v2 - v0);
        normal.Normalize();
        r.best = d;
        r.s = s;
        r.t = t;
        r.reserved[0] = r.reserved[1] = 0;
        // Measured along the normal, so its size can be below r.best when q lies on an edge or
        // corner. With q at the origin, p = (3, 0, 4) and a normal along z, best is 5 and this is
        // 4. A mirroring matrix reverses the winding and with it the sign.
        r.signedDistance = (p - q).Dot(normal);
        r.branch = branch;
        r.cell = cell;
        r.triangle = i;
    }
}

// ---------------------------------------------------------------------------
// Layer tree walks

void UpdateBranchInverses(VoxTreeBranch* branch) {
    if (!branch) return;
    // Inverts into a local so that a failed inversion cannot disturb the stored inverse.
    comms::cMat4 inverse;
    if (comms::cMat4::Invert(branch->transform, inverse)) branch->inverse = inverse;
    for (int i = 0; i < branch->ChildObjects.Count(); ++i) UpdateBranchInverses(branch->ChildObjects[i]);
}

// ---------------------------------------------------------------------------
// Random rotations

const RandomRotation* MakeRandomRotations() {
    static RandomRotation table[8];
    static bool made = false;
    if (made) return table;
    made = true;
    for (RandomRotation& e : table) {
        const comms::cVec3 q = comms::RandomUnitVector();
        comms::cVec3 r;
        // Two parallel unit vectors have a zero cross product, which cannot be normalised, so the
        // second vector is drawn again.
        do {
            r = comms::cVec3::Cross(q, comms::RandomUnitVector());
        } while (r.x == 0 && r.y == 0 && r.z == 0);
        r.Normalize();
        // Taking s as q x r makes the three columns right-handed, so each matrix is a rotation and
        // not a reflection.
        comms::cVec3 s = comms::cVec3::Cross(q, r);
        s.Normalize();
        const comms::cVec3 column[3] = {q, r, s};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) e.m[3 * row + col] = column[col][row];
    }
    return table;
}

// ---------------------------------------------------------------------------
// Focus box

namespace {

void UniteBranch(const VoxTreeBranch* branch, comms::cBounds& box) {
    if (!branch) return;
    if (const VolumeObject* volume = branch->volume) {
        // An instance branch is placed by its own matrix, any other by its volume's, so one volume
        // can add several boxes.
        const comms::cMat4& m = branch->Instance ? branch->transform : volume->volumeToWorld;
        VolumeObject::CellTable::Iterator it;
        volume->cells.Begin(it);
        while (VoxelCell* const* slot = volume->cells.NextValue(it)) {
            const CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
            if (!mesh || mesh->vertices.Count() == 0 || !mesh->bounds.NonEmpty()) continue;
            const VolumeBox& b = mesh->bounds;
            for (int corner = 0; corner < 8; ++corner) {
                const float p[3] = {(corner & 1) ? b.max[0] : b.min[0], (corner & 2) ? b.max[1] : b.min[1],
                                    (corner & 4) ? b.max[2] : b.min[2]};
                box.Extend(Through(m, p));
            }
        }
    }
    for (int i = 0; i < branch->ChildObjects.Count(); ++i) UniteBranch(branch->ChildObjects[i], box);
}

}  // namespace

void UniteVoxelBounds(comms::cBounds& box) { UniteBranch(&VoxLayerTree, box); }

namespace {

// The matter box through a placement: the corners of the cells that hold
// matter.
comms::cBounds MatterBoxThrough(VolumeObject& volume, const comms::cMat4& toWorld) {
    // Stays inverted when no cell is inside; VolumeFrameBox reads that as a sign to turn to the
    // meshes.
    comms::cBounds box = comms::cBounds::Empty();
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!(cell->flags & kCellInside)) return;
        for (int corner = 0; corner < 8; ++corner) {
            // Cells are 8 units wide in volume space: cell (2, 0, -1) spans 16 to 24, 0 to 8 and
            // -8 to 0.
            const float p[3] = {8.0f * float(x + (corner & 1)), 8.0f * float(y + ((corner >> 1) & 1)),
                                8.0f * float(z + ((corner >> 2) & 1))};
            box.Extend(Through(toWorld, p));
        }
    });
    return box;
}

}  // namespace

comms::cBounds VolumeFrameBox(VolumeObject& volume, const comms::cMat4& toWorld) {
    comms::cBounds box = MatterBoxThrough(volume, toWorld);
    if (box.min.x <= box.max.x) return box;
    // A surface volume keeps no inside cells: its meshes give the box, the
    // middles of the cell meshes' boxes grown by half a cell.
    const comms::cVec3 axis(toWorld.m[0], toWorld.m[1], toWorld.m[2]);
    // Half of an 8-unit cell, scaled by the length of the matrix's x axis alone: an axis length of
    // 0.5 grows the box by 2 on every side.
    const float grow = 4.0f * axis.Length();
    bool any = false;
    VolumeObject::CellTable::Iterator it;
    volume.cells.Begin(it);
    while (VoxelCell* const* slot = volume.cells.NextValue(it)) {
        const CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
        if (!mesh || mesh->vertices.Count() == 0) continue;
        const VolumeBox& b = mesh->bounds;
        const float p[3] = {(b.min[0] + b.max[0]) * 0.5f, (b.min[1] + b.max[1]) * 0.5f, (b.min[2] + b.max[2]) * 0.5f};
        box.Extend(Through(toWorld, p));
        any = true;
    }
    // Without any mesh the box has to stay empty, since callers recognise that by min above max.
    if (any) {
        box.min -= comms::cVec3(grow, grow, grow);
        box.max += comms::cVec3(grow, grow, grow);
    }
    return box;
}

comms::cBounds ShownVolumesFrameBox() {
    comms::cBounds box = comms::cBounds::Empty();
    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, false);
    for (const VolumeInstance& e : list) {
        if (!e.volume || e.extra) continue;
        const comms::cBounds b = VolumeFrameBox(*e.volume, e.transform);
        // The corners of an empty box are inverted extremes; extending by them would spoil the
        // union.
        if (b.min.x > b.max.x) continue;
        box.Extend(b.min);
        box.Extend(b.max);
    }
    return box;
}

void FrameVolume(VolumeObject& volume) { scene::FrameWorldBox(VolumeFrameBox(volume, volume.volumeToWorld)); }

}  // namespace voxel
