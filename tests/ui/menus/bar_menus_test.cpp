// The menus of the menu bar, the layout files and script runs they start, and
// the scene units dialogs.
#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "voxel/tool/tool_services.h"
#include "ui/kit/frames.h"
#include "ui/kit/docking.h"
#include "ClassEngine/binstream.h"
#include "comms/render/batches.h"
#include "tests/comms/render/recording_renderer.h"
#include "ClassEngine/dstring.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/length_units.h"
#include "paint/tools/register_tools.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "script/script_engine.h"
#include "comms/core/cio.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/options/hidden_items.h"
#include "ui/menus/interface.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/menus/page_layouts.h"
#include "ui/panels/panels.h"
#include "ui/menus/scene_units.h"
#include "ui/menus/scripts_menu.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/slider.h"
#include "ui/menus/room_commands.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/core/volume.h"
#include "voxel/render/surface_frame.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using kit_testing::KitFixture;
using ui::BaseWidget;
using ui::TextMenu;

// Heads each undo record the tests write and is what CountingUndo returns as its tag, so the store
// can match a record to this maker.
constexpr uint32_t kStepTag = MakeFourCC("MENU");

// An undo step that leaves the scene alone and counts its calls, so a test can tell that a menu
// item really reached the undo store.
class CountingUndo : public scene::BasicUndoMaker {
public:
    // Static because the test hands the maker over with new and keeps no pointer to it. It
    // outlives a test, so it has to be set to 0 before use.
    static inline int applied = 0;
    uint32_t GetTag() override { return kStepTag; }
    // An undo leaves the step to redo, as the makers do.
    void Apply(BinStream&) override {
        ++applied;
        // A redo comes through here too and stops at this line; only an undo pushes the record for
        // the way back. One undo and one redo therefore leave applied at 2.
        if (!scene::UndoStore().undoing) return;
        MemoryBinStream redo;
        // The same layout as the record the undo test pushes by hand: the tag, then a DWORD of 0.
        redo.WriteDWORD(int(kStepTag));
        redo.WriteDWORD(0);
        scene::PushUndoChunk(redo);
    }
};

// A tool that only offers menu commands: two without hint, then one with.
class CommandsTool : public paint::BasicTool {
public:
    bool IsListed() override { return false; }
    int GetMenuCommandCount() override { return 3; }
    // With 17 the commands land in the drop-down of $MENU_COMMANDSMENU, which is where the undo
    // test looks for them.
    int GetMenuCommandMenu(int) override { return 17; }
    const char* GetMenuCommandCaption(int i) override { return i == 2 ? "TEST_COMMAND" : "TEST_GAP"; }
    // The leading star does not reach the widget: the test expects the item's hint to be the
    // localized text of TEST_COMMAND_HINT.
    const char* GetMenuCommandHint(int i) override { return i == 2 ? "*TEST_COMMAND_HINT" : ""; }
    // Keeps the index and not just a count, so a test sees which of the three commands ran.
    void RunMenuCommand(int i) override { ran.push_back(i); }
    std::vector<int> ran;
};

// The static's initializer runs once per process, so calling this from every SetUp registers the
// tool a single time. The tool is never deleted here and keeps its state between tests; whoever
// reads ran must clear it first.
CommandsTool& TestTool() {
    static CommandsTool* tool = [] {
        auto* t = new CommandsTool;
        paint::RegisterTool(t, "MenuCommandsTestTool");
        return t;
    }();
    return *tool;
}

// Gives each test a bar to build on a 1000 x 800 root, plus helpers that look up menus and items
// by name among the live widgets. The usual order is to set the scene, build the interface or the
// bar, and then fetch the menus; after a rebuild they must be fetched again, since the earlier
// pointers belong to the former widgets.
class BarMenus : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        ui::SetCurrentRoomIndex(0);
        TestTool();
    }
    // Runs even when an ASSERT ended the test early, so the faces and the customizing flag, both
    // global, do not leak into the next test. The widgets are dropped before the base class takes
    // the window down.
    void TearDown() override {
        scene::AppScene.Faces.Free();
        ui::CustomizingUi() = false;
        ForgetMainInterface();
        KitFixture::TearDown();
    }
    // One default patch is enough for the bar to treat the scene as not empty, which brings in the
    // symmetry menu and the undo commands.
    static void AddFace() { scene::AppScene.Faces.Add(scene::FacePatch{}); }
    // The drop-down menus of the bar's live titles, in order.
    static std::vector<std::string> MenuNames() {
        std::vector<std::string> out;
        // A title holds its drop-down as a child, and it is the drop-down's name that is
        // collected, recognised by its widget type.
        for (BaseWidget* title : ui::MenuBarWidget()->Children)
            if (!title->Dead)
                for (BaseWidget* c : title->Children)
                    if (!c->Dead && c->GetWidgetTypeId() == ui::kTypeTextMenu) out.push_back(c->Name);
        return out;
    }
    // Null when no live title has a live child of that name. The cast is unchecked, so pass only
    // names of drop-down menus.
    static TextMenu* Menu(const char* name) {
        for (BaseWidget* title : ui::MenuBarWidget()->Children)
            if (!title->Dead)
                if (BaseWidget* m = title->FindChild(name, false); m && !m->Dead) return static_cast<TextMenu*>(m);
        return nullptr;
    }
    // The live "$" items of a drop-down, in order.
    static std::vector<std::string> Items(const TextMenu* menu) {
        // Separators and the HOLDER widget fall out because their names lack the "$". Callers rely
        // on the order: the undo test reads the first two entries as undo and redo.
        std::vector<std::string> out;
        for (BaseWidget* c : menu->DropDown->Children)
            if (!c->Dead && !c->Name.empty() && c->Name[0] == '$') out.push_back(c->Name);
        return out;
    }
    // The name is compared whole, with its "$". Null means the item is absent, which several tests
    // check for directly.
    static BaseWidget* Item(const TextMenu* menu, const char* name) {
        for (BaseWidget* c : menu->DropDown->Children)
            if (!c->Dead && c->Name == name) return c;
        return nullptr;
    }
    // The event goes straight to the item, past pointer position and hit testing, so even an item
    // laid out off screen can be pressed. A null item is reported here, but the ASSERT leaves only
    // this helper; the calling test runs on.
    static void Press(BaseWidget* item) {
        ASSERT_NE(item, nullptr);
        item->SendEvent(ui::kEventLeftDown);
    }
    // Declared in the fixture so that it lasts for the whole test; the workspace and script files
    // are written below its path.
    testing_support::TempUserDataFolder folder;
};

