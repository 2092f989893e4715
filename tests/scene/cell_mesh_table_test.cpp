#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_flags.h"
#include "app/appmain.h"
#include "scene/cell_draw_entry.h"
#include "scene/paint_scene.h"
#include "scene/scene_hooks.h"

namespace scene {
namespace {

std::string Key(const UniKey3& k) {
    return std::to_string(int(k.k1)) + "," + std::to_string(int(k.k2)) + "," + std::to_string(int(k.k3));
}

// A builder that makes one mesh per render target of a cell, and records
// builds, refills and the notifications.
struct CellMeshFixture : ::testing::Test {
    static inline std::vector<std::string> calls;
    static inline int liveMeshes = 0;

    struct CountedMesh : CellDrawEntry {
        CountedMesh() { ++liveMeshes; }
        ~CountedMesh() override { --liveMeshes; }
    };

    scene_hooks::Table saved;
    PaintScene scene;

    void SetUp() override {
        saved = scene_hooks::Get();
        calls.clear();
        liveMeshes = 0;
        scene_hooks::Table& t = scene_hooks::Get();
        t.buildCellMeshes = [](PaintScene& s, const UniKey3& cell, int rt) {
            calls.push_back("build " + Key(cell) + " " + std::to_string(rt));
            for (int i = 0; i < s.RenderTargets.NValues; ++i) {
                auto* m = new CountedMesh;
                m->RenderTarget = i;
                m->Built = 1;
                s.CellDrawEntries.Add(cell, m);
            }
        };
        t.refreshCellMesh = [](PaintScene&, CellDrawEntry& m) {
            calls.push_back("refill " + std::to_string(m.RenderTarget));
        };
        t.toolsOnSceneMeshesChanged = [] { calls.push_back("tools"); };
        t.requestLowPolyRebuild = [](PaintScene&) { calls.push_back("low poly"); };
        app::Frame().buttons[0] = app::Frame().buttons[1] = app::Frame().buttons[2] = false;
    }
    void TearDown() override {
        scene.Clear(true);
        EXPECT_EQ(liveMeshes, 0) << "a mesh was lost or destroyed twice";
        scene_hooks::Get() = saved;
        app::Frame().buttons[0] = false;
    }

