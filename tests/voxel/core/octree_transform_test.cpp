/*
 * Checks the tree of bounding boxes over a volume's cells and the conversions between volume,
 * world and instance space. Most tree tests write boxes at level 0 with SetNode, which marks the
 * parent, and then call Update, which carries the unions up to level 5 and uses up the marks.
 * Levels above 0 hold nothing new until Update has run. The rebuild test starts from cell meshes
 * and the octreeRebuild flag instead. The transform tests convert points, vectors and directions
 * in place and compare them with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <climits>

#include "voxel/core/volume.h"

namespace voxel {
namespace {

VolumeBox Box(float x0, float y0, float z0, float x1, float y1, float z1) { return {{x0, y0, z0}, {x1, y1, z1}}; }

void ExpectBox(const VolumeBox* b, const VolumeBox& want, const char* what) {
    // A fatal assertion in a helper leaves only the helper, so a missing node is reported without
    // being dereferenced and the calling test goes on.
    ASSERT_NE(b, nullptr) << what;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->min[i], want.min[i]) << what;
        EXPECT_EQ(b->max[i], want.max[i]) << what;
    }
}

TEST(VolumeOctree, SetNodeMarksTheFloorParent) {
    VolumeOctree o;
    // Halving rounds down: (-1, -2, 3) has the parent (-1, -1, 1). Rounding toward zero would put
    // x = -1 under parent 0.
    o.SetNode(0, -1, -2, 3, Box(0, 0, 0, 1, 1, 1));
    EXPECT_NE(o.levels[0]->parentMarks.Get(KeyOf(-1, -1, 1)), nullptr);
    EXPECT_EQ(o.levels[0]->parentMarks.NodesInUse(), 1);
    // Overwritten, not added.
    o.SetNode(0, -1, -2, 3, Box(2, 2, 2, 3, 3, 3));
    EXPECT_EQ(o.levels[0]->nodes.NodesInUse(), 1);
    ExpectBox(o.levels[0]->nodes.Get(KeyOf(-1, -2, 3)), Box(2, 2, 2, 3, 3, 3), "overwritten");
}

TEST(VolumeOctree, UpdatePropagatesToEveryLevel) {
    VolumeObject v;
    const VolumeBox box = Box(-9, 1, 2, -8, 3, 4);
    v.octree.SetNode(0, -2, 0, 0, box);
    v.octree.SetNode(0, -1, 0, 0, Box(-7, 0, 0, -6, 1, 1));
    v.octree.Update(v);
    // (-2, 0, 0) and (-1, 0, 0) share the parent (-1, 0, 0): one node per
    // level, the union of both boxes.
    const VolumeBox both = Box(-9, 0, 0, -6, 3, 4);
    // The key is the same on every level because -1 halved and rounded down is -1 again.
    for (int level = 1; level < 6; ++level) {
        EXPECT_EQ(v.octree.levels[level]->nodes.NodesInUse(), 1) << level;
        ExpectBox(v.octree.levels[level]->nodes.Get(KeyOf(-1, 0, 0)), both, "union");
    }
    for (int level = 0; level < 6; ++level) EXPECT_EQ(v.octree.levels[level]->parentMarks.NodesInUse(), 0);
}

TEST(VolumeOctree, EmptyChildrenStoreNothingAndKeepTheOldBox) {
    VolumeObject v;
    v.octree.SetNode(0, 4, 4, 4, Box(32, 32, 32, 40, 40, 40));
    v.octree.Update(v);
    v.octree.SetNode(0, 4, 4, 4, VolumeBox::Empty());  // the cell lost its mesh
    v.octree.Update(v);
    // An empty union is not written, so the parent (2, 2, 2) keeps its former box. A box above
    // level 0 can therefore be larger than what its children now hold.
    ExpectBox(v.octree.levels[1]->nodes.Get(KeyOf(2, 2, 2)), Box(32, 32, 32, 40, 40, 40), "kept");
    // A marked parent without children stores nothing and loses its mark.
    v.octree.levels[0]->parentMarks.Replace(KeyOf(50, 50, 50), 1u);
    v.octree.Update(v);
    EXPECT_EQ(v.octree.levels[1]->nodes.Get(KeyOf(50, 50, 50)), nullptr);
    EXPECT_EQ(v.octree.levels[0]->parentMarks.NodesInUse(), 0);
}

TEST(VolumeOctree, RebuildFromMeshesAndExtremeKeys) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(INT_MAX, INT_MIN, 0, true);
    c->EnsureMesh();
    // The two points give the box from (-1, 2, 0) to (1, 5, 3), with the corners mixed from both
    // of them.
    CellVertex a{{1, 2, 3}, {0, 0, 1}, kNoLatticeEdge, 0}, b{{-1, 5, 0}, {0, 0, 1}, kNoLatticeEdge, 0};
    c->mesh->vertices.AddValues(a, 1);
    c->mesh->vertices.AddValues(b, 1);
    const int16_t stamp = c->stamp;
    v.octreeRebuild = 1;
    v.octree.Update(v);  // children of INT_MAX >> 1 wrap instead of overflowing
    EXPECT_EQ(v.octreeRebuild, 0);
    // The subtraction is done in int and may leave the 16-bit range, so the cast wraps it the way
    // the field does: -30000 - 10012 = -40012 becomes 25524.
    EXPECT_EQ(c->stamp, int16_t(stamp - 10012));
    ExpectBox(v.octree.levels[0]->nodes.Get(KeyOf(INT_MAX, INT_MIN, 0)), Box(-1, 2, 0, 1, 5, 3), "level 0");
    // The right shift keeps the sign, so INT_MIN >> 5 is -67108864. With a single cell in the
    // volume its box reaches the top level unchanged.
    ExpectBox(v.octree.levels[5]->nodes.Get(KeyOf(INT_MAX >> 5, INT_MIN >> 5, 0)), Box(-1, 2, 0, 1, 5, 3),
              "level 5");
    v.octree.ClearOctreeLevels();
    // Clearing empties the levels but keeps the six level objects, so they can be indexed straight
    // away.
    EXPECT_EQ(v.octree.levels.Count(), 6);
    EXPECT_EQ(v.octree.levels[0]->nodes.NodesInUse(), 0);
}

// ---------------------------------------------------------------------------

void ExpectNear(const comms::cVec3& a, const comms::cVec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(VolumeTransform, RoundTripsAndVectors) {
    VolumeObject v;
    const comms::cMat4 m = comms::cMat4::RotationAxisAngle(comms::cVec3(1, 2, 3).Normalized(), 37) *
                           comms::cMat4::UniformScaling(2) * comms::cMat4::TranslationXYZ(5, -6, 7);
    ASSERT_TRUE(v.SetTransform(m));
    // Rotation and translation do not change lengths, so only the uniform factor 2 shows up in
    // scale.
    EXPECT_NEAR(v.scale, 2.0f, 1e-5f);

    comms::cVec3 p(3, -1, 12);
    v.VolumeToWorld(p);
    v.WorldToVolume(p);
    ExpectNear(p, comms::cVec3(3, -1, 12), 1e-4f, "point round trip");

    comms::cVec3 zero(0, 0, 0);
    v.WorldVectorToVolume(zero);  // no translation
    ExpectNear(zero, comms::cVec3(0, 0, 0), 0, "vector");
    comms::cVec3 d(0, 0, 3);
    v.WorldDirToVolume(d);
    // The input has length 3 and the placement scales by 2, so a length near 1 shows that the
    // result was normalised.
    EXPECT_NEAR(d.Length(), 1.0f, 0.003f);

    // A singular placement is refused and the old one stays.
    comms::cMat4 flat = comms::cMat4::ScalingXYZ(1, 0, 1);
    EXPECT_FALSE(v.SetTransform(flat));
    // Matrix and scale are both checked, because a refusal halfway through could leave them
    // describing different placements.
    EXPECT_TRUE(v.volumeToWorld.ApproxEqual(m, 0));
    EXPECT_NEAR(v.scale, 2.0f, 1e-5f);
}

TEST(VolumeTransform, InstanceSpaces) {
    VolumeInstance inst;
    inst.transform = comms::cMat4::TranslationXYZ(10, 0, 0) * comms::cMat4::ScalingXYZ(1, 1, 1);
    // The inverse is a field of its own, set here by hand. The two must match: one conversion uses
    // transform, the other uses inverse.
    inst.inverse = comms::cMat4::TranslationXYZ(-10, 0, 0);
    comms::cVec3 p(1, 2, 3);
    inst.InstanceToWorld(p);
    ExpectNear(p, comms::cVec3(11, 2, 3), 0, "to world");
    inst.WorldToInstance(p);
    ExpectNear(p, comms::cVec3(1, 2, 3), 0, "back");
    comms::cVec3 d(0, 4, 0);
    inst.InstanceDirToWorld(d);
    ExpectNear(d, comms::cVec3(0, 1, 0), 0, "exact unit direction");
    comms::cVec3 none(0, 0, 0);
    // A zero vector has no direction, and dividing it by its length would give NaN.
    inst.WorldDirToInstance(none);  // left as it is
    ExpectNear(none, comms::cVec3(0, 0, 0), 0, "zero direction");
    // A projective placement divides by w.
    inst.transform = comms::cMat4::Identity;
    // This makes w equal to 2, so (2, 4, 6) becomes (1, 2, 3). The inverse is not updated to
    // match, so only the forward conversion is valid from here on.
    inst.transform.m[15] = 2;
    comms::cVec3 q(2, 4, 6);
    inst.InstanceToWorld(q);
    ExpectNear(q, comms::cVec3(1, 2, 3), 0, "divided by w");
}

}  // namespace
}  // namespace voxel
