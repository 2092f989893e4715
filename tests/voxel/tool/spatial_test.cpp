/*
 * Checks the voxel tool's geometry helpers on small scenes whose results can be worked out by
 * hand. The first tests cover matrices and frames alone; the next fill the shared octree CellBoxes
 * and check that ending an operation empties it. The rest build volumes cell by cell: a cell's
 * mesh holds vertices and bounds, the volume or a tree branch places them in the world, and the
 * helpers search, frame or unite the result. The octree, the layer tree and the current camera are
 * globals, so tests that touch them start from or return to an empty state.
 */
#include "voxel/tool/spatial.h"

#include <gtest/gtest.h>

#include <cmath>

#include "comms/core/half.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using Spatial = testing::VoxelScene;

// One flipped axis changes handedness, two flips cancel out: the determinant of (-1, -1, 1) is +1,
// so that matrix is no mirror.
TEST(Transforms, MirrorTestAndSingularPlacement) {
    EXPECT_FALSE(IsMirroring(comms::cMat4::RotationAxisAngle(comms::cVec3(1, 1, 0).Normalized(), 70)));
    EXPECT_TRUE(IsMirroring(comms::cMat4::ScalingXYZ(1, -1, 1)));
    EXPECT_FALSE(IsMirroring(comms::cMat4::ScalingXYZ(-1, -1, 1)));
    // Translation does not count.
    EXPECT_FALSE(IsMirroring(comms::cMat4::TranslationXYZ(-3, -4, -5)));

    VolumeObject v;
    ASSERT_TRUE(v.SetTransform(comms::cMat4::RotationAxisAngle(comms::cVec3(0, 0, 1), 30) *
                               comms::cMat4::UniformScaling(2)));
    EXPECT_NEAR(v.scale, 2.0f, 1e-5f);
    // A zero on one axis leaves the matrix without an inverse, so SetTransform has to refuse it
    // before it changes any field. The tolerance of 0 below asks for the very same inverse, not a
    // similar one.
    const comms::cMat4 inverse = v.worldToVolume;
    // A singular matrix keeps the placement, its inverse and scale.
    EXPECT_FALSE(v.SetTransform(comms::cMat4::ScalingXYZ(0, 1, 1)));
    EXPECT_TRUE(v.worldToVolume.ApproxEqual(inverse, 0));
    EXPECT_NEAR(v.scale, 2.0f, 1e-5f);
}

// Both vectors lose their part along the axis, and v also its part along u, before they are scaled
// to length 1. Here u goes from (1, 0, 0.5) to (1, 0, 0), and v from (1, 1, 3) by way of (1, 1, 0)
// to (0, 1, 0).
TEST(Transforms, OrthonormaliseFrame) {
    const comms::cVec3 axis(0, 0, 1);
    comms::cVec3 u(1, 0, 0.5f), v(1, 1, 3);
    OrthonormaliseFrame(axis, u, v);
    EXPECT_NEAR(u.x, 1, 1e-6f);
    EXPECT_NEAR(u.z, 0, 1e-6f);
    EXPECT_NEAR(v.y, 1, 1e-6f);
    EXPECT_NEAR(v.Dot(u), 0, 1e-6f);
    // A second vector along the axis becomes first x axis.
    u.Set(0, 2, 0);
    v.Set(0, 0, 5);
    OrthonormaliseFrame(axis, u, v);
    EXPECT_NEAR(v.x, 1, 1e-6f);
    EXPECT_NEAR(v.y, 0, 1e-6f);
}

// The second call must return the same table, so pointers to it stay valid. The fixed seed makes
// the run repeatable.
TEST(Transforms, RandomRotationsAreMadeOnceAndOrthonormal) {
    comms::RandomSeed(3);
    const RandomRotation* table = MakeRandomRotations();
    EXPECT_EQ(MakeRandomRotations(), table);
    for (int e = 0; e < 8; ++e) {
        const float* m = table[e].m;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // This is the dot product of columns a and b of a 3 x 3 matrix stored row by row.
                // A rotation gives 1 for a column with itself and 0 for two different ones.
                const float dot = m[a] * m[b] + m[3 + a] * m[3 + b] + m[6 + a] * m[6 + b];
                EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f) << e;
            }
    }
}

