#include "scene/draw/dirty_faces.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_flags.h"
#include "comms/render/lifetime.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/model/cell_bounds.h"
#include "scene/faces/ptex_occupancy.h"
#include "ui/options/option_values.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/scene/topology_fixture.h"

namespace scene {
namespace {

// Records the render-target switches beside the draws, as one event list.
class PassRecorder : public render_testing::RecordingRenderer {
public:
    int maxTargets = 1;
    std::vector<std::string> events;
    int GetMaxRenderTargets() override { return maxTargets; }
    void SetRenderTargets(const int* t, int n, int, const int*) override {
        std::string e = "targets";
        for (int i = 0; i < n; ++i) e += " " + std::to_string(t[i]);
        events.push_back(n == 0 ? "back buffer" : e);
    }
    void DrawIndexed(int primitive, const void* v, int n, const void* idx, int count, int size) override {
        RecordingRenderer::DrawIndexed(primitive, v, n, idx, count, size);
        events.push_back("draw " + ShaderKey(bound));
    }
    void DrawVertices(int primitive, const void* v, int n) override {
        RecordingRenderer::DrawVertices(primitive, v, n);
        events.push_back("points " + ShaderKey(bound));
    }
};

// The two options the update reads: "displace the object" and the use of
// several render targets at once.
struct DirtyFacesTest : ::testing::Test {
    bool& displace = ui::opt::PenInterface.DisplaceObject;
    bool& useMrt = ui::opt::UseMRT;
    bool savedDisplace = displace, savedMrt = useMrt;

    PassRecorder renderer;
    PaintScene scene;
    int colour = -1, normal = -1, specular = -1;

    void SetUp() override {
        ResetDirtyFaceRenderer();
        displace = false, useMrt = true;
        AddTarget(64, 32);
    }
    void TearDown() override {
        for (int i = 0; i < scene.RenderTargets.NValues; ++i)
            for (int& h : scene.RenderTargets[i]->Textures) h = -1;
        scene.Clear(true);
        ResetDirtyFaceRenderer();
        displace = savedDisplace, useMrt = savedMrt;
    }
    // Gives every face a fine cell of its own with a valid box; Invalidated
    // then lists the faces whose box the update marked out of date.
    void FileFacesInCells() {
        for (int f = 0; f < scene.Faces.NValues; ++f) {
            scene.Faces[f].Cell[0] = f;
            CellBoundsRecord valid{};
            valid.Valid = 1;
            scene.CellBounds.Add(UniKey3(uint32_t(f), 0, 0), valid);
        }
    }
    std::vector<int> Invalidated() {
        std::vector<int> out;
        for (int f = 0; f < scene.Faces.NValues; ++f)
            if (const CellBoundsRecord* r = scene.CellBounds.Get(UniKey3(uint32_t(f), 0, 0)); r && !r->Valid)
                out.push_back(f);
        return out;
    }

    MRenderTarget* AddTarget(int w, int h) {
        auto* rt = new MRenderTarget;
        rt->rtSizeX = w, rt->rtSizeY = h;
        rt->Textures[kColourTexture] = colour = renderer.AddTexture(w, h, 1, true);
        rt->Textures[kNormalTexture] = normal = renderer.AddTexture(w, h, 1, true);
        rt->Textures[kSpecularTexture] = specular = renderer.AddTexture(w, h, 1, true);
        scene.RenderTargets.Add(rt);
        return rt;
    }
    // A quad with the given corner texture coordinates and a w x h patch,
    // marked dirty.
    int AddQuad(int w, int h, std::initializer_list<comms::cVec2> uv = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}}) {
        const int v = scene.AddVertex(0, 0, 0);
        const int f = test::AddFace(scene, {v, v, v, v}, uv);
        test::GivePatch(scene, f, w, h);
        scene.DirtyFaces.Add(f, 0);
        return f;
    }
    std::string T(int texture) const { return std::to_string(texture); }
    std::vector<std::string> SeparatePasses(int spec) const {
        std::vector<std::string> e{"targets " + T(normal), "draw obj_render_normals|", "back buffer",
                                   "targets " + T(colour), "draw obj_render_color|",   "back buffer"};
        if (spec != -1) e.insert(e.end(), {"targets " + T(spec), "draw obj_render_specular|", "back buffer"});
        return e;
    }
};

