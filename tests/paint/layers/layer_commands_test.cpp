// The layer commands with their undo: the "LR01" step, the restore of the
// list from its text, and the stack, merge and content commands on one
// fixture, each checked for the order of blocks and entries and undone.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "ui/options/option_values.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"

namespace paint {
namespace {

using scene::AppScene;
using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::MicroVertexGrid;
using scene::MicroVertexTile;
using scene::OneLayerInfo;
using scene::PaintScene;
using scene::PatchMicroVertex;
using scene::TileLayerEntry;

constexpr int kLayers = 4;

// 2 x 2 quads in the application's scene; faces 0..2 have 2 x 2
// micro-vertices: face 0 holds blocks of layers 0, 1, 3, face 1 of 0, 2,
// face 2 of 1, 2, 3. One texel store of 32 x 16 texels with two tiles:
// tile (0, 0) holds layers 0 and 2, tile (1, 0) layers 1 and 3. Layers
// 0..3 in that order, named A..D, layer 2 current. Full undo makers.
class LayerCommandsTest : public paint_testing::ToolTest {
protected:
    std::string folder;
    MicroVertexGrid* grid = nullptr;

    void SetUp() override {
        ToolTest::SetUp();
        scene::RegisterPaintSceneClasses();
        folder = std::filesystem::current_path().string() + "/layer_commands_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        PaintScene& s = AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        for (int id = 0; id < kLayers; ++id) {
            AddLayer(s, false, -1, id);
            s.GetLayerById(id)->Name.Set(std::string(1, char('A' + id)).c_str());
        }
        s.CurrentLayerId = 2;
        const std::vector<std::vector<int>> blocks = {{0, 1, 3}, {0, 2}, {1, 2, 3}};
        for (int f = 0; f < 3; ++f) {
            FacePatch& p = s.Faces[f];
            p.Width = p.Height = 2;
            p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(4 * sizeof(PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 4 * sizeof(PatchMicroVertex));
            for (int k = 0; k < 4; ++k) p.MicroVertices[k].BaseNormal = comms::cVec3(0, 0, 1);
            for (int id : blocks[f]) {
                FaceLayerBlock* b = GetFaceLayerData(s, f, id, true);
                for (int k = 0; k < 4; ++k)
                    b->Data[k] = {comms::cVec3(0, 0, 0.25f * float(id)), 0x10203040u + uint32_t(16 * f + 4 * id + k),
                                  0.5f + 0.1f * float(k), 0.0f};
            }
        }
        auto* rt = new scene::MRenderTarget();
        grid = rt->Grid = new MicroVertexGrid();
        ASSERT_TRUE(grid->Init(32, 16));
        grid->Scene = &s;
        s.RenderTargets.Add(rt);
        const int tiles[2][2] = {{0, 2}, {1, 3}};
        for (int t = 0; t < 2; ++t) {
            scene::TileCursor c;
            grid->GetTile(c, 16 * t, 0, true, false, false);
            for (int id : tiles[t]) {
                TileLayerEntry* e = c.Tile->FindLayer(s, s.GetLayerById(id), true);
                for (int k = 0; k < scene::kTileTexels; ++k)
                    e->Texels[k] = {0.5f * float(id), 0x80000000u + uint32_t(k * 3 + id), 0, uint8_t(k + id), {0, 0}};
            }
        }
        grid->SetCurrentLayer(s.CurrentLayerId);
        grid->ChangedTiles.Reset();
        grid->ForEachTile([](int, int, MicroVertexTile* tile) {
            tile->DropEmptyEntries();  // the current layer's, made with the tile
            tile->Changed = 0;
        });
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

    // A short fingerprint of n bytes (FNV-1a).
    static std::string Bytes(const void* p, size_t n) {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
        return std::to_string(h % 1000000007ull);
    }

    // Everything the commands may change, as one text: the list, each
    // face's blocks with their data, each tile's entries with their texels,
    // each face's freeze weights.
    std::string State() {
        PaintScene& s = AppScene;
        std::string out;
        SaveLayerListXml(s, s.LayerListXml);
        out += Bytes(s.LayerListXml.c_str(), std::strlen(s.LayerListXml.c_str()));
        s.LayerListXml.Set("");
        for (FacePatch& f : s.Faces) {
            out += "|face";
            for (const FaceLayerBlock& b : f.LayerBlocks)
                out += " " + std::to_string(b.LayerID) + ":" + Bytes(b.Data, 4 * sizeof(LayerMicroVertex));
            if (f.MicroVertices)
                for (int k = 0; k < 4; ++k) out += Bytes(&f.MicroVertices[k].Freeze, 4);
        }
        grid->ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            out += "|tile " + std::to_string(tx) + "," + std::to_string(ty);
            for (const TileLayerEntry* e : tile->Entries)
                out += " " + std::to_string(e->LayerID) + ":" + Bytes(e->Texels, sizeof e->Texels);
        });
        return out;
    }

