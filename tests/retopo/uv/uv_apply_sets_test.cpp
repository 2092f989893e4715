// Applying the UV sets to the paint model, the automatic single-set layout
// of an imported model, and the UV-set commands of both rooms.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <fstream>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/core/half.h"
#include "comms/io/polymesh.h"
#include "io/exchange/import_settings.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/uv/uv_dialog_records.h"
#include "retopo/uv/uv_layout_ops.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/file/undo_store.h"
#include "scene/faces/ptex_occupancy.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/surface_frames.h"
#include "scene/mesh/uv_overlap.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/undo_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/kit/modal_dialog.h"

namespace retopo {
namespace {

using namespace fixture;
using comms::cVec2;
using comms::cVec3;
using scene::AppScene;

int AddTarget(scene::PaintScene& s, const char* name, int w, int h) {
    auto* t = new scene::MRenderTarget();
    t->Name.Set(name);
    t->rtSizeX = w, t->rtSizeY = h;
    return s.RenderTargets.Add(t);
}

// Material indices are stored unchecked, so a set may list materials the scene gets later, and an
// empty list gives a set without materials. Returns what the scene's list gives for the new entry.
int AddSet(scene::PaintScene& s, const char* name, std::initializer_list<int> materials) {
    auto* set = new scene::RTUVSet();
    set->Name.Set(name);
    for (int m : materials) {
        auto* e = new scene::OneMtlInUVSet();
        e->MtlIndex = m;
        set->MtlsList.Add(e);
    }
    return s.UVSets.Add(set);
}

// The UV of the corner of face f at vertex v.
cVec2 CornerUV(const scene::PaintScene& s, int f, int v, cVec2* second = nullptr) {
    // A closed corner loop holds its first corner twice; returning at the first match makes the
    // repeat harmless. The optional second result is the corner's source UV.
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(f, it);
    while (const int* c = s.FaceCorners.NextValue(it))
        if (int(s.Corners[*c].VertexIndex) == v) {
            if (second) *second = cVec2(s.Corners[*c].SourceU, s.Corners[*c].SourceV);
            return cVec2(s.Corners[*c].U, s.Corners[*c].V);
        }
    // No corner of the face lies at the vertex. The value is outside the unit square, so a
    // comparison with an expected UV fails instead of passing by chance.
    return cVec2(-1, -1);
}

// The application's paint model: two quads (or four triangles) side by
// side, UV (x / 2, y), one render target without a texel store; the mesh
// built from it as the UV room builds it.
class ApplyUVSets : public ::testing::Test {
protected:
    // The scene and the undo store are shared by the whole test program. Each test therefore
    // starts with both emptied and with a user data folder of its own.
    void SetUp() override {
        folder = testing_support::MakeTempDir("apply_uv");
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::ClearUndoStore();
        AppScene.Clear(true);
    }
    // The folder is removed last, after the scene is cleared and the user data path no longer
    // points into it.
    void TearDown() override {
        AppScene.Clear(true);
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    // Vertex v stands at (v % 3, v / 3) and has the UV ((v % 3) / 2, v / 3); the tests repeat this
    // formula to work out what they expect. For example, vertex 4 is at (1, 1) with UV (0.5, 1).
    void Build(bool triangles) {
        comms::PolyMesh poly;
        for (int j = 0; j <= 1; ++j)
            for (int i = 0; i <= 2; ++i) {
                poly.positions.Add(cVec3(float(i), float(j), 0));
                poly.uvs.Add(cVec2(float(i) / 2, float(j)));
            }
        poly.normals.Add(cVec3(0, 0, 1));
        auto polygon = [&](std::initializer_list<int> vs) {
            poly.AddHeader(int(vs.size()), -1, -1);
            for (int v : vs) poly.AddCorner(v, v, 0);
        };
        // Each quad is cut in two in order, so faces 0 and 1 form the left half and faces 2 and 3
        // the right one. With quads the right half is face 1 alone.
        if (triangles) {
            polygon({0, 1, 4}), polygon({0, 4, 3}), polygon({1, 2, 5}), polygon({1, 5, 4});
        } else {
            polygon({0, 1, 4, 3}), polygon({1, 2, 5, 4});
        }
        bool missing = false;
        AppScene.BuildFromPolyMesh(poly, "model", missing);
        AppScene.DisplayScale = 1.0f;
        // UV sets and render targets are matched by index. A set is added only if the import made
        // none, then targets follow until there is one for each set, and all faces are put on the
        // first pair.
        if (AppScene.UVSets.NValues == 0) AddSet(AppScene, "Main", {0});
        while (AppScene.RenderTargets.NValues < AppScene.UVSets.NValues) AddTarget(AppScene, "Main", 256, 256);
        for (scene::FacePatch& f : AppScene.Faces) f.TextureSet = f.RenderTarget = 0;
        BuildFromPaintScene(mesh, AppScene, false);
    }
    // Face f's UV ring anew: its own UV vertices at uv(vertex).
    void OwnUVs(int f, const std::function<cVec2(int)>& uv) { OwnUVs(mesh, f, uv); }
    // New UV vertices are added even where a neighbour already has one at the same place, so the
    // face shares no UV vertex with the rest. This cuts the layout along its border and lets the
    // tests move its UVs alone.
    static void OwnUVs(ClusteredMesh& m, int f, const std::function<cVec2(int)>& uv) {
        DynArray<int> ring, uvRing;
        m.GetFaceVertRing(f, ring);
        for (int v : ring) {
            const cVec2 p = uv(v);
            // The mesh keeps V upside down compared with the paint model, so it is flipped here
            // and callers can give UVs as the model will show them.
            uvRing.Add(m.UVVerts.Add(UVVertex{v, 0, p.x, 1.0f - p.y}));
        }
        m.SetFaceUVs(f, uvRing);
    }
    // Answers the confirmation question in advance: 1 accepts and 2 cancels. The questions asked
    // are copied to the member because the scripted answers end with this function; every call
    // replaces the former list.
    bool Apply(int answer) {
        testing_support::ModalAnswers answers({answer});
        const bool done = mesh.ApplyUVSetsToScene(1, 0, 0);
        asked = answers.asked;
        return done;
    }
    std::string folder;
    ClusteredMesh mesh;
    std::vector<std::string> asked;
};

TEST_F(ApplyUVSets, TheMeshBuiltFromTheModelGivesItsLayoutBackAndClearsTheHistory) {
    Build(false);
    ASSERT_EQ(AppScene.Faces.NValues, 2);
    // A bare cursor value stands in for recorded steps; the test only needs to see it return to 0.
    scene::UndoStore().cursor = 3;
    ASSERT_TRUE(Apply(1));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "UV_NO_UNDO|UV_SET_WARN");
    EXPECT_EQ(scene::UndoStore().cursor, 0);
    // Two quads have eight corners, but those at vertices 1 and 4 have equal UVs in both faces and
    // are stored once, which leaves six.
    EXPECT_EQ(AppScene.Corners.NValues, 6);
    for (int f = 0; f < 2; ++f)
        for (int v : {1, 4, f == 0 ? 0 : 2}) {
            cVec2 second;
            const cVec2 uv = CornerUV(AppScene, f, v, &second);
            EXPECT_NEAR(uv.x, float(v % 3) / 2, 1e-6f) << f << " " << v;
            EXPECT_NEAR(uv.y, float(v / 3), 1e-6f) << f << " " << v;
            EXPECT_EQ(second.x, uv.x);
            EXPECT_EQ(second.y, uv.y);
        }
    // Four corners and the first one again, which closes the loop.
    EXPECT_EQ(AppScene.FaceCorners.Count(0), 5);  // closed loops
    EXPECT_EQ(AppScene.EdgeFaces.Count(UniKey2(1, 4)), 2);
}

TEST_F(ApplyUVSets, VIsFlippedAndCancelKeepsEverything) {
    Build(false);
    // The mesh holds V flipped, so 0.25 here must arrive in the model as 1 - 0.25 = 0.75.
    for (UVVertex& t : mesh.UVVerts) t.TexV = 0.25f;
    scene::UndoStore().cursor = 2;
    const cVec2 before = CornerUV(AppScene, 0, 4);
    // Cancelling must come before any change: neither the undo history nor a corner may differ
    // afterwards.
    EXPECT_FALSE(Apply(2));
    EXPECT_EQ(scene::UndoStore().cursor, 2);
    EXPECT_EQ(CornerUV(AppScene, 0, 4).y, before.y);
    ASSERT_TRUE(Apply(1));
    for (const scene::FaceCorner& c : AppScene.Corners) {
        EXPECT_FLOAT_EQ(c.V, 0.75f);
        EXPECT_EQ(c.SourceV, c.V);
    }
}

TEST_F(ApplyUVSets, FacesAndBaseFacesOutsideTheLayoutAreLeftWithNoCorners) {
    Build(false);
    // A texel occupancy beside the render target's store belongs to the old
    // layout.
    AppScene.RenderTargets[0]->PtexOccupancy = new scene::PtexPlaneOccupancy(256, 256);
    // Face 1 has no UV set; base face 9 is used by no paint face.
    AppScene.Faces[1].TextureSet = -1;
    // Gives the unused base face two entries that point at old corners. The corners are numbered
    // anew when the sets are applied, so entries left here would point at unrelated corners.
    AppScene.PolygonCorners.Add(9, 0);
    AppScene.PolygonCorners.Add(9, 3);
    ASSERT_TRUE(Apply(1));
    EXPECT_EQ(AppScene.FaceCorners.Count(1), 0);
    EXPECT_EQ(AppScene.PolygonCorners.Count(9), 0);
    EXPECT_EQ(AppScene.RenderTargets[0]->PtexOccupancy, nullptr);
    // Only face 0's four corners are left, all with the layout's v.
    ASSERT_EQ(AppScene.Corners.NValues, 4);
    EXPECT_EQ(AppScene.FaceCorners.Count(0), 5);
    for (const scene::FaceCorner& c : AppScene.Corners) {
        const int v = int(c.VertexIndex);
        EXPECT_NEAR(c.U, float(v % 3) / 2, 1e-6f) << v;
        EXPECT_NEAR(c.V, float(v / 3), 1e-6f) << v;
        EXPECT_EQ(c.SourceV, c.V);
    }
}

// An empty layout is refused even though the answer is 1. The dialog text differs from the usual
// question, and the model keeps its six corners.
TEST_F(ApplyUVSets, NoUVVerticesIsToldAndChangesNothing) {
    Build(false);
    mesh.UVVerts.Free();
    EXPECT_FALSE(Apply(1));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "NO_UV_SET_MSG|UV_SET_WARN");
    EXPECT_EQ(AppScene.Corners.NValues, 6);
}

TEST_F(ApplyUVSets, CornersAreSharedByVertexOrientationAndNearness) {
    struct Case {
        const char* name;
        bool triangles;
        bool mirrored;  // the right half's layout mirrored about u = 0.5
        float offset;   // moved in u at the shared vertices
        int corners;
    };
    // Two faces share a corner if their UVs at the vertex are close enough; the limit lies between
    // 0.5e-5 and 2e-5. Six corners mean that vertices 1 and 4 are shared, eight that each quad has
    // four of its own. Opposite orientation separates quads but not triangles.
    const Case cases[] = {
        {"quads, 0.5e-5 apart", false, false, 0.5e-5f, 6},
        {"quads, 2e-5 apart", false, false, 2e-5f, 8},
        {"quads of opposite orientation", false, true, 0, 8},
        {"triangles of opposite orientation", true, true, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Build adds to the application's scene and mesh, so both must be empty before the next
        // case.
        AppScene.Clear(true);
        mesh.Clear();
        Build(c.triangles);
        const int first = c.triangles ? 2 : 1;  // the faces of the right half
        for (int f = first; f < mesh.Faces.NValues; ++f)
            OwnUVs(f, [&](int v) {
                float u = float(v % 3) / 2;
                // Mirroring about 0.5 leaves the shared vertices where they were, since 1 - 0.5 =
                // 0.5. Only the winding of the right half changes, so a split can't come from a
                // difference in UV.
                if (c.mirrored) u = 1.0f - u;
                if (v == 1 || v == 4) u += c.offset;
                return cVec2(u, float(v / 3));
            });
        ASSERT_TRUE(Apply(1));
        EXPECT_EQ(AppScene.Corners.NValues, c.corners);
    }
}

TEST_F(ApplyUVSets, FacesMoveToTheSetOfTheirBaseFace) {
    Build(false);
    // The new set lists this material, and the face that moves into the set must take it over as
    // well.
    const int m = AppScene.Materials.Add(new scene::OneMaterial());
    AddSet(AppScene, "Second", {m});
    AddTarget(AppScene, "Second", 128, 128);
    // Only the mesh's face is changed; the paint face follows when the sets are applied.
    mesh.Faces[1].UVSet = 1;
    ASSERT_TRUE(Apply(1));
    EXPECT_EQ(AppScene.Faces[0].RenderTarget, 0);
    EXPECT_EQ(AppScene.Faces[1].RenderTarget, 1);
    EXPECT_EQ(AppScene.Faces[1].TextureSet, 1);
    EXPECT_EQ(AppScene.Faces[1].Material, m);

    // A set the model does not have leaves the face where it is.
    mesh.Faces[0].UVSet = 7;
    ASSERT_TRUE(Apply(1));
    EXPECT_EQ(AppScene.Faces[0].RenderTarget, 0);
    EXPECT_EQ(AppScene.FaceCorners.Count(0), 5);
}

TEST_F(ApplyUVSets, ASubdividedModelTakesItsBaseLayoutThroughTheWeights) {
    Build(false);
    // One linear subdivision step: the base faces stay the mesh's faces.
    DynArray<uint8_t> markers;
    markers.AddCopies(uint8_t(0), AppScene.Vertices.NValues);
    // The count is taken before the loop because SubdivideFace adds faces to the same list. Each
    // of the two quads becomes four, which gives the eight checked below.
    const int base = AppScene.Faces.NValues;
    for (int f = 0; f < base; ++f) AppScene.SubdivideFace(f, false, markers, false);
    ASSERT_EQ(AppScene.Faces.NValues, 8);
    ASSERT_GT(AppScene.SubdivisionWeights.NValues, 0);
    AppScene.FaceIndexMap.Free();
    AppScene.FaceIndexUnmap.Free();
    // The new layout: u halved, v as it was (kept flipped in the mesh).
    for (UVVertex& t : mesh.UVVerts) t.TexU *= 0.5f;
    ASSERT_TRUE(Apply(1));
    EXPECT_GT(AppScene.SubdivisionWeights.NValues, 0);
    for (int f = 0; f < AppScene.Faces.NValues; ++f) {
        DynArray<int> corners;
        ASSERT_EQ(AppScene.GetFaceCorners(f, corners), 4) << f;
        for (int c : corners) {
            const cVec3 p = AppScene.Vertices[int(AppScene.Corners[c].VertexIndex)].Position;
            // U was x / 2 and is halved, so it must be x / 4 at the new vertices too: the midpoint
            // x = 0.5 gets 0.125, halfway between the 0 and 0.25 of its neighbours. V stays equal
            // to y.
            EXPECT_NEAR(AppScene.Corners[c].U, p.x / 4, 1e-5f) << f;
            EXPECT_NEAR(AppScene.Corners[c].V, p.y, 1e-5f) << f;
        }
    }
}

// A model imported for painting per pixel (one 256 x 256 texel store) with
// layer 2 painted one colour a tile: the paint follows a new layout.
TEST_F(ApplyUVSets, ThePaintOfATexelStoreFollowsTheNewLayout) {
    scene::RegisterPaintSceneClasses();
    std::string obj;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i)
            obj += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\nvt " + std::to_string(i / 2.0) + " " +
                   std::to_string(j / 2.0) + "\n";
    obj += "usemtl a\n";
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // OBJ indices start at 1. With three vertices in a row, the ring a, a + 1, a + 4, a +
            // 3 goes round one quad; for i = j = 0 it is 1, 2, 5, 4.
            const int a = j * 3 + i + 1;
            obj += "f";
            for (int k : {a, a + 1, a + 4, a + 3}) obj += " " + std::to_string(k) + "/" + std::to_string(k);
            obj += "\n";
        }
    const std::string path = folder + "/grid.obj";
    std::ofstream(path, std::ios::binary) << obj;
    {
        testing_support::ModalAnswers answers({1});
        // Runs while the import dialog is waiting, so the sizes are in place before the answer is
        // taken. They are entries of a size list, not pixels: entry 3 gives the width of 256
        // checked after the import.
        answers.onAsk = [](const std::string&) {
            io::DPSettings& d = io::ImportSettings();
            for (int i = 0; i < d.UVSets.Count(); ++i) d.UVSets[i]->TEXTURE_SIZE_X = d.UVSets[i]->TEXTURE_SIZE_Y = 3;
        };
        ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    }
    scene::MicroVertexGrid* grid = AppScene.GetRenderTargetGrid(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Width, 256);
    paint::AddLayer(AppScene, true, -1, 2);
    grid->SetCurrentLayer(2);
    // Gives each tile a colour of its own: the ty part is at most 15 * 97 = 1455, less than the
    // 4099 between two columns. A sample thus shows exactly which tile its paint came from.
    auto colourOf = [](int tx, int ty) { return 0xFF000000u | uint32_t(tx * 4099 + ty * 97); };
    grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) {
        scene::TileLayerEntry* e = tile->AddLayerEntry(AppScene, AppScene.GetLayerById(2));
        // The entire tile gets one colour, so small shifts in resampling don't alter the result at
        // its centre.
        for (int i = 0; i < scene::kTileTexels; ++i) e->Texels[i].Colour = colourOf(tx, ty);
    });

    BuildFromPaintScene(mesh, AppScene, true);
    ASSERT_GT(mesh.UVVerts.NValues, 0);
    // The layout shrinks into the middle of the square.
    for (UVVertex& t : mesh.UVVerts) t.TexU = 0.25f + 0.5f * t.TexU, t.TexV = 0.25f + 0.5f * t.TexV;
    ASSERT_TRUE(Apply(1));
    scene::MicroVertexGrid* after = AppScene.GetRenderTargetGrid(0);
    ASSERT_NE(after, nullptr);
    int checked = 0;
    for (int ty = 1; ty < 15; ty += 3)
        for (int tx = 1; tx < 15; tx += 3) {
            // The centre of tile (1, 1) is texel 24, or 24 / 256 = 0.09375, and moves to 0.25 +
            // 0.5 * 0.09375 = 0.296875. The shrinking is symmetric about 0.5, so the same formula
            // holds for V in spite of the flip. A tile now covers 8 texels, which leaves 4 on each
            // side of the sample.
            const float u = (float(tx) * 16 + 8) / 256, v = (float(ty) * 16 + 8) / 256;
            scene::TileLayerTexel texel{};
            after->SampleUV(0.25f + 0.5f * u, 0.25f + 0.5f * v, 2, &texel, false);
            EXPECT_EQ(texel.Colour, colourOf(tx, ty)) << tx << " " << ty;
            ++checked;
        }
    // Columns and rows 1, 4, 7, 10 and 13 make 5 * 5 samples; the count shows that the loops
    // really ran.
    EXPECT_EQ(checked, 25);
    // The old layout's triangles are held in a global structure while the paint is moved. It must
    // be empty again, or the next layout change would begin with stale triangles.
    EXPECT_EQ(scene::oldUVTriangles.NodesInUse(), 0);
    for (const scene::FaceCorner& c : AppScene.Corners) {
        EXPECT_GE(c.U, 0.25f - 1e-5f);
        EXPECT_LE(c.U, 0.75f + 1e-5f);
    }
}

