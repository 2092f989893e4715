// One library sub-folder packed into a ".penpack" and installed again.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/modal_answers.h"

#include "comms/io/zip_archive.h"
#include "paint/libraries/item_folders.h"
#include "tests/paint/program_folder.h"
#include "tests/support/zip_bytes.h"
#include "ui/file_commands/pen_packages.h"

namespace {

namespace fs = std::filesystem;

// Packs a sub-folder of one library and unpacks it into another, checking the disk and the
// library's folder list separately. Write puts files under the fixture's dir, ScanFolders makes a
// library notice them, and Names reads the archive back. The libraries are reached by reference
// and outlive a test, so TearDown resets the ones used here.
class PenPackages : public paint_testing::ProgramFolderTest {
protected:
    void TearDown() override {
        // Selector 9 resolves to the same library as 3, so it needs no pass of its own. The reset
        // runs before the base TearDown, while the fixture's folder is still in use.
        for (int kind : {0, 3}) {
            paint::ItemsFolder& library = paint::LibraryOfKind(kind);
            library.ScanFolders();
            library.ClearItems();
            library.CurrentFolder = 0;
        }
        ProgramFolderTest::TearDown();
    }
    void Write(const std::string& relative, const std::string& text) {
        const fs::path p = fs::path(dir) / relative;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the caller scans or packs.
        std::ofstream(p) << text;
    }
    static std::vector<std::string> Names(const std::string& archive) {
        comms::SourceZip zip(archive.c_str());
        std::vector<std::string> out;
        for (int i = 0; i < zip.Names.count; ++i) out.push_back(zip.Names[i].c_str());
        // Sorted so that a comparison does not depend on the order of the entries in the archive.
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool Lists(paint::ItemsFolder& library, const char* name) {
        // Counts from 1, so a name held only by entry 0 is not found.
        for (int i = 1; i < library.FolderList.Count(); ++i)
            if (std::string(library.GetFolderName(i)) == name) return true;
        return false;
    }
};

TEST_F(PenPackages, ASubFolderTravelsIntoAnotherLibraryUnderItsOwnName) {
    Write("textures/patterns/Brushes/notes.txt", "one");
    Write("textures/patterns/Brushes/deep/more.txt", "two");
    paint::ItemsFolder& pens = paint::LibraryOfKind(0);
    pens.ScanFolders();
    // WritePenPackage takes only a library kind and an output path, so this selection decides
    // which folder is packed.
    pens.SelectFolderByPath("textures\\patterns\\Brushes");
    ASSERT_TRUE(Lists(pens, "Brushes"));
    const std::string pack = dir + "/brushes.penpack";
    ASSERT_TRUE(ui::WritePenPackage(0, pack.c_str()));
    // The current folder's path ends with a separator; the names do not
    // carry an empty part for it.
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"Brushes/deep/more.txt", "Brushes/notes.txt"}));

    // Installed into the masks library (selector 3, and any value outside
    // the table): the folder appears there at once.
    for (int selector : {3, 9}) {
        // Without this, the pass for 9 would find the files installed by the pass for 3 and prove
        // nothing. The rescan then drops the old name from the list.
        fs::remove_all(fs::path(dir) / "textures/masks");
        paint::ItemsFolder& masks = paint::LibraryOfKind(selector);
        masks.ScanFolders();
        ASSERT_FALSE(Lists(masks, "Brushes"));
        EXPECT_TRUE(ui::InstallPenPackageFile(selector, pack.c_str()));
        EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/masks/Brushes/deep/more.txt")) << selector;
        // No ScanFolders runs between the install and this check, so the install itself must bring
        // the list up to date.
        EXPECT_TRUE(Lists(masks, "Brushes")) << selector;
    }
}

TEST_F(PenPackages, HostileNamesAreSkippedAndDamagedPackagesRefused) {
    const std::string pack = dir + "/hostile.penpack";
    std::ofstream(pack, std::ios::binary) << testing_support::BuildZip(
        {{"../../escaped.txt", "x"}, {"/tmp/quil_pen_abs.txt", "x"}, {"C:/evil.txt", "x"}, {"Dots/dot.txt", "dot"}});
    {
        // Installed, with the entries left out named in one box.
        testing_support::ModalAnswers answers({1});
        // Skipped entries do not fail the install: one of the four can be placed, and the result
        // is true.
        EXPECT_TRUE(ui::InstallPenPackageFile(3, pack.c_str()));
        ASSERT_EQ(answers.asked.size(), 1u);
        for (const char* part : {"hostile.penpack", "- ../../escaped.txt: it would land outside the folder",
                                 "- /tmp/quil_pen_abs.txt: it would land outside the folder",
                                 "- C:/evil.txt: it would land outside the folder"})
            EXPECT_NE(answers.asked[0].find(part), std::string::npos) << part << "\n" << answers.asked[0];
    }
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/masks/Dots/dot.txt"));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/quil_pen_abs.txt"));

    std::ofstream(dir + "/bad.penpack") << "PK nothing";
    {
        // The refusal is told, naming the package.
        testing_support::ModalAnswers answers({1});
        EXPECT_FALSE(ui::InstallPenPackageFile(3, (dir + "/bad.penpack").c_str()));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_NE(answers.asked[0].find("bad.penpack"), std::string::npos) << answers.asked[0];
    }
    // An empty folder gives no package.
    fs::create_directories(fs::path(dir) / "textures/masks/Empty");
    // The folder was made directly on disk, so the library rescans before it is selected.
    paint::LibraryOfKind(3).ScanFolders();
    paint::LibraryOfKind(3).SelectFolderByPath("textures\\masks\\Empty");
    EXPECT_FALSE(ui::WritePenPackage(3, (dir + "/empty.penpack").c_str()));
}

}  // namespace
