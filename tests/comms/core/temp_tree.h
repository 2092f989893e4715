#pragma once
// A temporary program folder and user folder for file-system tests. The
// engine file system is pointed at them for the life of the fixture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "comms/core/cio.h"
#include "tests/support/temp_files.h"

namespace testing_support {

class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::MakeTempDir("quil_tree");
        ASSERT_FALSE(root.empty());
        prog = root + "/prog";
        user = root + "/user";
        mkdir(prog.c_str(), 0777);
        mkdir(user.c_str(), 0777);
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(prog.c_str()).text);
        comms::cIO::SetWriteFolder(comms::cIO::FullPath(user.c_str()).text);
    }
    void TearDown() override {
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        testing_support::RemoveTree(root);
    }
    // Writes a file below the tree, making its folders.
    void Put(const std::string& rel, const std::string& text) { testing_support::PutFile(root, rel, text); }
    std::string Get(const std::string& rel) { return testing_support::ReadFile(root + "/" + rel); }
    bool Has(const std::string& rel) { return testing_support::PathExists(root + "/" + rel); }
    // Engine form of a path below the tree.
    std::string E(const std::string& rel) { return comms::cIO::FullPath((root + "/" + rel).c_str()).text; }

    std::string root, prog, user, savedFolder, savedWrite;
};

}  // namespace testing_support
