// Extension packages unpacked over the program folder.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "comms/io/zip_archive.h"
#include "tests/paint/program_folder.h"
#include "ui/commands/file_commands.h"

namespace {

namespace fs = std::filesystem;

// Zips a staging tree, installs the archive over the fixture's folder and checks that the files
// land at the same relative paths there; a file that is not an archive must make the install
// return false.
class ExtensionPackages : public paint_testing::ProgramFolderTest {};

TEST_F(ExtensionPackages, APackageLandsOnItsLibraryPaths) {
    const fs::path staging = fs::path(dir) / "staging";
    fs::create_directories(staging / "textures/patterns/Rocks");
    std::ofstream(staging / "textures/patterns/Rocks/grit.pen") << "pen";
    fs::create_directories(staging / "ToolsPresets/Custom");
    std::ofstream(staging / "ToolsPresets/Custom/tool.txt") << "tool";
    const std::string pack = dir + "/rocks.qlmpack";
    ASSERT_TRUE(comms::WriteZipArchive(staging.c_str(), pack.c_str(), false, nullptr));
    // With the staging tree gone, the archive is the only source left, so the files found below
    // must have been unpacked from it.
    fs::remove_all(staging);

    ASSERT_TRUE(ui::InstallExtensionPackageFile(pack.c_str()));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/patterns/Rocks/grit.pen"));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "ToolsPresets/Custom/tool.txt"));

    // A damaged package writes nothing.
    std::ofstream(dir + "/bad.qlmpack") << "PK not an archive";
    EXPECT_FALSE(ui::InstallExtensionPackageFile((dir + "/bad.qlmpack").c_str()));
}

}  // namespace
