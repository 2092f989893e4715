#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "paint/layers/layers.h"
#include "paint/bake/bake_tool.h"
#include "retopo/mesh/bake_records.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_room_tool.h"
#include "scene/model/paint_scene.h"
#include "io/exchange/import_questions.h"
#include "io/exchange/import_settings.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/voxel/field_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/voxel_fixture.h"
#include "retopo/mesh/retopo_groups.h"
#include "voxel/core/volume.h"
#include "voxel/tool/bake_sources.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"
#include "ui/kit/localized_text.h"

namespace retopo {
namespace {

// One quad in the plane z = 0, facing +z.
void OneQuad(scene::PaintScene& s) {
    s.Clear(true);
    s.DisplayScale = 1.0f;
    auto* t = new scene::MRenderTarget();
    t->rtSizeX = t->rtSizeY = 256;
    s.RenderTargets.Add(t);
    for (int i = 0; i < 4; ++i) {
        scene::SceneVertex v{};
        v.Position = comms::cVec3(float(i & 1), float(i >> 1), 0);
        s.Vertices.Add(v);
    }
    s.Normals.Add(comms::cVec3(0, 0, 1));
    s.Faces.Add(scene::FacePatch());
    for (int k : {0, 1, 3, 2}) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(k);
        c.NormalIndex = 0;
        s.Corners.Add(c);
    }
    for (int k : {0, 1, 2, 3, 0}) s.FaceCorners.Add(0, k);
}

TEST(RetopoMerges, TheSurfaceOffsetFollowsTheNormalsInModelUnits) {
    scene::PaintScene s;
    OneQuad(s);
    OffsetSceneAlongNormals(s, 0.0f, 2.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Vertices[i].Position.z, 0.0f);
    OffsetSceneAlongNormals(s, 3.0f, 2.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.Vertices[i].Position.z, 1.5f, 1e-5f) << i;
    }
    EXPECT_EQ(s.Vertices[3].Position.x, 1.0f);
}

class RetopoMergeRuns : public testing_support::WindowFixture {};

TEST_F(RetopoMergeRuns, AFailedMergeLeavesTheModelAndResetsItsFlags) {
    scene::PaintScene& s = scene::AppScene;
    OneQuad(s);
    s.CurrentLayerId = 7;
    RetopoTool& tool = GlobalRetopoTool();
    tool.Mesh.Clear();  // nothing to merge: the import finds no faces
    testing_support::ModalAnswers cancel({2});
    for (int variant = 0; variant < 4; ++variant) {
        switch (variant) {
            case 0: tool.MergeHullIntoScene(0); break;
            case 1: tool.MergePatchIntoScene(1); break;
            case 2: tool.MergePatchIntoSceneDP(); break;
            default: tool.MergeIntoScene(0); break;
        }
        EXPECT_FALSE(paint::BakePreferOuterDetails.load()) << variant;
        EXPECT_EQ(s.Faces.NValues, 1) << variant;
        EXPECT_EQ(s.Vertices.Count(), 4) << variant;
        EXPECT_EQ(s.CurrentLayerId, 7) << variant;
    }
    // Each failure was told, not silent.
    ASSERT_EQ(cancel.asked.size(), 4u);
    for (const std::string& a : cancel.asked) EXPECT_EQ(a, "The_model_is_empty|Warning");
    s.Clear(true);
}

// The merge's own file names no map that is not there: the question of its
// import says nothing of missing maps (the UV set's name is no picture).
TEST_F(RetopoMergeRuns, TheMergeFileAsksForNoMapItDoesNotHave) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(true);
    RetopoTool& tool = GlobalRetopoTool();
    tool.Mesh.Clear();
    fixture::Grid(tool.Mesh, 2, 1);
    testing_support::ModalAnswers answers({1});
    tool.MergePatchIntoSceneDP();
    ASSERT_FALSE(answers.asked.empty());
    const std::string missing = ui::GetLocalizedText("MAPS_NOT_FOUND");
    for (const std::string& a : answers.asked) EXPECT_EQ(a.find(missing), std::string::npos) << a;
    EXPECT_GT(s.Faces.NValues, 0);
    tool.Mesh.Clear();
    s.Clear(true);
}

