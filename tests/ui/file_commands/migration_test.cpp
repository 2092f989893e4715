// Copying the libraries of an earlier installation into the current one.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "tests/paint/program_folder.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/file_commands/migration.h"
#include "ui/menus/menu_commands.h"
#include "ui/options/user_folders.h"

namespace {

namespace fs = std::filesystem;

// Works with three separate trees: the old installation, the program folder `dir` from the base
// class, and a temporary user data folder. Each copied file is then looked for in the tree where
// it belongs.
class Migration : public paint_testing::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        user = std::make_unique<testing_support::TempUserDataFolder>();
        // Forgotten only after the temporary folder exists, so that the root is looked up again
        // and not kept from an earlier test.
        ui::ForgetUserDataRoot();
        old = testing_support::MakeTempDir("quil_old_version");
        // Each file holds its own relative path as text. Some folders hold a second file that must
        // stay behind, such as notes.txt beside boat.qx and cache.dat beside page_1.xml.
        for (const char* f : {"textures/patterns/Brushes/a.pen", "textures/strips/S/b.png", "textures/masks/M/c.png",
                              "UserData/boat.qx", "UserData/notes.txt", "Shaders/Custom/Glass/g.xml",
                              "VoxStamps/Objects/Rock/r.obj", "Temp/page_1.xml", "Temp/cache.dat",
                              "textures/mtl/rock.png", "patterns/Stone/stone.png"})
            Put(old + "/" + f, f);
        // One material with both kinds of texture reference: relative to the installation, and
        // absolute.
        Put(old + "/patterns/Stone/0001.xml",
            "<OnePenStyle>\n <Pattern0>\n  <Texture>textures/mtl/rock.png</Texture>\n </Pattern0>\n <Pattern1>\n"
            "  <Texture>" + old + "/far.png</Texture>\n </Pattern1>\n</OnePenStyle>\n");
        // The absolute texture really exists, so its absence from the program folder later can't
        // be put down to a missing source.
        Put(old + "/far.png", "absolute");
        app::Frame().rebuildRequest = false;
    }
    void TearDown() override {
        testing_support::RemoveTree(old);
        // The user folder goes before the remembered root is dropped, so no later lookup is left
        // with the path of a removed folder.
        user.reset();
        ui::ForgetUserDataRoot();
        app::Frame().rebuildRequest = false;
        ProgramFolderTest::TearDown();
    }
    static void Put(const std::string& path, const std::string& text) {
        // An output stream doesn't create folders: without this step the write would fail without
        // a word and the file would be missing.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    bool Here(const char* relative) const { return fs::exists(fs::path(dir) / relative); }
    bool InUserData(const char* relative) const { return fs::exists(fs::path(user->path) / relative); }
    // Held by pointer so that it can be created after the base class's SetUp and removed before
    // its TearDown.
    std::unique_ptr<testing_support::TempUserDataFolder> user;
    std::string old;
};

// Needs no folders and so doesn't use the fixture. Comparing the whole list pins down the order of
// the tags and the default switches as well as their names.
TEST(MigrationRecord, TheRecordWritesItsPathAndSwitchesButNotItsRowGroupOrButton) {
    ui::MigrationParams params;
    params.RegisterMembers();
    XmlNode tree;
    params.SaveToXml(&tree, &params, nullptr);
    std::vector<std::string> tags;
    for (int i = 0; i < tree.ChildCount(); ++i) tags.push_back(std::string(tree.Child(i)->GetTag()) + "=" + tree.Child(i)->GetValue());
    EXPECT_EQ(tags, (std::vector<std::string>{"OldLocation=", "CopyPens=true", "CopyStrips=true", "CopyMaterials=true",
                                              "CopyMasks=true", "CopyShaders=true", "CopyVoxelPatterns=true",
                                              "CopyWorkspace=false", "CopyQX=false"}));
}

TEST_F(Migration, TheDefaultsCopyTheLibrariesShadersAndStampsButNotScenesOrWorkspace) {
    ui::MigrationParams params;
    // No such executable is made in the old folder, so the folder is taken from the path alone.
    params.OldLocation.Set((old + "/Quillom.exe").c_str());  // a chosen executable gives its folder
    ASSERT_TRUE(ui::RunMigration(params));
    EXPECT_TRUE(Here("textures/patterns/Brushes/a.pen"));
    EXPECT_TRUE(Here("textures/strips/S/b.png"));
    EXPECT_TRUE(Here("textures/masks/M/c.png"));
    EXPECT_TRUE(Here("patterns/Stone/0001.xml"));
    // A relative texture of a material comes along; an absolute one stays put.
    EXPECT_TRUE(Here("textures/mtl/rock.png"));
    EXPECT_FALSE(Here("far.png"));
    // Shaders and stamps go to the user data folder, while the libraries above go to the program
    // folder.
    EXPECT_TRUE(InUserData("Shaders/Custom/Glass/g.xml"));
    EXPECT_TRUE(InUserData("VoxStamps/Objects/Rock/r.obj"));
    EXPECT_FALSE(InUserData("UserData/boat.qx"));
    EXPECT_FALSE(InUserData("Temp/page_1.xml"));
    EXPECT_TRUE(app::Frame().rebuildRequest);
}

TEST_F(Migration, ScenesAndWorkspaceTakeOnlyTheirOwnFiles) {
    ui::MigrationParams params;
    // Here the location is the folder itself with a closing slash, the other accepted form.
    params.OldLocation.Set((old + "/").c_str());
    // Everything that is on by default is turned off, so whatever arrives comes from the two
    // switches set below.
    params.CopyPens = params.CopyStrips = params.CopyMaterials = params.CopyMasks = false;
    params.CopyShaders = params.CopyVoxelPatterns = false;
    params.CopyQX = params.CopyWorkspace = true;
    ASSERT_TRUE(ui::RunMigration(params));
    EXPECT_TRUE(InUserData("UserData/boat.qx"));
    EXPECT_FALSE(InUserData("UserData/notes.txt"));
    EXPECT_TRUE(InUserData("Temp/page_1.xml"));
    EXPECT_FALSE(InUserData("Temp/cache.dat"));
    EXPECT_FALSE(Here("textures/patterns/Brushes/a.pen"));
}

TEST_F(Migration, AnOldLocationInsideTheProgramFolderCopiesNothing) {
    std::string upper = dir + "/Old/";
    // Turns ASCII letters into capitals, 'a' (97) into 'A' (65), because a location written in
    // another case must be refused just the same.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    for (const std::string& location : {dir + "/Old/", upper}) {
        ui::MigrationParams params;
        params.OldLocation.Set(location.c_str());
        EXPECT_FALSE(ui::RunMigration(params)) << location;
    }
    EXPECT_FALSE(app::Frame().rebuildRequest);
    // Through the menu command, confirmed with the default old location,
    // which does not exist here: nothing to copy, and still done.
    testing_support::ModalAnswers answers({1});
    EXPECT_TRUE(ui::MigrateUserData());
    // Two dialogs, the settings and then the closing message; the single scripted answer 1 serves
    // both.
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_NE(answers.asked[0].find("MigrationMaster"), std::string::npos);
    EXPECT_NE(answers.asked[1].find("MigrationComplete"), std::string::npos);
    EXPECT_FALSE(Here("textures/patterns/Brushes"));
}

}  // namespace
