#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/buffer_recorder.h"
#include "tests/scene/topology_fixture.h"
#include "ui/options/option_values.h"

namespace scene {
namespace {

using comms::cVec2;
using comms::cVec3;

// The surface sculpt tool as the builders see it: it edits vertices.
class SculptTool : public paint_testing::FakeTool {
public:
    bool EditsVertices() override { return true; }
};

// Faces of one cell (0, 0, 0) over render targets with textures from the
// recording renderer; every face faces +z (normal 0).
struct CellMeshes : ::testing::Test {
    scene_testing::BufferRecorder renderer;
    PaintScene scene;
    const UniKey3 cell{0, 0, 0};
    bool& displace = ui::opt::PenInterface.DisplaceObject;
    bool savedDisplace = displace;

    void SetUp() override {
        ResetSceneDrawState();
        paint::ResetToolRegistryForTests();
        scene.AddNormal(0, 0, 1);
        scene.DisplayScale = 2.0f;
        displace = false;
    }
    void TearDown() override {
        scene.Clear(true);
        ResetSceneDrawState();
        paint::ResetToolRegistryForTests();
        displace = savedDisplace;
    }

    MRenderTarget* AddTarget() {
        auto* rt = new MRenderTarget;
        rt->rtSizeX = rt->rtSizeY = 64;
        for (int& t : rt->Textures) t = renderer.AddTexture(64, 64, 1, true);
        scene.RenderTargets.Add(rt);
        return rt;
    }
    // A face over new vertices at the points (z = 0), one corner each with
    // the texture coordinates, filed in the cell.
    int Face(std::initializer_list<cVec2> points, std::initializer_list<cVec2> uv, int renderTarget = 0) {
        std::vector<int> vertices;
        for (const cVec2& p : points) vertices.push_back(scene.AddVertex(p.x, p.y, 0));
        const int face = scene.Faces.NValues;
        int first = -1;
        auto t = uv.begin();
        for (int v : vertices) {
            const cVec2 at = t != uv.end() ? *t++ : cVec2(0, 0);
            const int c = scene.AddCorner(test::MakeCorner(v, at.x, at.y));
            if (first < 0) first = c;
            scene.AddFaceCorner(face, c);
        }
        scene.AddFaceCorner(face, first);
        scene.Faces[face].RenderTarget = int16_t(renderTarget);
        scene.CoarseCellFaces.Add(cell, face);
        return face;
    }
    int UnitQuad(float x = 0, int renderTarget = 0) {
        return Face({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, renderTarget);
    }
    // The corner loop of a face without its closing repeat.
    std::vector<int> Loop(int f) {
        std::vector<int> out;
        UniHash<int, int>::Iterator it;
        scene.FaceCorners.BeginKey(f, it);
        while (const int* c = scene.FaceCorners.NextValue(it)) out.push_back(*c);
        if (!out.empty()) out.pop_back();
        return out;
    }
    std::vector<CellDrawEntry*> Entries() {
        std::vector<CellDrawEntry*> out;
        UniHash<UniKey3, CellDrawEntry*>::Iterator it;
        scene.CellDrawEntries.BeginKey(cell, it);
        while (CellDrawEntry** m = scene.CellDrawEntries.NextValue(it)) out.push_back(*m);
        return out;
    }
    // The one mesh the cell has after building render target rt.
    CellDrawEntry* Build(int rt) {
        scene.BuildCellMeshes(cell, rt);
        std::vector<CellDrawEntry*> e = Entries();
        EXPECT_EQ(e.size(), 1u);
        return e.empty() ? nullptr : e.back();
    }
    int Triangles(const CellDrawEntry& m) { return int(renderer.Indices(m).size()) / 3; }
    // The two triangles of a mesh's first cell of points.
    std::vector<uint32_t> FirstCell(const CellDrawEntry& m) {
        std::vector<uint32_t> i = renderer.Indices(m);
        i.resize(std::min<size_t>(i.size(), 6));
        return i;
    }
    std::vector<PreviewVertex> Preview(const CellDrawEntry& m) { return renderer.Vertices<PreviewVertex>(m); }
    std::vector<int> Codes(const CellDrawEntry& m) { return std::vector<int>(m.VertexCodes.begin(), m.VertexCodes.end()); }
    static void ExpectNear(const cVec3& a, const cVec3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
};

// ---- patch-mode render targets

TEST_F(CellMeshes, SubPatchLevelsDrawFansAndPointGrids) {
    struct Case {
        int level, vertices, triangles;
    };
    for (Case c : {Case{0, 4, 2}, Case{1, 4, 2}, Case{3, 16, 18}, Case{40, 256, 450}}) {
        SCOPED_TRACE(c.level);
        scene.Clear(true);
        scene.AddNormal(0, 0, 1);
        scene.DisplayScale = 2.0f;
        MRenderTarget* rt = AddTarget();
        rt->SubPatchLevel = c.level;
        UnitQuad();
        CellDrawEntry* m = Build(0);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->GetNumVertices(), c.vertices);
        EXPECT_EQ(Triangles(*m), c.triangles);
        EXPECT_EQ(m->Kind, kCellMeshNormalMap);
        EXPECT_EQ(m->RenderTarget, 0);
        EXPECT_EQ(m->Built, 1);
        EXPECT_EQ(m->Changed, 0);
        EXPECT_EQ(m->textures[0], rt->Textures[kColourTexture]);
        EXPECT_EQ(m->textures[1], rt->Textures[kNormalTexture]);
        EXPECT_EQ(m->textures[3], rt->Textures[kSpecularTexture]);
        const std::vector<PreviewVertex> v = Preview(*m);
        ASSERT_EQ(int(v.size()), c.vertices);
        // Corner 1 at (1, 0) with texture (1, 0): scaled, v flipped.
        ExpectNear(v[1].Position, cVec3(2, 0, 0));
        EXPECT_EQ(v[1].V, 1.0f);
        if (c.level == 0) {
            EXPECT_EQ(renderer.Indices(*m), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
            EXPECT_EQ(Codes(*m), (std::vector<int>{0, 1, 2, 3}));  // the corners, for the refill
        } else {
            EXPECT_TRUE(Codes(*m).empty());
        }
        if (c.level == 1) {
            EXPECT_EQ(renderer.Indices(*m), (std::vector<uint32_t>{1, 3, 0, 2, 3, 1}));
        }
        if (c.level == 3) {
            // Without a patch to sample, the points lie on the quad: the
            // first inner point at (1/3, 1/3).
            ExpectNear(v[12].Position, cVec3(2.0f / 3.0f, 2.0f / 3.0f, 0));
            EXPECT_NEAR(v[12].V, 1.0f - 1.0f / 3.0f, 1e-6f);
        }
    }
}

TEST_F(CellMeshes, NeighbouringPatchesShareTheirEdgePoints) {
    AddTarget()->SubPatchLevel = 3;
    const std::vector<int> c = Loop(UnitQuad());
    // The second quad runs along the first one's right edge the other way.
    const int right = scene.AddVertex(2, 0, 0), top = scene.AddVertex(2, 1, 0);
    const int c4 = scene.AddCorner(test::MakeCorner(right, 1, 0)), c5 = scene.AddCorner(test::MakeCorner(top, 1, 1));
    const int g = test::AddFaceOnCorners(scene, {c[2], c[1], c4, c5});
    scene.CoarseCellFaces.Add(cell, g);
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    // 16 + 16 points less the shared edge of 4.
    EXPECT_EQ(m->GetNumVertices(), 28);
    EXPECT_EQ(Triangles(*m), 36);
}

TEST_F(CellMeshes, TriangleAsPatchRepeatsItsFirstCorner) {
    AddTarget()->SubPatchLevel = 3;
    Face({{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}});
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    // Corner 3 is corner 0: 3 corners, 4 x 2 edge points, 4 inner points.
    EXPECT_EQ(m->GetNumVertices(), 15);
    EXPECT_EQ(Triangles(*m), 18);
}

TEST_F(CellMeshes, TexelGridDrawsOneVertexPerTexelOfQuads) {
    MRenderTarget* rt = AddTarget();
    rt->DrawMicrovertices = true;
    rt->SkipNormalmap = true;
    const int f = UnitQuad();
    test::GivePatch(scene, f, 2, 1);
    const int triangle = Face({{3, 0}, {4, 0}, {4, 1}}, {{0, 0}, {1, 0}, {1, 1}});
    test::GivePatch(scene, triangle, 1, 1);
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Kind, kCellMeshVertexNormals);
    // (2 + 2) x (1 + 2) points of the quad; the triangle is not drawn.
    EXPECT_EQ(m->GetNumVertices(), 12);
    EXPECT_EQ(Triangles(*m), 12);
    const std::vector<PreviewVertex> v = Preview(*m);
    // The ring beyond the open border repeats the nearest own texel, at its
    // own texture position (texel centre half a texel outside).
    ExpectNear(v[0].Position, cVec3(float(f), 0, 0) * 2.0f);
    EXPECT_NEAR(v[0].U, -0.25f, 1e-6f);
    EXPECT_NEAR(v[0].V, 1.5f, 1e-6f);
    EXPECT_EQ(FirstCell(*m), (std::vector<uint32_t>{0, 1, 4, 1, 5, 4}));
}

TEST_F(CellMeshes, TexelGridColumnsRunAlongTheShorterDiagonal) {
    AddTarget()->DrawMicrovertices = true;
    // The diagonal from corner 0 to 2 is the shorter one in texture space.
    const int f = Face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {2, 0}, {1, 0.5f}, {-1, 0.5f}});
    test::GivePatch(scene, f, 2, 1);
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    const std::vector<PreviewVertex> v = Preview(*m);
    // Column order reversed: the first point is the one right of the patch.
    ExpectNear(v[0].Position, cVec3(float(f), 1, 0) * 2.0f);
    // The winding stays the same.
    EXPECT_EQ(FirstCell(*m), (std::vector<uint32_t>{0, 4, 1, 1, 4, 5}));
}

TEST_F(CellMeshes, IndicesWidenAboveFortyThousandVertices) {
    AddTarget()->DrawMicrovertices = true;
    for (auto [w, h, wide] : {std::tuple{198, 198, false}, std::tuple{179, 219, true}}) {
        scene.CellDrawEntries.Reset();
        const int f = UnitQuad(float(scene.Faces.NValues) * 2.0f);
        test::GivePatch(scene, f, w, h);
        for (int g = 0; g < f; ++g) scene.Faces[g].Visible = 0;
        CellDrawEntry* m = Build(0);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->GetNumVertices(), (w + 2) * (h + 2));
        bool isWide = false;
        EXPECT_EQ(renderer.Indices(*m, &isWide).size(), size_t(6 * (w + 1) * (h + 1)));
        EXPECT_EQ(isWide, wide) << w << " x " << h;
        delete m;
    }
    scene.CellDrawEntries.Reset();
}

