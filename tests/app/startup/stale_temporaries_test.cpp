// Finding the user data folder at start-up clears the temporary files that a
// killed run left in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup/app_main.h"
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

}  // namespace