// ---------------------------------------------------------------------------

CellBoxItem* Item(float x, float y, float z) {
    // A negative depth marks an item as opposed to a node; Deepest relies on the same rule. The
    // box reaches 0.1 to each side of the point, so an item at 6 ends at 6.1.
    auto* item = new CellBoxItem{};
    item->depth = -1;
    item->box = {{x - 0.1f, y - 0.1f, z - 0.1f}, {x + 0.1f, y + 0.1f, z + 0.1f}};
    return item;
}

// The depth is tested before the cast, because only records with a depth of 0 or more are nodes
// with children. Items give -1, and their chains are not followed, so a chain adds no depth.
int Deepest(const CellBoxRecord* r) {
    if (!r || r->depth < 0) return -1;
    int deepest = r->depth;
    for (const CellBoxRecord* c : static_cast<const CellBoxNode*>(r)->child)
        if (const int d = Deepest(c); d > deepest) deepest = d;
    return deepest;
}

// The numbers after the item are the cube's centre and half size, here the origin and 8. Each axis
// sets one bit of the child index when the item lies on the upper side, x being the lowest bit:
// (1, 1, 1) goes to child 7 and (-1, 1, 1) to child 6.
TEST(CellBoxOctreeTest, InsertSplitsOctantsThenChainsBelowDepthEight) {
    CellBoxNode& root = CellBoxes.root;
    root.box = VolumeBox::Empty();
    CellBoxItem* a = Item(1, 1, 1);
    EXPECT_EQ(InsertBox(&root, a, 0, 0, 0, 8), &root);
    EXPECT_EQ(root.child[7], a);
    CellBoxItem* b = Item(-1, 1, 1);
    EXPECT_EQ(InsertBox(&root, b, 0, 0, 0, 8), &root);
    EXPECT_EQ(root.child[6], b);
    // Two items in one octant: a child node takes both.
    CellBoxItem* c = Item(6, 6, 6);
    // Child 7 already holds a, so a node with centre (4, 4, 4) takes its place and both items move
    // into it. The return value is the node that took the item, no longer the root.
    CellBoxRecord* holder = InsertBox(&root, c, 0, 0, 0, 8);
    ASSERT_GE(root.child[7]->depth, 1);
    auto* node = static_cast<CellBoxNode*>(root.child[7]);
    EXPECT_EQ(holder, node);
    EXPECT_EQ(node->child[0], a);  // (1, 1, 1) lies below the centre (4, 4, 4)
    EXPECT_EQ(node->child[7], c);
    EXPECT_FLOAT_EQ(root.box.max[0], 6.1f);
    EXPECT_FLOAT_EQ(root.box.min[0], -1.1f);
    // Items at one point split down to depth 9, then chain.
    CellBoxItem* d = Item(6, 6, 6);
    InsertBox(&root, d, 0, 0, 0, 8);
    CellBoxItem* e = Item(6, 6, 6);
    // At the depth limit there is no further split. The new item becomes the head of the chain,
    // and the call returns that item instead of a node.
    EXPECT_EQ(InsertBox(&root, e, 0, 0, 0, 8), e);
    EXPECT_EQ(e->next, d);
    EXPECT_EQ(d->next, c);
    EXPECT_EQ(Deepest(&root), kCellBoxChainDepth + 1);
    ClearCellBoxOctree();
    for (CellBoxRecord* r : root.child) EXPECT_EQ(r, nullptr);
}