TEST_F(BarMenus, TheBarShowsTheSceneMenusOnlyForAScene) {
    // The active tool decides on the Textures, Layers, Freeze and Hide menus.
    paint::BasicTool* tool = paint::GetActiveTool();
    // The expected lists are built in bar order. Both begin with these three titles and end with
    // Windows, Scripts and Help.
    std::vector<std::string> empty = {"$MENU_FILEMENU", "$MENU_COMMANDSMENU", "$MENU_VIEWMENU"};
    if (tool && tool->ShowsTexturesMenu()) empty.push_back("$MENU_TEXMENU");
    // Copied before the closing three titles are added, so that symmetry and the tool's own menus
    // can go in ahead of them.
    std::vector<std::string> scene = empty;
    for (const char* m : {"$MENU_Windows", "$MENU_Scripts", "$MENU_HELPMENU"}) empty.push_back(m);
    scene.push_back("$MENU_SYMMETRYMENU");
    if (tool && tool->ShowsLayersMenu()) scene.push_back("$MENU_LAYERSMENU");
    if (tool && tool->ShowsFreezeMenu()) scene.push_back("$MENU_FREEZEMENU");
    if (tool && tool->ShowsHideMenu()) scene.push_back("$MENU_HIDEMENU");
    for (const char* m : {"$MENU_Windows", "$MENU_Scripts", "$MENU_HELPMENU"}) scene.push_back(m);
    struct Case {
        bool face;
        int room;
        const std::vector<std::string>& menus;
    };
    // Each scene state is tried in room 0 and room 1 against the same list: the faces decide which
    // menus appear, the room index must not.
    for (const Case& c : {Case{false, 0, empty}, Case{false, 1, empty}, Case{true, 0, scene}, Case{true, 1, scene}}) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " room " << c.room);
        scene::AppScene.Faces.Free();
        if (c.face) AddFace();
        ui::BuildMainInterface();
        ui::SetCurrentRoomIndex(c.room);
        DrawFrame();
        // The bar is rebuilt outright, so the names come from a bar made for this case and not
        // from the one before.
        ui::BuildMenuBar();
        EXPECT_EQ(MenuNames(), c.menus);
        ui::SetCurrentRoomIndex(0);
    }
}

TEST_F(BarMenus, UndoAndRedoAreCommandsOfAScene) {
    ui::BuildMainInterface();
    TextMenu* commands = Menu("$MENU_COMMANDSMENU");
    ASSERT_NE(commands, nullptr);
    std::vector<std::string> items = Items(commands);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), "$LoadHotkeys");
    // The scene has no face yet, so the undo items must be missing, and so must the tool's command
    // although the tool is already registered.
    EXPECT_EQ(Item(commands, "$UNDO"), nullptr);
    EXPECT_EQ(Item(commands, "$TEST_COMMAND"), nullptr);

    // Drops the present makers and records, so that the single record pushed below is the only one
    // and CountingUndo the only maker that can act on it.
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    scene::ClearUndoStore();
    scene::AddUndoMaker(new CountingUndo);
    CountingUndo::applied = 0;
    MemoryBinStream record;
    record.WriteDWORD(int(kStepTag));
    record.WriteDWORD(0);
    scene::PushUndoChunk(record);
    // One record puts the cursor at 1. The undo below moves it to 0 and the redo back to 1, with
    // one Apply call each.
    ASSERT_EQ(scene::UndoStore().cursor, 1);

    AddFace();
    DrawFrame();
    ui::BuildMenuBar();
    // The earlier pointer belongs to the bar built for the empty scene.
    commands = Menu("$MENU_COMMANDSMENU");
    ASSERT_NE(commands, nullptr);
    items = Items(commands);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], "$UNDO");
    EXPECT_EQ(items[1], "$REDO");
    Press(Item(commands, "$UNDO"));
    EXPECT_EQ(scene::UndoStore().cursor, 0);
    EXPECT_EQ(CountingUndo::applied, 1);
    Press(Item(commands, "$REDO"));
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    EXPECT_EQ(CountingUndo::applied, 2);

    // The tool's commands: its two hintless ones give one separator, the
    // command runs the tool's own.
    BaseWidget* command = Item(commands, "$TEST_COMMAND");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->Hint, ui::GetLocalizedText("TEST_COMMAND_HINT"));
    // No separator line follows another without an item between them.
    bool lineBefore = false, lineLast = false;
    // Walks the drop-down up to the tool's command. lineBefore remembers that a separator was seen
    // at all, lineLast that nothing has followed the latest one yet. Line, item, line passes;
    // line, line fails at the second.
    for (BaseWidget* c : commands->DropDown->Children) {
        if (c->Dead || c->Name == "HOLDER") continue;
        if (c == command) break;
        // A separator has no name to go by, so it is recognised as a frame widget exactly 2 high.
        const bool line = c->Height == 2 && c->GetWidgetTypeId() == ui::kTypeFrameWidget;
        if (line) EXPECT_FALSE(lineLast) << "two separators in a row";
        if (line) lineLast = lineBefore = true;
        // Only a widget taller than a separator counts as an item between two lines; a thinner one
        // does not end the run.
        if (!line && c->Height > 2) lineLast = false;
    }
    EXPECT_TRUE(lineBefore);
    TestTool().ran.clear();
    Press(command);
    EXPECT_EQ(TestTool().ran, std::vector<int>{2});
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
}

