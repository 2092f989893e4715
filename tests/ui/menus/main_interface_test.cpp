#include "script/commands.h"
#include "ui/menus/main_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <functional>
#include <set>
#include <vector>

#include "paint/tools/basic_tool.h"
#include "paint/tools/colour_dependence.h"
#include "paint/tools/register_tools.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/options/hot_keys.h"
#include "scene/file/scene_files.h"
#include "script/start_menu.h"
#include "comms/core/mainloop.h"
#include "ui/options/option_values.h"
#include "comms/core/cio.h"
#include "tests/support/fake_programs.h"
#include "tests/support/temp_files.h"
#include "ui/panels/panel_builders.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/user_data_folder.h"
#include "ui/file_commands/command_files.h"
#include "tests/ui/kit_fixture.h"
#include "tests/support/modal_answers.h"
#include "ui/menus/interface.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/menus.h"
#include "ui/panels/navigation_bar.h"
#include "ui/menus/room_commands.h"
#include "ui/kit/docking.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/text_widgets.h"
#include "ui/panels/panels.h"
#include "ui/kit/slider.h"
#include "ui/options/app_options.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/length_units.h"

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
        ForgetMainInterface();
        // The program's tools that a test registered leave with it: later
        // suites choose their own.
        paint::ResetToolRegistryForTests();
        // A tab row built without rooms leaves none current.
        ui::SetCurrentRoomIndex(0);
        KitFixture::TearDown();
    }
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

// A floating dock window (the size a torn-off or page-split dock takes) is
// kept above the status line of a small window, as the dock space is.
TEST_F(MainInterface, AFloatingDockStaysAboveTheStatusLine) {
    float* client = app::Frame().clientRect;
    const std::vector<float> saved(client, client + 4);
    client[0] = client[1] = 0, client[2] = 1000, client[3] = 700;
    ui::BuildMainInterface();
    EXPECT_FLOAT_EQ(ui::MainDockSpace()->Height, 700 - 48 - 15);
    ui::DockableHeader* window = ui::FindOrCreateDockWindow("", true, 80, 80, 2000, 2000);
    ASSERT_NE(window, nullptr);
    window->State |= ui::kStateVisible;
    window->Width = 200, window->Height = 360;
    window->Floating = 1;
    window->FloatX = 700, window->FloatY = 385;
    DrawFrame();
    EXPECT_LE(window->ScreenY + window->Height, 700 - 15 + 1);
    EXPECT_GE(window->ScreenY, 0);
    std::copy(saved.begin(), saved.end(), client);
}

TEST_F(MainInterface, RoomTabsFollowTheRegistryAndRebuildOnlyOnAChange) {
    paint::RegisterAllTools();
    ui::BuildMainInterface();
    DrawFrame();
    ui::CreateTopMenu();
    BaseWidget* pages = Pages();
    ASSERT_NE(pages, nullptr);
    ASSERT_GT(paint::ToolCount(), 0);
    std::set<std::string> keys;
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::BasicTool* t = paint::ToolAt(i)) keys.insert(t->GetRoomName() ? t->GetRoomName() : "");
    EXPECT_EQ(ui::Rooms().size(), keys.size());
    int tabs = 0;
    for (BaseWidget* c : pages->Children)
        if (c->Y == 0 && c->Height == 18) ++tabs;
    EXPECT_EQ(tabs, int(keys.size()));
    // The row's ground: one pixel higher than the row, behind every tab.
    int ground = -1, firstTab = -1;
    for (int i = 0; i < int(pages->Children.size()); ++i) {
        const BaseWidget* c = pages->Children[size_t(i)];
        if (ground < 0 && c->GetWidgetTypeId() == ui::kTypePanelWidget) ground = i;
        if (firstTab < 0 && c->Y == 0 && c->Height == 18) firstTab = i;
    }
    ASSERT_GE(ground, 0);
    const BaseWidget* g = pages->Children[size_t(ground)];
    EXPECT_EQ(g->Y, -1);
    EXPECT_EQ(g->Height, 19);
    EXPECT_EQ(g->Width, ui::CentralDockSpace()->Width);
    EXPECT_EQ(g->Colour, pages->Colour);
    EXPECT_LT(ground, firstTab);
    ui::CreateTopMenu();
    EXPECT_EQ(Pages(), pages);
    // The pressure-by-colour mode shapes the bar too.
    paint::DependenceMode = 3;
    ui::CreateTopMenu();
    EXPECT_NE(Pages(), pages);
    pages = Pages();
    paint::DependenceMode = 0;
    ui::CreateTopMenu();
    EXPECT_NE(Pages(), pages);
    pages = Pages();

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