TEST_F(CellMeshes, CurvedFanAroundTheMarkedTexel) {
    AddTarget();
    const int f = UnitQuad();
    test::GivePatch(scene, f, 4, 4);
    scene.Faces[f].DrawFlag = 1;
    scene.Faces[f].MarkerU = 1, scene.Faces[f].MarkerV = 2;
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetNumVertices(), 5);
    EXPECT_EQ(renderer.Indices(*m), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}));
    EXPECT_EQ(Codes(*m), (std::vector<int>{int(kFaceCentreCode) | f, 0, 1, 2, 3}));
    const PreviewVertex centre = Preview(*m)[0];
    ExpectNear(centre.Position, cVec3(float(f), 1, 2) * 2.0f);  // the marked texel
    EXPECT_NEAR(centre.U, 0.375f, 1e-6f);
    EXPECT_NEAR(centre.V, 1.0f - 0.625f, 1e-6f);

    // Without a marker the centre is the face's middle.
    scene.CellDrawEntries.Reset();
    delete m;
    scene.Faces[f].MarkerU = scene.Faces[f].MarkerV = 128;
    FacePatch& p = scene.Faces[f];
    p.FreeBuffers();
    p.Width = p.Height = 0;
    m = Build(0);
    ASSERT_TRUE(m);
    ExpectNear(Preview(*m)[0].Position, cVec3(1, 1, 0));
    EXPECT_NEAR(Preview(*m)[0].U, 0.5f, 1e-6f);
}

