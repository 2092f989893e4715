// What the layer commands leave on screen: merging down keeps the picture in
// every blend mode and opacity, and every undo and redo of a layer command
// gives back the picture, the relief and the other layers as they were. One
// texel store of 32 x 16 texels (two tiles), every texel on the model, and
// four faces with micro-vertices, in the application's scene.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/startup/app_main.h"
#include "io/exchange/map_files.h"
#include "io/exchange/psd.h"
#include "paint/layers/layers.h"
#include "scene/file/undo_store.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/paint_scene.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/temp_files.h"
#include "ui/commands/layer_commands.h"
#include "ui/panels/layers_panel.h"

namespace paint {
namespace {

using scene::AppScene;
using scene::GridTexel;
using scene::MicroVertexGrid;
using scene::MicroVertexTile;
using scene::OneLayerInfo;
using scene::PaintScene;
using scene::TileLayerEntry;
using scene::TileLayerTexel;

constexpr int kW = 32, kH = 16;

// 0xAARRGGBB as the texel stores keep colours.
constexpr uint32_t Argb(int a, int r, int g, int b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Layers: 0 "Base" (opaque, a colour that changes over the store; texel
// (0, 0) blue 52, 102, 204 and texel (1, 0) orange 230, 154, 52), 1
// "Relief" (a blue stroke with depth in columns 4..11 and 20..27), 2 "Top"
// (pink 200, 30, 120 in the first tile only: whole in most texels, half in
// row 15, none in column 15), 3 "Hidden" (hidden, red with depth). Layer 2
// current.
class LayerPictureTest : public paint_testing::ToolTest {
public:
    std::string folder;
    MicroVertexGrid* grid = nullptr;

    void SetUp() override {
        ToolTest::SetUp();
        scene::RegisterPaintSceneClasses();
        folder = std::filesystem::current_path().string() + "/layer_picture_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        PaintScene& s = AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        const char* names[] = {"Base", "Relief", "Top", "Hidden"};
        for (int id = 0; id < 4; ++id) {
            AddLayer(s, false, -1, id);
            s.GetLayerById(id)->Name.Set(names[id]);
        }
        s.GetLayerById(3)->Visible = false;
        s.CurrentLayerId = 2;
        // Faces 0..3 with 2 x 2 micro-vertices hold blocks of layers
        // {0, 1, 2}, {0, 2}, {0, 1, 3} and {0}.
        const std::vector<std::vector<int>> blocks = {{0, 1, 2}, {0, 2}, {0, 1, 3}, {0}};
        for (int f = 0; f < 4; ++f) {
            scene::FacePatch& p = s.Faces[f];
            p.Width = p.Height = 2;
            p.MicroVertices =
                static_cast<scene::PatchMicroVertex*>(::operator new(4 * sizeof(scene::PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 4 * sizeof(scene::PatchMicroVertex));
            for (int k = 0; k < 4; ++k) p.MicroVertices[k].BaseNormal = comms::cVec3(0, 0, 1);
            for (int id : blocks[size_t(f)]) {
                scene::FaceLayerBlock* b = GetFaceLayerData(s, f, id, true);
                for (int k = 0; k < 4; ++k)
                    b->Data[k] = {comms::cVec3(0, 0, 0.25f * float(id + k)),
                                  id == 0 ? BaseColour(f, k) : Argb(255, 200, 30 + 40 * id, 120 - 20 * k),
                                  id == 0 ? 1.0f : 0.3f + 0.2f * float(k), 0.0f};
            }
            CompositeFaceLayers(s, f);
        }
        auto* rt = new scene::MRenderTarget();
        grid = rt->Grid = new MicroVertexGrid();
        ASSERT_TRUE(grid->Init(kW, kH));
        grid->Scene = &s;
        s.RenderTargets.Add(rt);
        s.ActiveTextureSet = 0;
        s.TextureWidth = kW;
        s.TextureHeight = kH;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                scene::TileCursor c;
                grid->GetTile(c, x, y, true, false, false);
                GridTexel& t = c.Texel();
                t.State = scene::kTexelCovered << 28;
                t.LengthU = t.LengthV = 1.0f;
                Sample(x, y, 0) = {0.0f, BaseColour(x, y), 0, 10, {0, 0}};
                if (x % 16 >= 4 && x % 16 < 12)
                    Sample(x, y, 1) = {0.05f * float(x % 4 + 1), Argb(200, 220, 60, 40), 30, 0, {0, 0}};
                const int top = x == 15 ? 0 : y == kH - 1 ? 128 : 255;
                if (x < 16) Sample(x, y, 2) = {0.0f, Argb(top, 200, 30, 120), 0, 0, {0, 0}};
                if (y < 8) Sample(x, y, 3) = {0.3f, Argb(255, 250, 10, 10), 0, 0, {0, 0}};
            }
        grid->SetCurrentLayer(s.CurrentLayerId);
        // The current layer's entry made with each tile holds nothing there.
        grid->ForEachTile([](int, int, MicroVertexTile* tile) { tile->DropEmptyEntries(); });
        grid->MarkAllChanged();
        grid->CompositeChangedTiles();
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

    static uint32_t BaseColour(int x, int y) {
        if (x == 0 && y == 0) return Argb(255, 52, 102, 204);
        if (x == 1 && y == 0) return Argb(255, 230, 154, 52);
        return Argb(255, 40 + 5 * x, 100 + 7 * y, 220 - 3 * x);
    }

    TileLayerTexel& Sample(int x, int y, int id) {
        scene::TileCursor c;
        grid->GetTile(c, x, y, true, false, false);
        TileLayerEntry* e = c.Tile->FindLayer(AppScene, AppScene.GetLayerById(id), true);
        return e->Texels[(y & 15) * 16 + (x & 15)];
    }

    // The maps as an export reads them: colour, depth and the depth normal
    // of every texel, composited from what the program marked changed.
    struct Maps {
        std::vector<uint32_t> colour;
        std::vector<float> depth;
        std::vector<int> normal;
        std::vector<float> faces;  // each face micro-vertex: blue, green, red, opacity, position
    };
    Maps Read() {
        grid->CompositeChangedTiles();
        Maps m;
        m.colour.assign(kW * kH, 0);
        m.depth.assign(kW * kH, 0.0f);
        EXPECT_TRUE(grid->ExportColour(m.colour.data(), kW, kH));
        EXPECT_TRUE(grid->ExportDepth(m.depth.data(), kW, kH));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const GridTexel* t = grid->TexelAt(x, y);
                m.normal.push_back(t->DepthNormalX << 8 | t->DepthNormalY);
            }
        for (const scene::FacePatch& f : AppScene.Faces) {
            if (!f.MicroVertices) continue;
            for (int k = 0; k < f.Width * f.Height; ++k) {
                const scene::PatchMicroVertex& v = f.MicroVertices[k];
                for (int shift = 0; shift < 24; shift += 8) m.faces.push_back(float(v.Color >> shift & 255));
                m.faces.push_back(v.Weight);
                m.faces.insert(m.faces.end(), {v.Position.x, v.Position.y, v.Position.z});
            }
        }
        return m;
    }
    // Texel by texel: colour channels within `tolerance`, depth and normal
    // exactly unless a tolerance is given.
    static void ExpectSameMaps(const Maps& got, const Maps& want, int tolerance, const std::string& what) {
        int colour = 0, depth = 0, normal = 0;
        for (size_t i = 0; i < want.colour.size(); ++i) {
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int(got.colour[i] >> shift & 255) - int(want.colour[i] >> shift & 255)) > tolerance) {
                    if (colour++ < 3)
                        ADD_FAILURE() << what << ": texel " << i << std::hex << " colour " << got.colour[i]
                                      << " wanted " << want.colour[i];
                    break;
                }
            if (std::fabs(got.depth[i] - want.depth[i]) > (tolerance ? 1e-4f : 0.0f)) ++depth;
            if (tolerance == 0 && got.normal[i] != want.normal[i]) ++normal;
        }
        int faces = 0;
        for (size_t i = 0; i < want.faces.size() && i < got.faces.size(); ++i) {
            // Seven values a micro-vertex: three colour bytes, then the
            // opacity and the position, which byte rounding does not touch.
            const float allowed = tolerance == 0 ? 0.0f : i % 7 < 3 ? float(tolerance) : 1e-4f;
            if (std::fabs(got.faces[i] - want.faces[i]) > allowed && faces++ < 3)
                ADD_FAILURE() << what << ": face value " << i << " is " << got.faces[i] << ", wanted "
                              << want.faces[i];
        }
        EXPECT_EQ(got.faces.size(), want.faces.size()) << what;
        EXPECT_EQ(faces, 0) << what << ": face micro-vertex values that differ";
        EXPECT_EQ(colour, 0) << what << ": colour texels that differ";
        EXPECT_EQ(depth, 0) << what << ": depth texels that differ";
        EXPECT_EQ(normal, 0) << what << ": normal texels that differ";
    }

    // The layer list with every face's blocks and every tile's entries, as
    // one text.
    std::string Layers() {
        PaintScene& s = AppScene;
        _str list;
        SaveLayerListXml(s, list);
        std::string out = list.c_str();
        for (const scene::FacePatch& f : s.Faces) {
            out += "|face";
            for (const scene::FaceLayerBlock& b : f.LayerBlocks) {
                out += " " + std::to_string(b.LayerID) + ":";
                if (b.Data && f.MicroVertices)
                    out.append(reinterpret_cast<const char*>(b.Data), 4 * sizeof(scene::LayerMicroVertex));
            }
        }
        grid->ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            out += "|tile " + std::to_string(tx) + "," + std::to_string(ty);
            for (const TileLayerEntry* e : tile->Entries) {
                out += " " + std::to_string(e->LayerID) + ":";
                out.append(reinterpret_cast<const char*>(e->Texels), sizeof e->Texels);
            }
        });
        return out;
    }