void AddText(const char* id, const char* text) {
    auto* item = new ui::TextItem;
    item->ID.Set(id);
    item->Text.Set(text);
    ui::CurrentTextTable().Add(item);
    ui::RebuildTextIndexes();
}

TEST_F(MainInterface, TheLinksMenuComesFromTheLanguageAndOpensOnlyWebAddresses) {
    ui::ResetTextTables();
    ui::LoadTextTables();
    AddText("@ADV_MENU1", "Links");
    AddText("@ADG_ITEM0", "Site one");
    AddText("@ADG_ITEM1", "Site two");
    AddText("@ADG_ITEM2", "Site three");
    AddText("@ADV_URL0", "file:///etc/passwd");
    AddText("@ADV_URL1", "https://exa mple.org/");
    AddText("@ADV_URL2", "https://example.org/three");
    ui::BuildMainInterface();
    ui::TextMenu* links = nullptr;
    for (BaseWidget* title : ui::MenuBarWidget()->Children)
        if (!title->Dead)
            if (auto* m = title->FindChild("$MENU_@ADV_MENU1", false)) links = static_cast<ui::TextMenu*>(m);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->CountVisibleItems(), 3);
    std::vector<BaseWidget*> items;
    for (BaseWidget* c : links->DropDown->Children)
        if (auto* t = dynamic_cast<ui::TextWidget*>(c); t && !t->Dead && t->Text.rfind("Site", 0) == 0)
            items.push_back(c);
    ASSERT_EQ(items.size(), 3u);
    {
        // Only the web address reaches the desktop's opener, as it stands.
        const std::string opened = testing_support::MakeTempDir("quil_links_");
        {
            testing_support::FakeDesktopOpener opener(opened);
            for (BaseWidget* item : items) item->SendEvent(ui::kEventLeftDown);
            const std::string record = testing_support::WaitForRecord(opener.Record());
            EXPECT_NE(record.find("https://example.org/three"), std::string::npos) << record;
            EXPECT_EQ(record.find("passwd"), std::string::npos) << record;
            EXPECT_EQ(record.find("exa mple"), std::string::npos) << record;
        }
        testing_support::RemoveTree(opened);
    }
    // Without the language's links: no menu.
    ui::ResetTextTables();
    DrawFrame();
    ui::BuildMenuBar();
    for (BaseWidget* title : ui::MenuBarWidget()->Children)
        if (!title->Dead) EXPECT_EQ(title->FindChild("$MENU_@ADV_MENU1", false), nullptr);
}

TEST_F(MainInterface, CustomizingShowsTheStopButtonAtTheRightEdge) {
    ui::BuildMainInterface();
    app::Frame().rebuildRequest = false;
    ui::ToggleCustomizeUi();
    EXPECT_TRUE(ui::CustomizingUi());
    EXPECT_TRUE(app::Frame().rebuildRequest);
    ui::BuildMenuBar();
    BaseWidget* stop = ui::MenuBarWidget()->FindChild("StopCustomizing", false);
    ASSERT_NE(stop, nullptr);
    DrawFrame();
    EXPECT_FLOAT_EQ(stop->ScreenX + stop->Width, 1000);
    EXPECT_FLOAT_EQ(stop->ScreenY, 0);
    ui::ToggleCustomizeUi();
    EXPECT_FALSE(ui::CustomizingUi());
}

