/*
 * Polygonises a synthetic box field into a voxel volume and checks the quad meshes built from it.
 * The first test calls the builder directly and walks the polygons it appends, the second goes
 * through the layer export with its temporary volume, and the last gives the builder a volume
 * without surface. Polygons are stored as one flat run of records, a header with the corner count
 * followed by that many corners, so each loop has to step by the count plus one.
 */
#include "retopo/tool/projected_quads.h"
#include "retopo/tool/retopo_room_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "comms/io/polymesh.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"

namespace retopo {
namespace {

using comms::cVec3;

// A box of half size h around the origin, a ramp of 4 lattice units across.
voxel::testing::LatticeField Box(float h) {
    // The largest coordinate measures the distance to a cube, so d is positive inside. On the
    // surface the value is half of 65535; two units further in it is full and two units out it is
    // 0. The lambda copies h, so the field stays usable after Box returns.
    return [=](int32_t x, int32_t y, int32_t z) {
        const float d = h - std::max({std::fabs(float(x)), std::fabs(float(y)), std::fabs(float(z))});
        return uint16_t(std::clamp(d / 4 + 0.5f, 0.0f, 1.0f) * 65535);
    };
}

class ProjectedQuads : public voxel::testing::VoxelScene {};

TEST_F(ProjectedQuads, ABoxGivesQuadsAlongItsCellFaces) {
    voxel::VolumeObject* v = NewVolume();
    voxel::testing::PolygoniseField(*v, -3, 2, Box(10.5f));
    comms::PolyMesh out;
    BuildProjectedQuadMesh(*v, out, "Box", comms::cMat4::Identity.m);
    ASSERT_EQ(out.objects.count, 1);
    EXPECT_STREQ(out.objects[0].Name.c_str(), "Box");
    ASSERT_EQ(out.materials.count, 1);
    EXPECT_STREQ(out.materials[0].Name.c_str(), "Box");
    int polygons = 0, quads = 0, flatQuads = 0;
    for (int a = 0; a < out.polygons.count;) {
        const int n = out.polygons[a].a;
        ASSERT_GE(n, 3);
        ASSERT_LE(n, 9);
        // Makes sure the last corner lies within the array before the loop reads it.
        ASSERT_LE(a + n, out.polygons.count - 1);
        bool top = true, straight = true;
        for (int k = 0; k < n; ++k) {
            const comms::RawPolyRecord& c = out.polygons[a + 1 + k];
            ASSERT_GE(c.a, 0);
            ASSERT_LT(c.a, out.positions.count);
            EXPECT_EQ(c.b, -1);
            EXPECT_EQ(c.c, -1);
            const cVec3 p = out.positions[c.a];
            // The modulo takes the last corner back to the first, so the closing edge is tested
            // too.
            const cVec3 q = out.positions[out.polygons[a + 1 + (k + 1) % n].a];
            top = top && p.z > 9.0f;
            const float dx = std::fabs(q.x - p.x), dy = std::fabs(q.y - p.y);
            // An edge counts as axis-aligned when its smaller step is under a quarter of the
            // larger: 1 by 0.2 passes, 1 by 0.3 does not.
            straight = straight && std::min(dx, dy) < 0.25f * std::max(dx, dy);
        }
        ++polygons;
        if (n == 4) {
            ++quads;
            if (top && straight) ++flatQuads;
        }
        a += n + 1;
    }
    EXPECT_GT(polygons, 20);
    // More than nine polygons in ten must be quads, compared in whole numbers.
    EXPECT_GT(quads * 10, polygons * 9);
    // The top side is a grid of axis-aligned quads.
    EXPECT_GE(flatQuads, 300);  // of the 21 x 21 lattice squares
}

TEST_F(ProjectedQuads, TheLayerExportCleansUpAtHalfResolution) {
    voxel::VolumeObject* v = NewVolume();
    voxel::testing::PolygoniseField(*v, -3, 2, Box(10.5f));
    v->SetTransform(comms::cMat4::Identity);
    comms::PolyMesh out;
    AppendProjectedQuadsOfVolume(*v, "Layer", out);
    EXPECT_EQ(voxel::VolumeList.Count(), 1);  // the temporary volume is gone
    // The source volume is remembered, not the temporary one.
    EXPECT_EQ(LastProjectedVolume, v);
    ASSERT_GT(out.polygons.count, 0);
    int quads = 0;
    for (int a = 0; a < out.polygons.count; a += out.polygons[a].a + 1) {
        ASSERT_EQ(out.polygons[a].a, 4);  // the subdivision leaves quads only
        ++quads;
    }
    EXPECT_GT(quads, 100);
    // Every vertex was used and lies on the box.
    for (int i = 0; i < out.positions.count; ++i) {
        const cVec3 p = out.positions[i];
        // Anywhere on the box's surface the largest absolute coordinate is 10.5, whichever side
        // the point is on; the tolerance allows for the coarser lattice.
        EXPECT_NEAR(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 10.5f, 1.5f) << i;
    }
}

TEST_F(ProjectedQuads, AVolumeWithoutSurfaceAddsItsNamesOnly) {
    voxel::VolumeObject* v = NewVolume();
    comms::PolyMesh out;
    const comms::cMat4 shift = comms::cMat4::Translation(cVec3(1, 2, 3));
    BuildProjectedQuadMesh(*v, out, "Empty", shift.m);
    EXPECT_EQ(out.positions.count, 0);
    EXPECT_EQ(out.polygons.count, 0);
    // The object and material entries are added even though no geometry follows.
    ASSERT_EQ(out.objects.count, 1);
    EXPECT_STREQ(out.objects[0].Name.c_str(), "Empty");
    EXPECT_EQ(out.materials.count, 1);
}

}  // namespace
}  // namespace retopo