// The occlusion that the normal bake leaves in the normal layer's specular
// bytes becomes grey in the occlusion layer, bright samples averaging 128.
TEST(RetopoMerges, BakedOcclusionIsScaledSoBrightSamplesAverage128) {
    struct Sample {
        int x, y;
        uint8_t occlusion, grey;
    };
    const struct {
        const char* what;
        std::vector<Sample> samples;
    } cases[] = {
        // (200 + 150 + 250) / 3 = 200: factor 0.64, over two tiles.
        {"bright samples", {{0, 0, 200, 128}, {5, 3, 150, 96}, {20, 2, 100, 64}, {31, 15, 250, 160}}},
        {"nothing bright", {{1, 1, 100, 100}, {17, 0, 127, 127}}},
    };
    constexpr int kNormal = 1, kOcclusion = 2;
    for (const auto& c : cases) {
        scene::PaintScene s;
        for (int id = 0; id < 3; ++id) paint::AddLayer(s, false, -1, id);
        s.CurrentLayerId = 0;
        auto* rt = new scene::MRenderTarget();
        auto* grid = new scene::MicroVertexGrid();
        ASSERT_TRUE(grid->Init(32, 16));
        grid->Scene = &s;
        rt->Grid = grid;
        rt->UseExternalTexture = true;
        s.RenderTargets.Add(rt);
        for (const Sample& e : c.samples) {
            scene::TileCursor at(kNormal);
            ASSERT_TRUE(grid->GetTileLocked(at, e.x, e.y, true, false, false) && at.Entry) << c.what;
            at.Sample().Specular = e.occlusion;
        }
        NormaliseBakedOcclusion(s, kNormal, kOcclusion);
        for (const Sample& e : c.samples) {
            scene::TileCursor normal(kNormal), grey(kOcclusion);
            ASSERT_TRUE(grid->GetTileLocked(grey, e.x, e.y, false, false, false) && grey.Entry) << c.what;
            ASSERT_TRUE(grid->GetTileLocked(normal, e.x, e.y, false, false, false) && normal.Entry);
            EXPECT_EQ(grey.Sample().Colour, 0xFF000000u | e.grey * 0x010101u) << c.what << " " << e.x;
            EXPECT_EQ(normal.Sample().Specular, 0) << c.what;
        }
        // A sample without occlusion in a tile that has some is opaque black.
        scene::TileCursor other(kOcclusion);
        ASSERT_TRUE(grid->GetTileLocked(other, 9, 9, false, false, false) && other.Entry);
        EXPECT_EQ(other.Sample().Colour, 0xFF000000u) << c.what;
    }
}

// Full below z = 20 over a ramp of 4 lattice units, empty above.
uint16_t PlaneField(int32_t, int32_t, int32_t z) {
    const float d = (20.0f - float(z)) / 4.0f + 0.5f;
    return uint16_t(std::clamp(d, 0.0f, 1.0f) * 65535.0f);
}