    // Blocks and entries belong to listed layers, in list order, and point
    // at their records.
    static void ExpectInStep(const std::string& what) {
        PaintScene& s = AppScene;
        auto position = [&](int id) { return id >= 0 && id < s.LayerIndex.NValues ? s.LayerIndex[id] : -1; };
        for (int f = 0; f < s.Faces.NValues; ++f) {
            int last = 0;
            for (const FaceLayerBlock& b : s.Faces[f].LayerBlocks) {
                EXPECT_GT(position(b.LayerID), last) << what << " face " << f << " layer " << b.LayerID;
                last = position(b.LayerID);
                EXPECT_EQ(b.Layer, s.GetLayerById(b.LayerID)) << what;
            }
        }
        for (int i = 0; i < s.RenderTargets.NValues; ++i)
            if (MicroVertexGrid* g = s.GetRenderTargetGrid(i))
                g->ForEachTile([&](int, int, MicroVertexTile* tile) {
                    int last = 0;
                    for (const TileLayerEntry* e : tile->Entries) {
                        EXPECT_GT(position(e->LayerID), last) << what << " tile layer " << e->LayerID;
                        last = position(e->LayerID);
                    }
                });
    }

    static std::vector<int> Order() {
        std::vector<int> ids;
        for (int i = 0; i < AppScene.Layers.NValues; ++i) ids.push_back(AppScene.Layers[i]->LayerID);
        return ids;
    }
    static std::vector<int> Blocks(int face) {
        std::vector<int> ids;
        for (const FaceLayerBlock& b : AppScene.Faces[face].LayerBlocks) ids.push_back(b.LayerID);
        return ids;
    }
    // Undoes until `steps` steps are left (the face and tile steps of one
    // command go together).
    static void UndoAll(int steps = 0) {
        while (scene::UndoStore().cursor > steps) scene::UndoStep();
    }
    static std::string Step(int n) {
        WaitForAsyncWrites();
        return testing_support::ReadFile(scene::UndoStepFileName(n));
    }
};

TEST_F(LayerCommandsTest, AnEmptyCaptureMakesThe13ByteStep) {
    WriteLayersUndo(AppScene, 7);
    const std::string step = Step(0);
    const std::string expected("\x31\x30\x52\x4C\x07\0\0\0\x01\0\0\0\0", 13);
    EXPECT_EQ(step, expected);
}

TEST_F(LayerCommandsTest, UndoAndRedoOfAListStepRestoreTheListAndTheCurrentLayer) {
    PaintScene& s = AppScene;
    const std::string before = State();
    SaveLayerListXml(s, s.LayerListXml);
    s.GetLayerById(1)->Name.Set("Renamed");
    s.CurrentLayerId = 3;
    WriteLayersUndo(s, 1);
    EXPECT_STREQ(s.LayerListXml.c_str(), "");
    const std::string after = State();
    scene::UndoStep();
    EXPECT_EQ(s.CurrentLayerId, 2);
    EXPECT_EQ(State(), before);
    scene::RedoStep();
    EXPECT_EQ(s.CurrentLayerId, 3);
    EXPECT_STREQ(s.GetLayerById(1)->Name.c_str(), "Renamed");
    EXPECT_EQ(State(), after);
}

TEST_F(LayerCommandsTest, RestoringAListText) {
    PaintScene& s = AppScene;
    _str text;
    SaveLayerListXml(s, text);
    // The same text changes nothing, not even the index.
    s.LayerIndex[0] = 9;
    RestoreLayerListXml(s, text.c_str());
    EXPECT_EQ(s.LayerIndex[0], 9);
    s.RebuildLayerIndex();

    // A first line of 12 makes 12 current, the rest being the same list.
    std::string twelve = std::string("12") + std::strchr(text.c_str(), '\n');
    RestoreLayerListXml(s, twelve.c_str());
    EXPECT_EQ(s.CurrentLayerId, 12);
    RestoreLayerListXml(s, text.c_str());
    EXPECT_EQ(s.CurrentLayerId, 2);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));

    // A text without layer 1: its blocks go where they are not first (face
    // 0); where first (face 2) the block stays and the layer comes back at
    // the top.
    DeleteLayer(s, 3, false);  // a list of 0, 1, 2
    OneLayerInfo* one = s.GetLayerById(1);
    const int at = s.LayerIndex[1] - 1;
    s.Layers.RemoveRange(at, 1);
    _str without;
    SaveLayerListXml(s, without);
    s.Layers.Insert(at, one);
    s.RebuildLayerIndex();
    RestoreLayerListXml(s, without.c_str());
    EXPECT_EQ(Blocks(0), (std::vector<int>{0}));
    EXPECT_EQ(Blocks(1), (std::vector<int>{0, 2}));
    EXPECT_EQ(Order(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(Blocks(2), (std::vector<int>{2, 1}));
    ExpectInStep("restore");
}

// One row per command: what it does, and whether its undo goes through the
// undo store (merging all visible layers clears it).
struct CommandCase {
    const char* name;
    std::function<void(PaintScene&)> run;
    bool undoable;
    std::function<void(PaintScene&)> prepare = nullptr;  // before the state is taken
};

TEST_F(LayerCommandsTest, EveryCommandKeepsTheStoresInStepAndUndoes) {
    const std::vector<CommandCase> cases = {
        {"duplicate", [](PaintScene& s) { DuplicateLayer(s, 1); }, true},
        {"move down", [](PaintScene& s) { MoveLayerDown(s, 2); }, true},
        {"move up", [](PaintScene& s) { MoveLayerUp(s, 1); }, true},
        {"move to bottom", [](PaintScene& s) { MoveLayerTo(s, 3, -1, false); }, true},
        {"move above", [](PaintScene& s) { MoveLayerTo(s, 0, 2, true); }, true},
        {"move to unknown", [](PaintScene& s) { MoveLayerTo(s, 1, 77, true); }, true},
        {"hide", [](PaintScene& s) {
             SaveLayerListXml(s, s.LayerListXml);
             SetLayerVisible(s, 2, false);
             WriteLayersUndo(s, 2);
         }, true},
        {"delete", [](PaintScene& s) { DeleteLayer(s, 1, true); }, true},
        {"merge down", [](PaintScene& s) { MergeLayerDown(s, 2); }, true},
        {"merge a hidden layer", [](PaintScene& s) { MergeLayerDown(s, 3); }, true,
         [](PaintScene& s) { s.GetLayerById(3)->Visible = false; }},
        {"apply blending", [](PaintScene& s) { ApplyLayerBlending(s, 3); }, true,
         [](PaintScene& s) {
             s.GetLayerById(3)->Visible = true;
             s.GetLayerById(3)->LinkedLayer = 1;
             s.GetLayerById(3)->ColorTransparency = 0.5f;
         }},
        {"fill", [](PaintScene& s) { FillLayer(s, 2, false); }, true},
        {"fill painted", [](PaintScene& s) { FillLayer(s, 1, true); }, true},
        {"clear depth", [](PaintScene& s) { ClearLayerDepth(s, 3); }, true},
        {"clear colour", [](PaintScene& s) { ClearLayerColor(s, 3); }, true},
        {"clear specular", [](PaintScene& s) { ClearLayerSpecular(s, 0); }, true},
        {"invert colour", [](PaintScene& s) { InvertLayerColor(s, 2); }, true},
        {"invert specular", [](PaintScene& s) { InvertLayerSpecular(s, 1); }, true},
        {"colour to specular", [](PaintScene& s) { ColorToSpecular(s, 3); }, true},
        {"freeze", [](PaintScene& s) { FreezeByLayerOpacity(s, 1, false); }, true},
        {"merge visible", [](PaintScene& s) {
             testing_support::ModalAnswers yes({1});
             MergeVisibleLayers(s);
         }, false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) c.prepare(AppScene);
        const std::string before = State();
        const int steps = scene::UndoStore().cursor;
        c.run(AppScene);
        ExpectInStep(c.name);
        if (std::string(c.name) == "move to unknown") EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
        else EXPECT_NE(State(), before);
        if (!c.undoable) continue;
        // Face and tile steps of one command undo together.
        while (scene::UndoStore().cursor > steps) scene::UndoStep();
        EXPECT_EQ(State(), before);
        ExpectInStep(c.name);
    }
}

TEST_F(LayerCommandsTest, DuplicateGoesDirectlyAboveWithItsPaint) {
    PaintScene& s = AppScene;
    s.GetLayerById(1)->ColorOp = 5;
    const int copy = DuplicateLayer(s, 1);
    EXPECT_EQ(copy, 4);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 4, 2, 3}));
    EXPECT_STREQ(s.GetLayerById(4)->Name.c_str(), "B copy");
    EXPECT_EQ(s.GetLayerById(4)->ColorOp, 5);
    EXPECT_EQ(s.CurrentLayerId, 2);
    EXPECT_EQ(Blocks(0), (std::vector<int>{0, 1, 4, 3}));
    EXPECT_EQ(std::memcmp(GetFaceLayerData(s, 0, 4, false)->Data, GetFaceLayerData(s, 0, 1, false)->Data,
                          4 * sizeof(LayerMicroVertex)),
              0);
    MicroVertexTile* tile = grid->TileAt(1, 0);
    ASSERT_NE(tile->EntryOf(4), nullptr);
    EXPECT_EQ(std::memcmp(tile->EntryOf(4)->Texels, tile->EntryOf(1)->Texels, sizeof tile->EntryOf(1)->Texels), 0);
}