TEST_F(BarMenus, TheGridDensitiesAreOneRadioGroup) {
    // The group is four separate flags, not one value, so each is set to reach a known start with
    // only the dense grid on.
    ui::opt::RareGrid = ui::opt::NormalGrid = ui::opt::CustomGrid = false;
    ui::opt::DenseGrid = true;
    ui::BuildMainInterface();
    TextMenu* view = Menu("$MENU_VIEWMENU");
    ASSERT_NE(view, nullptr);
    BaseWidget* density = Item(view, "$GRID_DENSITY");
    ASSERT_NE(density, nullptr);
    // The submenu is a child of its item, named "$MENU_SUB_" followed by the name of the menu that
    // holds the item.
    auto* sub = static_cast<TextMenu*>(density->FindChild("$MENU_SUB_$MENU_VIEWMENU", false));
    ASSERT_NE(sub, nullptr);
    BaseWidget* rare = Item(sub, "$RARE_GRID");
    Press(rare);
    EXPECT_TRUE(ui::opt::RareGrid);
    EXPECT_FALSE(ui::opt::DenseGrid);
    // A second press on the density in use switches it off, so the group may end with none chosen.
    Press(rare);
    EXPECT_FALSE(ui::opt::RareGrid || ui::opt::NormalGrid || ui::opt::DenseGrid || ui::opt::CustomGrid);
    ui::opt::NormalGrid = true;
}

// A grid density or an axis item draws the current volume again in the next
// frame, under the new grid; without a volume there is nothing to draw.
TEST_F(BarMenus, TheGridItemsDrawTheVolumesAgain) {
    ui::BuildMainInterface();
    TextMenu* view = Menu("$MENU_VIEWMENU");
    ASSERT_NE(view, nullptr);
    // Reaches an item one level down. A missing parent or submenu gives null, which Press then
    // reports.
    auto subItem = [&](const char* parent, const char* name) -> BaseWidget* {
        BaseWidget* p = Item(view, parent);
        if (!p) return nullptr;
        auto* sub = static_cast<TextMenu*>(p->FindChild("$MENU_SUB_$MENU_VIEWMENU", false));
        return sub ? Item(sub, name) : nullptr;
    };
    const bool rare = ui::opt::RareGrid, normal = ui::opt::NormalGrid, axisX = ui::opt::ShowAxisX;
    voxel::VolumeObject volume;
    // The null pointer needs its cast: a braced list in a range-for must have elements of one
    // type, and nullptr alone has its own.
    for (voxel::VolumeObject* current : {&volume, static_cast<voxel::VolumeObject*>(nullptr)})
        for (const auto& [parent, name] : {std::pair{"$GRID_DENSITY", "$RARE_GRID"}, std::pair{"$Separate_axis", "$X"}}) {
            SCOPED_TRACE(name);
            voxel::CurrentVolume = current;
            // Reset before each press because both items raise the same global, and a leftover 1
            // would let the next press pass without drawing anything.
            voxel::FullRedraw = 0;
            Press(subItem(parent, name));
            EXPECT_EQ(voxel::FullRedraw, current ? 1 : 0);
        }
    // The volume is a local of this test, so the global must let go of it before the function
    // returns.
    voxel::CurrentVolume = nullptr;
    voxel::FullRedraw = 0;
    ui::opt::RareGrid = rare, ui::opt::NormalGrid = normal, ui::opt::ShowAxisX = axisX;
}

TEST_F(BarMenus, CustomizingHidesACheckItemWithoutFlippingItsOption) {
    const bool culling = ui::opt::BackfaceCulling;
    ui::BuildMainInterface();
    ui::CustomizingUi() = true;
    DrawFrame();
    // The items are made anew while the mode is on, so the press below meets an item built for
    // customizing.
    ui::BuildMenuBar();
    TextMenu* view = Menu("$MENU_VIEWMENU");
    ASSERT_NE(view, nullptr);
    Press(Item(view, "$BackfaceCulling"));
    EXPECT_EQ(ui::opt::BackfaceCulling, culling);
    EXPECT_TRUE(ui::IsItemHidden("BackfaceCulling"));
    // "CustomizeUI" stays a command that leaves the mode.
    TextMenu* commands = Menu("$MENU_COMMANDSMENU");
    ASSERT_NE(commands, nullptr);
    auto* customize = static_cast<ui::TextWidget*>(Item(commands, "$CustomizeUI"));
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->CheckTarget, nullptr);
    ui::CustomizingUi() = false;
    DrawFrame();
    ui::BuildMenuBar();
    view = Menu("$MENU_VIEWMENU");
    BaseWidget* hidden = Item(view, "$BackfaceCulling");
    ASSERT_NE(hidden, nullptr);
    // A hidden item is not removed but placed far to the left, beyond -5000. That is why Item
    // still finds it and Press still works.
    EXPECT_LT(hidden->X, -5000);
    Press(hidden);  // its command still works: the check flips the option
    EXPECT_NE(ui::opt::BackfaceCulling, culling);
    // The option and the hidden-item list are both global, so each is put back by hand.
    ui::opt::BackfaceCulling = culling;
    ui::UnhideItem("BackfaceCulling");
}