// The octree, the list of triangle boxes and the baseVertices of the mesh last only for one
// operation. The vertices themselves are the result and must stay.
TEST_F(Spatial, EndVoxelOperationClearsTheOctreeAndStrokeCopies) {
    VolumeObject* v = NewVolume();
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    c->EnsureMesh();
    CellVertex p{{0, 0, 0}, {0, 0, 1}, kNoLatticeEdge, 0};
    c->mesh->vertices.AddValues(p, 3);
    c->mesh->baseVertices.AddValues(p, 3);
    InsertBox(&CellBoxes.root, Item(1, 1, 1), 0, 0, 0, 8);
    CellBoxes.items.Add(TriangleBox{{0, 0, 0}, {1, 1, 1}, c->mesh, 0});
    EndVoxelOperation();
    EXPECT_EQ(CellBoxes.root.child[7], nullptr);
    EXPECT_EQ(CellBoxes.items.Count(), 0);
    EXPECT_EQ(c->mesh->baseVertices.Count(), 0);
    EXPECT_EQ(c->mesh->vertices.Count(), 3);
}

// The view frames a volume's matter; a surface volume keeps no inside cells,
// and its meshes give the box instead.
TEST_F(Spatial, FramingASurfaceVolumeLooksAtItsMeshes) {
    using comms::cVec3;
    // The camera is local but is registered through a global pointer, so the pointer is cleared
    // again before the test ends.
    comms::cViewer camera;
    const float viewport[4] = {0, 0, 400, 200};
    camera.SetLookAt(cVec3(0, 0, 100), cVec3(0, 0, 0), 60, viewport, 0.1f, 1000);
    comms::cRender::SetCurrentCamera(&camera);
    VolumeObject* v = NewVolume();
    v->surfaceMode = 1;
    VoxelCell* c = v->GetCell(10, 0, 0, true);
    c->EnsureMesh();
    // The box starts empty and grows by each vertex to (82, 2, 2) - (86, 6, 6). Its middle (84, 4,
    // 4) is the point projected below, which should land at half of the 400 x 200 viewport.
    c->mesh->bounds = VolumeBox::Empty();
    for (const cVec3& p : {cVec3(82, 2, 2), cVec3(86, 6, 6), cVec3(86, 2, 6)}) {
        c->mesh->vertices.Add(CellVertex{{p.x, p.y, p.z}, {0, 0, 1}, kNoLatticeEdge, 0});
        c->mesh->bounds.Grow(&p.x);
    }
    for (int i = 0; i < 3; ++i) c->mesh->indices.Add(uint16_t(i));
    ASSERT_FALSE(c->flags & kCellInside);  // no inside cells
    FrameVolume(*v);
    // The meshes' middle is in the middle of the view, the box not far off.
    const comms::cVec4 s = camera.worldToPixel.TransformPoint(cVec3(84, 4, 4));
    EXPECT_NEAR(s.x / s.w, 200, 1);
    EXPECT_NEAR(s.y / s.w, 100, 1);
    EXPECT_LT((camera.params.eye - cVec3(84, 4, 4)).Length(), 100);
    comms::cRender::SetCurrentCamera(nullptr);
}

// ---------------------------------------------------------------------------

