#include <gtest/gtest.h>

#include <string>

#include "comms/core/services.h"
#include "temp_tree.h"

namespace {

using Services = testing_support::TempTree;

TEST_F(Services, FileOpenReadPrefersTheWriteFolderCopy) {
    Put("prog/Shaders/a.glsl", "installed");
    Put("user/Shaders/a.glsl", "mine");
    comms::FileHandle h = comms::FileOpenRead("Shaders/a.glsl");
    ASSERT_NE(h, comms::kInvalidFileHandle);
    char buf[16] = {};
    EXPECT_EQ(comms::FileSize(h), 4);
    EXPECT_EQ(comms::FileRead(h, buf, 16), 4);
    EXPECT_STREQ(buf, "mine");
    EXPECT_TRUE(comms::FileSeek(h, 1));
    EXPECT_EQ(comms::FileRead(h, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "in");
    comms::FileClose(h);
    // Only the installed copy: that one.
    Put("prog/Shaders/b.glsl", "b");
    h = comms::FileOpenRead("Shaders/b.glsl");
    ASSERT_NE(h, comms::kInvalidFileHandle);
    comms::FileClose(h);
    EXPECT_EQ(comms::FileOpenRead("Shaders/none.glsl"), comms::kInvalidFileHandle);
}

TEST_F(Services, FileCreateMakesTheFoldersInTheWriteFolder) {
    comms::FileHandle h = comms::FileCreate("Undo/Scene/00000001.dat");
    ASSERT_NE(h, comms::kInvalidFileHandle);
    EXPECT_EQ(comms::FileWrite(h, "data", 4), 4);
    comms::FileClose(h);
    EXPECT_EQ(Get("user/Undo/Scene/00000001.dat"), "data");
    EXPECT_FALSE(Has("prog/Undo"));
}

TEST(ServicesShell, WaitReportsOnlyExitCodeZero) {
    EXPECT_TRUE(comms::ShellOpen("sh", "-c \"exit 0\"", true));
    EXPECT_FALSE(comms::ShellOpen("sh", "-c \"exit 3\"", true));
}

TEST(ServicesEnvironment, UnsetVariableAndScratchRoot) {
    EXPECT_STREQ(comms::GetEnvironmentText("QUIL_SURELY_UNSET_VARIABLE").text, "");
    EXPECT_STREQ(comms::GetEnvironmentText(nullptr).text, "");
    EXPECT_STREQ(comms::GetScratchRoot().text, "");
}

TEST(ServicesFont, StartsAsTimesNewRoman96) {
    EXPECT_EQ(comms::GetTextFontHeight(), 96);
    EXPECT_STREQ(comms::GetTextFontName().text, "Times New Roman");
    EXPECT_TRUE(comms::TakeFontChanged());
    EXPECT_FALSE(comms::TakeFontChanged());
    comms::SetTextFontHeight(40);
    EXPECT_EQ(comms::GetTextFontHeight(), 40);
}

}  // namespace
