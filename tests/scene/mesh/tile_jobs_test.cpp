#include "scene/mesh/tile_jobs.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/threader.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "tests/scene/texel_store_fixture.h"

namespace scene {
namespace {

// A 64 x 32 store whose tile (0, 0) is covered with texels of size 1.
struct NormalsTest : testing_texels::GridFixture {
    void SetUp() override {
        GridFixture::SetUp();
        ASSERT_TRUE(grid.Init(64, 32));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) Cover(x, y);
        tile = Tile(0, 0);
    }
    void TearDown() override { SharedTileJobs().Grid = nullptr; }
    void Run(int tx = 0, int ty = 0) {
        grid.ChangedTiles.Reset();
        grid.ChangedTiles.Replace(UniKey2(uint32_t(tx), uint32_t(ty)), 1);
        CollectChangedTiles(grid);
        TileNormalsJob(0);
    }
    // A visible normal-map layer with the same colour at every texel.
    OneLayerInfo* NormalMap(int id, uint32_t colour, float weight = 1.0f) {
        OneLayerInfo* l = AddLayer(id);
        l->ColorOp = 26;
        l->DepthTransparency = weight;
        TileLayerEntry* e = tile->AddLayerEntry(scene, l);
        for (TileLayerTexel& s : e->Texels) s.Colour = colour;
        return l;
    }
    GridTexel& At(int x, int y) { return tile->Texels[y * 16 + x]; }
    MicroVertexTile* tile = nullptr;
};

TEST_F(NormalsTest, AFlatTileIsFlatUpToItsBorder) {
    for (GridTexel& t : tile->Texels) t.Depth = 3.0f, t.DepthNormalX = t.DepthNormalY = 7;
    Run();
    for (const GridTexel& t : tile->Texels) {
        ASSERT_EQ(t.DepthNormalX, 128);
        ASSERT_EQ(t.DepthNormalY, 128);
        ASSERT_EQ(t.MapNormalX, 128);
    }
}

TEST_F(NormalsTest, AMissingNeighbourDoublesTheSlope) {
    // A constant slope along x; the tile's left and right neighbours are
    // missing (the tiles at x = 48..63 and 16..31 do not exist).
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) At(x, y).Depth = 0.01f * float(x);
    Run();
    const int inside = At(8, 8).DepthNormalX;
    EXPECT_GT(inside, 128);
    for (int x : {0, 1, 14, 15}) EXPECT_EQ(At(x, 8).DepthNormalX, inside) << x;
    EXPECT_EQ(At(8, 0).DepthNormalY, 128);
    // n = normalise(a w, b v, v w), v = sx (0.5 + 0.5), w = sy (0.5 + 0.5).
    const float v = 8.0f / 64.0f, w = 8.0f / 32.0f, a = 0.02f;
    const float nx = a * w / std::sqrt(a * w * a * w + v * w * v * w);
    EXPECT_EQ(inside, int(128.0f + 127.0f * nx));
}

TEST_F(NormalsTest, NormalMapLayersAddUpToFifteen) {
    // Opposed layers of equal weight cancel.
    NormalMap(3, 0xFFFF8000u);  // red 255, green 128
    NormalMap(4, 0xFF018000u);  // red 1
    Run();
    EXPECT_EQ(At(4, 4).MapNormalX, 128);
    EXPECT_EQ(At(4, 4).MapNormalY, 128);

    // One more layer: X -= (red - 128) * weight, Y += (green - 128) * weight.
    NormalMap(5, 0x00A0B000u, 0.5f);  // red 160, green 176, alpha 0: it counts
    Run();
    EXPECT_EQ(At(4, 4).MapNormalX, 128 - 16);
    EXPECT_EQ(At(4, 4).MapNormalY, 128 + 24);

    // A sample of colour exactly 0 is skipped; a hidden layer too.
    NormalMap(6, 0)->Visible = true;
    NormalMap(7, 0xFF00FF00u)->Visible = false;
    Run();
    EXPECT_EQ(At(4, 4).MapNormalX, 128 - 16);

    // Beyond the disc of radius 126 the sum is pulled back.
    tile->EntryOf(5)->Layer->DepthTransparency = 10.0f;
    Run();
    const int dx = At(4, 4).MapNormalX - 128, dy = At(4, 4).MapNormalY - 128;
    EXPECT_LE(dx * dx + dy * dy, 126 * 126);
    EXPECT_LT(dx, 0);
    tile->EntryOf(5)->Layer->DepthTransparency = 0.5f;

    // Layers 8.. up to fifteen in all count; the sixteenth is ignored.
    for (int id = 8; id < 19; ++id) NormalMap(id, 0xFF808000u);  // neutral: 15 in all
    NormalMap(19, 0xFFFF8000u);                                  // the sixteenth
    Run();
    EXPECT_EQ(At(4, 4).MapNormalX, 128 - 16);
}

