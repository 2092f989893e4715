#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_files.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/keystore.h"

namespace {

class DiskFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dirMade = testing_support::MakeTempDir("quil_disk");
        ASSERT_FALSE(dirMade.empty());
        const char* dir = dirMade.c_str();
        root = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root + "/" + rel) << text; }
    std::string root;
};

TEST_F(DiskFileTest, BackslashesAndLetterCaseResolveToTheDiskName) {
    ASSERT_EQ(mkdir((root + "/Textures").c_str(), 0777), 0);
    Write("Textures/Stone.PNG", "x");
    std::string engine = root + "\\textures\\stone.png";
    EXPECT_EQ(win32::DiskPath(engine.c_str()), root + "/Textures/Stone.PNG");
    // A missing name keeps its own spelling below the matched folders.
    EXPECT_EQ(win32::DiskPath((root + "\\TEXTURES\\new.png").c_str()), root + "/Textures/new.png");
    EXPECT_TRUE(win32::IsRegularFile(engine.c_str()));
}

TEST_F(DiskFileTest, ReadWriteAppendAndSize) {
    std::string f = root + "/a.bin";
    auto h = win32::FileOpenWrite(f.c_str(), true);
    ASSERT_NE(h, win32::kInvalidFile);
    EXPECT_EQ(win32::FileWrite(h, "abc", 3), 3);
    EXPECT_TRUE(win32::FileClose(h));
    h = win32::FileOpenWrite(f.c_str(), true);
    EXPECT_EQ(win32::FileWrite(h, "de", 2), 2);
    win32::FileClose(h);
    h = win32::FileOpenRead(f.c_str());
    ASSERT_NE(h, win32::kInvalidFile);
    EXPECT_EQ(win32::FileSize(h), 5);
    EXPECT_TRUE(win32::FileSeek(h, 3));
    char buf[8] = {};
    EXPECT_EQ(win32::FileRead(h, buf, 8), 2);
    EXPECT_STREQ(buf, "de");
    win32::FileClose(h);
    EXPECT_EQ(win32::FileOpenRead(root.c_str()), win32::kInvalidFile);  // a folder is no file
}

TEST_F(DiskFileTest, NormalAttributesMakeAReadOnlyFileWritable) {
    std::string f = root + "/ro.txt";
    Write("ro.txt", "x");
    chmod(f.c_str(), 0444);
    EXPECT_TRUE(win32::SetNormalAttributes(f.c_str()));
    struct stat st;
    stat(f.c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(DiskFileTest, DeleteFileRemovesALinkNotItsTarget) {
    ASSERT_EQ(mkdir((root + "/keep").c_str(), 0777), 0);
    Write("keep/data.txt", "x");
    ASSERT_EQ(symlink((root + "/keep").c_str(), (root + "/link").c_str()), 0);
    EXPECT_TRUE(win32::IsSymbolicLink((root + "/link").c_str()));
    EXPECT_TRUE(win32::DeleteFile((root + "/link").c_str()));
    EXPECT_TRUE(win32::IsRegularFile((root + "/keep/data.txt").c_str()));
    EXPECT_FALSE(win32::DeleteFile((root + "/keep").c_str()));  // never a folder
}

TEST_F(DiskFileTest, KeyStoreKeepsValuesBetweenInstances) {
    std::string file = root + "/cfg/registry.txt";
    {
        win32::KeyStore s(file);
        EXPECT_TRUE(s.Set("Game/Path", "/opt/game"));
        EXPECT_FALSE(s.Set("bad\nkey", "v"));
    }
    win32::KeyStore s(file);
    std::string v;
    ASSERT_TRUE(s.Get("Game/Path", &v));
    EXPECT_EQ(v, "/opt/game");
    EXPECT_FALSE(s.Get("missing", &v));
}

}  // namespace
