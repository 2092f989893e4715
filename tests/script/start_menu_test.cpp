#include "script/start_menu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "script/commands.h"
#include "script/script_engine.h"
#include "comms/render/lifetime.h"
#include "ui/menus/interface.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/script/script_fixture.h"
#include "ui/options/draw2d.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/volume.h"

namespace {

using testing_support::PutFile;
using testing_support::ReadFile;

class StartMenu : public script_testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        script::StartMenuHistory().clear();
    }
    void TearDown() override {
        ui::ClearTopLevelWidgets();
        ui::InterfaceRoot() = nullptr;
        ui::HintRoot() = nullptr;
        paint::ResetToolRegistryForTests();
        voxel::CurrentVolume = nullptr;
        ScriptTest::TearDown();
    }
    ui::BaseWidget* Menu() { return ui::InterfaceRoot()->FindChild("STARTMENU", false); }
};

// An item with n children, laid out in a w x h content area.
std::vector<ui::BaseWidget*> Layout(script::mitem& item, int n, float w, float h,
                                    const std::vector<int>& heights = {}) {
    for (int i = 0; i < n; ++i) {
        auto* c = new script::mitem;
        if (size_t(i) < heights.size()) c->Height = heights[size_t(i)];
        item.Items.Add(c);
    }
    auto* widget = new ui::FrameWidget;
    script::BuildItemWidgets(&item, widget);
    const float area[4] = {0, 0, w, h};
    script::LayoutItems(&item, widget, area, 0);
    std::vector<ui::BaseWidget*> out;
    for (int i = 0; i < n; ++i) out.push_back(item.Items[i]->ItemWidget);
    ui::AddTopLevelWidget(widget);
    return out;
}

std::set<float> Rows(const std::vector<ui::BaseWidget*>& ws) {
    std::set<float> ys;
    for (ui::BaseWidget* w : ws) ys.insert(w->Y);
    return ys;
}

TEST_F(StartMenu, GridLayoutInTwoKindsOfGrid) {
    script::mitem three;
    three.Columns = 3;
    const std::vector<ui::BaseWidget*> a = Layout(three, 7, 300, 90);
    EXPECT_EQ(Rows(a).size(), 3u);
    EXPECT_FLOAT_EQ(a[0]->Width, 100);
    EXPECT_FLOAT_EQ(a[0]->Height, 30);
    EXPECT_FLOAT_EQ(a[4]->X, 100);

    script::mitem square;
    square.Columns = -2;  // two rows of square cells
    const std::vector<ui::BaseWidget*> b = Layout(square, 5, 300, 400);
    EXPECT_EQ(Rows(b).size(), 2u);
    EXPECT_FLOAT_EQ(b[0]->Width, 100);
    EXPECT_FLOAT_EQ(b[0]->Height, 100);
    EXPECT_FLOAT_EQ(b[3]->Y, 100);

    // A fixed row keeps its height, the others share the rest.
    script::mitem fixed;
    fixed.Columns = 1;
    const std::vector<ui::BaseWidget*> c = Layout(fixed, 3, 100, 240, {0, 40, 0});
    EXPECT_FLOAT_EQ(c[1]->Height, 40);
    EXPECT_FLOAT_EQ(c[0]->Height, 100);
    EXPECT_FLOAT_EQ(c[2]->Y, 140);

    // No columns: the first child alone at its own size, nothing divided.
    script::mitem none;
    none.Columns = 0;
    script::mitem* only = new script::mitem;
    only->Width = 70;
    only->Height = 20;
    none.Items.Add(only);
    const std::vector<ui::BaseWidget*> d = Layout(none, 1, 300, 300);
    EXPECT_FLOAT_EQ(d[0]->Width, 70);
    EXPECT_FLOAT_EQ(d[0]->Height, 20);
}

TEST_F(StartMenu, SwitchesFileRoundTripAndDistrust) {
    for (int i = 0; i < 16; ++i) {
        script::StartMenuBools[i] = uint8_t(i % 3 == 0);
        script::StartMenuBoolsSet[i] = uint8_t(i % 2);
    }
    script::SaveStartMenuBools();
    const std::string path = root + "/Temp/uibools.dat";
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x10\0\0\0", 4));
    EXPECT_EQ(bytes[4 + 3], 1);
    EXPECT_EQ(bytes[20 + 1], 1);
    for (int i = 0; i < 16; ++i) script::StartMenuBools[i] = script::StartMenuBoolsSet[i] = 0;
    script::LoadStartMenuBools();
    EXPECT_EQ(script::StartMenuBools[3], 1);
    EXPECT_EQ(script::StartMenuBoolsSet[1], 1);
    EXPECT_EQ(script::StartMenuBoolsSet[2], 0);

    // A count larger than the file holds leaves the switches alone.
    PutFile(root, "Temp/uibools.dat", std::string("\xff\xff\xff\x7f\x01\x01", 6));
    script::StartMenuBools[5] = 0;
    script::LoadStartMenuBools();
    EXPECT_EQ(script::StartMenuBools[5], 0);
    EXPECT_EQ(script::StartMenuBools[3], 1);
    // A shorter list than 16 is read as far as it goes.
    PutFile(root, "Temp/uibools.dat", std::string("\x02\0\0\0\x01\x00\x01\x01", 8));
    script::LoadStartMenuBools();
    EXPECT_EQ(script::StartMenuBools[0], 1);
    EXPECT_EQ(script::StartMenuBools[1], 0);
    EXPECT_EQ(script::StartMenuBools[3], 1);  // beyond the stored count: kept
}