// A retopology quad of 4 x 4 units at height 18, two units under the flat
// top of a sculpted slab, merged into an empty paint model.
class DetailMerges : public voxel::testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        ShowSculpt(PlaneField, 4, "Slab");
        ClusteredMesh& m = GlobalRetopoTool().Mesh;
        m.Clear();
        using namespace fixture;
        const int a = Vert(m, 10, 10, 18), b = Vert(m, 14, 10, 18), c = Vert(m, 14, 14, 18), d = Vert(m, 10, 14, 18);
        // The quad covers the whole texture.
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        int corner = 0;
        for (int v : {a, b, c, d}) m.UVVerts.Add(UVVertex{v, 0, uv[corner][0], uv[corner][1]}), ++corner;
        Face(m, {a, b, c, d}, {0, 1, 2, 3});
        Finish(m);
    }
    void TearDown() override {
        GlobalRetopoTool().Mesh.Clear();
        scene::AppScene.Clear(true);
        voxel::VisibleInstances.Free();
        voxel::ReleaseVoxelSurfaceCache();
        VoxelScene::TearDown();
    }
    // An empty paint scene and a shown, current volume filled with the
    // field over cells 0..3 x 0..3 x 0..topCell, polygonised, as the voxel
    // tool's frame lists it.
    void ShowSculpt(const voxel::testing::LatticeField& field, int topCell, const char* name) {
        scene::AppScene.Clear(true);
        scene::AppScene.DisplayScale = 1.0f;
        voxel::VolumeObject* v = NewVolume();
        voxel::testing::FillCells(*v, 0, 3, 0, 3, 0, topCell, field);
        for (int cz = 0; cz <= topCell; ++cz)
            for (int cy = 0; cy <= 3; ++cy)
                for (int cx = 0; cx <= 3; ++cx) v->PolygoniseCell(cx, cy, cz);
        AddBranch(&voxel::VoxLayerTree, v)->Name.Set(name);
        voxel::CurrentVolume = v;
        voxel::VisibleInstances.Free();
        voxel::VoxLayerTree.CollectInstances(voxel::VisibleInstances, true, true);
    }
    // The texels of the layer over every render target of the paint model
    // that hold something.
    std::vector<scene::TileLayerTexel> Texels(int layerId) {
        std::vector<scene::TileLayerTexel> out;
        scene::PaintScene& s = scene::AppScene;
        for (int r = 0; r < s.RenderTargets.NValues; ++r)
            if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(r))
                grid->ForEachTile([&](int, int, scene::MicroVertexTile* tile) {
                    const scene::TileLayerEntry* e = tile ? tile->EntryOf(layerId) : nullptr;
                    if (e)
                        for (const scene::TileLayerTexel& t : e->Texels)
                            if (!t.IsEmpty()) out.push_back(t);
                });
        return out;
    }
};

// The import's own question with textures of 256 x 256.
void AnswerWithSmallTextures(testing_support::ModalAnswers& answers) {
    answers.onAsk = [](const std::string&) {
        io::DPSettings& s = io::ImportSettings();
        for (int i = 0; i < s.UVSets.Count(); ++i)
            if (s.UVSets[i]) s.UVSets[i]->TEXTURE_SIZE_X = s.UVSets[i]->TEXTURE_SIZE_Y = 3;
    };
}

TEST_F(DetailMerges, TheDisplacementMergeWritesTheDepthIntoLayerOne) {
    testing_support::ModalAnswers answers({1});
    AnswerWithSmallTextures(answers);
    GlobalRetopoTool().MergeForDisplacement();
    scene::PaintScene& s = scene::AppScene;
    ASSERT_GT(s.Faces.NValues, 0);
    EXPECT_EQ(s.CurrentLayerId, 1);
    const std::vector<scene::TileLayerTexel> texels = Texels(1);
    ASSERT_FALSE(texels.empty());
    int raised = 0;
    for (const scene::TileLayerTexel& t : texels) raised += std::fabs(t.Depth - 2.0f) < 0.5f;
    EXPECT_GT(raised, int(texels.size()) / 2) << texels.size();
}

// The new surface is relaxed once before the detail is measured from it: a
// cage vertex that lies off the middle of its neighbours is drawn towards
// it, in the cage's plane; the border keeps its place.
TEST_F(DetailMerges, TheDisplacementMergeRelaxesTheCageInsideItsBorder) {
    ClusteredMesh& m = GlobalRetopoTool().Mesh;
    m.Clear();
    using namespace fixture;
    int grid[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const float x = r == 1 && c == 1 ? 12.8f : 10.0f + 2.0f * float(c), y = 10.0f + 2.0f * float(r);
            grid[r][c] = Vert(m, x, y, 18);
            m.UVVerts.Add(UVVertex{grid[r][c], 0, float(c) / 2.0f, float(r) / 2.0f});
        }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const int q[4] = {grid[r][c], grid[r][c + 1], grid[r + 1][c + 1], grid[r + 1][c]};
            Face(m, {q[0], q[1], q[2], q[3]}, {q[0], q[1], q[2], q[3]});
        }
    Finish(m);
    testing_support::ModalAnswers answers({1});
    AnswerWithSmallTextures(answers);
    GlobalRetopoTool().MergeForDisplacement();
    scene::PaintScene& s = scene::AppScene;
    ASSERT_EQ(s.Vertices.Count(), 9);
    int corners = 0, inner = 0;
    for (const scene::SceneVertex& v : s.Vertices) {
        EXPECT_NEAR(v.Position.z, 18.0f, 1e-3f);
        const bool border = std::fabs(v.Position.x - 10) < 1e-3f || std::fabs(v.Position.x - 14) < 1e-3f ||
                            std::fabs(v.Position.y - 10) < 1e-3f || std::fabs(v.Position.y - 14) < 1e-3f;
        if (border) {
            ++corners;
            continue;
        }
        ++inner;
        // From 12.8 towards the middle of its neighbours, 12, not past it.
        EXPECT_LT(v.Position.x, 12.7f);
        EXPECT_GT(v.Position.x, 12.0f);
        EXPECT_NEAR(v.Position.y, 12.0f, 1e-3f);
    }
    EXPECT_EQ(corners, 8);
    EXPECT_EQ(inner, 1);
}

