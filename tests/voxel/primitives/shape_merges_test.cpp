// The sphere and box merges of the script commands: closed unit meshes, and
// matter added or cut where the placement puts them.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "comms/io/polymesh.h"
#include "tests/support/poly_mesh_checks.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/tool/command_services.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

TEST(UnitSphere, IsClosedOfRadiusOneAndDenserWithMoreSubdivisions) {
    comms::PolyMesh a, b;
    BuildUnitSphereMesh(a, 1);
    BuildUnitSphereMesh(b, 6);
    EXPECT_TRUE(testing_support::IsClosedPolyMesh(a));
    EXPECT_TRUE(testing_support::IsClosedPolyMesh(b));
    EXPECT_GT(b.positions.count, a.positions.count);
    // Every vertex has to lie on the unit sphere, because the placement matrix alone gives the
    // merged sphere its size.
    for (int i = 0; i < b.positions.count; ++i) ASSERT_NEAR(b.positions[i].Length(), 1, 1e-4);
}

class ShapeMerges : public testing::VoxelScene {};

// A point counts as matter once its interpolated sample reaches 32768. The point is given in the
// volume's own space, which the tests can treat as world space because their volumes are placed
// with the identity.
bool Inside(VolumeObject* v, float x, float y, float z) { return v->SampleTrilinear(x, y, z, false) >= 32768.0f; }

// Scales the unit shape first and moves it afterwards. With half size 2 and centre 6, x = 1 goes
// to 1 * 2 + 6 = 8; in the other order the centre would be scaled too, giving 14.
cMat4 Placement(cVec3 centre, cVec3 half) {
    return cMat4::Scaling(half) * cMat4::Translation(centre);
}

TEST_F(ShapeMerges, BoxesAddAndCutAndASphereAddsWhereTheyArePlaced) {
    VolumeObject* v = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target")->volume;
    MergeBoxIntoVolume(v, 22, 12, 12, Placement({0, 0, 0}, {10, 5, 5}), false);
    EXPECT_TRUE(Inside(v, 8, 0, 0));
    EXPECT_TRUE(Inside(v, -8, 3, -3));
    EXPECT_FALSE(Inside(v, 12, 0, 0));
    EXPECT_FALSE(Inside(v, 0, 7, 0));
    // The cut spans 4 to 8 on x, so the box's other half must stay filled.
    MergeBoxIntoVolume(v, 6, 6, 6, Placement({6, 0, 0}, {2, 2, 2}), true);
    EXPECT_FALSE(Inside(v, 6, 0, 0));
    EXPECT_TRUE(Inside(v, -6, 0, 0));
    // This sphere spans 14 to 26 on y, clear of the box that ends at 5, so matter found there
    // comes from the sphere alone.
    MergeSphereIntoVolume(v, 6, Placement({0, 20, 0}, {6, 6, 6}));
    EXPECT_TRUE(Inside(v, 0, 20, 0));
    EXPECT_TRUE(Inside(v, 0, 24, 0));
    EXPECT_FALSE(Inside(v, 0, 27, 0));
    // Nothing happens for a missing volume or a radius that is no size.
    MergeSphereIntoVolume(nullptr, 6, cMat4::Identity);
    MergeSphereIntoVolume(v, -1, Placement({0, -20, 0}, {6, 6, 6}));
    EXPECT_FALSE(Inside(v, 0, -20, 0));
}

TEST_F(ShapeMerges, TheSphereShapeStampsWhereItsPlacerPutsIt) {
    VolumeObject* v = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target")->volume;
    SpherePrim s;
    EXPECT_EQ(s.GetMemberMask(), 1);  // no detail row outside surface mode
    s.SP.SP.Pos = cVec3(5, 0, 0);
    s.SP.SP.Radius = 4;
    // The radius was written straight into the field, so the change is reported by hand before the
    // arrow's tip is checked.
    EXPECT_TRUE(s.OnMemberChanged(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(s.SP.arrows[0]->TipOffset, 6);
    s.MergeIntoVolume(v, 0);
    EXPECT_TRUE(Inside(v, 5, 0, 0));
    EXPECT_FALSE(Inside(v, -5, 0, 0));
    // Cutting with radius 2 inside the added radius 4 leaves a shell, and the point 3.3 from the
    // centre lies within it.
    s.SP.SP.Radius = 2;
    s.MergeIntoVolume(v, 1);
    EXPECT_FALSE(Inside(v, 5, 0, 0));
    EXPECT_TRUE(Inside(v, 5, 3.3f, 0));
}

}  // namespace
}  // namespace voxel
