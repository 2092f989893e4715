#include <cmath>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "paint/layers/blend_modes.h"
#include "paint/layers/layer_accumulator.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/texel_store_fixture.h"

namespace paint {
namespace {

using comms::cVec3;
using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::OneLayerInfo;
using scene::PaintScene;
using scene::PatchMicroVertex;

TEST(BlendModes, OneRowPerColourMode) {
    // L = 100 and U = 200 in every channel, a = 0.5: the result of channel 0
    // (and the opacity where the mode changes it).
    struct Row {
        int op;
        float result, opacity;
    };
    const Row rows[] = {
        {2, 100, 0.5f},       {3, 78.4314f, 0.5f},  {4, 175.9859f, 1},    {5, 122.5f, 1},     {6, 200, 0.5f},
        {7, 221.5686f, 0.5f}, {8, 248.7805f, 1},    {9, 255, 0.5f},       {10, 188.3984f, 0.5f},
        {11, 190.6959f, 0.5f}, {12, 156.8627f, 0.5f}, {13, 184.875f, 0.5f}, {14, 145, 0.5f},  {15, 200, 0.5f},
        {16, 255, 0.5f},      {17, 100, 0.5f},      {18, 143.1373f, 0.5f}, {23, 156.8627f, 0.5f},
        {24, 255, 0.5f},      {25, 100, 0.5f},
    };
    for (const Row& r : rows) {
        ASSERT_NE(BlendFuncOf(r.op), nullptr) << r.op;
        float L[4] = {100, 100, 100, 100};
        const float U[4] = {200, 200, 200, 200};
        float a = 0.5f;
        BlendFuncOf(r.op)(L, U, a);
        EXPECT_NEAR(L[0], r.result, 1e-3f) << ColorOpKeys[r.op];
        EXPECT_FLOAT_EQ(a, r.opacity) << ColorOpKeys[r.op];
    }
    // The fourth channel of the two modes that treat it apart.
    float L[4] = {100, 100, 100, 100};
    const float U[4] = {200, 200, 200, 200};
    float a = 1;
    BlendFuncOf(23)(L, U, a);
    EXPECT_EQ(L[3], 200.0f);
    for (float& c : L) c = 100;
    BlendFuncOf(25)(L, U, a);
    EXPECT_EQ(L[3], 300.0f);
    // Modes the compositors handle, and values outside the table.
    for (int op : {0, 1, 26, 27, 28, 29, -1, 30, 1000}) EXPECT_EQ(BlendFuncOf(op), nullptr) << op;
    EXPECT_STREQ(ColorOpKeys[29], "LOP_HIGHLIGHT");
    EXPECT_STREQ(DepthOpKeys[4], "LOP_MINIFY");
}

TEST(BlendModes, ZeroDivisorsGiveNoNaN) {
    struct Row {
        int op;
        float l, u, a, result;
    };
    const Row rows[] = {
        {13, 0, 255, 1, 255},    // VividLight: L = 0 meets 2L + U >= 255, numerator 0: U
        {13, 0, 300, 1, 255},    // numerator above 0: 255
        {8, 255, 0, 1, 0},       // ColorDodge: L a = 255 with U = 0 (sum 255): U
        {4, 0, 300, 1, 300},     // ColorBurn: L' = 0 with U above 255, numerator below 0: U
        {4, 0, 255, 1, 255},
        {13, 255, 0, 1, 255},
    };
    for (const Row& r : rows) {
        float L[4] = {r.l, r.l, r.l, r.l};
        const float U[4] = {r.u, r.u, r.u, r.u};
        float a = r.a;
        BlendFuncOf(r.op)(L, U, a);
        EXPECT_TRUE(std::isfinite(L[0])) << r.op;
        EXPECT_EQ(L[0], r.result) << r.op << " " << r.l << " " << r.u;
    }
}

TEST(BlendModes, HueChromaLumaModesKeepTheirLuma) {
    auto luma = [](const float c[4]) { return 0.30f * c[2] + 0.59f * c[1] + 0.11f * c[0]; };
    const float red[4] = {0, 0, 255, 0};        // blue, green, red
    const float teal[4] = {160, 120, 40, 0};
    struct Row {
        int op;
        bool lumaOfUnder;
    };
    for (const Row& r : {Row{19, true}, Row{20, true}, Row{21, true}, Row{22, false}}) {
        float L[4] = {red[0], red[1], red[2], 7};
        float a = 1;
        BlendFuncOf(r.op)(L, teal, a);
        EXPECT_NEAR(luma(L), r.lumaOfUnder ? luma(teal) : luma(red), 0.5f) << ColorOpKeys[r.op];
        EXPECT_EQ(L[3], 7.0f);
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(L[c] >= -0.01f && L[c] <= 255.01f) << r.op;
    }
    // "Color": the hue of pure red on a grey keeps red the largest channel.
    float L[4] = {0, 0, 255, 0};
    const float grey[4] = {128, 128, 128, 0};
    float a = 1;
    BlendFuncOf(21)(L, grey, a);
    EXPECT_GT(L[2], L[1]);
    EXPECT_NEAR(L[1], L[0], 0.01f);
    // A grey layer in "Hue" stays grey at the luma underneath.
    float g[4] = {50, 50, 50, 0};
    BlendFuncOf(19)(g, teal, a);
    EXPECT_NEAR(g[0], luma(teal), 0.5f);
    EXPECT_NEAR(g[2], luma(teal), 0.5f);
}

TEST(BlendModes, DepthModes) {
    struct Row {
        int op;
        cVec3 acc, d, expect;
    };
    const float e2 = std::exp(2.0f);
    const Row rows[] = {
        {0, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}},
        {1, {1, 0, 0}, {0, 2, 0}, {1, -2, 0}},
        {2, {1, 0, 0}, {0, 2, 0}, {0, 2, 0}},
        {2, {0, 2, 0}, {2, 0, 0}, {0, 2, 0}},  // a tie keeps the accumulated one
        {3, {1, 0, 0}, {0, 2, 0}, {e2, 0, 0}},
        {4, {1, 0, 0}, {0, 2, 0}, {1 / e2, 0, 0}},
        {5, {1, 0, 0}, {0, 2, 0}, {1, 0, 0}},
        {-1, {1, 0, 0}, {0, 2, 0}, {1, 0, 0}},
    };
    const cVec3 n(0, 1, 0);
    for (const Row& r : rows) {
        cVec3 acc = r.acc;
        ApplyDepthOp(r.op, acc, r.d, n, 5.0f);
        EXPECT_NEAR(acc.x, r.expect.x, 1e-4f) << r.op;
        EXPECT_NEAR(acc.y, r.expect.y, 1e-4f) << r.op;
        float s = r.acc.x + r.acc.y;
        ApplyDepthOpScalar(r.op, s, r.d.y + r.d.x, 5.0f);
        float expect = r.expect.x + r.expect.y;
        if (r.op == 2 && r.acc.y == 2) expect = 2;  // |2| is not above |2|
        EXPECT_NEAR(s, expect, 1e-4f) << r.op;
    }
    float s = 1;
    ApplyDepthOpScalar(2, s, -3, 1);
    EXPECT_EQ(s, -3.0f);
}

// One face of 2 x 2 micro-vertices and layers added by the test.
class FaceComposite : public ::testing::Test {
protected:
    PaintScene s;