// The plain merge: the slab's detail lands in a layer of its name on the
// new micro-vertex surface, two units up.
TEST_F(DetailMerges, ThePlainMergeMovesTheSurfaceInTheVolumesLayer) {
    testing_support::ModalAnswers answers({1});
    // No subdivision: the quad alone.
    answers.onAsk = [](const std::string&) {
        if (auto* q = dynamic_cast<io::AskAboutUV_class*>(ui::Dialog().DialogRecord)) q->CARCASS_RES = 0;
    };
    scene::PaintScene& s = scene::AppScene;
    s.CurrentLayerId = 0;
    GlobalRetopoTool().MergeIntoScene(0);
    EXPECT_EQ(s.Faces.NValues, 1);
    ASSERT_GT(s.Faces.NValues, 0);
    int slab = -1;
    for (int i = 0; i < s.Layers.Count(); ++i)
        if (s.Layers[i] && std::strcmp(s.Layers[i]->Name.c_str(), "Slab") == 0) slab = s.Layers[i]->LayerID;
    ASSERT_GT(slab, 1);  // neither the base layer nor layer 1
    int raised = 0, samples = 0;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const scene::FacePatch& patch = s.Faces[f];
        const scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, slab, false);
        if (!b || !b->Data || !patch.MicroVertices) continue;
        for (int i = 0; i < patch.Width * patch.Height; ++i, ++samples)
            raised += std::fabs(b->Data[i].Displacement.z - 2.0f) < 0.5f;
    }
    ASSERT_GT(samples, 0);
    EXPECT_GT(raised, samples / 2) << samples;
    EXPECT_EQ(s.CurrentLayerId, 0);
}

// With "UseNamesCorrespondence" a group takes its detail only from the
// volume of its name; without it every group takes the slab's.
TEST_F(DetailMerges, NamesCorrespondenceBakesAGroupOnlyFromTheVolumeOfItsName) {
    const bool saved = UseNamesCorrespondence;
    const struct {
        const char* group;
        bool byNames, raised;
    } cases[] = {{"Slab", true, true}, {"Rock", true, false}, {"Rock", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + (c.byNames ? " by names" : ""));
        scene::AppScene.Clear(true);
        ClusteredMesh& m = GlobalRetopoTool().Mesh;
        m.Groups.ResetMembers(&m.Groups);
        auto* g = new RetopoGroup();
        g->Name.Set(c.group);
        g->SetParent(&m.Groups);
        m.Groups.Add(g);
        m.Faces[0].Group = 0;
        UseNamesCorrespondence = c.byNames;
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [](const std::string&) {
            if (auto* q = dynamic_cast<io::AskAboutUV_class*>(ui::Dialog().DialogRecord)) q->CARCASS_RES = 0;
        };
        GlobalRetopoTool().MergeIntoScene(0);
        scene::PaintScene& s = scene::AppScene;
        ASSERT_EQ(s.Faces.NValues, 1);
        int slab = -1;
        for (int i = 0; i < s.Layers.Count(); ++i)
            if (s.Layers[i] && std::strcmp(s.Layers[i]->Name.c_str(), "Slab") == 0) slab = s.Layers[i]->LayerID;
        int raised = 0, samples = 0;
        const scene::FacePatch& patch = s.Faces[0];
        if (const scene::FaceLayerBlock* b = slab < 0 ? nullptr : paint::GetFaceLayerData(s, 0, slab, false))
            if (b->Data && patch.MicroVertices)
                for (int i = 0; i < patch.Width * patch.Height; ++i, ++samples)
                    raised += std::fabs(b->Data[i].Displacement.z - 2.0f) < 0.5f;
        if (c.raised) {
            ASSERT_GT(samples, 0);
            EXPECT_GT(raised, samples / 2) << samples;
        } else {
            EXPECT_EQ(raised, 0) << samples;
        }
    }
    UseNamesCorrespondence = saved;
}