TEST_F(BarMenus, AWorkspaceHoldsThePagesThatHaveLayouts) {
    // Files left from earlier would be packed as well; afterwards only pages 0 and 2, written
    // below, exist.
    for (int page = 0; page < ui::kLayoutPages; ++page) std::remove(ui::WorkingPagePath(page).c_str());
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the workspace code reads it.
    auto put = [](int page, const char* text) { std::ofstream(ui::WorkingPagePath(page)) << text; };
    put(0, "<page0/>");
    put(2, "<page2 a=\"1\">\n<x/></page2>");
    const std::string path = folder.path + "/one.qlm_workspace";
    ASSERT_TRUE(ui::WriteWorkspace(path.c_str()));
    ClassArray<_str> list;
    ASSERT_TRUE(list.LoadXmlFile(path.c_str()));
    // The file is a flat list of pairs, page number then page text, so two pages make four
    // entries. Pages without a layout leave no empty pair.
    ASSERT_EQ(list.NValues, 4);
    EXPECT_STREQ(list[0]->c_str(), "0");
    EXPECT_STREQ(list[1]->c_str(), "<page0/>");
    EXPECT_STREQ(list[2]->c_str(), "2");
    EXPECT_STREQ(list[3]->c_str(), "<page2 a=\"1\">\n<x/></page2>");

    put(0, "changed");
    // Page 1 is not in the workspace, so reading it must leave this file alone, while pages 0 and
    // 2 are overwritten.
    put(1, "kept");
    put(2, "changed");
    ASSERT_TRUE(ui::ReadWorkspace(path.c_str()));
    // A page that gives no text reads as an empty string, so the comparisons need no null check.
    auto read = [](int page) {
        DString text;
        text.LoadFromFile(ui::WorkingPagePath(page).c_str());
        return std::string(text.TextOr(""));
    };
    EXPECT_EQ(read(0), "<page0/>");
    EXPECT_EQ(read(1), "kept");
    EXPECT_EQ(read(2), "<page2 a=\"1\">\n<x/></page2>");

    // Odd entries, pages that are no number or out of range.
    ClassArray<_str> odd;
    // Read as pairs, these are "x" with "page zero", "12" with "nope" and a lone "3". The first
    // lands on page 0, since "x" is no number; the second is dropped as out of range; the third
    // has no text and page 3 reads as empty.
    for (const char* s : {"x", "page zero", "12", "nope", "3"}) odd.Add(new _str(s));
    const std::string oddPath = folder.path + "/odd.qlm_workspace";
    ASSERT_TRUE(odd.SaveXmlFile(oddPath.c_str()));
    ASSERT_TRUE(ui::ReadWorkspace(oddPath.c_str()));
    EXPECT_EQ(read(0), "page zero");
    EXPECT_EQ(read(3), "");
    EXPECT_FALSE(ui::ReadWorkspace((folder.path + "/missing.qlm_workspace").c_str()));
}

TEST_F(BarMenus, TheScriptsMenuListsTwentyRecentScripts) {
    {
        // Binary mode keeps the line ends exactly as written. The blank line after each entry must
        // not count as a script, which the total of 31 further down confirms.
        std::ofstream recent(ui::RecentScriptsPath(), std::ios::binary);
        for (int i = 0; i < 30; ++i) recent << "C:\\scripts\\s" << i << ".script.txt\r\n\r\n";
    }
    ui::BuildMainInterface();
    TextMenu* scripts = Menu("$MENU_Scripts");
    ASSERT_NE(scripts, nullptr);
    std::vector<std::string> recent;
    for (const std::string& name : Items(scripts))
        if (name.rfind("$execute:", 0) == 0) recent.push_back(name);
    // The file holds thirty entries and the menu shows the first twenty; the rest stay in the
    // file.
    ASSERT_EQ(recent.size(), 20u);
    // The item's name carries forward slashes although the file has backslashes. The list itself
    // keeps its own form, as the later checks on ReadRecentScripts show.
    EXPECT_EQ(recent.front(), "$execute:C:/scripts/s0.script.txt");

    // An empty script: the log gets its header, nothing runs or is recorded.
    const std::string empty = folder.path + "/empty.script.txt";
    // Opening the stream is what creates the file; nothing is written, so it stays empty.
    std::ofstream(empty).flush();
    ui::RunScriptFile(empty.c_str());
    DString log;
    ASSERT_GT(log.LoadFromFile(script::ScriptLogPath().c_str()), 0);
    const std::string text = log.TextOr("");
    const std::string rule(76, '=');
    EXPECT_EQ(text.find(rule + "\n"), 0u);
    // Only the part from " : " on is compared; what the log puts before it on that line is left
    // open.
    EXPECT_NE(text.find(" : Executing script: " + empty + "\n" + rule + "\n"), std::string::npos);
    EXPECT_EQ(ui::ReadRecentScripts().front(), "C:\\scripts\\s0.script.txt");

    // A script that runs goes to the top, once, and the menu shows it first.
    const std::string run = folder.path + "/run.script.txt";
    std::ofstream(run) << "void main() {}\n";
    ui::RunScriptFile(run.c_str());
    // Run twice on purpose: 30 old entries and this one make 31, where a repeated entry would make
    // 32.
    ui::RunScriptFile(run.c_str());
    const std::vector<std::string> lines = ui::ReadRecentScripts();
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], run);
    EXPECT_EQ(lines[1], "C:\\scripts\\s0.script.txt");
    // No build call here: drawing a frame has to bring the new list into the menu.
    DrawFrame();
    scripts = Menu("$MENU_Scripts");
    ASSERT_NE(scripts, nullptr);
    // Only the first script entry matters, so the loop stops after it.
    for (const std::string& name : Items(scripts))
        if (name.rfind("$execute:", 0) == 0) {
            EXPECT_EQ(name, "$execute:" + run);
            break;
        }
}

TEST_F(BarMenus, TheHelpMenuFollowsTheModeFlags) {
    // The flags are global; the whole structure is copied so that one assignment restores it.
    const app::AppFlags saved = app::Flags();
    struct Case {
        bool gameStore, simpleVoxel;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        app::Flags().gameStoreMode = c.gameStore;
        app::Flags().simpleVoxelMode = c.simpleVoxel;
        ui::BuildMainInterface();
        TextMenu* help = Menu("$MENU_HELPMENU");
        ASSERT_NE(help, nullptr);
        // Each flag removes one item of its own: store mode the update check, simple voxel mode
        // the support file. About remains in all three cases.
        EXPECT_EQ(Item(help, "$CHECK_UPDATES") != nullptr, !c.gameStore);
        EXPECT_EQ(Item(help, "$Send_file_to_support") != nullptr, !c.simpleVoxel);
        EXPECT_NE(Item(help, "$ABOUT"), nullptr);
        DrawFrame();
    }
    app::Flags() = saved;
    // The update check names the version without the build's marks, and this
    // system.
    const std::string banner = app::Frame().banner;
    std::snprintf(app::Frame().banner, sizeof app::Frame().banner, "%s", "QUILLOM 4.00(CUDA)(GL)");
    const std::string address = ui::HelpAddress(2);
    // From "QUILLOM 4.00(CUDA)(GL)" the bracketed marks are gone and the space is escaped as %20.
    EXPECT_NE(address.find("?ver=QUILLOM%204.00;os=LINUX"), std::string::npos) << address;
    std::snprintf(app::Frame().banner, sizeof app::Frame().banner, "%s", banner.c_str());
    // The About box: the logo, the version and the texts, shown as built.
    {
        // The box is answered with 1 and its line kept in asked, the text first and the caption
        // after a bar. The check of the last 6 characters covers "|ABOUT".
        testing_support::ModalAnswers answers({1});
        EXPECT_TRUE(ui::HelpCommand(3));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].rfind("#{img Textures\\QLM.dds}\n{AC}" + banner, 0), 0u) << answers.asked[0];
        EXPECT_EQ(answers.asked[0].substr(answers.asked[0].size() - 6), "|ABOUT");
    }
    // Addresses from the language file must be web addresses.
    EXPECT_FALSE(ui::OpenWebAddress("calc.exe", "test"));
    EXPECT_FALSE(ui::OpenWebAddress("file:///etc/passwd", "test"));
}

