// The File menu and its open and save handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "comms/core/log.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "script/start_menu.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "tests/ui/kit_fixture.h"
#include "ui/menus/bridge_import.h"
#include "ui/options/file_dialogs.h"
#include "ui/menus/file_menu.h"
#include "ui/options/hot_keys.h"
#include "ui/menus/interface.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "app/startup/app_flags.h"
#include "ui/panels/panels.h"
#include "ui/options/recent_files.h"
#include "ui/kit/text_widgets.h"

namespace {

using kit_testing::KitFixture;
using ui::BaseWidget;
using ui::TextMenu;

// The scene reader tells each file it opens in the log.
std::vector<std::string> loaded;
// The line end is cut off so that the rest can be compared with a path: "Loading file: /x/a.qx"
// and a line break adds "/x/a.qx". Other log lines are ignored.
void ListenForLoads(const char* entry) {
    std::string line = entry;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const std::string load = "Loading file: ";
    // Searching backwards from position 0 can only match at the start, so a line that has the
    // words further on is not counted.
    if (line.rfind(load, 0) == 0) loaded.push_back(line.substr(load.size()));
}

// Builds the real menu bar in a test window and presses its items. The recent files, the scene,
// its name and the bridge's result path outlive a test, so they are reset both before and after
// it.
class FileMenu : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        ui::SetCurrentRoomIndex(0);
        SetRecent({});
        ui::BridgeResultPath.clear();
        scene::CurrentSceneName.Set("");
        scene::ClearUndoStore();
        loaded.clear();
        // The listener is set after the list is emptied, so a test sees only the loads that it
        // caused itself.
        comms::SetLogListener(ListenForLoads);
    }
    void TearDown() override {
        // The listener goes first, so nothing logged during the cleanup is recorded.
        comms::SetLogListener(nullptr);
        ui::PendingDialogFileName().Set("");
        scene::AppScene.Faces.Free();
        scene::ClearUndoStore();
        scene::CurrentSceneName.Set("");
        SetRecent({});
        ui::BridgeResultPath.clear();
        ForgetMainInterface();
        KitFixture::TearDown();
    }
    // Replaces the whole list, with the first path at the front. It does not rebuild the menu as
    // AddRecentFile does, so a test has to build the menu bar before it looks for the new items.
    static void SetRecent(const std::vector<std::string>& paths) {
        ClassArray<_str>& recent = ui::opt::RecentFiles();
        recent.ResetMembers(&recent);
        for (const std::string& path : paths) {
            auto* entry = new _str;
            entry->Set(path.c_str());
            recent.Add(entry);
        }
    }
    // Rebuilding the bar can leave dead widgets among the children, so those are passed over. Ask
    // again after each rebuild instead of keeping the pointer.
    static TextMenu* FileDropDown() {
        for (BaseWidget* title : ui::MenuBarWidget()->Children)
            if (!title->Dead)
                if (BaseWidget* m = title->FindChild("$MENU_FILEMENU", false); m && !m->Dead)
                    return static_cast<TextMenu*>(m);
        return nullptr;
    }
    // The live "$" items of a drop-down, in order.
    static std::vector<std::string> Items(const TextMenu* menu) {
        std::vector<std::string> out;
        // A missing menu gives an empty list, so the result of Sub can be passed in without a
        // check.
        if (!menu) return out;
        for (BaseWidget* c : menu->DropDown->Children)
            if (!c->Dead && !c->Name.empty() && c->Name[0] == '$') out.push_back(c->Name);
        return out;
    }
    // The name is compared whole, with its leading "$". Null means that no live item has it.
    static BaseWidget* Item(const TextMenu* menu, const std::string& name) {
        if (!menu) return nullptr;
        for (BaseWidget* c : menu->DropDown->Children)
            if (!c->Dead && c->Name == name) return c;
        return nullptr;
    }
    static bool Has(const TextMenu* menu, const std::string& name) { return Item(menu, name) != nullptr; }
    // The side menu of an item.
    static TextMenu* Sub(const TextMenu* menu, const std::string& name) {
        // Null comes back both when the item is missing and when it has no live side menu.
        BaseWidget* item = Item(menu, name);
        if (!item) return nullptr;
        for (BaseWidget* c : item->Children)
            if (!c->Dead && c->GetWidgetTypeId() == ui::kTypeTextMenu) return static_cast<TextMenu*>(c);
        return nullptr;
    }
    // The assertion leaves only this function. A missing item fails the test without a null
    // pointer being used, and the caller goes on to its next line.
    static void Press(BaseWidget* item) {
        ASSERT_NE(item, nullptr);
        item->SendEvent(ui::kEventLeftDown);
    }
    // The items are chosen while the bar is built, so the scene, the room and the flags must be
    // set before this call.
    void Build() {
        ui::BuildMainInterface();
        DrawFrame();
        ui::BuildMenuBar();
    }
    // Sets the mark directly, without a real edit. It lasts until the undo store is cleared.
    static void SetModified() { scene::UndoStore().modified = 1; }
    testing_support::TempUserDataFolder folder;
};