TEST_F(CellMeshes, CurvedFacesAreFlatInLargeScenes) {
    AddTarget();
    const int f = UnitQuad();
    scene.Faces[f].DrawFlag = 1;
    SceneVertex far{};
    far.Position = cVec3(100, 100, 100);
    scene.Vertices.AddCopies(far, 100000 - scene.Vertices.NValues);
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetNumVertices(), 4);
    EXPECT_EQ(Triangles(*m), 2);
}

// Two curved quads sharing the edge between corners 1 and 2 of the first.
struct CurvedPair : CellMeshes {
    int first = -1, second = -1, c1 = -1, c2 = -1;
    void Make() {
        AddTarget();
        first = UnitQuad();
        const std::vector<int> c = Loop(first);
        c1 = c[1], c2 = c[2];
        const int a = scene.AddCorner(test::MakeCorner(scene.AddVertex(2, 0, 0), 1, 0));
        const int b = scene.AddCorner(test::MakeCorner(scene.AddVertex(2, 1, 0), 1, 1));
        // Its corner 3 to 0 runs from c2 to c1: its left edge.
        second = test::AddFaceOnCorners(scene, {c1, a, b, c2});
        scene.CoarseCellFaces.Add(cell, second);
        scene.Faces[first].DrawFlag = scene.Faces[second].DrawFlag = 1;
        scene.Faces[first].NeighbourRight = second;
        scene.Faces[second].NeighbourLeft = first;
        scene.AddFaceEdges(first);
        scene.AddFaceEdges(second);
    }
};

