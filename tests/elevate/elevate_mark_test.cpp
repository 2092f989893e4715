#include "elevate/elevate_mark.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ole/shell_link.h"
#include "tests/support/shell_link_bytes.h"
#include "tests/support/temp_files.h"

namespace {

using testing_support::PathExists;
using testing_support::PutFile;
using testing_support::ReadFile;
using testing_support::ShellLinkBytes;

const std::string kDefault = "Quillom-2/Quillom.lnk";

// A programs folder and a working folder (where "link.txt" lies) of their own.
class ElevateMark : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing_support::MakeTempDir("elevate_");
        programs_ = root_ + "/Programs";
        work_ = root_ + "/work";
        ASSERT_EQ(mkdir(programs_.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(work_.c_str(), 0777), 0);
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        cwd_ = cwd;
        ASSERT_EQ(chdir(work_.c_str()), 0);
        setenv("QUIL_PROGRAMS_PATH", programs_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QUIL_PROGRAMS_PATH");
        EXPECT_EQ(chdir(cwd_.c_str()), 0);
        testing_support::RemoveTree(root_);
    }
    static int Run() {
        char16_t none[1] = {0};
        return elevate::wWinMain(nullptr, nullptr, none, 0);
    }
    void List(const std::string& text) { PutFile(work_, "link.txt", text); }
    void Put(const std::string& rel, const std::string& bytes) { PutFile(programs_, rel, bytes); }
    std::string Read(const std::string& rel) const { return ReadFile(programs_ + "/" + rel); }
    ino_t Inode(const std::string& rel) const {
        struct stat st;
        return stat((programs_ + "/" + rel).c_str(), &st) == 0 ? st.st_ino : 0;
    }
    std::u16string WidePath(const std::string& rel) const {
        std::u16string w;
        for (char c : programs_ + "/" + rel) w += char16_t(c);
        return w;
    }

    std::string root_, programs_, work_, cwd_;
};

TEST_F(ElevateMark, WithoutAListTheDefaultShortcutGetsTheFlagOnceAndNothingElseChanges) {
    Put(kDefault, ShellLinkBytes());
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Read(kDefault), ShellLinkBytes(ole::SLDF_RUNAS_USER));
    // The second run finds the flag and does not save: same bytes, same file.
    const ino_t first = Inode(kDefault);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Read(kDefault), ShellLinkBytes(ole::SLDF_RUNAS_USER));
    EXPECT_EQ(Inode(kDefault), first);
    EXPECT_EQ(elevate::FlagShortcutElevated(WidePath(kDefault).c_str(), ole::SLDF_RUNAS_USER), ole::S_OK);
    EXPECT_EQ(Inode(kDefault), first);
    EXPECT_TRUE(ole::Failed(elevate::FlagShortcutElevated(WidePath("none.lnk").c_str(), ole::SLDF_RUNAS_USER)));
    EXPECT_TRUE(ole::Failed(elevate::FlagShortcutElevated(nullptr, ole::SLDF_RUNAS_USER)));
}

TEST_F(ElevateMark, AListWithoutTokensTouchesNothingNotEvenTheDefault) {
    Put(kDefault, ShellLinkBytes());
    const ino_t before = Inode(kDefault);
    for (const char* text : {"", " \r\n\t\n"}) {
        List(text);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(Read(kDefault), ShellLinkBytes()) << '"' << text << '"';
        EXPECT_EQ(Inode(kDefault), before);
    }
}

TEST_F(ElevateMark, EachTokenIsAppendedToTheBareFolderAsItStands) {
    Put("one/x.lnk", ShellLinkBytes());
    Put("y.lnk", ShellLinkBytes());
    Put(kDefault, ShellLinkBytes());
    // The second token follows the folder alone, not the first token.
    List("\\one\\x.lnk\r\n\\y.lnk\n");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Read("one/x.lnk"), ShellLinkBytes(ole::SLDF_RUNAS_USER));
    EXPECT_EQ(Read("y.lnk"), ShellLinkBytes(ole::SLDF_RUNAS_USER));
    EXPECT_EQ(Read(kDefault), ShellLinkBytes());
    // Without a leading backslash the token runs into the folder's name.
    List("Quillom-2\\Quillom.lnk");
    PutFile(root_, "ProgramsQuillom-2/Quillom.lnk", ShellLinkBytes());
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Read(kDefault), ShellLinkBytes());
    EXPECT_EQ(ReadFile(root_ + "/ProgramsQuillom-2/Quillom.lnk"), ShellLinkBytes(ole::SLDF_RUNAS_USER));
}

TEST_F(ElevateMark, BadItemsAreSkippedAndTheRestAreStillMarked) {
    std::string wrongClass = ShellLinkBytes();
    wrongClass[4] = 2;
    const std::string cut = ShellLinkBytes().substr(0, 90);
    // Nested names that exist on the disk but run past 260 characters with the folder.
    const std::string longName = std::string(130, 'c') + "/" + std::string(130, 'c') + ".lnk";
    const std::string longToken = "\\" + std::string(130, 'c') + "\\" + std::string(130, 'c') + ".lnk";
    const std::string umlaut = "\xC3\x9C" "ber.lnk";
    Put("text.lnk", "not a shortcut\n");
    Put("class.lnk", wrongClass);
    Put("cut.lnk", cut);
    Put("y.lnk", ShellLinkBytes());
    Put("\xFF.lnk", ShellLinkBytes());
    Put(longName, ShellLinkBytes());
    Put("good.lnk", ShellLinkBytes());
    Put(umlaut, ShellLinkBytes());
    std::string list = "\\missing.lnk \\text.lnk \\class.lnk \\cut.lnk\n";
    // Over the 512-byte buffer: the whole token is passed over, its tail too.
    list += "\\" + std::string(510, 'a') + "\\y.lnk\n";
    list += std::string("\\y.lnk\0tail\n", 12);  // a zero byte in a token
    list += "\\\xFF.lnk\n" + longToken + "\n\\good.lnk \\" + umlaut + "\n";
    List(list);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(PathExists(programs_ + "/missing.lnk"));
    EXPECT_EQ(Read("text.lnk"), "not a shortcut\n");
    EXPECT_EQ(Read("class.lnk"), wrongClass);
    EXPECT_EQ(Read("cut.lnk"), cut);
    EXPECT_EQ(Read("y.lnk"), ShellLinkBytes());
    EXPECT_EQ(Read("\xFF.lnk"), ShellLinkBytes());
    EXPECT_EQ(Read(longName), ShellLinkBytes());
    EXPECT_EQ(Read("good.lnk"), ShellLinkBytes(ole::SLDF_RUNAS_USER));
    EXPECT_EQ(Read(umlaut), ShellLinkBytes(ole::SLDF_RUNAS_USER));
}

}  // namespace