    void SetUp() override { scene_testing::BuildPatchedGrid(s, 1, 2, 2); }

    OneLayerInfo* Layer(int id) {
        AddLayer(s, false, -1, id);
        return s.GetLayerById(id);
    }
    // The layer's block with every record at (colour, opacity, displacement).
    FaceLayerBlock* Paint(int id, uint32_t colour, float opacity, cVec3 displacement = {0, 0, 0}) {
        FaceLayerBlock* b = GetFaceLayerData(s, 0, id, true);
        for (int k = 0; k < 4; ++k) b->Data[k] = LayerMicroVertex{displacement, colour, opacity, 0};
        return b;
    }
    const PatchMicroVertex& Out(int k = 0) {
        CompositeFaceLayers(s, 0);
        return s.Faces[0].MicroVertices[k];
    }
};

TEST_F(FaceComposite, PlainLayersWhiteWithoutAndInertModes) {
    const PatchMicroVertex& none = Out();
    EXPECT_EQ(none.Color, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(none.Weight, 0.0001f);
    EXPECT_EQ(none.Color2, 0x00808080u);

    Layer(0);
    Paint(0, PackColor(10, 20, 30, 40), 1, {0.5f, 0.25f, 2});
    const PatchMicroVertex& one = Out(3);
    EXPECT_EQ(one.Color, PackColor(10, 20, 30, 40));
    EXPECT_FLOAT_EQ(one.Weight, 1.0f);
    EXPECT_EQ(one.Position.x, 0.5f);
    EXPECT_EQ(one.Position.z, 2.0f);

    // A normal-map layer changes nothing.
    Layer(1)->ColorOp = kBlendNormalMap;
    Paint(1, 0x00FF00FFu, 1, {0, 0, 5});
    const PatchMicroVertex& inert = Out(3);
    EXPECT_EQ(inert.Color, PackColor(10, 20, 30, 40));
    EXPECT_EQ(inert.Position.z, 2.0f);

    // A second plain layer at half opacity: half way; the specular adds up
    // unweighted by opacity.
    s.GetLayerById(1)->ColorOp = 0;
    Paint(1, PackColor(110, 120, 130, 10), 0.5f, {0, 0, 1});
    const PatchMicroVertex& two = Out();
    EXPECT_EQ(two.Color, PackColor(60, 70, 80, 50));
    EXPECT_FLOAT_EQ(two.Position.z, 3.0f);

    // "Dissolve" at full opacity always keeps the layer.
    s.GetLayerById(1)->ColorOp = kBlendDissolve;
    Paint(1, PackColor(110, 120, 130, 10), 1, {0, 0, 1});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Out(k).Color, PackColor(110, 120, 130, 50)) << k;
    s.GetLayerById(1)->ColorOp = 0;
    Paint(1, PackColor(110, 120, 130, 10), 0.5f, {0, 0, 1});

    // Bad settings composite without harm: an unknown mode blends plainly,
    // an unknown depth mode adds nothing.
    s.GetLayerById(1)->ColorOp = 99;
    s.GetLayerById(1)->DepthOp = 9;
    const PatchMicroVertex& odd = Out();
    EXPECT_EQ(odd.Color, PackColor(60, 70, 80, 50));
    EXPECT_FLOAT_EQ(odd.Position.z, 2.0f);
    s.GetLayerById(1)->ColorOp = 13;
    Paint(1, 0xFFFFFFFFu, std::nanf(""), {1e30f, 0, 0});
    Out();
}

TEST_F(FaceComposite, SpecularColourEmissiveAndHighlight) {
    Layer(0);
    Paint(0, PackColor(10, 20, 30, 40), 1);
    Layer(1)->ColorOp = kBlendColorSpecular;
    Paint(1, PackColor(50, 60, 70, 9), 1);
    const PatchMicroVertex& spec = Out();
    EXPECT_EQ(spec.Color, PackColor(10, 20, 30, 49));
    EXPECT_EQ(spec.Color2, PackColor(50, 60, 70, 0));

    s.GetLayerById(1)->ColorOp = kBlendHighlight;
    Paint(1, PackColor(255, 255, 255, 0), 1);
    const PatchMicroVertex& high = Out();
    EXPECT_EQ(high.Color, PackColor(10, 20, 30, 40));
    EXPECT_EQ(high.Color2 >> 24, 255u);

    s.GetLayerById(1)->ColorOp = kBlendEmissive;
    Paint(1, PackColor(100, 100, 100, 0), 0.5f);
    const PatchMicroVertex& emissive = Out();
    EXPECT_EQ(emissive.Color, PackColor(55, 60, 65, 40));
    EXPECT_EQ(emissive.Color2 >> 24, 128u);  // 0.5 x 255 rounded to even
}

TEST_F(FaceComposite, MasksSubtractedDepthAndTheBlockBound) {
    Layer(0);
    Paint(0, PackColor(10, 20, 30, 0), 1, {0, 0, 1});
    OneLayerInfo* top = Layer(1);
    Paint(1, PackColor(200, 200, 200, 0), 1);
    top->LinkedLayer = 5;  // a layer without a block here
    EXPECT_EQ(Out().Color, PackColor(10, 20, 30, 0));
    top->InverseLinkage = true;
    EXPECT_EQ(Out().Color, PackColor(200, 200, 200, 0));
    // Linked to layer 0: its opacity 1 masks fully in, inverted fully out.
    top->LinkedLayer = 0;
    EXPECT_EQ(Out().Color, PackColor(10, 20, 30, 0));
    top->InverseLinkage = false;
    EXPECT_EQ(Out().Color, PackColor(200, 200, 200, 0));
    top->LinkedLayer = -1;

    top->DepthOp = 1;  // "LOP_SUBDEPTH": lower minus upper
    Paint(1, PackColor(0, 0, 0, 0), 0, {0, 0, 0.25f});
    EXPECT_FLOAT_EQ(Out().Position.z, 0.75f);

    // Emboss: EmbossPower x opacity x 2 / G along the base normal.
    top->DepthOp = 0;
    top->EmbossPower = 2;
    Paint(1, PackColor(0, 0, 0, 0), 0.5f, {0, 0, 0});
    const float g = LayerDepthScale(s);
    EXPECT_NEAR(Out().Position.z, 1 + 2 * 0.5f * 2 / g, 1e-5f);
    EXPECT_NEAR(s.Faces[0].LayerBlocks[1].Data[0].Emboss, 2 / g, 1e-6f);
}

TEST_F(FaceComposite, BlocksBeyondThe1024thAreIgnored) {
    OneLayerInfo* layer = Layer(0);
    FacePatch& f = s.Faces[0];
    std::vector<LayerMicroVertex*> owned;
    for (int i = 0; i < 1025; ++i) {
        auto* data = static_cast<LayerMicroVertex*>(::operator new(4 * sizeof(LayerMicroVertex)));
        const bool last = i == 1024;
        for (int k = 0; k < 4; ++k) data[k] = LayerMicroVertex{{0, 0, 0}, last ? 0x00FF0000u : 0x00808080u, last ? 1.0f : 0.0f, 0};
        f.LayerBlocks.Add(FaceLayerBlock{data, 1 + i, layer});
    }
    EXPECT_EQ(Out().Color, 0x00FFFFFFu);
    f.LayerBlocks[1023].Data[0].Opacity = 1;  // the 1024th still counts
    EXPECT_EQ(Out().Color, 0x00808080u);
}

TEST_F(FaceComposite, BakingMultiplyKeepsTheLook) {
    Layer(0);
    Paint(0, PackColor(100, 150, 200, 30), 1, {0, 0, 1});
    OneLayerInfo* top = Layer(1);
    top->ColorOp = 3;
    top->ColorTransparency = 0.8f;
    top->Brightness = 10;
    FaceLayerBlock* b = Paint(1, PackColor(60, 200, 90, 0), 0.7f, {0, 0, 0.5f});
    b->Data[2].Opacity = 0.2f;
    std::vector<uint32_t> before;
    for (int k = 0; k < 4; ++k) before.push_back(Out(k).Color);
    BakeLayerBlending(s, 1, false);
    EXPECT_EQ(top->ColorOp, 0);
    EXPECT_EQ(top->ColorTransparency, 1.0f);
    EXPECT_EQ(top->Brightness, 0.0f);
    for (int k = 0; k < 4; ++k) {
        const PatchMicroVertex& after = Out(k);
        for (int c = 0; c < 32; c += 8)
            EXPECT_NEAR(int((after.Color >> c) & 0xFF), int((before[size_t(k)] >> c) & 0xFF), 1) << k << " " << c;
        EXPECT_FLOAT_EQ(after.Position.z, 1.5f);
    }
}

TEST_F(FaceComposite, AccumulatorRebuildsWhatLiesBelow) {
    Layer(0);
    Paint(0, PackColor(100, 150, 200, 30), 1, {0, 0, 1});
    Layer(1);
    Paint(1, PackColor(0, 50, 100, 60), 0.5f, {0, 0, 0.5f});
    LayerAccumulator acc;
    ASSERT_FALSE(acc.PrepareFace(s, 7));
    ASSERT_TRUE(acc.PrepareFace(s, 0));
    acc.BeginTexel(1);
    for (int i = 0; i < 2; ++i) acc.AddFaceLayer(s.Faces[0].LayerBlocks[i].Data[1], *s.Faces[0].LayerBlocks[i].Layer, i, true);
    EXPECT_NEAR(acc.U[0], 50, 1e-3f);
    EXPECT_NEAR(acc.U[2], 150, 1e-3f);
    // The first layer is taken as it is and then blended onto itself, which
    // counts its specular twice: 30 + 30 + 60.
    EXPECT_NEAR(acc.U[3], 120, 1e-3f);
    EXPECT_FLOAT_EQ(acc.D, 1.0f);
    EXPECT_FLOAT_EQ(acc.Displacement.z, 1.5f);
}

TEST_F(FaceComposite, RecompositeRefreshesFacesHoldingTheLayer) {
    Layer(0);
    Paint(0, PackColor(10, 20, 30, 0), 1, {0, 0, 0});
    for (int k = 0; k < 4; ++k) s.Faces[0].LayerBlocks[0].Data[k].Displacement = s.Faces[0].MicroVertices[k].Position;
    s.Faces[0].LayerBlocks[0].Data[3].Displacement.z = 1;
    s.DirtyFaces.Reset();
    RecompositeLayer(s, 0);
    EXPECT_EQ(s.Faces[0].MicroVertices[0].Color, PackColor(10, 20, 30, 0));
    EXPECT_EQ(s.Faces[0].MicroVertices[3].Position.z, 1.0f);
    EXPECT_EQ(s.DirtyFaces.Count(0), 1);
    EXPECT_GT(s.Faces[0].MicroVertices[0].Normal.LengthSq(), 0.99f);
    EXPECT_LT(s.Faces[0].MicroVertices[1].Normal.z, 0.99f);  // the raised micro-vertex tilts its neighbour
    for (const scene::SceneVertex& v : s.Vertices) EXPECT_EQ(v.Mark, 0);
}

// The texel-store side: tiles of the fixture's grid (layers 0, 1, 2).
using TileComposite = testing_texels::GridFixture;

TEST_F(TileComposite, OneEntryShowsItsColourAndBakingKeepsTheLook) {
    scene::TileLayerTexel& t = Sample(3, 4, 0);
    t.Colour = 0xFF102030u;
    t.Specular = 40;
    t.Depth = 0.5f;
    scene::MicroVertexTile* tile = Tile(3, 4);
    tile->Composite(scene);
    const scene::GridTexel& g = *grid.TexelAt(3, 4);
    EXPECT_EQ(g.Colour, 0xFF102030u);
    EXPECT_EQ(g.Specular, 40);
    EXPECT_EQ(g.Depth, 0.5f);
    EXPECT_EQ(grid.TexelAt(5, 4)->Colour, 0x00FFFFFFu);  // no paint: white, opacity 0

    // No blend effect: nothing baked.
    EXPECT_FALSE(grid.BakeLayerBlending(1));
    scene::TileLayerTexel& top = Sample(3, 4, 1);
    top.Colour = 0x80C08040u;
    top.Specular = 10;
    layers[1]->ColorOp = 3;
    layers[1]->Contrast = 0.25f;
    tile->Composite(scene);
    const uint32_t before = g.Colour;
    const int beforeSpec = g.Specular;
    EXPECT_TRUE(grid.BakeLayerBlending(1));
    layers[1]->ResetBlendSettings();
    tile->Composite(scene);
    for (int c = 0; c < 32; c += 8) EXPECT_NEAR(int((g.Colour >> c) & 0xFF), int((before >> c) & 0xFF), 1) << c;
    EXPECT_NEAR(g.Specular, beforeSpec, 1);
}

TEST_F(TileComposite, MaskFlattenAndMergeDown) {
    scene::TileLayerTexel& base = Sample(0, 0, 0);
    base.Colour = 0xFF000000u | 0x00204060u;
    base.Depth = 1;
    scene::TileLayerTexel& mid = Sample(0, 0, 1);
    mid.Colour = 0x80FF0000u;
    mid.Depth = 2;
    mid.Specular = 100;
    // The mask: layer 2 with opacity byte 51 (a fifth) at (0, 0).
    layers[1]->LinkedLayer = 2;
    Sample(0, 0, 2).Colour = 0x33000000u;
    grid.ApplyLayerMask(1);
    EXPECT_EQ(mid.Colour >> 24, 0x80u * 51u / 255u);
    EXPECT_FLOAT_EQ(mid.Depth, 0.4f);
    EXPECT_EQ(mid.Specular, 20);
    // Inverted, in a tile without the linked layer: unchanged (c = 255).
    layers[1]->InverseLinkage = true;
    scene::TileLayerTexel& far = Sample(20, 0, 1);
    far.Colour = 0x40123456u;
    grid.ApplyLayerMask(1);
    EXPECT_EQ(far.Colour, 0x40123456u);
    EXPECT_EQ(mid.Specular, 20 * 204 / 255);  // (0, 0): c = 255 - 51
    const float midDepth = mid.Depth;
    const int midSpecular = mid.Specular;
    layers[1]->LinkedLayer = -1;
    layers[1]->InverseLinkage = false;

    // Merge layer 1 down into layer 0, and the cases that merge nothing.
    EXPECT_EQ(grid.MergeLayerDown(0), 0);
    layers[0]->Visible = false;
    EXPECT_EQ(grid.MergeLayerDown(1), 1);
    layers[0]->Visible = true;
    const float alpha = float(mid.Colour >> 24) / 255.0f;
    EXPECT_EQ(grid.MergeLayerDown(1), 0);
    EXPECT_FLOAT_EQ(base.Depth, 1 + midDepth);
    EXPECT_EQ(base.Colour >> 24, 255u);
    EXPECT_NEAR(float((base.Colour >> 16) & 0xFF), 255 * alpha + 0x20 * (1 - alpha), 1.0f);
    EXPECT_EQ(base.Specular, midSpecular);
    // The tile of (20, 0) had no entry of layer 0: it has one now.
    EXPECT_NE(Tile(20, 0)->EntryOf(0), nullptr);

    // Flattening: with one layer there is nothing above the bottom.
    layers[1]->Visible = false;
    layers[2]->Visible = false;
    EXPECT_EQ(grid.FlattenIntoFirstLayer(), -1);
    layers[2]->Visible = true;
    layers[2]->ColorOp = 5;
    Tile(0, 0)->Composite(scene);
    EXPECT_EQ(grid.FlattenIntoFirstLayer(), 2);
    EXPECT_EQ(layers[2]->ColorOp, 0);
    const scene::TileLayerTexel& flat = Sample(0, 0, 2);
    EXPECT_EQ(flat.Colour, grid.TexelAt(0, 0)->Colour);
    EXPECT_FLOAT_EQ(flat.Depth, grid.TexelAt(0, 0)->Depth - base.Depth);
}

TEST_F(TileComposite, BorderFillTakesTheMeanOfCoveredNeighbours) {
    // A face whose texel list holds (5, 5) and (9, 9).
    scene.Faces.Add(scene::FacePatch{});
    scene::FacePatch& f = scene.Faces[0];
    auto* list = static_cast<scene::FaceTexelList*>(::operator new(sizeof(scene::FaceTexelList) + 2 * sizeof(scene::FaceTexel)));
    list->Count = 2;
    list->Groups = nullptr;
    list->Texels()[0] = scene::FaceTexel{{0, 0, 0}, {0, 0, 1}, 5, 5};
    list->Texels()[1] = scene::FaceTexel{{0, 0, 0}, {0, 0, 1}, 9, 9};
    f.TexelList = list;
    f.RenderTarget = 0;
    auto* rt = new scene::MRenderTarget();
    scene.RenderTargets.Add(rt);
    // Borrow the fixture's grid as the render target's store for the test.
    scene::MicroVertexGrid* saved = rt->Grid;
    rt->Grid = &grid;

    Sample(5, 5, 0).Colour = 0x11111111u;
    Sample(9, 9, 0).Colour = 0x22222222u;
    Cover(6, 5);
    Sample(6, 5, 0).Colour = PackColor(100, 0, 0, 255);
    Cover(5, 4);
    Sample(5, 4, 0).Colour = PackColor(0, 100, 0, 255);
    // A margin texel at (4, 5) that refers to (1, 1).
    Texel(4, 5).State = scene::MarginState(1, 1);
    Sample(1, 1, 0).Colour = PackColor(50, 50, 50, 255);
    // Uncovered neighbour with paint: not counted.
    Sample(5, 6, 0).Colour = PackColor(255, 255, 255, 255);
    FillFaceTexelsFromNeighbours(scene, 0);
    EXPECT_EQ(Sample(5, 5, 0).Colour, PackColor(50, 150.0f / 3, 50.0f / 3, 255));
    EXPECT_EQ(Sample(9, 9, 0).Colour, 0x22222222u);  // no covered neighbour

    // Another current layer: its entries are not there, nothing changes.
    scene.CurrentLayerId = 1;
    FillFaceTexelsFromNeighbours(scene, 0);
    EXPECT_EQ(Sample(5, 5, 0).Colour, PackColor(50, 150.0f / 3, 50.0f / 3, 255));
    rt->Grid = saved;
}

}  // namespace
}  // namespace paint