TEST_F(LayerCommandsTest, MovingDownAtTheBottomOrAnUnknownLayerWritesNoStep) {
    PaintScene& s = AppScene;
    MoveLayerDown(s, 0);
    MoveLayerDown(s, 55);
    MoveLayerUp(s, 3);
    EXPECT_EQ(scene::UndoStore().cursor, 0);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
    // Face 1 holds [L0, L2]: moving L2 below L1 swaps the list only.
    MoveLayerDown(s, 2);
    EXPECT_EQ(Order(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(Blocks(1), (std::vector<int>{0, 2}));
    EXPECT_EQ(Blocks(2), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(scene::UndoStore().cursor, 1);
}


TEST_F(LayerCommandsTest, MergingDownFollowsTheLayerSettings) {
    PaintScene& s = AppScene;
    // Face 1 holds [L0, L2]; L2 at half depth opacity with depth (0, 0, 2)
    // and specular 64 over L0's specular 0x10.
    OneLayerInfo* y = s.GetLayerById(2);
    y->DepthTransparency = 0.5f;
    LayerMicroVertex& u = GetFaceLayerData(s, 1, 2, false)->Data[0];
    u.Displacement = comms::cVec3(0, 0, 2);
    u.Color = 0x40000000u;
    u.Opacity = 0.0f;
    const LayerMicroVertex below = GetFaceLayerData(s, 1, 0, false)->Data[0];
    EXPECT_EQ(MergeLayerDown(s, 2), 1);  // face 2's L2 goes into L1 ...
    const LayerMicroVertex& b = GetFaceLayerData(s, 1, 1, false)->Data[0];  // ... and face 1's into a new L1 block
    (void)below;
    EXPECT_FLOAT_EQ(b.Displacement.z, 1.0f);
    EXPECT_EQ(b.Color >> 24, 64u);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 3}));
    // Merging into layer 0 from a layer without a visible one below deletes
    // it only; layer 0 itself stays.
    s.GetLayerById(0)->Visible = false;
    EXPECT_EQ(MergeLayerDown(s, 1), 1);
    EXPECT_EQ(Order(), (std::vector<int>{0, 3}));
    EXPECT_EQ(MergeLayerDown(s, 0), 0);
    EXPECT_EQ(Order(), (std::vector<int>{0, 3}));
}