// The UV layout of another file of the same model with two materials: each
// face keeps its UV set.
TEST_F(ApplyUVSets, AnImportedLayoutKeepsTheFacesInTheirSets) {
    scene::RegisterPaintSceneClasses();
    // Writes a unit square of two triangles with one material each. The scale changes the UVs
    // only, so two files made with different scales hold the same model in different layouts.
    auto model = [](float scale) {
        std::string obj;
        for (int i = 0; i < 4; ++i)
            obj += "v " + std::to_string(i % 2) + " " + std::to_string(i / 2) + " 0\nvt " +
                   std::to_string(scale * float(i % 2)) + " " + std::to_string(scale * float(i / 2)) + "\n";
        obj += "usemtl a\nf 1/1 2/2 4/4\nusemtl b\nf 1/1 4/4 3/3\n";
        return obj;
    };
    const std::string first = folder + "/two.obj", second = folder + "/two_uv.obj";
    std::ofstream(first, std::ios::binary) << model(1.0f);
    std::ofstream(second, std::ios::binary) << model(0.5f);
    {
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(AppScene.ImportModel(nullptr, first.c_str()));
    }
    ASSERT_EQ(AppScene.RenderTargets.NValues, 2);
    const int16_t sets[2] = {AppScene.Faces[0].RenderTarget, AppScene.Faces[1].RenderTarget};
    // Without two different sets, the checks after the import would pass even if all faces ended
    // in one set.
    ASSERT_NE(sets[0], sets[1]);
    {
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(AppScene.ImportUVLayout(second.c_str()));
        // Searched for, not compared by position, because the import may ask other questions too.
        EXPECT_NE(std::find(answers.asked.begin(), answers.asked.end(), "UV_NO_UNDO|UV_SET_WARN"), answers.asked.end());
    }
    EXPECT_EQ(AppScene.Faces[0].RenderTarget, sets[0]);
    EXPECT_EQ(AppScene.Faces[1].RenderTarget, sets[1]);
    float largest = 0;
    for (const scene::FaceCorner& c : AppScene.Corners) largest = std::max(largest, std::max(c.U, c.V));
    EXPECT_NEAR(largest, 0.5f, 1e-5f);
}