// A confirmed units or scale dialog leaves the scene unsaved (the exit asks
// before the change is lost); a cancelled one does not.
TEST_F(BarMenus, ConfirmedUnitsAndScaleDialogsMarkTheSceneChanged) {
    const float saved = paint::GeneralPen::MeasureScale;
    paint::GeneralPen::MeasureScale = 0.1f;
    // Both dialogs have the same signature, so one table drives them: answer 1 confirms and must
    // mark the scene, answer 2 cancels and must not.
    struct Case {
        int (*dialog)();
        int answer;
        bool modified;
    } cases[] = {{&ui::DefineUnits, 1, true},
                 {&ui::DefineUnits, 2, false},
                 {&ui::DefineScaleCorrespondence, 1, true},
                 {&ui::DefineScaleCorrespondence, 2, false}};
    for (const Case& c : cases) {
        // Cleared for every case, otherwise the mark from a confirmed dialog would still be there
        // when the cancelled one is checked.
        scene::ClearSceneModified();
        testing_support::ModalAnswers answers({c.answer});
        EXPECT_EQ(c.dialog(), c.answer);
        EXPECT_EQ(scene::IsSceneModified(), c.modified) << c.answer;
    }
    scene::ClearSceneModified();
    voxel::MergeScaleAsked = 0;
    paint::GeneralPen::MeasureScale = saved;
}

TEST_F(BarMenus, TheUnitsDialogShowsAndSetsTheMeasureScale) {
    const float saved = paint::GeneralPen::MeasureScale;
    paint::GeneralPen::MeasureScale = 0.1f;
    {
        testing_support::ModalAnswers answers({1});
        float shown = 0;
        // Runs while the dialog is being asked, in place of a user's typing: it notes the value on
        // show and then enters a new one.
        answers.onAsk = [&](const std::string&) {
            shown = ui::SceneUnits().VoxelsPerUnit;
            ui::SceneUnits().VoxelsPerUnit = 20;
        };
        EXPECT_EQ(ui::DefineUnits(), 1);
        // The dialog shows the inverse of the scale: 1 / 0.1 gives 10 voxels per unit. Entering 20
        // gives 1 / 20 = 0.05 on the way back.
        EXPECT_FLOAT_EQ(shown, 10);
        EXPECT_FLOAT_EQ(paint::GeneralPen::MeasureScale, 0.05f);
    }
    // A value that gives no finite scale is refused.
    for (float bad : {0.0f, -3.0f, std::nanf("")}) {
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [&](const std::string& line) {
            // The callback also runs for the error box that follows, so it changes the value only
            // when the units dialog itself is asked.
            if (line.rfind("SceneUnitDesc", 0) == 0) ui::SceneUnits().VoxelsPerUnit = bad;
        };
        ui::DefineUnits();
        // Still the 0.05 set by the block above: a refused value leaves the scale untouched.
        EXPECT_FLOAT_EQ(paint::GeneralPen::MeasureScale, 0.05f);
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[1], "WRONG_UNITS_VALUE|DefineUnits");
    }

    // The scale dialog: the voxel room forgets the scene scale only for the
    // neutral scale and a shift within 0.001.
    const float scale = scene::AppScene.DisplayScale;
    const comms::cVec3 shift = scene::AppScene.ModelShift;
    scene::AppScene.DisplayScale = 1;
    // One shift on each side of the limit: 0.0005 is within 0.001 and resets the value to 0, 0.002
    // is beyond it and leaves the 3.
    for (float x : {0.0005f, 0.002f}) {
        scene::AppScene.ModelShift = comms::cVec3(x, 0, 0);
        // Set anew for each shift, so that a reset to 0 can be told from a value left alone.
        voxel::MergeScaleAsked = 3;
        testing_support::ModalAnswers answers({1});
        EXPECT_EQ(ui::DefineScaleCorrespondence(), 1);
        EXPECT_EQ(voxel::MergeScaleAsked, x < 0.001f ? 0 : 3) << x;
    }
    scene::AppScene.DisplayScale = scale;
    scene::AppScene.ModelShift = shift;
    voxel::MergeScaleAsked = 0;
    paint::GeneralPen::MeasureScale = saved;
}

}  // namespace

