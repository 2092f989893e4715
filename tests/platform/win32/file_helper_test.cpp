// The desktop's file dialog program as the real dialogs start it: its
// arguments, its answer, and what counts as a dialog shown to nobody.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win32/dialogs.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"

namespace {

// A folder first on PATH (and alone on it) holding a stand-in "zenity" that
// records its arguments, one a line, prints `answer` and ends with `code`.
class FileHelper : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("quil_helper_");
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        const char* display = std::getenv("DISPLAY");
        savedDisplay = display ? display : "";
        hadDisplay = display != nullptr;
        setenv("PATH", dir.c_str(), 1);
        setenv("DISPLAY", ":99", 1);  // the helper is asked only with a display
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        if (hadDisplay) setenv("DISPLAY", savedDisplay.c_str(), 1);
        else unsetenv("DISPLAY");
        testing_support::RemoveTree(dir);
    }
    void FakeZenity(const std::string& answer, int code) {
        const std::string script = dir + "/zenity";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir
                              << "/args'\nprintf '%s\\n' '" << answer << "'\nexit " << code << "\n";
        chmod(script.c_str(), 0755);
    }
    std::string Args() const { return testing_support::ReadFile(dir + "/args"); }

    std::string dir, savedPath, savedDisplay;
    bool hadDisplay = false;
    testing_support::UseRealDialogs real;
};

win32::FileDialogRequest SaveRequest() {
    win32::FileDialogRequest r;
    r.open = false;
    r.overwritePrompt = true;
    r.initialFolder = "/data/UserData";
    r.fileName = "model.obj";
    r.filters = {{"obj", {"*.obj"}}};
    return r;
}

TEST_F(FileHelper, StartsInTheFolderWithTheStandardTitleAndGivesTheTypedName) {
    FakeZenity("/data/UserData/exported", 0);
    const win32::FileDialogAnswer a = win32::ShowFileDialog(SaveRequest());
    EXPECT_TRUE(a.shown);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.path, "/data/UserData/exported");
    const std::string args = Args();
    EXPECT_NE(args.find("--save\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--title=Save As\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--filename=/data/UserData/model.obj\n"), std::string::npos) << args;
}

TEST_F(FileHelper, CancelIsACancelAndAFailedOrMissingHelperShowedNothing) {
    FakeZenity("", 1);
    win32::FileDialogAnswer a = win32::ShowFileDialog(SaveRequest());
    EXPECT_TRUE(a.shown);
    EXPECT_FALSE(a.ok);

    FakeZenity("", 255);  // the helper could not open its window
    a = win32::ShowFileDialog(SaveRequest());
    EXPECT_FALSE(a.shown);
    EXPECT_FALSE(a.ok);

    std::remove((dir + "/zenity").c_str());
    a = win32::ShowFileDialog(SaveRequest());
    EXPECT_FALSE(a.shown);
    EXPECT_FALSE(a.ok);
}

TEST(FileDialogTitles, AnEmptyTitleIsTheStandardOne) {
    EXPECT_EQ(win32::FileDialogTitle("", true), "Open");
    EXPECT_EQ(win32::FileDialogTitle("", false), "Save As");
    EXPECT_EQ(win32::FileDialogTitle("Load Model File", true), "Load Model File");
}

}  // namespace
