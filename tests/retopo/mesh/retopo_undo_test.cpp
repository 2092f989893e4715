/*
 * Pushes retopology undo steps, changes the mesh or a gizmo, and checks what undo and redo bring
 * back. The tests work on one shared UV tool and the global undo store, so the fixture gives the
 * store a folder of its own, starts each test on a grid of two quads and six vertices, and clears
 * up afterwards. PushRetopoUndo(1) saves a selection step and PushRetopoUndo(0) a full one. The
 * last tests put broken data in a step's file, and read meshes from a store file and a scene
 * chunk.
 */
#include "retopo/mesh/retopo_undo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "voxel/primitives/geometric_prims.h"
#include "app/startup/app_main.h"
#include "retopo/mesh/mesh_state.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/undo_groups.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/file/undo_store.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/support/temp_files.h"
#include "tests/retopo/undo_fixture.h"

namespace retopo {
namespace {

using namespace fixture;

// An empty undo store over a folder of its own, with the three makers of
// the retopology steps, and an empty UV tool mesh.
class RetopoUndo : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fixture::OpenRetopoUndoStore("quil_retopo_undo_");
        tool.Mesh.Clear();
        tool.ClearStrokes();
        Grid(tool.Mesh, 2, 1, true);
    }
    // PlacementGizmo may still point at a local of the finished test body, so it is reset here.
    // The tool outlives the test, so its mesh, strokes and modes have to be put back as well. The
    // folder goes last, once the store no longer refers to it.
    void TearDown() override {
        PlacementGizmo = nullptr;
        tool.Mesh.Clear();
        tool.Mesh.RetopoMode = false;
        tool.ClearStrokes();
        tool.UV_WorkMode = 1;
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    // A deleted face keeps its slot with no vertices, so Faces.NValues alone would count it too.
    static int LiveFaces(const ClusteredMesh& m) {
        int n = 0;
        for (int f = 0; f < m.Faces.NValues; ++f) n += m.FaceVerts.Count(f) > 0;
        return n;
    }
    // Replaces the file of step n. Waiting for the async writes first keeps a pending write of the
    // same step from landing on top of the new bytes.
    static void WriteStep(int n, const MemoryBinStream& s) {
        WaitForAsyncWrites();
        std::FILE* f = std::fopen(scene::UndoStepFileName(n).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(const_cast<MemoryBinStream&>(s).Data(), 1, size_t(const_cast<MemoryBinStream&>(s).Size()), f);
        std::fclose(f);
    }
    UV_map_Tool& tool = *GetUVMapTool();
    std::string folder;
};

TEST_F(RetopoUndo, ASelectionStepGoesBackAndForth) {
    ClusteredMesh& m = tool.Mesh;
    m.SelVerts.Add(1), m.SelWeights.Add(1.0f);
    tool.UV_WorkMode = 5;
    m.PathPoints.Add(4);
    PushRetopoUndo(1);
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    // Setting NValues to 0 empties a list. Vertex 3 and work mode 2 then form the state that the
    // redo has to bring back.
    m.SelVerts.NValues = 0, m.SelWeights.NValues = 0;
    m.SelVerts.Add(3), m.SelWeights.Add(1.0f);
    m.PathPoints.NValues = 0;
    tool.UV_WorkMode = 2;
    scene::UndoStep();
    ASSERT_EQ(m.SelVerts.NValues, 1);
    EXPECT_EQ(m.SelVerts[0], 1);
    EXPECT_EQ(tool.UV_WorkMode, 5);  // straight back, no mode change run
    ASSERT_EQ(m.PathPoints.NValues, 1);
    EXPECT_EQ(LiveFaces(m), 2);  // geometry untouched
    scene::RedoStep();
    ASSERT_EQ(m.SelVerts.NValues, 1);
    EXPECT_EQ(m.SelVerts[0], 3);
    EXPECT_EQ(tool.UV_WorkMode, 2);
    EXPECT_EQ(LiveFaces(m), 2);  // the redo step was a full one
}

TEST_F(RetopoUndo, AFullStepRestoresTheMeshAndKeepsThePositions) {
    ClusteredMesh& m = tool.Mesh;
    tool.Strokes.StrokeList.Add(new scene::OneDrawnStroke());
    PushRetopoUndo(0);
    ASSERT_EQ(m.SavedVerts.NValues, m.Positions.NValues);
    // Face 1 goes, vertex 0 moves to x = 7 and the stroke is cleared, so undo has three changes to
    // revert and redo has three to repeat.
    m.DeleteFace(1, true);
    m.Positions[0].x = 7;
    tool.ClearStrokes();
    scene::UndoStep();
    EXPECT_EQ(LiveFaces(m), 2);
    EXPECT_EQ(m.Positions[0].x, 0.0f);
    EXPECT_EQ(tool.Strokes.StrokeList.Count(), 1);
    // Face 1 is the right-hand quad with corners 1, 2, 5, 4; its UV ring ends with the first entry
    // again.
    EXPECT_EQ(Entries(m.FaceUVs, 1), (std::vector<int>{1, 2, 5, 4, 1}));
    scene::RedoStep();
    EXPECT_EQ(LiveFaces(m), 1);
    EXPECT_EQ(m.Positions[0].x, 7.0f);
    EXPECT_EQ(tool.Strokes.StrokeList.Count(), 0);
}

TEST_F(RetopoUndo, AnUndoDropsThePolygonBeingBuilt) {
    // Two corners picked on vertices 0 and 1 of the grid; an undo of an
    // earlier selection change leaves the mesh, yet the chain is dropped.
    PushRetopoUndo(1);
    for (int v : {0, 1}) {
        CutPoint p;
        p.Vertex = v;
        p.Position = tool.Mesh.Positions[v];
        tool.PendingChain.Add(p);
    }
    scene::UndoStep();
    EXPECT_EQ(tool.PendingChain.NValues, 0);
    EXPECT_EQ(LiveFaces(tool.Mesh), 2);
}

TEST_F(RetopoUndo, AGroupMarkerTakesAMeshStepAndAGizmoStepTogether) {
    voxel::CubPrimClose gizmo;
    PlacementGizmo = &gizmo;
    gizmo.CP.Pos = comms::cVec3(1, 0, 0);
    PushTransformerUndo();
    gizmo.CP.Pos = comms::cVec3(2, 0, 0);
    PushRetopoUndo(0);
    tool.Mesh.Positions[0].z = 3;
    // The marker joins the two steps before it and takes a place of its own. That makes 3 entries,
    // and one undo moves the cursor from 3 to 0.
    PushUndoMarker(2);
    EXPECT_EQ(scene::UndoStore().cursor, 3);
    scene::UndoStep();
    EXPECT_EQ(gizmo.CP.Pos.x, 1.0f);
    EXPECT_EQ(tool.Mesh.Positions[0].z, 0.0f);
    EXPECT_EQ(scene::UndoStore().cursor, 0);
    scene::RedoStep();
    EXPECT_EQ(gizmo.CP.Pos.x, 2.0f);
    EXPECT_EQ(tool.Mesh.Positions[0].z, 3.0f);
}

TEST_F(RetopoUndo, AGizmoStepWithoutTheGizmoRestoresTheMesh) {
    PushTransformerUndo();  // no gizmo: no step
    EXPECT_EQ(scene::UndoStore().cursor, 0);
    voxel::CubPrimClose gizmo;
    PlacementGizmo = &gizmo;
    PushTransformerUndo();
    PlacementGizmo = nullptr;  // closed since
    tool.Mesh.Positions[4].y = 9;
    // With the gizmo gone the step still has to act on the mesh: vertex 4 of the grid returns from
    // y = 9 to 1, and redo sets 9 again.
    scene::UndoStep();
    EXPECT_EQ(tool.Mesh.Positions[4].y, 1.0f);
    scene::RedoStep();
    EXPECT_EQ(tool.Mesh.Positions[4].y, 9.0f);
}

TEST_F(RetopoUndo, HostileStepsChangeNothing) {
    // A sound step to cut and spoil.
    MemoryBinStream sound;
    {
        ClusteredMesh stored;
        // This grid has 9 faces and 16 vertices against 2 and 6 in the tool, so a step applied in
        // part would show in the counts.
        Grid(stored, 3, 3, true);
        sound.WriteDWORD(int(MakeFourCC("CLMS")));
        // Of the five words between the tag and the mesh state, the third is the length of the
        // path list. Two cases below put a huge and a negative number in its place.
        for (int v : {0, 1, 0, 0, 0}) sound.WriteDWORD(v);
        WriteRetopoMeshState(stored, sound);
        tool.Strokes.Write(sound);
    }
    struct Case {
        const char* name;
        std::vector<int> words;  // -1: the sound step cut after `cut` bytes
        int cut;
    };
    const Case cases[] = {
        {"only the tag", {int(MakeFourCC("CLMS"))}, 0},
        {"a path list past the end", {int(MakeFourCC("CLMS")), 0, 1, 0x7FFFFFFF}, 0},
        {"a negative path list", {int(MakeFourCC("CLMS")), 0, 1, -3}, 0},
        {"a full step cut short", {}, 200},
        {"a gizmo step cut short", {int(MakeFourCC("TRUN")), 1, 2, 3}, 0},
        {"a gizmo step with a broken record",
         {int(MakeFourCC("TRUN")), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          int(MakeFourCC("CLMS")), 0, -1},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBinStream s;
        // A nonzero cut takes that many leading bytes of the sound step; otherwise the listed
        // words make up the whole file.
        if (c.cut)
            s.Write(sound.Data(), c.cut);
        else
            for (int w : c.words) s.WriteDWORD(w);
        PushRetopoUndo(0);  // a step to overwrite
        // The push leaves the cursor one past the new step, so cursor - 1 names the step that the
        // next undo reads.
        WriteStep(scene::UndoStore().cursor - 1, s);
        scene::UndoStep();
        EXPECT_EQ(LiveFaces(tool.Mesh), 2);
        EXPECT_EQ(tool.Mesh.Positions.NValues, 6);
    }
}

TEST_F(RetopoUndo, StoreFilesAddToARetopologyMeshAndAMissingFileChangesNothing) {
    const std::string path = folder + "/mesh.uv";
    tool.Strokes.StrokeList.Add(new scene::OneDrawnStroke());
    tool.SaveStoreFile(path.c_str());
    EXPECT_FALSE(tool.LoadStoreFile((folder + "/missing.uv").c_str()));
    EXPECT_EQ(scene::UndoStore().cursor, 0);  // refused before any step
    tool.Mesh.RetopoMode = true;
    // In retopology mode the file is added to the present mesh: 2 faces become 4 and 1 stroke
    // becomes 2. The load pushes one step of its own, so a single undo takes the added faces out
    // again.
    ASSERT_TRUE(tool.LoadStoreFile(path.c_str()));
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    EXPECT_EQ(LiveFaces(tool.Mesh), 4);
    EXPECT_EQ(tool.Strokes.StrokeList.Count(), 2);
    scene::UndoStep();
    EXPECT_EQ(LiveFaces(tool.Mesh), 2);
}

TEST_F(RetopoUndo, TheSceneChunkOfARetopologyMeshIsValidated) {
    ClusteredMesh stored;
    Vert(stored, 0, 0), Vert(stored, 1, 0), Vert(stored, 0, 1);
    Face(stored, {0, 1, 2});
    Face(stored, {1, 2, 0});  // repeats the first one's sides
    Finish(stored);
    MemoryBinStream s;
    WriteRetopoMeshState(stored, s);
    tool.Mesh.Clear();
    tool.Mesh.RetopoMode = true;
    s.SetReadPos(0);
    tool.ReadSceneChunk(&s);
    // Both stored faces join vertices 0, 1 and 2 and so have the same three sides; reading keeps
    // one of them.
    EXPECT_EQ(LiveFaces(tool.Mesh), 1);
}

}  // namespace
}  // namespace retopo