// An imported layout or deleted faces leave the UV tool's mesh of the old
// model behind in neither case: an idle tool's mesh is emptied (its next
// activation builds it from the model), a tool in use has it built again.
// The UV tool writing its own sets into the model makes the scene's meshes
// again with new corners: the tool keeps its mesh and its selection.
TEST_F(ApplyUVSets, TheToolWritingItsOwnSetsKeepsItsSelection) {
    Build(false);
    // The registry outlives a single test, so the tool is registered only if no earlier test has
    // done it.
    if (!paint::FindToolByName("uv_mapper_tool")) RegisterUVMapTool();
    UV_map_Tool& tool = GlobalUVMapTool();
    BuildFromPaintScene(tool.Mesh, AppScene, false);
    // Puts the global tool into the state of one in use on this model: its mesh comes from the
    // scene, and the recorded topology matches the scene's. Both are needed for the check that its
    // own write doesn't make it rebuild and lose the selection.
    tool.MeshFromScene = true;
    tool.SceneTopology = SceneTopologyOf(AppScene);
    // Face 1 gets u = 0.75 at vertices 1 and 4, where face 0 has 0.5. They can no longer share
    // corners, so applying the sets changes the number of corners in the scene.
    OwnUVs(tool.Mesh, 1, [](int v) { return cVec2(0.5f + float(v % 3) / 4, float(v / 3) / 2); });
    tool.Mesh.SelFaces.Add(1);
    const int corners = AppScene.Corners.NValues;
    {
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(tool.Mesh.ApplyUVSetsToScene(1, 0, 0));
    }
    ASSERT_NE(AppScene.Corners.NValues, corners);  // the split edge has corners of its own
    ASSERT_EQ(tool.Mesh.SelFaces.Count(), 1);
    EXPECT_EQ(tool.Mesh.SelFaces[0], 1);
    // The recorded topology must follow the scene's new corners; left at the old value, it would
    // no longer match the model the tool has just written.
    EXPECT_EQ(tool.SceneTopology, SceneTopologyOf(AppScene));
    // The tool is global, so it is left idle and empty for later tests.
    tool.MeshFromScene = false;
    tool.Mesh.Clear();
}