namespace {

// The English texts the program ships, by key, read from the file itself.
std::map<std::string, std::string> ShippedEnglish() {
    // The folder is joined to the file name as adjacent string literals, so the macro must be a
    // literal that ends with its slash. A file that cannot be opened gives an empty map.
    std::ifstream in(QUIL_SHIPPED_DATA_DIR "Languages/English.xml", std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> out;
    // A plain text search, not an XML parser: escaped characters stay as they are in the file.
    // Each search starts where the last one ended, and a search from npos gives npos again, so an
    // entry that breaks off reaches the break below.
    for (size_t at = 0; (at = xml.find("<ID>", at)) != std::string::npos;) {
        const size_t idEnd = xml.find("</ID>", at);
        const size_t text = xml.find("<Text>", idEnd);
        const size_t textEnd = xml.find("</Text>", text);
        if (idEnd == std::string::npos || text == std::string::npos || textEnd == std::string::npos) break;
        // The 4 and 6 are the lengths of the opening ID and Text tags. With an ID tag at 0 and a
        // one-letter key, idEnd is 5 and the key is substr(4, 1). A key that occurs twice keeps
        // its later text.
        out[xml.substr(at + 4, idEnd - at - 4)] = xml.substr(text + 6, textEnd - text - 6);
        at = textEnd;
    }
    return out;
}

// Windows > Popups names each of its entries once in the shipped English: the
// channel panels and the pen's sliders of the same channel are told apart.
TEST_F(BarMenus, ThePopupsMenuNamesEachEntryOnce) {
    const std::map<std::string, std::string> english = ShippedEnglish();
    // With an empty map every item would be skipped as unknown, so the size is checked before
    // anything is compared.
    ASSERT_GT(english.size(), 1000u);
    AddFace();
    ui::BuildMainInterface();
    DrawFrame();
    ui::BuildMenuBar();
    TextMenu* windows = Menu("$MENU_Windows");
    ASSERT_NE(windows, nullptr);
    // The menu's items are looked up only after it has been told to build itself.
    windows->SendEvent(ui::kEventBuildNow);
    BaseWidget* popupsItem = Item(windows, "$Popups");
    ASSERT_NE(popupsItem, nullptr);
    const TextMenu* popups = nullptr;
    for (BaseWidget* c : popupsItem->Children)
        if (!c->Dead && c->GetWidgetTypeId() == ui::kTypeTextMenu) popups = static_cast<TextMenu*>(c);
    ASSERT_NE(popups, nullptr);
    std::map<std::string, std::string> keyOfText;
    for (const std::string& name : Items(popups)) {
        // The item's name is the language key behind a "$", so that one character is cut off.
        // Entries without a shipped text are skipped, not reported.
        const auto found = english.find(name.substr(1));
        if (found == english.end()) continue;
        // emplace never overwrites: when the text is already there, fresh is false and at points
        // to the item that had it first, which lets the message name both.
        const auto [at, fresh] = keyOfText.emplace(found->second, name);
        EXPECT_TRUE(fresh) << "\"" << found->second << "\" names both " << at->second << " and " << name;
    }
    // Guards against a pass with nothing compared, should the names stop matching the language
    // keys.
    EXPECT_GT(keyOfText.size(), 20u);
}

// Windows > Popups > "VoxTree" acts as a click on the panel's dock header: a
// short click shows the panel as its dock's front tab.
TEST_F(BarMenus, TheVoxTreeItemActsAsADockHeaderClick) {
    AddFace();
    ui::BuildMainInterface();
    DrawFrame();
    ui::BuildMenuBar();
    TextMenu* windows = Menu("$MENU_Windows");
    ASSERT_NE(windows, nullptr);
    windows->SendEvent(ui::kEventBuildNow);
    BaseWidget* popupsItem = Item(windows, "$Popups");
    ASSERT_NE(popupsItem, nullptr);
    TextMenu* popups = nullptr;
    for (BaseWidget* c : popupsItem->Children)
        if (!c->Dead && c->GetWidgetTypeId() == ui::kTypeTextMenu) popups = static_cast<TextMenu*>(c);
    ASSERT_NE(popups, nullptr);
    // The submenu is built by its own event, after the one sent to the Windows menu that contains
    // it.
    popups->SendEvent(ui::kEventBuildNow);
    BaseWidget* item = Item(popups, "$VoxTree");
    ASSERT_NE(item, nullptr);

    // A dock with two tabs, Layers in front and VoxTree behind it, so a change of ActiveTab can
    // only come from the press.
    auto* header = new ui::DockableHeader;
    header->Width = 300;
    header->Height = 400;
    header->AddChild(new ui::FrameWidget)->Name = "Layers";
    BaseWidget* panel = header->AddChild(new ui::FrameWidget);
    panel->Name = "VoxTree";
    header->ActiveTab = "Layers";
    ui::InterfaceRoot()->AddChild(header);
    BaseWidget* saved = voxel::VoxTreePanel();
    // The item finds its panel through this global, which points at the test's own panel during
    // the press and is put back at the end.
    voxel::VoxTreePanel() = panel;
    Press(item);
    EXPECT_EQ(header->ActiveTab, "VoxTree");
    EXPECT_EQ(header->GetParentWidget(), ui::InterfaceRoot());  // not lifted out as a pop-up
    voxel::VoxTreePanel() = saved;
}

// With the voxel tool active, Windows > Popups carries its shortcuts "Models"
// and "Splines": each makes its library panel when there is none and shows
// it, the same panel on a second press.
TEST_F(BarMenus, TheVoxelPopupsOpenTheModelAndSplinePanels) {
    AddFace();
    ui::BuildMainInterface();
    DrawFrame();
    paint::RegisterAllTools();
    // Windows > Popups as the menu bar builds it for the active tool.
    auto popupsMenu = [] {
        // Rebuilds the whole bar on each call, because the entries depend on the active tool. Call
        // it again after every tool change and drop the pointer from before.
        ui::BuildMenuBar();
        TextMenu* windows = Menu("$MENU_Windows");
        // The cast keeps the lambda's return type the same in both return statements; a bare
        // nullptr would not compile here.
        if (!windows) return static_cast<TextMenu*>(nullptr);
        windows->SendEvent(ui::kEventBuildNow);
        BaseWidget* popupsItem = Item(windows, "$Popups");
        TextMenu* popups = nullptr;
        if (popupsItem)
            for (BaseWidget* c : popupsItem->Children)
                if (!c->Dead && c->GetWidgetTypeId() == ui::kTypeTextMenu) popups = static_cast<TextMenu*>(c);
        if (popups) popups->SendEvent(ui::kEventBuildNow);
        return popups;
    };
    auto shown = [](const char* name) {
        // Collects at most one live widget per top-level widget: the top-level one itself if it
        // has the name, otherwise what FindChild gives below it. A floating panel and one inside
        // another widget are therefore both counted.
        std::vector<BaseWidget*> found;
        for (BaseWidget* t : ui::TopLevelWidgets())
            if (BaseWidget* w = t->Name == name ? t : t->FindChild(name, true); w && !w->Dead) found.push_back(w);
        return found;
    };
    paint::ActivateToolByName(paint::kVoxelToolName);
    ASSERT_EQ(paint::GetActiveTool(), &voxel::GetVoxelTool());
    TextMenu* popups = popupsMenu();
    ASSERT_NE(popups, nullptr);
    for (const char* name : {"Models", "Splines"}) {
        SCOPED_TRACE(name);
        // Checked before the first press, so that the panel found afterwards is known to come from
        // it.
        EXPECT_TRUE(shown(name).empty());
        BaseWidget* item = Item(popups, (std::string("$") + name).c_str());
        ASSERT_NE(item, nullptr);
        Press(item);
        const std::vector<BaseWidget*> panels = shown(name);
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_TRUE(panels[0]->State & ui::kStateVisible);
        Press(item);
        EXPECT_EQ(shown(name), panels);
    }
    // The retopology room's "RetopoModels" opens the retopology models' own
    // panel.
    paint::ActivateToolByName("RetopoTool");
    ASSERT_NE(paint::GetActiveTool(), &voxel::GetVoxelTool());
    popups = popupsMenu();
    ASSERT_NE(popups, nullptr);
    BaseWidget* retopoModels = Item(popups, "$RetopoModels");
    ASSERT_NE(retopoModels, nullptr) << ::testing::PrintToString(Items(popups));
    // The panel's name differs from the item's: "RetopoModels" in the menu, "RtpModels" on the
    // widget.
    EXPECT_TRUE(shown("RtpModels").empty());
    Press(retopoModels);
    ASSERT_EQ(shown("RtpModels").size(), 1u);
    EXPECT_TRUE(shown("RtpModels")[0]->State & ui::kStateVisible);
    // The active tool is global, so the test does not leave the retopology tool to the next one.
    paint::ActivateToolByName("StdPen");
}

// One English throughout: the shipped texts spell colour the British way
// ("_color" as a file-name ending stays as written).
TEST(ShippedTexts, OneSpellingOfColour) {
    // Searching for "olor" catches both "color" and "Color" in one pass, while "colour" does not
    // contain it.
    for (const auto& [key, text] : ShippedEnglish())
        for (size_t at = 0; (at = text.find("olor", at)) != std::string::npos; ++at) {
            // Other words with "olor" are passed over. The test for position 0 comes first because
            // the next ones read the character before.
            if (at == 0 || (text[at - 1] != 'c' && text[at - 1] != 'C')) continue;
            // In "_color.png" the match is at 2, with "c" at 1 and "_" at 0, so it is allowed. A
            // match at 1 has no room for an underscore and is reported.
            const bool ending = at >= 2 && text[at - 2] == '_';
            EXPECT_TRUE(ending) << key << ": " << text;
        }
}

}  // namespace

namespace {

// Help > Manual: a manual that is not installed is said so in a box (the
// desktop's opener is not run); one that is there is handed to the opener.
TEST_F(BarMenus, AMissingManualIsSaidSoInABox) {
    const std::string program = testing_support::MakeTempDir("quil_manual_");
    const std::string saved = comms::cIO::GetProgramFolder().text;
    // Points the program folder at an empty directory, so the manual is missing until the test
    // puts one there.
    comms::cIO::DefaultSource()->SetFolder(program.c_str());
    {
        testing_support::FakeDesktopOpener opener(program);
        {
            testing_support::ModalAnswers answers({1});
            EXPECT_TRUE(ui::HelpCommand(0));
            ASSERT_EQ(answers.asked.size(), 1u);
            // The file that is missing, not the folder it was looked for in.
            EXPECT_NE(answers.asked[0].find("Quillom-manual.pdf"), std::string::npos) << answers.asked[0];
            EXPECT_EQ(answers.asked[0].find(program), std::string::npos) << answers.asked[0];
            EXPECT_EQ(answers.asked[0].substr(answers.asked[0].size() - 12), "|READ_MANUAL");
        }
        // The fake opener leaves a record when it is run, so no file means it was not called.
        EXPECT_FALSE(testing_support::PathExists(opener.Record()));
        testing_support::PutFile(program, "Quillom-manual.pdf", "%PDF-1.4\n");
        {
            testing_support::ModalAnswers answers({1});
            EXPECT_TRUE(ui::HelpCommand(0));
            EXPECT_TRUE(answers.asked.empty());
        }
        EXPECT_NE(testing_support::WaitForRecord(opener.Record()).find("Quillom-manual.pdf"), std::string::npos);
    }
    // The old folder is set again before the temporary one is deleted, so the source is not left
    // on a directory that is gone.
    comms::cIO::DefaultSource()->SetFolder(saved.c_str());
    testing_support::RemoveTree(program);
}

// Help > Check for updates hands the page of this system to the browser and
// says so; where no browser can be started, the box says that and names the
// page to open by hand.
TEST_F(BarMenus, TheUpdateCheckSaysWhatHappened) {
    // This local hides the fixture's folder of the same name; the opener and the search path below
    // use the temporary one.
    const std::string folder = testing_support::MakeTempDir("quil_update_");
    const std::string address = ui::HelpAddress(2);
    // The box's text as the language gives it, up to where the page goes.
    auto opening = [](const char* key) {
        // Cut before "%s", where the address is filled in, so the test holds for any wording. A
        // text without "%s" is compared whole.
        const std::string text = ui::GetLocalizedText(key);
        return "#" + text.substr(0, text.find("%s"));
    };
    {
        testing_support::FakeDesktopOpener opener(folder);
        testing_support::ModalAnswers answers({1});
        EXPECT_TRUE(ui::HelpCommand(2));
        const std::string opened = testing_support::WaitForRecord(opener.Record());
        EXPECT_NE(opened.find(";os=LINUX"), std::string::npos) << opened;
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].rfind(opening("UPDATE_CHECK_OPENED"), 0), 0u) << answers.asked[0];
        EXPECT_NE(answers.asked[0].find(address + "|CHECK_UPDATES"), std::string::npos) << answers.asked[0];
    }
    {
        // A search path without any opener.
        const char* path = std::getenv("PATH");
        // Copied into a string because setenv may invalidate the pointer getenv returned.
        const std::string savedPath = path ? path : "";
        setenv("PATH", folder.c_str(), 1);
        testing_support::ModalAnswers answers({1});
        EXPECT_TRUE(ui::HelpCommand(2));
        // Restored before the checks: an ASSERT that fails leaves the test at once and would skip
        // it.
        setenv("PATH", savedPath.c_str(), 1);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].rfind(opening("UPDATE_CHECK_FAILED"), 0), 0u) << answers.asked[0];
        EXPECT_NE(answers.asked[0].find(address + "|CHECK_UPDATES"), std::string::npos) << answers.asked[0];
    }
    testing_support::RemoveTree(folder);
}

