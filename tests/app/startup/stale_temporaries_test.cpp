// Finding the user data folder at start-up clears the temporary files that a
// killed run left in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/services/file_listing.h"
#include "app/startup/app_main.h"
#include "tests/support/modal_answers.h"
#include "tests/app/app_fixture.h"

namespace {

class StaleTemporaries : public app_testing::TempFolders {};

TEST_F(StaleTemporaries, StartUpDeletesThoseOfAGoneProcessOnly) {
    pid_t gone = 0;
    char name[] = "true";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(posix_spawnp(&gone, "true", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(gone, &status, 0);

    const std::string data = root + "/data";
    const std::string g = std::to_string(gone), me = std::to_string(getpid());
    const std::string stale[] = {data + "/tempfile.temp." + g + ".2", data + "/Xmls/Options.xml.quiltmp" + g + ".q1W2e3"};
    const std::string kept[] = {data + "/tempfile.temp." + me + ".1", data + "/Xmls/Options.xml"};
    for (const auto& p : stale) WriteFile(p, "x");
    for (const auto& p : kept) WriteFile(p, "x");
    setenv("QUIL_FILES_PATH", data.c_str(), 1);
    app::cMain_FindUserDataFolder();
    unsetenv("QUIL_FILES_PATH");
    app::SetUserDataFolderForTesting("");
    for (const auto& p : stale) EXPECT_FALSE(std::filesystem::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;
}

// A data folder that takes no file is never written: a fresh folder in the
// system's temporary folder stands in for the run, and the write check at the
// first frame says so once. (A path below a regular file refuses writes even
// to root, which permission bits do not.)
TEST_F(StaleTemporaries, AnUnwritableDataFolderIsPutAsideForTheRun) {
    WriteFile(root + "/blocker", "a file where a folder should be");
    const std::string refused = root + "/blocker/home";
    setenv("QUIL_FILES_PATH", refused.c_str(), 1);
    app::cMain_FindUserDataFolder();
    unsetenv("QUIL_FILES_PATH");
    const std::string folder = app::GetUserDataFolder();
    EXPECT_EQ(std::string(app::UnwritableUserDataFolder()), refused);
    EXPECT_EQ(folder.rfind(std::filesystem::temp_directory_path().string() + "/Quillom-", 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // What the program writes for itself lands there.
    const std::string cache = app::UserDataFile("Temp/rrad.dat");
    EXPECT_EQ(cache.rfind(folder + "/", 0), 0u) << cache;
    {
        testing_support::ModalAnswers answers({1});
        app::ResetWritePermissionCheck();
        app::CheckWritePermission();
        app::CheckWritePermission();
        EXPECT_EQ(answers.asked, (std::vector<std::string>{"WRITE_PERMISSIONS_PROBLEMS_WIN| "}));
    }
    // The end of the run takes the stand-in with it.
    WriteFile(cache, "cached");
    app::cMain_OnShutdown();
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    app::SetUserDataFolderForTesting("");
    std::filesystem::remove_all(folder);
}

// A scene the user saved into the stand-in keeps it, where the log names it.
TEST_F(StaleTemporaries, AStandInHoldingASavedSceneIsKept) {
    WriteFile(root + "/blocker", "a file where a folder should be");
    setenv("QUIL_FILES_PATH", (root + "/blocker/home").c_str(), 1);
    app::cMain_FindUserDataFolder();
    unsetenv("QUIL_FILES_PATH");
    const std::string folder = app::GetUserDataFolder();
    ASSERT_EQ(folder.rfind(std::filesystem::temp_directory_path().string() + "/Quillom-", 0), 0u) << folder;
    WriteFile(folder + "/Scenes/mine.qx", "MESH");
    EXPECT_FALSE(app::RemoveStandInUserDataFolder());
    EXPECT_TRUE(std::filesystem::exists(folder + "/Scenes/mine.qx"));
    app::SetUserDataFolderForTesting("");
    std::filesystem::remove_all(folder);
}

}  // namespace
