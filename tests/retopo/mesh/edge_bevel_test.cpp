#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/mesh_state.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/file/undo_store.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/undo_fixture.h"
#include "tests/support/temp_files.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

// The UV tool's mesh holds a 2 x 2 grid with the middle vertical line
// (1, 4), (4, 7) selected, over an empty undo store of its own folder.
class EdgeBevel : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fixture::OpenRetopoUndoStore("bevel_undo");
        snap = AutoSnap, flags = paint::SymmetryFlags;
        AutoSnap = false;
        paint::SymmetryFlags = 0;
        m.Clear();
        Grid(m, 2, 2, true);
        m.SeamEdges.Add(EdgeKey(4, 7), 1);
        m.SelEdges.Add(IntPair{1, 4}), m.SelEdges.Add(IntPair{4, 7});
        m.RebuildFreeLists();
    }
    void TearDown() override {
        m.Clear();
        AutoSnap = snap, paint::SymmetryFlags = flags;
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    static std::vector<uint8_t> Bytes(ClusteredMesh& mesh) {
        MemoryBinStream s;
        WriteRetopoMeshState(mesh, s);
        return std::vector<uint8_t>(s.Data(), s.Data() + s.Size());
    }
    ClusteredMesh& m = GetUVMapTool()->Mesh;
    std::string folder;
    bool snap;
    int flags;
};

TEST_F(EdgeBevel, CancelRestoresTheMeshExactly) {
    {
        // The record as a read gives it back (a read adds the default group).
        MemoryBinStream s;
        WriteRetopoMeshState(m, s);
        s.SetReadPos(0);
        ASSERT_TRUE(ReadRetopoMeshState(m, s, true));
        m.SelEdges.NValues = 0;
        m.SelEdges.Add(IntPair{1, 4}), m.SelEdges.Add(IntPair{4, 7});
        m.RebuildFreeLists();
    }
    const std::vector<uint8_t> before = Bytes(m);
    BuildBevel(m);
    BevelSize = 0.5f;
    BevelPreviewStep();
    EXPECT_GT(m.Positions.NValues, 9);
    FinishBevel(m, 2);
    EXPECT_EQ(Bytes(m), before);
}

TEST_F(EdgeBevel, SplitsTheLineIntoABandAndPreviewsTheSize) {
    GlobalBevelParam();
    BuildBevel(m);
    // Every vertex on the line has a left and a right sector.
    EXPECT_EQ(m.Positions.NValues, 15);
    BevelSize = 0.0f;  // raised to 0.001, never the old place
    BevelPreviewStep();
    for (int v = 9; v < 15; ++v) EXPECT_NEAR(std::fabs(m.Positions[v].x - 1.0f), 0.001f, 1e-6f);
    BevelSize = 0.25f;
    BevelPreviewStep();
    const cVec3 moved = m.Positions[9];
    m.Positions[9] = cVec3(7, 7, 7);
    BevelPreviewStep();  // the same size again repositions nothing
    EXPECT_EQ(m.Positions[9].x, 7.0f);
    m.Positions[9] = moved;
    FinishBevel(m, 1);
    EXPECT_EQ(m.SelEdges.NValues, 0);
    int quads = 0, live = 0;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const size_t n = VertRing(m, f).size();
        live += n > 0, quads += n == 4;
        if (n > 0) {
            EXPECT_GT(m.Faces[f].Normal.z, 0.5f);  // bands face the way the grid does
        }
    }
    EXPECT_EQ(live, 6);  // four quads and two bands
    EXPECT_EQ(quads, 6);
    // No face keeps a vertex of the old line; the seam moved with its face.
    for (int f = 0; f < m.Faces.NValues; ++f)
        for (int v : VertRing(m, f)) EXPECT_TRUE(v != 1 && v != 4 && v != 7);
    EXPECT_EQ(m.SeamEdges.Get(EdgeKey(4, 7)), nullptr);
    EXPECT_GE(m.SeamEdges.NodesInUse(), 1);
    for (int v = 9; v < 15; ++v) EXPECT_NEAR(std::fabs(m.Positions[v].x - 1.0f), 0.25f, 1e-6f);
}

TEST_F(EdgeBevel, AJunctionOfFourGetsACap) {
    m.SelEdges.Add(IntPair{3, 4}), m.SelEdges.Add(IntPair{4, 5});
    BuildBevel(m);
    BevelSize = 0.25f;
    BevelPreviewStep();
    FinishBevel(m, 1);
    // Four sectors at the centre, two at each border end.
    EXPECT_EQ(m.Positions.NValues, 9 + 4 + 4 * 2);
    int live = 0, cap = -1;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const std::vector<int> ring = VertRing(m, f);
        live += !ring.empty();
        bool centre = ring.size() == 4;
        for (int v : ring) centre = centre && m.Positions[v].Distance(cVec3(1, 1, 0)) < 0.5f;
        if (centre) cap = f;
    }
    EXPECT_EQ(live, 4 + 4 + 1);
    ASSERT_GE(cap, 0);
    EXPECT_GT(m.Faces[cap].Normal.z, 0.5f);  // the cap faces the way its neighbours do
}

}  // namespace
}  // namespace retopo
