// The shader tile menu, the small voxel tool commands, the spline profile
// transform and the image loft.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "comms/core/image.h"
#include "comms/io/polymesh.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/data/volume_ops.h"
#include "voxel/render/shader_library.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

std::vector<std::string> MenuKeys(ui::TextMenu& menu) {
    std::vector<std::string> keys;
    if (!menu.DropDown) return keys;
    for (ui::BaseWidget* c : menu.DropDown->Children)
        if (dynamic_cast<ui::TextWidget*>(c) && c->Name.size() > 1 && c->Name[0] == '$') keys.push_back(c->Name.substr(1));
    return keys;
}

class VolumeCommands : public testing::SurfaceScene {
protected:
    void TearDown() override {
        ShaderList.ResetMembers(&ShaderList);
        SurfaceScene::TearDown();
    }
};

TEST_F(VolumeCommands, ShaderMenuOffersDeleteOnlyWithASecondShader) {
    ShaderList.ResetMembers(&ShaderList);
    ShaderList.Add(new ShaderPreviewStrct());
    auto* menu = new ui::TextMenu(1, 0, "ShaderTile");
    FillShaderMenu(menu, 0);
    std::vector<std::string> keys = MenuKeys(*menu);
    ASSERT_EQ(keys.size(), 8u);
    EXPECT_EQ(keys[0], "ConstructNewShader");
    EXPECT_EQ(keys.back(), "Apply_To_Subtree");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string("DeleteShader")), 0);
    const size_t texts = keys.size();
    ShaderList.Add(new ShaderPreviewStrct());
    auto* second = new ui::TextMenu(1, 0, "ShaderTile");
    FillShaderMenu(second, 1);
    keys = MenuKeys(*second);
    EXPECT_EQ(keys.size(), texts + 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string("DeleteShader")), 1);
    delete menu;
    delete second;
}

TEST_F(VolumeCommands, PendingRegionsAreNormalisedAndEmptied) {
    VolumeObject* v = NewSurfaceVolume();
    CurrentVolume = v;
    CellMesh& m = MeshAt(*v, 1, 0, 0);
    Vertex(m, 9, 1, 1, 0, 3, 0);
    v->pendingRegion.Add(PendingRegionEntry{1, 0, 0, 1});
    v->pendingRegion.Add(PendingRegionEntry{5, 5, 5, 1});  // no such cell
    GetVoxelTool().NormalizePendingRegions();
    EXPECT_FLOAT_EQ(m.vertices[0].normal[1], 1.0f);
    EXPECT_EQ(v->pendingRegion.Count(), 0);
    EXPECT_EQ(Dirty(*v, 1, 0, 0), 2u);
}

TEST(SplineProfiles, TransformsOfThePeriod) {
    cMat4 m;
    // The default period keeps the orientation and shrinks by 1/128 about
    // the centroid moved to (0, 0.5, 0).
    ASSERT_TRUE(SplineProfileTransform(cVec3(0, 128, 0), cVec3(10, 20, 30), m));
    cVec3 c(10, 20, 30), up(10, 84, 30), side(74, 20, 30);
    TransformPoint(m, c), TransformPoint(m, up), TransformPoint(m, side);
    EXPECT_NEAR(c.x, 0, 1e-5f);
    EXPECT_NEAR(c.y, 0.5f, 1e-5f);
    EXPECT_NEAR(c.z, 0, 1e-5f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
    EXPECT_NEAR(side.x, 0.5f, 1e-5f);
    // A period along X uses the side axis from Z: X becomes Y, Y becomes -Z.
    ASSERT_TRUE(SplineProfileTransform(cVec3(64, 0, 0), cVec3(0, 0, 0), m));
    cVec3 o(0, 0, 0), x(64, 0, 0), y(0, 64, 0);
    TransformPoint(m, o), TransformPoint(m, x), TransformPoint(m, y);
    EXPECT_NEAR(o.y, 0.5f, 1e-5f);
    EXPECT_NEAR(x.y, 1.5f, 1e-5f);
    EXPECT_NEAR(y.z - o.z, -1.0f, 1e-5f);
    // A period of length 0 is refused.
    EXPECT_FALSE(SplineProfileTransform(cVec3(0, 0, 0), cVec3(1, 2, 3), m));
    EXPECT_EQ(SplineProfileFileName(0x1A2Bu), "zvox_spl_00001A2B.obj");
}

TEST(ImageLoft, BlendsAndTheSlabEnds) {
    // c = 0.5 is linear; 0.9 gives t^(1/9); 0.1 gives t^9.
    struct Case {
        float t, c, w;
    } cases[] = {{0.25f, 0.5f, 0.25f}, {0.5f, 0.9f, std::pow(0.5f, 1.0f / 9)}, {0.5f, 0.1f, std::pow(0.5f, 9.0f)},
                 {0.5f, 1.5f, std::pow(0.5f, 0.01f / 0.99f)}, {0.0f, 0.9f, 0.0f}, {1.0f, 0.1f, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(LoftBlendWeight(c.t, c.c), c.w, 1e-5f) << c.t << " " << c.c;
    // More than one voxel beyond either end: 0; inside the bevel-free slab
    // the first image wins at the far end.
    EXPECT_EQ(LoftSample(0.5f, 0.5f, -1.5f, 10, 0, 0.5f), 0);
    EXPECT_EQ(LoftSample(0.5f, 0.5f, 11.5f, 10, 0, 0.5f), 0);
    EXPECT_EQ(LoftSample(0.5f, -0.5f, 10.05f, 10, 0, 0.5f), uint16_t(std::floor(0.5f * 1024 + 32767.999f)));
    EXPECT_EQ(LoftSample(0.5f, -0.5f, -0.05f, 10, 0, 0.5f), uint16_t(std::floor(-0.5f * 1024 + 32767.999f)));
}

TEST(ImageLoft, ALoftIsNormalisedAndAZeroSizeImageMakesNothing) {
    comms::cImage white, none;
    white.Create(comms::cImage::R8, 16, 16, 1, 1);
    std::memset(white.data, 255, 16 * 16);
    comms::PolyMesh out;
    LoftMeshBetweenImages(none, none, out, 8, 0, 0.5f);
    EXPECT_EQ(out.positions.count, 0);
    LoftMeshBetweenImages(white, white, out, 8, 0, 0.5f);
    ASSERT_GT(out.positions.count, 0);
    for (const cVec3& p : out.positions) {
        // x and z keep the loft's own offsets of one or two voxels.
        EXPECT_GE(p.x, -0.7f);
        EXPECT_LE(p.x, 0.5f);
        EXPECT_GE(p.y, -0.5f);
        EXPECT_LE(p.y, 0.5f);
        EXPECT_GE(p.z, -0.5f);
        EXPECT_LE(p.z, 0.7f);
    }
}

}  // namespace
}  // namespace voxel
