// The still renderer's pieces that need no GPU: rays per picture, the light
// choice, frame file names, the straightening of premultiplied colour and
// the merge of supersampled tiles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comms/core/image.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/render/progressive_render.h"
#include "voxel/settings/render_params.h"

namespace voxel {
namespace {

// RenderParamsInstance hands out one object that the tests share, so it is reset before each test
// and again after it; otherwise a light or a bit depth set here would reach the next test.
class StillRender : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        RenderParams& r = RenderParamsInstance();
        r.ResetMembers(&r);
    }
    void TearDown() override {
        RenderParams& r = RenderParamsInstance();
        r.ResetMembers(&r);
        VoxelScene::TearDown();
    }
};

TEST_F(StillRender, RaysPerPicture) {
    RenderParams& r = RenderParamsInstance();
    EXPECT_EQ(RaysPerPicture(r, 1, false, 0, false, false), 3000);
    EXPECT_EQ(RaysPerPicture(r, 2, false, 0, false, false), 220);
    // The last flag alone brings the first picture kind from 3000 down to the 220 of the second.
    EXPECT_EQ(RaysPerPicture(r, 1, false, 0, false, true), 220);
    r._32bitRendering = 1;
    EXPECT_EQ(RaysPerPicture(r, 3, false, 0, false, false), 256);
    EXPECT_EQ(RaysPerPicture(r, 1, false, 0, true, false), 100);  // MaxRenederSteps
    // With the third argument set and a fourth of 1 the answer is one ray, although the flag that
    // gave 100 above is still on.
    EXPECT_EQ(RaysPerPicture(r, 1, true, 1, true, false), 1);
}

TEST_F(StillRender, NoLightsGiveOneAndTheTableFollowsThePowers) {
    RenderParams& r = RenderParamsInstance();
    RenderLightSet set;
    // An empty light list still has to yield a usable set: one light of power 1 along the
    // direction passed in, with all 256 table entries pointing at it.
    BuildRenderLights(r, comms::cVec3(0, 0, 1), set);
    ASSERT_EQ(set.count, 1);
    EXPECT_FLOAT_EQ(set.lights[0].power, 1.0f);
    EXPECT_FLOAT_EQ(set.lights[0].direction.z, 1.0f);
    EXPECT_EQ(set.main, 0);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(set.table[k], 0);

    r.AddLight();
    r.AddLight();
    r.Lights[0]->Power = 0.25f;
    r.Lights[1]->Power = 0.75f;
    // Position 0, 0 stands for a light straight along +z, which the direction check below relies
    // on.
    r.Lights[0]->xPos = 0, r.Lights[0]->yPos = 0;
    BuildRenderLights(r, comms::cVec3(0, 0, 1), set);
    ASSERT_EQ(set.count, 2);
    EXPECT_EQ(set.main, 1);
    int first = 0;
    for (int k = 0; k < 256; ++k) first += set.table[k] == 0 ? 1 : 0;
    // The table shares its 256 entries out by power: 0.25 of 256.01 is 64.0025, cut to 64 entries
    // for light 0, and the other 192 go to light 1.
    EXPECT_EQ(first, 64);  // 0.25 * 256.01
    EXPECT_NEAR(set.lights[0].direction.z, 1.0f, 1e-6);
    // The light being edited leads.
    r.LightEditIndex = 0;
    BuildRenderLights(r, comms::cVec3(0, 0, 1), set);
    EXPECT_EQ(set.main, 0);
    r.LightEditIndex = -1;
}

