// The two-sided relief of pictures: stencils, box grids, colours and bumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "comms/core/image.h"
#include "comms/io/polymesh.h"
#include "tests/support/temp_files.h"
#include "ui/options/texture_files.h"
#include "voxel/tool/tool_services.h"

namespace {

class ImageRelief : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = testing_support::MakeTempDir("relief"); }
    void TearDown() override { testing_support::RemoveTree(dir); }

    // A w x h picture of one colour (0xAABBGGRR), one pixel (0, 0) set apart.
    std::string Save(const char* name, int w, int h, uint32_t colour, uint32_t first) {
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, w, h, 1, 1);
        auto* px = reinterpret_cast<uint32_t*>(image.data);
        std::fill(px, px + w * h, colour);
        px[0] = first;
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(ui::SaveImageFile(image, path.c_str()));
        return path;
    }
    static std::unique_ptr<comms::PolyMesh> Relief(const std::string& colour, const std::string& stencil,
                                                  float basic = 4, float bump = 2) {
        return std::unique_ptr<comms::PolyMesh>(voxel::BuildImageReliefMesh(
            colour.c_str(), "", "", "", stencil.c_str(), stencil.c_str(), basic, bump, 0, 0.5f));
    }
};

TEST_F(ImageRelief, NoPictureOrATinyOneGivesNothing) {
    EXPECT_EQ(Relief("", ""), nullptr);
    EXPECT_EQ(Relief(dir + "/missing.png", ""), nullptr);
    EXPECT_EQ(Relief(Save("tiny.png", 2, 8, 0xFFFFFFFFu, 0xFFFFFFFFu), ""), nullptr);
}

TEST_F(ImageRelief, StencilIsCutOutByItsAlphaOnlyWhenSomePixelIsTransparent) {
    // Black and opaque: the colours say nothing is inside. The same with a
    // single pixel of alpha 253: the stencil turns white and its alpha is
    // the outline, so nearly all of it is inside.
    const auto opaque = Relief("", Save("opaque.png", 8, 8, 0xFF000000u, 0xFF000000u));
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->positions.count, 0);
    const auto cut = Relief("", Save("cut.png", 8, 8, 0xFF000000u, 0xFD000000u));
    ASSERT_NE(cut, nullptr);
    ASSERT_GT(cut->positions.count, 0);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < cut->positions.count; ++i)
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], cut->positions[i][a]), hi[a] = std::max(hi[a], cut->positions[i][a]);
    // Picture units across, the basic thickness through (no bump picture).
    EXPECT_NEAR(hi[0] - lo[0], 8, 1.01f);
    EXPECT_NEAR(hi[2] - lo[2], 8, 1.01f);
    EXPECT_NEAR(hi[1] - lo[1], 4, 1e-4f);
    EXPECT_EQ(cut->vertexColours.count, cut->positions.count);
}

TEST_F(ImageRelief, WithoutStencilAFullBoxColouredFromTopToBottom) {
    // A red top colour picture and no bottom one (grey): the top face is
    // red (0xAARRGGBB as vertex colours), the bottom grey.
    const auto mesh = Relief(Save("red.png", 6, 4, 0xFF0000FFu, 0xFF0000FFu), "", 6, 0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertexColours.count, mesh->positions.count);
    bool top = false, bottom = false;
    for (int i = 0; i < mesh->positions.count; ++i) {
        const comms::cVec3& p = mesh->positions[i];
        EXPECT_LE(std::fabs(p.x), 3.0001f);
        EXPECT_LE(std::fabs(p.z), 2.0001f);
        EXPECT_LE(std::fabs(p.y), 3.0001f);
        const uint32_t c = mesh->vertexColours[i];
        if (p.y > 2.999f) {
            top = true;
            EXPECT_EQ(c, 0xFFFF0000u) << i;
        }
        if (p.y < -2.999f) {
            bottom = true;
            EXPECT_EQ(c, 0xFF808080u) << i;
        }
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(bottom);
    EXPECT_GT(mesh->objects.count, 0);
}

TEST_F(ImageRelief, TheTaperLeansTheWallsFromTheMidPlaneToBothFaces) {
    // A white 8 x 8 square cut out of a clear 16 x 16 stencil, 8 thick (8
    // layers, one per pixel of height). On the straight middle of the left
    // wall the outline at height y lies tan(angle) x |y| further in than on
    // the mid plane; the faces' triangles keep their winding.
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 16, 16, 1, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = image.data + (y * 16 + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = x >= 4 && x < 12 && y >= 4 && y < 12 ? 255 : 0;
        }
    const std::string stencil = dir + "/square.png";
    ASSERT_TRUE(ui::SaveImageFile(image, stencil.c_str()));
    const float degrees = float(std::atan(0.25) * 180 / M_PI);
    for (const float angle : {0.0f, degrees, -degrees}) {
        const std::unique_ptr<comms::PolyMesh> mesh(voxel::BuildImageReliefMesh(
            "", "", "", "", stencil.c_str(), stencil.c_str(), 8, 0, angle, 0.5f));
        ASSERT_NE(mesh, nullptr);
        const float slope = std::tan(angle * float(M_PI) / 180);
        std::map<int, float> leftmost;  // by height in 1/1000
        for (int i = 0; i < mesh->positions.count; ++i) {
            const comms::cVec3& p = mesh->positions[i];
            if (std::fabs(p.z) > 1) continue;
            const int key = int(std::lround(p.y * 1000));
            const auto at = leftmost.find(key);
            if (at == leftmost.end() || p.x < at->second) leftmost[key] = p.x;
        }
        ASSERT_EQ(leftmost.size(), 9u) << angle;
        ASSERT_EQ(leftmost.count(0), 1u);
        for (const auto& [key, x] : leftmost)
            EXPECT_NEAR(x - leftmost[0], slope * std::fabs(float(key) / 1000), 1e-3f) << angle << " at " << key;
        for (const float face : {-4.0f, 4.0f}) {
            int positive = 0, negative = 0;
            for (int i = 0; i < mesh->polygons.count; i += mesh->polygons[i].a + 1) {
                const int n = mesh->polygons[i].a;
                if (n != 3) continue;
                comms::cVec3 c[3];
                bool onFace = true;
                for (int k = 0; k < 3; ++k) {
                    c[k] = mesh->positions[mesh->polygons[i + 1 + k].a];
                    onFace = onFace && std::fabs(c[k].y - face) < 1e-4f;
                }
                if (!onFace) continue;
                const float area = (c[1].x - c[0].x) * (c[2].z - c[0].z) - (c[2].x - c[0].x) * (c[1].z - c[0].z);
                (area > 0 ? positive : negative) += std::fabs(area) > 1e-9f;
            }
            EXPECT_GT(positive + negative, 0) << angle;
            EXPECT_EQ(std::min(positive, negative), 0) << angle << " face " << face;
        }
    }
}

}  // namespace