// The navigator is a dock panel: built with the interface but shown only
// where the room's layout has it, or once the Windows menu opens it.
TEST_F(MainInterface, TheNavigatorWaitsHiddenInItsDock) {
    ui::BuildMainInterface();
    DrawFrame();
    BaseWidget* nav = ui::PanelByNumber(0);
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->Name, "NAVIGATOR");
    auto shown = [](const BaseWidget* w) {
        for (; w; w = w->GetParentWidget())
            if (!w->IsVisible()) return false;
        return true;
    };
    ASSERT_NE(nav->GetParentWidget(), nullptr);
    EXPECT_EQ(nav->GetParentWidget()->GetWidgetTypeId(), ui::kTypeDockableHeader);
    EXPECT_FALSE(shown(nav));
    ui::ShowPanelByNumber(0);
    EXPECT_TRUE(shown(nav));
}

// The navigation bar's icons are full under the pointer and dimmed
// otherwise; the projection icon shows the orthographic cell while the view
// is orthographic, and a press switches it.
TEST_F(MainInterface, TheNavigationIconsFollowThePointerAndTheProjection) {
    ui::BuildMainInterface();
    DrawFrame();
    ui::CreateTopMenu();
    std::function<ui::DrawTexRect*(BaseWidget*, const std::string&)> find =
        [&](BaseWidget* w, const std::string& hint) -> ui::DrawTexRect* {
        if (!w || w->Dead) return nullptr;
        if (auto* d = dynamic_cast<ui::DrawTexRect*>(w); d && d->Hint == hint) return d;
        for (BaseWidget* c : w->Children)
            if (ui::DrawTexRect* f = find(c, hint)) return f;
        return nullptr;
    };
    ui::DrawTexRect* move = find(ui::InterfaceRoot(), ui::GetLocalizedText("NAVY_MOVE_HINT"));
    ui::DrawTexRect* ortho = find(ui::InterfaceRoot(), ui::GetLocalizedText("VIEW_ORTHO_HINT"));
    ASSERT_NE(move, nullptr);
    ASSERT_NE(ortho, nullptr);
    move->State |= ui::kStateHovered;
    move->SendEvent(ui::kEventPaint);
    EXPECT_EQ(move->Colour, ui::NavigationIconColour);
    move->State &= uint8_t(~ui::kStateHovered);
    move->SendEvent(ui::kEventPaint);
    EXPECT_EQ(move->Colour, ui::NavigationIconColour & 0xA0FFFFFFu);

    const bool saved = ui::OrthographicView;
    auto cellUv = [&](int cell) {
        ui::DrawTexRect reference;
        reference.SetIcon(ui::GetNavigationIcons(), cell, 4, 4);
        return std::vector<float>(reference.Uv, reference.Uv + 4);
    };
    for (bool orthographic : {true, false}) {
        SCOPED_TRACE(orthographic);
        ui::OrthographicView = orthographic;
        ortho->SendEvent(ui::kEventPaint);
        EXPECT_EQ(std::vector<float>(ortho->Uv, ortho->Uv + 4), cellUv(orthographic ? 11 : 7));
    }
    ortho->SendEvent(ui::kEventLeftDown);
    EXPECT_TRUE(ui::OrthographicView);
    ortho->SendEvent(ui::kEventPaint);
    EXPECT_EQ(std::vector<float>(ortho->Uv, ortho->Uv + 4), cellUv(11));
    ui::OrthographicView = saved;
}

// A timed hint shows for its whole time, long ones too, and is gone a
// second later (that last second it fades).
TEST_F(MainInterface, ATimedHintShowsForItsTime) {
    ui::BuildMainInterface();
    BaseWidget* box = ui::MainPanelRoot()->FindChild("MessageBox", false);
    ASSERT_NE(box, nullptr);
    for (const int ms : {1000, 6000}) {
        SCOPED_TRACE(ms);
        const uint32_t start = kit_testing::g_now;
        ui::ShowTimedHint("Done", ms);
        for (const uint32_t at : {0u, uint32_t(ms) / 2, uint32_t(ms) - 100}) {
            kit_testing::g_now = start + at;
            DrawFrame();
            EXPECT_TRUE(box->IsVisible()) << at;
        }
        kit_testing::g_now = start + uint32_t(ms) + 1000;
        DrawFrame();
        EXPECT_FALSE(box->IsVisible());
        kit_testing::g_now += 5000;
    }
}

