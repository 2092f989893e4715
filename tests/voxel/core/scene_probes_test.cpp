// Scene-wide probes over the instance list, the occlusion probe and the
// random probe tables.
#include <gtest/gtest.h>

#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/scene_probes.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using testing::FillCells;

// The probes read the global VisibleInstances list, so a test fills a volume, adds it with Show
// and then probes points in scene space.
class SceneProbes : public testing::VoxelScene {
protected:
    // The list outlives a single test, so it is emptied here or the next test would probe these
    // volumes too.
    void TearDown() override {
        VisibleInstances.Free();
        VoxelScene::TearDown();
    }
    static VolumeObject* Solid(uint16_t value) {
        VolumeObject* v = NewVolume();
        FillCells(*v, -2, 1, -2, 1, -2, 1, [value](int32_t, int32_t, int32_t) { return value; });
        return v;
    }
    static void Show(VolumeObject* v, const comms::cVec3& offset = comms::cVec3(0, 0, 0)) {
        VolumeInstance e;
        e.volume = v;
        e.transform = comms::cMat4::Translation(offset);
        // For a pure translation the inverse is the opposite offset; with an offset of 100, scene
        // x = 100 becomes local x = 0.
        e.inverse = comms::cMat4::Translation(-offset);
        VisibleInstances.Add(e);
    }
};

TEST_F(SceneProbes, HiddenAndSurfaceModeVolumes) {
    EXPECT_EQ(ProbeInstancesMax(0, 0, 0, false), 0.0f);
    EXPECT_EQ(ProbeInstancesBlurred(0, 0, 0), 0.0f);
    VolumeObject* hidden = Solid(65535);
    hidden->visible = 0;
    Show(hidden);
    // Skipped by the maximum, counted by the blurred probe, whose factor
    // takes it past the sample range.
    EXPECT_EQ(ProbeInstancesMax(0, 0, 0, false), 0.0f);
    // 65535 * 1.025 = 67173.375, so the result is not clamped to 65535.
    EXPECT_FLOAT_EQ(ProbeInstancesBlurred(0, 0, 0), 67173.375f);

    VolumeObject* surface = Solid(40000);
    surface->surfaceMode = 1;
    Show(surface);
    EXPECT_EQ(ProbeInstancesMax(0, 0, 0, false), 0.0f);  // no linked volume
    VolumeObject* plain = Solid(20000);
    Show(plain, comms::cVec3(100, 0, 0));  // shown 100 units along x
    EXPECT_EQ(ProbeInstancesMax(100, 0, 0, false), 20000.0f);
    // Here the shifted volume is read at local x = -100, outside its filled cells.
    EXPECT_EQ(ProbeInstancesMax(0, 0, 0, false), 0.0f);
}

TEST_F(SceneProbes, GradientPointsIntoTheSolidAndIsZeroWhenFlat) {
    VolumeObject* v = NewVolume();
    FillCells(*v, -2, 1, -2, 1, -2, 1, [](int32_t x, int32_t, int32_t) { return uint16_t(30000 + 1000 * x); });
    Show(v);
    // The samples rise by 1000 per unit along x, yet the expected length is about 1: the gradient
    // is a direction, not a slope.
    const comms::cVec3 g = ProbeInstancesGradient(0, 0, 0, 1);
    EXPECT_NEAR(g.x, 1.0f, 0.01f);
    EXPECT_NEAR(g.y, 0.0f, 0.01f);
    // The ramp has to go first, or its slope would still show in the flat case.
    VisibleInstances.Free();
    Show(Solid(30000));
    const comms::cVec3 flat = ProbeInstancesGradient(0, 0, 0, 1);
    // Exact zeros also rule out a NaN from normalising a zero vector.
    EXPECT_EQ(flat.x, 0.0f);
    EXPECT_EQ(flat.y, 0.0f);
    EXPECT_EQ(flat.z, 0.0f);
}

TEST_F(SceneProbes, OcclusionAndProbeTables) {
    FillProbeDirections();
    // Entries 2k and 2k + 1 are exact opposites, so the 128 entries of each table sum to zero.
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(ProbeOffsets[2 * k + 1], -ProbeOffsets[2 * k]);
        EXPECT_EQ(ProbeDirections[2 * k + 1], -ProbeDirections[2 * k]);
        EXPECT_LE(ProbeOffsets[2 * k].Length(), 1.0001f);
        EXPECT_NEAR(ProbeDirections[2 * k].Length(), 1.0f, 1e-4f);
    }
    VolumeObject v;
    FillCells(v, -2, 1, -2, 1, -2, 1, testing::Ball(0, 0, 0, 6));
    // With a last argument of 0 the result is the neutral 0.5.
    EXPECT_EQ(v.ProbeOcclusion(6, 0, 0, 0), 0.5f);
    EXPECT_EQ(v.ProbeOcclusion(0, 0, 0, 2), 0.5f);  // solid all round
    EXPECT_GT(v.ProbeOcclusion(6, 0, 0, 4), 0.5f);  // on the surface: emptier outside
}

}  // namespace
}  // namespace voxel
