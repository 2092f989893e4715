// The texel writers of the texture-space raster operations: wrap-around,
// priorities, colour clamping and row order, the normal slot's alpha and the
// vector displacement's world-space sign.
#include "scene/mesh/texture_raster.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

constexpr int W = 8, H = 4;

struct Texel {
    float value;
    uint32_t colour;
};

// One texel written at (x, y) with corner 0's attributes (weights 0, 0).
void Write(scene::RastPN& op, int x, int y, float priority, float value, const float colour[4]) {
    op.TrianglePriority = priority;
    for (int k = 0; k < 3; ++k) {
        op.CornerValue[k] = value;
        for (int q = 0; q < 4; ++q) op.CornerColor[k][q] = colour[q];
    }
    op.OnPixel(x, y, 0.0f, 0.0f, 0.0f);
}

TEST(TextureRaster, TexelRulesOfRastPN) {
    struct Case {
        const char* name;
        int x1, y1;
        float p1, p2;   // priorities of the two writes (p2 < 0: one write only)
        float colour[4];
        int expectIndexX, expectIndexY;  // where the texel lands (float row y)
        float expectValue;               // value left there
        uint32_t expectColour;
    };
    const Case cases[] = {
        {"equal priority: later wins", 1, 1, 2.0f, 2.0f, {10, 20, 30, 40}, 1, 1, 2.0f, 0x281E140Au},
        {"lower priority keeps floats and colours", 1, 1, 5.0f, 1.0f, {10, 20, 30, 40}, 1, 1, 1.0f, 0x281E140Au},
        {"x = W + 2 wraps to 2", W + 2, 0, 0.0f, -1.0f, {1, 2, 3, 4}, 2, 0, 1.0f, 0x04030201u},
        {"x = -1 wraps to W - 1", -1, -1, 0.0f, -1.0f, {1, 2, 3, 4}, W - 1, H - 1, 1.0f, 0x04030201u},
        {"components clamp to 0..255", 3, 2, 0.0f, -1.0f, {300, -5, 128, 255}, 3, 2, 1.0f, 0xFF8000FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values(W * H, -7.0f);
        std::vector<uint32_t> colours(W * H, 0xDEADBEEFu);
        scene::RastPN op;
        op.TexWidth = W;
        op.TexHeight = H;
        op.ValueOut = values.data();
        op.ColorOut = colours.data();
        Write(op, c.x1, c.y1, c.p1, 1.0f, c.colour);
        if (c.p2 >= 0) {
            const float other[4] = {99, 99, 99, 99};
            Write(op, c.x1, c.y1, c.p2, 2.0f, c.p2 >= c.p1 ? c.colour : other);
        }
        const int i = c.expectIndexX + c.expectIndexY * W;
        const int j = c.expectIndexX + (H - 1 - c.expectIndexY) * W;  // colours at the flipped row
        EXPECT_EQ(values[size_t(i)], c.expectValue);
        EXPECT_EQ(colours[size_t(j)], c.expectColour);
        int written = 0;
        for (float v : values) written += v != -7.0f;
        EXPECT_EQ(written, 1);
    }
}

TEST(TextureRaster, NormalSlotAlphaFollowsTheSpecularSwitch) {
    const float colour[4] = {128, 128, 255, 77};
    for (bool keep : {false, true}) {
        ui::opt::PenInterface.SaveSpecInNM = keep;
        std::vector<uint32_t> normals(W * H, 0), grey(W * H, 0);
        scene::RastPN op;
        op.TexWidth = W;
        op.TexHeight = H;
        op.NormalColorOut = normals.data();
        op.SpecGreyOut = grey.data();
        Write(op, 0, 0, 0.0f, 0.0f, colour);
        const size_t j = size_t((H - 1) * W);
        EXPECT_EQ(normals[j] >> 24, keep ? 77u : 255u);
        EXPECT_EQ(grey[j] >> 24, 255u);
        EXPECT_EQ(normals[j] & 0xFFFFFFu, 0xFF8080u);
    }
    ui::opt::PenInterface.SaveSpecInNM = false;
}

TEST(TextureRaster, VectorDisplacementSpaces) {
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 1, 4, 4, [](float, float) { return 3.0f; });
    std::vector<float> x(W * H, 0), y(W * H, 0), z(W * H, 0);
    for (int kind : {scene::RastPN2::WorldSpace, scene::RastPN2::AbsolutePosition}) {
        scene::RastPN2 op(s);
        op.TexWidth = W;
        op.TexHeight = H;
        op.FaceIndex = 0;
        op.SpaceKind = kind;
        op.NormalXOut = x.data();
        op.NormalYOut = y.data();
        op.NormalZOut = z.data();
        // Face parameters (0.625, 0.375): the base layer has no reference
        // points, so the difference is the surface point itself.
        op.OnPixel(1, 2, 0.0f, 0.625f, 0.375f);
        const size_t i = 1 + 2 * W;
        EXPECT_NEAR(x[i], 0.625f, 1e-5f);
        EXPECT_NEAR(y[i], 0.375f, 1e-5f);
        EXPECT_NEAR(z[i], kind == scene::RastPN2::WorldSpace ? -3.0f : 3.0f, 1e-5f);
    }
    // Without an x plane the priority is still taken and nothing is written.
    scene::RastPN2 op(s);
    op.TexWidth = W;
    op.TexHeight = H;
    op.TrianglePriority = 4.0f;
    op.OnPixel(0, 0, 0.0f, 0.5f, 0.5f);
    ASSERT_NE(op.PriorityMap, nullptr);
    EXPECT_EQ(op.PriorityMap[0], 4.0f);
}

TEST(TextureRaster, NothingForATextureWithoutSize) {
    float value = -1.0f;
    scene::RastPN op;
    op.TexWidth = 0;
    op.TexHeight = 4;
    op.ValueOut = &value;
    op.OnPixel(0, 0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(value, -1.0f);
    EXPECT_EQ(op.PriorityMap, nullptr);
}

}  // namespace