TEST_F(DirtyFacesTest, OneTexelFaceGivesNineVerticesAndFourCells) {
    AddQuad(1, 1);
    FileFacesInCells();
    const int blendBefore = comms::cRender::GetStateCache().blendState;
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_EQ(renderer.events, SeparatePasses(specular));
    ASSERT_EQ(renderer.draws.size(), 3u);
    const render_testing::RecordedDraw& d = renderer.draws[0];
    EXPECT_EQ(d.vertexCount, 9);
    EXPECT_EQ(d.stride, 20);
    EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 3, 4, 6, 4, 7, 6, 4, 5, 7, 5, 8, 7}));
    EXPECT_EQ(d.blendState, -1);
    EXPECT_EQ(scene.DirtyFaces.NodesInUse(), 0);
    EXPECT_EQ(Invalidated(), std::vector<int>{0});
    // The blend state pushed around the passes is back.
    EXPECT_EQ(comms::cRender::GetStateCache().blendState, blendBefore);
}

TEST_F(DirtyFacesTest, VertexPositionsAndTexelValues) {
    const int f = AddQuad(2, 1);
    PatchMicroVertex& m = scene.Faces[f].MicroVertices[1];  // texel (1, 0)
    m.Color = 0x80332211;                                     // r 0x11, g 0x22, b 0x33, a 0x80
    m.Color2 = 0xDEADBEEF;
    m.Weight = 0.5f;
    m.Freeze = 1.0f;
    m.Normal.Set(1.0f, 0.0f, -1.0f);
    scene.UpdateDirtyFaces(false, -1);
    ASSERT_FALSE(renderer.draws.empty());
    const render_testing::RecordedDraw& d = renderer.draws[0];
    ASSERT_EQ(d.vertexCount, 12);  // (2 + 2) x (1 + 2)
    // Row j = 0 is the second row; column i = 1 its third vertex.
    const RenderPassVertex& v = d.Vertex<RenderPassVertex>(4 + 2);
    const float du = 0.5f / 64, dv = -0.5f / 32;
    EXPECT_FLOAT_EQ(v.U, 0.25f - du + 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(v.V, 0.25f - dv + 0.5f * 0.5f);
    EXPECT_EQ(v.Color[0], 0x33);
    EXPECT_EQ(v.Color[1], 0x22);
    EXPECT_EQ(v.Color[2], 0x11);
    EXPECT_EQ(v.Color[3], 127);
    // Normal shaded by 1 - 0.7, then mapped to 0..255: z, y, x.
    EXPECT_EQ(v.Specular[0], comms::PackColorChannel(-0.3f * 0.5f + 0.5f));
    EXPECT_EQ(v.Specular[1], 128);
    EXPECT_EQ(v.Specular[2], comms::PackColorChannel(0.3f * 0.5f + 0.5f));
    EXPECT_EQ(v.Specular[3], 0x80);
    EXPECT_EQ(v.Color2, 0xDEADBEEFu);
    // The ring texel left of (0, 0) repeats the face's own texel (no
    // neighbour) at the position half a texel outside.
    const RenderPassVertex& ring = d.Vertex<RenderPassVertex>(4 + 0);
    EXPECT_FLOAT_EQ(ring.U, 0.25f - du + (-0.25f) * 0.5f);
    EXPECT_EQ(ring.Color[2], 0xFF);
}

TEST_F(DirtyFacesTest, ShorterFirstDiagonalRunsColumnsRightToLeft) {
    // Corner 0 and 2 close together: a skewed quad.
    AddQuad(2, 1, {{0.5f, 0.5f}, {0.9f, 0.1f}, {0.55f, 0.55f}, {0.1f, 0.9f}});
    scene.UpdateDirtyFaces(false, -1);
    ASSERT_FALSE(renderer.draws.empty());
    const render_testing::RecordedDraw& d = renderer.draws[0];
    // In the first row, u falls from the first vertex to the last.
    EXPECT_GT(d.Vertex<RenderPassVertex>(0).U, d.Vertex<RenderPassVertex>(3).U);
    // Without the skew the order is left to right.
    renderer.Clear();
    scene.Clear(true);
    AddTarget(64, 32);
    AddQuad(2, 1);
    scene.UpdateDirtyFaces(false, -1);
    ASSERT_FALSE(renderer.draws.empty());
    EXPECT_LT(renderer.draws[0].Vertex<RenderPassVertex>(0).U, renderer.draws[0].Vertex<RenderPassVertex>(3).U);
}

TEST_F(DirtyFacesTest, SeamCornerPushedAlongTheSumOfBothEdgeDirections) {
    const int f = AddQuad(2, 2);
    scene.Faces[f].SeamMask = 1 | 8;  // top and left
    DynArray<int> corners;
    scene.GetFaceCorners(f, corners);
    const float dirs[4][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 0}};
    for (int k = 0; k < 4; ++k) {
        scene.Corners[corners[k]].Direction[0] = dirs[k][0];
        scene.Corners[corners[k]].Direction[1] = dirs[k][1];
    }
    scene.UpdateDirtyFaces(false, -1);
    ASSERT_FALSE(renderer.draws.empty());
    const RenderPassVertex& v = renderer.draws[0].Vertex<RenderPassVertex>(0);  // i = -1, j = -1
    // Left: e0 + (e3 - e0) r with r = -0.25; top: e0 + (e1 - e0) s with s
    // already moved to 0, that is e0.
    const float px = -1 + -1, py = (-1 + 1 * -0.25f) + -1;
    const float len = std::sqrt(px * px + py * py);
    const float du = 0.5f / 64, dv = -0.5f / 32;
    EXPECT_FLOAT_EQ(v.U, 0.25f - du + 3.0f / 1024 * px / len);
    EXPECT_FLOAT_EQ(v.V, 0.25f - dv + 3.0f / 1024 * py / len);
    // A border vertex of an edge without the flag is not pushed.
    const RenderPassVertex& right = renderer.draws[0].Vertex<RenderPassVertex>(4 + 3);  // i = 2, j = 0
    EXPECT_FLOAT_EQ(right.U, 0.25f - du + 1.25f * 0.5f);
}

