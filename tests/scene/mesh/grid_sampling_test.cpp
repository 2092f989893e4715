#include <cmath>

#include <gtest/gtest.h>

#include "scene/mesh/micro_vertex_grid.h"
#include "tests/scene/texel_store_fixture.h"

namespace scene {
namespace {

// 64 x 32 texels: texel centres are exact in single precision.
struct SamplingTest : testing_texels::GridFixture {
    void SetUp() override {
        GridFixture::SetUp();
        ASSERT_TRUE(grid.Init(64, 32));
    }
};

TEST_F(SamplingTest, ATexelCentreReadsThatTexelExactly) {
    Cover(5, 7, 0.75f, 0xC0112233u, 40).Freeze = 1234;
    grid.TexelAt(5, 7)->DepthNormalX = 255;
    Cover(6, 7, 9.0f, 0xFFFFFFFFu, 200);  // a neighbour that must not leak in
    TileLayerTexel& s = Sample(5, 7, 1);
    s = TileLayerTexel{-0.5f, 0x80AABBCCu, 0, 17, {0, 0}};
    Sample(6, 7, 1).Colour = 0xFF000000u;

    const float u = U(5), v = V(7);
    GridTexel c{};
    grid.SampleComposite(u, v, &c);
    EXPECT_EQ(c.Depth, 0.75f);
    EXPECT_EQ(c.Colour, 0xC0112233u);
    EXPECT_EQ(c.Specular, 40);
    GridTexel raw{};
    grid.SampleCompositeRaw(u, v, &raw);
    EXPECT_EQ(raw.Colour, 0xC0112233u);
    EXPECT_EQ(grid.SampleDepth(u, v), 0.75f);
    EXPECT_EQ(grid.SampleFreeze(u, v), 1234);
    float n[2];
    grid.SampleDepthNormal(u, v, n);
    EXPECT_EQ(n[0], 1.0f);
    EXPECT_EQ(n[1], 0.0f);
    TileLayerTexel out{};
    grid.SampleUV(u, v, 1, &out, false);
    EXPECT_EQ(out.Depth, -0.5f);
    EXPECT_EQ(out.Colour, 0x80AABBCCu);
    EXPECT_EQ(out.Specular, 17);
    // Whole texels: the texel's corner, not its centre.
    TileLayerTexel covered{};
    grid.SampleLayerCovered(5.0f / 64.0f, 7.0f / 32.0f, 1, &covered);
    EXPECT_EQ(covered.Colour, 0x80AABBCCu);
    EXPECT_EQ(covered.Depth, -0.5f);
}

TEST_F(SamplingTest, TheTextureEdgeWraps) {
    // u = v = 0 lies between texel (0, 0) and the last column and row.
    Cover(0, 0, 4.0f);
    Cover(63, 0, 0.0f);
    Cover(0, 31, 0.0f);
    Cover(63, 31, 8.0f);
    EXPECT_FLOAT_EQ(grid.SampleDepth(0.0f, 0.0f), 3.0f);
    // Whole texels at u = v = 0 are texel (0, 0) itself.
    Sample(0, 0, 0).Depth = 2.0f;
    TileLayerTexel out{};
    grid.SampleLayerCovered(0.0f, 0.0f, 0, &out);
    EXPECT_EQ(out.Depth, 2.0f);
}

TEST_F(SamplingTest, TransparentNeighboursDoNotTintAPaintedTexel) {
    Sample(10, 4, 2).Colour = 0xFFFF0000u;  // opaque red
    Sample(11, 4, 2).Colour = 0x0000FF00u;  // transparent green
    TileLayerTexel out{};
    grid.SampleUV((11.0f) / 64.0f, V(4), 2, &out, false);
    EXPECT_EQ(out.Colour, 0x80FF0000u);  // red 255, alpha 128

    // All four corners missing: zero.
    out = TileLayerTexel{5.0f, 0xFFFFFFFFu, 0, 9, {0, 0}};
    grid.SampleUV(U(40), V(20), 2, &out, false);
    EXPECT_EQ(out.Depth, 0.0f);
    EXPECT_EQ(out.Colour, 0u);
    EXPECT_EQ(out.Specular, 0);
    EXPECT_FALSE(grid.HasLayerDataAt(U(40), V(20), 2, false));
    EXPECT_TRUE(grid.HasLayerDataAt(U(10), V(4), 2, false));
    EXPECT_FALSE(grid.HasLayerDataAt(U(10), V(4), 1, false));
}

TEST_F(SamplingTest, SamplingFromTheSnapshotTakesIt) {
    Sample(3, 3, 0).Depth = 1.0f;
    MicroVertexTile* t = Tile(3, 3);
    EXPECT_TRUE(grid.HasLayerDataAt(U(3), V(3), 0, false));
    EXPECT_FALSE(grid.HasLayerDataAt(U(30), V(3), 0, true));  // no tile there
    TileLayerTexel out{};
    grid.SampleUV(U(3), V(3), 0, &out, true);
    ASSERT_NE(t->StrokeSnapshot, nullptr);
    EXPECT_EQ(out.Depth, 1.0f);
    t->Current->Texels[3 * 16 + 3].Depth = 5.0f;  // painting goes on
    grid.SampleUV(U(3), V(3), 0, &out, true);
    EXPECT_EQ(out.Depth, 1.0f);
    grid.SampleUV(U(3), V(3), 0, &out, false);
    EXPECT_EQ(out.Depth, 5.0f);
}

TEST_F(SamplingTest, OneCoveredCornerFillsTheCell) {
    Cover(20, 10, 2.0f, 0xFF204060u, 90);
    Texel(21, 11);  // empty texels in the cell
    for (float f : {0.0f, 0.3f, 0.99f}) {
        GridTexel c{};
        grid.SampleComposite((20.5f + f) / 64.0f, (10.5f + f) / 32.0f, &c);
        EXPECT_EQ(c.Depth, 2.0f) << f;
        EXPECT_EQ(c.Colour, 0xFF204060u) << f;
        EXPECT_EQ(c.Specular, 90) << f;
    }
    // Without the fill the empty corners weigh in as 0.
    GridTexel raw{};
    grid.SampleCompositeRaw(21.0f / 64.0f, 11.0f / 32.0f, &raw);
    EXPECT_FLOAT_EQ(raw.Depth, 0.5f);
    // The same for covered layer samples.
    Sample(20, 10, 1).Depth = 6.0f;
    TileLayerTexel s{};
    grid.SampleLayerCovered(20.5f / 64.0f, 10.5f / 32.0f, 1, &s);
    EXPECT_EQ(s.Depth, 6.0f);
}

TEST_F(SamplingTest, MarginTexelsReadTheirSources) {
    Cover(40, 20, 3.0f, 0xFF0000FFu, 10);
    Cover(41, 20, 5.0f, 0xFF0000FFu, 30);
    // Four margin texels in another tile, the left two taking texel (40, 20),
    // the right two texel (41, 20).
    for (int y : {1, 2}) {
        Texel(8, y).State = MarginState(40, 20);
        Texel(9, y).State = MarginState(41, 20);
    }
    GridTexel c{};
    grid.SampleComposite(9.0f / 64.0f, 2.0f / 32.0f, &c);
    EXPECT_FLOAT_EQ(c.Depth, 4.0f);
    EXPECT_EQ(c.Colour, 0xFF0000FFu);
    EXPECT_EQ(c.Specular, 20);
    // A source whose tile is missing is a missing corner, filled from the rest.
    Texel(8, 2).State = MarginState(60, 30);
    grid.SampleComposite(9.0f / 64.0f, 2.0f / 32.0f, &c);
    EXPECT_GT(c.Depth, 4.0f);
}

}  // namespace
}  // namespace scene
