// The scene save commands: save, save as, the numbered save and the exit
// question's save, over the real scene writer in a folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/startup/app_flags.h"
#include "scene/draw/exit_confirm.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/options/app_options.h"
#include "ui/commands/commands.h"
#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ui/file_commands/file_commands.h"
#include "ui/options/file_dialogs.h"
#include "ui/menus/file_menu.h"

namespace {

using testing_support::PathExists;

// The engine's paths use backslashes; the disk's slashes.
std::string Slashed(const char* path) {
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

class SaveCommands : public ::testing::Test {
protected:
    testing_support::TempUserDataFolder userData;
    testing_support::ScriptedDialogs dialogs;
    int fileDialogs = 0;
    std::string answer;  // the file the user chooses; empty: cancel
    bool previewSeen = false;

    void SetUp() override {
        savedFlags_ = app::Flags();
        scene::CurrentSceneName.Set("");
        scene::PendingPreviewImagePath.Set("");
        ui::PendingDialogFileName().Set("");
        dialogs.file = [this](const win32::FileDialogRequest&) {
            ++fileDialogs;
            previewSeen = scene::PendingPreviewImagePath.length > 0;
            win32::FileDialogAnswer a;
            a.ok = !answer.empty();
            a.path = answer;
            return a;
        };
    }
    void TearDown() override {
        scene::CurrentSceneName.Set("");
        ui::PendingDialogFileName().Set("");
        ui::Dialog() = ui::DialogState{};
        scene::ClearUndoStore();
        app::Flags() = savedFlags_;
    }
    std::string In(const char* name) const { return userData.path + "/" + name; }

private:
    app::AppFlags savedFlags_;
};

TEST_F(SaveCommands, SaveAsksOnceForANameAndThenWritesWithoutADialog) {
    answer = In("first.qx");
    EXPECT_TRUE(ui::SaveSceneCommand());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(previewSeen);
    EXPECT_EQ(Slashed(scene::CurrentSceneName.c_str()), answer);
    EXPECT_TRUE(PathExists(answer));
    EXPECT_EQ(scene::PendingPreviewImagePath.length, 0);

    std::filesystem::remove(answer);
    EXPECT_TRUE(ui::SaveSceneCommand());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(PathExists(answer));

    // A script's pending file name answers the dialog.
    scene::CurrentSceneName.Set("");
    ui::PendingDialogFileName().Set(In("scripted.qx").c_str());
    EXPECT_TRUE(ui::SaveSceneCommand());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(Slashed(scene::CurrentSceneName.c_str()), In("scripted.qx"));
}

TEST_F(SaveCommands, ACancelledSaveAsLeavesNoPreviewPathAndNoName) {
    answer.clear();
    EXPECT_FALSE(ui::SaveSceneAs());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(previewSeen);
    EXPECT_EQ(scene::PendingPreviewImagePath.length, 0);
    EXPECT_EQ(scene::CurrentSceneName.length, 0);
}

// Save As of a scene that has a file of its own starts beside that file with
// its name filled in, whatever folder the save dialogs remember; a scene
// without one starts in the remembered folder, offering the name of the
// model it was opened from.
TEST_F(SaveCommands, SaveAsStartsInTheOpenScenesFolder) {
    const std::string elsewhere = testing_support::MakeTempDir("quil_saveas_");
    std::vector<std::pair<std::string, std::string>> shown;  // start folder, proposed name
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        shown.emplace_back(r.initialFolder, r.fileName);
        win32::FileDialogAnswer a;
        a.ok = !answer.empty();
        a.path = answer;
        return a;
    };
    answer = In("first.qx");
    EXPECT_TRUE(ui::SaveSceneAs());  // the save dialogs now remember the user data folder

    scene::CurrentSceneName.Set((elsewhere + "/boat.qx").c_str());
    answer.clear();
    EXPECT_FALSE(ui::SaveSceneAs());
    scene::CurrentSceneName.Set("");
    EXPECT_FALSE(ui::SaveSceneAs());
    // A model opened from a folder of its own: its name, beside it.
    std::filesystem::create_directories(elsewhere + "/models");
    scene::AppScene.SourceFileName.Set((elsewhere + "/models/sphere.v2.obj").c_str());
    scene::AppScene.Faces.Add(scene::FacePatch{});
    EXPECT_FALSE(ui::SaveSceneAs());
    // A model whose folder is gone, or that names none: the dialog's folder.
    scene::AppScene.SourceFileName.Set((elsewhere + "/gone/cube.obj").c_str());
    EXPECT_FALSE(ui::SaveSceneAs());
    scene::AppScene.SourceFileName.Set("Samples\\Head.obj");
    EXPECT_FALSE(ui::SaveSceneAs());
    scene::AppScene.Faces.Free();
    scene::AppScene.SourceFileName.Set("");
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[1].first, elsewhere + "/");
    EXPECT_EQ(shown[1].second, "boat.qx");
    EXPECT_EQ(shown[2].first, userData.path + "/");
    EXPECT_EQ(shown[2].second, "");
    EXPECT_EQ(shown[3].first, elsewhere + "/models/");
    EXPECT_EQ(shown[3].second, "sphere.v2.qx");
    EXPECT_EQ(shown[4].first, userData.path + "/");
    EXPECT_EQ(shown[4].second, "cube.qx");
    EXPECT_EQ(shown[5].first, userData.path + "/");
    EXPECT_EQ(shown[5].second, "Head.qx");
    testing_support::RemoveTree(elsewhere);
}