    // The layers as wanted, or where they differ first.
    void ExpectSameLayers(const std::string& want, const char* after) {
        const std::string got = Layers();
        if (got == want) return;
        size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
        const size_t from = at > 60 ? at - 60 : 0;
        ADD_FAILURE() << "the layers after " << after << " differ from byte " << at << " of " << want.size() << " ("
                      << got.size() << "): " << got.substr(from, 80) << "\n wanted " << want.substr(from, 80);
    }

    static int Channel(uint32_t c, int shift) { return int(c >> shift & 255); }
    // The composite at texel (x, y) as red, green, blue.
    void ExpectRgb(int x, int y, int r, int g, int b, const std::string& what) {
        grid->CompositeChangedTiles();
        const uint32_t c = grid->TexelAt(x, y)->Colour;
        EXPECT_NEAR(Channel(c, 16), r, 1) << what;
        EXPECT_NEAR(Channel(c, 8), g, 1) << what;
        EXPECT_NEAR(Channel(c, 0), b, 1) << what;
    }
};

// One row: the top layer's and the relief layer's blending, and whether the
// relief layer shows (when hidden the top layer merges into the base).
struct MergeRow {
    int topMode;
    float topOpacity;
    int reliefMode;
    float reliefOpacity;
    bool reliefShown;
    float topContrast = 0.0f;
    int reliefMask = -1, topMask = -1;  // a mask layer (shown) and whether inverse (id + 10)
};

TEST_F(LayerPictureTest, MergingDownKeepsThePictureInEveryModeAndOpacity) {
    const MergeRow rows[] = {
        {0, 0.5f, 0, 1.0f, false},  {3, 0.5f, 0, 1.0f, false},  {0, 1.0f, 0, 1.0f, true},
        {0, 0.5f, 0, 0.6f, true},   {3, 0.5f, 3, 0.7f, true},   {7, 0.35f, 0, 1.0f, true},
        {10, 0.8f, 2, 0.5f, true},  {17, 0.6f, 0, 1.0f, true},  {21, 0.5f, 7, 0.9f, true},
        {12, 0.75f, 0, 1.0f, false}, {24, 0.4f, 0, 0.5f, true}, {0, 0.7f, 0, 1.0f, true, 0.3f},
        {3, 0.6f, 0, 0.8f, true, 0.0f, 3}, {0, 0.5f, 0, 1.0f, true, 0.0f, 13}, {7, 0.9f, 0, 1.0f, true, 0.0f, -1, 3},
        {0, 0.5f, 0, 0.7f, true, 0.0f, -1, 1}, {3, 0.6f, 0, 0.8f, true, 0.0f, 13, 1},
    };
    for (const MergeRow& row : rows) {
        TearDown();
        SetUp();
        std::string what = "top mode " + std::to_string(row.topMode) + " at " + std::to_string(row.topOpacity) +
                                 ", relief mode " + std::to_string(row.reliefMode) + " at " +
                                 std::to_string(row.reliefOpacity) + (row.reliefShown ? "" : " hidden");
        PaintScene& s = AppScene;
        OneLayerInfo* top = s.GetLayerById(2);
        OneLayerInfo* relief = s.GetLayerById(1);
        top->ColorOp = row.topMode;
        top->ColorTransparency = row.topOpacity;
        top->Contrast = row.topContrast;
        relief->ColorOp = row.reliefMode;
        relief->ColorTransparency = row.reliefOpacity;
        relief->Visible = row.reliefShown;
        // A mask: the red layer shown (over the upper half), or for the top
        // layer the relief layer itself.
        for (auto [layer, mask] : {std::pair{relief, row.reliefMask}, std::pair{top, row.topMask}}) {
            if (mask < 0) continue;
            layer->LinkedLayer = mask % 10;
            layer->InverseLinkage = mask >= 10;
            s.GetLayerById(mask % 10)->Visible = true;
        }
        // Links are kept in the list's text by name, as the layer panel
        // lists them.
        RefillLayerLinkList(s);
        if (row.reliefMask >= 0 || row.topMask >= 0) what += ", masked";
        SCOPED_TRACE(what);
        for (int id = 0; id < 4; ++id) RecompositeLayer(s, id);
        const Maps before = Read();
        // The hand-worked rows: pink at half over blue in the normal mode,
        // at half over orange in multiply (l u / 255, then half of it).
        if (row.topMode == 0 && row.topOpacity == 0.5f && !row.reliefShown) ExpectRgb(0, 0, 126, 66, 162, "before");
        if (row.topMode == 3 && row.topOpacity == 0.5f && !row.reliefShown) ExpectRgb(1, 0, 205, 86, 38, "before");
        EXPECT_EQ(MergeLayerDown(s, 2), row.reliefShown ? 1 : 0);
        const Maps after = Read();
        if (row.topMode == 0 && row.topOpacity == 0.5f && !row.reliefShown) ExpectRgb(0, 0, 126, 66, 162, "after");
        if (row.topMode == 3 && row.topOpacity == 0.5f && !row.reliefShown) ExpectRgb(1, 0, 205, 86, 38, "after");
        // Byte rounding of the merged samples moves a channel by one at most.
        ExpectSameMaps(after, before, 1, what);
        // The merge is one undo step that gives back both layers whole.
        scene::UndoStep();
        ExpectSameMaps(Read(), before, 0, what + ", undone");
    }
}

// One row per layer command: the maps after the command, after Ctrl+Z, after
// Ctrl+Y and after a second Ctrl+Z against those before and after, texel by
// texel, and the layers (list and samples) likewise.
struct UndoRow {
    const char* name;
    std::function<void(LayerPictureTest&)> run;
    std::function<void()> prepare = nullptr;  // before the maps are taken
};

TEST_F(LayerPictureTest, EveryUndoAndRedoOfALayerCommandGivesBackThePicture) {
    const UndoRow rows[] = {
        {"eye of the relief layer", [](LayerPictureTest&) { ui::FlipLayerVisibility(1, false); }},
        {"eye of the hidden layer", [](LayerPictureTest&) { ui::FlipLayerVisibility(3, false); }},
        {"merge down", [](LayerPictureTest&) { ui::MergeLayerDownCommand(2); },
         [] {
             AppScene.GetLayerById(2)->ColorOp = 3;
             AppScene.GetLayerById(2)->ColorTransparency = 0.5f;
             AppScene.GetLayerById(1)->ColorTransparency = 0.7f;
         }},
        {"delete", [](LayerPictureTest&) { ui::DeleteLayerCommand(1); }},
        {"move down", [](LayerPictureTest&) { ui::MoveLayerDownCommand(2); }},
        {"duplicate", [](LayerPictureTest&) { ui::DuplicateLayerCommand(1); }},
        {"apply blending", [](LayerPictureTest&) { ui::ApplyBlendingCommand(1); },
         [] {
             AppScene.GetLayerById(1)->ColorOp = 3;
             AppScene.GetLayerById(1)->ColorTransparency = 0.5f;
         }},
        {"import layers from a PSD", [](LayerPictureTest& t) {
             // "Relief" is rewritten, "New A" and "New B" come new.
             io::psd_Document doc;
             doc.width = kW;
             doc.height = kH;
             std::vector<uint32_t> green(kW * kH, Argb(255, 30, 200, 60)), cyan(kW * kH, 0u), clear(kW * kH, 0u);
             for (int i = 0; i < kW * kH; i += 3) cyan[size_t(i)] = Argb(160, 20, 180, 210);
             ASSERT_TRUE(doc.AddLayerFromARGB(green.data(), "Relief"));
             ASSERT_TRUE(doc.AddLayerFromARGB(cyan.data(), "New A"));
             ASSERT_TRUE(doc.AddLayerFromARGB(clear.data(), "New B"));
             const std::string path = t.folder + "/import.psd";
             ASSERT_TRUE(doc.WritePsd(path.c_str()));
             ASSERT_TRUE(io::ImportPsdLayers(AppScene, path.c_str(), false));
         }},
    };
    for (const UndoRow& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        if (row.prepare) {
            row.prepare();
            for (int id = 0; id < 4; ++id) RecompositeLayer(AppScene, id);
        }
        // A step of its own before the command: Ctrl+Z must take back the
        // command alone.
        ui::FlipLayerVisibility(0, false);
        ui::FlipLayerVisibility(0, false);
        const int steps = scene::UndoStore().cursor;
        const Maps before = Read();
        const std::string layersBefore = Layers();
        row.run(*this);
        const Maps after = Read();
        const std::string layersAfter = Layers();
        const int stepsAfter = scene::UndoStore().cursor;
        ASSERT_GT(stepsAfter, steps) << "the command wrote no undo step";
        while (scene::UndoStore().cursor > steps) scene::UndoStep();
        ExpectSameMaps(Read(), before, 0, std::string(row.name) + ", undone");
        ExpectSameLayers(layersBefore, "undo");
        for (int tries = 0; tries < 8 && scene::UndoStore().cursor < stepsAfter; ++tries) scene::RedoStep();
        EXPECT_EQ(scene::UndoStore().cursor, stepsAfter);
        ExpectSameMaps(Read(), after, 0, std::string(row.name) + ", redone");
        ExpectSameLayers(layersAfter, "redo");
        while (scene::UndoStore().cursor > steps) scene::UndoStep();
        ExpectSameMaps(Read(), before, 0, std::string(row.name) + ", undone again");
        ExpectSameLayers(layersBefore, "the second undo");
    }
}

}  // namespace
}  // namespace paint