// Painted volumes of the last projected quads add the question and the
// occlusion layer.
TEST_F(DetailMerges, TheNormalMapMergeBakesIntoItsOwnLayer) {
    for (const bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "painted volume" : "plain volume");
        if (painted) {
            TearDown();
            SetUp();
            voxel::VolumeObject* v = voxel::CurrentVolume;
            voxel::VoxelCell* cell = v->GetCell(1, 1, 2, false);
            ASSERT_TRUE(cell && cell->mesh);
            cell->mesh->GetLayer(5)->Colors[0] = 0xFF2040C0u;
            ASSERT_TRUE(v->HasPaint());
            LastProjectedVolume = v;
        }
        testing_support::ModalAnswers answers({1});
        AnswerWithSmallTextures(answers);
        GlobalRetopoTool().MergeForDPNM();
        LastProjectedVolume = nullptr;
        scene::PaintScene& s = scene::AppScene;
        ASSERT_GT(s.Faces.NValues, 0);
        int normalLayer = -1, occlusionLayer = -1;
        for (int i = 0; i < s.Layers.Count(); ++i) {
            const scene::OneLayerInfo* l = s.Layers[i];
            if (!l) continue;
            if (l->ColorOp == 26) {
                EXPECT_EQ(normalLayer, -1) << "one normal-map layer";
                normalLayer = l->LayerID;
                EXPECT_STREQ(l->Name.c_str(), "Normalmap");
            }
            if (std::strcmp(l->Name.c_str(), "BakedOcclusion") == 0) {
                EXPECT_EQ(occlusionLayer, -1) << "one occlusion layer";
                occlusionLayer = l->LayerID;
                EXPECT_EQ(l->ColorOp, 23);
            }
        }
        ASSERT_GE(normalLayer, 0);
        const std::vector<scene::TileLayerTexel> texels = Texels(normalLayer);
        ASSERT_FALSE(texels.empty());
        // The slab's top is parallel to the quad: the normals point straight
        // out of the surface (blue high, red and green near the middle), and
        // the occlusion left nothing behind in them.
        int flat = 0;
        for (const scene::TileLayerTexel& t : texels) {
            flat += (t.Colour & 0xFF) > 230 && std::abs(int((t.Colour >> 8) & 0xFF) - 128) < 20 &&
                    std::abs(int((t.Colour >> 16) & 0xFF) - 128) < 20;
            EXPECT_EQ(t.Specular, 0);
        }
        EXPECT_GT(flat, int(texels.size()) / 2) << texels.size();
        EXPECT_EQ(s.CurrentLayerId, 1);
        EXPECT_EQ(answers.asked.size(), painted ? 2u : 1u);
        if (!painted) {
            EXPECT_EQ(occlusionLayer, -1);
            continue;
        }
        ASSERT_GE(occlusionLayer, 0);
        const std::vector<scene::TileLayerTexel> grey = Texels(occlusionLayer);
        ASSERT_FALSE(grey.empty());
        double sum = 0;
        int bright = 0;
        for (const scene::TileLayerTexel& t : grey) {
            const uint32_t v = t.Colour & 0xFF;
            EXPECT_EQ(t.Colour, 0xFF000000u | v * 0x010101u);
            if (v > 127) sum += v, ++bright;
        }
        // Scaled so that the bright samples average 128 (counted after the
        // scaling, the cut at 127 lifts the mean a little).
        ASSERT_GT(bright, 0);
        EXPECT_NEAR(sum / bright, 128.0, 8.0);
    }
}

// The slab's top rises half a unit for every unit of x.
uint16_t SlopeField(int32_t x, int32_t, int32_t z) {
    const float d = (20.0f + 0.5f * (float(x) - 12.0f) - float(z)) / 4.0f + 0.5f;
    return uint16_t(std::clamp(d, 0.0f, 1.0f) * 65535.0f);
}