TEST_F(ApplyUVSets, TheUVToolKeepsNoMeshOfThePreviousLayoutOrFaces) {
    scene::RegisterPaintSceneClasses();
    auto model = [](float scale) {
        std::string obj;
        for (int i = 0; i < 4; ++i)
            obj += "v " + std::to_string(i % 2) + " " + std::to_string(i / 2) + " 0\nvt " +
                   std::to_string(scale * float(i % 2)) + " " + std::to_string(scale * float(i / 2)) + "\n";
        obj += "usemtl a\nf 1/1 2/2 4/4\nusemtl b\nf 1/1 4/4 3/3\n";
        return obj;
    };
    const std::string first = folder + "/quad.obj", second = folder + "/quad_uv.obj";
    std::ofstream(first, std::ios::binary) << model(1.0f);
    std::ofstream(second, std::ios::binary) << model(0.5f);
    {
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(AppScene.ImportModel(nullptr, first.c_str()));
    }
    UV_map_Tool& tool = GlobalUVMapTool();
    auto largestU = [&]() {
        float u = 0;
        for (const UVVertex& t : tool.Mesh.UVVerts) u = std::max(u, t.TexU);
        return u;
    };
    struct Case {
        const char* what;
        bool inUse;
        bool deleteFace;
    };
    for (const Case& c : {Case{"idle tool, layout import", false, false}, Case{"tool in use, layout import", true, false},
                          Case{"idle tool, face deletion", false, true}, Case{"tool in use, face deletion", true, true}}) {
        SCOPED_TRACE(c.what);
        {
            // Imported again for every case, because the case before has changed the layout or
            // deleted a face.
            testing_support::ModalAnswers answers({1});
            ASSERT_TRUE(AppScene.ImportModel(nullptr, first.c_str()));
        }
        // Idle cases start with a filled mesh too; otherwise an empty one at the end would prove
        // nothing.
        BuildFromPaintScene(tool.Mesh, AppScene, true);
        ASSERT_EQ(tool.Mesh.Faces.Count(), 2);
        ASSERT_NEAR(largestU(), 1.0f, 1e-5f);
        tool.MeshFromScene = c.inUse;
        if (c.deleteFace) {
            DynArray<int> one;
            one.Add(0);
            AppScene.DeleteFaces(one);
            ASSERT_EQ(AppScene.Faces.Count(), 1);
            // Deleting one of two faces leaves one in the rebuilt mesh, while the idle tool's mesh
            // is emptied and not merely shortened.
            EXPECT_EQ(tool.Mesh.Faces.Count(), c.inUse ? 1 : 0);
        } else {
            testing_support::ModalAnswers answers({1});
            ASSERT_TRUE(AppScene.ImportUVLayout(second.c_str()));
            EXPECT_EQ(tool.Mesh.Faces.Count(), c.inUse ? 2 : 0);
            if (c.inUse) EXPECT_NEAR(largestU(), 0.5f, 1e-5f);  // the imported layout
        }
        tool.MeshFromScene = false;
    }
    tool.Mesh.Clear();
}