TEST_F(StartMenu, BackTwoFromFourPages) {
    for (int i = 1; i <= 4; ++i)
        PutFile(root, "p" + std::to_string(i) + ".xml",
                "<mitem><Width>100</Width><Height>60</Height><Items><mitem><Text>P" + std::to_string(i) +
                    "</Text></mitem></Items></mitem>");
    for (int i = 1; i <= 4; ++i) script::OpenStartMenuPage((root + "/p" + std::to_string(i) + ".xml").c_str());
    ASSERT_EQ(script::StartMenuHistory().size(), 4u);
    script::StartMenuBack(2);
    EXPECT_EQ(script::StartMenuHistory(),
              (std::vector<std::string>{root + "/p1.xml", root + "/p2.xml"}));
    EXPECT_EQ(script::StartMenuPageToReopen(), root + "/p2.xml");
    EXPECT_NE(script::FindWidgetByName("$START_MENU_P2"), nullptr);
    script::StartMenuBack(5);  // beyond the history: nothing
    EXPECT_EQ(script::StartMenuHistory().size(), 2u);
}

TEST_F(StartMenu, FavouriteButtonAndItsPage) {
    PutFile(root, "StartMenu/other.xml",
            "<mitem><Width>100</Width><Height>60</Height><Items><mitem><Text>O</Text></mitem></Items></mitem>");
    script::OpenStartMenuPage("StartMenu/other.xml");
    ui::BaseWidget* menu = Menu();
    ASSERT_NE(menu, nullptr);
    ui::BaseWidget* favourite = nullptr;
    for (ui::BaseWidget* c : menu->Children)
        if (c->AuxText == "StartMenu/other.xml") favourite = c;
    ASSERT_NE(favourite, nullptr);
    favourite->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(ReadFile(root + "/StartMenu/favorite.txt"), "StartMenu/other.xml");
    EXPECT_TRUE(script::SamePath("StartMenu\\OTHER.xml", "startmenu/other.xml"));
    EXPECT_FALSE(script::SamePath("StartMenu/other.xm", "StartMenu/other.xml"));

    // The favourite opens in place of the root page; a missing one shows nothing.
    ui::ClearTopLevelWidgets();
    const float rect[4] = {0, 0, 1000, 800};
    ui::InterfaceRoot() = nullptr;
    ui::HintRoot() = nullptr;
    ui::CreateWidgetRoots(rect);
    script::ShowStartMenu();
    EXPECT_NE(script::FindWidgetByName("$START_MENU_O"), nullptr);
    PutFile(root, "StartMenu/favorite.txt", "StartMenu/gone.xml");
    ui::InterfaceRoot()->FindChild("STARTMENU", false)->MarkDead();
    ui::DestroyDeadWidgets();
    script::ShowStartMenu();
    EXPECT_EQ(Menu(), nullptr);
}

TEST_F(StartMenu, SubItemsComeFromTheFolderSorted) {
    PutFile(root, "sub/b.xml", "<mitem><Text>B</Text></mitem>");
    PutFile(root, "sub/a.xml", "<mitem><Text>A</Text><SubItemsFolder>" + root + "/deeper</SubItemsFolder></mitem>");
    PutFile(root, "deeper/c.xml", "<mitem><Text>C</Text></mitem>");
    PutFile(root, "sub/notes.txt", "not a page");
    script::mitem item;
    item.SubItemsFolder.Set((root + "/sub").c_str());
    script::LoadSubItems(&item);
    ASSERT_EQ(item.Items.Count(), 2);
    EXPECT_STREQ(item.Items[0]->Text.c_str(), "A");
    EXPECT_STREQ(item.Items[1]->Text.c_str(), "B");
    ASSERT_EQ(item.Items[0]->Items.Count(), 1);  // the appended ones load theirs too
    EXPECT_STREQ(item.Items[0]->Items[0]->Text.c_str(), "C");
}

TEST_F(StartMenu, BrokenPagesShowNothing) {
    for (const char* text : {"", "<mitem>", "<mitem><Items></Items></mitem>", "\x01\x02garbage<<<"}) {
        PutFile(root, "bad.xml", text);
        script::OpenStartMenuPage((root + "/bad.xml").c_str());
        EXPECT_EQ(Menu(), nullptr) << text;
    }
    script::OpenStartMenuPage((root + "/missing.xml").c_str());
    EXPECT_EQ(Menu(), nullptr);
}

