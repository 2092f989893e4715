// One channel of a layer's records read and written, and the layer utilities
// built on that: the channel copy, the depth clamp and the spike removal.
#include "scene/mesh/layer_transfer.h"
#include "scene/model/layer_channels.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "paint/layers/layer_utilities.h"
#include "paint/layers/layers.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/scene_globals.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "comms/core/image.h"
#include "ui/commands/commands.h"
#include "ui/options/option_values.h"

namespace scene {
namespace {

TEST(LayerChannels, ReadsAndWritesByChannelMethodAndFreeze) {
    PatchMicroVertex free{}, half{}, frozen{};
    free.BaseNormal = half.BaseNormal = frozen.BaseNormal = comms::cVec3(0, 0, 1);
    half.Freeze = 0.5f;
    frozen.Freeze = 1.0f;
    GridTexel open{};

    LayerMicroVertex red{comms::cVec3(0, 0, 0), 0x00FF0000u, 0.5f, 0.0f};
    const ChannelValue lum = ReadFaceTexelChannel(free, red, 3, 1.0f);
    EXPECT_FLOAT_EQ(lum.value, 0.3f);
    EXPECT_FLOAT_EQ(lum.weight, 0.5f);

    TileLayerTexel s{0.0f, 0x20000000u, 0, 0, {0, 0}};
    EXPECT_TRUE(WriteGridSampleChannel(open, s, 0, 0, 1.0f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(s.Colour, 0x7FFF0000u);
    WriteGridSampleChannel(open, s, 0, 0, 1.0f, 0.1f, 1.0f, 1.0f);
    EXPECT_EQ(s.Colour >> 24, 127u);
    // Clearing never lowers the coverage of a colour channel; of the alpha
    // channel it does.
    WriteGridSampleChannel(open, s, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(s.Colour, 0x7F000000u);
    WriteGridSampleChannel(open, s, 4, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(s.Colour >> 24, 0u);

    // Fully frozen: nothing changes; half frozen: the mean of the bytes.
    LayerMicroVertex t{comms::cVec3(1, 0, 2), 0x10000000u, 0.25f, 0.0f};
    const LayerMicroVertex kept = t;
    EXPECT_FALSE(WriteFaceTexelChannel(frozen, t, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(WriteFaceTexelChannel(frozen, t, 6, 0, 5.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(std::memcmp(&t, &kept, sizeof t), 0);
    WriteFaceTexelChannel(half, t, 0, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ((t.Color >> 16) & 0xFF, 128u);  // 255 and 0, rounded
    // Blend with no weight on either side keeps the value.
    TileLayerTexel b{0.0f, 0x00000040u, 0, 0, {0, 0}};
    EXPECT_FALSE(WriteGridSampleChannel(open, b, 2, 2, 1.0f, 0.0f, 1.0f, 1.0f));
    // Depth of a free texel keeps only its part along the normal; in display
    // units on the way in.
    LayerMicroVertex d{comms::cVec3(3, 0, 1), 0, 0.0f, 0.0f};
    EXPECT_TRUE(WriteFaceTexelChannel(free, d, 6, 0, 4.0f, 1.0f, 1.0f, 2.0f));
    EXPECT_EQ(d.Displacement.x, 0.0f);
    EXPECT_EQ(d.Displacement.z, 2.0f);
    EXPECT_FLOAT_EQ(ReadFaceTexelChannel(free, d, 6, 2.0f).value, 4.0f);
    // Add and subtract move the value by value x weight.
    TileLayerTexel a{0.0f, 0x00000000u, 0, 100, {0, 0}};
    WriteGridSampleChannel(open, a, 5, 3, 0.2f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(a.Specular, uint8_t((100.0f / 255.0f + 0.1f) * 255.0f));
    WriteGridSampleChannel(open, a, 5, 4, 0.2f, 0.5f, 1.0f, 1.0f);
    EXPECT_NEAR(a.Specular, 100, 1);
}

// One quad face of 3 x 3 micro-vertices in the application's scene with
// blocks of layers 0 and 1, and a texel store of one tile with both layers.
class LayerUtilitiesTest : public paint_testing::ToolTest {
protected:
    std::string folder;
    MicroVertexGrid* grid = nullptr;

    void SetUp() override {
        ToolTest::SetUp();
        RegisterPaintSceneClasses();
        folder = std::filesystem::current_path().string() + "/layer_utilities_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        RegisterUndoMakers();
        PaintScene& s = AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 1);
        // As in an imported model, the second texture pair starts as a copy
        // of the first ("UV_SOURCE" is on by default and reads it).
        for (int c = 0; c < s.Corners.NValues; ++c)
            s.Corners[c].SourceU = s.Corners[c].U, s.Corners[c].SourceV = s.Corners[c].V;
        s.DisplayScale = 1.0f;
        paint::AddLayer(s, true, -1, 0);
        paint::AddLayer(s, false, -1, 1);
        FacePatch& f = s.Faces[0];
        f.Width = f.Height = 3;
        f.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(9 * sizeof(PatchMicroVertex)));
        std::memset(static_cast<void*>(f.MicroVertices), 0, 9 * sizeof(PatchMicroVertex));
        for (int k = 0; k < 9; ++k) f.MicroVertices[k].BaseNormal = comms::cVec3(0, 0, 1);
        for (int id : {0, 1}) paint::GetFaceLayerData(s, 0, id, true);
        auto* rt = new MRenderTarget();
        grid = rt->Grid = new MicroVertexGrid();
        ASSERT_TRUE(grid->Init(16, 16));
        grid->Scene = &s;
        s.RenderTargets.Add(rt);
        TileCursor c;
        grid->GetTile(c, 0, 0, true, false, false);
        for (int id : {0, 1}) c.Tile->FindLayer(s, s.GetLayerById(id), true);
        s.LayerListXml.Set("");
    }
    void TearDown() override {
        AppScene.Clear(false);
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }
    static LayerMicroVertex* Texels(int layerId) { return paint::GetFaceLayerData(AppScene, 0, layerId, false)->Data; }
    TileLayerTexel* Samples(int layerId) { return grid->TileAt(0, 0)->EntryOf(layerId)->Texels; }
    static void UndoAll() {
        while (UndoStore().cursor > 0) UndoStep();
    }
};

TEST_F(LayerUtilitiesTest, ClampLimitsDepthsInDisplayUnits) {
    PaintScene& s = AppScene;
    s.DisplayScale = 2.0f;
    for (int k = 0; k < 9; ++k) Texels(0)[k].Displacement = Texels(1)[k].Displacement = comms::cVec3(1, 0, 40);
    s.Faces[0].MicroVertices[8].Freeze = 1.0f;
    Samples(0)[0].Depth = Samples(1)[0].Depth = 40.0f;
    grid->TileAt(0, 0)->Texels[1].Freeze = 32768;
    Samples(1)[1].Depth = 40.0f;
    s.ClampLayerDepth(30.0f, -30.0f, -1);  // the bounds are swapped
    EXPECT_EQ(Texels(1)[0].Displacement.z, 15.0f);
    EXPECT_EQ(Texels(1)[0].Displacement.x, 0.0f);
    EXPECT_EQ(Texels(1)[8].Displacement.z, 40.0f);  // fully frozen keeps it exactly
    EXPECT_EQ(Texels(0)[0].Displacement.z, 40.0f);  // layer 0 of faces is left alone ...
    EXPECT_EQ(Samples(0)[0].Depth, 15.0f);          // ... but not in the texel store
    EXPECT_NEAR(Samples(1)[1].Depth, 27.5f, 0.01f);  // halfway frozen
    UndoAll();
    EXPECT_EQ(Texels(1)[0].Displacement.z, 40.0f);
    EXPECT_EQ(Samples(0)[0].Depth, 40.0f);
}

TEST_F(LayerUtilitiesTest, ASpikeAmongSmallNeighboursIsReplaced) {
    PaintScene& s = AppScene;
    for (int k = 0; k < 9; ++k) Texels(1)[k].Displacement = Texels(0)[k].Displacement = comms::cVec3(0, 0.2f, 0);
    Texels(1)[4].Displacement = Texels(0)[4].Displacement = comms::cVec3(0, 0, 5);
    s.RemoveDepthSpikes(0.1f, -1, true);
    EXPECT_NEAR(Texels(1)[4].Displacement.y, 0.2f, 1e-6f);
    EXPECT_EQ(Texels(1)[4].Displacement.z, 0.0f);
    EXPECT_EQ(Texels(0)[4].Displacement.z, 5.0f);  // never on layer 0
    UndoAll();
    EXPECT_EQ(Texels(1)[4].Displacement.z, 5.0f);
    // Among neighbours without depth it stays.
    for (int k = 0; k < 9; ++k) Texels(1)[k].Displacement = comms::cVec3(0, 0, 0);
    Texels(1)[4].Displacement = comms::cVec3(0, 0, 5);
    s.RemoveDepthSpikes(0.1f, 1, true);
    EXPECT_EQ(Texels(1)[4].Displacement.z, 5.0f);
}

TEST_F(LayerUtilitiesTest, CopyingChannelsByMethod) {
    PaintScene& s = AppScene;
    for (int k = 0; k < 9; ++k) {
        Texels(0)[k] = {comms::cVec3(0, 0, 0), 0x00C00000u, 1.0f, 0.0f};  // red 192
        Texels(1)[k] = {comms::cVec3(0, 0, 0), 0x00000040u, 1.0f, 0.0f};  // blue 64
    }
    s.Faces[0].MicroVertices[8].Freeze = 1.0f;
    Samples(0)[3].Colour = 0xFF800000u;
    // Replace: layer 0's red into layer 1's blue.
    s.CopyLayerChannel(0, 0, 1, 2, 0, 1.0f);
    EXPECT_EQ(Texels(1)[0].Color & 0xFF, 0xC0u);
    EXPECT_EQ(Texels(1)[8].Color & 0xFF, 0x40u);  // frozen: untouched
    EXPECT_EQ(Samples(1)[3].Colour & 0xFF, 0x80u);
    EXPECT_EQ(s.CurrentLayerId, 1);
    UndoAll();
    EXPECT_EQ(Texels(1)[0].Color & 0xFF, 0x40u);
    // Move clears the source channel after; the frozen record keeps it.
    s.CopyLayerChannel(0, 0, 1, 2, 1, 1.0f);
    EXPECT_EQ(Texels(1)[0].Color & 0xFF, 0xC0u);
    EXPECT_EQ((Texels(0)[0].Color >> 16) & 0xFF, 0u);
    EXPECT_EQ((Texels(0)[8].Color >> 16) & 0xFF, 0xC0u);
    UndoAll();
    // Blend: the weighted mean without the clear (equal weights: the mean).
    s.CopyLayerChannel(0, 0, 1, 2, 2, 1.0f);
    EXPECT_EQ(Texels(1)[0].Color & 0xFF, 0x80u);
}

TEST_F(LayerUtilitiesTest, TheDialogsOfferTheirListsAndRun) {
    PaintScene& s = AppScene;
    const paint::ChannelsCopier fresh;
    EXPECT_EQ(fresh.SrcLayer, -1);
    EXPECT_EQ(fresh.SrcChannel, 0);
    EXPECT_EQ(fresh.DstLayer, -1);
    EXPECT_EQ(fresh.DstChannel, 0);
    EXPECT_EQ(fresh.CopyMethod, 0);
    EXPECT_EQ(fresh.ModFactor, 1.0f);
    const paint::DepthClamper clamp;
    EXPECT_EQ(clamp.LayerToClamp, 0);
    EXPECT_EQ(clamp.MinDepth, -30.0f);
    EXPECT_EQ(clamp.MaxDepth, 30.0f);

    paint::AddLayer(s, false, -1, 2);
    s.GetLayerById(1)->Name.Set("A");
    s.GetLayerById(2)->Name.Set("B");
    // The fixture's render targets keep texel stores: layer 0 is listed too.
    ASSERT_TRUE(ui::AnyUVSetMarked());
    const DynArray<int> ids = paint::RefillLayerChoices();
    Enumerator* m1 = EnumeratorRegistry::GetOrCreate("M1LAYERS");
    ASSERT_EQ(m1->GetCount(), 4);
    EXPECT_STREQ(m1->GetName(0), "All_Layers");
    EXPECT_EQ(ids[1], 0);
    EXPECT_STREQ(m1->GetName(2), "A");
    EXPECT_STREQ(m1->GetName(3), "B");
    EXPECT_EQ(ids[3], 2);

    // A source beyond the list opens at the current layer's position.
    ChannelsCopierSettings.SrcLayer = 7;
    s.CurrentLayerId = 2;
    {
        testing_support::ModalAnswers cancel({2});
        paint::RunCopyChannelsDialog();
        EXPECT_EQ(cancel.asked, (std::vector<std::string>{"CopyChannels_HINT| "}));
    }
    EXPECT_EQ(ChannelsCopierSettings.SrcLayer, 2);
    // Ok runs the clamp on the chosen layer.
    DepthClamperSettings.LayerToClamp = 2;  // "A", layer 1
    Texels(1)[0].Displacement = comms::cVec3(0, 0, 100);
    {
        testing_support::ModalAnswers ok({1});
        paint::RunClampLayerDepthDialog();
        EXPECT_EQ(ok.asked, (std::vector<std::string>{"Clamp_HINT| "}));
    }
    EXPECT_EQ(Texels(1)[0].Displacement.z, 30.0f);

    // The XML form names the members in order, the index by entry name.
    RemoveSpikesSettings.LayerToCleanup = 0;
    XmlNode tree;
    RemoveSpikesSettings.SaveToXml(&tree, &RemoveSpikesSettings, nullptr);
    _str text;
    tree.Write(text.string, 0);
    const std::string xml = text.c_str();
    ASSERT_NE(xml.find("<LayerToCleanup>All_Layers</LayerToCleanup>"), std::string::npos) << xml;
    EXPECT_LT(xml.find("LayerToCleanup"), xml.find("MinDepthToCheck"));
}

// The free, half frozen and frozen micro-vertices 0, 1 and 2 of layer 1,
// each holding depth and colour; the grid's texels 0 and 1 free and frozen.
TEST_F(LayerUtilitiesTest, DeletingUnfrozenPartsKeepsWhatTheFreezeProtects) {
    PaintScene& s = AppScene;
    bool saved[4];
    std::copy(ui::opt::EnableChannels, ui::opt::EnableChannels + 4, saved);
    std::fill(ui::opt::EnableChannels, ui::opt::EnableChannels + 4, true);
    FacePatch& f = s.Faces[0];
    f.MicroVertices[1].Freeze = 0.5f;
    f.MicroVertices[2].Freeze = 1.0f;
    for (int k = 0; k < 9; ++k) Texels(1)[k] = {comms::cVec3(0, 0, 2), 0x80112233u, 1.0f, 0.0f};
    grid->TileAt(0, 0)->Texels[1].Freeze = 65535;
    for (int k : {0, 1}) Samples(1)[k] = {1.0f, 0xFF112233u, 0, 40, {0, 0}};

    s.DeleteUnfrozenParts(1);
    const LayerMicroVertex* t = Texels(1);
    EXPECT_EQ(t[0].Opacity, 0.0f);
    EXPECT_EQ(t[0].Displacement.z, 0.0f);
    EXPECT_EQ(t[1].Opacity, 0.5f);
    EXPECT_EQ(t[1].Displacement.z, 1.0f);
    EXPECT_EQ(t[2].Opacity, 1.0f);
    EXPECT_EQ(t[2].Displacement.z, 2.0f);
    EXPECT_EQ(t[0].Color >> 24, 0x80u) << "with the colour switch on the specular stays";
    EXPECT_EQ(Samples(1)[0].Colour >> 24, 0u);
    EXPECT_EQ(Samples(1)[0].Depth, 0.0f);
    EXPECT_EQ(Samples(1)[1].Colour, 0xFF112233u);
    EXPECT_EQ(Samples(1)[1].Specular, 40);

    // All free: the block goes; a hidden face is left alone.
    f.MicroVertices[1].Freeze = f.MicroVertices[2].Freeze = 0.0f;
    f.Visible = 0;
    s.DeleteUnfrozenParts(1);
    EXPECT_NE(f.FindLayerBlock(1), nullptr);
    f.Visible = 1;
    s.DeleteUnfrozenParts(1);
    EXPECT_EQ(f.FindLayerBlock(1), nullptr);
    std::copy(saved, saved + 4, ui::opt::EnableChannels);
}

TEST_F(LayerUtilitiesTest, GridFrozenPartFreezeBlurAndEntryCopies) {
    PaintScene& s = AppScene;
    MicroVertexTile* tile = grid->TileAt(0, 0);
    for (int k = 0; k < kTileTexels; ++k) Samples(1)[k] = {0.5f, 0xFF000000u, 0, 10, {0, 0}};
    tile->Texels[3].Freeze = 65535;
    grid->KeepFrozenPart(1, true, true, true);
    ASSERT_NE(tile->EntryOf(1), nullptr);
    EXPECT_EQ(Samples(1)[3].Depth, 0.5f);
    EXPECT_EQ(Samples(1)[3].Colour, 0xFF000000u);
    EXPECT_EQ(Samples(1)[4].Colour >> 24, 0u);
    tile->Texels[3].Freeze = 0;
    grid->KeepFrozenPart(1, true, true, true);
    EXPECT_EQ(tile->EntryOf(1), nullptr) << "an entry left empty is dropped";

    // One frozen texel at (5, 5): the texels before it in row order take a
    // quarter of it, and it then reads their new values (the pass works in
    // place); row 0 and column 0 keep their values.
    tile->Texels[5 * 16 + 5].Freeze = 40000;
    tile->Texels[0 * 16 + 7].Freeze = 40000;
    grid->BlurFreeze(1.0f);
    EXPECT_EQ(tile->Texels[4 * 16 + 5].Freeze, 10000);
    EXPECT_EQ(tile->Texels[5 * 16 + 4].Freeze, 10000);
    EXPECT_EQ(tile->Texels[5 * 16 + 5].Freeze, 5000);
    EXPECT_EQ(tile->Texels[0 * 16 + 7].Freeze, 40000);
    EXPECT_EQ(tile->Texels[1 * 16 + 7].Freeze, 10000);

    // A copy with the values cleared: the target exists where the source does.
    paint::AddLayer(s, false, -1, 2);
    for (int k = 0; k < kTileTexels; ++k) Samples(0)[k] = {0.25f, 0xFF0000FFu, 0, 3, {0, 0}};
    CopyLayerEntries(s, 0, 2, true);
    ASSERT_NE(tile->EntryOf(2), nullptr);
    EXPECT_EQ(tile->EntryOf(2)->Texels[9].Colour, 0u);
    EXPECT_EQ(tile->EntryOf(2)->Layer, s.GetLayerById(2));
    CopyLayerEntries(s, 0, -1, false);  // nothing
}

TEST_F(LayerUtilitiesTest, PictureIntoTheLayerThroughTheSourceCoordinates) {
    PaintScene& s = AppScene;
    // The face's texture set has no texel store: the picture is sampled per
    // micro-vertex.
    s.Faces[0].TextureSet = 1;
    s.ActiveTextureSet = 1;
    for (int c = 0; c < s.Corners.NValues; ++c) s.Corners[c].SourceU = s.Corners[c].U, s.Corners[c].SourceV = s.Corners[c].V;
    s.CurrentLayerId = 1;
    // Three rows: red on top, green, blue at the bottom, all opaque.
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 1, 3, 1, 1);
    const uint8_t rows[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    std::memcpy(image.data, rows, sizeof rows);
    s.LoadImageIntoLayer(image);
    // Micro-vertex row 0 lies at v = 1/6: the picture's bottom row.
    EXPECT_EQ(Texels(1)[0].Color & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(Texels(1)[3].Color & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(Texels(1)[6].Color & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Texels(1)[6].Opacity, 1.0f);

    // A transparent picture leaves no block of the layer.
    std::memset(image.data, 0, 12);
    s.LoadImageIntoLayer(image);
    EXPECT_EQ(s.Faces[0].FindLayerBlock(1), nullptr);
}

TEST_F(LayerUtilitiesTest, LayerImagesWriteOnlyChangedPixels) {
    PaintScene& s = AppScene;
    s.Faces[0].TextureSet = 1;  // no texel store: sampled per micro-vertex
    s.ActiveTextureSet = 1;
    s.TextureWidth = 1;
    s.TextureHeight = 3;
    // Red on top, green, blue at the bottom; micro-vertex row 0 lies at the
    // picture's bottom row.
    uint32_t image[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    s.ImportLayerColorImage(1, false, image, nullptr);
    EXPECT_EQ(Texels(1)[0].Color & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(Texels(1)[6].Color & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Texels(1)[6].Opacity, 1.0f);

    // Against an identical previous image nothing is written; against one
    // that differs in the top row only that row is.
    for (int k = 0; k < 9; ++k) Texels(1)[k].Color = 0x00ABCDEFu;
    uint32_t previous[3] = {image[0], image[1], image[2]};
    s.ImportLayerColorImage(1, false, image, previous);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(Texels(1)[k].Color, 0x00ABCDEFu) << k;
    previous[0] = 0;
    s.ImportLayerColorImage(1, false, image, previous);
    EXPECT_EQ(Texels(1)[0].Color, 0x00ABCDEFu);
    EXPECT_EQ(Texels(1)[6].Color & 0xFFFFFFu, 0xFF0000u);

    // Grey 200 at alpha 128 gives about half of it as specular; coordinates
    // beyond 1 wrap around to the same pixels.
    for (int c = 0; c < s.Corners.NValues; ++c) s.Corners[c].V += 1.0f;
    const uint32_t grey[3] = {0x80C8C8C8u, 0x80C8C8C8u, 0xFFC8C8C8u};
    s.ImportLayerSpecularImage(1, false, grey, nullptr);
    EXPECT_EQ(Texels(1)[0].Color >> 24, 200u);
    EXPECT_EQ(Texels(1)[6].Color >> 24, 100u);
    EXPECT_EQ(Texels(1)[6].Color & 0xFFFFFFu, 0xFF0000u) << "the colour stays";

    // With the filter, a face of another material and texture set is left.
    s.Faces[0].Material = 5;
    s.ActiveMaterial = 0;
    s.ActiveTextureSet = 2;
    const uint32_t clear[3] = {0, 0, 0};
    s.ImportLayerColorImage(1, true, clear, nullptr);
    EXPECT_NE(s.Faces[0].FindLayerBlock(1), nullptr);
    // A transparent image clears the coverage, and the empty block goes.
    s.ImportLayerColorImage(1, false, clear, nullptr);
    EXPECT_EQ(s.Faces[0].FindLayerBlock(1), nullptr);
}

TEST_F(LayerUtilitiesTest, SpecularPictureIntoTheFacesKeepsColoursAndRaisesOpacity) {
    PaintScene& s = AppScene;
    s.Faces[0].TextureSet = 1;  // no texel store: sampled per micro-vertex
    s.ActiveTextureSet = 1;
    s.CurrentLayerId = 1;
    for (int k = 0; k < 9; ++k) Texels(1)[k] = {comms::cVec3(0, 0, 0), 0x00123456u, 0.25f, 0.0f};
    // Three rows, green 30 on top, 60, 90 at the bottom; alpha 0 everywhere.
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 1, 3, 1, 1);
    const uint8_t rows[3][4] = {{0, 30, 0, 0}, {0, 60, 0, 0}, {0, 90, 0, 0}};
    std::memcpy(image.data, rows, sizeof rows);
    ImportSpecularImage(s, image);
    // Micro-vertex row 0 lies at v = 1/6: the picture's bottom row.
    EXPECT_EQ(Texels(1)[0].Color, 0x5A123456u);
    EXPECT_EQ(Texels(1)[3].Color >> 24, 60u);
    EXPECT_EQ(Texels(1)[6].Color >> 24, 30u);
    EXPECT_EQ(Texels(1)[6].Opacity, 0.25f) << "a transparent picture keeps the opacities";

    // Coordinates beyond 1 wrap around: the same rows again.
    for (int c = 0; c < s.Corners.NValues; ++c) s.Corners[c].V += 1.0f;
    image.data[3] = 255;  // the top row opaque
    ImportSpecularImage(s, image);
    EXPECT_EQ(Texels(1)[6].Color >> 24, 30u);
    EXPECT_FLOAT_EQ(Texels(1)[6].Opacity, 1.0f);
    EXPECT_FLOAT_EQ(Texels(1)[0].Opacity, 0.25f);

    // A picture that cannot be read changes nothing.
    const uint32_t before = Texels(1)[0].Color;
    s.ImportSpecularMap(-1, true);
    EXPECT_EQ(Texels(1)[0].Color, before);
}

// Every face the picture is offered gets a block of the current layer
// before the quad test: a three-corner face keeps one, with no texel
// written; a quad that ends with nothing painted loses its block again on a
// layer other than id 0, and keeps it on layer 0.
TEST_F(LayerUtilitiesTest, SpecularPictureGivesEveryFaceTakenABlock) {
    PaintScene& s = AppScene;
    s.ActiveTextureSet = 1;  // no texel store: sampled per micro-vertex
    s.Faces[0].TextureSet = 1;
    // Face 1: a triangle over three of the quad's corners, face 2 a fresh
    // quad with no block yet, face 3 a quad of another texture set.
    auto addFace = [&](int corners, int textureSet) {
        FacePatch p;
        p.Width = p.Height = 2;
        p.TextureSet = int16_t(textureSet);
        p.Material = 0xFFFF;
        const int f = s.Faces.Add(p);
        int first = -1;
        for (int k = 0; k < corners; ++k) {
            const FaceCorner copy = s.Corners[k];
            const int c = s.Corners.Add(copy);
            if (k == 0) first = c;
            s.FaceCorners.Add(f, c);
        }
        s.FaceCorners.Add(f, first);
        return f;
    };
    const int triangle = addFace(3, 1), quad = addFace(4, 1), other = addFace(4, 2);
    for (int f : {triangle, quad, other}) ASSERT_EQ(s.Faces[f].FindLayerBlock(1), nullptr);

    const struct {
        int layer;
        uint8_t alpha;
        bool quadKeepsBlock;
    } cases[] = {
        {1, 0, false},   // nothing painted: the quad's block goes again
        {1, 255, true},  // painted: it stays
        {0, 0, true},    // layer 0 keeps its blocks
    };
    for (const auto& c : cases) {
        for (int f : {triangle, quad, other}) s.RemoveFaceLayerBlock(f, c.layer);
        s.CurrentLayerId = c.layer;
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, 1, 1, 1, 1);
        const uint8_t pixel[4] = {0, 200, 0, c.alpha};
        std::memcpy(image.data, pixel, sizeof pixel);
        ImportSpecularImage(s, image, true);
        const FaceLayerBlock* t = s.Faces[triangle].FindLayerBlock(c.layer);
        ASSERT_NE(t, nullptr) << "layer " << c.layer << " alpha " << int(c.alpha);
        ASSERT_NE(t->Data, nullptr);
        // No texel of it written: the picture's green 200 and alpha would
        // show in the specular byte and the opacity.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(t->Data[k].Color >> 24, 0u) << "the triangle's texels stay as made: " << k;
            EXPECT_EQ(t->Data[k].Opacity, 0.0f) << k;
        }
        const FaceLayerBlock* q = s.Faces[quad].FindLayerBlock(c.layer);
        EXPECT_EQ(q != nullptr, c.quadKeepsBlock) << "layer " << c.layer << " alpha " << int(c.alpha);
        if (q && q->Data) {
            EXPECT_EQ(q->Data[0].Color >> 24, 200u);
            EXPECT_EQ(q->Data[0].Opacity, c.alpha / 255.0f);
        }
        // A face of another texture set is not taken at all.
        EXPECT_EQ(s.Faces[other].FindLayerBlock(c.layer), nullptr);
    }
}

}  // namespace
}  // namespace scene
