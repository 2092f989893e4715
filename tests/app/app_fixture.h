#pragma once
// A temporary program folder (and optional write folder) for the tests of the
// application services, with helpers to write files into it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_files.h"
#include "comms/core/cio.h"

namespace app_testing {

class TempFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::MakeTempDir("quil_app_");
        program = root + "/prog";
        user = root + "/user";
        std::filesystem::create_directories(program);
        std::filesystem::create_directories(user);
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(program.c_str());
        comms::cIO::SetWriteFolder("");
    }
    void TearDown() override {
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void UseWriteFolder() { comms::cIO::SetWriteFolder(user.c_str()); }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }

    std::string root, program, user, savedFolder, savedWrite;
};

}  // namespace app_testing
