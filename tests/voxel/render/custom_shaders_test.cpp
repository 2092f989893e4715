/*
 * Runs UpgradeCustomShaders on temporary folders and checks which files are left on disk. The
 * fixture redirects the program and write folders, each test lays out shader files and perhaps a
 * ver.txt, and the upgrade then decides from that version whether to delete the surface files and
 * write the mark 1. Since the folders are global settings, they must be set before the upgrade
 * runs and restored afterwards.
 */
#include "voxel/render/custom_shaders.h"

#include <gtest/gtest.h>

#include <string>

#include "comms/core/cio.h"
#include "tests/support/temp_files.h"

namespace {

using testing_support::PathExists;
using testing_support::PutFile;
using testing_support::ReadFile;

class CustomShaders : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::MakeTempDir("quil_voxel_");
        // Both folders are copied into strings before they are changed, so that TearDown can put
        // them back for later tests.
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(root.c_str());
        comms::cIO::SetWriteFolder("");
    }
    void TearDown() override {
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        // The tree goes last, once no setting points into it.
        testing_support::RemoveTree(root);
    }
    // Lays out eight files the upgrade deletes and two it must keep. The kept ones share the
    // extensions tga and xml, so deleting by extension alone would fail the tests. The version
    // file is left to the caller.
    void PutOldVersion() {
        for (const char* f : {"Shaders/Custom/Rock/mcubes.hlsl", "Shaders/Custom/Rock/mcubes.glsl",
                              "Shaders/Custom/Rock/mcubes_256.tga", "Shaders/Custom/Rock/mcubes_64.tga",
                              "Shaders/Custom/Skin/mcubes.glsl", "Shaders/Custom/mcubes.hlsl",
                              "Shaders/Custom/mcubes.glsl", "Shaders/Custom/Variables.xml"})
            PutFile(root, f, "x");
        PutFile(root, "Shaders/Custom/Rock/keep.tga", "k");
        PutFile(root, "Shaders/Custom/keep.xml", "k");
    }
    std::string root, savedFolder, savedWrite;
};

TEST_F(CustomShaders, OldVersionLosesItsSurfaceFilesAndIsMarkedCurrent) {
    // A higher version such as 2 is outdated as well: the test is for 1, not for at least 1. When
    // the string has no characters, no ver.txt is written at all.
    for (const char* version : {"", "0", "2\r\n"}) {
        SCOPED_TRACE(version);
        PutOldVersion();
        if (*version) PutFile(root, "Shaders/Custom/ver.txt", version);
        voxel::UpgradeCustomShaders();
        EXPECT_EQ(ReadFile(root + "/Shaders/Custom/ver.txt"), "1");
        for (const char* f : {"Rock/mcubes.hlsl", "Rock/mcubes.glsl", "Rock/mcubes_256.tga", "Rock/mcubes_64.tga",
                              "Skin/mcubes.glsl", "mcubes.hlsl", "mcubes.glsl", "Variables.xml"})
            EXPECT_FALSE(PathExists(root + "/Shaders/Custom/" + f)) << f;
        EXPECT_TRUE(PathExists(root + "/Shaders/Custom/Rock/keep.tga"));
        EXPECT_TRUE(PathExists(root + "/Shaders/Custom/keep.xml"));
        // Clears the round's files, ver.txt included, so that nothing carries over to the next
        // version.
        testing_support::RemoveTree(root + "/Shaders");
    }
}

TEST_F(CustomShaders, CurrentVersionIsLeftAlone) {
    PutOldVersion();
    // A leading 1 is enough to count as current, and the file is not rewritten, so the text after
    // it survives.
    PutFile(root, "Shaders/Custom/ver.txt", "1 and more");
    voxel::UpgradeCustomShaders();
    EXPECT_EQ(ReadFile(root + "/Shaders/Custom/ver.txt"), "1 and more");
    EXPECT_TRUE(PathExists(root + "/Shaders/Custom/Rock/mcubes.hlsl"));
    EXPECT_TRUE(PathExists(root + "/Shaders/Custom/Variables.xml"));
}

TEST_F(CustomShaders, OnlyTheUserCopiesGoAndTheInstalledShadersStay) {
    const std::string user = testing_support::MakeTempDir("quil_voxel_user_");
    comms::cIO::SetWriteFolder(user.c_str());
    for (const char* f : {"Shaders/Custom/Default/mcubes.glsl", "Shaders/Custom/Default/mcubes.hlsl"}) {
        PutFile(root, f, "installed");
        // The same relative path exists in both folders with different text, which shows whose
        // copy was deleted.
        PutFile(user, f, "old copy");
    }
    PutFile(user, "Shaders/Custom/Rock/mcubes.glsl", "old copy");
    voxel::UpgradeCustomShaders();
    EXPECT_EQ(ReadFile(root + "/Shaders/Custom/Default/mcubes.glsl"), "installed");
    EXPECT_EQ(ReadFile(root + "/Shaders/Custom/Default/mcubes.hlsl"), "installed");
    for (const char* f : {"Default/mcubes.glsl", "Default/mcubes.hlsl", "Rock/mcubes.glsl"})
        EXPECT_FALSE(PathExists(user + "/Shaders/Custom/" + f)) << f;
    // The version mark goes to the write folder, beside the copies it describes.
    EXPECT_EQ(ReadFile(user + "/Shaders/Custom/ver.txt"), "1");
    comms::cIO::SetWriteFolder("");
    testing_support::RemoveTree(user);
}

// Without a custom folder the upgrade creates nothing, not even a folder to hold ver.txt.
TEST_F(CustomShaders, NoCustomFolderIsNoError) {
    voxel::UpgradeCustomShaders();
    EXPECT_FALSE(PathExists(root + "/Shaders"));
}

}  // namespace
