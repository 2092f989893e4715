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

namespace testing_support {

class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/quil_treeXXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        root = dir;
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
        std::system(("rm -rf '" + root + "'").c_str());
    }
    // Writes a file below the tree, making its folders.
    void Put(const std::string& rel, const std::string& text) {
        std::string path = root + "/" + rel;
        for (size_t i = root.size() + 1; (i = path.find('/', i)) != std::string::npos; ++i)
            mkdir(path.substr(0, i).c_str(), 0777);
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Get(const std::string& rel) {
        std::ifstream in(root + "/" + rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Has(const std::string& rel) {
        struct stat st;
        return lstat((root + "/" + rel).c_str(), &st) == 0;
    }
    // Engine form of a path below the tree.
    std::string E(const std::string& rel) { return comms::cIO::FullPath((root + "/" + rel).c_str()).text; }

    std::string root, prog, user, savedFolder, savedWrite;
};

}  // namespace testing_support