    void AddTargets(int n) {
        for (int i = 0; i < n; ++i) scene.RenderTargets.Add(new MRenderTarget);
    }
    // Files face f into a coarse cell.
    void File(int x, int y, int z, int f) { scene.CoarseCellFaces.Add(UniKey3(x, y, z), f); }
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
    std::vector<std::string> Builds() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("build", 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(CellMeshFixture, EmptySceneKeepsAnEmptyTable) {
    AddTargets(1);
    scene.CreateMeshes();
    EXPECT_EQ(calls, (std::vector<std::string>{"low poly", "tools"}));
    EXPECT_EQ(scene.CellDrawEntries.NodesInUse(), 0);
}

TEST_F(CellMeshFixture, CreateMeshesBuildsMissingCellsOnce) {
    AddTargets(1);
    File(0, 0, 0, 0), File(0, 0, 0, 1), File(1, 0, 0, 2);
    scene.CreateMeshes();
    EXPECT_EQ(Builds(), (std::vector<std::string>{"build 0,0,0 -1", "build 1,0,0 -1"}));
    calls.clear();
    scene.CreateMeshes();
    EXPECT_TRUE(Builds().empty());
}

TEST_F(CellMeshFixture, MovedFacesDropTheOldCellAndBuildTheNewOne) {
    AddTargets(1);
    File(0, 0, 0, 0);
    scene.CreateMeshes();
    // The face moves to another cell; its old cell was invalidated.
    Invalidate(UniKey3(0, 0, 0));
    scene.CoarseCellFaces.RemoveNth(UniKey3(0, 0, 0), -1);
    File(2, 0, 0, 0);
    calls.clear();
    scene.CreateMeshes();
    EXPECT_TRUE(Meshes(UniKey3(0, 0, 0)).empty());
    EXPECT_EQ(Meshes(UniKey3(2, 0, 0)).size(), 1u);
    EXPECT_EQ(Builds(), (std::vector<std::string>{"build 2,0,0 -1"}));
    EXPECT_EQ(liveMeshes, 1);
}

TEST_F(CellMeshFixture, TwoRenderTargetsOfACellAreRebuiltTogether) {
    AddTargets(2);
    File(0, 0, 0, 0);
    scene.CreateMeshes();
    ASSERT_EQ(Meshes(UniKey3(0, 0, 0)).size(), 2u);
    Meshes(UniKey3(0, 0, 0))[1]->Built = 0;  // one of the two out of date
    calls.clear();
    scene.CreateMeshes();
    EXPECT_EQ(Builds(), (std::vector<std::string>{"build 0,0,0 -1"}));
    EXPECT_EQ(Meshes(UniKey3(0, 0, 0)).size(), 2u);
    EXPECT_EQ(liveMeshes, 2);
}

TEST_F(CellMeshFixture, HeldButtonRefillsInPlaceAndReleaseReplaces) {
    AddTargets(1);
    File(0, 0, 0, 0), File(1, 1, 1, 1);
    scene.CreateMeshes();
    CellDrawEntry* first = Meshes(UniKey3(0, 0, 0))[0];
    Invalidate(UniKey3(0, 0, 0));
    app::Frame().buttons[0] = true;
    for (int frame = 0; frame < 2; ++frame) {
        calls.clear();
        scene.RefreshCellMeshes();
        EXPECT_EQ(calls, (std::vector<std::string>{"refill 0"}));
        EXPECT_EQ(Meshes(UniKey3(0, 0, 0))[0], first);
        first->Built = 0;  // the stroke touches it again
    }
    app::Frame().buttons[0] = false;
    calls.clear();
    scene.RefreshCellMeshes();
    EXPECT_EQ(calls, (std::vector<std::string>{"build 0,0,0 -1"}));
    EXPECT_EQ(Meshes(UniKey3(0, 0, 0)).size(), 1u);
    EXPECT_EQ(Meshes(UniKey3(1, 1, 1)).size(), 1u);
    EXPECT_EQ(liveMeshes, 2);
    calls.clear();
    scene.RefreshCellMeshes();
    EXPECT_TRUE(calls.empty());
}

TEST_F(CellMeshFixture, TessellatedTargetsReplaceEvenWhileHeld) {
    AddTargets(1);
    scene.RenderTargets[0]->SkipNormalmap = true;
    scene.RenderTargets[0]->DrawMicrovertices = true;
    File(0, 0, 0, 0);
    scene.CreateMeshes();
    Invalidate(UniKey3(0, 0, 0));
    app::Frame().buttons[1] = true;
    calls.clear();
    scene.RefreshCellMeshes();
    EXPECT_EQ(calls, (std::vector<std::string>{"build 0,0,0 -1"}));
    app::Frame().buttons[1] = false;
}

TEST_F(CellMeshFixture, NewCellsAreBuiltByTheFrameAndNoBuilderLeavesNoEntries) {
    AddTargets(1);
    File(3, 0, 0, 0);
    scene.RefreshCellMeshes();
    EXPECT_EQ(Builds(), (std::vector<std::string>{"build 3,0,0 -1"}));
    scene_hooks::Get().buildCellMeshes = nullptr;
    File(4, 0, 0, 1);
    scene.RefreshCellMeshes();
    scene.CreateMeshes();
    EXPECT_TRUE(Meshes(UniKey3(4, 0, 0)).empty());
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
    scene.CreateMeshes();
    app::Flags().sceneChanged = false;
    PaintScene* savedCurrent = CurrentPaintScene;
    CurrentPaintScene = &scene;
    calls.clear();
    scene.RefreshFaceVisibility();
    CurrentPaintScene = savedCurrent;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(scene.Faces[i].Visible, faces[i].visible) << "face " << i;
    EXPECT_TRUE(app::Flags().sceneChanged);
    EXPECT_EQ(Builds(), (std::vector<std::string>{"build 0,0,0 -1"}));
    app::Flags().sceneChanged = false;
}

}  // namespace
}  // namespace scene
