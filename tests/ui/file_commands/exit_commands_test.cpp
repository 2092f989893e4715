// Leaving the program, the save offered after a failure and the save into the
// game store's cloud folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup/app_flags.h"
#include "platform/win32/dialogs.h"
#include "tests/support/dialogs.h"
#include "scene/model/paint_scene.h"
#include "app/startup/app_main.h"
#include "scene/file/undo_store.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"
#include "tests/support/modal_answers.h"
#include "ui/file_commands/exit_commands.h"
#include "platform/win32/keystore.h"
#include "platform/win32/window.h"
#include "ui/commands/commands.h"

namespace {

std::vector<std::string> calls;
int boxAnswer = 1;
win32::MessageBoxRequest lastBox;

// The scene's modified flag is the undo store's; the options are written into
// a user data folder of the test's own, the registry into a configuration
// folder of its own; the exit question is the real modal dialog, answered in
// place of a person.
class ExitCommandsTest : public ::testing::Test {
protected:
    testing_support::ScriptedDialogs dialogs;
    void SetUp() override {
        folder_ = testing_support::MakeTempDir("quil_exit_commands_");
        app::SetUserDataFolderForTesting(folder_.c_str());
        ui::SetOptionsLoadedForTesting(true);
        scene::ClearUndoStore();
        savedFlags_ = app::Flags();
        savedPolygons_ = scene::AppScene.PolygonCount;
        savedCurrent_ = scene::CurrentPaintScene;
        scene::CurrentPaintScene = nullptr;
        scene::AppScene.PolygonCount = 0;
        calls.clear();
        boxAnswer = 1;
        lastBox = {};
        const char* config = std::getenv("XDG_CONFIG_HOME");
        savedConfig_ = config ? config : "";
        hadConfig_ = config != nullptr;
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        dialogs.message = [](const win32::MessageBoxRequest& r) {
            lastBox = r;
            calls.push_back("box");
            return boxAnswer;
        };
    }
    void TearDown() override {
        ui::Dialog() = ui::DialogState{};
        scene::ClearUndoStore();
        ui::SetOptionsLoadedForTesting(false);
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder_);
        if (hadConfig_)
            setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        app::Flags() = savedFlags_;
        scene::AppScene.PolygonCount = savedPolygons_;
        scene::CurrentPaintScene = savedCurrent_;
    }
    static bool Called(const std::string& what) {
        for (const std::string& c : calls)
            if (c == what) return true;
        return false;
    }
    static void SetModified(bool modified) { scene::UndoStore().modified = modified ? 1 : 0; }
    static bool OptionsWritten() { return testing_support::PathExists(app::UserDataFile("Options.xml")); }

private:
    std::string folder_, savedConfig_;
    bool hadConfig_ = false;
    app::AppFlags savedFlags_;
    int savedPolygons_ = 0;
    scene::PaintScene* savedCurrent_ = nullptr;
};

// The exit never ends the process from inside the command: it leaves a quit
// (exit code 0) for the main loop, which then shuts the program down.
TEST_F(ExitCommandsTest, ExitLeavesAQuitForTheMainLoopUnlessCancelled) {
    win32::Msg m;
    while (win32::PeekMessage(&m, true)) {
    }
    EXPECT_TRUE(ui::ExitCommand());  // nothing changed: no question
    ASSERT_TRUE(win32::PeekMessage(&m, true));
    EXPECT_EQ(m.message, win32::WM_QUIT);
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_TRUE(app::Flags().exitConfirmed);

    app::Flags() = app::AppFlags();
    SetModified(true);
    testing_support::ModalAnswers answers({3});  // cancel of "WANT_TO_SAVE"
    EXPECT_TRUE(ui::ExitCommand());
    EXPECT_EQ(answers.asked, std::vector<std::string>{"WANT_TO_SAVE|EXIT_PROGRAM"});
    EXPECT_FALSE(win32::PeekMessage(&m, true));  // still running
}

TEST_F(ExitCommandsTest, CrashSaveIsOfferedOnlyWhenThereIsWork) {
    ASSERT_TRUE(ui::CanSaveScene());
    // The save after the offer asks for a name; here the user cancels it.
    int fileDialogs = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++fileDialogs;
        return win32::FileDialogAnswer{};
    };
    struct Case {
        int polygons;
        bool modified, exiting;
        int answer;
        bool asks, saves;
    } cases[] = {
        {1000, false, false, 1, false, false},  // nothing worth saving
        {1001, false, false, 2, true, false},   // a large model even without changes; declined
        {10, true, false, 1, true, true},       // changes on a small model; accepted
        {5000, true, true, 1, false, false},    // the program is already leaving
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polygons);
        calls.clear();
        fileDialogs = 0;
        app::Flags() = app::AppFlags();
        app::Flags().exitConfirmed = c.exiting;
        scene::AppScene.PolygonCount = c.polygons;
        SetModified(c.modified);
        boxAnswer = c.answer;
        std::remove(app::UserDataFile("Options.xml").c_str());
        ui::OfferSaveAfterCrash();
        // The user state is saved in every case (the pen settings once they
        // are built).
        EXPECT_TRUE(OptionsWritten());
        EXPECT_EQ(Called("box"), c.asks);
        EXPECT_EQ(app::Flags().savingAfterCrash, c.saves);
        EXPECT_EQ(fileDialogs, c.saves ? 1 : 0);
    }
}

TEST(CloudSaveFolder, AccountNameFromTheRegistryValue) {
    const std::string docs = "C:\\Docs";
    struct Case {
        const char* value;
        const char* folder;
    } cases[] = {
        {"C:\\Steam\\steamapps\\john\\sourcesdk", "C:\\Docs\\Steam Cloud\\john\\Quillom\\"},
        {"C:/Steam/steamapps/mary/sourcesdk", "C:\\Docs\\Steam Cloud\\mary\\Quillom\\"},
        {"C:\\Steam\\steamapps\\ann/sourcesdk", "C:\\Docs\\Steam Cloud\\ann\\Quillom\\"},
        {"C:\\Steam\\steamapps\\bob", "C:\\Docs\\Steam Cloud\\"},  // no end after the name
        {"C:\\Steam\\steamapps", "C:\\Docs\\Steam Cloud\\"},
        {"C:\\Program Files\\sdk", "C:\\Docs\\Steam Cloud\\"},
        {nullptr, "C:\\Docs\\Steam Cloud\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::CloudSaveFolder(docs, c.value), c.folder) << (c.value ? c.value : "-");
}

TEST_F(ExitCommandsTest, CloudSaveGivesTheWritersResult) {
    // The registry value is read from the user's store; the save dialog then
    // starts in the cloud folder, and a cancelled dialog saves nothing.
    ASSERT_TRUE(win32::KeyStore::User().Set("HKEY_CURRENT_USER\\Environment\\sourcesdk",
                                            "D:\\Games\\steamapps\\kim\\sourcesdk"));
    EXPECT_EQ(win32::KeyStore::User().File(), app::UserDataFile("config/Quillom/registry.txt"));
    int fileDialogs = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++fileDialogs;
        return win32::FileDialogAnswer{};
    };
    EXPECT_FALSE(ui::SaveToCloudFolder());
    EXPECT_FALSE(ui::SaveSceneAs());
    EXPECT_EQ(fileDialogs, 2);
}

}  // namespace