// The hint shows at the top of the viewport, below the menu bar, the tool
// bars and the room tabs, which draw over whatever lies under them: placed
// at the top of the window its text was hidden under the tool bar.
TEST_F(MainInterface, ATimedHintShowsBelowTheBarsAndTabs) {
    ui::BuildMainInterface();
    DrawFrame();
    ui::CreateTopMenu();
    DrawFrame();
    BaseWidget* box = ui::MainPanelRoot()->FindChild("MessageBox", false);
    ASSERT_NE(box, nullptr);
    ui::ShowTimedHint("Done", 3000);
    DrawFrame();
    ASSERT_TRUE(box->IsVisible());
    const BaseWidget* tabs = ui::InterfaceRoot()->FindChild("PAGES", false);
    ASSERT_NE(tabs, nullptr);
    // The menu bar and the tool bar fill the window's top 48 pixels; the tabs
    // lie below them.
    EXPECT_GE(tabs->ScreenY, 48.0f);
    EXPECT_GE(box->ScreenY, tabs->ScreenY + tabs->Height) << box->ScreenY;
    EXPECT_LT(box->ScreenY, tabs->ScreenY + tabs->Height + 40);
}

// In its last second the hint fades, its text together with its ground:
// full until two seconds after the posted time, then 255 less a 255th a
// millisecond.
TEST_F(MainInterface, ATimedHintFadesItsTextWithItsGround) {
    ui::BuildMainInterface();
    auto* box = dynamic_cast<ui::FrameWidget*>(ui::MainPanelRoot()->FindChild("MessageBox", false));
    ASSERT_NE(box, nullptr);
    const uint32_t ground = ui::opt::InterfaceColor1, font = ui::opt::FontColor1;
    ui::opt::InterfaceColor1 = 0xFF203040u, ui::opt::FontColor1 = 0xFFE0C0A0u;
    const uint32_t start = kit_testing::g_now;
    ui::ShowTimedHint("Done", 1000);  // posted a second back: fades from 1000 ms on
    const struct {
        uint32_t at, alpha;
    } cases[] = {{500, 255}, {1000, 255}, {1500, 128}, {1996, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        kit_testing::g_now = start + c.at;
        DrawFrame();
        EXPECT_TRUE(box->IsVisible());
        EXPECT_EQ(box->Colour, 0x203040u | c.alpha << 24);
        EXPECT_EQ(box->TextColour, 0xE0C0A0u | c.alpha << 24);
    }
    kit_testing::g_now = start + 7000;
    DrawFrame();
    ui::opt::InterfaceColor1 = ground, ui::opt::FontColor1 = font;
}

TEST_F(MainInterface, AModelStampPanelOutsideTheDocksJoinsThePensWindow) {
    ui::BuildMainInterface();
    BaseWidget* pen = ui::MainPanelRoot()->FindChild("Pen", true);
    if (!pen) pen = ui::DockRoot()->FindChild("Pen", true);
    ASSERT_NE(pen, nullptr);
    BaseWidget* pens = ui::FindDockableHeader(pen->GetParentWidget());
    ASSERT_NE(pens, nullptr);
    BaseWidget* models = ui::CreateModelsPanel(0, false);
    ASSERT_NE(models, nullptr);
    // Torn off into a floating window of its own, outside the dock spaces.
    ui::DockableHeader* other = ui::FindOrCreateDockWindow("ELSEWHERE", true, 40, 50, 3000, 3000);
    ASSERT_NE(other, nullptr);
    models->RemoveFromParent();
    other->AddChild(models);
    ASSERT_FALSE(models->IsInDockSpace());
    ASSERT_NE(ui::FindDockableHeader(models->GetParentWidget()), pens);
    // The voxel tool asks for it again: it is a tab of the pens' window,
    // the shown one, with the panel colour and frame style -3.
    ASSERT_EQ(ui::CreateModelsPanel(0, true), models);
    EXPECT_EQ(ui::FindDockableHeader(models->GetParentWidget()), pens);
    EXPECT_EQ(static_cast<ui::DockableHeader*>(pens)->ActiveTab, "Models");
    EXPECT_TRUE(other->Dead) << "the emptied window goes";
    auto* frame = static_cast<ui::FrameWidget*>(models);
    EXPECT_EQ(frame->Surface, -3);
    EXPECT_EQ(frame->Colour, ui::opt::InterfaceColor1);
}

TEST_F(MainInterface, PanelNumbersReachTheirPanels) {
    ui::BuildMainInterface();
    EXPECT_EQ(ui::PanelByNumber(21), ui::MainPanelRoot()->FindChild("QuickPanel", false));
    for (int code = 0; code < ui::kPanelNumbers; ++code) {
        if (code == 3 || code == 23) continue;  // commands of their own
        SCOPED_TRACE(code);
        auto* panel = new ui::FrameWidget;
        panel->Width = panel->Height = 50;
        panel->State &= uint8_t(~ui::kStateVisible);
        ui::MainPanelRoot()->AddChild(panel);
        ui::SetPanelByNumber(code, panel);
        ui::ShowPanelByNumber(code);
        EXPECT_TRUE(panel->IsVisible());
        panel->MarkDead();
        EXPECT_EQ(ui::PanelByNumber(code), nullptr);
        ui::ShowPanelByNumber(code);  // a missing panel: nothing
    }
    ui::ShowPanelByNumber(-1);
    ui::ShowPanelByNumber(ui::kPanelNumbers);
}

TEST_F(MainInterface, LayerSymmetryAsksForTheSymmetryFirst) {
    testing_support::ModalAnswers answers({2});
    const int layer = scene::AppScene.CurrentLayerId;
    EXPECT_FALSE(ui::LayerSymmetryCommand(-1, 1));
    if (layer != 0) EXPECT_EQ(answers.asked, (std::vector<std::string>{"SETUP_TOP_SYMM|TOP_SYMM_MISS"}));
    EXPECT_EQ(scene::AppScene.CurrentLayerId, layer);
    answers.asked.clear();
    EXPECT_FALSE(ui::LayerSymmetryCommand(0, 1));
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(MainInterface, ThePagesFileFiltersTheTabsWithoutGaps) {
    paint::RegisterAllTools();
    const std::string saved = comms::cIO::GetProgramFolder().text;
    const std::string program = testing_support::MakeTempDir("quil_pages_");
    comms::cIO::DefaultSource()->SetFolder(program.c_str());
    ui::BuildMainInterface();
    DrawFrame();
    ui::CollectRooms();
    const int voxels = ui::FindRoomIndex("Voxels");
    ASSERT_GT(voxels, 0);
    auto tabs = [] {
        std::vector<std::pair<float, std::string>> out;
        for (BaseWidget* c : Pages()->Children)
            if (c->Y == 0 && c->Height == 18) out.emplace_back(c->X, static_cast<ui::TextWidget*>(c)->Text);
        std::sort(out.begin(), out.end());
        return out;
    };
    testing_support::PutFile(program, "Pages.txt", "Voxels");
    ui::ForgetAllowedPages();
    ui::TopBarHash() = -1;
    ui::CreateTopMenu();
    auto shown = tabs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].first, 0);
    EXPECT_EQ(ui::CurrentRoom(), voxels);

    // A file that names no room shows them all.
    testing_support::PutFile(program, "Pages.txt", "Nothing, here");
    ui::ForgetAllowedPages();
    ui::TopBarHash() = -1;
    ui::CreateTopMenu();
    EXPECT_EQ(tabs().size(), ui::Rooms().size());
    EXPECT_EQ(ui::CurrentRoom(), voxels);
    ui::SetCurrentRoomIndex(0);
    ui::ForgetAllowedPages();
    comms::cIO::DefaultSource()->SetFolder(saved.c_str());
    testing_support::RemoveTree(program);
}