TEST_F(FileMenu, TheSaveMergeAndExportItemsNeedASceneOrAnotherRoom) {
    // Either condition is enough: a face in room 0 brings the items, and so does room 1 with an
    // empty scene. Only an empty scene in room 0 hides them.
    struct Case {
        bool face;
        int room;
        bool saves;
    };
    for (const Case& c : {Case{false, 0, false}, Case{false, 1, true}, Case{true, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " room " << c.room);
        // The faces are freed in each round, so that a case without a face does not inherit one.
        scene::AppScene.Faces.Free();
        if (c.face) scene::AppScene.Faces.Add(scene::FacePatch{});
        ui::SetCurrentRoomIndex(c.room);
        Build();
        TextMenu* menu = FileDropDown();
        ASSERT_NE(menu, nullptr);
        const std::vector<std::string> items = Items(menu);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front(), "$CLEARSCENE");
        EXPECT_EQ(items.back(), "$EXIT");
        // The flag follows the same rule as the items: in room 1 the scene does not count as empty
        // even without faces.
        EXPECT_EQ(ui::SceneIsEmpty, !c.saves);
        for (const char* name : {"$SAVE_FILEFAST", "$SAVE_FILE", "$SAVE_INC", "$MERGEOBJ", "$Export"})
            EXPECT_EQ(Has(menu, name), c.saves) << name;
        for (const char* name : {"$OPEN_FILE", "$Browse", "$Import", "$InstallExtension"})
            EXPECT_TRUE(Has(menu, name)) << name;
        EXPECT_EQ(Items(Sub(menu, "$Browse")).size(), 12u);
        ui::SetCurrentRoomIndex(0);
    }
}

TEST_F(FileMenu, RecentFilesAreListedNewestFirst) {
    Build();
    EXPECT_FALSE(Has(FileDropDown(), "$RecentFiles"));
    // One file more than the side menu shows: of the 25 added, s24 down to s1 are listed and s0,
    // the oldest, drops out.
    for (int i = 0; i < 25; ++i) ui::AddRecentFile(("/work/scenes/s" + std::to_string(i) + ".qx").c_str());
    // Each addition rebuilt the menu in place.
    TextMenu* recent = Sub(FileDropDown(), "$RecentFiles");
    ASSERT_NE(recent, nullptr);
    const std::vector<std::string> items = Items(recent);
    ASSERT_EQ(items.size(), 24u);
    EXPECT_EQ(items.front(), "$#s24.qx");
    EXPECT_EQ(items.back(), "$#s1.qx");
    // The caption has only the file name, so the hint is where the full path can be read.
    EXPECT_EQ(Item(recent, "$#s24.qx")->Hint, "/work/scenes/s24.qx");
    // Twenty-five rebuilds must still leave a single live File title, not one for each rebuild.
    int titles = 0;
    for (BaseWidget* title : ui::MenuBarWidget()->Children)
        if (!title->Dead && title->FindChild("$MENU_FILEMENU", false)) ++titles;
    EXPECT_EQ(titles, 1);
}

