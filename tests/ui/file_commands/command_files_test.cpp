// The file and folder helpers of the commands.
#include "ui/file_commands/command_files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/hooks.h"
#include "tests/app/app_fixture.h"

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file is there.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(CommandFiles, ExtensionLists) {
    const char* scene = "qx";
    const char* pictures = "bmp,png,jpg,dds,tga,tif,tiff,exr,mclp";
    // The text after the last dot of the file name counts, "gz" for "archive.tar.gz". Commas,
    // blanks, semicolons and tabs all separate the entries of a list, and a name without an
    // extension is in no list.
    struct Case {
        const char* path;
        const char* list;
        bool in;
    } cases[] = {
        {"/s/head.qx", scene, true},
        {"C:\\s\\head.qx", scene, true},
        {"/s/head.QX", scene, false},  // byte for byte
        {"/s/brush.tiff", pictures, true},
        {"/s/clip.mclp", "bmp png;\tmclp", true},
        {"/s/archive.tar.gz", "gz", true},
        {"/s.qx/file", scene, false},  // the dot of a folder
        {"/s/README", pictures, false},
        {"/s/README", scene, false},
        {"/s/README", "penpack", false},
        {"/s/README", "bmp,png,jpg,dds,tga", false},
        {"/s/trailing.", pictures, false},
        {"", scene, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::HasExtensionInList(c.path, c.list), c.in) << c.path << " " << c.list;
    EXPECT_FALSE(ui::IsSceneFileToOpen());  // nothing is being opened
}

class CommandFolders : public app_testing::TempFolders {
protected:
    // The pending write error and the remembered pages outlive a test, so both are dropped here;
    // Take clears the error as it hands it over.
    void TearDown() override {
        FileWriteError().Take(nullptr);
        ui::ForgetAllowedPages();
        TempFolders::TearDown();
    }
};

TEST_F(CommandFolders, AFolderTreeIsCopiedWithItsSubfolders) {
    const std::string pens = root + "/pens";
    WriteFile(pens + "/a.png", "a");
    WriteFile(pens + "/round/b.png", "b");
    // The source's own text again further down: only the leading one goes.
    WriteFile(pens + "/round" + root + "/pens/c.png", "c");
    const std::string into = root + "/copy";
    ui::CopyFolderTree(pens.c_str(), into.c_str(), "*.*");
    EXPECT_EQ(Read(into + "/a.png"), "a");
    EXPECT_EQ(Read(into + "/round/b.png"), "b");
    EXPECT_EQ(Read(into + "/round" + root + "/pens/c.png"), "c");
    // Only what the mask takes; an existing file is replaced.
    WriteFile(pens + "/round/d.xml", "d");
    WriteFile(into + "/a.png", "old");
    // Trailing slashes on both folders must make no difference: the copy lands in "copy2", with
    // its subfolder kept.
    ui::CopyFolderTree((pens + "/").c_str(), (into + "2/").c_str(), "*.xml");
    EXPECT_EQ(Read(into + "2/round/d.xml"), "d");
    EXPECT_FALSE(Exists(into + "2/a.png"));
    // "old" was put there above, so reading "a" again shows the replacement.
    ui::CopyFolderTree(pens.c_str(), into.c_str(), "*.png");
    EXPECT_EQ(Read(into + "/a.png"), "a");
    // The material tree matches the letter case of its source.
    ui::CopyMaterialsTree(pens.c_str(), root.c_str(), (root + "/mats").c_str(), "*.xml");
    EXPECT_EQ(Read(root + "/mats/round/d.xml"), "d");
}

TEST_F(CommandFolders, PagesNamedInThePagesFile) {
    EXPECT_TRUE(ui::IsPageAllowed("Paint"));  // no file: every page
    WriteFile(program + "/Pages.txt", "Paint, Sculpt\r\n");
    // The answer is remembered once asked for, so a new text of the file counts only after a
    // forget.
    ui::ForgetAllowedPages();
    EXPECT_TRUE(ui::IsPageAllowed("Paint"));
    EXPECT_TRUE(ui::IsPageAllowed("Sculpt"));
    EXPECT_FALSE(ui::IsPageAllowed("Retopo"));
    EXPECT_FALSE(ui::IsPageAllowed("paint"));
    WriteFile(program + "/Pages.txt", "Retopo");
    EXPECT_FALSE(ui::IsPageAllowed("Retopo"));  // read once per run
    // An empty file restricts nothing, just like a missing one.
    WriteFile(program + "/Pages.txt", "");
    ui::ForgetAllowedPages();
    EXPECT_TRUE(ui::IsPageAllowed("Retopo"));
}

TEST_F(CommandFolders, DisplacementExportsAreLogged) {
    ui::LogDisplacementExport(0.5f);
    ui::LogDisplacementExport(12.34567f);
    // The second call appends to the file of the first. Values carry four decimals, 12.34567 being
    // rounded to 12.3457.
    EXPECT_EQ(Read(program + "/ExportDispHistory.txt"), "  : 0.5000\n  : 12.3457\n");
}

TEST_F(CommandFolders, MovesAndRenamesReplaceOrReport) {
    WriteFile(root + "/a.txt", "a");
    WriteFile(root + "/b.txt", "old");
    EXPECT_TRUE(ui::MoveFileReplacing((root + "/a.txt").c_str(), (root + "/b.txt").c_str()));
    EXPECT_EQ(Read(root + "/b.txt"), "a");
    EXPECT_FALSE(Exists(root + "/a.txt"));
    EXPECT_EQ(FileWriteError().Code(), 0);

    // A folder in the way: the source stays and the error names the target.
    WriteFile(root + "/c.txt", "c");
    // The file inside matters: a rename cannot replace a folder that is not empty.
    WriteFile(root + "/busy/inside.txt", "x");
    EXPECT_FALSE(ui::MoveFileReplacing((root + "/c.txt").c_str(), (root + "/busy").c_str()));
    EXPECT_EQ(Read(root + "/c.txt"), "c");
    EXPECT_EQ(FileWriteError().Code(), 2);
    EXPECT_NE(FileWriteError().Name().find("busy"), std::string::npos);
    // An error stays until it is taken, so without this the check for 0 below would see the old
    // one.
    FileWriteError().Take(nullptr);

    // A missing source is no write error.
    EXPECT_FALSE(ui::MoveFileReplacing((root + "/none.txt").c_str(), (root + "/n.txt").c_str()));
    EXPECT_EQ(FileWriteError().Code(), 0);

    EXPECT_TRUE(ui::RenameFileChecked((root + "/b.txt").c_str(), (root + "/e.txt").c_str()));
    EXPECT_EQ(Read(root + "/e.txt"), "a");
    EXPECT_FALSE(ui::RenameFileChecked((root + "/none.txt").c_str(), (root + "/f.txt").c_str()));
    // Unlike the move above, the checked rename does report a missing source.
    EXPECT_EQ(FileWriteError().Code(), 2);
}

TEST_F(CommandFolders, AMoveAcrossFileSystemsDeletesOnlyAfterAGoodCopy) {
    struct stat here, shm;
    // Different device numbers mean that a plain rename cannot work between the two folders, which
    // forces the move to copy and then delete. Without such a pair the test would only repeat the
    // one before it.
    if (::stat(root.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system";
    // mkdtemp writes the final name into its argument, so this has to be a modifiable array.
    char pattern[] = "/dev/shm/quil_move_XXXXXX";
    const std::string other = mkdtemp(pattern);
    WriteFile(other + "/a.qx", "scene");
    EXPECT_TRUE(ui::MoveFileReplacing((other + "/a.qx").c_str(), (root + "/a.qx").c_str()));
    EXPECT_EQ(Read(root + "/a.qx"), "scene");
    EXPECT_FALSE(Exists(other + "/a.qx"));

    WriteFile(other + "/b.qx", "kept");
    WriteFile(root + "/busy/inside.txt", "x");
    EXPECT_FALSE(ui::MoveFileReplacing((other + "/b.qx").c_str(), (root + "/busy").c_str()));
    // The copy failed, so the source must not have been deleted.
    EXPECT_EQ(Read(other + "/b.qx"), "kept");
    EXPECT_EQ(FileWriteError().Code(), 2);

    // The target's disk fills during the copy: told as a full disk, also when
    // a finished save moves through the program's move; the old file stays.
    FileWriteError().Take(nullptr);
    WriteFile(root + "/c.qx", "old");
    // 3 << 20 is 3145728 bytes, three times the limit of 1048576 set below, so the write fails
    // part of the way through.
    WriteFile(other + "/c.qx", std::string(3 << 20, 'c'));
    // A copy of the whole table, put back after the move so that later tests see the former hooks.
    const hooks::Table saved = hooks::Get();
    hooks::Get().moveFileOnto = &ui::MoveFileReplacing;
    {
        // By default this signal ends the process when a file grows past the limit; ignored, it
        // lets the write fail with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit was{}, low{};
        ::getrlimit(RLIMIT_FSIZE, &was);
        // Only the soft limit is lowered. The hard one stays as it was, so the process may raise
        // the soft limit again, which happens before any check that might need to write.
        low = was;
        low.rlim_cur = 1 << 20;
        ::setrlimit(RLIMIT_FSIZE, &low);
        EXPECT_FALSE(MoveFileOntoTarget((other + "/c.qx").c_str(), (root + "/c.qx").c_str()));
        ::setrlimit(RLIMIT_FSIZE, &was);
    }
    hooks::Get() = saved;
    // Code 1 stands for the full disk, where the blocked targets above gave 2.
    EXPECT_EQ(FileWriteError().Code(), 1);
    EXPECT_NE(PresentFileWriteError().find("not enough disk space"), std::string::npos);
    EXPECT_EQ(Read(root + "/c.qx"), "old");
    std::error_code ec;
    // The error code overload keeps a failed cleanup from throwing out of the test.
    std::filesystem::remove_all(other, ec);
}

}  // namespace