TEST_F(NormalsTest, KindsAndDegenerateTexels) {
    // Empty texels get a flat map normal; margin texels keep their depth
    // normal but take the map normal; a zero length gives a flat depth normal.
    NormalMap(3, 0xFF608000u);  // red 96
    GridTexel& empty = At(1, 1);
    empty.State = 0;
    empty.MapNormalX = 3;
    empty.DepthNormalX = 9;
    GridTexel& margin = At(2, 2);
    margin.State = MarginState(3, 3);
    margin.DepthNormalX = 40;
    GridTexel& degenerate = At(5, 5);
    At(4, 5).LengthU = 0.0f;  // a neighbour without size along u
    degenerate.DepthNormalX = 1;
    for (int x = 4; x < 7; ++x) At(x, 5).Depth = float(x);
    Run();
    EXPECT_EQ(empty.MapNormalX, 128);
    EXPECT_EQ(empty.DepthNormalX, 9);
    EXPECT_EQ(margin.MapNormalX, 128 + 32);
    EXPECT_EQ(margin.DepthNormalX, 40);
    EXPECT_EQ(degenerate.DepthNormalX, 128);
    EXPECT_EQ(degenerate.DepthNormalY, 128);
    EXPECT_EQ(degenerate.MapNormalX, 128 + 32);
}

TEST_F(NormalsTest, NeighboursComeFromTheNextTileAcrossTheEdge) {
    // Tile (3, 0) holds x = 48..63: x = -1 wraps to 63.
    for (int y = 0; y < 16; ++y) Cover(63, y, -1.0f);
    Run();
    EXPECT_GT(At(0, 4).DepthNormalX, 128);  // the depth rises from x = 63 to x = 0
    EXPECT_EQ(At(1, 4).DepthNormalX, 128);
    // A listed tile that does not exist is skipped.
    Run(2, 1);
    EXPECT_EQ(At(0, 4).MapNormalX, 128);
}

TEST_F(NormalsTest, TheJobsRunOverTheWholeListOnTheWorkers) {
    // Every tile of the store, covered, with a slope; the parallel run gives
    // the normals of the serial one.
    // The slope is layer 0's depth, so that compositing gives it back.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const float depth = 0.05f * float(x * x % 17) + 0.02f * float(y);
            Cover(x, y, depth);
            Sample(x, y, 0).Depth = depth;
        }
    grid.MarkAllChanged();
    CollectChangedTiles(grid);
    ASSERT_EQ(SharedTileJobs().Tiles.NValues, 8);
    for (int i = 0; i < 8; ++i) CompositeTileJob(i), TileNormalsJob(i);
    EXPECT_FLOAT_EQ(grid.TexelAt(5, 3)->Depth, 0.05f * float(25 % 17) + 0.06f);
    std::vector<uint8_t> serial;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) serial.push_back(grid.TexelAt(x, y)->DepthNormalX), grid.TexelAt(x, y)->DepthNormalX = 0;
    const int saved = app::WorkerCount;
    app::WorkerCount = 4;
    RunTileJobs(CompositeTileJob);
    RunTileJobs(TileNormalsJob);
    app::WorkerCount = saved;
    size_t i = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(grid.TexelAt(x, y)->DepthNormalX, serial[i++]) << x << " " << y;
}

}  // namespace
}  // namespace scene
