/*
 * Checks the draws DrawScene makes for the cell meshes and for the wireframe of the faces. Small
 * meshes of each kind are put straight into the scene's table, the scene is drawn, and the
 * recorded buffer draws are compared by shader name and defines. The meshes belong to the fixture,
 * not the table, and may stand in it many times. View mode, tool registry, shader state and
 * options are global, so they are reset or restored around each test.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/buffer_recorder.h"
#include "tests/scene/topology_fixture.h"
#include "ui/options/option_values.h"

namespace scene {
namespace {

// While active, it makes view mode 5 draw even the normal-map meshes with the vertex-normal
// shader; mode 3 has no such shader and ignores it.
class SculptTool : public paint_testing::FakeTool {
public:
    bool EditsVertices() override { return true; }
};

// Keys have the form name|defines, with the defines joined by line breaks, as ShaderKey and the
// request list give them.
const char* const kAll = "obj_sel|#define VIEW_ALL";
const char* const kAllVertexNormals = "obj_sel|#define VIEW_ALL\n#define VERT_NORMAL";
const char* const kAllTangents = "obj_tbn|#define VIEW_ALL";

// Cell meshes put into the table by hand: one triangle each, of a kind.
struct SceneDraw : ::testing::Test {
    scene_testing::BufferRecorder renderer;
    PaintScene scene;
    std::vector<CellDrawEntry*> owned;
    bool savedCulling = ui::opt::BackfaceCulling, savedWireframe = ui::opt::ViewWireframe;

    void SetUp() override {
        ResetSceneDrawState();
        paint::ResetToolRegistryForTests();
        SceneViewMode = 0;
    }
    void TearDown() override {
        // Has to come before the deletes, so the table holds no dangling pointers when the scene
        // is destroyed after TearDown.
        scene.CellDrawEntries.Free();  // the meshes are the test's
        for (CellDrawEntry* m : owned) delete m;
        ResetSceneDrawState();
        paint::ResetToolRegistryForTests();
        SceneViewMode = 0;
        ui::opt::BackfaceCulling = savedCulling;
        ui::opt::ViewWireframe = savedWireframe;
    }

    CellDrawEntry* Mesh(int kind, bool empty = false) {
        auto* m = new CellDrawEntry();
        m->Kind = kind;
        const int format = kind == kCellMeshTangentFrame ? TangentFrameVertexFormat() : PreviewVertexFormat();
        m->Create(empty ? 0 : 3, empty ? 0 : 3, format);
        if (!empty) {
            std::memset(m->GetVertices(), 0, size_t(3 * m->stride));
            uint16_t* i = m->GetIndices16();
            i[0] = 0, i[1] = 1, i[2] = 2;
            m->SetNumVertices(3);
            m->SetNumIndices(3);
        }
        m->UploadBuffers();
        owned.push_back(m);
        return m;
    }
    void Add(int cell, CellDrawEntry* m) { scene.CellDrawEntries.Add(UniKey3(uint32_t(cell), 0, 0), m); }
    // The shader of every draw from buffers, by its name and defines.
    std::vector<std::string> DrawShaders() const {
        std::vector<std::string> out;
        for (const auto& d : renderer.bufferDraws) out.push_back(renderer.ShaderKey(d.shader));
        return out;
    }
};

TEST_F(SceneDraw, ThreePassesByKindWithTheirShaders) {
    CellDrawEntry* tangents = Mesh(kCellMeshTangentFrame);
    CellDrawEntry* normals = Mesh(kCellMeshVertexNormals);
    CellDrawEntry* mapped = Mesh(kCellMeshNormalMap);
    // Kinds go in as tangent frame, vertex normals, normal map and must come out reversed, so the
    // order is that of the passes, not of the table. The fourth, empty mesh yields no draw.
    Add(0, tangents), Add(0, normals), Add(1, mapped), Add(2, Mesh(kCellMeshNormalMap, true));
    scene.DrawScene();
    EXPECT_EQ(DrawShaders(), (std::vector<std::string>{kAll, kAllVertexNormals, kAllTangents}));
    ASSERT_EQ(renderer.bufferDraws.size(), 3u);
    EXPECT_EQ(renderer.bufferDraws[0].vertexBuffer, mapped->vertexBuffer);
    EXPECT_EQ(renderer.bufferDraws[2].vertexBuffer, tangents->vertexBuffer);
    // Every variant is compiled on the first draw, group by group.
    ASSERT_GE(renderer.requests.size(), 21u);
    EXPECT_EQ(renderer.requests[0], kAll);
    EXPECT_EQ(renderer.requests[2], kAllTangents);
    // Variants come in groups of three, one per pass: 15 = 5 x 3 opens the sixth group and 20 = 6
    // x 3 + 2 closes the seventh, hence at least 21 requests.
    EXPECT_EQ(renderer.requests[15], "shadow_sel|");
    EXPECT_EQ(renderer.requests[20], "obj_tbn|#define VIEW_ALL\n#define SHADOW");
    const size_t compiled = renderer.requests.size();
    scene.DrawScene();
    EXPECT_EQ(renderer.requests.size(), compiled);
    // The freeze pattern and the environment ride on stages 2 and 4.
    EXPECT_EQ(mapped->textures[4], ui::opt::EnvMap);
}

TEST_F(SceneDraw, ViewModesAndShadowModesChooseTheGroup) {
    Add(0, Mesh(kCellMeshNormalMap)), Add(0, Mesh(kCellMeshVertexNormals)), Add(0, Mesh(kCellMeshTangentFrame));
    struct Case {
        int viewMode, shadowMode;
        bool sculpt;
        std::vector<std::string> shaders;
    };
    const std::vector<Case> cases = {
        {1, 0, false, {"obj_sel|#define VIEW_ENV", "obj_sel|#define VIEW_ENV\n#define VERT_NORMAL", "obj_tbn|#define VIEW_ENV"}},
        {2, 0, false, {kAll, kAllVertexNormals, kAllTangents}},
        {5, 0, true, {"obj_sel|#define VIEW_RELIEF\n#define VERT_NORMAL", "obj_sel|#define VIEW_RELIEF\n#define VERT_NORMAL", "obj_tbn|#define VIEW_RELIEF"}},
        // The colour group has no vertex-normal variant.
        {3, 0, true, {"obj_sel|#define VIEW_COLOR", "obj_sel|#define VIEW_COLOR", "obj_tbn|#define VIEW_COLOR"}},
        {9, 0, false, {kAll, kAllVertexNormals, kAllTangents}},
        {4, 2, false, {"obj_sel|#define VIEW_ALL\n#define SHADOW", "obj_sel|#define VIEW_ALL\n#define VERT_NORMAL\n#define SHADOW", "obj_tbn|#define VIEW_ALL\n#define SHADOW"}},
    };
    SculptTool sculpt;
    paint::RegisterTool(&sculpt, "Sculpt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewMode);
        SceneViewMode = c.viewMode;
        // Shadow mode 0 draws plainly, 2 adds the SHADOW define to each variant, 1 switches to the
        // shadow map shaders.
        scene.DrawVariant = c.shadowMode;
        sculpt.active = c.sculpt;
        renderer.bufferDraws.clear();
        scene.DrawScene();
        EXPECT_EQ(DrawShaders(), c.shaders);
    }
    // Drawing into a shadow map wins over every view mode; its shaders carry
    // no defines.
    scene.DrawVariant = 1;
    for (int mode = 0; mode <= 5; ++mode) {
        SceneViewMode = mode;
        renderer.bufferDraws.clear();
        scene.DrawScene();
        EXPECT_EQ(DrawShaders(), (std::vector<std::string>{"shadow_sel|", "shadow_sel|", "shadow_tbn|"}));
    }
    // The registry holds the address of the local sculpt, and TearDown runs only after that object
    // is gone.
    paint::ResetToolRegistryForTests();
}

TEST_F(SceneDraw, OnlyTheNormalMapPassIsCappedAtAMillion) {
    renderer.countOnly = true;
    // One mesh per kind serves every cell, so only table entries are multiplied and TearDown still
    // deletes each mesh once.
    CellDrawEntry* mapped = Mesh(kCellMeshNormalMap);
    CellDrawEntry* normals = Mesh(kCellMeshVertexNormals);
    // One more than the cap, the smallest number that shows it: pass 0 stops at 1000000, pass 1
    // draws all 1000001.
    constexpr int kMeshes = 1000001;
    scene.CellDrawEntries.Rehash(2 * kMeshes);
    for (int i = 0; i < kMeshes; ++i) Add(i, mapped), Add(i, normals);
    scene.DrawScene();
    int pass0 = -1, pass1 = -1;
    for (auto [shader, draws] : renderer.drawsPerShader) {
        if (renderer.ShaderKey(shader) == kAll) pass0 = draws;
        if (renderer.ShaderKey(shader) == kAllVertexNormals) pass1 = draws;
    }
    EXPECT_EQ(pass0, 1000000);
    EXPECT_EQ(pass1, kMeshes);
}

TEST_F(SceneDraw, FaceEdgesAreQueuedOnceFromTheLowerVertex) {
    for (int i = 0; i < 8; ++i) scene.AddVertex(float(i), 0, 0);
    scene.DisplayScale = 2.0f;
    // Its edges run 3-7, 7-5 and 5-3; only the first climbs, so one line is left. The hidden face
    // would add two, 0-1 and 1-2.
    test::AddFace(scene, {3, 7, 5});
    const int hidden = test::AddFace(scene, {0, 1, 2});
    scene.Faces[hidden].Visible = 0;
    ui::opt::ViewWireframe = true;
    ui::opt::BackfaceCulling = true;
    renderer.draws.clear();
    scene.DrawScene();
    ASSERT_EQ(renderer.draws.size(), 1u);
    const render_testing::RecordedDraw& lines = renderer.draws[0];
    EXPECT_EQ(lines.primitive, comms::PrimLines);
    ASSERT_EQ(lines.vertexCount, 2);
    // From 7 back to 3, scaled.
    EXPECT_EQ(lines.Vertex<comms::ColoredVertex>(0).x, 14.0f);
    // Vertex i lies at x = i and DisplayScale is 2, so 7 and 3 become 14 and 6.
    EXPECT_EQ(lines.Vertex<comms::ColoredVertex>(1).x, 6.0f);
    // Only the top bit of the option's alpha survives: 0xFF gives 128, 0x7F gives 0.
    EXPECT_EQ(lines.Vertex<comms::ColoredVertex>(0).color[3], uint8_t((ui::opt::WireframeColor >> 24) & 0x80));
    // Culling and fill are left as the option says and solid.
    EXPECT_EQ(renderer.cull, comms::CullBack);
    EXPECT_FALSE(renderer.wireframe);
}

TEST_F(SceneDraw, AnEmptyTableDrawsNothingAndRestoresTheStates) {
    ui::opt::BackfaceCulling = false;
    // Switched on beforehand so that the final check proves DrawScene turns it off even with
    // nothing to draw.
    comms::cRender::SetWireframe(true);
    scene.DrawScene();
    EXPECT_TRUE(renderer.bufferDraws.empty());
    EXPECT_TRUE(renderer.draws.empty());
    EXPECT_EQ(renderer.cull, comms::CullNone);
    EXPECT_FALSE(renderer.wireframe);
}

}  // namespace
}  // namespace scene
