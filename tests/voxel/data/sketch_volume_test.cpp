// Sketch to volume: a disc painted on one reference plane becomes a slab
// through the reach of the box, the bevel and pre-smoothing switches reach
// the fill, and planes without a picture contribute nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/pens/reference_painters.h"
#include "paint/transform/still_image.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

constexpr int kSize = 32;

class SketchVolume : public VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        for (int i = 0; i < 3; ++i) {
            paint::StillImage& p = paint::SImg()[i];
            p.TextureID = -1;
            p.Visible = false;
        }
        // The Z plane: a disc of radius 8 pixels in a 32 x 32 picture, one
        // pixel one world unit, centred on (12, 12, 12).
        std::vector<uint32_t> pixels(kSize * kSize, 0xFF000000u);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (std::hypot(x - 16.0f, y - 16.0f) < 8.0f) pixels[y * kSize + x] = 0xFFFFFFFFu;
        paint::SetReferencePainterPixels(2, kSize, kSize, std::move(pixels));
        paint::StillImage& z = paint::SImg()[2];
        z.TextureID = 7;
        z.Visible = true;
        z.Center.Set(12, 12, 12);
        z.VisibleSizeX = z.VisibleSizeY = kSize;
    }
    void TearDown() override {
        // The painted picture goes with the slot, as the panel's clear does.
        for (int i = 0; i < 3; ++i) paint::SImg()[i].TextureID = -1, paint::ClearPicture(i);
        VoxelScene::TearDown();
    }
    static bool Inside(VolumeObject& v, float x, float y, float z) {
        return v.SampleTrilinear(x, y, z, false) >= 32768.0f;
    }
    static std::vector<float> Line(VolumeObject& v) {
        std::vector<float> out;
        for (float x = 0; x <= 24; x += 0.5f) out.push_back(v.SampleTrilinear(x, 12, 12, false));
        return out;
    }
};

TEST_F(SketchVolume, OnePlaneGivesAnExtrusion) {
    VolumeObject* v = NewVolume();
    VolumeObject::BuildFromSketches(*v, 0, 0.0f);
    ASSERT_GT(v->cells.NodesInUse(), 0);
    for (float depth : {-6.0f, 0.0f, 6.0f}) {
        EXPECT_TRUE(Inside(*v, 12, 12, 12 + depth)) << depth;
        EXPECT_TRUE(Inside(*v, 17, 12, 12 + depth)) << depth;
        EXPECT_FALSE(Inside(*v, 12 + 11, 12, 12 + depth)) << depth;
        EXPECT_FALSE(Inside(*v, 12, 12 - 11, 12 + depth)) << depth;
    }
    // The box reaches 8 past the plane, rounded out to whole cells.
    EXPECT_FALSE(Inside(*v, 12, 12, 12 + 30));
}

TEST_F(SketchVolume, BevelAndSmoothingSwitches) {
    VolumeObject* hard = NewVolume();
    VolumeObject::BuildFromSketches(*hard, SketchPreSmoothSteps, 0.0f);
    // Bevel off passes softness 0 whatever "SketchSoftness" holds.
    VolumeObject* applied = NewVolume();
    CurrentVolume = applied;
    SketchBevel = false;
    SketchSoftness = 0.5f;
    GetVoxelTool().ApplySketch();
    EXPECT_EQ(Line(*applied), Line(*hard));
    // Bevel on passes "SketchSoftness" + 1.
    VolumeObject* soft = NewVolume();
    VolumeObject::BuildFromSketches(*soft, SketchPreSmoothSteps, 1.5f);
    VolumeObject* bevelled = NewVolume();
    CurrentVolume = bevelled;
    SketchBevel = true;
    GetVoxelTool().ApplySketch();
    EXPECT_EQ(Line(*bevelled), Line(*soft));
    EXPECT_NE(Line(*soft), Line(*hard));
    SketchBevel = false;
    SketchSoftness = 0;
    // No pre-smoothing leaves the distance field as it was built.
    VolumeObject* raw = NewVolume();
    VolumeObject::BuildFromSketches(*raw, 0, 0.0f);
    VolumeObject* smoothed = NewVolume();
    VolumeObject::BuildFromSketches(*smoothed, 4, 0.0f);
    EXPECT_NE(Line(*raw), Line(*smoothed));
    // Without a current volume the command does nothing.
    CurrentVolume = nullptr;
    GetVoxelTool().ApplySketch();
}

TEST_F(SketchVolume, PlanesWithoutPictureContributeNothing) {
    struct Case {
        const char* what;
        int slot;
        int texture;
        bool visible;
    } cases[] = {
        {"hidden plane", 2, 7, false},
        {"plane without texture", 2, -1, true},
        {"picture that cannot be read", 0, 9, true},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) paint::SImg()[i].Visible = false;
        paint::SImg()[c.slot].TextureID = c.texture;
        paint::SImg()[c.slot].Visible = c.visible;
        VolumeObject* v = NewVolume();
        VolumeObject::BuildFromSketches(*v, 6, 0.0f);
        EXPECT_EQ(v->cells.NodesInUse(), 0) << c.what;
        paint::SImg()[c.slot].TextureID = c.slot == 2 ? 7 : -1;
    }
}

}  // namespace
}  // namespace voxel::testing