TEST_F(DirtyFacesTest, MultipleRenderTargetsDrawOnce) {
    renderer.maxTargets = 4;
    AddQuad(1, 1);
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"targets " + T(colour) + " " + T(normal) + " " + T(specular),
                                                         "draw obj_render_mrt|", "back buffer"}));
}

TEST_F(DirtyFacesTest, MrtOptionOffOrNoSpecularTextureDrawsSeparately) {
    renderer.maxTargets = 4;
    useMrt = false;
    AddQuad(1, 1);
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_EQ(renderer.events, SeparatePasses(specular));

    renderer.events.clear();
    useMrt = true;
    scene.RenderTargets[0]->Textures[kSpecularTexture] = -1;
    scene.DirtyFaces.Add(0, 0);
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_EQ(renderer.events, SeparatePasses(-1));
}

TEST_F(DirtyFacesTest, NormalsOnlyHonouredOnSingleTargetDevices) {
    AddQuad(1, 1);
    scene.UpdateDirtyFaces(true, -1);
    EXPECT_EQ(renderer.events,
              (std::vector<std::string>{"targets " + T(normal), "draw obj_render_normals|", "back buffer"}));

    ResetDirtyFaceRenderer();
    renderer.maxTargets = 2;
    renderer.events.clear();
    scene.DirtyFaces.Add(0, 0);
    scene.UpdateDirtyFaces(true, -1);
    EXPECT_EQ(renderer.events, SeparatePasses(specular));

    // A device with three targets draws all three at once instead.
    ResetDirtyFaceRenderer();
    renderer.maxTargets = 3;
    renderer.events.clear();
    scene.DirtyFaces.Add(0, 0);
    scene.UpdateDirtyFaces(true, -1);
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"targets " + T(colour) + " " + T(normal) + " " + T(specular),
                                                         "draw obj_render_mrt|", "back buffer"}));
}

TEST_F(DirtyFacesTest, FacesThatAreNotDrawn) {
    const int v = scene.AddVertex(0, 0, 0);
    const int tri = test::AddFace(scene, {v, v, v});
    test::GivePatch(scene, tri, 2, 2);
    const int pentagon = test::AddFace(scene, {v, v, v, v, v});
    test::GivePatch(scene, pentagon, 2, 2);
    const int otherTarget = AddQuad(1, 1);
    scene.Faces[otherTarget].RenderTarget = 1;
    const int noPatch = test::AddFace(scene, {v, v, v, v});
    scene.Faces[noPatch].Width = scene.Faces[noPatch].Height = 3;
    const int empty = AddQuad(1, 1);
    scene.Faces[empty].Width = 0;
    scene.DirtyFaces.Add(tri, 0), scene.DirtyFaces.Add(pentagon, 0), scene.DirtyFaces.Add(noPatch, 0);
    scene.DirtyFaces.Add(12345, 0);  // no such face
    FileFacesInCells();
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_TRUE(renderer.draws.empty());
    // Every face of the set has its cells invalidated, whatever its target.
    EXPECT_EQ(Invalidated(), (std::vector<int>{tri, pentagon, otherTarget, noPatch, empty}));
    EXPECT_EQ(scene.DirtyFaces.NodesInUse(), 0);
}

TEST_F(DirtyFacesTest, TexelStoreTargetsOnlyUploadTheirTiles) {
    MRenderTarget* rt = scene.RenderTargets[0];
    rt->UseExternalTexture = true;
    rt->Grid = new MicroVertexGrid;
    AddQuad(1, 1);
    FileFacesInCells();
    // The store uploads its own changed tiles (UploadChangedTiles); the faces are
    // neither drawn nor their cells invalidated.
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_TRUE(Invalidated().empty());
    EXPECT_TRUE(renderer.draws.empty());
    EXPECT_EQ(scene.DirtyFaces.NodesInUse(), 0);
    // A texel store without displacement keeps the cells.
    rt->UseExternalTexture = false;
    scene.DirtyFaces.Add(0, 0);
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_TRUE(Invalidated().empty());
    EXPECT_FALSE(renderer.draws.empty());
}

