// Dock pages: a page stored and read back keeps its areas, headers, sizes and
// tabs; windows named twice or not at all are dealt with.
#include "ui/options/dock_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "app/startup/app_main.h"
#include "tests/support/temp_files.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/docking.h"
#include "ui/options/draw2d.h"
#include "ui/kit/frames.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"

namespace {

using ui::BaseWidget;
using ui::DockableHeader;
using ui::DockSpace;
using ui::FrameWidget;

// Saves a dock page to a file, reads it back and compares the widget tree. The fixture builds a
// dock root and a main window widget, publishes both through the globals that SaveDockPage() and
// LoadDockPage() work on, and selects room 3, whose page is page_3.xml in a temporary user folder.
// Docked windows hang under the root, floating ones under the main widget. After a load the tests
// call DestroyDeadWidgets() before they look at the tree.
class DockLayout : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        dir = testing_support::MakeTempDir("quil_dock_");
        // Must come before any save or load, so that pages land in the temporary folder and not in
        // the real user data.
        app::SetUserDataFolderForTesting(dir.c_str());
        root_ = new DockSpace;
        root_->Width = 1000;
        root_->Height = 800;
        ui::AddTopLevelWidget(root_);
        ui::DockRoot() = root_;
        main_ = new BaseWidget;
        main_->Width = 1000;
        main_->Height = 800;
        ui::AddTopLevelWidget(main_);
        ui::MainWindowWidget() = main_;
        ui::SetCurrentRoomIndex(3);
    }
    void TearDown() override {
        ui::SetCurrentRoomIndex(0);
        // The tests' loads set this one, not SetUp, but it is cleared with the others so that no
        // global leads to this test's widgets once the base fixture has torn down.
        ui::CentralDockSpace() = nullptr;
        ui::DockRoot() = nullptr;
        ui::MainWindowWidget() = nullptr;
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(dir);
        KitFixture::TearDown();
    }
    // Builds a header with one named tab per panel and hangs it under the area. The front tab is
    // chosen by name, so front should be one of the panels.
    static DockableHeader* Header(BaseWidget* area, std::initializer_list<const char*> panels, const char* front,
                                  float w, float h) {
        auto* header = new DockableHeader;
        header->Width = w;
        header->Height = h;
        header->ActiveTab = front;
        for (const char* p : panels) header->AddChild(new FrameWidget)->Name = p;
        area->AddChild(header);
        return header;
    }
    std::string dir;
    DockSpace* root_ = nullptr;
    BaseWidget* main_ = nullptr;
};

// The page is a row of 300 + 700 = 1000 wide, and its left area a column of 500 + 300 = 800 high,
// matching the root's size.
TEST_F(DockLayout, APageReadBackKeepsItsTree) {
    root_->Orientation = 1;
    auto* left = static_cast<DockSpace*>(root_->AddChild(new DockSpace));
    left->Orientation = 0;
    left->Width = 300;
    left->Height = 800;
    Header(left, {"Layers", "Blending"}, "Blending", 300, 500);
    Header(left, {"Tools"}, "Tools", 300, 300);
    auto* view = root_->AddChild(new DockSpace);
    view->Width = 700;
    view->Height = 800;
    ui::SaveDockPage();
    ASSERT_TRUE(testing_support::PathExists(dir + "/Temp/page_3.xml"));

    // A second "Tools" floating about is destroyed; "Layers" is there no more
    // and gets a placeholder.
    auto* stray = main_->AddChild(new FrameWidget);
    stray->Name = "Tools";
    DockableHeader* first = static_cast<DockableHeader*>(left->Children[0]);
    // Index 0 is "Layers", the first name given. Its slot is erased right after the delete, before
    // the load can walk over a dangling pointer.
    delete first->Children[0];
    first->Children.erase(first->Children.begin());

    ui::LoadDockPage();
    ui::DestroyDeadWidgets();
    EXPECT_TRUE(ui::PageLayoutLoaded(3));
    EXPECT_TRUE(testing_support::PathExists(dir + "/Temp/Prev/page_3.xml"));
    ASSERT_EQ(root_->Children.size(), 2u);
    // The tree is walked afresh from the root; pointers taken before the load, such as left, may
    // no longer be valid.
    auto* area = dynamic_cast<DockSpace*>(root_->Children[0]);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(root_->Orientation, 1);
    EXPECT_FLOAT_EQ(area->Width, 300);
    ASSERT_EQ(area->Children.size(), 2u);
    auto* top = dynamic_cast<DockableHeader*>(area->Children[0]);
    auto* bottom = dynamic_cast<DockableHeader*>(area->Children[1]);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->ActiveTab, "Blending");
    EXPECT_FLOAT_EQ(top->Height, 500);
    // At least two, because a header may hold unnamed children besides its tabs; the loop below
    // skips those.
    ASSERT_EQ(top->Children.size() >= 2, true);
    std::vector<std::string> names;
    for (BaseWidget* c : top->Children)
        if (!c->Name.empty()) names.push_back(c->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Layers", "Blending"}));
    int tools = 0;
    // Adds 1 per match, so a total of 1 means the docked and the stray "Tools" did not both
    // survive.
    for (BaseWidget* c : bottom->Children) tools += c->Name == "Tools";
    EXPECT_EQ(tools, 1);
    EXPECT_EQ(ui::CentralDockSpace(), root_->Children[1]);  // the area without windows holds the view
}

// The temporary folder is new, so page_3.xml does not exist and the load falls back to the default
// page.
TEST_F(DockLayout, NoStoredPageIsOneViewAreaAndPutsAwayTheWindows) {
    // A docked window and a floating one that another room left open.
    Header(root_, {"Tools"}, "Tools", 300, 300);
    DockableHeader* floating = Header(main_, {"Other"}, "Other", 200, 200);
    // Shown on purpose, so that finding it hidden afterwards is the load's doing.
    floating->State |= ui::kStateVisible;
    const int generation = ui::PageLayoutGeneration();
    ui::LoadDockPage();
    ui::DestroyDeadWidgets();
    EXPECT_TRUE(ui::PageLayoutLoaded(3));
    EXPECT_EQ(ui::PageLayoutGeneration(), generation + 1);
    // The page is the view's area alone.
    ASSERT_EQ(root_->Children.size(), 1u);
    EXPECT_NE(dynamic_cast<DockSpace*>(root_->Children[0]), nullptr);
    EXPECT_TRUE(root_->Children[0]->Children.empty());
    EXPECT_EQ(ui::CentralDockSpace(), root_->Children[0]);
    // Both windows wait, hidden, among the floating ones.
    for (const char* name : {"Tools", "Other"}) {
        // Searches two levels down, header and then panel, and skips headers marked dead. Null
        // afterwards means the window was lost.
        BaseWidget* panel = nullptr;
        for (BaseWidget* c : main_->Children)
            if (!c->Dead)
                for (BaseWidget* p : c->Children)
                    if (p->Name == name) panel = p;
        ASSERT_NE(panel, nullptr) << name;
        // Asks the header around the panel, as hiding that hides the window.
        EXPECT_FALSE(panel->GetParentWidget()->IsVisible()) << name;
    }
    ui::SetCurrentRoomIndex(-1);  // no page: nothing read or written
    ui::SaveDockPage();
    EXPECT_FALSE(testing_support::PathExists(dir + "/Temp/page_-1.xml"));
}

}  // namespace
