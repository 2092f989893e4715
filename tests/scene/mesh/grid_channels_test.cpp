/*
 * Moves texel channels between the tiled grid and flat images and checks the values pixel by
 * pixel. Colour, specular and normal images hold their rows bottom up, while float depth keeps the
 * grid's row order. The tests turn on three texel kinds: covered texels, margin texels that name a
 * source texel, and empty ones; each export or import treats them differently. Layer data lives in
 * per-tile entries that may be absent, so the tests also check when an import creates one. The
 * buffers are shared by the calls within a test, so some checks need them cleared in between.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/tile_jobs.h"
#include "tests/scene/texel_store_fixture.h"

namespace scene {
namespace {

// 32 x 16 texels, two tiles wide.
struct ChannelTest : testing_texels::GridFixture {
    static constexpr int W = 32, H = 16;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0);
    std::vector<float> floats = std::vector<float>(W * H, 0.0f);

    void SetUp() override {
        GridFixture::SetUp();
        ASSERT_TRUE(grid.Init(W, H));
    }
    // Grid row y is image row H - 1 - y: texel (5, 2) is at row 13, index 13 * 32 + 5 = 421.
    uint32_t Flipped(int x, int y) const { return pixels[size_t((H - 1 - y) * W + x)]; }
    uint32_t& FlippedPixel(int x, int y) { return pixels[size_t((H - 1 - y) * W + x)]; }
};

TEST_F(ChannelTest, AnEmptyStoreLeavesTheImagesAlone) {
    Texel(3, 3);  // a tile, every texel empty
    EXPECT_TRUE(grid.ExportDepth(floats.data(), W, H));
    EXPECT_TRUE(grid.ExportLayerDepth(floats.data(), W, H, 0));
    // The buffers started as zeros, so a zero here means that nothing but zero was written.
    for (float f : floats) ASSERT_EQ(f, 0.0f);
    using Export = bool (MicroVertexGrid::*)(uint32_t*, int, int);
    for (Export e : {&MicroVertexGrid::ExportColour, &MicroVertexGrid::ExportColourWithEmissiveAlpha,
                     &MicroVertexGrid::ExportEmissive, &MicroVertexGrid::ExportSpecular,
                     &MicroVertexGrid::ExportSpecularColour}) {
        EXPECT_TRUE((grid.*e)(pixels.data(), W, H));
        for (uint32_t p : pixels) ASSERT_EQ(p, 0u);
    }
    EXPECT_TRUE(grid.ExportLayerColour(pixels.data(), W, H, 0));
    EXPECT_TRUE(grid.ExportLayerSpecular(pixels.data(), W, H, 0, true));
    for (uint32_t p : pixels) ASSERT_EQ(p, 0u);
    EXPECT_TRUE(grid.ExportTangentNormals(pixels.data(), W, H, false));
    // Unlike the exports above, this one fills the pixels that have no covered texel.
    for (uint32_t p : pixels) ASSERT_EQ(p, 0x17171717u);
}

TEST_F(ChannelTest, CompositedValuesGoToFlippedRows) {
    // The specular value 77 is 0x4D, which the specular exports below show as a grey level or as
    // the alpha byte. The top byte of SpecularColour, 0x40, is what the emissive exports show.
    GridTexel& t = Cover(5, 2, 1.5f, 0x80102030u, 77);
    t.SpecularColour = 0x40A0B0C0u;
    Texel(6, 2).State = MarginState(5, 2);
    // Differs from the source texel's colour, so the check below proves that the export reads the
    // margin texel itself and does not follow its source.
    Texel(6, 2).Colour = 0xFF0000FFu;
    ASSERT_TRUE(grid.ExportColour(pixels.data(), W, H));
    EXPECT_EQ(Flipped(5, 2), 0x80102030u);
    EXPECT_EQ(Flipped(6, 2), 0xFF0000FFu);  // margin texels too
    EXPECT_EQ(Flipped(7, 2), 0u);
    ASSERT_TRUE(grid.ExportColourWithEmissiveAlpha(pixels.data(), W, H));
    EXPECT_EQ(Flipped(5, 2), 0x40102030u);
    ASSERT_TRUE(grid.ExportEmissive(pixels.data(), W, H));
    EXPECT_EQ(Flipped(5, 2), 0xFF404040u);
    ASSERT_TRUE(grid.ExportSpecular(pixels.data(), W, H));
    EXPECT_EQ(Flipped(5, 2), 0xFF4D4D4Du);
    ASSERT_TRUE(grid.ExportSpecularColour(pixels.data(), W, H));
    EXPECT_EQ(Flipped(5, 2), 0x4DA0B0C0u);
    ASSERT_TRUE(grid.ExportDepth(floats.data(), W, H));  // depth keeps the stored rows
    EXPECT_EQ(floats[size_t(2 * W + 5)], 1.5f);
}

TEST_F(ChannelTest, TangentNormalsAddBothNormalsInsideTheDisc) {
    Cover(1, 1);  // all four normal bytes 128
    GridTexel& out = Cover(2, 1);
    // The offset from 128 is 127; it is pulled back to 126, which makes x 254 and leaves room for
    // a positive z.
    out.DepthNormalX = 255;  // x = 255: outside the disc
    GridTexel& flip = Cover(3, 1);
    flip.DepthNormalY = 138;
    // Offsets from 128 add up: 10 + 10 gives y = 148, and the flipped green is 256 - 148 = 108.
    flip.MapNormalY = 138;  // y = 148
    ASSERT_TRUE(grid.ExportTangentNormals(pixels.data(), W, H, true));
    // A flat normal has z = sqrt(16384) + 128 = 256, which does not fit a byte and comes out as
    // 255.
    EXPECT_EQ(Flipped(1, 1), 0xFF8080FFu);
    const uint32_t p = Flipped(2, 1);
    EXPECT_EQ((p >> 16) & 0xFF, 2u);   // red 256 - 254
    EXPECT_EQ(p & 0xFF, 150u);         // sqrt(16384 - 126^2) + 128
    EXPECT_EQ((p >> 8) & 0xFF, 128u);  // green flipped: 256 - 128
    EXPECT_EQ((Flipped(3, 1) >> 8) & 0xFF, 108u);
    EXPECT_EQ(Flipped(0, 0), 0x17171717u);
}

TEST_F(ChannelTest, LayerExportsMarkCoveredTexels) {
    Cover(2, 3);
    Cover(3, 3);
    Cover(20, 3);  // a tile without the layer's entry
    Texel(4, 3).State = MarginState(3, 3);
    Sample(3, 3, 1).Depth = -2.0f;
    Sample(4, 3, 1).Specular = 60;
    ASSERT_TRUE(grid.ExportLayerDepth(floats.data(), W, H, 1));
    EXPECT_EQ(floats[size_t(3 * W + 2)], 1e-20f);  // sample depth 0 is never written as 0
    EXPECT_EQ(floats[size_t(3 * W + 3)], -2.0f);
    // Coverage alone decides the mark, so a covered texel whose tile has no entry for the layer
    // gets it too.
    EXPECT_EQ(floats[size_t(3 * W + 20)], 1e-20f);
    EXPECT_EQ(floats[size_t(3 * W + 4)], 0.0f);  // margin texels are not covered

    // The base layer's transparent samples get alpha 1, other layers' stay 0.
    Tile(2, 3)->EntryOf(0)->Texels[3 * 16 + 2].Colour = 0;
    ASSERT_TRUE(grid.ExportLayerColour(pixels.data(), W, H, 0));
    EXPECT_EQ(Flipped(2, 3), 0x01000000u);
    EXPECT_EQ(Flipped(20, 3), 0x01000000u);
    // Without this, the pixels written for layer 0 could still be there when layer 1 is checked.
    pixels.assign(pixels.size(), 0);
    ASSERT_TRUE(grid.ExportLayerColour(pixels.data(), W, H, 1));
    EXPECT_EQ(Flipped(2, 3), 0u);

    ASSERT_TRUE(grid.ExportLayerSpecular(pixels.data(), W, H, 1, true));
    // With the flag set, specular 60 = 0x3C goes to alpha over white; without it, the same value
    // becomes an opaque grey. Margin texels take part here, unlike in the depth export.
    EXPECT_EQ(Flipped(4, 3), 0x3CFFFFFFu);
    ASSERT_TRUE(grid.ExportLayerSpecular(pixels.data(), W, H, 1, false));
    EXPECT_EQ(Flipped(4, 3), 0xFF3C3C3Cu);
    EXPECT_EQ(Flipped(20, 3), 0u);  // no entry: skipped
}

TEST_F(ChannelTest, ImportsCreateEntriesOnlyWherePaintArrives) {
    Cover(2, 2);
    Cover(20, 2);
    // Texel x = 20 is column 4 of the second tile, so its sample index is 2 * 16 + 4 = 36.
    Tile(20, 2)->AddLayerEntry(scene, layers[2])->Texels[2 * 16 + 4].Colour = 0xFF123456u;
    Texel(3, 2).State = MarginState(2, 2);
    // Drops the marks left by the setup, so that the count below holds only what the import
    // changed.
    grid.ChangedTiles.Reset();

    // A fully transparent image: no entry is made, but a tile that holds the
    // layer has the colour of its named texels cleared.
    ASSERT_TRUE(grid.ImportLayerColour(pixels.data(), W, H, 2, false));
    EXPECT_EQ(Tile(2, 2)->EntryOf(2), nullptr);
    EXPECT_EQ(Tile(20, 2)->EntryOf(2)->Texels[2 * 16 + 4].Colour, 0u);
    EXPECT_EQ(grid.ChangedTiles.NodesInUse(), 1);
    EXPECT_EQ(Tile(20, 2)->Changed, 1);

    FlippedPixel(3, 2) = 0x80FFFFFFu;  // a margin texel's pixel
    ASSERT_TRUE(grid.ImportLayerColour(pixels.data(), W, H, 2, false));
    ASSERT_NE(Tile(2, 2)->EntryOf(2), nullptr);
    // The paint lands in the margin texel's own sample, column 3, and not in that of its source,
    // column 2.
    EXPECT_EQ(Tile(2, 2)->EntryOf(2)->Texels[2 * 16 + 3].Colour, 0x80FFFFFFu);
    FlippedPixel(9, 9) = 0xFF00FF00u;  // an empty texel: only with allTexels
    ASSERT_TRUE(grid.ImportLayerColour(pixels.data(), W, H, 2, false));
    EXPECT_EQ(Tile(2, 2)->EntryOf(2)->Texels[9 * 16 + 9].Colour, 0u);
    ASSERT_TRUE(grid.ImportLayerColour(pixels.data(), W, H, 2, true));
    EXPECT_EQ(Tile(2, 2)->EntryOf(2)->Texels[9 * 16 + 9].Colour, 0xFF00FF00u);

    // Specular = green x alpha / 255 where the blue byte asks for an entry.
    FlippedPixel(20, 2) = 0x80006401u;
    // The pixel holds alpha 0x80 = 128 and green 0x64 = 100: 12800 / 255 is 50 in integer
    // division.
    ASSERT_TRUE(grid.ImportLayerSpecular(pixels.data(), W, H, 1));
    EXPECT_EQ(Tile(20, 2)->EntryOf(1)->Texels[2 * 16 + 4].Specular, 100 * 128 / 255);
    // The image still holds 0x80FFFFFF at the margin texel (3, 2) and green at the empty texel (9,
    // 9); neither makes a specular entry.
    EXPECT_EQ(Tile(2, 2)->EntryOf(1), nullptr);
}

TEST_F(ChannelTest, FloatDepthImportSamplesWholeTexels) {
    Cover(0, 0);
    Cover(5, 1);
    std::vector<float> values = {3.0f, 1.0f, 7.0f, 5.0f};  // 2 x 2, row by row
    // The last two arguments are a scale and an offset: values[0] = 3 becomes 3 * 2 + 0.5 = 6.5.
    // The float image need not match the grid's size, as it is resampled.
    ASSERT_TRUE(grid.ImportLayerDepthFromFloats(values.data(), 2, 2, 1, 2.0f, 0.5f));
    const TileLayerEntry* e = Tile(0, 0)->EntryOf(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Texels[0].Depth, 6.5f);  // values[0] exactly
    // In a 2 x 2 image u = 5/32 is 0.3125 columns and v = 1/16 is 0.125 rows, so the blend is 3 -
    // 0.625 + 0.5 + 0 = 2.875.
    EXPECT_FLOAT_EQ(SampleFloatsWrapped(values.data(), 2, 2, 5.0f / 32.0f, 1.0f / 16.0f),
                    3.0f + (1.0f - 3.0f) * 0.3125f + (7.0f - 3.0f) * 0.125f + (5.0f - 1.0f - 7.0f + 3.0f) * 0.3125f * 0.125f);
    // Sample 16 + 5 is column 5 of row 1; its depth is 2 * 2.875 + 0.5 = 6.25.
    EXPECT_FLOAT_EQ(e->Texels[16 + 5].Depth, 2.0f * SampleFloatsWrapped(values.data(), 2, 2, 5.0f / 32.0f, 1.0f / 16.0f) + 0.5f);
    // Wrapping: u = 1 is u = 0, and the last column blends towards the first.
    EXPECT_EQ(SampleFloatsWrapped(values.data(), 2, 2, 1.0f, 0.0f), 3.0f);
    // u = 0.75 is column 1.5, halfway between the last column's 1 and the first column's 3.
    EXPECT_EQ(SampleFloatsWrapped(values.data(), 2, 2, 0.75f, 0.0f), 2.0f);
    // Values that stay within 1e-8 of 0 make no entry.
    const float zero[1] = {0.0f};
    ASSERT_TRUE(grid.ImportLayerDepthFromFloats(zero, 1, 1, 2, 1.0f, 0.0f));
    EXPECT_EQ(Tile(0, 0)->EntryOf(2), nullptr);
}

TEST_F(ChannelTest, ImagesOfAnotherSizeAreRefused) {
    Cover(2, 2, 1.0f, 0xFFFFFFFFu);
    std::vector<uint32_t> small(16, 0xAAAAAAAAu);
    EXPECT_FALSE(grid.ExportColour(small.data(), 4, 4));
    EXPECT_FALSE(grid.ExportTangentNormals(small.data(), 4, 4, false));
    EXPECT_FALSE(grid.ImportLayerColour(small.data(), 4, 4, 0, true));
    // One wrong dimension is enough. The buffer has 16 pixels and the stated size is 128, so the
    // refusal has to come before any pixel is read.
    EXPECT_FALSE(grid.ImportLayerSpecular(small.data(), W, 4, 0));
    EXPECT_FALSE(grid.ImportLayerDepthFromFloats(nullptr, 2, 2, 0, 1.0f, 0.0f));
    EXPECT_FALSE(grid.ImportLayerDepthFromFloats(floats.data(), 0, 2, 0, 1.0f, 0.0f));
    for (uint32_t p : small) EXPECT_EQ(p, 0xAAAAAAAAu);
    // The refused import left the base layer's sample at 0; the white given to Cover is only the
    // composited colour.
    EXPECT_EQ(Tile(2, 2)->Current->Texels[2 * 16 + 2].Colour, 0u);
}

TEST_F(ChannelTest, TilesOutsideTheGridAreLeftOut) {
    // Tiles as a damaged file may name them: the walks skip them.
    for (uint32_t tx : {uint32_t(-1), 2u, 0x7FFFFFFFu}) {
        // The grid has tile columns 0 and 1, so 2 is the first one past the end. The other two are
        // huge as unsigned values, and multiplying them by the tile width of 16 does not fit 32
        // bits.
        MicroVertexTile* t = AllocTile();
        // Every texel is covered and white, so a tile that was not skipped would show up in the
        // images.
        for (GridTexel& x : t->Texels) x.State = kTexelCovered << 28, x.Colour = 0xFFFFFFFFu;
        t->AddLayerEntry(scene, layers[0])->Texels[0].Colour = 0xFFFFFFFFu;
        grid.Tiles.Add(UniKey2(tx, 0), t);
        grid.ChangedTiles.Add(UniKey2(tx, 0), 1);
    }
    EXPECT_TRUE(grid.ExportColour(pixels.data(), W, H));
    EXPECT_TRUE(grid.ExportLayerDepth(floats.data(), W, H, 0));
    EXPECT_TRUE(grid.ImportLayerColour(pixels.data(), W, H, 0, true));
    for (uint32_t p : pixels) ASSERT_EQ(p, 0u);
    for (float f : floats) ASSERT_EQ(f, 0.0f);
    // The same keys are also in ChangedTiles, so the job list is collected from them and each job
    // is run here, on the test's own thread.
    CollectChangedTiles(grid);
    for (int i = 0; i < SharedTileJobs().Tiles.NValues; ++i) TileNormalsJob(i);
    // The job state is shared, and the grid dies with the fixture, so the pointer must not stay
    // behind.
    SharedTileJobs().Grid = nullptr;
}

}  // namespace
}  // namespace scene
