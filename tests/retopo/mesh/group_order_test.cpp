/*
 * Exercises the list of retopology groups: naming, reordering and merging by drag and drop,
 * removal, and the solo view. A face refers to its group by position in the list, so whenever the
 * list changes the face numbers have to be rewritten with it; the tests therefore compare the
 * group names and the faces' numbers side by side. The mesh and the undo store are global, and
 * each test gets fresh groups and a temporary folder for its undo steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "retopo/mesh/retopo_groups.h"
#include "scene/file/undo_store.h"
#include "tests/support/temp_files.h"
#include "ui/kit/input_routing.h"
#include "retopo/uv/uv_map_tool.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using namespace fixture;

// Three named groups A, B, C on the UV tool's mesh, one quad in each.
class Groups : public ::testing::Test {
protected:
    void SetUp() override {
        // The edits push their undo steps into a store of the test's own.
        folder = testing_support::MakeTempDir("retopo_groups");
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::UndoStore() = scene::UndoStoreState{};
        mesh.Clear();
        for (const char* name : {"A", "B", "C"}) {
            auto* g = new RetopoGroup();
            g->Name.string.Assign(name);
            mesh.Groups.Add(g);
        }
        Grid(mesh, 3, 1);
        for (int f = 0; f < 3; ++f) mesh.Faces[f].Group = f;
    }
    void TearDown() override {
        mesh.Clear();
        // The store is emptied before the user folder setting is reset and the temporary folder
        // deleted.
        scene::ClearUndoStore();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    std::string folder;
    std::string Names() {
        std::string s;
        for (int i = 0; i < mesh.Groups.Count(); ++i) s += mesh.Groups[i]->Name.string.TextOr("");
        return s;
    }
    std::vector<int> FaceGroups() {
        std::vector<int> g;
        // A slot without vertices is reported as -1, which tells a removed face from one that is
        // in group 0.
        for (int f = 0; f < mesh.Faces.NValues; ++f) g.push_back(mesh.FaceVerts.Count(f) ? mesh.Faces[f].Group : -1);
        return g;
    }
    RetopoGroup* G(int i) { return mesh.Groups[i]; }
    UV_map_Tool& tool = *GetUVMapTool();
    // Members are initialised in the order of declaration, so this reference must stay below tool.
    ClusteredMesh& mesh = tool.Mesh;
};

TEST_F(Groups, ANewGroupTakesTheFirstFreeNumber) {
    G(0)->Name.string.Assign("RetopoGroup1");
    G(1)->Name.string.Assign("RetopoGroup3");
    // Numbers 1 and 3 are taken and C does not follow the pattern, so 2 is the first gap. The new
    // group goes to the end of the list and becomes current.
    tool.AddRetopoGroup();
    ASSERT_EQ(mesh.Groups.Count(), 4);
    EXPECT_STREQ(G(3)->Name.string.TextOr(""), "RetopoGroup2");
    EXPECT_TRUE(G(3)->Visible);
    EXPECT_EQ(mesh.CurGroup, 3);
    EXPECT_EQ(G(3)->GetGroupArray(), &mesh.Groups);
}

// Face k starts in group k, so the expected numbers show where each group went. For the order CAB,
// A is now at 1, B at 2 and C at 0, giving 1, 2, 0. When A merges into C, the list BC remains and
// the faces of both have number 1.
TEST_F(Groups, DropsMoveOrMergeByTheirKeys) {
    struct Case {
        const char* name;
        int dragged, target;
        float pointerY;  // the target row spans 0..10
        bool alt, shift, ctrl;
        const char* names;
        std::vector<int> faceGroups;
    };
    const Case cases[] = {
        {"onto itself", 1, 1, 2, false, false, false, "ABC", {0, 1, 2}},
        {"the last to the top", 2, 0, 2, false, false, false, "CAB", {1, 2, 0}},
        {"below the target's middle", 0, 1, 8, false, false, false, "BAC", {1, 0, 2}},
        {"Alt moves as well", 2, 0, 2, true, false, false, "CAB", {1, 2, 0}},
        {"Ctrl merges 0 into 2", 0, 2, 8, false, false, true, "BC", {1, 0, 1}},
        {"Shift merges 2 into 0", 2, 0, 2, false, true, false, "AB", {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the groups, so the fixture is rebuilt by hand to start from ABC again.
        TearDown();
        SetUp();
        G(c.target)->DropWithKeys(G(c.dragged), c.pointerY, 0, 10, c.alt, c.shift, c.ctrl);
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(FaceGroups(), c.faceGroups);
    }
    // Rows of other kinds are not taken.
    TearDown();
    SetUp();
    RetopoUVSet set;
    G(0)->DropWithKeys(&set, 2, 0, 10, false, false, false);
    EXPECT_EQ(Names(), "ABC");
}

TEST_F(Groups, ThePanelsDropSlotMovesByThePointer) {
    const int saved = ui::Input().MouseY;
    ui::Input().MouseY = 108;  // the lower half of a row at 100..110
    float x = 0, y = 100, w = 50, h = 10;
    G(0)->DrawMemberWidget(G(2), const_cast<char*>("ActivateGroup"), nullptr, &x, &y, &w, &h);
    // The pointer at 108 is below the row's middle at 105, so C lands after A rather than before
    // it.
    EXPECT_EQ(Names(), "ACB");
    ui::Input().MouseY = saved;
}

TEST_F(Groups, ApplyingAnOrderWithoutAGroupRemovesItsFacesAndKeepsTheCurrentGroup) {
    // The numbers are refreshed while the list is still complete. ApplyGroupOrder then takes the
    // faces from the old places to the new ones: B's face is removed, and C moves from 2 to 1
    // together with CurGroup.
    G(0)->RefreshIndices();
    mesh.CurGroup = 2;
    mesh.Groups.RemoveMember(1);
    G(0)->ApplyGroupOrder();
    EXPECT_EQ(FaceGroups(), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(mesh.CurGroup, 1);
}

TEST_F(Groups, SoloViewShowsOneGroupThenRestores) {
    ClusteredMesh& retopo = GetRetopoTool()->Mesh;
    ASSERT_EQ(&retopo, &mesh);  // the UV tool stands in for the retopology tool here
    // C is hidden beforehand to show that leaving the solo view brings back the earlier visibility
    // instead of showing every group.
    G(2)->Visible = false;
    G(1)->ToggleSolo();
    EXPECT_FALSE(G(0)->Visible);
    EXPECT_TRUE(G(1)->Visible);
    EXPECT_FALSE(G(2)->Visible);
    G(1)->ToggleSolo();
    EXPECT_TRUE(G(0)->Visible);
    EXPECT_TRUE(G(1)->Visible);
    EXPECT_FALSE(G(2)->Visible);
}

}  // namespace
}  // namespace retopo
