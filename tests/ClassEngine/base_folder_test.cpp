// Relative names reach the disk beside the program, in the system's form,
// whatever folder the process runs in; writes go to the write folder.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ClassEngine/diskfile.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/hooks.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

bool IsEmptyFolder(const std::string& folder) { return fs::is_empty(folder); }

// A program folder, a user data folder mapped over it, and the process
// running in a third, empty folder; all put back afterwards.
class BaseFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::MakeTempDir("quil_base_");
        program = root + "/program";
        user = root + "/user";
        here = root + "/here";
        fs::create_directories(program);
        fs::create_directories(user);
        fs::create_directories(here);
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        savedCwd = cwd;
        savedBase = diskfile::BaseFolder();
        savedHooks = hooks::Get();
        Paths() = {program, user};
        // The write folder shadows the program folder, as the program's own
        // file system does.
        hooks::Get().mapToWriteFolder = [](const char* path, char* out, int size) {
            std::string p = diskfile::SystemPath(path);
            const std::string& from = Paths().first;
            if (p.compare(0, from.size() + 1, from + "/") != 0) return false;
            p = Paths().second + p.substr(from.size());
            if (int(p.size()) + 1 > size) return false;
            std::memcpy(out, p.c_str(), p.size() + 1);
            return true;
        };
        diskfile::SetBaseFolder(program.c_str());
        ASSERT_EQ(::chdir(here.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(savedCwd.c_str()), 0);
        diskfile::SetBaseFolder(savedBase.c_str());
        hooks::Get() = savedHooks;
        testing_support::RemoveTree(root);
    }
    static std::pair<std::string, std::string>& Paths() {
        static std::pair<std::string, std::string> p;
        return p;
    }

    std::string root, program, user, here, savedCwd, savedBase;
    hooks::Table savedHooks;
};

TEST_F(BaseFolder, PathsTakeTheSystemFormUnderTheProgramFolder) {
    const struct {
        const char* path;
        std::string want;
    } cases[] = {
        {"NavigationPresets/Quillom.navigation", program + "/NavigationPresets/Quillom.navigation"},
        {"ToolsPresets\\Backup\\Blob.txt", program + "/ToolsPresets/Backup/Blob.txt"},
        {".\\ui.xml", program + "/ui.xml"},
        {"\\tmp\\a\\b.txt", "/tmp/a/b.txt"},
        {"/tmp/c.txt", "/tmp/c.txt"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(diskfile::SystemPath(c.path), c.want) << c.path;
    // Without a program folder a relative name stays relative.
    diskfile::SetBaseFolder("");
    EXPECT_EQ(diskfile::SystemPath("a\\b.txt"), "a/b.txt");
    // A folder given with backslashes and a closing separator.
    diskfile::SetBaseFolder((program + "\\").c_str());
    EXPECT_EQ(diskfile::SystemPath("x.txt"), program + "/x.txt");
}

TEST_F(BaseFolder, ShippedFilesAreReadBesideTheProgramAndTheUsersCopyFirst) {
    Write(program + "/ui2.xml", "shipped");
    DString text;
    EXPECT_EQ(text.LoadFromFile("ui2.xml"), 7);
    EXPECT_STREQ(text.text, "shipped");
    EXPECT_TRUE(diskfile::Exists("ui2.xml"));
    int h = diskfile::OpenRead("ui2.xml");
    EXPECT_GE(h, 0);
    diskfile::Close(h);

    Write(user + "/ui2.xml", "user's own");
    EXPECT_EQ(text.LoadFromFile("ui2.xml"), 10);
    EXPECT_STREQ(text.text, "user's own");
    // A file that lies only in the working folder is not found.
    Write(here + "/only_here.txt", "x");
    EXPECT_EQ(text.LoadFromFile("only_here.txt"), -1);
    EXPECT_FALSE(diskfile::Exists("only_here.txt"));
    fs::remove(here + "/only_here.txt");
    EXPECT_TRUE(IsEmptyFolder(here));
}

TEST_F(BaseFolder, WritesOfRelativeNamesGoToTheWriteFolderAndNeverToTheWorkingFolder) {
    DString text("<Export/>");
    ASSERT_TRUE(text.SaveToFile("Export.xml"));
    ASSERT_TRUE(text.SaveToFile("ToolsPresets\\Backup\\FitTool.txt"));
    // A name under the program folder in full is written to the user's copy too.
    ASSERT_TRUE(text.SaveToFile((program + "\\ToolsPresets\\Backup\\CutOff.txt").c_str()));
    int h = diskfile::Create("ToolsPresets/Backup/Blob.txt");
    ASSERT_GE(h, 0);
    diskfile::Close(h);

    EXPECT_EQ(Read(user + "/Export.xml"), "<Export/>");
    EXPECT_EQ(Read(user + "/ToolsPresets/Backup/FitTool.txt"), "<Export/>");
    EXPECT_EQ(Read(user + "/ToolsPresets/Backup/CutOff.txt"), "<Export/>");
    EXPECT_TRUE(fs::exists(user + "/ToolsPresets/Backup/Blob.txt"));
    EXPECT_TRUE(IsEmptyFolder(program));
    EXPECT_TRUE(IsEmptyFolder(here));

    EXPECT_TRUE(diskfile::Remove("Export.xml"));
    EXPECT_FALSE(fs::exists(user + "/Export.xml"));
}

}  // namespace

// Names a file brings in: only plain relative names that stay inside the
// folder pass, on the disk too (a symbolic link out, in the program folder
// or in its write-folder copy, is refused).
TEST_F(BaseFolder, NamesFromFilesStayInsideTheirFolder) {
    fs::create_directories(program + "/Cache/sub");
    fs::create_directories(user + "/Cache");
    fs::create_directories(root + "/elsewhere");
    Write(root + "/elsewhere/secret.txt", "secret");
    fs::create_directory_symlink(root + "/elsewhere", program + "/Cache/out");
    fs::create_symlink(root + "/elsewhere/secret.txt", user + "/Cache/link.volume");
    fs::create_directory_symlink(program + "/Cache/sub", program + "/Cache/in");
    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"a.volume", true},
        {"sub/a.volume", true},
        {"sub\\a.volume", true},
        {"new/folder/a.volume", true},
        {"in/a.volume", true},  // a link that stays inside
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"../secret.txt", false},
        {"sub/../../secret.txt", false},
        {"sub\\..\\..\\secret.txt", false},
        {"..\\secret.txt", false},
        {"C:/Windows/x.volume", false},
        {"C:x.volume", false},
        {"./a.volume", false},
        {"sub//a.volume", false},
        {"sub/", false},
        {"", false},
        {"a\nb", false},
        {"out/secret.txt", false},    // a link out in the program folder
        {"link.volume", false},       // a link out in the write folder's copy
        {"out/new.volume", false},
    };
    for (const auto& c : cases) EXPECT_EQ(diskfile::IsNameInside(c.name, "Cache"), c.inside) << c.name;
    // Without a folder only the name's form is judged.
    EXPECT_TRUE(diskfile::IsNameInside("out/secret.txt", nullptr));
    EXPECT_FALSE(diskfile::IsNameInside("../x", nullptr));
    EXPECT_FALSE(diskfile::IsNameInside(nullptr, "Cache"));
}
