#pragma once
// A fixture whose program folder (and working folder) is a fresh temporary
// folder, so that files the code writes by relative names land there.

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "comms/core/cio.h"
#include "tests/support/temp_files.h"

namespace paint_testing {

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("paint_folder");
        ASSERT_TRUE(getcwd(oldDir, sizeof oldDir));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        oldProgramFolder = comms::cIO::GetProgramFolder().text;
        oldWriteFolder = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(dir.c_str());
        comms::cIO::SetWriteFolder("");
    }
    void TearDown() override {
        comms::cIO::SetWriteFolder(oldWriteFolder.c_str());
        comms::cIO::DefaultSource()->SetFolder(oldProgramFolder.c_str());
        EXPECT_EQ(chdir(oldDir), 0);
        testing_support::RemoveTree(dir);
    }
    std::string dir, oldProgramFolder, oldWriteFolder;
    char oldDir[4096] = {};
};

}  // namespace paint_testing