TEST_F(LayerCommandsTest, MergingAllVisibleLayers) {
    PaintScene& s = AppScene;
    {
        testing_support::ModalAnswers no({2});
        EXPECT_EQ(MergeVisibleLayers(s), 2);
        EXPECT_EQ(no.asked, (std::vector<std::string>{"NOT_UNDOABLE|DELETE_MATERIAL"}));
    }
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
    for (int id = 1; id < kLayers; ++id) s.GetLayerById(id)->Visible = false;
    {
        testing_support::ModalAnswers yes({1});
        EXPECT_EQ(MergeVisibleLayers(s), -1);
    }
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Blocks(0), (std::vector<int>{0, 1, 3}));
    for (int id = 1; id < kLayers; ++id) s.GetLayerById(id)->Visible = true;
    // Composite colours equal to layer 0's give opacity 0; 8 apart in one
    // channel the full composite opacity.
    FacePatch& f = s.Faces[1];
    const uint32_t base = GetFaceLayerData(s, 1, 0, false)->Data[0].Color;
    CompositeFaceLayers(s, 1);
    f.MicroVertices[0].Color = base;
    f.MicroVertices[1].Color = GetFaceLayerData(s, 1, 0, false)->Data[1].Color + 8;
    f.MicroVertices[1].Weight = 0.75f;
    testing_support::ModalAnswers yes({1});
    // The composite is read as it stands: the merge does not recomposite first.
    EXPECT_EQ(MergeVisibleLayers(s), 1);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1}));
    const LayerMicroVertex* t = GetFaceLayerData(s, 1, 1, false)->Data;
    EXPECT_EQ(t[0].Opacity, 0.0f);
    EXPECT_FLOAT_EQ(t[1].Opacity, 0.75f);
    EXPECT_EQ(scene::UndoStore().cursor, 0);
}