TEST_F(CurvedPair, AnEdgeWithoutItsCornerEntryKeepsThePlainTriangle) {
    Make();
    scene.BuildCornerEdges();
    scene.CornerEdges.Remove(UniKey2(uint32_t(std::min(c1, c2)), uint32_t(std::max(c1, c2))), 0);
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    // Two centres and six corners; four triangles per face, none on the edge.
    EXPECT_EQ(m->GetNumVertices(), 8);
    EXPECT_EQ(Triangles(*m), 8);
}

TEST_F(CurvedPair, TheSharedEdgePointRecordsItsBulge) {
    Make();
    scene.BuildCornerEdges();
    float t = -1;
    cVec3 n(0, 0, 0);
    scene.FindEdgeBulge(1, 2, &t, &n);
    ASSERT_GE(t, 0.0f) << "the curved edge has a bulge";
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    // Two centres, six corners and one edge point, shared.
    EXPECT_EQ(m->GetNumVertices(), 9);
    EXPECT_EQ(Triangles(*m), 10);
    const int id = scene.CornerEdges.GetIndex(UniKey2(uint32_t(std::min(c1, c2)), uint32_t(std::max(c1, c2))));
    EXPECT_EQ(std::count(m->VertexCodes.begin(), m->VertexCodes.end(), int(kEdgePointCode | uint32_t(id))), 1);
    EXPECT_EQ(*scene.CornerEdges.EntryAt(id), uint8_t(255.0f * (c1 < c2 ? t : 1.0f - t)));
}

TEST_F(CellMeshes, FacesOfOtherTargetsHiddenFacesAndBadCornersGiveNoMesh) {
    AddTarget();
    AddTarget();
    UnitQuad(0, 1);
    const int hidden = UnitQuad(2);
    scene.Faces[hidden].Visible = 0;
    scene.Corners[Loop(UnitQuad(4))[0]].NormalIndex = 99;
    scene.BuildCellMeshes(cell, 0);
    EXPECT_TRUE(Entries().empty());
    scene.BuildCellMeshes(cell, 7);  // no such render target
    EXPECT_TRUE(Entries().empty());
}

// ---- texel stores, sculpting and faces without a render target

TEST_F(CellMeshes, EveryCellGetsItsUntexturedEntryEvenWhenEmpty) {
    AddTarget();
    UnitQuad();
    scene.BuildCellMeshes(cell, -1);
    const std::vector<CellDrawEntry*> e = Entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->RenderTarget, 0);
    EXPECT_EQ(e[1]->RenderTarget, -2);
    EXPECT_EQ(e[1]->GetNumVertices(), 0);
    EXPECT_EQ(e[1]->Kind, kCellMeshVertexNormals);
    EXPECT_EQ(e[1]->Built, 1);
}