TEST_F(FileMenu, AModelFromTheBridgeShowsOneBringBackItem) {
    scene::AppScene.Faces.Add(scene::FacePatch{});
    Build();
    // Without a result path there is nothing to bring back, so none of the three items is offered,
    // although the scene has a face.
    for (const char* name : {"$BringBackToApp", "$BringRetopoMeshBackToApp", "$BringVoxelsBackToApp"})
        EXPECT_FALSE(Has(FileDropDown(), name));
    ui::BridgeResultPath = "/tmp/result.obj";
    // Setting the path does not touch a menu that is already built. The item appears with the next
    // build.
    ui::BuildMenuBar();
    EXPECT_TRUE(Has(FileDropDown(), "$BringBackToApp"));
    EXPECT_FALSE(Has(FileDropDown(), "$BringRetopoMeshBackToApp"));
    EXPECT_FALSE(Has(FileDropDown(), "$BringVoxelsBackToApp"));
    // While a result path is set, this item is not in the menu.
    EXPECT_FALSE(Has(FileDropDown(), "$ExportTo"));
}

TEST_F(FileMenu, DefaultKeysYieldToTheUsersOwn) {
    scene::AppScene.Faces.Add(scene::FacePatch{});
    Build();
    // The keys set by the first build are dropped, so the user's key is the only entry when the
    // menu is built again.
    ui::HotKeyList().ResetMembers(&ui::HotKeyList());
    ui::AssignHotKey("SAVE_INC", 'Q', false, true, false);
    ui::BuildMenuBar();
    struct Key {
        const char* name;
        int code;
        bool shift, ctrl, alt;
    };
    // SAVE_INC must still have the user's key after the build, and the other items get their
    // defaults. Some defaults share a code and differ only in the modifiers: SAVE_FILEFAST and
    // SAVE_FILE both have 83, the second with Alt.
    for (const Key& k : {Key{"OPEN_FILE", 79, false, true, false}, Key{"SAVE_FILEFAST", 83, false, true, false},
                         Key{"SAVE_FILE", 83, false, true, true}, Key{"SAVE_INC", 'Q', false, true, false},
                         Key{"OPENOBJ", 79, true, true, false}, Key{"IMPORT_PLANE", 77, true, true, false}}) {
        SCOPED_TRACE(k.name);
        const ui::OneHotKey* key = ui::FindHotKey(k.name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->Code, k.code);
        EXPECT_EQ(key->Shift, k.shift);
        EXPECT_EQ(key->Ctrl, k.ctrl);
        EXPECT_EQ(key->Alt, k.alt);
    }
    // The key list is shared by the whole program, so the user's key must not reach the next test.
    ui::HotKeyList().ResetMembers(&ui::HotKeyList());
}

TEST_F(FileMenu, TheSaveQuestionGuardsAModifiedScene) {
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{}; };
    scene::AppScene.Faces.Add(scene::FacePatch{});
    SetModified();
    // Cancel, and Save whose file dialog is cancelled: nothing changes.
    for (int answer : {3, 1}) {
        SCOPED_TRACE(answer);
        testing_support::ModalAnswers answers({answer});
        ui::ClearScene();
        // This has to stop the test, because the next line reads the first question.
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "WANT_TO_SAVE_BEFORE_CLEAR| ");
        EXPECT_EQ(scene::AppScene.Faces.Count(), 1);
        EXPECT_TRUE(scene::IsSceneModified());
    }
    {
        testing_support::ModalAnswers answers({2});  // Continue
        // Continue empties the scene without saving it.
        ui::ClearScene();
        EXPECT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(scene::AppScene.Faces.Count(), 0);
    }
    // A scene that is not modified is not asked about.
    scene::ClearUndoStore();
    scene::AppScene.Faces.Add(scene::FacePatch{});
    // The waiting answer is Cancel, so if the question did come up, the scene would keep its face
    // and the last check would fail.
    testing_support::ModalAnswers none({3});
    ui::ClearScene();
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(scene::AppScene.Faces.Count(), 0);
}