// The tools column under the tab row anchors the tools panel's layout: the
// icons must fit the column's height (the dock space's less 15), not the
// whole view's, and a short column takes the two-column grid.
TEST_F(MainInterface, TheToolsColumnFitsTheIconsToItsOwnHeight) {
    std::vector<std::unique_ptr<paint_testing::FakeTool>> tools;
    for (int i = 0; i < 10; ++i) {
        tools.push_back(std::make_unique<paint_testing::FakeTool>());
        paint::RegisterTool(tools.back().get(), ("ColumnTool" + std::to_string(i)).c_str());
    }
    ui::BuildMainInterface();
    DrawFrame();
    ASSERT_GE(ui::GetViewRect().height, 800 - 48);
    const struct {
        float dockHeight;
        int columns;
        float width;
    } cases[] = {{400, 2, 64}, {780, 1, 38}};  // 10 icons and 5 rows more in 385 - 30: 23 pixels each
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dockHeight);
        ui::CentralDockSpace()->Height = c.dockHeight;
        ui::CreateTopMenu();
        BaseWidget* pages = Pages();
        ASSERT_NE(pages, nullptr);
        BaseWidget* column = pages->FindChild("ToolsColumn", false);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->Height, c.dockHeight - 15);
        EXPECT_EQ(ui::ToolPanel().columns, c.columns);
        EXPECT_EQ(column->Width, c.width);
    }
    paint::ResetToolRegistryForTests();
}