TEST_F(CellMeshes, UntexturedFacesAreTriangulatedWithTheGreyPictures) {
    UnitQuad(0, -2);
    Face({{3, 0}, {4, 0}, {4.5f, 1}, {3.5f, 2}, {2.5f, 1}}, {}, -2);
    CellDrawEntry* m = Build(-2);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Kind, kCellMeshVertexNormals);
    EXPECT_EQ(m->GetNumVertices(), 9);
    EXPECT_EQ(Triangles(*m), 2 + 3);
    EXPECT_EQ(Codes(*m), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    const std::vector<std::string> loads(renderer.textureLoads.begin(), renderer.textureLoads.end());
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0], "Textures\\grey.dds");
    EXPECT_EQ(m->textures[0], 0);  // the first picture the renderer loaded
    EXPECT_EQ(m->textures[1], 1);
    EXPECT_EQ(Preview(*m)[2].V, 0.0f);  // (1, 1) flipped
}

TEST_F(CellMeshes, TheSculptToolGetsPlainTrianglesOfPatchTargets) {
    SculptTool sculpt;
    sculpt.active = true;
    paint::RegisterTool(&sculpt, "Sculpt");
    AddTarget()->SubPatchLevel = 3;
    UnitQuad();
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Kind, kCellMeshNormalMap);
    EXPECT_EQ(m->GetNumVertices(), 4);
    EXPECT_EQ(Triangles(*m), 2);
    EXPECT_EQ(m->KeepV, 0);
    paint::ResetToolRegistryForTests();
}

// A render target kept in a texel store of 16 x 16 texels, every texel
// painted 0.25 deep.
struct TexelStoreMeshes : CellMeshes {
    MRenderTarget* rt = nullptr;
    void MakeStore() {
        rt = AddTarget();
        rt->UseExternalTexture = true;
        rt->Grid = new MicroVertexGrid();
        ASSERT_TRUE(rt->Grid->Init(16, 16));
        rt->Grid->Scene = &scene;
        TileCursor cursor;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                rt->Grid->GetTile(cursor, x, y, true, false, false);
                GridTexel& t = *rt->Grid->TexelAt(x, y);
                t.State = kTexelCovered << 28;
                t.LengthU = t.LengthV = 1.0f;
                t.Depth = 0.25f;
            }
    }
};

TEST_F(TexelStoreMeshes, QuadsAreTessellatedInTheTangentFrameFormat) {
    MakeStore();
    rt->SubPatchLevel = 2;
    const int q = UnitQuad();
    Face({{2, 0}, {3, 0}, {3, 1}}, {{0, 0}, {1, 0}, {1, 1}});
    scene.Corners[Loop(q)[0]].Tangent = cVec3(2, 0, 0);
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Kind, kCellMeshTangentFrame);
    EXPECT_EQ(m->stride, int(sizeof(TangentFrameVertex)));
    // The triangle's three corners first, then the quad's 3 x 3 grid.
    EXPECT_EQ(m->GetNumVertices(), 3 + 9);
    EXPECT_EQ(Triangles(*m), 1 + 8);
    EXPECT_EQ(Codes(*m), (std::vector<int>{4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    const std::vector<TangentFrameVertex> v = renderer.Vertices<TangentFrameVertex>(*m);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[3].N, 0x00FF8080u);  // (0, 0, 1) packs to 128, 128, 255, 0
    EXPECT_EQ(v[3].T, 0x008080FFu);  // the tangent normalised first
    ExpectNear(v[3].Position, cVec3(0, 0, 0));
    ExpectNear(v[7].Position, cVec3(1, 1, 0));  // the grid's middle, scaled
    EXPECT_NEAR(v[7].V, 0.5f, 1e-6f);
    EXPECT_EQ(m->textures[1], rt->Textures[kNormalTexture]);

    // Displaced by the painted depth along the normal: corners and grid.
    displace = true;
    scene.CellDrawEntries.Reset();
    delete m;
    m = Build(0);
    ASSERT_TRUE(m);
    const std::vector<TangentFrameVertex> d = renderer.Vertices<TangentFrameVertex>(*m);
    ExpectNear(d[0].Position, cVec3(4, 0, 0.5f));
    ExpectNear(d[7].Position, cVec3(1, 1, 0.5f));
}

TEST_F(TexelStoreMeshes, TessellationIsLimitedToLevelFifteen) {
    MakeStore();
    rt->SubPatchLevel = 20;
    UnitQuad();
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetNumVertices(), 16 * 16);
    EXPECT_EQ(Triangles(*m), 2 * 15 * 15);
}