// Two flat retopology quads side by side under the sloped slab, cut apart in
// UV: the left one at u 0.05 .. 0.375, the right one a quarter turned at
// u 0.5625 .. 0.95, so that their shared edge is a seam with its two sides
// far apart in the texture.
class SeamedDetailMerges : public DetailMerges {
protected:
    void SetUp() override {
        voxel::testing::VoxelScene::SetUp();
        ShowSculpt(SlopeField, 5, "Slope");
        ClusteredMesh& m = GlobalRetopoTool().Mesh;
        m.Clear();
        using namespace fixture;
        const int a = Vert(m, 10, 10, 18), b = Vert(m, 12, 10, 18), c = Vert(m, 12, 14, 18), d = Vert(m, 10, 14, 18);
        const int e = Vert(m, 14, 10, 18), f = Vert(m, 14, 14, 18);
        auto uv = [&](int vertex, float u, float w) { return m.UVVerts.Add(UVVertex{vertex, 0, u, w}); };
        const int a0 = uv(a, 0.05f, 0.1f), b0 = uv(b, 0.375f, 0.1f), c0 = uv(c, 0.375f, 0.9f), d0 = uv(d, 0.05f, 0.9f);
        const int b1 = uv(b, 0.95f, 0.1f), e1 = uv(e, 0.95f, 0.9f), f1 = uv(f, 0.5625f, 0.9f), c1 = uv(c, 0.5625f, 0.1f);
        Face(m, {a, b, c, d}, {a0, b0, c0, d0});
        Face(m, {b, e, f, c}, {b1, e1, f1, c1});
        Finish(m);
    }
};

// The merge with a normal map, with a renderer there as in the program (so
// that the import's own update runs before the bake): after the frame's
// update, the texels beyond each island's border carry the island's baked
// normal, across the seam as along the mesh's border, in the store and in
// the exported map.
TEST_F(SeamedDetailMerges, TheBakedNormalMapRunsOnBeyondTheIslandBorders) {
    render_testing::RecordingRenderer renderer;
    testing_support::ModalAnswers answers({1});
    AnswerWithSmallTextures(answers);
    GlobalRetopoTool().MergeForDPNM();
    scene::PaintScene& s = scene::AppScene;
    ASSERT_EQ(s.Faces.NValues, 2);
    s.UpdateDirtyFaces(false, -1);
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(0);
    ASSERT_NE(grid, nullptr);
    const int w = grid->Width, h = grid->Height;
    std::vector<uint32_t> map(size_t(w) * size_t(h), 0);
    ASSERT_TRUE(grid->ExportTangentNormals(map.data(), w, h, false));
    // Each island's covered texels: the slope leans the normal by
    // atan(0.5) = 26.6 degrees, a blue byte of 128 + 127 cos 26.6 = 241.
    std::map<uint32_t, int> covered[2];
    int margins[2] = {0, 0};
    grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) {
        for (int i = 0; i < scene::kTileTexels; ++i) {
            const int x = tx * 16 + (i & 15), y = ty * 16 + (i >> 4);
            if (x < w && y < h && tile->Texels[i].IsCovered()) ++covered[x < w / 2][map[size_t(h - 1 - y) * w + x]];
        }
    });
    uint32_t island[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_FALSE(covered[k].empty());
        island[k] = std::max_element(covered[k].begin(), covered[k].end(),
                                     [](const auto& p, const auto& q) { return p.second < q.second; })->first;
        EXPECT_NEAR(int(island[k] & 0xFF), 241, 4) << std::hex << island[k];
    }
    // The two islands lie a quarter turn apart: their colours differ.
    EXPECT_NE(island[0], island[1]);
    auto near = [](uint32_t p, uint32_t q) {
        for (int k = 0; k < 24; k += 8)
            if (std::abs(int((p >> k) & 0xFF) - int((q >> k) & 0xFF)) > 3) return false;
        return true;
    };
    grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) {
        for (int i = 0; i < scene::kTileTexels; ++i) {
            const int x = tx * 16 + (i & 15), y = ty * 16 + (i >> 4);
            if (x >= w || y >= h || tile->Texels[i].Kind() != scene::kTexelMargin) continue;
            const int k = x < w / 2;
            ++margins[k];
            const uint32_t c = map[size_t(h - 1 - y) * w + x];
            EXPECT_TRUE(near(c, island[k])) << "margin " << x << "," << y << ": " << std::hex << c << " beside "
                                            << island[k];
        }
    });
    EXPECT_GT(margins[0], 100);
    EXPECT_GT(margins[1], 100);
}