// A hovered menu title is underlaid with the top-menu highlight skin in the
// active tab colour.
TEST_F(BarMenus, AHoveredTitleShowsTheTopMenuHighlight) {
    render_testing::RecordingRenderer renderer;
    // Called once the recording renderer exists and again at the end, while it is still there.
    comms::RenderSystem::ResetForNewRenderer();
    const uint32_t savedTab = ui::opt::ActiveTabColor1, savedHighlight = ui::opt::HighlightColor1;
    // Two different colours, so a title drawn in the general highlight colour would fail the
    // vertex check.
    ui::opt::ActiveTabColor1 = 0xFF123456u;
    ui::opt::HighlightColor1 = 0xFFA0B0C0u;
    auto* title = new ui::TextWidget;
    title->Width = 60;
    title->Height = 20;
    ui::AddTopLevelWidget(title);
    ui::AttachMenuTitleHighlight(title);
    // The hover flag is set by hand and the paint event sent directly, so neither pointer nor
    // layout takes part.
    title->State |= ui::kStateHovered;
    title->SendEvent(ui::kEventPaint);
    EXPECT_NE(std::find(renderer.textureLoads.begin(), renderer.textureLoads.end(),
                        "textures/borders/top_menu_highlight.tga"),
              renderer.textureLoads.end());
    EXPECT_EQ(std::find(renderer.textureLoads.begin(), renderer.textureLoads.end(),
                        "textures/borders/menu_highlight.tga"),
              renderer.textureLoads.end());
    // Counts the vertices checked, taking only draws whose stride is that of a batch vertex. The
    // test after the loop keeps an empty set of draws from passing.
    int quads = 0;
    for (const auto& d : renderer.draws)
        if (d.stride == int(sizeof(comms::BatchVertex)))
            for (int i = 0; i < d.vertexCount; ++i, ++quads) {
                std::vector<uint8_t> b(d.Vertex<comms::BatchVertex>(i).color,
                                       d.Vertex<comms::BatchVertex>(i).color + 4);
                // Sorting makes the comparison independent of the channel order in memory:
                // 0xFF123456 gives 12, 34, 56, FF whether red or blue comes first.
                std::sort(b.begin(), b.end());
                EXPECT_EQ(b, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0xFF}));
            }
    EXPECT_GT(quads, 0);
    ui::opt::ActiveTabColor1 = savedTab;
    ui::opt::HighlightColor1 = savedHighlight;
    comms::RenderSystem::ResetForNewRenderer();
}

}  // namespace