// ---------------------------------------------------------------------------
// The automatic layout

void Cylinder(comms::PolyMesh& poly, int segments, float length) {
    const float pi = 3.14159265f;
    for (int k = 0; k < segments; ++k) {
        // Each step adds a pair around the x axis at radius 1: vertex 2k at x = 0 and 2k + 1 at x
        // = length.
        const float a = 2 * pi * float(k) / float(segments);
        for (float x : {0.0f, length}) poly.positions.Add(cVec3(x, std::cos(a), std::sin(a)));
    }
    for (int k = 0; k < segments; ++k) {
        // The remainder joins the last segment to the first pair. The ends stay open, and the
        // corners have no UV or normal index, so a layout has to be made from nothing.
        const int a = 2 * k, b = 2 * ((k + 1) % segments);
        poly.AddHeader(4, -1, -1);
        for (int v : {a, a + 1, b + 1, b}) poly.AddCorner(v, -1, -1);
    }
}

// Covered texels of the mesh's UV layout beyond the first covering.
int LayoutOverlaps(const scene::PaintScene& s) {
    scene::RastUvIntrs grid;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        DynArray<int> corners;
        s.GetFaceCorners(f, corners);
        // A face is split into a fan of triangles from its first corner; a quad gives (0, 1, 2)
        // and (0, 2, 3). The layout is measured on a grid of 512 texels a side.
        for (int k = 2; k < corners.NValues; ++k) {
            auto at = [&](int c) { return cVec3(s.Corners[c].U * 512.0f, s.Corners[c].V * 512.0f, 0); };
            grid.RasterizeTriangle(at(corners[0]), at(corners[k - 1]), at(corners[k]));
        }
    }
    return grid.overlaps;
}

TEST(UnwrapPaintSceneUVs, ThreeSetsAndFiveMaterialsBecomeOneSetListingThemAll) {
    scene::PaintScene s;
    comms::PolyMesh poly;
    Cylinder(poly, 12, 3);
    for (int m = 0; m < 5; ++m) {
        comms::cMeshMaterial mat;
        poly.materials.Add(mat);
    }
    bool missing = false;
    s.BuildFromPolyMesh(poly, "tube", missing);
    s.DisplayScale = 1.0f;
    // Removes whatever sets the model was built with, so that the three added next have the
    // indices 0, 1 and 2.
    s.UVSets.ResetMembers(&s.UVSets);
    AddSet(s, "Body", {0, 1}), AddSet(s, "Head", {2}), AddSet(s, "Eyes", {3, 4});
    AddTarget(s, "Body", 512, 512), AddTarget(s, "Head", 1024, 256), AddTarget(s, "Eyes", 256, 2048);
    while (s.Materials.NValues < 5) s.Materials.Add(new scene::OneMaterial());
    // Faces take the sets in turn, so neighbours always start in different ones and the merge
    // can't succeed by leaving faces alone.
    for (int f = 0; f < s.Faces.NValues; ++f) s.Faces[f].TextureSet = s.Faces[f].RenderTarget = int16_t(f % 3);

    UnwrapPaintSceneUVs(s, false, 1.0f);
    ASSERT_EQ(s.UVSets.NValues, 1);
    ASSERT_EQ(s.RenderTargets.NValues, 1);
    EXPECT_STREQ(s.UVSets[0]->Name.c_str(), "Body");
    EXPECT_STREQ(s.RenderTargets[0]->Name.c_str(), "Body");
    ASSERT_EQ(s.UVSets[0]->MtlsList.NValues, 5);
    for (int m = 0; m < 5; ++m) EXPECT_EQ(s.UVSets[0]->MtlsList[m]->MtlIndex, m);
    // Each side of the merged target is the largest among the three, taken separately: 1024 from
    // \"Head\" and 2048 from \"Eyes\". No source target had both.
    EXPECT_EQ(s.RenderTargets[0]->rtSizeX, 1024);
    EXPECT_EQ(s.RenderTargets[0]->rtSizeY, 2048);
    EXPECT_EQ(s.UVSets[0]->TexSizeY, 2048);
    for (const scene::FacePatch& f : s.Faces) {
        EXPECT_EQ(f.TextureSet, 0);
        EXPECT_EQ(f.RenderTarget, 0);
    }
    for (const scene::FaceCorner& c : s.Corners) {
        EXPECT_GE(c.U, 0.0f);
        EXPECT_LE(c.U, 1.0f);
        EXPECT_GE(c.V, 0.0f);
        EXPECT_LE(c.V, 1.0f);
        EXPECT_EQ(c.SourceU, c.U);
        EXPECT_EQ(c.SourceV, c.V);
    }
    // Tolerates a few texels covered twice. Of the 512 * 512 = 262144 texels, 200 are less than a
    // tenth of a percent, while charts lying on each other would count far more.
    EXPECT_LT(LayoutOverlaps(s), 200);

    // Without sets the result is named "Default".
    s.UVSets.ResetMembers(&s.UVSets);
    UnwrapPaintSceneUVs(s, false, 1.0f);
    EXPECT_STREQ(s.UVSets[0]->Name.c_str(), "Default");
}