TEST_F(StillRender, FrameFilesAndTheSameSequenceTwice) {
    const std::string f = RenderFrameFile("walk", 7, false, false);
    EXPECT_NE(f.find("RenderedImages/walk"), std::string::npos) << f;
    // The last ten characters are the frame number padded to six digits plus a three-letter
    // extension.
    EXPECT_EQ(f.substr(f.size() - 10), "000007.jpg");
    // f.size() can be reused because these names differ from f only in digits and extension, not
    // in length.
    EXPECT_EQ(RenderFrameFile("walk", 12, false, true).substr(f.size() - 10), "000012.bmp");
    // With both flags set the third argument wins, so the result is tga and not bmp.
    EXPECT_EQ(RenderFrameFile("walk", 0, true, true).substr(f.size() - 10), "000000.tga");

    RenderRandom a, b;
    a.Seed(kFinalRenderSeed);
    b.Seed(kFinalRenderSeed);
    for (int i = 0; i < 100; ++i) {
        const int x = a.Next();
        ASSERT_EQ(x, b.Next());
        ASSERT_TRUE(x >= 0 && x <= 32767);
    }
}

TEST_F(StillRender, AlphaIsUnpremultiplied) {
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 3, 1, 1, 1);
    // Three RGBA pixels with alpha 128, 0 and 100: half covered, empty, and one whose red exceeds
    // its alpha.
    const uint8_t px[12] = {64, 32, 128, 128, 200, 200, 200, 0, 255, 10, 100, 100};
    std::memcpy(image.data, px, 12);
    UnpremultiplyAlpha(image);
    // 64 * 255 / 128 is 127.5, which is cut to 127, not rounded up.
    EXPECT_EQ(image.data[0], 127);  // 64 / (128 / 255)
    EXPECT_EQ(image.data[2], 255);
    EXPECT_EQ(image.data[4], 200) << "no alpha, left as it is";
    // 255 * 255 / 100 would be 650, so the byte must be limited before it is stored.
    EXPECT_EQ(image.data[8], 255) << "capped";
    EXPECT_EQ(image.data[11], 100);
}

TEST_F(StillRender, TwoByTwoTilesMergeWithPassZeroOnTheOddPixels) {
    comms::cImage tiles[4];
    for (int p = 0; p < 4; ++p) {
        tiles[p].Create(comms::cImage::Rgba8, 3, 2, 1, 1);
        for (int i = 0; i < 6; ++i) {
            uint8_t* q = tiles[p].data + i * 4;
            // Each tile pixel carries its pass number in byte 0 and its own index in byte 1, so
            // its origin can be read back from the merged picture.
            q[0] = uint8_t(p), q[1] = uint8_t(i), q[2] = 200, q[3] = 255;
        }
    }
    comms::cImage out;
    ASSERT_TRUE(MergeRenderTiles(tiles, 2, out));
    ASSERT_EQ(out.width, 6);
    ASSERT_EQ(out.height, 4);
    auto at = [&](int x, int y) { return out.data + (y * 6 + x) * 4; };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Tile pixel (x, y) of pass p lands at (2x + 1 - p % 2, 2y + 1 - p / 2); pass 2 at (2,
            // 1), for example, goes to (5, 2).
            const uint8_t* q = at(x * 2 + 1, y * 2 + 1);
            EXPECT_EQ(q[2], 0) << "pass 0, bytes 0 and 2 exchanged back";
            EXPECT_EQ(q[0], 200);
            EXPECT_EQ(q[1], y * 3 + x);
            EXPECT_EQ(at(x * 2, y * 2 + 1)[2], 1);
            EXPECT_EQ(at(x * 2 + 1, y * 2)[2], 2);
            EXPECT_EQ(at(x * 2, y * 2)[2], 3);
        }
    // A missing tile leaves its pixels black; no tile at all, no picture.
    tiles[3].Free();
    // The lambda holds out by reference, so it reads the newly merged picture; (0, 0) belongs to
    // pass 3, whose tile was just freed.
    ASSERT_TRUE(MergeRenderTiles(tiles, 2, out));
    EXPECT_EQ(at(0, 0)[3], 0);
    comms::cImage none[4];
    EXPECT_FALSE(MergeRenderTiles(none, 2, out));
}

}  // namespace
}  // namespace voxel