TEST_F(MainInterface, TheNavigationBarEndsTheTabRow) {
    ui::BuildMainInterface();
    DrawFrame();
    ui::CreateTopMenu();
    BaseWidget* pages = Pages();
    ASSERT_NE(pages, nullptr);
    int icons = 0;
    ui::ComboBox* views = nullptr;
    for (BaseWidget* c : pages->Children) {
        if (c->GetWidgetTypeId() == ui::kTypeDrawTexRect && c->Width == 22) ++icons;
        if (c->GetWidgetTypeId() == ui::kTypeComboBox) views = static_cast<ui::ComboBox*>(c);
    }
    EXPECT_EQ(icons, 11);
    ASSERT_NE(views, nullptr);
    EXPECT_FLOAT_EQ(views->X + views->Width, pages->Width - 1);
    EXPECT_NE(script::FindWidgetByName("$NAVIFRAME"), nullptr);
    EXPECT_NE(script::FindWidgetByName("$NAVIFRAME2"), nullptr);
    // The default keys of the views, the camera presets and the second frame.
    struct Key {
        const char* command;
        int code;
        bool shift, ctrl;
    };
    for (const Key& k : {Key{"VIEW_FRONT", 98, false, false}, Key{"VIEW_BOTTOM", 97, false, false},
                         Key{"VIEW_TOP", 103, false, false}, Key{"NEXT_CAM_PRESET", 39, false, true},
                         Key{"DEL_CAM_PRESET", 40, false, true}, Key{"NAVIFRAME2", 'Z', true, false}}) {
        const ui::OneHotKey* key = ui::FindHotKey(k.command);
        ASSERT_NE(key, nullptr) << k.command;
        EXPECT_EQ(key->Code, k.code) << k.command;
        EXPECT_EQ(bool(key->Shift), k.shift) << k.command;
        EXPECT_EQ(bool(key->Ctrl), k.ctrl) << k.command;
        EXPECT_FALSE(bool(key->Alt)) << k.command;
    }
    // A view item runs its command and closes the list.
    BaseWidget* front = views->DropDown->FindChild("$VIEW_FRONT", false);
    ASSERT_NE(front, nullptr);
    views->Open(ui::TextMenu::kOpenByClick);
    EXPECT_TRUE(views->IsOpen());
    front->SendEvent(ui::kEventLeftDown);
    EXPECT_FALSE(views->IsOpen());
}

}  // namespace