TEST_F(TexelStoreMeshes, IndicesWidenAboveSixtyFourThousandVertices) {
    MakeStore();
    rt->SubPatchLevel = 1;  // four vertices per quad
    for (int i = 0; i < 15999; ++i) UnitQuad(float(i));
    // Two triangles over four corners, then a pentagon of five.
    const int a = Face({{0, 5}, {1, 5}, {1, 6}}, {});
    const std::vector<int> corners = Loop(a);
    const int b = test::AddFaceOnCorners(scene, {corners[0], corners[2], scene.AddCorner(test::MakeCorner(0))});
    scene.CoarseCellFaces.Add(cell, b);
    const int p = Face({{0, 8}, {1, 8}, {2, 9}, {1, 10}, {0, 9}}, {});
    scene.Faces[p].Visible = 0;
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    bool wide = true;
    EXPECT_EQ(m->GetNumVertices(), 64000);
    renderer.Indices(*m, &wide);
    EXPECT_FALSE(wide);
    scene.CellDrawEntries.Reset();
    delete m;
    scene.Faces[p].Visible = 1;
    scene.Faces[a].Visible = scene.Faces[b].Visible = 0;
    m = Build(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetNumVertices(), 64001);
    renderer.Indices(*m, &wide);
    EXPECT_TRUE(wide);
}

TEST_F(TexelStoreMeshes, WithoutAStoreTheTargetKeepsItsTextureV) {
    MakeStore();
    rt->DeleteGrid();
    rt->SubPatchLevel = 2;  // ignored without a texel store
    UnitQuad();
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Kind, kCellMeshVertexNormals);
    EXPECT_EQ(m->KeepV, 1);
    EXPECT_EQ(m->GetNumVertices(), 4);
    EXPECT_EQ(Preview(*m)[2].V, 1.0f);  // (1, 1) as stored
}

// ---- through the table upkeep

TEST_F(CellMeshes, UpkeepBuildsEveryTargetOfACellAndReplacesStaleMeshes) {
    AddTarget();
    AddTarget();
    const int f = UnitQuad(0, 0);
    UnitQuad(2, 1);
    scene.CreateMeshes();
    const std::vector<CellDrawEntry*> built = Entries();
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(built[0]->RenderTarget, 0);
    EXPECT_EQ(built[1]->RenderTarget, 1);
    EXPECT_EQ(built[2]->RenderTarget, -2);
    for (CellDrawEntry* m : built) EXPECT_EQ(m->Built, 1);

    app::Frame().buttons[0] = false;
    scene.RefreshCellMeshes();
    EXPECT_EQ(Entries(), built);  // up to date: kept

    // A change of one face makes the cell's meshes stale; after the frame
    // they are all built anew.
    scene.Faces[f].Cell[0] = scene.Faces[f].Cell[1] = scene.Faces[f].Cell[2] = 0;
    scene.InvalidateFaceCells(f);
    for (CellDrawEntry* m : built) EXPECT_EQ(m->Changed, 1);
    scene.RefreshCellMeshes();
    const std::vector<CellDrawEntry*> rebuilt = Entries();
    ASSERT_EQ(rebuilt.size(), 3u);
    for (CellDrawEntry* m : rebuilt) {
        EXPECT_EQ(m->Built, 1);
        EXPECT_EQ(m->Changed, 0);
    }
    EXPECT_EQ(rebuilt[0]->RenderTarget, 0);
    EXPECT_EQ(rebuilt[1]->RenderTarget, 1);
    EXPECT_EQ(renderer.Indices(*rebuilt[0]).size(), 6u);
}

// ---- the in-place vertex refill

