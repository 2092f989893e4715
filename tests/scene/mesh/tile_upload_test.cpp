// The update pass of a texel store: which tiles go out, in batches of 64,
// the bytes of the three staging pictures, the margin texels filled through
// their seam links, and the dirty-face update handing a store to the pass.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/scene/texel_store_fixture.h"

namespace {

using scene::GridTexel;

// Keeps a copy of every picture made into a texture, with the render target
// it was made for, and the textures alive.
class UploadRenderer : public render_testing::RecordingRenderer {
public:
    struct Picture {
        std::vector<uint8_t> bytes;
        int target;
    };
    std::vector<Picture> pictures;
    std::set<int> live;
    int target = -1;
    int deletedUnknown = 0;

    int CreateTextureFromImage(const comms::cImage* image) override {
        Picture p;
        p.bytes.assign(image->data, image->data + size_t(image->width) * image->height * 4);
        p.target = target;
        pictures.push_back(std::move(p));
        const int t = AddTexture(image->width, image->height);
        live.insert(t);
        return t;
    }
    int CreateTexture(int w, int h, int f, bool cube, int reserved) override {
        const int t = RecordingRenderer::CreateTexture(w, h, f, cube, reserved);
        live.insert(t);
        return t;
    }
    void DeleteTexture(int t) override {
        if (!live.erase(t)) ++deletedUnknown;
    }
    void SetRenderTargets(const int* t, int n, int, const int*) override { target = n > 0 ? t[0] : -1; }

    // Pixel (x, y) of a picture.
    const uint8_t* Pixel(size_t picture, int x, int y) const { return &pictures[picture].bytes[size_t(y * 128 + x) * 4]; }
};

struct UploadTest : testing_texels::GridFixture {
    UploadRenderer renderer;

    void SetUp() override {
        GridFixture::SetUp();
        // A store of 16 x 5 tiles with textures.
        ASSERT_TRUE(grid.Init(256, 80));
        grid.Rebuilt = false;
    }
    // The textures go while the renderer is there.
    void TearDown() override {
        for (int* t : {&grid.ColourTexture, &grid.NormalTexture, &grid.SpecularTexture}) {
            scene::ReleaseTexture(*t);
            *t = -1;
        }
        scene.RenderTargets.ResetMembers(&scene.RenderTargets);
        EXPECT_TRUE(renderer.live.empty());
    }

    // Tile (tx, ty) with a changed state, in the changed set.
    scene::MicroVertexTile* Changed(int tx, int ty, uint8_t state = 1) {
        scene::MicroVertexTile* t = Tile(tx * 16, ty * 16);
        t->Changed = state;
        grid.ChangedTiles.Replace(UniKey2(uint32_t(tx), uint32_t(ty)), 1);
        return t;
    }
};

TEST_F(UploadTest, SixtyFiveTilesGoOutAsTwoBatchesIntoAllThreeTextures) {
    for (int i = 0; i < 65; ++i) Changed(i % 16, i / 16);
    grid.UploadChangedTiles();
    // Two batches, each drawn into the relief, colour and specular texture.
    ASSERT_EQ(renderer.pictures.size(), 6u);
    const int order[3] = {grid.NormalTexture, grid.ColourTexture, grid.SpecularTexture};
    for (int p = 0; p < 6; ++p) EXPECT_EQ(renderer.pictures[size_t(p)].target, order[p % 3]);
    EXPECT_EQ(grid.ChangedTiles.NodesInUse(), 0);
    int uploaded = 0;
    grid.ForEachTile([&](int, int, scene::MicroVertexTile* t) {
        uploaded += t->UploadPending;
        EXPECT_EQ(t->Changed, 0);
    });
    EXPECT_EQ(uploaded, 65);
    // The staging pictures are made once and deleted after each pass.
    EXPECT_EQ(renderer.live.size(), 3u);
    EXPECT_EQ(renderer.deletedUnknown, 0);
}

TEST_F(UploadTest, CleanTilesAreDroppedAndUploadOnlyTilesRedrawTheReliefAlone) {
    Changed(0, 0, 0);  // clean, no full refresh: dropped
    grid.UploadChangedTiles();
    EXPECT_TRUE(renderer.pictures.empty());
    EXPECT_EQ(grid.ChangedTiles.NodesInUse(), 0);

    Changed(1, 0, 2);  // upload only: no compositing, one pass
    grid.UploadChangedTiles();
    ASSERT_EQ(renderer.pictures.size(), 1u);
    EXPECT_EQ(renderer.pictures[0].target, grid.NormalTexture);

    // After a build every listed tile goes out, changed or not.
    renderer.pictures.clear();
    Changed(2, 0, 0);
    grid.Rebuilt = true;
    grid.UploadChangedTiles();
    EXPECT_EQ(renderer.pictures.size(), 1u);
    EXPECT_FALSE(grid.Rebuilt);
}

TEST_F(UploadTest, StagingPicturesHoldTheTexelsInTheirSlots) {
    Changed(0, 0);
    Changed(3, 1);
    // A margin texel (its depth normal stays through the normal job) in the
    // second slot, row 2, column 5, with paint of layer 0 to composite.
    GridTexel& a = Texel(3 * 16 + 5, 16 + 2);
    a.State = scene::kTexelMargin << 28;
    a.Freeze = 0xAB00;
    a.DepthNormalX = 150, a.DepthNormalY = 100;
    Sample(3 * 16 + 5, 16 + 2, 0).Colour = 0xFF112233u;
    Sample(3 * 16 + 5, 16 + 2, 0).Specular = 0xC7;
    GridTexel& b = Texel(0, 0);  // first slot: relief (255, 255)
    b.DepthNormalX = b.DepthNormalY = 255;

    grid.UploadChangedTiles();
    ASSERT_EQ(renderer.pictures.size(), 3u);
    // The changed set's order: tile (0, 0) in slot 0, (3, 1) in slot 1. The
    // composited values go out byte by byte.
    const uint8_t* relief = renderer.Pixel(0, 16 + 5, 2);
    EXPECT_EQ(relief[0], 150);
    EXPECT_EQ(relief[1], 100);
    EXPECT_EQ(relief[2], 0xAB);
    EXPECT_EQ(relief[3], uint8_t(a.Specular));
    const uint8_t* colour = renderer.Pixel(1, 16 + 5, 2);
    EXPECT_EQ(a.Colour & 0xFFFFFFu, 0x112233u);
    const uint8_t expectColour[4] = {0x11, 0x22, 0x33, uint8_t(a.Colour >> 24)};
    const uint8_t* specular = renderer.Pixel(2, 16 + 5, 2);
    const uint32_t s = a.SpecularColour;
    const uint8_t expectSpecular[4] = {uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s), uint8_t(s >> 24)};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(colour[k], expectColour[k]) << k;
        EXPECT_EQ(specular[k], expectSpecular[k]) << k;
    }
    // (255, 255) pulled back onto the circle of radius 126 around 128.
    const uint8_t* clamped = renderer.Pixel(0, 0, 0);
    EXPECT_EQ(clamped[0], 217);
    EXPECT_EQ(clamped[1], 217);
    // An untouched texel: flat relief.
    EXPECT_EQ(renderer.Pixel(0, 1, 0)[0], 128);
}

