// The paint model's undo records through the undo store and the maker table.
#include "scene/file/paint_undo.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/temp_files.h"

namespace scene {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Tag(uint32_t t) { return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)}; }

// 2 x 2 quads in the application's scene, faces 0 and 1 with 2 x 2
// micro-vertices and a block of layer 0; layers 0 and 1, layer 0 current;
// the full maker table.
class PaintUndoTest : public paint_testing::ToolTest {
protected:
    std::string folder;

    void SetUp() override {
        ToolTest::SetUp();
        RegisterPaintSceneClasses();
        folder = std::filesystem::current_path().string() + "/paint_undo_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        RegisterUndoMakers();
        PaintScene& s = AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        paint::AddLayer(s, true, -1, 0);
        paint::AddLayer(s, false, -1, 1);
        for (int f = 0; f < 2; ++f) {
            FacePatch& p = s.Faces[f];
            p.Width = p.Height = 2;
            p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(4 * sizeof(PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 4 * sizeof(PatchMicroVertex));
            FaceLayerBlock* b = paint::GetFaceLayerData(s, f, 0, true);
            for (int k = 0; k < 4; ++k) b->Data[k].Color = 0xFF000000u | uint32_t(k);
        }
    }
    void TearDown() override {
        AppScene.Clear(false);
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }
    static Bytes Step(int n) {
        WaitForAsyncWrites();
        const std::string s = testing_support::ReadFile(UndoStepFileName(n));
        return Bytes(s.begin(), s.end());
    }
    static uint32_t Word(const Bytes& b, size_t at) {
        uint32_t v = 0;
        if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    static uint32_t Colour(int face, int layer, int k) { return paint::GetFaceLayerData(AppScene, face, layer, false)->Data[k].Color; }
};

TEST_F(PaintUndoTest, TheMakerTableHoldsOneMakerPerTagInOrder) {
    std::vector<std::string> tags;
    for (BasicUndoMaker* m : UndoStore().makers) tags.push_back(Tag(m->GetTag()));
    // With the tool framework's "OFST" and "SCUN" and the retopology
    // editor's "CLMS" and "TRUN" at their places.
    const std::vector<std::string> rows = {"MESH", "FRIZ", "LR01", "CURV", "VERT", "VSEL", "CLMS", "OFST",
                                           "VOL3", "SUPL", "SIMG", "VFLI", "DSTR", "PHID", "VPRM", "SCUN",
                                           "FFUN", "SFUN", "TRUN", "LOCL", "CHNK", "FITT", "UVTW", "LFUN"};
    EXPECT_EQ(tags, rows);
    RegisterUndoMakers();  // a second registration adds nothing
    EXPECT_EQ(UndoStore().makers.size(), rows.size());
}

TEST_F(PaintUndoTest, AStrokeUndoneThenRedoneRestoresTexelsFreezeAndLayers) {
    PaintScene& s = AppScene;
    for (int k = 0; k < 4; ++k) s.Faces[0].MicroVertices[k].Freeze = 1.0f;
    s.UpdateFreezeState(0);
    ASSERT_EQ(s.Faces[0].FreezeState, 2);
    // The stroke: the face's before-state, then new texels, no freeze and a
    // layer more.
    s.EnsureFaceLayerData(0);
    ASSERT_NE(s.LayerListXml.c_str()[0], 0);
    for (int k = 0; k < 4; ++k) {
        paint::GetFaceLayerData(s, 0, 0, false)->Data[k].Color = 0xFF00FF00u;
        s.Faces[0].MicroVertices[k].Freeze = 0.0f;
    }
    s.Faces[0].FreezeState = 0;
    paint::AddLayer(s, false, -1, 2);
    PushSurfaceUndo(true);
    EXPECT_EQ(UndoStore().cursor, 1);
    EXPECT_EQ(Tag(Word(Step(0), 0)), "MESH");
    EXPECT_EQ(Word(Step(0), 4), 1u);  // redoable

    UndoStep();
    EXPECT_EQ(Colour(0, 0, 2), 0xFF000002u);
    EXPECT_EQ(s.Faces[0].FreezeState, 2);
    EXPECT_EQ(s.Layers.Count(), 2);

    RedoStep();
    EXPECT_EQ(UndoStore().cursor, 1);
    EXPECT_EQ(Colour(0, 0, 2), 0xFF00FF00u);
    EXPECT_EQ(s.Faces[0].FreezeState, 0);
    EXPECT_EQ(s.Layers.Count(), 3);
}

// The faces an undo restores keep their before-state for the next stroke,
// which takes it as its own start: that start is the face as it is now
// (also after two undos in a row), with a zeroed work area for the stroke's
// coverage; the next stroke's undo brings back exactly what it began from.
TEST_F(PaintUndoTest, AStrokeAfterUndosStartsFromTheFacesAsTheyAreAndUndoesToThem) {
    PaintScene& s = AppScene;
    auto stroke = [&](uint32_t colour) {
        s.EnsureFaceLayerData(0);
        float* cells = nullptr;
        ASSERT_NE(s.FindFaceLayerData(0, &cells), nullptr);
        for (int k = 0; cells && k < 4 * 3; ++k) cells[k] = 0.75f;  // the stroke's coverage so far
        for (int k = 0; k < 4; ++k) paint::GetFaceLayerData(s, 0, 0, false)->Data[k].Color = colour;
        PushSurfaceUndo(true);
    };
    // colour 0: the fixture's own texels.
    auto expectStart = [&](uint32_t colour, const char* when) {
        SCOPED_TRACE(when);
        float* cells = nullptr;
        const auto* start = static_cast<const LayerMicroVertex*>(s.FindFaceLayerData(0, &cells));
        ASSERT_NE(start, nullptr);
        for (int k = 0; k < 4; ++k) {
            const uint32_t want = colour ? colour : 0xFF000000u | uint32_t(k);
            EXPECT_EQ(start[k].Color, want);
            EXPECT_EQ(Colour(0, 0, k), want);
        }
        ASSERT_NE(cells, nullptr);
        for (int k = 0; k < 4 * 3; ++k) EXPECT_EQ(cells[k], 0.0f);
    };
    stroke(0xFF0000FFu);
    UndoStep();
    expectStart(0, "after one undo");
    stroke(0xFF00FF00u);
    stroke(0xFFFF0000u);
    UndoStep();
    UndoStep();
    expectStart(0, "after two undos");
    stroke(0xFFFFFFFFu);
    UndoStep();
    expectStart(0, "after the undo of the next stroke");
    RedoStep();
    expectStart(0xFFFFFFFFu, "after its redo");
}

TEST_F(PaintUndoTest, UndoRemovesABlockTheStrokeCreated) {
    PaintScene& s = AppScene;
    s.CurrentLayerId = 1;
    // Face 1 had no block of layer 1 when the stroke began.
    s.FaceLayerData.Add(UniKey2(1, 1), nullptr);
    ASSERT_NE(paint::GetFaceLayerData(s, 1, 1, true), nullptr);
    PushSurfaceUndo(true);
    UndoStep();
    EXPECT_EQ(paint::GetFaceLayerData(s, 1, 1, false), nullptr);
    EXPECT_NE(paint::GetFaceLayerData(s, 1, 0, false), nullptr);
}

TEST_F(PaintUndoTest, FaceAndTileEditsAreStoredAsOneGroup) {
    PaintScene& s = AppScene;
    auto* rt = new MRenderTarget();
    rt->Grid = new MicroVertexGrid();
    ASSERT_TRUE(rt->Grid->Init(32, 32));
    rt->Grid->Scene = &s;
    s.RenderTargets.Add(rt);
    TileCursor cursor;
    rt->Grid->GetTile(cursor, 1, 1, true, true, true);
    ASSERT_TRUE(rt->Grid->SnapshotTaken);
    s.EnsureFaceLayerData(0);
    const std::string text = s.LayerListXml.c_str();
    PushSurfaceUndo(true);
    ASSERT_EQ(UndoStore().cursor, 3);
    const Bytes mesh = Step(0), plane = Step(1), group = Step(2);
    EXPECT_EQ(Tag(Word(mesh, 0)), "MESH");
    EXPECT_EQ(Word(mesh, 4 + 4 + 580 + 4), 1u);  // an empty layer-list text
    EXPECT_EQ(Tag(Word(plane, 0)), "SUPL");
    EXPECT_EQ(Word(plane, 4 + 580 + 4), text.size() + 1);
    EXPECT_EQ(Tag(Word(group, 0)), "CHNK");
    EXPECT_EQ(Word(group, 4), 2u);
    EXPECT_FALSE(rt->Grid->SnapshotTaken);
    EXPECT_EQ(s.FaceLayerData.NodesInUse(), 0);
}

TEST_F(PaintUndoTest, AFullFaceStepCannotBeRedone) {
    PaintScene& s = AppScene;
    const int faces[1] = {0};
    PushFullFaceUndo(faces, 1);
    paint::GetFaceLayerData(s, 0, 0, false)->Data[1].Color = 7;
    s.Corners[0].U = 0.75f;
    UndoStep();
    EXPECT_EQ(Colour(0, 0, 1), 0xFF000001u);
    EXPECT_EQ(s.Corners[0].U, 0.0f);
    EXPECT_EQ(UndoStore().cursor, 0);
    RedoStep();
    EXPECT_EQ(UndoStore().cursor, 0);
    EXPECT_EQ(Colour(0, 0, 1), 0xFF000001u);
}

// A face record written on its own thread holds the faces as they were when
// it began: a copied face changed meanwhile, a face whose buffer was handed
// over and replaced; the step equals the one written at once.
TEST_F(PaintUndoTest, AFullFaceStepWrittenMeanwhileHoldsTheFacesAsTheyWere) {
    PaintScene& s = AppScene;
    const int faces[2] = {0, 1};
    PushFullFaceUndo(faces, 2);
    const Bytes atOnce = Step(0);
    ASSERT_FALSE(atOnce.empty());
    ClearUndoStore();
    {
        FullFaceUndoWriter writer(faces, 2, [](int f) { return f == 1; });
        // Face 0 is copied: its own buffer may change.
        paint::GetFaceLayerData(s, 0, 0, false)->Data[1].Color = 7;
        s.Corners[0].U = 0.75f;
        // Face 1's block goes to the writer and a new one takes its place.
        FaceLayerBlock* b = paint::GetFaceLayerData(s, 1, 0, false);
        auto* fresh = static_cast<LayerMicroVertex*>(::operator new(4 * sizeof(LayerMicroVertex)));
        std::memset(static_cast<void*>(fresh), 0, 4 * sizeof(LayerMicroVertex));
        writer.Keep(b->Data);
        b->Data = fresh;
        writer.Finish();
    }
    EXPECT_EQ(Step(0), atOnce);
    UndoStep();
    EXPECT_EQ(Colour(0, 0, 1), 0xFF000001u);
    EXPECT_EQ(Colour(1, 0, 2), 0xFF000002u);
    EXPECT_EQ(s.Corners[0].U, 0.0f);
}

// A layer field record taken in parts out of order is written in their
// order. Split into a step per part, it is undone and redone as one, though
// every push would trim the store (no free disk) meanwhile; only the fields
// it names change, and a face that had no block of the layer loses it again.
TEST_F(PaintUndoTest, ALayerFieldRecordInStepsIsUndoneAndRedoneAsOne) {
    PaintScene& s = AppScene;
    SetFreeDiskQueryForTesting([] { return 0; });
    FaceLayerBlock* b = paint::GetFaceLayerData(s, 0, 1, true);
    ASSERT_TRUE(b);
    for (int k = 0; k < 4; ++k) b->Data[k] = LayerMicroVertex{comms::cVec3(1, 2, 3), 0x11223344u, 0.5f, 0.0f};
    {
        LayerFieldUndoWriter undo(s, 1, kLayerColor | kLayerOpacity, 2, true, 1);
        const int second[1] = {1}, first[1] = {0};
        undo.Take(1, second, 1);
        undo.Take(0, first, 1);
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < 4; ++k) {
                LayerMicroVertex& t = paint::GetFaceLayerData(s, f, 1, true)->Data[k];
                t.Color = 0xAA000000u | uint32_t(f * 4 + k);
                t.Opacity = 1.0f;
            }
        undo.Finish();
    }
    // Two steps and the marker that joins them.
    EXPECT_EQ(UndoStore().cursor, 3);
    EXPECT_EQ(Tag(Word(Step(0), 0)), "LFUN");
    EXPECT_EQ(Word(Step(0), 12), 0u);  // face 0 first
    UndoStep();
    EXPECT_EQ(UndoStore().cursor, 0);
    EXPECT_FALSE(paint::GetFaceLayerData(s, 1, 1, false));
    ASSERT_TRUE(paint::GetFaceLayerData(s, 0, 1, false));
    for (int k = 0; k < 4; ++k) {
        const LayerMicroVertex& t = paint::GetFaceLayerData(s, 0, 1, false)->Data[k];
        EXPECT_EQ(t.Color, 0x11223344u);
        EXPECT_EQ(t.Opacity, 0.5f);
        EXPECT_EQ(t.Displacement.z, 3.0f);
    }
    RedoStep();
    EXPECT_EQ(UndoStore().cursor, 3);
    for (int f = 0; f < 2; ++f) {
        ASSERT_TRUE(paint::GetFaceLayerData(s, f, 1, false)) << f;
        for (int k = 0; k < 4; ++k) {
            const LayerMicroVertex& t = paint::GetFaceLayerData(s, f, 1, false)->Data[k];
            EXPECT_EQ(t.Color, 0xAA000000u | uint32_t(f * 4 + k));
            EXPECT_EQ(t.Opacity, 1.0f);
            EXPECT_EQ(t.Displacement.z, f == 0 ? 3.0f : 0.0f);
        }
    }
    SetFreeDiskQueryForTesting(nullptr);
}

TEST_F(PaintUndoTest, HiddenFacesAreStoredAsBitsAndRestored) {
    PaintScene& s = AppScene;
    s.Clear(false);
    for (int i = 0; i < 32; ++i) s.Faces.Add(FacePatch());
    s.Faces[31].Visible = 0;
    PushHideUndo();
    const Bytes step = Step(0);
    ASSERT_EQ(step.size(), 16u);  // tag, count, two words
    EXPECT_EQ(Word(step, 8), 0x80000000u);
    EXPECT_EQ(Word(step, 12), 0u);
    s.Faces[31].Visible = 1;
    s.Faces[3].Visible = 0;
    // The UV tool's mesh that follows the scene is rebuilt after each of
    // them, so that its view and picking leave the right faces out.
    retopo::UV_map_Tool& uvTool = retopo::GlobalUVMapTool();
    const bool followed = uvTool.MeshFromScene;
    uvTool.MeshFromScene = true;
    uvTool.Mesh.Changed = false;
    UndoStep();
    EXPECT_EQ(s.Faces[31].Visible, 0);
    EXPECT_EQ(s.Faces[3].Visible, 1);
    EXPECT_TRUE(uvTool.Mesh.Changed);
    uvTool.Mesh.Changed = false;
    RedoStep();
    EXPECT_EQ(s.Faces[31].Visible, 1);
    EXPECT_EQ(s.Faces[3].Visible, 0);
    EXPECT_TRUE(uvTool.Mesh.Changed);
    uvTool.MeshFromScene = followed;
}

TEST_F(PaintUndoTest, ACurveStepOfAnInactiveCurveToolCannotBeRedone) {
    MemoryBinStream record;
    record.WriteDWORD(int(MakeFourCC("CURV")));
    record.WriteDWORD(3);  // the curve tool's registry id
    record.WriteDWORD(0);  // no points
    PushUndoChunk(record);
    UndoStep();
    EXPECT_EQ(UndoStore().cursor, 0);
    RedoStep();
    EXPECT_EQ(UndoStore().cursor, 0);
}

TEST_F(PaintUndoTest, VertexStepsOfAnotherToolArePassedOverInOneUndo) {
    PaintScene& s = AppScene;
    s.Faces[2].Visible = 0;
    PushHideUndo();
    s.Faces[2].Visible = 1;
    UniHash<int, comms::cVec3> moved(31);
    moved.Add(0, comms::cVec3(5, 5, 5));
    PushVertexUndo(moved);
    UniHash<int, float> selected(31);
    selected.Add(0, 0.5f);
    PushVertexSelectionUndo(selected);
    ASSERT_EQ(UndoStore().cursor, 3);
    UndoStep();  // the active tool moves no vertices
    EXPECT_EQ(UndoStore().cursor, 0);
    EXPECT_EQ(s.Faces[2].Visible, 0);
    EXPECT_EQ(s.Vertices[0].Position.x, 0.0f);
}

// A self-inverse operation: its restore routine runs it again.
int g_flips = 0;
void Flip(BinStream&) {
    ++g_flips;
    PushLocalUndo(Flip, nullptr);
}

TEST_F(PaintUndoTest, ASelfInverseLocalStepUndoesAndRedoesByRunningAgain) {
    g_flips = 1;  // the operation ran once
    PushLocalUndo(Flip, nullptr);
    EXPECT_EQ(Step(0).size(), 8u);
    for (int round = 0; round < 2; ++round) {
        UndoStep();
        RedoStep();
    }
    EXPECT_EQ(g_flips % 2, 1);
    EXPECT_EQ(UndoStore().cursor, 1);
    // An empty face selection step is eight bytes.
    PushFaceSelectionUndo(nullptr, 0);
    EXPECT_EQ(Step(1).size(), 8u);
}

}  // namespace
}  // namespace scene