// The page that ships with the program opens on a fresh user folder, and its
// voxel tile starts a sphere.
class RecordingVoxelTool : public paint::BasicTool {
public:
    bool active = false;
    int activations = 0;
    bool IsActive() override { return active; }
    void OnActivate() override {
        active = true;
        ++activations;
    }
};

TEST_F(StartMenu, TheShippedRootPageStartsAVoxelSphere) {
    PutFile(root, "StartMenu/StartMenu.xml", ReadFile(QUIL_SOURCE_ROOT "data/StartMenu/StartMenu.xml"));
    script::mitem* page = script::LoadStartMenuPage((root + "/StartMenu/StartMenu.xml").c_str());
    ASSERT_NE(page, nullptr);
    EXPECT_GT(page->Items.Count(), 0);
    delete page;

    RecordingVoxelTool vox;
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&vox, "VOX_SCULPT_TOOL");
    script::ShowStartMenu();
    ASSERT_NE(Menu(), nullptr);
    ui::BaseWidget* tile = nullptr;
    for (const char* name : {"$START_MENU_VOX_SCULPT_TOOL"}) tile = script::FindWidgetByName(name);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->AuxText, "vox:sphere:40;");
    const int before = voxel::VolumeList.Count();
    tile->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(Menu() ? Menu()->Dead : 1, 1);  // closed
    EXPECT_EQ(vox.activations, 1);
    ASSERT_EQ(voxel::VolumeList.Count(), before + 1);
    ASSERT_NE(voxel::CurrentVolume, nullptr);
    EXPECT_NE(voxel::CurrentVolume->FindCell(0, 0, 0), nullptr);
}

// A tile that opens nothing (here the last scene, with none yet) leaves no
// empty view behind: the start menu is there again. A command that showed
// a page of its own keeps that page.
TEST_F(StartMenu, ATileThatOpensNothingBringsTheMenuBack) {
    PutFile(root, "StartMenu/StartMenu.xml", ReadFile(QUIL_SOURCE_ROOT "data/StartMenu/StartMenu.xml"));
    PutFile(root, "StartMenu/Other.xml", "<mitem><Items><mitem><Text>A</Text><Command>ppp:</Command></mitem>"
                                         "</Items></mitem>");
    script::ShowStartMenu();
    ui::BaseWidget* tile = script::FindWidgetByName("$START_MENU_Start_RECENT");
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->AuxText, "recentqx:");
    ui::BaseWidget* first = Menu();
    tile->SendEvent(ui::kEventLeftDown);
    ASSERT_NE(Menu(), nullptr);
    EXPECT_NE(Menu(), first);  // a new window: the old one closed
    EXPECT_FALSE(Menu()->Dead);

    script::InterpretCommandText("open:" + root + "/StartMenu/Other.xml;");
    ASSERT_NE(Menu(), nullptr);
    EXPECT_NE(script::FindWidgetByName("$START_MENU_A"), nullptr);
}

TEST_F(StartMenu, AWindowWithoutAlignmentIsCentredAgainWhenTheWorkAreaChanges) {
    // The work area is the view of the current camera (no dock space here).
    render_testing::RecordingRenderer renderer;
    comms::cViewer camera;
    auto view = [&](float w, float h) {
        const float v[4] = {0, 0, w, h};
        std::copy(v, v + 4, camera.params.viewport);
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
        float work[4];
        ASSERT_TRUE(ui::SetupVPTM(work));
    };
    ui::FrameWidget window;
    window.Width = 630;
    view(1200, 1000);
    script::AlignStartMenuWindow(&window, 0, 630, 270);
    window.Y = 600;  // where the big window's middle put it
    // Un-maximised: centred again, across and down, as it was built.
    view(800, 600);
    script::AlignStartMenuWindow(&window, 0, 630, 270);
    EXPECT_EQ(window.X, 85);
    EXPECT_EQ(window.Y, (600 - 270) / 2 - 10);
    // A frame without a change of the work area moves nothing (the user may
    // have dragged it).
    window.X = 7, window.Y = 20;
    script::AlignStartMenuWindow(&window, 0, 630, 270);
    EXPECT_EQ(window.X, 7);
    EXPECT_EQ(window.Y, 20);
    // The interface root laid out anew (the window's panels placed after the
    // menu opened): the menu is its child and goes back to the middle of the
    // same work area on screen.
    ui::FrameWidget root;
    ui::BaseWidget* kept = ui::InterfaceRoot();
    ui::InterfaceRoot() = &root;
    root.X = 160, root.Y = 62;
    script::AlignStartMenuWindow(&window, 0, 630, 270);
    EXPECT_EQ(window.X + root.X, 85);
    EXPECT_EQ(window.Y + root.Y, (600 - 270) / 2 - 10);
    ui::InterfaceRoot() = kept;
    script::AlignStartMenuWindow(&window, 0, 630, 270);
    comms::cRender::SetCurrentCamera(nullptr);
}

}  // namespace