class DPNMQuestion : public voxel::testing::VoxelScene {
protected:
    void TearDown() override {
        LastProjectedVolume = nullptr;
        GlobalRetopoTool().Mesh.Clear();
        scene::AppScene.Clear(true);
        VoxelScene::TearDown();
    }
};

// The question comes only when the volumes carry paint and a projected
// volume exists; its cancel ends the merge before anything is written.
TEST_F(DPNMQuestion, AskedOnlyForPaintedVolumesAndItsCancelChangesNothing) {
    voxel::VolumeObject* v = NewVolume();
    AddBranch(&voxel::VoxLayerTree, v)->Name.string.Assign("Rock");
    voxel::VoxelCell* cell = v->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    voxel::CellVertex corner{};
    corner.normal[2] = 1;
    cell->mesh->vertices.Add(corner);
    cell->mesh->GetLayer(5);
    scene::PaintScene& s = scene::AppScene;
    OneQuad(s);
    paint::AddLayer(s, false, -1, 3);
    GlobalRetopoTool().Mesh.Clear();  // an empty mesh: an accepted question ends at the empty-model notice
    const struct {
        const char* what;
        bool painted, projected;
        int answer;
        std::vector<std::string> asked;
    } cases[] = {
        {"unpainted", false, true, 1, {"The_model_is_empty|Warning"}},
        {"painted, nothing projected", true, false, 1, {"The_model_is_empty|Warning"}},
        {"painted and projected, cancelled", true, true, 2, {" |DPNM_Description"}},
        {"painted and projected, accepted", true, true, 1, {" |DPNM_Description", "The_model_is_empty|Warning"}},
    };
    for (const auto& c : cases) {
        cell->mesh->FindLayer(5)->Colors[0] = c.painted ? 0x01000000u : 0u;
        LastProjectedVolume = c.projected ? v : nullptr;
        const int layers = s.Layers.Count();
        testing_support::ModalAnswers answers({c.answer});
        GlobalRetopoTool().MergeForDPNM();
        EXPECT_EQ(answers.asked, c.asked) << c.what;
        if (c.answer != 1) EXPECT_EQ(s.Layers.Count(), layers) << c.what;
        EXPECT_EQ(s.Faces.NValues, 1) << c.what;
    }
    EXPECT_TRUE(AskDPNMParams().BakeLocalOcclusion);
    EXPECT_EQ(AskDPNMParams().RayCastingLength, 20.0f);
}

class GroupLayers : public voxel::testing::VoxelScene {};

TEST_F(GroupLayers, GroupsCorrespondToLayersByTheirNamesBeginnings) {
    for (const char* name : {"Head", "Arm"}) AddBranch(&voxel::VoxLayerTree, NewVolume())->Name.string.Assign(name);
    RetopoTool& tool = GlobalRetopoTool();
    tool.Mesh.Clear();
    auto group = [&](const char* name) {
        auto* g = new RetopoGroup();
        g->Name.string.Assign(name);
        g->SetParent(&tool.Mesh.Groups);
        tool.Mesh.Groups.Add(g);
    };
    group("Head_low");
    group("ArmLeft");
    {
        testing_support::ModalAnswers ok({1});
        CheckGroupsCorrespondence();
        ASSERT_EQ(ok.asked.size(), 1u);
        EXPECT_EQ(ok.asked[0].rfind("FullCorrespondenceDetected", 0), 0u) << ok.asked[0];
    }
    group("Leg");
    group("Hea");
    {
        testing_support::ModalAnswers ok({1});
        CheckGroupsCorrespondence();
        ASSERT_EQ(ok.asked.size(), 1u);
        EXPECT_NE(ok.asked[0].find("\nLeg\nHea"), std::string::npos) << ok.asked[0];
    }
    tool.Mesh.Clear();
}

}  // namespace
}  // namespace retopo
