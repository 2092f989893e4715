#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/paint_scene.h"
#include "tests/paint/fake_tool.h"

namespace scene {
namespace {

// The fixture leaves the scene renderer's mesh builder out: it puts the
// meshes the builder would make into the table itself (one per render
// target of a cell) and counts them, and a registered tool records the
// meshes-changed notification.
struct CellMeshFixture : ::testing::Test {
    static inline int liveMeshes = 0;

    struct CountedMesh : CellDrawEntry {
        CountedMesh() { ++liveMeshes; }
        ~CountedMesh() override { --liveMeshes; }
    };

    PaintScene scene;
    paint_testing::FakeTool tool;

    void SetUp() override {
        liveMeshes = 0;
        paint::ResetToolRegistryForTests();
        paint_testing::Log().clear();
        paint::RegisterTool(&tool, "Tool");
        app::Frame().buttons[0] = app::Frame().buttons[1] = app::Frame().buttons[2] = false;
    }
    void TearDown() override {
        scene.Clear(true);
        EXPECT_EQ(liveMeshes, 0) << "a mesh was lost or destroyed twice";
        paint::ResetToolRegistryForTests();
        paint_testing::Log().clear();
        app::Frame().buttons[0] = false;
    }

    void AddTargets(int n) {
        for (int i = 0; i < n; ++i) scene.RenderTargets.Add(new MRenderTarget);
    }
    // Files face f into a coarse cell.
    void File(int x, int y, int z, int f) { scene.CoarseCellFaces.Add(UniKey3(x, y, z), f); }
    // The meshes of a built cell, one per render target, up to date.
    void Build(const UniKey3& cell) {
        for (int i = 0; i < scene.RenderTargets.NValues; ++i) {
            auto* m = new CountedMesh;
            m->RenderTarget = i;
            m->Built = 1;
            scene.CellDrawEntries.Add(cell, m);
        }
    }
    std::vector<CellDrawEntry*> Meshes(const UniKey3& cell) {
        std::vector<CellDrawEntry*> out;
        UniHash<UniKey3, CellDrawEntry*>::Iterator it;
        scene.CellDrawEntries.BeginKey(cell, it);
        while (CellDrawEntry** m = scene.CellDrawEntries.NextValue(it)) out.push_back(*m);
        return out;
    }
    void Invalidate(const UniKey3& cell) {
        for (CellDrawEntry* m : Meshes(cell)) m->Built = 0, m->Changed = 1;
    }
};

TEST_F(CellMeshFixture, EmptySceneKeepsAnEmptyTableAndTellsTheTools) {
    AddTargets(1);
    scene.CreateMeshes();
    EXPECT_EQ(paint_testing::Log(), std::vector<std::string>{"Tool.meshes"});
    EXPECT_EQ(scene.CellDrawEntries.NodesInUse(), 0);
}

TEST_F(CellMeshFixture, CreateMeshesKeepsBuiltCellsAndDropsOutOfDateOnes) {
    AddTargets(1);
    File(0, 0, 0, 0), File(0, 0, 0, 1), File(1, 0, 0, 2);
    Build(UniKey3(0, 0, 0)), Build(UniKey3(1, 0, 0));
    CellDrawEntry* kept = Meshes(UniKey3(0, 0, 0))[0];
    scene.CreateMeshes();
    EXPECT_EQ(Meshes(UniKey3(0, 0, 0)), std::vector<CellDrawEntry*>{kept});
    EXPECT_EQ(liveMeshes, 2);
    // The face of cell (1, 0, 0) moves to another cell; its old cell was
    // invalidated. The old cell goes; the new one waits for the builder.
    Invalidate(UniKey3(1, 0, 0));
    scene.CoarseCellFaces.RemoveNth(UniKey3(1, 0, 0), -1);
    File(2, 0, 0, 2);
    scene.CreateMeshes();
    EXPECT_TRUE(Meshes(UniKey3(1, 0, 0)).empty());
    EXPECT_TRUE(Meshes(UniKey3(2, 0, 0)).empty());
    EXPECT_EQ(liveMeshes, 1);
}

TEST_F(CellMeshFixture, TwoRenderTargetsOfACellGoTogether) {
    AddTargets(2);
    File(0, 0, 0, 0);
    Build(UniKey3(0, 0, 0));
    ASSERT_EQ(Meshes(UniKey3(0, 0, 0)).size(), 2u);
    Meshes(UniKey3(0, 0, 0))[1]->Built = 0;  // one of the two out of date
    scene.CreateMeshes();
    EXPECT_TRUE(Meshes(UniKey3(0, 0, 0)).empty());
    EXPECT_EQ(liveMeshes, 0);
}

TEST_F(CellMeshFixture, HeldButtonRefillsInPlaceAndReleaseReplaces) {
    AddTargets(1);
    File(0, 0, 0, 0), File(1, 1, 1, 1);
    Build(UniKey3(0, 0, 0)), Build(UniKey3(1, 1, 1));
    CellDrawEntry* first = Meshes(UniKey3(0, 0, 0))[0];
    Invalidate(UniKey3(0, 0, 0));
    app::Frame().buttons[0] = true;
    for (int frame = 0; frame < 2; ++frame) {
        scene.RefreshCellMeshes();
        EXPECT_EQ(Meshes(UniKey3(0, 0, 0)), std::vector<CellDrawEntry*>{first});
        EXPECT_EQ(first->Built, 1);  // refilled in place
        EXPECT_EQ(first->Changed, 1);
        first->Built = 0;  // the stroke touches it again
    }
    app::Frame().buttons[0] = false;
    scene.RefreshCellMeshes();
    // The stale mesh went with its cell; the other cell keeps its mesh.
    EXPECT_TRUE(Meshes(UniKey3(0, 0, 0)).empty());
    EXPECT_EQ(Meshes(UniKey3(1, 1, 1)).size(), 1u);
    EXPECT_EQ(liveMeshes, 1);
    scene.RefreshCellMeshes();
    EXPECT_EQ(liveMeshes, 1);
}

TEST_F(CellMeshFixture, TessellatedTargetsReplaceEvenWhileHeld) {
    AddTargets(1);
    scene.RenderTargets[0]->SkipNormalmap = true;
    scene.RenderTargets[0]->DrawMicrovertices = true;
    File(0, 0, 0, 0);
    Build(UniKey3(0, 0, 0));
    Invalidate(UniKey3(0, 0, 0));
    app::Frame().buttons[1] = true;
    scene.RefreshCellMeshes();
    EXPECT_TRUE(Meshes(UniKey3(0, 0, 0)).empty());
    app::Frame().buttons[1] = false;
}

TEST_F(CellMeshFixture, WithoutABuilderNewCellsGetNoEntries) {
    AddTargets(1);
    File(3, 0, 0, 0);
    scene.RefreshCellMeshes();
    scene.CreateMeshes();
    EXPECT_TRUE(Meshes(UniKey3(3, 0, 0)).empty());
    EXPECT_EQ(scene.CellDrawEntries.NodesInUse(), 0);
}

TEST_F(CellMeshFixture, FaceVisibilityFollowsObjectAndMaterial) {
    AddTargets(1);
    for (int i = 0; i < 2; ++i) scene.SubObjects.Add(new OneSubObject), scene.Materials.Add(new OneMaterial);
    scene.SubObjects[1]->Visible = false;
    scene.Materials[1]->Visible = false;
    const struct { uint16_t object, material; uint8_t visible; } faces[] = {
        {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {9, 0, 1}};
    for (const auto& f : faces) {
        FacePatch p;
        p.SubObject = f.object, p.Material = f.material, p.Visible = 1 - f.visible;
        scene.Faces.Add(p);
    }
    File(0, 0, 0, 0);
    Build(UniKey3(0, 0, 0));
    app::Flags().sceneChanged = false;
    PaintScene* savedCurrent = CurrentPaintScene;
    CurrentPaintScene = &scene;
    scene.RefreshFaceVisibility();
    CurrentPaintScene = savedCurrent;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(scene.Faces[i].Visible, faces[i].visible) << "face " << i;
    EXPECT_TRUE(app::Flags().sceneChanged);
    // Every mesh went out of date and was dropped to be built again.
    EXPECT_TRUE(Meshes(UniKey3(0, 0, 0)).empty());
    EXPECT_EQ(liveMeshes, 0);
    app::Flags().sceneChanged = false;
}

}  // namespace
}  // namespace scene