namespace {

// The start menu greets an empty scene only: a model that arrived (the
// command line's, say) closes it at the next rebuild, and one still waiting
// on the command line keeps it from opening at all.
TEST_F(MainInterface, TheStartMenuGreetsOnlyAnEmptyScene) {
    // The pages come from the program folder: a folder of the test's own.
    const std::string root = testing_support::MakeTempDir("quil_pages_");
    const std::string savedFolder = comms::cIO::GetProgramFolder().text, savedWrite = comms::cIO::GetWriteFolder().text;
    comms::cIO::DefaultSource()->SetFolder(root.c_str());
    comms::cIO::SetWriteFolder("");
    testing_support::PutFile(root, "StartMenu/StartMenu.xml",
                             "<mitem><Columns>1</Columns><Width>300</Width><Height>140</Height><Text>StartMenu</Text>"
                             "<Items><mitem><Command>vox:sphere:40;</Command><Text>VOX_SCULPT_TOOL</Text></mitem>"
                             "</Items></mitem>");
    const bool savedThumbs = ui::opt::ShowThumbs;
    const int savedCountdown = scene::CommandLineCountdown();
    ui::opt::ShowThumbs = true;
    auto startMenu = [] {
        BaseWidget* w = ui::InterfaceRoot()->FindChild("STARTMENU", false);
        return w && !w->Dead;
    };
    scene::AppScene.Clear(false);
    scene::CommandLineCountdown() = 0;
    ui::BuildMainInterface();
    EXPECT_TRUE(startMenu());

    // The model is in: the rebuild it asks for closes the menu.
    scene::PaintScene& s = scene::AppScene;
    for (int i = 0; i < 3; ++i) s.AddVertex(float(i), float(i % 2), 0);
    for (int i = 0; i < 3; ++i) s.AddFaceCorner(0, s.AddCorner(scene::FaceCorner{uint32_t(i)}));
    ASSERT_GT(s.Faces.Count(), 0);
    DrawFrame();
    ui::BuildInterface();
    EXPECT_FALSE(startMenu());

    // A model named on the command line, not opened yet.
    scene::AppScene.Clear(false);
    DrawFrame();
    comms::SetCommandLineText("\"/models/head.obj\"");
    scene::CommandLineCountdown() = 4;
    ui::BuildInterface();
    EXPECT_FALSE(startMenu());
    // Switches alone name nothing to wait for.
    comms::SetCommandLineText("-mv");
    ui::BuildInterface();
    EXPECT_TRUE(startMenu());

    comms::SetCommandLineText("");
    scene::CommandLineCountdown() = savedCountdown;
    ui::opt::ShowThumbs = savedThumbs;
    script::CloseStartMenu();
    scene::AppScene.Clear(false);
    comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
    comms::cIO::SetWriteFolder(savedWrite.c_str());
    testing_support::RemoveTree(root);
}

}  // namespace