TEST_F(UploadTest, TilesAreDrawnUpsideDownOntoTheirTexels) {
    comms::cViewer camera;
    comms::cRender::SetCurrentCamera(&camera);
    Changed(2, 0, 2);  // the first tile row: drawn from y = H with height -16
    grid.UploadChangedTiles();
    comms::cRender::SetCurrentCamera(nullptr);
    ASSERT_FALSE(renderer.draws.empty());
    const render_testing::RecordedDraw& d = renderer.draws.back();
    ASSERT_EQ(d.shader, comms::RenderSystem::GetScreenShader("rt_copy"));
    ASSERT_GE(d.vertexCount, 4);
    // On the texture (rows from v = 0 up) the tile covers x 32..48 and rows
    // 0..16; row 0 takes the slot's first picture row.
    for (int i = 0; i < d.vertexCount; ++i) {
        const auto& v = d.Vertex<comms::BatchVertex>(i);
        EXPECT_TRUE(v.x == 32.0f || v.x == 48.0f) << v.x;
        EXPECT_TRUE(v.y == 0.0f || v.y == 16.0f) << v.y;
        EXPECT_FLOAT_EQ(v.u0, v.x == 32.0f ? 0.0f : 0.125f);
        EXPECT_FLOAT_EQ(v.v0, v.y == 0.0f ? 0.0f : 0.125f);
    }
}

TEST_F(UploadTest, MarginTexelsTakeTheirSourcesThroughTheSeamLinks) {
    // Source (20, 3) in tile (1, 0), margin (40, 3) in tile (2, 0), with a
    // quarter turn between the two sides; upload only, so that no normal job
    // recomputes the source's depth normal.
    Changed(1, 0, 2);
    Tile(40, 3);
    GridTexel& source = Cover(20, 3, 0.5f, 0xFF102030u, 9);
    source.DepthNormalX = 128 + 60;
    source.DepthNormalY = 128;
    source.Freeze = 77;
    Sample(20, 3, 0).Colour = 0xFF405060u;
    Sample(40, 3, 0);  // the margin tile holds the layer
    scene::GridLink link{40, 3, 20, 3, {0, 1, 0, -1, 0, 0, 0, 0, 1}};
    grid.TileAt(1, 0)->SourceLinks.Add(link);

    grid.UploadChangedTiles();
    const GridTexel* margin = grid.TexelAt(40, 3);
    EXPECT_EQ(margin->Colour, 0xFF102030u);
    EXPECT_EQ(margin->Depth, 0.5f);
    EXPECT_EQ(margin->Freeze, 77);
    EXPECT_EQ(margin->DepthNormalX, 128);
    EXPECT_NEAR(margin->DepthNormalY, 128 + 60, 1);
    EXPECT_EQ(Sample(40, 3, 0).Colour, 0xFF405060u);
    // The margin's tile went out too, in the second slot (relief only).
    ASSERT_EQ(renderer.pictures.size(), 1u);
    EXPECT_EQ(renderer.Pixel(0, 16 + 8, 3)[0], 128);
    EXPECT_NEAR(renderer.Pixel(0, 16 + 8, 3)[1], 188, 1);
}