// A mesh in the position, normal, texture-coordinate layout with the codes
// given and every vertex set to a marker position.
struct VertexRefill : CellMeshes {
    CellDrawEntry entry;
    void Make(std::initializer_list<int> codes, int format = PreviewVertexFormat()) {
        entry.Create(int(codes.size()), 0, format);
        for (int c : codes) entry.VertexCodes.Add(c);
        entry.SetNumVertices(int(codes.size()));
        auto* v = static_cast<PreviewVertex*>(entry.GetVertices());
        for (size_t k = 0; k < codes.size(); ++k) v[k] = PreviewVertex{cVec3(-7, -7, -7), cVec3(0, 0, 0), -1, -1};
        entry.KeepVertexCopy();
    }
    std::vector<PreviewVertex> Filled() {
        scene.FillCellMeshVertices(entry);
        EXPECT_EQ(entry.vertexData, nullptr) << "uploaded";
        return Preview(entry);
    }
};

TEST_F(VertexRefill, CornersAreRefilledAndUncodedVerticesKept) {
    AddTarget();
    const int f = Face({{0, 0}, {1, 0}, {1, 1}}, {{0.25f, 0.75f}, {1, 0}, {1, 1}});
    const int c0 = Loop(f)[0];
    Make({-1, c0});
    std::vector<PreviewVertex> v = Filled();
    ASSERT_EQ(v.size(), 2u);
    ExpectNear(v[0].Position, cVec3(-7, -7, -7));
    ExpectNear(v[1].Position, cVec3(0, 0, 0));
    ExpectNear(v[1].Normal, cVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(v[1].U, 0.25f);
    EXPECT_FLOAT_EQ(v[1].V, 0.25f);  // flipped
    // A second refill after the upload freed the vertex memory: the vertex
    // without a code still keeps what it had; v as stored with keep-v.
    scene.Vertices[int(scene.Corners[c0].VertexIndex)].Position = cVec3(3, 0, 0);
    entry.KeepV = 1;
    v = Filled();
    ExpectNear(v[0].Position, cVec3(-7, -7, -7));
    ExpectNear(v[1].Position, cVec3(6, 0, 0));  // times the display scale
    EXPECT_FLOAT_EQ(v[1].V, 0.75f);
}

TEST_F(VertexRefill, FaceCentresFromTheMarkerTheSurfaceOrTheCornerMean) {
    AddTarget();
    const int q = UnitQuad();
    test::GivePatch(scene, q, 4, 4);
    Make({int(kFaceCentreCode | uint32_t(q))});
    // Marker (1, 2): micro-vertex 9, at the texel centre's coordinates.
    scene.Faces[q].MarkerU = 1, scene.Faces[q].MarkerV = 2;
    scene.Faces[q].MicroVertices[9].Position = cVec3(0.5f, 0.5f, 0.25f);
    std::vector<PreviewVertex> v = Filled();
    ASSERT_EQ(v.size(), 1u);
    ExpectNear(v[0].Position, cVec3(1, 1, 0.5f));
    EXPECT_FLOAT_EQ(v[0].U, 0.375f);
    EXPECT_FLOAT_EQ(v[0].V, 1.0f - 0.625f);
    // Without a marker: the patch at the face's middle, the mean of
    // micro-vertices 5, 6, 9 and 10 (times the scale of 2).
    scene.Faces[q].MarkerU = scene.Faces[q].MarkerV = 128;
    v = Filled();
    const scene::PatchMicroVertex* m = scene.Faces[q].MicroVertices;
    ExpectNear(v[0].Position, (m[5].Position + m[6].Position + m[9].Position + m[10].Position) * 0.5f);
    EXPECT_FLOAT_EQ(v[0].U, 0.5f);
    EXPECT_FLOAT_EQ(v[0].V, 0.5f);
    // While the sculpt tool is active: the mean of a triangle's corners.
    SculptTool sculpt;
    sculpt.active = true;
    paint::RegisterTool(&sculpt, "SculptTool");
    const int t = Face({{0, 0}, {3, 0}, {0, 3}}, {{0, 0}, {0.75f, 0}, {0, 0.75f}});
    scene.Normals.Add(cVec3(1, 0, 0));
    scene.Corners[Loop(t)[0]].NormalIndex = 1;
    entry.VertexCodes[0] = int(kFaceCentreCode | uint32_t(t));
    v = Filled();
    ExpectNear(v[0].Position, cVec3(2, 2, 0));
    ExpectNear(v[0].Normal, cVec3(1, 0, 2).Normalized());
    EXPECT_FLOAT_EQ(v[0].U, 0.25f);
    EXPECT_FLOAT_EQ(v[0].V, 0.75f);
    paint::ResetToolRegistryForTests();
}

TEST_F(VertexRefill, EdgePointsFollowTheirCornerEdgeEntry) {
    AddTarget();
    const int q = UnitQuad();
    scene.AddFaceEdges(q);
    scene.BuildCornerEdges();
    const std::vector<int> c = Loop(q);
    const int id = scene.CornerEdges.GetIndex(UniKey2(uint32_t(std::min(c[1], c[2])), uint32_t(std::max(c[1], c[2]))));
    ASSERT_GE(id, 0);
    *scene.CornerEdges.EntryAt(id) = 64;  // a quarter of the way from the lower corner
    Make({int(kEdgePointCode | uint32_t(id))});
    const float t = 64.0f / 255.0f;
    std::vector<PreviewVertex> v = Filled();
    ASSERT_EQ(v.size(), 1u);
    ExpectNear(v[0].Position, cVec3(2, 2 * t, 0));
    EXPECT_FLOAT_EQ(v[0].U, 1.0f);
    EXPECT_NEAR(v[0].V, 1.0f - t, 1e-6f);
    // An entry no longer in use leaves the vertex as it was.
    scene.CornerEdges.Clear();
    v = Filled();
    ExpectNear(v[0].Position, cVec3(2, 2 * t, 0));
}

TEST_F(TexelStoreMeshes, RefillGivesCornerFramesAndSkipsTessellatedTargets) {
    MakeStore();
    const int q = Face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.25f, 0.75f}, {1, 0}, {1, 1}, {0, 1}});
    CellDrawEntry* m = Build(0);
    ASSERT_TRUE(m);
    const int c0 = Loop(q)[0];
    scene.Vertices[int(scene.Corners[c0].VertexIndex)].Position = cVec3(0, 0, 1);
    scene.Corners[c0].Tangent = cVec3(0, 3, 0);
    scene.FillCellMeshVertices(*m);
    std::vector<TangentFrameVertex> v = renderer.Vertices<TangentFrameVertex>(*m);
    ASSERT_EQ(v.size(), 4u);
    ExpectNear(v[0].Position, cVec3(0, 0, 2));  // on the vertex, displacement off
    EXPECT_FLOAT_EQ(v[0].U, 0.25f);
    EXPECT_FLOAT_EQ(v[0].V, 0.25f);
    EXPECT_EQ(v[0].N, 0x00FF8080u);
    EXPECT_EQ(v[0].T, 0x0080FF80u);
    // Tessellated: no new vertex data, but the mesh is uploaded.
    rt->SubPatchLevel = 1;
    scene.Vertices[int(scene.Corners[c0].VertexIndex)].Position = cVec3(5, 5, 5);
    scene.FillCellMeshVertices(*m);
    EXPECT_EQ(m->vertexData, nullptr);
    v = renderer.Vertices<TangentFrameVertex>(*m);
    ASSERT_EQ(v.size(), 4u);
    ExpectNear(v[0].Position, cVec3(0, 0, 2));
}

TEST_F(CellMeshes, TheUpkeepRefillsAnOutOfDateMeshWhileAButtonIsHeld) {
    AddTarget();
    const int f = UnitQuad();
    scene.CreateMeshes();
    CellDrawEntry* m = Entries().front();
    scene.Vertices[int(scene.Corners[Loop(f)[2]].VertexIndex)].Position = cVec3(1, 1, 4);
    m->Built = 0;
    app::Frame().buttons[0] = true;
    scene.RefreshCellMeshes();
    app::Frame().buttons[0] = false;
    EXPECT_EQ(Entries().front(), m);
    EXPECT_EQ(m->Built, 1);
    ExpectNear(Preview(*m)[2].Position, cVec3(2, 2, 8));
}

}  // namespace
}  // namespace scene