// A bumpy ring of quads: many charts of different sizes for the packer.
void BumpyRing(comms::PolyMesh& poly, int around, int across) {
    const float pi = 3.14159265f;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            const float a = 2 * pi * float(i) / float(around), b = 2 * pi * float(j) / float(across);
            // The tube's radius varies between 0.30 and 0.40, so the ring can't be flattened in
            // equal pieces.
            const float r = 0.35f + 0.05f * std::sin(5 * a) * std::cos(3 * b);
            poly.positions.Add(cVec3((1 + r * std::cos(b)) * std::cos(a), (1 + r * std::cos(b)) * std::sin(a),
                                     r * std::sin(b)));
        }
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // Both directions wrap around, so the surface is closed and has around * across quads.
            // Vertex (i, j) has the index i * across + j.
            const int i1 = (i + 1) % around, j1 = (j + 1) % across;
            poly.AddHeader(4, -1, -1);
            for (int v : {i * across + j, i1 * across + j, i1 * across + j1, i * across + j1}) poly.AddCorner(v, -1, -1);
        }
}

TEST(UnwrapPaintSceneUVs, TheLayoutIsTheSameOnOneThreadAndOnMany) {
    auto unwrap = [](int threads) {
        std::vector<float> uvs;
        scene::PaintScene s;
        comms::PolyMesh poly;
        BumpyRing(poly, 96, 40);
        bool missing = false;
        s.BuildFromPolyMesh(poly, "ring", missing);
        s.DisplayScale = 1.0f;
        // The limit holds as long as this object lives, so it must stay in scope until the layout
        // is done.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
        // Both runs start from the same random state; otherwise they could differ for a reason
        // that has nothing to do with threads.
        comms::RandomSeed(12345);
        UnwrapPaintSceneUVs(s, false, 1.0f);
        for (const scene::FaceCorner& c : s.Corners) uvs.push_back(c.U), uvs.push_back(c.V);
        return uvs;
    };
    const std::vector<float> one = unwrap(1), many = unwrap(8);
    ASSERT_FALSE(one.empty());
    // Laid out: the corners spread over the square, not all at one point.
    EXPECT_GT(*std::max_element(one.begin(), one.end()) - *std::min_element(one.begin(), one.end()), 0.5f);
    ASSERT_EQ(one.size(), many.size());
    size_t differing = 0;
    // Compared exactly, without a tolerance: a sum taken in another order on several threads
    // already shows as a difference in the last bit.
    for (size_t k = 0; k < one.size(); ++k) differing += one[k] != many[k];
    EXPECT_EQ(differing, 0u);
}

TEST(ProjectChartsAndPack, ACylinderProjectedOnOneAxisSplitsItsFarSide) {
    ClusteredMesh m;
    comms::PolyMesh poly;
    Cylinder(poly, 16, 3);
    BuildFromPolyMesh(m, poly);
    m.UpdateNormals(false);
    m.Clusters.Free();
    ClusterRec rec;
    rec.Id = 1;
    m.Clusters.Add(rec);
    // Everything starts as one chart. Seen along z, the upper and lower halves of the tube cover
    // the same area, so the projection has to separate them into different clusters.
    for (ClusteredFace& f : m.Faces) f.Cluster = 1, f.Axis = 1;  // all on the x-y plane
    m.ProjectChartsAndPack();
    EXPECT_GE(m.Clusters.NValues, 2);
    int near = -1, far = -1, mixed = 0;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const float z = m.GetFaceCenter(f).z;
        // The face centres nearest to z = 0 are at about 0.19 and the next at about 0.54, so this
        // bound leaves out only those whose side is doubtful.
        if (std::fabs(z) < 0.2f) continue;  // the two edge-on faces
        int& side = z > 0 ? near : far;
        if (side == -1) side = m.Faces[f].Cluster;
        // The first face found on a side sets the expected cluster; each later face of that side
        // with another one is counted.
        mixed += side != m.Faces[f].Cluster;
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_NE(near, far);
    DynArray<int> ring;
    // Faces must have a full UV ring of four corners after the split, including those left out of
    // the comparison above.
    for (int f = 0; f < m.Faces.NValues; ++f) EXPECT_EQ(m.GetFaceUVRing(f, ring), 4) << f;
}

TEST(UnwrapPaintSceneUVs, AFaceWithoutExtentKeepsItsCorners) {
    scene::PaintScene s;
    comms::PolyMesh poly;
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0), cVec3(0, 1, 0), cVec3(3, 0, 0), cVec3(4, 0, 0),
                    cVec3(5, 0, 0)})
        poly.positions.Add(p);
    poly.AddHeader(4, -1, -1);
    for (int v : {0, 1, 2, 3}) poly.AddCorner(v, -1, -1);
    poly.AddHeader(3, -1, -1);  // three points on a line
    for (int v : {4, 5, 6}) poly.AddCorner(v, -1, -1);
    bool missing = false;
    s.BuildFromPolyMesh(poly, "flat", missing);
    s.DisplayScale = 1.0f;
    ASSERT_EQ(s.Faces.NValues, 2);
    UnwrapPaintSceneUVs(s, false, 1.0f);
    DynArray<int> corners;
    EXPECT_EQ(s.GetFaceCorners(0, corners), 4);
    // The triangle has no area and can't be given a useful shape, yet it must not lose its
    // corners: later code expects a corner loop for each face.
    EXPECT_EQ(s.GetFaceCorners(1, corners), 3);

    // A model of no area at all keeps finite UVs.
    scene::PaintScene line;
    // Here the whole model is a single line, so its total area is zero too. A division by that
    // area would show as an infinite or NaN UV.
    comms::PolyMesh diagonal;
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(1, 0, 1), cVec3(2, 0, 2)}) diagonal.positions.Add(p);
    diagonal.AddHeader(3, -1, -1);
    for (int v : {0, 1, 2}) diagonal.AddCorner(v, -1, -1);
    line.BuildFromPolyMesh(diagonal, "line", missing);
    line.DisplayScale = 1.0f;
    UnwrapPaintSceneUVs(line, false, 1.0f);
    EXPECT_EQ(line.GetFaceCorners(0, corners), 3);
    for (const scene::FaceCorner& c : line.Corners) EXPECT_TRUE(std::isfinite(c.U) && std::isfinite(c.V));
}