TEST_F(Spatial, ClosestTriangleThroughTheBranchMatrix) {
    // The branch moves the mesh by 10 along x, so the point (11, 1, -3) is (1, 1, -3) to the mesh.
    // Its foot on the triangle is (1, 1, 0), a quarter of the way along each edge of length 4, at
    // a distance of 3.
    VolumeObject* v = NewVolume();
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    c->EnsureMesh();
    const CellVertex corners[3] = {{{0, 0, 0}, {0, 0, 1}, kNoLatticeEdge, 0},
                                   {{4, 0, 0}, {0, 0, 1}, kNoLatticeEdge, 0},
                                   {{0, 4, 0}, {0, 0, 1}, kNoLatticeEdge, 0}};
    c->mesh->vertices.Assign(corners, 3);
    for (uint16_t i : {uint16_t(0), uint16_t(1), uint16_t(2)}) c->mesh->indices.AddValues(i, 1);
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->transform = comms::cMat4::TranslationXYZ(10, 0, 0);
    const int cellIndex = v->cells.GetIndex(KeyOf(0, 0, 0));

    // The search tree is built by hand: the leaf names the branch and the cell, the inner node has
    // only a box and a child. The inner box is in world space and already includes the branch's
    // shift.
    ClosestPointNode leaf{VolumeBox::Empty(), {nullptr, nullptr}, b, cellIndex};
    ClosestPointNode inner{{{9, -1, -5}, {15, 5, 5}}, {&leaf, nullptr}, nullptr, 0};

    ClosestPointResult r;
    r.user = 77;
    FindClosestTriangle(comms::cVec3(11, 1, -3), &inner, r);
    EXPECT_EQ(r.branch, b);
    EXPECT_EQ(r.cell, c);
    EXPECT_EQ(r.triangle, 0);
    EXPECT_NEAR(r.best, 3, 1e-5f);
    EXPECT_NEAR(r.s, 0.25f, 1e-5f);
    EXPECT_NEAR(r.t, 0.25f, 1e-5f);
    EXPECT_NEAR(r.signedDistance, -3, 1e-5f);  // below the face (normal +z)
    EXPECT_EQ(r.user, 77);

    // Outside the root box nothing is found and the result stays.
    ClosestPointResult none;
    // x = 30 lies outside the 9 to 15 of the inner box. The distance keeps its starting value, the
    // largest float, which any real hit would beat.
    FindClosestTriangle(comms::cVec3(30, 1, 0), &inner, none);
    EXPECT_EQ(none.branch, nullptr);
    EXPECT_EQ(none.best, 3.4028235e38f);
    // A farther point does not replace a closer result.
    FindClosestTriangle(comms::cVec3(11, 1, 4.5f), &inner, r);
    EXPECT_NEAR(r.best, 3, 1e-5f);
}

// One call on the parent also updates its children. The branch flat has a zero scale on y and so
// no inverse; it keeps the one it had.
TEST_F(Spatial, BranchInversesFollowTheirMatrices) {
    VoxTreeBranch* a = AddBranch(&VoxLayerTree, nullptr);
    VoxTreeBranch* b = AddBranch(a, nullptr);
    a->transform = comms::cMat4::UniformScaling(4);
    b->transform = comms::cMat4::TranslationXYZ(1, 2, 3);
    const comms::cMat4 keep = comms::cMat4::UniformScaling(7);
    VoxTreeBranch* flat = AddBranch(a, nullptr);
    flat->transform = comms::cMat4::ScalingXYZ(1, 0, 1);
    flat->inverse = keep;
    UpdateBranchInverses(a);
    EXPECT_FLOAT_EQ(a->inverse.m[0], 0.25f);
    EXPECT_FLOAT_EQ(b->inverse.m[13], -2.0f);
    EXPECT_TRUE(flat->inverse.ApproxEqual(keep, 0));
}

// The owner branch shows the volume at its own placement, x from 101 to 102. The copy uses its
// branch matrix instead: a scale of -1 turns x 1 to 2 into -2 to -1 and z 3 to 6 into -6 to -3.
// The group has no volume but must still be entered to reach the copy.
TEST_F(Spatial, FocusBoxCoversEveryBranchOfTheTree) {
    VolumeObject* v = NewVolume();
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    c->EnsureMesh();
    CellVertex p{{1, 2, 3}, {0, 0, 1}, kNoLatticeEdge, 0};
    c->mesh->vertices.AddValues(p, 1);
    c->mesh->bounds = {{1, 2, 3}, {2, 4, 6}};
    v->SetTransform(comms::cMat4::TranslationXYZ(100, 0, 0));
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    VoxTreeBranch* group = AddBranch(&VoxLayerTree, nullptr);
    VoxTreeBranch* copy = AddBranch(group, v, true, false);
    copy->transform = comms::cMat4::UniformScaling(-1);
    (void)owner;
    comms::cBounds box = comms::cBounds::Empty();
    UniteVoxelBounds(box);
    EXPECT_FLOAT_EQ(box.min.x, -2);
    EXPECT_FLOAT_EQ(box.max.x, 102);
    EXPECT_FLOAT_EQ(box.min.z, -6);
    EXPECT_FLOAT_EQ(box.max.z, 6);
}

}  // namespace
}  // namespace voxel
