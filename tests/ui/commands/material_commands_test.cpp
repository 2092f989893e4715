// Folders of texture pictures made materials, and the material list commands.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paint/pens/pen_styles.h"
#include "tests/paint/program_folder.h"
#include "tests/support/modal_answers.h"
#include "ui/commands/material_commands.h"

namespace {

namespace fs = std::filesystem;

// The table holds plain path strings and expects a group per shared base name, with an empty
// string for a slot that no picture fills. EXPECT lines compare by position, so the order of the
// groups counts too: rock_Depth2 must come out before stoneALPHA.
TEST(MaterialGrouping, PicturesGroupByTheirNameSuffixes) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // sorted, as the folder listing gives them
        std::vector<ui::MaterialFiles> expected;
    } cases[] = {
        {"three slots of one base",
         {"d/Rock_color.png", "d/Rock_depth.png", "d/Rock_spec.png"},
         {{"d/Rock_depth.png", "d/Rock_color.png", "d/Rock_spec.png"}}},
        {"a lone picture is colour only", {"d/Sand.tga"}, {{"", "d/Sand.tga", ""}}},
        {"previews and other files make nothing",
         {"d/Rock_color_prv.tga", "d/notes.txt", "d/x_prv.png"},
         {}},
        {"the later colour suffix wins; the other file makes no material",
         {"d/X_COLOR.png", "d/X_DIFFUSE.png"},
         {{"", "d/X_DIFFUSE.png", ""}}},
        {"suffixes anywhere in the name, any case; ALPHA without underscore",
         {"d/rock_Depth2.png", "d/stoneALPHA.bmp"},
         {{"d/rock_Depth2.png", "", ""}, {"d/stoneALPHA.bmp", "", ""}}},
        {"a displacement name matches both displacement suffixes",
         {"d/Wall_clr.jpg", "d/Wall_displ.jpg"},
         {{"d/Wall_displ.jpg", "d/Wall_clr.jpg", ""}}},
        {"a preview of a grouped picture is never taken",
         {"d/Tile_color.png", "d/Tile_depth_prv.png", "d/Tile_depth.png"},
         {{"d/Tile_depth.png", "d/Tile_color.png", ""}}},
    };
    for (const Case& c : cases) {
        const std::vector<ui::MaterialFiles> got = ui::GroupMaterialFiles(c.files);
        // The sizes are asserted before the loop because it indexes both vectors by the same i;
        // with fewer expected groups than produced ones it would read past the end of the table.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].depth, c.expected[i].depth) << c.what;
            EXPECT_EQ(got[i].colour, c.expected[i].colour) << c.what;
            EXPECT_EQ(got[i].specular, c.expected[i].specular) << c.what;
        }
    }
}