namespace {

// The quick panel's sliders edit the pen values: radius in the pen bar's
// units, the falloff or the focal shift by the pen bar's choice, depth,
// opacity and specular in percent; the icons of the last three flip their
// channel.
TEST_F(MainInterface, TheQuickPanelEditsThePenValues) {
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    const ui::opt::GeneralPenOptions savedPen = pen;
    const bool savedFalloff = ui::opt::ShowFalloff;
    const float savedMeasure = paint::GeneralPen::MeasureScale;
    paint::GeneralPen::MeasureScale = 2;
    for (bool falloff : {true, false}) {
        SCOPED_TRACE(falloff);
        // The build reads the option files again: the choice goes there.
        ui::opt::ShowFalloff = falloff;
        ui::Options().SaveAllOptions(false, true, true);
        ui::BuildMainInterface();
        BaseWidget* quick = ui::MainPanelRoot()->FindChild("QuickPanel", false);
        ASSERT_NE(quick, nullptr);
        std::vector<ui::SimpleSlider*> sliders;
        for (BaseWidget* c : quick->Children)
            if (!c->Dead && c->GetWidgetTypeId() == ui::kTypeSimpleSlider)
                sliders.push_back(static_cast<ui::SimpleSlider*>(c));
        ASSERT_EQ(sliders.size(), 5u);
        struct Row {
            const char* key;
            float* value;
            float minimum, maximum, scale;
        };
        const Row rows[] = {
            {"PEN_RADIUS", &pen.PenRadius, 0, 50, 2},
            falloff ? Row{"FALLOFF", &pen.Falloff, 0, 1, 1} : Row{"FOCAL_SHIFT", &pen.FocalShift, -1, 1, 1},
            {"PEN_DEPTH", &pen.DeepDegree, 0, 1, 100},
            {"PEN_MASK", &pen.ColorOpacity, 0, 2, 100},
            {"PEN_SPEC", &pen.SpecularDegree, 0, 1, 100},
        };
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(rows[i].key);
            const ui::SimpleSlider* s = sliders[size_t(i)];
            EXPECT_EQ(s->FloatTarget, rows[i].value);
            EXPECT_FLOAT_EQ(s->Minimum, rows[i].minimum);
            EXPECT_FLOAT_EQ(s->Maximum, rows[i].maximum);
            EXPECT_FLOAT_EQ(s->Scale, rows[i].scale);
            EXPECT_EQ(s->Label, ui::GetLocalizedText(rows[i].key));
            EXPECT_FLOAT_EQ(s->Y, 22.0f * float(i) + 4);
        }
        // The channel icons of rows 2 to 4: depth, colour, specular.
        std::vector<BaseWidget*> icons;
        for (BaseWidget* c : quick->Children)
            if (!c->Dead && c->GetWidgetTypeId() == ui::kTypeDrawTexRect) icons.push_back(c);
        ASSERT_EQ(icons.size(), 3u);
        const int switches[3] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(switches[i]);
            EXPECT_FLOAT_EQ(icons[size_t(i)]->Y, 22.0f * float(i + 2) + 4);
            bool before[4], after[4];
            ASSERT_TRUE(paint::GetPenChannels(before));
            icons[size_t(i)]->SendEvent(ui::kEventLeftDown);
            ASSERT_TRUE(paint::GetPenChannels(after));
            for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k], k == switches[i] ? !before[k] : before[k]) << k;
            icons[size_t(i)]->SendEvent(ui::kEventRightUp);
            ASSERT_TRUE(paint::GetPenChannels(after));
            EXPECT_EQ(after[switches[i]], before[switches[i]]);
        }
    }
    pen = savedPen;
    ui::opt::ShowFalloff = savedFalloff;
    paint::GeneralPen::MeasureScale = savedMeasure;
}

}  // namespace

namespace {

// The palette and the colour picker stay where the user put them when the
// interface is built again (a new window size, a language): the builder makes
// them before the page's layout is restored.
TEST_F(MainInterface, ThePaletteAndThePickerSurviveARebuild) {
    auto shown = [](const BaseWidget* w) {
        for (; w; w = w->GetParentWidget())
            if (w->Dead || !w->IsVisible()) return false;
        return true;
    };
    auto find = [](const char* name) -> BaseWidget* {
        for (BaseWidget* root : {ui::MainPanelRoot(), ui::MainDockSpace()})
            if (root)
                if (BaseWidget* w = root->FindChild(name, true); w && !w->Dead) return w;
        return nullptr;
    };
    // The frame step keeps the panels that were open in their rooms.
    auto frame = [this] {
        DrawFrame();
        ui::KeepCommandPanelsInRooms();
    };
    ui::BuildMainInterface();
    frame();
    for (const char* name : {"PALETTE", "Picker"}) {
        SCOPED_TRACE(name);
        BaseWidget* panel = find(name);
        ASSERT_NE(panel, nullptr) << "made with the interface";
        EXPECT_FALSE(shown(panel)) << "hidden until asked for";
    }
    ui::ShowPaletteCommand();
    ui::ShowPickerPanel();
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_NE(find("PALETTE"), nullptr);
    ASSERT_NE(find("Picker"), nullptr);
    EXPECT_TRUE(shown(find("PALETTE")));
    EXPECT_TRUE(shown(find("Picker")));
    ui::BuildInterface();
    for (int i = 0; i < 5; ++i) frame();
    for (const char* name : {"PALETTE", "Picker"}) {
        SCOPED_TRACE(name);
        BaseWidget* panel = find(name);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(shown(panel));
    }
}

}  // namespace
