/*
 * Checks that the main window's root widgets are built once and that its room tabs follow the
 * registered tools. Each test starts from widget roots made for a 1000 x 800 rectangle, the same
 * size the base fixture reports for the client area and the view. Both tests take widget pointers,
 * run the build again and compare: an equal pointer means the widget was reused, a different one
 * that it was rebuilt. The roots live in globals, so the teardown drops them before the next test.
 */
#include "ui/main_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "paint/basic_tool.h"
#include "paint/register_tools.h"
#include "paint/tool_registry.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/interface.h"
#include "ui/panels.h"

namespace {

using kit_testing::KitFixture;
using ui::BaseWidget;

class MainInterface : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
    }
    void TearDown() override {
        ui::ClearTopLevelWidgets();
        ui::MainPanelRoot() = nullptr;
        ui::MainDockSpace() = nullptr;
        ui::CentralDockSpace() = nullptr;
        ui::TopBarHash() = -1;
        KitFixture::TearDown();
    }
    // Dead children are passed over, so a strip that was replaced but is still in the list is not
    // taken for the live one.
    static BaseWidget* Pages() {
        for (BaseWidget* c : ui::InterfaceRoot()->Children)
            if (c->Name == "PAGES" && !c->Dead) return c;
        return nullptr;
    }
    testing_support::TempUserDataFolder folder;
};

TEST_F(MainInterface, TheRootsAreMadeOnceAndTheDockCheckPasses) {
    EXPECT_FALSE(ui::HasMainDockSpace());
    ui::BuildMainInterface();
    BaseWidget* main = ui::MainPanelRoot();
    BaseWidget* dock = ui::MainDockSpace();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(ui::HasMainDockSpace());
    EXPECT_EQ(ui::MainWindowWidget(), main);
    EXPECT_FLOAT_EQ(main->X, 1000 - 72);
    EXPECT_FLOAT_EQ(main->Height, 9 * 56);
    EXPECT_FLOAT_EQ(dock->Y, 48);
    EXPECT_FLOAT_EQ(dock->Height, 800 - 48 - 15);
    ASSERT_NE(ui::MenuBarWidget(), nullptr);
    EXPECT_GE(ui::MenuBarWidget()->Children.size(), 3u);

    DrawFrame();
    ui::BuildInterface();
    DrawFrame();
    EXPECT_EQ(ui::MainPanelRoot(), main);
    EXPECT_EQ(ui::MainDockSpace(), dock);
    const auto& top = ui::TopLevelWidgets();
    EXPECT_EQ(std::count(top.begin(), top.end(), main), 1);
    EXPECT_EQ(std::count(top.begin(), top.end(), dock), 1);
    EXPECT_NE(main->FindChild("QuickPanel", false), nullptr);
    EXPECT_NE(main->FindChild("CONDITIONS", false), nullptr);
}

TEST_F(MainInterface, RoomTabsFollowTheRegistryAndRebuildOnlyOnAChange) {
    paint::RegisterAllTools();
    ui::BuildMainInterface();
    DrawFrame();
    ui::CreateTopMenu();
    BaseWidget* pages = Pages();
    ASSERT_NE(pages, nullptr);
    ASSERT_GT(paint::ToolCount(), 0);
    // Tools without a room name share the empty key and so count as one room together.
    std::set<std::string> keys;
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::BasicTool* t = paint::ToolAt(i)) keys.insert(t->GetRoomName() ? t->GetRoomName() : "");
    EXPECT_EQ(ui::Rooms().size(), keys.size());
    // Tabs are told from the strip's other children by geometry alone: at the top edge and 18
    // high.
    int tabs = 0;
    for (BaseWidget* c : pages->Children)
        if (c->Y == 0 && c->Height == 18) ++tabs;
    EXPECT_EQ(tabs, int(keys.size()));
    // Nothing changed since the last call, so the same strip must survive.
    ui::CreateTopMenu();
    EXPECT_EQ(Pages(), pages);

    // A room outside the list is refused; another room rebuilds the tabs.
    ui::SwitchRoom(99);
    ui::SwitchRoom(-1);
    EXPECT_EQ(ui::CurrentRoom(), 0);
    if (ui::Rooms().size() > 1) {
        ui::SwitchRoom(1);
        EXPECT_EQ(ui::CurrentRoom(), 1);
        ui::CreateTopMenu();
        EXPECT_NE(Pages(), pages);
        ui::SwitchRoom(0);
    }
}

}  // namespace