// Every road that replaces or empties a changed scene asks first; Cancel
// leaves the scene, its changed mark and the file dialogs alone.
TEST_F(FileMenu, EveryRoadThatReplacesAChangedSceneAsksFirst) {
    const std::string scene = folder.path + "/other.qx";
    const std::string model = folder.path + "/other.obj";
    // The content does not have to be a real scene, because the tests look only at which file the
    // reader opens.
    testing_support::PutFile(folder.path, "other.qx", "not a scene");
    testing_support::PutFile(folder.path, "other.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    int fileDialogs = 0;
    testing_support::ScriptedDialogs dialogs;
    // The dialog would succeed if it were reached, and it counts its calls. A road that opened it
    // before the question is therefore noticed.
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++fileDialogs;
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = scene;
        return a;
    };
    // The action is a function, so that the menu items are looked up when the road is taken and
    // not when the table is filled. The menu is built anew for each road.
    struct Road {
        const char* name;
        std::function<void()> take;
    };
    const std::vector<Road> roads = {
        {"File > Open", [&] { Press(Item(FileDropDown(), "$OPEN_FILE")); }},
        {"Ctrl+O",
         [&] {
             // The modifier is held around the key and released afterwards, or the next roads
             // would run with it still down.
             Hold(17, true);
             Send(ui::kEventKeyDown, 'O');
             Hold(17, false);
         }},
        {"Open recent", [&] { Press(Item(Sub(FileDropDown(), "$RecentFiles"), "$#other.qx")); }},
        {"start menu Open", [&] { script::InterpretCommandText("cmd:$OPEN_FILE;"); }},
        {"start menu Last scene", [&] { script::InterpretCommandText("recentqx:"); }},
        {"start menu scene", [&] { script::InterpretCommandText("open:" + scene); }},
        {"New", [&] { Press(Item(FileDropDown(), "$CLEARSCENE")); }},
        {"dropped scene", [&] { ui::RunDroppedFileChoice(104, scene.c_str()); }},
        {"dropped model", [&] { ui::RunDroppedFileChoice(100, model.c_str()); }},
        {"import for per-pixel painting", [&] { ui::ImportPerPixelModelDialog(0); }},
        {"import for micro-vertices", [&] { ui::OpenModelDialog(0); }},
        {"import a reference model", [&] { ui::ImportReferenceMeshDialog(0); }},
    };
    // Each road starts from the same state: one face, a changed scene, a fresh menu and one recent
    // file. What one road does cannot hide a failure in the next.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        scene::AppScene.Faces.Free();
        scene::AppScene.Faces.Add(scene::FacePatch{});
        SetModified();
        SetRecent({});
        Build();
        // This comes after the build and rebuilds the menu itself. The recent file item and the
        // "recentqx:" command both need this entry.
        ui::AddRecentFile(scene.c_str());
        loaded.clear();
        fileDialogs = 0;
        testing_support::ModalAnswers answers({3});  // Cancel
        road.take();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "WANT_TO_SAVE_BEFORE_CLEAR| ");
        EXPECT_EQ(answers.buttons[0], (std::vector<std::string>{"Save", "Continue", "Cancel"}));
        // The question comes before the file dialog, so that the user does not pick a file for
        // nothing.
        EXPECT_EQ(fileDialogs, 0);
        EXPECT_TRUE(loaded.empty());
        EXPECT_EQ(scene::AppScene.Faces.Count(), 1);
        // The mark must survive as well, or the next attempt would replace the scene without
        // asking.
        EXPECT_TRUE(scene::IsSceneModified());
    }
    // Continue goes on: the chosen scene is read.
    scene::AppScene.Faces.Free();
    scene::AppScene.Faces.Add(scene::FacePatch{});
    SetModified();
    Build();
    loaded.clear();
    // Without the positive case, a road that did nothing at all after the question would also pass
    // the checks above.
    testing_support::ModalAnswers answers({2});
    Press(Item(FileDropDown(), "$OPEN_FILE"));
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(fileDialogs, 1);
    ASSERT_EQ(loaded.size(), 1u);
    std::string read = loaded[0];
    // The reader may log the path with backslashes, so both sides are brought to slashes before
    // they are compared.
    for (char& c : read) c = c == '\\' ? '/' : c;
    EXPECT_EQ(read, scene);
}

