// The Retopo room's groups list: one row per group with its visibility and
// its name, the current group marked, the button row, the popup entry that
// opens the same list, and drops onto the delete button.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "retopo/mesh/retopo_groups.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/file/undo_store.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/undo_fixture.h"
#include "tests/support/temp_files.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace retopo {
namespace {

class GroupsPanel : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        folder = fixture::OpenRetopoUndoStore("quil_groups_panel_");
        root = new ui::DockSpace;
        root->Width = 1000;
        root->Height = 800;
        ui::AddTopLevelWidget(root);
        ui::DockRoot() = root;
        main = new ui::BaseWidget;
        main->Width = 1000;
        main->Height = 800;
        ui::AddTopLevelWidget(main);
        ui::MainWindowWidget() = main;
        tool.Mesh.Clear();
        // Three quads, one in each of three groups; "Body" is current.
        fixture::Grid(tool.Mesh, 3, 1);
        for (const char* name : {"Head", "Body", "Legs"}) {
            auto* g = new RetopoGroup();
            g->Name.Set(name);
            g->SetParent(&tool.Mesh.Groups);
            tool.Mesh.Groups.Add(g);
        }
        for (int f = 0; f < 3; ++f) tool.Mesh.Faces[f].Group = f;
        tool.Mesh.CurGroup = 1;
    }
    void TearDown() override {
        tool.Mesh.Clear();
        ui::ClearTopLevelWidgets();
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        KitFixture::TearDown();
    }
    static void Walk(ui::BaseWidget* w, const std::function<void(ui::BaseWidget*)>& f) {
        if (!w || w->Dead) return;
        f(w);
        for (ui::BaseWidget* c : w->Children) Walk(c, f);
    }
    // The live widgets of the panel whose name starts so, in order.
    std::vector<ui::BaseWidget*> Named(const std::string& prefix) const {
        std::vector<ui::BaseWidget*> found;
        Walk(tool.GroupsPanel, [&](ui::BaseWidget* w) {
            if (w->Name.compare(0, prefix.size(), prefix) == 0) found.push_back(w);
        });
        return found;
    }
    int LivePanels(ui::BaseWidget* under) const {
        int n = 0;
        for (ui::BaseWidget* c : under->Children) {
            if (c->Dead) continue;
            n += c->Name == "RetopoGroups";
            n += LivePanels(c);
        }
        return n;
    }
    RetopoTool& tool = GlobalRetopoTool();
    std::string folder;
    ui::DockSpace* root = nullptr;
    ui::BaseWidget* main = nullptr;
};

TEST_F(GroupsPanel, OneRowPerGroupWithItsNameVisibilityAndTheCurrentOne) {
    tool.UpdateGroupsPanel();
    ASSERT_TRUE(tool.GroupsPanel);
    std::vector<ui::BaseWidget*> rows = Named("$RetopoGroup::ActivateGroup");
    ASSERT_EQ(rows.size(), 3u);
    const char* names[3] = {"Head", "Body", "Legs"};
    for (int i = 0; i < 3; ++i) {
        rows[i]->SendEvent(ui::kEventPaint);
        auto* row = static_cast<ui::FrameWidget*>(rows[i]);
        EXPECT_EQ(row->Text, names[i]);
        EXPECT_EQ(row->Selected, i == 1) << names[i];
    }
    // The name is the row's caption: no field of the raw record.
    EXPECT_TRUE(Named("$RetopoGroup::Name").empty());
    ASSERT_EQ(Named("$RetopoGroup::Visible").size(), 3u);
    // The seven buttons under the rows.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Named("$RtpGroupBtn" + std::to_string(i)).size(), 1u) << i;

    // A press on a row makes its group current.
    rows[2]->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(tool.Mesh.CurGroup, 2);

    // The eye hides the group's faces, with one undo step first.
    const int steps = scene::UndoStore().cursor;
    Named("$RetopoGroup::Visible")[0]->SendEvent(ui::kEventLeftDown);
    EXPECT_FALSE(tool.Mesh.Groups[0]->Visible);
    EXPECT_FALSE(tool.Mesh.Faces[0].Shown);
    EXPECT_TRUE(tool.Mesh.Faces[1].Shown);
    EXPECT_EQ(scene::UndoStore().cursor, steps + 1);
}

// The "RetopoGroups" popup entry opens the room's own list (the same panel,
// with its buttons), not a second bare one.
TEST_F(GroupsPanel, ThePopupEntryOpensTheSameList) {
    ToggleRetopoGroupsPanel();
    ui::BaseWidget* panel = tool.GroupsPanel;
    ASSERT_TRUE(panel);
    EXPECT_EQ(Named("$RtpGroupBtn").size(), 7u);
    tool.UpdateGroupsPanel();  // the frame step finds it current
    EXPECT_EQ(tool.GroupsPanel, panel);
    ToggleRetopoGroupsPanel();
    EXPECT_EQ(tool.GroupsPanel, panel);
    EXPECT_EQ(LivePanels(main) + LivePanels(root), 1);
}

// The room's "UV_PREV" popup entry opens the UV tool's preview window, the
// same one on every press.
TEST_F(GroupsPanel, TheUVPreviewEntryOpensThePreviewWindow) {
    ASSERT_EQ(tool.UVView, nullptr);
    ui::TextMenu menu(3, 1, "Popups");
    tool.AddActiveMenuItems(&menu, "Popups");
    ui::BaseWidget* item = nullptr;
    for (ui::BaseWidget* c : menu.DropDown->Children)
        if (!c->Dead && c->Name == "$UV_PREV") item = c;
    ASSERT_NE(item, nullptr);
    tool.UV_WorkMode = 0;  // a UV mode: the window stays shown
    item->SendEvent(ui::kEventLeftDown);
    ui::BaseWidget* window = tool.UVView;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Name, "UV_PREV");
    EXPECT_TRUE(window->State & ui::kStateVisible);
    item->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(tool.UVView, window);
    menu.Clear();
    tool.UV_WorkMode = 3;
}

// A row dragged onto the delete button deletes its group; the faces of the
// later groups keep theirs.
TEST_F(GroupsPanel, ARowDroppedOnTheDeleteButtonDeletesItsGroup) {
    tool.UpdateGroupsPanel();
    std::vector<ui::BaseWidget*> rows = Named("$RetopoGroup::ActivateGroup");
    ASSERT_EQ(rows.size(), 3u);
    ui::BaseWidget* remove = Named("$RtpGroupBtn1").at(0);
    ui::DroppedWidget() = rows[0];
    EXPECT_TRUE(remove->SendEvent(ui::kEventDrop));
    ui::DroppedWidget() = nullptr;
    ASSERT_EQ(tool.Mesh.Groups.Count(), 2);
    EXPECT_STREQ(tool.Mesh.Groups[0]->Name.c_str(), "Body");
    EXPECT_STREQ(tool.Mesh.Groups[1]->Name.c_str(), "Legs");
    // Nothing dragged: the button takes no drop.
    EXPECT_FALSE(remove->SendEvent(ui::kEventDrop));
}

}  // namespace
}  // namespace retopo
