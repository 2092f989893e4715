/*
 * Checks the small records behind the voxelizer: how a lattice key is rounded, hashed and
 * compared, and how the larger holders start and empty themselves. The key tests use exact
 * numbers, because a changed rounding rule or hash weight would move points to other keys. The
 * holder tests put in a little data, call Release twice and expect empty containers, so releasing
 * must work on filled, emptied and never used records alike.
 */
#include <gtest/gtest.h>

#include "voxel/settings/voxelizer_records.h"

namespace voxel {
namespace {

TEST(LatticeKey, FromPointRoundsHalvesToEven) {
    // Scale 2 gives 2.5, -1.5 and 5, which round to 2, -2 and 5. At scale 1 the tie 2.5 goes to 2,
    // where rounding halves away from zero would give 3.
    const float p[3] = {1.25f, -0.75f, 2.5f};
    struct Case {
        float scale;
        int16_t x, y, z;
    } cases[] = {{2.0f, 2, -2, 5}, {1.0f, 1, -1, 2}, {0.0f, 0, 0, 0}};
    for (const Case& c : cases) {
        const LatticeKey k = LatticeKey::FromPoint(p, c.scale);
        EXPECT_EQ(k.x, c.x) << c.scale;
        EXPECT_EQ(k.y, c.y) << c.scale;
        EXPECT_EQ(k.z, c.z) << c.scale;
        EXPECT_EQ(k.w, 0);
    }
    // NaN and both infinities become 0 and are not clamped to the int16_t limits.
    const float bad[3] = {NAN, INFINITY, -INFINITY};
    const LatticeKey k = LatticeKey::FromPoint(bad, 1.0f);
    EXPECT_EQ(k.x, 0);
    EXPECT_EQ(k.y, 0);
    EXPECT_EQ(k.z, 0);
}

TEST(LatticeKey, HashAndEquals) {
    // The weights are 16 for x, 2^14 for y, 2^24 for z and 1 for w, summed modulo 2^32.
    EXPECT_EQ((LatticeKey{1, 0, 0, 0}.Hash()), 16u);
    EXPECT_EQ((LatticeKey{0, 1, 0, 0}.Hash()), 16384u);
    EXPECT_EQ((LatticeKey{0, 0, 1, 0}.Hash()), 1u << 24);
    EXPECT_EQ((LatticeKey{0, 0, 0, 3}.Hash()), 3u);
    // Negative components are sign-extended and the sum wraps.
    EXPECT_EQ((LatticeKey{-1, 0, 0, 0}.Hash()), 0xFFFFFFF0u);
    EXPECT_EQ((LatticeKey{0, 0, -1, 1}.Hash()), 0xFF000001u);
    EXPECT_TRUE((LatticeKey{1, 2, 3, 4}.Equals(LatticeKey{1, 2, 3, 4})));
    EXPECT_FALSE((LatticeKey{1, 2, 3, 4}.Equals(LatticeKey{1, 2, 3, 5})));
}

TEST(VoxelizerRecords, FreshStateAndRepeatedRelease) {
    MeshVoxelizer v;
    // The box starts inside out, with a huge minimum and a hugely negative maximum.
    EXPECT_EQ(v.box[0], 1e30f);
    EXPECT_EQ(v.box[5], -1e30f);
    for (const DepthEntryTable& t : v.tables) {
        EXPECT_EQ(t.BucketCount(), 1067967u);
        EXPECT_FALSE(t.HasBuckets());
    }
    for (const AxisOutput& o : v.outputs) EXPECT_EQ(o.columns.BucketCount(), 567967u);
    const float t[9] = {0, 0, 0, 4, 0, 0, 0, 4, 0};
    v.AddTriangle(t, t + 3, t + 6);
    v.RasterizeTriangle3Axes(t);
    v.Release();
    v.Release();
    EXPECT_EQ(v.points.NValues, 0);
    EXPECT_FALSE(v.tables[0].HasBuckets());

    StagedMesh staged;
    EXPECT_EQ(staged.mesh, nullptr);
    EXPECT_EQ(staged.table.BucketCount(), 3517u);
    staged.savedPositions.Add(1.0f);
    staged.items.Add(3);
    staged.table.Add(UniKey1(5), 1);
    staged.Release();
    staged.Release();
    EXPECT_EQ(staged.savedPositions.NValues, 0);
    EXPECT_EQ(staged.items.count, 0);
    EXPECT_EQ(staged.table.NodesInUse(), 0);

    SurfaceWeld weld;
    weld.Release();  // never filled
    weld.vertices.Add(comms::cVec3(1, 2, 3));
    weld.byEdge.Add(UniKey2(1, 2), 0);
    weld.Release();
    weld.Release();
    EXPECT_EQ(weld.vertices.NValues, 0);
    EXPECT_EQ(weld.cellIndices.NValues, 0);
    EXPECT_EQ(weld.byEdge.NodesInUse(), 0);

    // The value needs double precision: a float would round it to 1.
    const DVec3 d(1.0000000001, -2.5, 3);
    EXPECT_EQ(d.dimension, 3);
    EXPECT_EQ(d.v[0], 1.0000000001);
    EXPECT_EQ(d.v[1], -2.5);
}

}  // namespace
}  // namespace voxel