TEST_F(LayerCommandsTest, FillingByChannelSwitchesAndFreeze) {
    PaintScene& s = AppScene;
    ui::opt::GeneralPen.Color[0] = 0.0f;  // blue, green, red: red
    ui::opt::GeneralPen.Color[1] = 0.0f;
    ui::opt::GeneralPen.Color[2] = 1.0f;
    ui::opt::GeneralPen.SpecularDegree = 0.5f;
    struct Case {
        bool colour, specular;
        uint32_t expected;  // face 1, layer 2, record 0 (colour 0x10203058 before)
    };
    const Case cases[] = {
        {false, true, 0x80203058u},  // the specular byte only (0.5 x 255 rounded)
        {true, true, 0x80FF0000u},   // the whole word
        {true, false, 0x10FF0000u},  // colour bytes only, whatever the colour switch
        {false, false, 0x10FF0000u},
    };
    for (const Case& c : cases) {
        ui::opt::EnableChannels[1] = c.colour;
        ui::opt::EnableChannels[3] = c.specular;
        FillLayer(s, 2, false);
        const LayerMicroVertex& t = GetFaceLayerData(s, 1, 2, false)->Data[0];
        EXPECT_EQ(t.Color, c.expected) << c.colour << c.specular;
        EXPECT_EQ(t.Opacity, 1.0f);
        UndoAll();
    }
    ui::opt::EnableChannels[1] = ui::opt::EnableChannels[3] = true;
    // "FILLLAYERTR" makes no blocks; "FILLLAYER" makes them, and its undo
    // takes them away again.
    FillLayer(s, 3, true);
    EXPECT_EQ(GetFaceLayerData(s, 1, 3, false), nullptr);
    FillLayer(s, 3, false);
    EXPECT_NE(GetFaceLayerData(s, 1, 3, false), nullptr);
    UndoAll(1);
    EXPECT_EQ(GetFaceLayerData(s, 1, 3, false), nullptr);
    // Partly frozen: weight 1 keeps its record, 0.5 over an empty record
    // takes the fill colour at opacity 0.5. A fully frozen face is skipped.
    FacePatch& f = s.Faces[1];
    f.MicroVertices[0].Freeze = 1.0f;
    f.MicroVertices[1].Freeze = 0.5f;
    f.FreezeState = 1;
    LayerMicroVertex* t = GetFaceLayerData(s, 1, 2, false)->Data;
    const LayerMicroVertex kept = t[0];
    t[1].Opacity = 0.0f;
    s.Faces[0].FreezeState = 2;
    FillLayer(s, 2, false);
    EXPECT_EQ(std::memcmp(&t[0], &kept, sizeof kept), 0);
    EXPECT_EQ(t[1].Color & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_FLOAT_EQ(t[1].Opacity, 0.5f);
    EXPECT_EQ(GetFaceLayerData(s, 0, 2, false), nullptr);
}

TEST_F(LayerCommandsTest, ChannelCommands) {
    PaintScene& s = AppScene;
    LayerMicroVertex* t = GetFaceLayerData(s, 1, 2, false)->Data;
    t[0].Color = 0x7F5A3C1Eu;  // red 90, green 60, blue 30
    t[0].Opacity = 0.5f;
    const std::string before = State();
    InvertLayerSpecular(s, 2);
    EXPECT_EQ(t[0].Color, 0x805A3C1Eu);
    InvertLayerSpecular(s, 2);
    EXPECT_EQ(State(), before);
    ColorToSpecular(s, 2);
    EXPECT_EQ(t[0].Color >> 24, 30u);
    ClearLayerColor(s, 2);
    EXPECT_EQ(t[0].Color & 0x00FFFFFFu, 0x5A3C1Eu);
    EXPECT_EQ(t[0].Opacity, 0.0f);
    // The texel store's counterparts.
    const scene::TileLayerEntry* e = grid->TileAt(0, 0)->EntryOf(2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Texels[4].Colour >> 24, 0u);
    EXPECT_EQ(e->Texels[4].Specular, 0x80u * ((0x0E + 0 + 0) / 3) / 255);
}

TEST_F(LayerCommandsTest, FreezingByOpacity) {
    PaintScene& s = AppScene;
    FreezeByLayerOpacity(s, 3, false);
    EXPECT_FLOAT_EQ(s.Faces[0].MicroVertices[1].Freeze, 0.6f);
    EXPECT_EQ(s.Faces[1].MicroVertices[1].Freeze, 0.0f);
    EXPECT_EQ(s.Faces[1].FreezeState, 0);
    // A tile without the layer keeps its weights; one with it takes them.
    EXPECT_EQ(grid->TileAt(0, 0)->Texels[5].Freeze, 0);
    EXPECT_EQ(grid->TileAt(1, 0)->Texels[5].Freeze, 0x80u * 65535u / 255u);
    EXPECT_EQ(grid->TileAt(1, 0)->Changed, 2);
    FreezeByLayerOpacity(s, 7, true);  // a layer without paint: all frozen
    EXPECT_EQ(s.Faces[1].MicroVertices[1].Freeze, 1.0f);
    EXPECT_EQ(s.Faces[1].FreezeState, 2);
    EXPECT_EQ(grid->TileAt(0, 0)->Texels[5].Freeze, 65535);
    scene::UndoStep();
    EXPECT_EQ(s.Faces[1].MicroVertices[1].Freeze, 0.0f);
}

}  // namespace
}  // namespace paint
