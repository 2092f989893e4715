#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "comms/render/batches.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"
#include "scene/draw/scene_render.h"
#include "tests/scene/buffer_recorder.h"
#include "tests/scene/topology_fixture.h"
#include "tests/support/user_data_folder.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace scene {
namespace {

// A paint model whose polygons are its faces: PolygonCorners repeats each
// face's corner loop under the face's index.
struct LowPolyView : ::testing::Test {
    scene_testing::BufferRecorder renderer;
    PaintScene scene;
    bool savedWireframe = ui::opt::ViewWireframe;

    void SetUp() override {
        ResetSceneDrawState();
        paint::ResetToolRegistryForTests();
        ui::opt::ViewWireframe = false;
        app::Frame().buttons[0] = false;
    }
    void TearDown() override {
        for (comms::StaticMesh* m : scene.RenderTargetMeshes) delete m;
        scene.RenderTargetMeshes.Free();
        ResetSceneDrawState();
        ui::opt::ViewWireframe = savedWireframe;
        app::Frame().buttons[0] = false;
    }
    void AddTarget(bool grid = false) {
        auto* rt = new MRenderTarget;
        rt->Textures[0] = 100 + scene.RenderTargets.Count() * 10;
        rt->Textures[1] = rt->Textures[0] + 1;
        rt->Textures[2] = rt->Textures[0] + 2;
        if (grid) rt->Grid = new MicroVertexGrid();
        scene.RenderTargets.Add(rt);
    }
    int Polygon(std::initializer_list<int> vertices, int target = 0) {
        const int f = test::AddFace(scene, vertices);
        scene.Faces[f].RenderTarget = int16_t(target);
        UniHash<int, int>::Iterator it;
        scene.FaceCorners.BeginKey(f, it);
        while (const int* c = scene.FaceCorners.NextValue(it)) scene.PolygonCorners.Add(f, *c);
        return f;
    }
    void Vertices(int n) {
        for (int i = 0; i < n; ++i) scene.AddVertex(float(i), float(i % 7), 0.0f);
    }
    // The triangles of render target l's mesh, three corners each.
    std::vector<uint32_t> Triangles(int l) {
        if (l >= scene.RenderTargetMeshes.Count()) return {};
        return renderer.Indices(*scene.RenderTargetMeshes[l]);
    }
};

TEST_F(LowPolyView, FansPerRenderTargetOverOneSharedVertexBuffer) {
    Vertices(8);
    AddTarget(), AddTarget(), AddTarget();
    scene.MeshesDirty = true;
    Polygon({0, 1, 2, 3}, 0);   // corners 0..3
    Polygon({4, 5, 6}, 1);      // corners 4..6
    Polygon({1, 2, 7, 4, 5}, 1);  // corners 7..11
    const int hidden = Polygon({0, 2, 4}, 0);  // corners 12..14
    scene.Faces[hidden].Visible = 0;
    Polygon({3, 5, 7}, 9);      // a render target that does not exist
    scene.DrawLowPoly(true);

    EXPECT_FALSE(scene.MeshesDirty);
    ASSERT_EQ(scene.RenderTargetMeshes.Count(), 3);
    EXPECT_EQ(Triangles(0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Triangles(1), (std::vector<uint32_t>{4, 5, 6, 7, 8, 9, 7, 9, 10, 7, 10, 11}));
    EXPECT_TRUE(Triangles(2).empty());
    const int shared = scene.RenderTargetMeshes[0]->GetVertexBuffer();
    EXPECT_EQ(scene.RenderTargetMeshes[1]->GetVertexBuffer(), shared);
    // Budget: (5-3) + (4-3) + (6-3) + (4-3) + (4-3) + 256 triangles.
    EXPECT_EQ(scene.RenderTargetMeshes[1]->GetIndexCapacity(), 3 * (8 + 256));
    // One vertex per corner, v flipped; the render target's textures ride on
    // stages 0, 1 and 3.
    const auto vertices = renderer.Vertices<PreviewVertex>(*scene.RenderTargetMeshes[0]);
    ASSERT_EQ(vertices.size(), size_t(scene.Corners.Count()));
    EXPECT_EQ(vertices[9].Position.x, 7.0f);
    EXPECT_EQ(vertices[9].V, 1.0f);
    EXPECT_EQ(scene.RenderTargetMeshes[1]->textures[0], 110);
    EXPECT_EQ(scene.RenderTargetMeshes[1]->textures[1], 111);
    EXPECT_EQ(scene.RenderTargetMeshes[1]->textures[3], 112);
    // Two meshes with indices drawn, from the shared buffer.
    ASSERT_EQ(renderer.bufferDraws.size(), 2u);
    EXPECT_EQ(renderer.bufferDraws[0].vertexBuffer, shared);
    EXPECT_EQ(renderer.bufferDraws[1].indexCount, 12);

    // Drawn again without a rebuild.
    const size_t buffers = renderer.buffers.size();
    scene.DrawLowPoly(true);
    EXPECT_EQ(renderer.buffers.size(), buffers);
}

TEST_F(LowPolyView, IndicesWidenAboveCorner62999) {
    for (int largest : {62999, 63000}) {
        SCOPED_TRACE(largest);
        PaintScene s;
        for (int i = 0; i < 3; ++i) s.AddVertex(float(i), 0, 0);
        auto* rt = new MRenderTarget;
        s.RenderTargets.Add(rt);
        for (int c = 0; c <= largest; ++c) s.AddCorner(test::MakeCorner(c % 3));
        for (int c : {0, 1, largest, 0}) {
            s.AddFaceCorner(0, c);
            s.PolygonCorners.Add(0, c);
        }
        s.MeshesDirty = true;
        s.DrawLowPoly(true);
        ASSERT_EQ(s.RenderTargetMeshes.Count(), 1);
        bool wide = false;
        EXPECT_EQ(renderer.Indices(*s.RenderTargetMeshes[0], &wide), (std::vector<uint32_t>{0, 1, uint32_t(largest)}));
        EXPECT_EQ(wide, largest == 63000);
        for (comms::StaticMesh* m : s.RenderTargetMeshes) delete m;
        s.RenderTargetMeshes.Free();
    }
}

// Sharing one buffer across two vertex layouts would read the vertices
// wrongly: a render target with a texel store gets a buffer of its own
// format, shared by the later ones of that format.
TEST_F(LowPolyView, EachVertexFormatHasItsOwnBuffer) {
    Vertices(4);
    AddTarget(false), AddTarget(true), AddTarget(true);
    scene.MeshesDirty = true;
    Polygon({0, 1, 2}, 0), Polygon({1, 2, 3}, 1), Polygon({0, 2, 3}, 2);
    scene.DrawLowPoly(true);
    ASSERT_EQ(scene.RenderTargetMeshes.Count(), 3);
    const comms::StaticMesh& plain = *scene.RenderTargetMeshes[0];
    const comms::StaticMesh& first = *scene.RenderTargetMeshes[1];
    const comms::StaticMesh& second = *scene.RenderTargetMeshes[2];
    EXPECT_NE(first.GetVertexBuffer(), plain.GetVertexBuffer());
    EXPECT_EQ(second.GetVertexBuffer(), first.GetVertexBuffer());
    EXPECT_EQ(first.vertexFormat, TangentFrameVertexFormat());
    EXPECT_EQ(plain.vertexFormat, PreviewVertexFormat());
    EXPECT_EQ(renderer.Vertices<TangentFrameVertex>(first).size(), size_t(scene.Corners.Count()));
    // The preview pass first, then the texel-store pass with its own shader.
    ASSERT_EQ(renderer.bufferDraws.size(), 3u);
    EXPECT_EQ(renderer.ShaderKey(renderer.bufferDraws[0].shader), "obj_sel|#define VIEW_ALL");
    EXPECT_EQ(renderer.ShaderKey(renderer.bufferDraws[2].shader), "obj_tbn|#define VIEW_ALL");
}

TEST_F(LowPolyView, PositionsFromTheImportWhenTheChoiceIsNotOne) {
    Vertices(3);
    AddTarget();
    scene.SourcePositions.Add(comms::cVec3(11, 0, 0));
    scene.ModelShift = comms::cVec3(1, 0, 0);
    scene.DisplayScale = 2.0f;
    Polygon({0, 1, 2});
    for (bool choiceIsOne : {true, false}) {
        scene.MeshesDirty = true;
        scene.DrawLowPoly(choiceIsOne);
        const auto v = renderer.Vertices<PreviewVertex>(*scene.RenderTargetMeshes[0]);
        ASSERT_EQ(v.size(), 3u);
        // Vertex 0 moved by the import's position; vertex 1 has none there.
        EXPECT_EQ(v[0].Position.x, choiceIsOne ? 0.0f : 20.0f);
        EXPECT_EQ(v[1].Position.x, 2.0f);
    }
}

TEST_F(LowPolyView, HiddenFacesAreOutlinedOnlyWhenNoFaceStandsBehindTheKey) {
    Vertices(6);
    AddTarget();
    Polygon({0, 1, 2});
    const int hidden = Polygon({3, 4, 5});
    scene.Faces[hidden].Visible = 0;
    // A polygon whose key maps to no face.
    const int lone = scene.AddCorner(test::MakeCorner(5)), other = scene.AddCorner(test::MakeCorner(1));
    for (int c : {lone, other, lone}) scene.PolygonCorners.Add(40, c);
    scene.MeshesDirty = true;
    ui::opt::ViewWireframe = true;
    scene.DrawLowPoly(true);
    int lines = 0;
    for (const auto& d : renderer.draws)
        if (d.primitive == comms::PrimLines) lines += d.vertexCount / 2;
    // Face 0: 0→1, 1→2 (2→0 runs down); the keyless polygon: lone→other.
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(Triangles(0).size(), 3u);
}

TEST_F(LowPolyView, CreateMeshesAsksForARebuildThatAHeldButtonDefers) {
    testing_support::TempUserDataFolder userData;
    AppScene.Clear(false);
    AppScene.MeshesDirty = false;
    AppScene.CreateMeshes();
    EXPECT_TRUE(AppScene.MeshesDirty);
    app::Frame().buttons[0] = true;
    DrawPaintModelAlternative(true);
    EXPECT_TRUE(AppScene.MeshesDirty);
    app::Frame().buttons[0] = false;
    DrawPaintModelAlternative(true);
    EXPECT_FALSE(AppScene.MeshesDirty);
    AppScene.Clear(false);
}

// The View menu's "VIEW_LOWPOLY" decides what a tool's scene draw shows:
// on, the polygon model is drawn from the low-poly meshes (built on the way);
// off, the cell meshes are drawn and the low-poly rebuild stays pending.
TEST_F(LowPolyView, TheViewMenuToggleChoosesTheLowPolyDraw) {
    testing_support::TempUserDataFolder userData;
    struct Case {
        bool toggle;
        bool rebuildPending;
        int lowPolyMeshes;
    };
    for (const Case c : {Case{false, true, 0}, Case{true, false, 1}}) {
        SCOPED_TRACE(c.toggle);
        AppScene.Clear(false);
        auto* rt = new MRenderTarget;
        AppScene.RenderTargets.Add(rt);
        AppScene.MeshesDirty = true;
        ui::ViewLowPoly = c.toggle;
        paint::BasicTool tool;
        tool.RenderScene();
        EXPECT_EQ(AppScene.MeshesDirty, c.rebuildPending);
        EXPECT_EQ(AppScene.RenderTargetMeshes.Count(), c.lowPolyMeshes);
        for (comms::StaticMesh* m : AppScene.RenderTargetMeshes) delete m;
        AppScene.RenderTargetMeshes.Free();
    }
    ui::ViewLowPoly = false;
    AppScene.Clear(false);
}

}  // namespace
}  // namespace scene