TEST_F(FileMenu, OpenFileAndARecentSceneLoadIt) {
    // An answer is ready, but neither load may use it: the scene is unchanged, so the last line
    // expects no question.
    testing_support::ModalAnswers answers({1});
    Build();
    const std::string first = folder.path + "/first.qx";
    // A pending name takes the place of the file dialog. It is cleared after the press, so that it
    // cannot serve the second load.
    ui::PendingDialogFileName().Set(first.c_str());
    Press(Item(FileDropDown(), "$OPEN_FILE"));
    ui::PendingDialogFileName().Set("");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], first);

    // The extension in capitals must be taken for a scene too, and the path keeps its case in the
    // log and in the scene's name.
    const std::string upper = folder.path + "/OLD.QX";
    SetRecent({upper});
    ui::BuildMenuBar();
    Press(Item(Sub(FileDropDown(), "$RecentFiles"), "$#OLD.QX"));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1], upper);
    EXPECT_STREQ(scene::CurrentSceneName.c_str(), upper.c_str());
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(FileMenu, SaveAsksForANameOnceThenWritesThere) {
    testing_support::ScriptedDialogs dialogs;
    int asked = 0;
    const std::string path = folder.path + "/saved.qx";
    // The dialog counts how often a name is asked for. The first save should need it, the second
    // should find the name already set.
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++asked;
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = path;
        return a;
    };
    testing_support::ModalAnswers answers({1});
    scene::AppScene.Faces.Add(scene::FacePatch{});
    Build();
    Press(Item(FileDropDown(), "$SAVE_FILEFAST"));
    EXPECT_EQ(asked, 1);
    std::string name = scene::CurrentSceneName.c_str();
    // The scene's name may hold backslashes, so only the separators are evened out before the
    // comparison.
    for (char& c : name) c = c == '\\' ? '/' : c;
    EXPECT_EQ(name, path);
    ASSERT_TRUE(testing_support::PathExists(path));
    // The file is removed so that finding it again proves the second save wrote it. Otherwise the
    // first save's file would pass the check.
    std::filesystem::remove(path);
    ui::BuildMenuBar();
    Press(Item(FileDropDown(), "$SAVE_FILEFAST"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(testing_support::PathExists(path));
}

TEST_F(FileMenu, TheMergeScaleMovesOnlyWhatTheFileBrought) {
    // The point is divided by the file's scale, moved by the file's shift, moved back by the
    // scene's shift and then multiplied by the scene's scale. (2, 4, 6) becomes (1, 2, 3), then
    // (11, 2, 3), then (10, 1, 2) and at last (40, 4, 8).
    const comms::cMat4 m = ui::MergeScaleMatrix(2, comms::cVec3(10, 0, 0), 4, comms::cVec3(1, 1, 1));
    const comms::cVec4 p = comms::cVec4(2, 4, 6, 1) * m;
    EXPECT_FLOAT_EQ(p.x, (1 + 10 - 1) * 4.0f);
    EXPECT_FLOAT_EQ(p.y, (2 + 0 - 1) * 4.0f);
    EXPECT_FLOAT_EQ(p.z, (3 + 0 - 1) * 4.0f);
    // Scales that cannot be converted, or equal ones, ask nothing.
    scene::PaintScene loaded, current;
    current.DisplayScale = 1;
    testing_support::ModalAnswers answers({1});
    // Zero, NaN and infinity give no usable ratio. 1.0005 against 1 is close enough to count as
    // equal, so small rounding differences do not bring up the question.
    for (float s : {0.0f, NAN, INFINITY, 1.0005f}) {
        loaded.DisplayScale = s;
        EXPECT_FALSE(ui::AskMergeScale(loaded, current, {}));
    }
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(FileMenu, LibraryFileNamesAreSafeAndFree) {
    // Each forbidden character becomes one underscore, so the name keeps its length.
    EXPECT_EQ(ui::SafeFileName("a/b\\c:d*e?f\"g<h>i|j"), "a_b_c_d_e_f_g_h_i_j");
    // Two dots contain no forbidden character but name the parent folder. The underscore in front
    // makes them an ordinary file name.
    EXPECT_EQ(ui::SafeFileName(".."), "_..");
    const std::string dir = folder.path;
    // The slash in the group's name must not be read as a folder, so it is replaced before the
    // folder and the extension are added.
    EXPECT_EQ(ui::FreeModelFileName(dir, "Group/1"), dir + "/Group_1.obj");
    testing_support::PutFile(dir, "Group_1.obj", "o");
    // The number is added only when the plain name is taken, and it counts up until a name is
    // free. The call only finds the name, so the test has to create each file itself to move on to
    // the next number.
    EXPECT_EQ(ui::FreeModelFileName(dir, "Group/1"), dir + "/Group_1_01.obj");
    testing_support::PutFile(dir, "Group_1_01.obj", "o");
    EXPECT_EQ(ui::FreeModelFileName(dir, "Group/1"), dir + "/Group_1_02.obj");
}

TEST_F(FileMenu, SubdividedCaptionsCountThousandsOfFaces) {
    // Each level multiplies the faces by four, and level 0 is already one subdivision: 1000 faces
    // give 4000, and level 1 gives 16000.
    EXPECT_NE(ui::SubdividedPolyCountCaption(0, 1000).find("(4k poly)"), std::string::npos);
    EXPECT_NE(ui::SubdividedPolyCountCaption(1, 1000).find("(16k poly)"), std::string::npos);
    // Level 2 makes 640 faces out of 10. The caption shows 0k, so the thousands are cut off and
    // not rounded.
    EXPECT_NE(ui::SubdividedPolyCountCaption(2, 10).find("(0k poly)"), std::string::npos);
}

}  // namespace

namespace {

// Turns each choice into "key:code", so that one comparison covers the keys, the codes and their
// order.
std::vector<std::string> Choices(const char* path, const char* room, bool vertices, bool volume, bool simple) {
    ui::DropContext c;
    c.room = room;
    c.hasVertices = vertices;
    c.volumeCurrent = volume;
    c.simpleVoxelMode = simple;
    std::vector<std::string> out;
    for (const ui::DropChoice& d : ui::DroppedFileChoices(path, c)) out.push_back(d.key + std::string(":") + std::to_string(d.code));
    return out;
}

TEST(DroppedFiles, TheChoicesFollowTheFileTheRoomAndTheScene) {
    using V = std::vector<std::string>;
    // The flags are those of the drop context: whether the scene has vertices, whether the current
    // object is a volume, and whether the simple voxel mode is on.
    struct Case {
        const char* path;
        const char* room;
        bool vertices, volume, simple;
        V choices;
    };
    // The extension's case does not matter. A current volume adds MergeQX, and vertices add
    // MergeInCurrScene in the Paint room but not in the Voxels room. The simple voxel mode
    // replaces the Paint room's own model choices, a .tif gets fewer choices than a .png, and an
    // unknown extension gets none.
    for (const Case& k : std::vector<Case>{
             {"/a/s.QX", "Paint", false, false, false, {"MergeQXInNewScene:104"}},
             {"/a/s.qx", "Paint", false, true, false, {"MergeQXInNewScene:104", "MergeQX:105"}},
             {"/a/m.obj", "Paint", false, false, false,
              {"MergePPInNewScene:100", "MergeMVInNewScene:101", "MergeRefInNewScene:102", "CreateNewPen:301",
               "CreateNewStrip:302"}},
             {"/a/m.OBJ", "Paint", true, false, false,
              {"MergePPInNewScene:100", "MergeMVInNewScene:101", "MergeRefInNewScene:102", "MergeInCurrScene:103",
               "CreateNewPen:301", "CreateNewStrip:302"}},
             {"/a/m.obj", "Voxels", true, false, false, {"MergeVoxelMesh:500", "CreateNewPen:301", "CreateNewStrip:302"}},
             {"/a/m.obj", "Paint", false, false, true,
              {"SimpleImportForVoxelizing:501", "SimpleImportForSurfaceVoxelizing:502", "MergeVoxelMesh:500",
               "CreateNewPen:301", "CreateNewStrip:302"}},
             {"/a/m.obj", "Retopo", false, false, false, {"MergeRetopoMesh:400", "CreateNewPen:301", "CreateNewStrip:302"}},
             {"/a/p.png", "Paint", false, false, false,
              {"CreateNewPen:301", "CreateNewStrip:302", "AddRefImage:1", "CreateNewMtl:305", "CreateNewMask:306",
               "SetAsBackground:307"}},
             {"/a/p.png", "Paint", true, false, false,
              {"CreateNewPen:301", "CreateNewStrip:302", "AddRefImage:1", "AddNewLayerWithImage:2", "CreateNewMtl:305",
               "CreateNewMask:306", "SetAsBackground:307"}},
             {"/a/p.tif", "Paint", true, false, false, {"CreateNewPen:301", "CreateNewStrip:302"}},
             {"/a/x.penpack", "Paint", false, false, false, {"UnpackToPens:303", "UnpackToStrips:304"}},
             {"/a/x.txt", "Paint", true, true, false, {}},
         }) {
        SCOPED_TRACE(std::string(k.path) + " " + k.room);
        EXPECT_EQ(Choices(k.path, k.room, k.vertices, k.volume, k.simple), k.choices);
    }
    // One choice is taken at once; none, or a cancelled list, runs nothing.
    EXPECT_EQ(ui::ChooseFromList({"MergeQXInNewScene"}), 0);
    EXPECT_LT(ui::ChooseFromList({}), 0);
    // Two choices do need the list. It is shown once, and the third answer cancels it.
    testing_support::ModalAnswers answers({3});
    EXPECT_LT(ui::ChooseFromList({"CreateNewPen", "CreateNewStrip"}), 0);
    ASSERT_EQ(answers.asked.size(), 1u);
}

}  // namespace

namespace {

// The vertex-painting import is offered by its own mode flag or the game
// store, never by the beta tools switch, and not in the simple voxel mode.
TEST_F(FileMenu, TheVertexPaintingImportFollowsItsModeFlag) {
    // This refers to the program's live flags, while the line below takes a copy to put back at
    // the end.
    app::AppFlags& flags = app::Flags();
    const app::AppFlags saved = flags;
    const bool beta = ui::opt::ShowBetaTools;
    // The first row has only the beta switch on and must not offer the item. The second and third
    // show that either of the other two flags is enough alone, and the fourth that the simple mode
    // overrules the vertex painting flag.
    const struct {
        bool vertexPaint, gameStore, simple, betaTools, offered;
    } cases[] = {
        {false, false, false, true, false}, {true, false, false, false, true}, {false, true, false, false, true},
        {true, false, true, false, false},  {false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertexPaint << c.gameStore << c.simple << c.betaTools);
        flags.vertexPaintImportEnabled = c.vertexPaint;
        flags.gameStoreMode = c.gameStore;
        flags.simpleVoxelMode = c.simple;
        ui::opt::ShowBetaTools = c.betaTools;
        // The flags are read while the menu is built, so each case needs its own build after they
        // are set.
        Build();
        TextMenu* import = Sub(FileDropDown(), "$Import");
        ASSERT_NE(import, nullptr);
        EXPECT_EQ(Has(import, "$ImportForVertexPainting"), c.offered);
    }
    // Flags left changed would alter the menus that later tests build.
    flags = saved;
    ui::opt::ShowBetaTools = beta;
}

}  // namespace