// Export offers the model's name with the format's extension beside the
// model, or beside the open scene; never the model's own file.
TEST_F(SaveCommands, ExportOffersTheModelsNameBesideIt) {
    const std::string elsewhere = testing_support::MakeTempDir("quil_export_");
    std::filesystem::create_directories(elsewhere + "/models");
    std::vector<std::pair<std::string, std::string>> shown;  // start folder, proposed name
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        shown.emplace_back(r.initialFolder, r.fileName);
        return win32::FileDialogAnswer{};  // cancelled: nothing is written
    };
    scene::AppScene.Faces.Add(scene::FacePatch{});
    scene::AppScene.SourceFileName.Set((elsewhere + "/models/Suzanne.fbx").c_str());
    EXPECT_FALSE(ui::ExportSubdividedObj(2));
    scene::AppScene.SourceFileName.Set((elsewhere + "/models/Suzanne.obj").c_str());
    EXPECT_FALSE(ui::ExportSubdividedObj(2));
    EXPECT_FALSE(ui::ExportUVDialog());
    scene::CurrentSceneName.Set((elsewhere + "/painted.qx").c_str());
    EXPECT_FALSE(ui::ExportUVDialog());
    scene::CurrentSceneName.Set("");
    scene::AppScene.Faces.Free();
    scene::AppScene.SourceFileName.Set("");
    EXPECT_FALSE(ui::ExportUVDialog());
    ASSERT_EQ(shown.size(), 5u);
    const std::pair<std::string, std::string> expected[] = {
        {elsewhere + "/models/", "Suzanne.obj"},
        {elsewhere + "/models/", "Suzanne_export.obj"},
        {elsewhere + "/models/", "Suzanne_export.obj"},
        {elsewhere + "/", "painted.obj"},
    };
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(shown[i], expected[i]) << i;
    // Nothing opened: no name, and the folder the dialogs remember.
    EXPECT_EQ(shown[4].second, "");
    EXPECT_EQ(shown[4].first.rfind(elsewhere, 0), std::string::npos) << shown[4].first;
    testing_support::RemoveTree(elsewhere);
}

TEST_F(SaveCommands, NumberedNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"boat.qx", "boat_001.qx"},        {"boat_001.qx", "boat_002.qx"},
        {"boat_999.qx", "boat_1000.qx"},   {"boat_1000.qx", "boat_1000_001.qx"},
        {"b.qx", "b_001.qx"},              {".qx", ""},
        {"qx", ""},                        {"_12.qx", "_12_001.qx"},
        {"/d/_123.qx", "/d/_124.qx"},       {"x_12a.qx", "x_12a_001.qx"},
    };
    for (const auto& [name, next] : cases) EXPECT_EQ(ui::NextIncrementalSceneName(name), next) << name;
}

TEST_F(SaveCommands, TheNumberedSaveAsksForANameFirst) {
    answer = In("boat.qx");
    EXPECT_TRUE(ui::SaveSceneIncremental());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_FALSE(PathExists(In("boat.qx")));
    EXPECT_TRUE(PathExists(In("boat_001.qx")));
    EXPECT_TRUE(ui::SaveSceneIncremental());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(PathExists(In("boat_002.qx")));
    EXPECT_EQ(Slashed(scene::CurrentSceneName.c_str()), In("boat_002.qx"));

    // A name too short to number saves nothing; a cancelled dialog neither.
    scene::CurrentSceneName.Set("a.q");
    EXPECT_FALSE(ui::SaveSceneIncremental());
    scene::CurrentSceneName.Set("");
    answer.clear();
    EXPECT_FALSE(ui::SaveSceneIncremental());
    EXPECT_EQ(scene::CurrentSceneName.length, 0);
}

TEST_F(SaveCommands, TheExitQuestionsSaveWritesOrRefusesTheExit) {
    ui::SetOptionsLoadedForTesting(true);
    struct Case {
        std::string name;
        bool refused;
    };
    testing_support::PutFile(userData.path, "file", "not a folder");
    for (const Case& c : std::vector<Case>{{In("exit.qx"), false}, {In("file/exit.qx"), true}}) {
        SCOPED_TRACE(c.name);
        app::Flags() = app::AppFlags{};
        scene::UndoStore().modified = 1;
        scene::CurrentSceneName.Set(c.name.c_str());
        testing_support::ModalAnswers press({1});  // "Save"
        EXPECT_EQ(scene::ConfirmExit(), c.refused);
        EXPECT_EQ(PathExists(c.name), !c.refused);
        // Only a written scene is the last saved one.
        EXPECT_EQ(Slashed(scene::LastSceneFilePath.c_str()) == c.name, !c.refused);
        EXPECT_EQ(app::Flags().exitConfirmed, !c.refused);
        EXPECT_EQ(fileDialogs, 0);
        WaitForAsyncWrites();
        EXPECT_EQ(testing_support::RemoveOwnTemporaries(), c.refused ? 1 : 0);
        ui::Dialog() = ui::DialogState{};
    }
    ui::SetOptionsLoadedForTesting(false);
}

}  // namespace