TEST_F(UploadTest, NormalMapLayersTurnTheirColoursAcrossTheSeam) {
    layers[0]->ColorOp = 26;
    Changed(1, 0);
    Cover(20, 3);
    Sample(20, 3, 0).Colour = 0x00FF8080u;  // (-127, 0, 0): red 255
    Sample(40, 3, 0);
    scene::GridLink link{40, 3, 20, 3, {0, 1, 0, -1, 0, 0, 0, 0, 1}};
    grid.TileAt(1, 0)->SourceLinks.Add(link);
    grid.UploadChangedTiles();
    EXPECT_EQ(Sample(20, 3, 0).Colour >> 24, 0xFFu);  // written back opaque
    // (-1, 0, 0) turned to (0, -1, 0): red 128, green 1, blue 128.
    EXPECT_EQ(Sample(40, 3, 0).Colour, 0xFF800180u);
}

// After a build, or a bake of layers that are not the current one, a margin
// texel shows what its source across the seam shows on every layer, even
// when no tile was to be composited and its own tile held no sample of the
// layer: the normal map's relief, the composited colour and the depth
// normal, each turned into the margin's side by the link's quarter turn.
TEST_F(UploadTest, AfterABuildMarginTexelsShowTheirSourcesOnEveryLayer) {
    layers[1]->ColorOp = 26;  // a normal map under the current layer 0
    GridTexel& source = Cover(20, 3, 0.5f, 0xFF306090u);
    source.DepthNormalX = 128 + 40;
    source.DepthNormalY = 128;
    Sample(20, 3, 1).Colour = 0xFFC08080u;  // tilted to (-64, 0, 110)
    Texel(40, 3).State = scene::MarginState(20, 3);
    ASSERT_EQ(grid.TileAt(2, 0)->EntryOf(1), nullptr);
    grid.TileAt(1, 0)->SourceLinks.Add(scene::GridLink{40, 3, 20, 3, {0, 1, 0, -1, 0, 0, 0, 0, 1}});
    // Built and clean: nothing to composite.
    Changed(1, 0, 0);
    Changed(2, 0, 0);
    grid.Rebuilt = true;

    grid.UploadChangedTiles();
    const GridTexel* margin = grid.TexelAt(40, 3);
    // (-64, 0) turned to (0, -64): the relief leans along v.
    EXPECT_EQ(margin->MapNormalX, 128);
    EXPECT_NEAR(margin->MapNormalY, 128 - 64, 2);
    EXPECT_NEAR(Sample(40, 3, 1).Colour & 0xFF00u, 0x4000u, 0x200u);
    EXPECT_EQ(margin->Colour, 0xFF306090u);
    EXPECT_EQ(margin->Depth, 0.5f);
    EXPECT_EQ(margin->DepthNormalX, 128);
    EXPECT_NEAR(margin->DepthNormalY, 128 + 40, 1);
}

// A margin texel whose tile has no sample of the painted layer (a tile of
// margins only) keeps the painted colour when its tile is composited again
// after the copy.
TEST_F(UploadTest, AMarginInATileWithoutThePaintedLayerKeepsItsColour) {
    Cover(20, 3);
    Sample(20, 3, 0).Colour = 0xFF4080C0u;
    Changed(1, 0);  // painted: composited, then the margins copied
    scene.CurrentLayerId = 2;
    Texel(40, 3).State = scene::MarginState(20, 3);  // its tile holds layer 2 only
    scene.CurrentLayerId = 0;
    ASSERT_EQ(grid.TileAt(2, 0)->EntryOf(0), nullptr);
    grid.TileAt(1, 0)->SourceLinks.Add(scene::GridLink{40, 3, 20, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}});

    grid.UploadChangedTiles();
    EXPECT_EQ(grid.TexelAt(20, 3)->Colour & 0xFFFFFFu, 0x4080C0u);
    EXPECT_EQ(grid.TexelAt(40, 3)->Colour, grid.TexelAt(20, 3)->Colour);
    EXPECT_EQ(Sample(40, 3, 0).Colour, 0xFF4080C0u);
}

TEST_F(UploadTest, TheDirtyFaceUpdateUploadsTheStoresOfExternalTargets) {
    auto* rt = new scene::MRenderTarget();
    auto* store = new scene::MicroVertexGrid();
    ASSERT_TRUE(store->Init(32, 32));
    store->Scene = &scene;
    rt->Grid = store;
    rt->UseExternalTexture = true;
    scene.RenderTargets.Add(rt);
    scene::TileCursor c;
    store->GetTile(c, 1, 1, true, true, false);
    c.Tile->MarkChanged();
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_EQ(store->ChangedTiles.NodesInUse(), 0);
    EXPECT_EQ(renderer.pictures.size(), 3u);
    EXPECT_TRUE(c.Tile->UploadPending);
}

}  // namespace