namespace {

// The symmetry axis items show which mirror is on: a click sets the axis and
// moves the mark to its item.
TEST_F(BarMenus, TheSymmetryAxisItemsMarkTheAxisInUse) {
    // The symmetry menu is on the bar only when the scene has a face.
    AddFace();
    ui::BuildMainInterface();
    DrawFrame();
    ui::BuildMenuBar();
    TextMenu* symmetry = Menu("$MENU_SYMMETRYMENU");
    ASSERT_NE(symmetry, nullptr);
    const int saved = paint::SymmetryMode;
    const struct {
        const char* item;
        // The values the items must set are none 0, X 1, Y 2 and Z 3.
        int axis;
    } cases[] = {{"$SYMMETRY_Y", 2}, {"$SYMMETRY_X", 1}, {"$SYMMETRY_Z", 3}, {"$SYMMETRY_NONE", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto* item = static_cast<ui::TextWidget*>(Item(symmetry, c.item));
        ASSERT_NE(item, nullptr);
        Press(item);
        EXPECT_EQ(paint::SymmetryMode, c.axis);
        // The mark is on the chosen item and on no other.
        for (const char* other : {"$SYMMETRY_NONE", "$SYMMETRY_X", "$SYMMETRY_Y", "$SYMMETRY_Z"}) {
            auto* o = static_cast<ui::TextWidget*>(Item(symmetry, other));
            ASSERT_NE(o, nullptr);
            // All four items watch the same variable, so setting the mode is enough to move the
            // mark.
            EXPECT_EQ(o->RadioTarget, &paint::SymmetryMode) << other;
            // An item is marked when the shared mode equals its own value: after a press on Y the
            // mode is 2 and only the Y item matches. The null test is needed because the EXPECT
            // above does not stop the loop.
            EXPECT_EQ(o->RadioTarget && *o->RadioTarget == o->RadioValue, std::strcmp(other, c.item) == 0) << other;
        }
    }
    paint::SymmetryMode = saved;
}

// The radius popup slider shows the radius in the units the pen bar uses.
TEST_F(BarMenus, TheRadiusPopupSliderShowsMeasureUnits) {
    const float saved = paint::GeneralPen::MeasureScale;
    // Set to something other than 1 before the panels are fetched, so a slider that ignored the
    // measure scale would show.
    paint::GeneralPen::MeasureScale = 2.5f;
    AddFace();
    ui::BuildMainInterface();
    DrawFrame();
    ui::BuildMenuBar();
    const struct {
        int code;
        // Only the slider of panel 15 follows the measure scale; the other two keep a fixed factor
        // whatever it is.
        float scale;
    } cases[] = {{15, 2.5f}, {14, 1.0f}, {16, 57.295776f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        BaseWidget* popup = ui::PanelByNumber(c.code);
        ASSERT_NE(popup, nullptr);
        ui::SimpleSlider* slider = nullptr;
        for (BaseWidget* child : popup->Children)
            if (!child->Dead && child->GetWidgetTypeId() == ui::kTypeSimpleSlider)
                slider = static_cast<ui::SimpleSlider*>(child);
        ASSERT_NE(slider, nullptr);
        EXPECT_FLOAT_EQ(slider->Scale, c.scale);
    }
    paint::GeneralPen::MeasureScale = saved;
}

}  // namespace