TEST(UnwrapPaintSceneUVs, ASlantedSingleFaceKeepsItsShape) {
    scene::PaintScene s;
    comms::PolyMesh poly;
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(2, 1, 0.5f), cVec3(0.3f, 1, 2)}) poly.positions.Add(p);
    poly.AddHeader(3, -1, -1);
    for (int v : {0, 1, 2}) poly.AddCorner(v, -1, -1);
    bool missing = false;
    s.BuildFromPolyMesh(poly, "slant", missing);
    s.DisplayScale = 1.0f;
    UnwrapPaintSceneUVs(s, false, 1.0f);
    DynArray<int> corners;
    ASSERT_EQ(s.GetFaceCorners(0, corners), 3);
    auto uv = [&](int k) { return cVec2(s.Corners[corners[k]].U, s.Corners[corners[k]].V); };
    // The position is looked up through the corner's vertex index, so the test doesn't rely on the
    // corners keeping the order of the input.
    auto at = [&](int k) { return poly.positions[int(s.Corners[corners[k]].VertexIndex)]; };
    const float d01 = (uv(1) - uv(0)).Length(), d02 = (uv(2) - uv(0)).Length(), d12 = (uv(2) - uv(1)).Length();
    const float e01 = (at(1) - at(0)).Length(), e02 = (at(2) - at(0)).Length(), e12 = (at(2) - at(1)).Length();
    ASSERT_GT(d01, 0.0f);
    // Packing may turn, move and scale the triangle, so only ratios of side lengths are compared.
    // Two equal ratios fix the shape of a triangle.
    EXPECT_NEAR(d02 / d01, e02 / e01, 1e-3f);
    EXPECT_NEAR(d12 / d01, e12 / e01, 1e-3f);
}

// ---------------------------------------------------------------------------
// UV-set commands

class UVSetCommands : public ::testing::Test {
protected:
    // The mesh under test belongs to the global tool and symmetry is global as well. Both are
    // reset here, so that a mirrored edit or a mesh left by another test can't change the results.
    void SetUp() override {
        folder = fixture::OpenRetopoUndoStore("uv_sets");
        flags = paint::SymmetryFlags;
        paint::SymmetryFlags = 0;
        AppScene.Clear(true);
        m.Clear();
    }
    void TearDown() override {
        m.Clear();
        AppScene.Clear(true);
        paint::SymmetryFlags = flags;
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    void Sets(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            auto* set = new RetopoUVSet();
            set->Name.Set(n);
            m.UVSets.Add(set);
        }
    }
    std::vector<std::string> SetNames() const {
        std::vector<std::string> out;
        for (int i = 0; i < m.UVSets.NValues; ++i) out.push_back(m.UVSets[i]->Name.c_str());
        return out;
    }
    // The new-set dialog's start entries, then its answer with the typed name.
    std::pair<int, int> AddWith(const char* name, int answer) {
        // Stays at -1 if the dialog never opens, which no expected pair of entries matches.
        std::pair<int, int> start{-1, -1};
        testing_support::ModalAnswers answers({answer});
        answers.onAsk = [&](const std::string& line) {
            EXPECT_EQ(line.rfind("NEW_UVSET_HINT|", 0), 0u) << line;
            auto* record = dynamic_cast<UV_set_params*>(ui::Dialog().DialogRecord);
            // Leaves only this callback on failure; the command itself goes on with the scripted
            // answer.
            ASSERT_NE(record, nullptr);
            // The start entries are read before the name is typed in, so they are the values the
            // command offered.
            start = {record->TEXTURE_SIZE_X, record->TEXTURE_SIZE_Y};
            record->UV_SetName.Set(name);
        };
        AddPaintUVSet();
        return start;
    }
    ClusteredMesh& m = GetUVMapTool()->Mesh;
    std::string folder;
    int flags = 0;
};

TEST_F(UVSetCommands, TheNewSetDialogStartsAtTheLastTargetsSizes) {
    // Size entries double from 64 pixels: 0 is 64, 1 is 128, 4 is 1024 and 5 is 2048. Answer 2
    // cancels, so no target may be added.
    EXPECT_EQ(AddWith("First", 2), std::make_pair(5, 5));  // no render target: "2048"
    EXPECT_EQ(AppScene.RenderTargets.NValues, 0);
    AddTarget(AppScene, "Main", 2048, 1024);
    // Accepting makes three things under one name: a render target of the offered size, a UV set,
    // and a material that the set lists.
    EXPECT_EQ(AddWith("Skin", 1), std::make_pair(5, 4));
    ASSERT_EQ(AppScene.RenderTargets.NValues, 2);
    EXPECT_STREQ(AppScene.RenderTargets[1]->Name.c_str(), "Skin");
    EXPECT_EQ(AppScene.RenderTargets[1]->rtSizeX, 2048);
    EXPECT_EQ(AppScene.RenderTargets[1]->rtSizeY, 1024);
    ASSERT_EQ(AppScene.UVSets.NValues, 1);
    const scene::RTUVSet& set = *AppScene.UVSets[0];
    EXPECT_STREQ(set.Name.c_str(), "Skin");
    ASSERT_EQ(set.MtlsList.NValues, 1);
    const int material = set.MtlsList[0]->MtlIndex;
    EXPECT_STREQ(AppScene.Materials[material]->Name.c_str(), "Skin");
    AddTarget(AppScene, "Small", 100, 100);
    EXPECT_EQ(AddWith("x", 2), std::make_pair(1, 1));  // "128"
    // 16384 is beyond the last entry, so the width stops at 7, while 64 is the first entry, 0. The
    // two sides are worked out separately.
    AddTarget(AppScene, "Huge", 16384, 64);
    EXPECT_EQ(AddWith("x", 2), std::make_pair(7, 0));
}