TEST_F(DirtyFacesTest, OneRenderTargetKeepsTheSet) {
    AddTarget(16, 16);
    const int f = AddQuad(1, 1);
    const int g = AddQuad(1, 1);
    scene.Faces[g].RenderTarget = 1;
    scene.UpdateDirtyFaces(false, 1);
    ASSERT_EQ(renderer.draws.size(), 3u);
    EXPECT_EQ(renderer.events[0], "targets " + T(normal));  // the second target's textures
    EXPECT_EQ(scene.DirtyFaces.Count(f) + scene.DirtyFaces.Count(g), 2);
    renderer.draws.clear();
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_EQ(renderer.draws.size(), 6u);
    EXPECT_EQ(scene.DirtyFaces.NodesInUse(), 0);
    scene.UpdateDirtyFaces(false, 7);  // no such target
}

TEST_F(DirtyFacesTest, FullBatchesAreFlushedAndOversizedFacesSkipped) {
    for (int i = 0; i < 7; ++i) AddQuad(100, 100);  // 10404 vertices each
    const int huge = AddQuad(300, 300);
    scene.UpdateDirtyFaces(false, -1);
    ASSERT_EQ(renderer.draws.size(), 6u);
    EXPECT_EQ(renderer.draws[0].vertexCount + renderer.draws[3].vertexCount, 7 * 10404);
    EXPECT_LE(renderer.draws[0].vertexCount, 65536);
    for (uint32_t i : renderer.draws[0].indices) ASSERT_LT(i, uint32_t(renderer.draws[0].vertexCount));
    (void)huge;
}

TEST_F(DirtyFacesTest, DisplacementChangeInvalidatesEveryCellMesh) {
    auto* mesh = new CellDrawEntry;
    mesh->Built = 1;
    scene.CellDrawEntries.Add(UniKey3(0, 0, 0), mesh);
    app::Flags().cellBoundsRefresh = false;
    scene.UpdateDirtyFaces(false, -1);  // no change yet
    EXPECT_EQ(mesh->Built, 1);
    displace = true;
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_EQ(mesh->Built, 0);
    EXPECT_EQ(mesh->Changed, 1);
    EXPECT_TRUE(app::Flags().cellBoundsRefresh);
    mesh->Built = 1;
    scene.UpdateDirtyFaces(false, -1);  // remembered
    EXPECT_EQ(mesh->Built, 1);
    app::Flags().cellBoundsRefresh = false;
}

TEST_F(DirtyFacesTest, PendingNormalsRefreshedOnceBeforeTheLastFlush) {
    AddQuad(1, 1);
    FileFacesInCells();
    scene.NormalsDirty = true;
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_EQ(Invalidated(), std::vector<int>{0});
    EXPECT_FALSE(scene.NormalsDirty);
}

// A Ptex plane (a render target with an occupancy record) is written point
// by point, so every texel of a face's rectangle and of its one-texel border
// is written exactly; triangles leave the border texels on the far edges of
// the batch unwritten, and those show as dark lines where the faces meet.
TEST_F(DirtyFacesTest, PtexTargetsDrawEveryFaceAsPoints) {
    AddQuad(1, 1), AddQuad(2, 2);
    scene.UpdateDirtyFaces(false, -1);
    ASSERT_FALSE(renderer.draws.empty());
    EXPECT_NE(renderer.draws[0].primitive, comms::PrimPoints);

    renderer.draws.clear();
    scene.RenderTargets[0]->PtexOccupancy = new PtexPlaneOccupancy(256, 256);  // owned by the target
    AddQuad(1, 1), AddQuad(2, 2);
    scene.UpdateDirtyFaces(false, -1);
    ASSERT_EQ(renderer.draws.size(), 6u);
    for (const auto& draw : renderer.draws) EXPECT_EQ(draw.primitive, comms::PrimPoints);
    EXPECT_EQ(renderer.draws[0].vertexCount + renderer.draws[3].vertexCount, 9 + 16);
}

TEST_F(DirtyFacesTest, NothingWithoutDirtyFacesOrTextures) {
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_TRUE(renderer.events.empty());
    AddQuad(1, 1);
    scene.RenderTargets[0]->Textures[kNormalTexture] = -1;
    scene.UpdateDirtyFaces(false, -1);
    EXPECT_TRUE(renderer.draws.empty());
}

}  // namespace
}  // namespace scene