// Runs the commands inside the base fixture's folder, with the shared materials library pointed at
// it. The library outlives a test, so both ends of the fixture have to reset it.
class MaterialCommands : public paint_testing::ProgramFolderTest {
protected:
    // The base fixture goes first, since the scan and the load need its folder in place. A later
    // test counts on a material being listed already, because it wants the new one at index 1 or
    // higher.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        paint::MaterialsLibrary().ScanFolders();
        paint::MaterialsLibrary().Load(0);
    }
    // The reverse order of SetUp: the library lets go of its items and returns to folder 0 before
    // the base fixture ends.
    void TearDown() override {
        paint::MaterialsLibrary().ClearItems();
        paint::MaterialsLibrary().ScanFolders();
        paint::MaterialsLibrary().CurrentFolder = 0;
        ProgramFolderTest::TearDown();
    }
    // Parent folders are made first, as an ofstream does not create them. The temporary stream
    // closes at the end of its statement, so the file is complete when the importer looks. Its
    // content is a single letter, not picture data, so the tests that use it depend on file names.
    void Write(const std::string& relative) {
        const fs::path p = fs::path(dir) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    // A file that can't be opened reads as an empty string, so a material that was not written
    // shows up as a failed find and not as an exception.
    std::string Read(const std::string& relative) {
        std::ifstream in(fs::path(dir) / relative);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(MaterialCommands, AFolderOfPicturesBecomesAMaterialFolderOfItsName) {
    for (const char* f : {"Stones/Rock_color.png", "Stones/Rock_depth.png", "Stones/Rock_spec.png", "Stones/Sand.tga",
                          "Stones/Sand_prv.tga", "Stones/readme.txt"})
        Write(f);
    // One picture stands for its whole folder: Sand.tga is passed, yet the Rock pictures are
    // imported as well and take number 0001.
    ASSERT_TRUE(ui::ImportMaterialFolder(2, (dir + "/Stones/Sand.tga").c_str()));
    const std::string first = Read("patterns/Stones/0001.xml");
    const std::string second = Read("patterns/Stones/0002.xml");
    EXPECT_NE(first.find("Rock_depth.png"), std::string::npos) << first;
    EXPECT_NE(first.find("Rock_color.png"), std::string::npos) << first;
    EXPECT_NE(first.find("<Pattern3>"), std::string::npos) << first;
    // Sand has a colour picture and nothing else, so its file has Pattern1 and lacks Pattern0.
    // Rock, with all three pictures, reaches Pattern3.
    EXPECT_NE(second.find("<Pattern1>"), std::string::npos) << second;
    EXPECT_EQ(second.find("<Pattern0>"), std::string::npos) << second;
    EXPECT_FALSE(fs::exists(fs::path(dir) / "patterns/Stones/0003.xml"));
    // A picture in a drive root (or without any folder) imports nothing.
    EXPECT_FALSE(ui::ImportMaterialFolder(2, "/rock.png"));
    EXPECT_FALSE(ui::ImportMaterialFolder(2, "C:\\rock.png"));
    EXPECT_FALSE(ui::ImportMaterialFolder(2, "rock.png"));
}

TEST_F(MaterialCommands, AnOpenedPictureBecomesAMaterialOfAllThreeChannels) {
    {
        testing_support::ModalAnswers answers({1});  // the texture dialog confirmed as it stands
        ASSERT_TRUE(ui::NewMaterialFromImageFile((dir + "/wall.png").c_str()));
        ASSERT_FALSE(answers.asked.empty());
        // The question is the text; the caption bar stays empty.
        EXPECT_EQ(answers.asked[0], "SELECT_MTL_TEXTURES| ");
    }
    // The new material is expected at the end of the list and must also become the current pen
    // style.
    const int index = paint::MaterialList.Count() - 1;
    ASSERT_GE(index, 1);
    EXPECT_EQ(paint::CurrentPenStyleIndex, index);
    paint::OnePenStyle& style = *paint::MaterialList[index];
    for (int channel : {0, 1, 3}) EXPECT_STREQ(style.ChannelFiles[channel].c_str(), (dir + "/wall.png").c_str());
    {
        // A cancelled dialog changes nothing.
        testing_support::ModalAnswers answers({2});
        // The marker differs from the picture path set above, so a cancelled dialog that still
        // wrote its texture back would be noticed.
        style.ChannelFiles[1].Set("changed.png");
        ui::EditMaterialTextures(index);
        EXPECT_STREQ(style.ChannelFiles[1].c_str(), "changed.png");
    }
    // Not a picture: no material, no dialog.
    const int count = paint::MaterialList.Count();
    EXPECT_FALSE(ui::NewMaterialFromImageFile((dir + "/notes.txt").c_str()));
    EXPECT_EQ(paint::MaterialList.Count(), count);
    // Material 0 paints nothing.
    EXPECT_TRUE(ui::DeselectMaterial());
    EXPECT_EQ(paint::CurrentPenStyleIndex, 0);
    EXPECT_EQ(paint::MaterialList[0]->PictureInUse[1], 0);
}

}  // namespace
