// The morph from a mesh file: the file's surface, rendered into texture
// space, becomes the current layer's displacement on the quad faces of the
// render target its material names.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/scene/topology_fixture.h"
#include "tests/support/temp_files.h"

namespace scene {
namespace {

using comms::cVec3;

// A 2 x 2 grid of unit quads over the UV square (faces 0, 1 on render target
// "body_rt", 2, 3 on "head"), each with a 2 x 2 patch, plus a triangle on
// "body_rt"; layers 0 and 1, layer 1 current.
class MorphFromMesh : public paint_testing::ToolTest {
protected:
    std::string folder;

    void SetUp() override {
        ToolTest::SetUp();
        RegisterPaintSceneClasses();
        folder = std::filesystem::current_path().string() + "/morph_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        RegisterUndoMakers();
        PaintScene& s = AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        const int triangle = test::AddFace(s, {0, 1, 4}, {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}});
        s.Faces[triangle].Material = 0xFFFF;
        s.DisplayScale = 1.0f;
        for (int c = 0; c < s.Corners.NValues; ++c) s.Corners[c].SourceU = s.Corners[c].U, s.Corners[c].SourceV = s.Corners[c].V;
        for (const char* name : {"body_rt", "head"}) {
            auto* rt = new MRenderTarget();
            rt->Name.Set(name);
            rt->rtSizeX = rt->rtSizeY = 64;
            s.RenderTargets.Add(rt);
        }
        paint::AddLayer(s, true, -1, 0);
        paint::AddLayer(s, false, -1, 1);
        for (int f = 0; f < s.Faces.NValues; ++f) {
            FacePatch& face = s.Faces[f];
            face.RenderTarget = int16_t(f == 2 || f == 3 ? 1 : 0);
            face.Width = face.Height = 2;
            face.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(4 * sizeof(PatchMicroVertex)));
            std::memset(static_cast<void*>(face.MicroVertices), 0, 4 * sizeof(PatchMicroVertex));
            for (int k = 0; k < 4; ++k) face.MicroVertices[k].BaseNormal = cVec3(0, 0, 1);
        }
        s.CurrentLayerId = 1;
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
    // The model's grid raised by 5 along z, its polygons of one material in
    // texture set `set`: a file without pictures has one set per material,
    // and `set` materials of one triangle each come first.
    std::string WriteMorphObj(const char* material, int set = 0) {
        std::string obj;
        for (int y = 0; y <= 2; ++y)
            for (int x = 0; x <= 2; ++x) obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 5\n";
        for (int y = 0; y <= 2; ++y)
            for (int x = 0; x <= 2; ++x) obj += "vt " + std::to_string(x / 2.0) + " " + std::to_string(y / 2.0) + "\n";
        for (int k = 0; k < set; ++k) obj += "usemtl filler" + std::to_string(k) + "\nf 1/1 2/2 4/4\n";
        obj += std::string("usemtl ") + material + "\n";
        for (int r = 0; r < 2; ++r)
            for (int q = 0; q < 2; ++q) {
                const int a = r * 3 + q + 1, b = a + 1, c = a + 4, d = a + 3;
                obj += "f";
                for (int k : {a, b, c, d}) obj += " " + std::to_string(k) + "/" + std::to_string(k);
                obj += "\n";
            }
        const std::string path = folder + "/morph.obj";
        std::ofstream(path) << obj;
        return path;
    }
    static LayerMicroVertex* Block(int face, int layer) {
        FaceLayerBlock* b = paint::GetFaceLayerData(AppScene, face, layer, false);
        return b ? b->Data : nullptr;
    }
};

TEST_F(MorphFromMesh, TheMaterialNameChoosesTheRenderTarget) {
    struct Case {
        const char* material;
        int target;  // whose faces take the shape
    };
    // Begins a render target's name; has a render target's name as its
    // start; names none (the last one).
    // The polygons are those of the chosen render target's texture set.
    const Case cases[] = {{"body", 0}, {"head_v2", 1}, {"other", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        for (int f = 0; f < 4; ++f)
            if (LayerMicroVertex* d = Block(f, 1))
                for (int k = 0; k < 4; ++k) d[k].Displacement = cVec3(0, 0, 0);
        ASSERT_TRUE(AppScene.MorphFromMeshFile(WriteMorphObj(c.material, c.target).c_str()));
        for (int f = 0; f < 4; ++f) {
            const bool moved = (f >= 2) == (c.target == 1);
            LayerMicroVertex* d = Block(f, 1);
            if (!moved) {
                if (d) EXPECT_EQ(d[0].Displacement.z, 0.0f) << "face " << f;
                continue;
            }
            ASSERT_NE(d, nullptr) << "face " << f;
            // Micro-vertex (1, 0) of face f lies at s = 3/4, t = 1/4 of it.
            const float x = float(f % 2) + 0.75f, y = float(f / 2) + 0.25f;
            EXPECT_NEAR(d[1].Displacement.x, x, 0.05f) << "face " << f;
            EXPECT_NEAR(d[1].Displacement.y, y, 0.05f) << "face " << f;
            EXPECT_NEAR(d[1].Displacement.z, 5.0f, 0.01f) << "face " << f;
        }
    }
    // The triangle is not a quad: untouched.
    const LayerMicroVertex* t = Block(4, 1);
    if (t) EXPECT_EQ(t[0].Displacement.z, 0.0f);
}

// Polygons are taken by their texture set, not by their material: two
// materials share the head's picture and so its set (its two faces at
// heights 5 and 9); the second one's name chooses the body's render target,
// yet its polygon is drawn with the head's.
TEST_F(MorphFromMesh, ThePolygonsOfTheRenderTargetsTextureSetAreDrawn) {
    std::ofstream(folder + "/sets.mtl") << "newmtl body\nmap_Kd body.png\nnewmtl head\nmap_Kd head.png\n"
                                           "newmtl body_rt_cap\nmap_Kd head.png\n";
    std::string obj = "mtllib sets.mtl\n";
    // Faces 2 and 3 of the grid: x 0..1 and 1..2, y 1..2, each quad with
    // its own corners.
    const float heights[2] = {5, 9};
    for (int q = 0; q < 2; ++q)
        for (const auto& [x, y] : {std::pair{q, 1}, std::pair{q + 1, 1}, std::pair{q + 1, 2}, std::pair{q, 2}})
            obj += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(heights[q]) + "\n";
    for (int q = 0; q < 2; ++q)
        for (const auto& [x, y] : {std::pair{q, 1}, std::pair{q + 1, 1}, std::pair{q + 1, 2}, std::pair{q, 2}})
            obj += "vt " + std::to_string(x / 2.0) + " " + std::to_string(y / 2.0) + "\n";
    // A face of the body's set below them, at height 1.
    obj += "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nvt 0 0\nvt 0.5 0\nvt 0.5 0.5\nvt 0 0.5\n";
    obj += "usemtl body\nf 9/9 10/10 11/11 12/12\n";
    obj += "usemtl head\nf 1/1 2/2 3/3 4/4\nusemtl body_rt_cap\nf 5/5 6/6 7/7 8/8\n";
    const std::string path = folder + "/sets.obj";
    std::ofstream(path) << obj;
    ASSERT_TRUE(AppScene.MorphFromMeshFile(path.c_str()));
    for (int f : {2, 3}) {
        const LayerMicroVertex* d = Block(f, 1);
        ASSERT_NE(d, nullptr) << "face " << f;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k].Displacement.z, heights[f - 2], 0.01f) << "face " << f << " " << k;
    }
    const LayerMicroVertex* body = Block(0, 1);
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body[0].Displacement.z, 1.0f, 0.01f);
}