TEST_F(UVSetCommands, RenamingATargetRenamesItsSetAndMaterialOnlyWhereTheNamesAgree) {
    AddTarget(AppScene, "A", 256, 256), AddTarget(AppScene, "X", 256, 256);
    for (const char* n : {"A", "X"}) {
        auto* mat = new scene::OneMaterial();
        mat->Name.Set(n);
        AppScene.Materials.Add(mat);
    }
    // The first target, set and material all have the name \"A\". The second set is named \"Y\"
    // while its target and material are \"X\", so the chain is broken at the set.
    AddSet(AppScene, "A", {0}), AddSet(AppScene, "Y", {1});
    testing_support::ScriptedDialogs dialogs;
    std::string typed = "B";
    // Takes the typed text by reference, so the test can change the name between two commands.
    dialogs.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        *out = typed;
        return true;
    };
    m.CurUVSet = 0;
    ASSERT_TRUE(RenamePaintUVSet(m, 10, 10));
    EXPECT_STREQ(AppScene.RenderTargets[0]->Name.c_str(), "B");
    EXPECT_STREQ(AppScene.UVSets[0]->Name.c_str(), "B");
    EXPECT_STREQ(AppScene.Materials[0]->Name.c_str(), "B");
    m.CurUVSet = 1;
    typed = "Z";
    ASSERT_TRUE(RenamePaintUVSet(m, 10, 10));
    EXPECT_STREQ(AppScene.RenderTargets[1]->Name.c_str(), "Z");
    EXPECT_STREQ(AppScene.UVSets[1]->Name.c_str(), "Y");
    // The material had the target's old name, but it still keeps it because the set between them
    // doesn't agree.
    EXPECT_STREQ(AppScene.Materials[1]->Name.c_str(), "X");
    // There are only two targets, so index 2 is refused.
    m.CurUVSet = 2;
    EXPECT_FALSE(RenamePaintUVSet(m, 10, 10));
}

TEST_F(UVSetCommands, RetopologySetsTakeLongNamesAndUnusedOnesGoInOrder) {
    testing_support::ScriptedDialogs dialogs;
    std::string initial;
    dialogs.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        initial = r.text;
        *out = std::string(600, 'n');
        return true;
    };
    ASSERT_TRUE(AddRetopoUVSet(m, 5, 5));
    EXPECT_EQ(initial, "TypeNameThere");
    ASSERT_EQ(m.UVSets.NValues, 1);
    // A typed name is cut to 511 characters; the remaining 89 of the 600 are dropped without
    // refusing the command.
    EXPECT_EQ(std::string(m.UVSets[0]->Name.c_str()), std::string(511, 'n'));

    m.UVSets.ResetMembers(&m.UVSets);
    Sets({"A", "B", "C", "D"});
    Grid(m, 2, 1);
    // The faces use only \"C\" and \"A\". Removing \"B\" and \"D\" moves \"C\" from index 2 to 1,
    // so face 0 must be renumbered while face 1 stays at 0.
    m.Faces[0].UVSet = 2, m.Faces[1].UVSet = 0;
    m.CurUVSet = 3;
    DeleteUnusedRetopoUVSets(m);
    EXPECT_EQ(SetNames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(m.Faces[0].UVSet, 1);
    EXPECT_EQ(m.Faces[1].UVSet, 0);
    // The current set was \"D\", which is gone; the index must come back into the shortened list,
    // here to its last entry.
    EXPECT_EQ(m.CurUVSet, 1);
    EXPECT_EQ(scene::UndoStore().cursor, 0);

    // No set is used at all, so all are removed. The list must not stay empty: a \"Default\" set
    // takes their place and becomes the current one.
    for (ClusteredFace& f : m.Faces) f.UVSet = 5;  // none in the list
    DeleteUnusedRetopoUVSets(m);
    EXPECT_EQ(SetNames(), (std::vector<std::string>{"Default"}));
    EXPECT_EQ(m.CurUVSet, 0);
}

TEST_F(UVSetCommands, MovingFacesNeedsASelectionAndMarksTheSetBorder) {
    Sets({"A", "B"});
    Grid(m, 2, 1);
    // With nothing selected the move is refused and must not leave an empty undo step.
    EXPECT_FALSE(MoveSelectedFacesToRetopoUVSet(m, 1));
    EXPECT_EQ(scene::UndoStore().cursor, 0);
    m.SelFaces.Add(1);
    // Two sets exist, so index 2 is out of range. The step count of 1 after the next call shows
    // that this refusal recorded nothing either.
    EXPECT_FALSE(MoveSelectedFacesToRetopoUVSet(m, 2));
    ASSERT_TRUE(MoveSelectedFacesToRetopoUVSet(m, 1));
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    EXPECT_EQ(m.Faces[1].UVSet, 1);
    EXPECT_EQ(m.SelFaces.NValues, 0);
    // Edge 1-4 now lies between faces of different sets. A chart can't cross from one set into
    // another, so the edge has to become a seam.
    EXPECT_EQ(m.SeamEdges.Count(EdgeKey(1, 4)), 1);
}

TEST_F(UVSetCommands, DeletingPaintSetsWaitsUntilTheLayoutIsApplied) {
    comms::PolyMesh poly;
    for (int i = 0; i < 4; ++i) poly.positions.Add(cVec3(float(i & 1), float(i >> 1), 0));
    poly.AddHeader(3, -1, -1);
    for (int v : {0, 1, 3}) poly.AddCorner(v, -1, -1);
    poly.AddHeader(3, -1, -1);
    for (int v : {0, 3, 2}) poly.AddCorner(v, -1, -1);
    bool missing = false;
    AppScene.BuildFromPolyMesh(poly, "model", missing);
    while (AppScene.RenderTargets.NValues < AppScene.UVSets.NValues) AddTarget(AppScene, "Main", 256, 256);
    // Targets are filled up before and after this line, so there is one for each set whether the
    // import made sets or this line adds the first.
    if (AppScene.UVSets.NValues == 0) AddSet(AppScene, "Main", {0});
    while (AppScene.RenderTargets.NValues < AppScene.UVSets.NValues) AddTarget(AppScene, "Main", 256, 256);
    for (scene::FacePatch& f : AppScene.Faces) f.TextureSet = f.RenderTarget = 0;
    AddSet(AppScene, "Spare", {}), AddTarget(AppScene, "Spare", 64, 64);
    BuildFromPaintScene(m, AppScene, false);
    // The mesh now says that \"Spare\" is in use while the paint model still has face 1 in set 0.
    // Until the layout is applied the two disagree, so deleting is refused with a message.
    m.Faces[1].UVSet = 1;
    {
        testing_support::ModalAnswers answers({1});
        EXPECT_FALSE(DeletePaintUVSetsUnused(m));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "NEED_APPLY_UVSET| ");
    }
    EXPECT_EQ(AppScene.RenderTargets.NValues, 2);
    // Mesh and model agree again and \"Spare\" is unused in both, so its render target and its UV
    // set are removed together and the two lists stay matched.
    m.Faces[1].UVSet = 0;
    EXPECT_TRUE(DeletePaintUVSetsUnused(m));
    EXPECT_EQ(AppScene.RenderTargets.NValues, 1);
    EXPECT_EQ(AppScene.UVSets.NValues, 1);
}

}  // namespace
}  // namespace retopo
