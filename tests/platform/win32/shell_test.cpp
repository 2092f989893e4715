#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "tests/support/temp_files.h"
#include "platform/win32/shell.h"
#include "tests/support/fake_programs.h"
#include "tests/support/temp_files.h"

namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> args;
};

TEST(ShellArguments, SplitByQuotingRules) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\"b", {"a\"b"}},
        {"C:\\dir\\file.txt", {"C:\\dir\\file.txt"}},
        {"\"\"", {""}},
        {"; rm -rf / $(x) `y`", {";", "rm", "-rf", "/", "$(x)", "`y`"}},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::SplitArguments(c.text), c.args) << c.text;
}

TEST(ShellOpen, WaitIsTrueOnlyForExitCodeZero) {
    EXPECT_TRUE(win32::ShellOpen("/bin/true", "", true));
    EXPECT_FALSE(win32::ShellOpen("/bin/false", "", true));
    int code = 0;
    ASSERT_TRUE(win32::Spawn({"sh", "-c", "exit 3"}, true, &code));
    EXPECT_EQ(code, 3);
}

TEST(ShellOpen, ParametersAreNeverInterpretedByAShell) {
    const std::string dirMade = testing_support::MakeTempDir("quil_shell");
    ASSERT_FALSE(dirMade.empty());
    const char* dir = dirMade.c_str();
    std::string marker = std::string(dir) + "/marker";
    // A shell would run the touch; as plain arguments echo only prints them.
    EXPECT_TRUE(win32::ShellOpen("/bin/echo", ("x; touch " + marker + " $(touch " + marker + ")").c_str(), true));
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    rmdir(dir);
}

// A web or mail address reaches the desktop's opener as it stands; a file
// name is made a path on disk.
TEST(ShellOpen, AnAddressReachesTheOpenerAsItStands) {
    const std::string folder = testing_support::MakeTempDir("quil_shell_open_");
    for (const char* address : {"https://example.org/a?b=1;c", "mailto:someone@example.org"}) {
        SCOPED_TRACE(address);
        testing_support::FakeDesktopOpener opener(folder);
        ASSERT_TRUE(win32::ShellOpen(address, "", false));
        const std::string record = testing_support::WaitForRecord(opener.Record());
        EXPECT_EQ(record.substr(record.find(' ') + 1), address);
        std::remove(opener.Record().c_str());
    }
    testing_support::RemoveTree(folder);
}

TEST(ShellOpen, MissingProgramFails) {
    EXPECT_FALSE(win32::Spawn({"/nonexistent/program"}, true, nullptr));
    EXPECT_FALSE(win32::ShellOpen("", "", false));
}

TEST(ProcessList, FindsOwnExecutableByPrefixIgnoringCase) {
    EXPECT_TRUE(win32::IsProcessRunning("PLATFORM_WIN32"));
    EXPECT_FALSE(win32::IsProcessRunning("no-such-program-quil"));
}

}  // namespace