TEST_F(MorphFromMesh, LayerZeroStoresPositionsAndOthersTheDifference) {
    PaintScene& s = AppScene;
    s.CurrentLayerId = 0;
    ASSERT_TRUE(s.MorphFromMeshFile(WriteMorphObj("body").c_str()));
    ASSERT_NE(Block(0, 0), nullptr);
    EXPECT_NEAR(Block(0, 0)[0].Displacement.z, 5.0f, 0.01f);
    // Layer 1 gets the position less layer 0's vector: the same shape again
    // is no difference.
    s.CurrentLayerId = 1;
    ASSERT_TRUE(s.MorphFromMeshFile(WriteMorphObj("body").c_str()));
    ASSERT_NE(Block(0, 1), nullptr);
    EXPECT_NEAR(Block(0, 1)[0].Displacement.z, 0.0f, 0.01f);
    EXPECT_NEAR(Block(0, 1)[3].Displacement.x, 0.0f, 0.05f);
}

TEST_F(MorphFromMesh, AFileThatDoesNotLoadChangesNothing) {
    PaintScene& s = AppScene;
    for (const std::string& path : {folder + "/missing.obj", folder + "/broken.obj"}) {
        SCOPED_TRACE(path);
        // A corner naming a position the file does not have.
        std::ofstream(folder + "/broken.obj") << "v 0 0 0\nvt 0 0\nf 1/1 7/1 9/1\n";
        EXPECT_FALSE(s.MorphFromMeshFile(path.c_str()));
        for (int f = 0; f < s.Faces.NValues; ++f) EXPECT_EQ(s.Faces[f].LayerBlocks.Count(), 0) << "face " << f;
    }
}

}  // namespace
}  // namespace scene
