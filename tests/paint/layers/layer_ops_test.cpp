// Layer adjustments: the colour formulas one element at a time, and the
// application over faces and texel stores with its limits, layers, dialog
// buttons and undo.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/layers/colour_adjustments.h"
#include "paint/layers/layer_smoothing.h"
#include "paint/layers/layers.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"

namespace paint {
namespace {

using scene::AppScene;
using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::MicroVertexGrid;
using scene::MicroVertexTile;
using scene::PaintScene;
using scene::PatchMicroVertex;
using scene::TileLayerEntry;

// The channels are shifted in without masking, so each argument has to lie in 0..255. The default
// top byte is 0x5A rather than 0 or 255, so a comparison of whole colours also notices an
// adjustment that clears or fills that byte.
uint32_t Rgb(int r, int g, int b, int top = 0x5A) { return uint32_t(top) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// One call of AdjustColour and its expected result. The op pointer is borrowed from a local of the
// test, so the ops have to outlive the table.
struct FormulaCase {
    const char* what;
    ColourLayerOp* op;
    uint32_t in;
    float freeze;
    uint32_t out;
};

TEST(ColourAdjustments, FormulasPerClass) {
    CorrectBrightContrast bc, bcUp, bcDown;
    bcUp.Contrast = 100;
    bcDown.Contrast = -100;
    // Contrast -100 flattens each channel to the middle value 128 and the brightness is then
    // added, 128 + 20 = 148, whatever the input was.
    bcDown.Brightness = 20;
    CorrectCMYK cmyk, cmykK;
    cmykK.DeltaK = 200;
    CorrectRGB rgb, rgbR;
    rgbR.DeltaR = 200;
    CorrectHSV hsv, hsvH, hsvS;
    hsvH.DeltaH = 120;
    hsvS.DeltaS = 0;
    CorrectGamma gamma, gamma2, gamma0;
    gamma2.Gamma = 2;
    gamma0.Gamma = 0;
    TransformColorSpace space, spaceRed;
    spaceRed.NewRed = int(0xFF00FF00u);
    // The table calls AdjustColour directly instead of going through Apply, so the test runs
    // PrepareRun itself, and does so after NewRed has its value.
    space.PrepareRun();
    spaceRed.PrepareRun();
    // Three different channel values, so that swapped channels would show in the results.
    const uint32_t c = Rgb(200, 100, 30);
    const FormulaCase cases[] = {
        {"bc defaults", &bc, c, 0, c},
        {"cmyk defaults", &cmyk, c, 0, c},
        {"rgb defaults", &rgb, c, 0, c},
        {"hsv defaults", &hsv, c, 0, c},
        {"gamma defaults", &gamma, c, 0, c},
        {"space defaults", &space, c, 0, c},
        {"contrast 100", &bcUp, Rgb(100, 200, 128), 0, Rgb(0, 255, 128)},
        {"contrast -100", &bcDown, c, 0, Rgb(148, 148, 148)},
        {"black at K 200", &cmykK, c, 0, Rgb(0, 0, 0)},
        {"red doubled, held at 255", &rgbR, Rgb(100, 50, 50), 0, Rgb(200, 50, 50)},
        {"red held at 255", &rgbR, Rgb(200, 50, 50), 0, Rgb(255, 50, 50)},
        {"hue 120: red to blue", &hsvH, Rgb(255, 0, 0), 0, Rgb(0, 0, 255)},
        {"saturation 0: grey", &hsvS, c, 0, Rgb(200, 200, 200)},
        {"gamma 2: 128 to 64.25", &gamma2, Rgb(128, 255, 0), 0, Rgb(64, 255, 0)},
        {"gamma 0: all 255", &gamma0, Rgb(0, 10, 128), 0, Rgb(255, 255, 255)},
        {"new red is green", &spaceRed, Rgb(255, 0, 0), 0, Rgb(0, 255, 0)},
        {"yellow to green", &spaceRed, Rgb(255, 255, 0), 0, Rgb(0, 255, 0)},
        {"green stays", &spaceRed, Rgb(0, 255, 0), 0, Rgb(0, 255, 0)},
        {"freeze 0.25 keeps 75 %", &cmykK, Rgb(200, 100, 40), 0.25f, Rgb(50, 25, 10)},
        {"frozen stays", &cmykK, c, 1.0f, c},
    };
    // The comparison covers all 32 bits. With freeze 0.25 a quarter of the input stays: K 200
    // alone gives black, so 200, 100, 40 end as 50, 25, 10.
    for (const FormulaCase& k : cases) EXPECT_EQ(k.op->AdjustColour(k.in, k.freeze), k.out) << k.what;
}

TEST(ColourAdjustments, TopByteAndFrozenTexelsStay) {
    CorrectBrightContrast bc;
    bc.Brightness = 100;
    // The brightness goes into the three colour channels and must not carry into the byte above
    // them; the values include both ends of the range and the lone top bit, 128.
    for (int top : {0, 1, 128, 255}) EXPECT_EQ(bc.AdjustColour(Rgb(10, 20, 30, top), 0) >> 24, uint32_t(top));
    scene::GridTexel texel{};
    scene::TileLayerTexel sample{0.0f, Rgb(10, 20, 30), 0, 0, {0, 0}};
    TexelTarget t;
    t.Tile = &texel;
    t.Current = &sample;
    // 65535 is the largest value of a 16-bit freeze and counts as fully frozen, so the first
    // AdjustTexel leaves the sample untouched.
    texel.Freeze = 65535;
    bc.AdjustTexel(t);
    EXPECT_EQ(sample.Colour, Rgb(10, 20, 30));
    // With this flag the freeze is ignored. The sample still holds 10, 20, 30 from the first call,
    // so adding 100 gives 110, 120, 130.
    bc.ApplyToFrozenAreas = true;
    bc.AdjustTexel(t);
    EXPECT_EQ(sample.Colour, Rgb(110, 120, 130));
}

// 2 x 2 quads of 2 x 2 micro-vertices; faces 0, 1 of sub-object 0, faces
// 2, 3 of sub-object 1. Layers 0, 1 (visible) and 2 (hidden), layer 1
// current; every face holds all three layers, coloured red 0x40. One texel
// store of one tile holding layers 0..2, its texels of sub-object 0 in the
// top half and 1 in the bottom half.
class LayerOpsTest : public paint_testing::ToolTest {
protected:
    std::string folder;
    // Borrowed: the grid hangs on the render target that SetUp adds to the scene.
    MicroVertexGrid* grid = nullptr;

    void SetUp() override {
        ToolTest::SetUp();
        scene::RegisterPaintSceneClasses();
        // The process id keeps test processes running side by side out of each other's folders.
        folder = std::filesystem::current_path().string() + "/layer_ops_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        // An empty store keeps steps of an earlier test from being undone here; the tests rely on
        // this when they expect UndoLastStep to fail once their own steps are used up.
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        PaintScene& s = AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        for (int id = 0; id < 3; ++id) AddLayer(s, false, -1, id);
        s.GetLayerById(2)->Visible = false;
        s.CurrentLayerId = 1;
        for (int f = 0; f < 4; ++f) {
            FacePatch& p = s.Faces[f];
            p.Width = p.Height = 2;
            // Integer division gives faces 0 and 1 sub-object 0, and faces 2 and 3 sub-object 1.
            p.SubObject = uint16_t(f / 2);
            // Four zeroed entries for the 2 x 2 size set above. Size and array are in place before
            // the layer blocks are requested, and each block is then filled with four samples as
            // well.
            p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(4 * sizeof(PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 4 * sizeof(PatchMicroVertex));
            for (int id = 0; id < 3; ++id) {
                FaceLayerBlock* b = GetFaceLayerData(s, f, id, true);
                for (int k = 0; k < 4; ++k) b->Data[k] = {comms::cVec3(0, 0, 0), Rgb(0x40, 0x60, 0x80), 1.0f, 0.0f};
            }
        }
        auto* rt = new scene::MRenderTarget();
        grid = rt->Grid = new MicroVertexGrid();
        ASSERT_TRUE(grid->Init(16, 16));
        grid->Scene = &s;
        s.RenderTargets.Add(rt);
        scene::TileCursor c;
        grid->GetTile(c, 0, 0, true, false, false);
        // Texels are stored row by row, 16 to a row, so index 128 starts row 8: rows 0..7 belong
        // to sub-object 0 and rows 8..15 to sub-object 1.
        for (int k = 0; k < scene::kTileTexels; ++k) c.Tile->Texels[k].SubObject = uint8_t(k >= 128);
        for (int id = 0; id < 3; ++id) {
            TileLayerEntry* e = c.Tile->FindLayer(s, s.GetLayerById(id), true);
            for (int k = 0; k < scene::kTileTexels; ++k) e->Texels[k] = {0.0f, Rgb(0x40, 0x60, 0x80, 0xFF), 0, 0, {0, 0}};
        }
        grid->SetCurrentLayer(s.CurrentLayerId);
        // Filling the tile may have marked it as changed. The list and the flag in each tile are
        // cleared together, so an adjustment starts with nothing pending.
        grid->ChangedTiles.Reset();
        grid->ForEachTile([](int, int, MicroVertexTile* tile) { tile->Changed = 0; });
        s.LayerListXml.Set("");
    }
    void TearDown() override {
        AppScene.Clear(false);
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }

    // The red byte of layer id on face f (micro-vertex 0), and of the
    // tile's texel k.
    static int FaceRed(int f, int id) {
        // A missing block gives -1, which keeps it apart from a block whose red is 0.
        const FaceLayerBlock* b = AppScene.Faces[f].FindLayerBlock(id);
        return b ? int(b->Data[0].Color >> 16 & 0xFF) : -1;
    }
    int TexelRed(int k, int id) {
        int red = -1;
        grid->ForEachTile([&](int, int, MicroVertexTile* tile) {
            if (const TileLayerEntry* e = tile->EntryOf(id)) red = int(e->Texels[k].Colour >> 16 & 0xFF);
        });
        return red;
    }
    // Red per layer of every face and of texels 0 and 255, as one text.
    std::string Reds() {
        // Six numbers per layer: faces 0 to 3, then texel 0 (sub-object 0) and texel 255
        // (sub-object 1). In the untouched fixture they are all 64, which is 0x40.
        std::string out;
        for (int id = 0; id < 3; ++id) {
            for (int f = 0; f < 4; ++f) out += std::to_string(FaceRed(f, id)) + " ";
            out += std::to_string(TexelRed(0, id)) + " " + std::to_string(TexelRed(255, id)) + "|";
        }
        return out;
    }
};

TEST_F(LayerOpsTest, CurrentLayerOrEveryVisibleLayer) {
    const std::string original = Reds();
    CorrectRGB op;
    op.DeltaR = 50;
    // With -1 in both limits the run reaches all four faces and both halves of the tile. DeltaR is
    // a percentage: 64 * 50 / 100 = 32.
    op.LimitByObject = op.LimitByMaterial = -1;
    op.Apply();
    EXPECT_EQ(Reds(), "64 64 64 64 64 64|32 32 32 32 32 32|64 64 64 64 64 64|");
    EXPECT_TRUE(op.UndoLastStep());
    EXPECT_EQ(Reds(), original);

    op.ApplyToAllLayers = true;
    op.Apply();
    // Layer 2 stays at 64 because it is hidden. Each visible layer gets an undo step of its own,
    // which is why two undos are needed below.
    EXPECT_EQ(Reds(), "32 32 32 32 32 32|32 32 32 32 32 32|64 64 64 64 64 64|");
    EXPECT_TRUE(op.UndoLastStep());  // only the last layer's step
    EXPECT_EQ(Reds(), "32 32 32 32 32 32|64 64 64 64 64 64|64 64 64 64 64 64|");
    EXPECT_TRUE(op.UndoLastStep());
    EXPECT_EQ(Reds(), original);
    // Working through the layers must not leave another layer current.
    EXPECT_EQ(AppScene.CurrentLayerId, 1);

    // Three passes are one step that undoes to the original.
    op.ApplyToAllLayers = false;
    // Each pass works on the result of the one before: 64, 32, 16, 8.
    op.RepeatCount = 3;
    op.Apply();
    EXPECT_EQ(Reds(), "64 64 64 64 64 64|8 8 8 8 8 8|64 64 64 64 64 64|");
    EXPECT_TRUE(op.UndoLastStep());
    EXPECT_EQ(Reds(), original);
    // All steps of this test have been taken back, so a further undo has to report failure.
    EXPECT_FALSE(op.UndoLastStep());
}

TEST_F(LayerOpsTest, DialogLimitsApplyTwiceUndoOnce) {
    const std::string original = Reds();
    CorrectRGB op;
    op.DeltaR = 50;
    op.LimitByObject = 1;  // the first sub-object of the list: index 0
    {
        // Scripted button answers, one per showing of the dialog: 2 applies, 2 applies again, 3
        // takes one application back and 4 ends it. The first showing has three buttons; after an
        // application there are four.
        testing_support::ModalAnswers answers({2, 2, 3, 4});
        op.RunLayerOpDialog(0);
        ASSERT_EQ(answers.buttons.size(), 4u);
        EXPECT_EQ(answers.buttons[0].size(), 3u);
        EXPECT_EQ(answers.buttons[1].size(), 4u);
    }
    EXPECT_EQ(op.LimitByObject, 1);
    EXPECT_FALSE(op.DialogOpen);
    // Two applications, one taken back: faces 0, 1 and the top texels halved once.
    EXPECT_EQ(Reds(), "64 64 64 64 64 64|32 32 64 64 32 64|64 64 64 64 64 64|");
    // One undo is enough: the application taken back inside the dialog has left no step behind.
    EXPECT_TRUE(op.UndoLastStep());
    EXPECT_EQ(Reds(), original);
}

// Layer 1 of every face set to one value; micro-vertex 0 of face 0 and
// texel 0 may differ.
void Paint(int id, uint32_t colour, float opacity) {
    // Works on the face blocks alone, so the texel store keeps its colours. Faces without a block
    // for the layer are passed over and no block is created.
    for (FacePatch& f : AppScene.Faces)
        if (FaceLayerBlock* b = f.FindLayerBlock(id))
            for (int k = 0; k < 4; ++k) b->Data[k].Color = colour, b->Data[k].Opacity = opacity;
}

TEST_F(LayerOpsTest, SmoothingAndSharpening) {
    const std::string original = Reds();
    LayerOpSmooth smooth;
    LayerOpSharpen sharpen;
    smooth.LimitByObject = smooth.LimitByMaterial = sharpen.LimitByObject = sharpen.LimitByMaterial = -1;
    // A uniform layer stays as it is.
    for (BasicLayerOp* op : {static_cast<BasicLayerOp*>(&smooth), static_cast<BasicLayerOp*>(&sharpen)}) {
        // Where all neighbours equal the centre there is nothing to average away or to exaggerate,
        // so both ops must return the same bytes, without rounding drift.
        op->Apply();
        EXPECT_EQ(Reds(), original);
    }
    // Sharpening at 0.5: 100 among 60 becomes 110.
    Paint(1, Rgb(60, 60, 60), 1.0f);
    AppScene.Faces[0].FindLayerBlock(1)->Data[0].Color = Rgb(100, 60, 60);
    sharpen.Degree = 0.5f;
    sharpen.Apply();
    // Degree is the user's setting and has to read the same after the run, or a second Apply would
    // act differently.
    EXPECT_EQ(sharpen.Degree, 0.5f);
    EXPECT_EQ(FaceRed(0, 1), 110);
    // The mask leaves green and blue, which equal their neighbours at 60 and so must not move; red
    // alone stood out, and went 10 further from its surroundings.
    EXPECT_EQ(AppScene.Faces[0].FindLayerBlock(1)->Data[0].Color & 0xFFFF, Rgb(0, 60, 60) & 0xFFFF);
    // Transparent neighbours pull towards grey 128 and opacity 0.
    Paint(1, Rgb(0, 0, 0, 0), 0.0f);
    AppScene.Faces[0].FindLayerBlock(1)->Data[0] = {comms::cVec3(0, 0, 0), Rgb(10, 20, 30, 0), 1.0f, 0.0f};
    smooth.Apply();
    // The neighbours were painted black, yet the result is grey 128: the colour stored under
    // opacity 0 does not enter the average.
    EXPECT_EQ(AppScene.Faces[0].FindLayerBlock(1)->Data[0].Color, Rgb(128, 128, 128, 0));
    EXPECT_EQ(AppScene.Faces[0].FindLayerBlock(1)->Data[0].Opacity, 0.0f);
}

TEST_F(LayerOpsTest, SmoothingSpreadsIntoTheNeighbourFaces) {
    PaintScene& s = AppScene;
    AddLayer(s, false, -1, 3);
    s.CurrentLayerId = 3;
    // Face 0 is the one face given a block of the new layer, so blocks found on other faces later
    // must come from the smoothing.
    FaceLayerBlock* b = GetFaceLayerData(s, 0, 3, true);
    for (int k = 0; k < 4; ++k) b->Data[k] = {comms::cVec3(0, 0, 0), Rgb(200, 0, 0), 1.0f, 0.0f};
    LayerOpSmooth smooth;
    smooth.LimitByObject = smooth.LimitByMaterial = -1;
    smooth.Apply();
    EXPECT_NE(s.Faces[1].FindLayerBlock(3), nullptr);
    EXPECT_NE(s.Faces[2].FindLayerBlock(3), nullptr);
    EXPECT_EQ(s.Faces[3].FindLayerBlock(3), nullptr);  // touches face 0 at a corner only
    // Undo has to remove the blocks the smoothing created, not just restore the values in existing
    // ones.
    EXPECT_TRUE(smooth.UndoLastStep());
    for (int f = 1; f < 4; ++f) EXPECT_EQ(s.Faces[f].FindLayerBlock(3), nullptr) << f;
}

// The live preview over the fixture's model, seen from straight above: the
// 2 x 2 units of the grid fill a 100 x 100 pixel capture rectangle.
class LayerOpPreviewTest : public LayerOpsTest {
protected:
    // The clock is handed over as a plain function pointer, so its state is static; SetUp resets
    // it for each test. Time moves by step at each reading and stands still while step is 0.
    static inline uint32_t now = 1000;
    static inline uint32_t step = 0;
    ScreenProjection projection;

    static uint32_t Clock() { return now += step; }
    static comms::cMat4 View(float shift) {
        // Maps model x and y from 0..2 to clip -1..1 and flattens depth to a constant 0.5. A shift
        // of 0.5 is a quarter of the clip width, 25 of the 100 pixels.
        comms::cMat4 m = comms::cMat4::Identity;
        m[10] = 0.0f;
        m[12] = -1.0f + shift;
        m[13] = -1.0f;
        m[14] = 0.5f;
        return m;
    }
    void Look(float shift) {
        projection.viewProjection = View(shift);
        projection.width = projection.height = 100;
        // The override keeps the address of this member, so TearDown clears it before the fixture
        // goes away. The render system gets the same matrix, so both sources of the view agree.
        SetScreenProjectionOverride(&projection);
        comms::RenderSystem::SetSceneParams(View(shift));
    }
    void SetUp() override {
        LayerOpsTest::SetUp();
        now = 1000;
        step = 0;
        ResetLayerOpPreviewState();
        SetLayerOpPreviewClock(&Clock);
        // The capture rectangle is the viewport less 20 pixels left and 40 + 10.
        const float viewport[4] = {-20, -40, 120, 150};
        // Leaves a capture rectangle at the origin: -20 + 20 = 0 and -40 + 40 = 0, 120 - 20 = 100
        // wide and 150 - 40 - 10 = 100 high. Pixel coordinates in the tests count from there.
        SetLayerOpPreviewViewport(viewport);
        Look(0);
    }
    void TearDown() override {
        SetScreenProjectionOverride(nullptr);
        SetLayerOpPreviewClock(nullptr);
        SetLayerOpPreviewViewport(nullptr);
        ResetLayerOpPreviewState();
        // A failed ASSERT can end a test with the button still held, which would carry over into
        // later tests.
        app::SetHeldLeftButton(false);
        LayerOpsTest::TearDown();
    }
    // The red byte the preview shows at a pixel, -1 without a sample.
    static int ShownRed(BasicLayerOp& op, int x, int y) {
        const FillPreviewSample* p = op.PreviewGrid.SampleAt(x, y);
        return p ? int(p->outputColour >> 16 & 0xFF) : -1;
    }
};

TEST_F(LayerOpPreviewTest, ShowsTheAdjustmentWithoutChangingTheModel) {
    CorrectRGB op;
    op.DeltaR = 200;  // red doubled
    op.DialogOpen = true;
    const std::string original = Reds();

    op.RunOperation();
    EXPECT_EQ(op.PreviewGrid.samples.Count(), 0) << "Preview off: nothing captured";

    op.Preview = true;
    op.RunOperation();
    // The model fills the 100 x 100 rectangle, about 10000 samples; the bound leaves room for
    // pixels lost along edges.
    ASSERT_GT(op.PreviewGrid.samples.Count(), 9000);
    EXPECT_FALSE(op.PreviewDirty);
    EXPECT_EQ(ShownRed(op, 25, 75), 0x80);
    EXPECT_EQ(ShownRed(op, 75, 25), 0x80);
    EXPECT_EQ(Reds(), original);

    // A member change recomputes from the same capture.
    FillPreviewSample* marked = op.PreviewGrid.SampleAt(50, 50);
    ASSERT_NE(marked, nullptr);
    // A marker no capture of this model would produce. While it survives, the samples come from
    // the old capture; a new capture overwrites it.
    marked->position2.z = 99.0f;
    op.DeltaR = 150;
    op.RunOperation();
    // 64 * 150 % = 96, or 0x60: computed from the model's 0x40, not from the 0x80 shown before.
    EXPECT_EQ(ShownRed(op, 25, 75), 0x60);
    EXPECT_EQ(op.PreviewGrid.SampleAt(50, 50)->position2.z, 99.0f);

    // A moved view hides the preview until it has rested for 150 ms.
    Look(0.5f);
    op.RunOperation();
    EXPECT_TRUE(op.PreviewDirty);
    EXPECT_EQ(op.PreviewGrid.SampleAt(50, 50)->position2.z, 99.0f);
    // Only 100 of the 150 ms have passed since the run that noticed the move; the next 60 bring it
    // to 160 and the capture is redone.
    now += 100;
    op.RunOperation();
    EXPECT_TRUE(op.PreviewDirty);
    now += 60;
    op.RunOperation();
    EXPECT_FALSE(op.PreviewDirty);
    ASSERT_NE(op.PreviewGrid.SampleAt(50, 50), nullptr);
    EXPECT_NE(op.PreviewGrid.SampleAt(50, 50)->position2.z, 99.0f);

    // Limiting to the first object captures only its faces (0 and 1).
    op.LimitByObject = 1;
    // The limit decides which faces are captured, so this run notices the change and the one after
    // the rest time captures again.
    op.RunOperation();
    now += 200;
    op.RunOperation();
    ASSERT_GT(op.PreviewGrid.samples.Count(), 0);
    for (const FillPreviewSample& p : op.PreviewGrid.samples) ASSERT_LT(p.face, 2) << p.x << "," << p.y;
    EXPECT_EQ(Reds(), original);
}

TEST_F(LayerOpPreviewTest, RecomputeGivesWayWhileTheButtonIsHeld) {
    CorrectRGB op;
    op.DialogOpen = op.Preview = true;
    op.RunOperation();  // the capture, shown unchanged
    // Enough samples that a recompute looks at the clock before reaching the last one.
    ASSERT_GT(op.PreviewGrid.samples.Count(), 3000);
    const int last = op.PreviewGrid.samples.Count() - 1;
    op.DeltaR = 200;
    app::SetHeldLeftButton(true);
    step = 40;  // every look at the clock costs 40 ms
    op.RunOperation();
    // The first sample is already doubled to 0x80 while the last still shows 0x40: an interrupted
    // recompute keeps the part it finished.
    EXPECT_EQ(int(op.PreviewGrid.samples[0].outputColour >> 16 & 0xFF), 0x80);
    EXPECT_EQ(int(op.PreviewGrid.samples[last].outputColour >> 16 & 0xFF), 0x40) << "cut short";
    app::SetHeldLeftButton(false);
    // The clock still jumps 40 ms a reading, but with the button released the recompute runs
    // through to the end.
    op.RunOperation();  // resumed although no member changed
    EXPECT_EQ(int(op.PreviewGrid.samples[last].outputColour >> 16 & 0xFF), 0x80);
}

TEST_F(LayerOpPreviewTest, SmoothingPreviewReadsTexelNeighboursByPosition) {
    // A texel store with one odd texel; the preview smooths it from its
    // neighbours at the texture position, the store keeps its values.
    scene::TileCursor c;
    grid->GetTile(c, 0, 0, false, false, false);
    TileLayerEntry* e = c.Tile->FindLayer(AppScene, AppScene.GetLayerById(1), false);
    ASSERT_NE(e, nullptr);
    // Row 5, column 5 at 16 texels a row, away from the tile's border so that all its neighbours
    // lie in the same tile.
    e->Texels[5 * 16 + 5].Colour = Rgb(0xF0, 0x60, 0x80, 0xFF);
    LayerOpSmooth smooth;
    smooth.Degree = 1;
    scene::GridTexel texel{};
    // A copy of the stored texel: the op writes through Current into this local, which lets the
    // test check that the store stays as it was.
    scene::TileLayerTexel sample = e->Texels[5 * 16 + 5];
    TexelTarget t;
    t.Tile = &texel;
    t.Current = t.Start = &sample;
    t.PixelX = -1;
    // The centre of texel 5 in texture units, 5.5 / 16 = 0.34375. No screen pixel is given, so the
    // neighbours have to be found from U, V and Grid.
    t.U = (5 + 0.5f) / 16.0f;
    t.V = (5 + 0.5f) / 16.0f;
    t.Grid = grid;
    t.Layer = AppScene.GetLayerById(1);
    smooth.AdjustTexel(t);
    // At Degree 1 the neighbours' average replaces the value entirely: they all hold 0x40, and the
    // texel's own 0xF0 leaves no trace.
    EXPECT_EQ(int(sample.Colour >> 16 & 0xFF), 0x40);
    EXPECT_EQ(e->Texels[5 * 16 + 5].Colour, Rgb(0xF0, 0x60, 0x80, 0xFF));
}

}  // namespace
}  // namespace paint
