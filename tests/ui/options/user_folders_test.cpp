// Paths under the user data folder, the exchange folders and the file layer
// that resolves names against the write folder.
#include "ui/options/user_folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "tests/app/app_fixture.h"
#include "tests/support/fake_programs.h"
#include "tests/support/temp_files.h"

namespace {

using testing_support::PathExists;
using testing_support::ReadFile;

// A home of its own, so that the documents folder is root/home/Documents.
class UserFolders : public app_testing::TempFolders {
protected:
    // The base class comes first because root and user, which the lines below build on, are its
    // members.
    void SetUp() override {
        TempFolders::SetUp();
        UseWriteFolder();
        // Both variables are recorded before the setenv calls below; in the other order TearDown
        // would put the test's own paths back into the process.
        Keep("HOME");
        Keep("XDG_CONFIG_HOME");
        home = root + "/home";
        documents = home + "/Documents";
        // Only home itself is made. The documents folder stays absent, which lets a test prove
        // that nothing created it.
        MakeFolder(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        app::SetUserDataFolderForTesting(user.c_str());
    }
    void TearDown() override {
        app::SetUserDataFolderForTesting("");
        // Entries are put back in the order they were saved, so a name kept twice would end with
        // its later value. Keep each name once, before changing it.
        for (auto& [name, value] : saved) {
            // A variable that was unset is removed again, since an empty value is not the same as
            // none.
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        TempFolders::TearDown();
    }
    void Keep(const char* name) {
        const char* v = std::getenv(name);
        // The text is copied because a later setenv may invalidate the pointer getenv returned.
        // The flag tells an unset variable from an empty one.
        saved.push_back({name, {v ? v : "", v != nullptr}});
    }
    // Reads from the current position to the end and leaves the stream open, so the caller still
    // has to close it.
    static std::string Slurp(FILE* f) {
        std::string text;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        return text;
    }
    // Gives 0 for a path that cannot be read by stat, so two missing files compare equal; check
    // the content as well.
    static ino_t Inode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    std::string home, documents;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved;
};

// Backslashes become slashes, and a separator at the end of the root is not doubled: "D:\Data\"
// with the undo folder gives "D:/Data/Undo".
TEST_F(UserFolders, TheRootJoinsEachConfiguredFormOnce) {
    struct Case {
        std::string configured;
        bool undo;  // ask for the undo folder instead of "Presets.xml"
        bool blockDocuments;
        std::string expected;
    };
    // The blocking case has to stay last, because it leaves a plain file where the case before it
    // needs a documents folder.
    const std::vector<Case> cases = {
        {"D:\\Data", false, false, "D:/Data/Presets.xml"},
        {"D:\\Data\\", true, false, "D:/Data/Undo"},
        {user + "/", true, false, user + "/Undo"},
        {"/", false, false, "/Presets.xml"},
        {"", false, false, documents + "/QuillomV4/Presets.xml"},
        {"", false, true, "Presets.xml"},  // documents cannot be written: relative paths
    };
    for (const Case& c : cases) {
        if (c.blockDocuments) {
            // The case before has made folders here, and a file cannot take the place of a folder
            // that still exists.
            testing_support::RemoveTree(documents);
            WriteFile(documents, "a file where the folder should be");
        }
        // The last two cases both configure "" but expect different results, so this call must
        // also drop a fallback chosen earlier.
        app::SetUserDataFolderForTesting(c.configured.c_str());
        const std::string got = c.undo ? ui::GetUndoFolder() : ui::GetUserDataPath("Presets.xml");
        EXPECT_EQ(got, c.expected) << "root \"" << c.configured << "\"";
    }
    // The folders along a result are made.
    app::SetUserDataFolderForTesting(user.c_str());
    // The trailing separator marks a folder: it is kept in the result and Pens itself is made. For
    // a name without one, such as "Temp/a.txt", just the folders before the last part are checked.
    EXPECT_EQ(ui::GetUserDataPath("UserData\\StoreData\\Pens\\"), user + "/UserData/StoreData/Pens/");
    EXPECT_TRUE(PathExists(user + "/UserData/StoreData/Pens"));
    EXPECT_EQ(ui::GetUndoFolder(), user + "/Undo");
    EXPECT_TRUE(PathExists(user + "/Undo"));
    EXPECT_EQ(app::UserDataFile("window.txt"), user + "/window.txt");
}

TEST_F(UserFolders, TheDocumentsFallbackIsMadeAndKeptForTheRun) {
    app::SetUserDataFolderForTesting("");
    EXPECT_EQ(ui::GetUserDataPath("Temp/a.txt"), documents + "/QuillomV4/Temp/a.txt");
    EXPECT_TRUE(PathExists(documents + "/QuillomV4/Temp"));
    EXPECT_FALSE(PathExists(documents + "/testfile.test"));  // the write test cleans up
}

// Both results are compared after both calls, which would fail if they shared one buffer.
TEST_F(UserFolders, ResultsAreOwnedAndATooLongOneIsRefused) {
    const std::string a = ui::GetUserDataPath("a.txt");
    const std::string b = ui::GetUserDataPath("b.txt");
    EXPECT_EQ(a, user + "/a.txt");
    EXPECT_EQ(b, user + "/b.txt");

    std::vector<std::string> lines;
    // A static can be used by the listener without a capture, which keeps the lambda convertible
    // to a plain function pointer.
    static std::vector<std::string>* sink;
    sink = &lines;
    comms::SetLogListener([](const char* entry) { sink->push_back(entry); });
    const std::string prefix = user + "/";
    // The 4 is the length of ".txt". With a prefix of 30 characters, fits has kMaxUserPath - 34,
    // so the joined path is exactly kMaxUserPath long; over is one character longer.
    const std::string fits(ui::kMaxUserPath - prefix.size() - 4, 'x');
    const std::string over(ui::kMaxUserPath + 1 - prefix.size() - 4, 'x');
    // The limit itself is still allowed and logs nothing. One character more gives an empty
    // string, not a shortened path.
    EXPECT_EQ(ui::GetUserDataPath((fits + ".txt").c_str()).size(), size_t(ui::kMaxUserPath));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ui::GetUserDataPath((over + ".txt").c_str()), "");
    EXPECT_EQ(app::UserDataFile((over + ".txt").c_str()), "");
    // The listener goes before the first ASSERT: a return with it installed would leave sink
    // pointing at a destroyed vector.
    comms::SetLogListener(nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("too long"), std::string::npos) << lines[0];
}

// Index 0 is the V4 folder and 1 the V3 folder; others give no path. A null name asks for the
// folder itself, with its closing slash. The user folder set in SetUp does not move these paths.
TEST_F(UserFolders, ExchangePathsLieInTheDocumentsFolder) {
    EXPECT_FALSE(ui::GetExchangePath("import.txt", 2));
    EXPECT_FALSE(ui::GetExchangePath("import.txt", -1));
    EXPECT_EQ(ui::GetExchangePath(nullptr, 0), documents + "/QuillomV4/Exchange/");
    EXPECT_EQ(ui::GetExchangePath("import.txt", 1), documents + "/QuillomV3/Exchange/import.txt");
    EXPECT_EQ(ui::GetExchangePath("textures.txt", 0), documents + "/QuillomV4/Exchange/textures.txt");
    EXPECT_FALSE(PathExists(documents + "/QuillomV4/Exchange"));  // nothing is created
}

// A user data folder named through QUIL_FILES_PATH holds the one exchange
// folder; the documents folder is neither used nor made.
TEST_F(UserFolders, ANamedUserDataFolderHoldsTheExchangeFolder) {
    Keep("QUIL_FILES_PATH");
    setenv("QUIL_FILES_PATH", user.c_str(), 1);
    // Picks up the variable set above, so it must run after setenv.
    app::cMain_FindUserDataFolder();
    EXPECT_EQ(ui::GetExchangePath(nullptr, 0), user + "/Exchange/");
    EXPECT_EQ(ui::GetExchangePath("import.txt", 0), user + "/Exchange/import.txt");
    // Index 1 is valid in the test before, but a named folder has no second exchange folder.
    EXPECT_FALSE(ui::GetExchangePath("import.txt", 1));
    EXPECT_FALSE(PathExists(documents));
}

TEST_F(UserFolders, FolderWriteTest) {
    EXPECT_TRUE(ui::IsFolderWritable((root + "/fresh/folder").c_str()));
    EXPECT_TRUE(PathExists(root + "/fresh/folder"));
    EXPECT_FALSE(PathExists(root + "/fresh/folder/testfile.test"));
    // No folder can be made below a plain file, whatever the account's rights; a folder with its
    // permissions removed would still be writable for root.
    WriteFile(root + "/plain", "x");
    EXPECT_FALSE(ui::IsFolderWritable((root + "/plain/below").c_str()));
}

TEST_F(UserFolders, ReadingPrefersTheUsersCopyAndWritingGoesToTheWriteFolder) {
    WriteFile(program + "/Xmls/a.txt", "installed");
    WriteFile(user + "/Xmls/a.txt", "user");
    // Counts are compared with this starting value, so streams already listed do not matter. A new
    // entry goes to the end, at index listed.
    const int listed = ui::OpenFileList().Count();

    FILE* f = ui::OpenFile("Xmls/a.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Slurp(f), "user");
    ASSERT_EQ(ui::OpenFileList().Count(), listed + 1);
    EXPECT_EQ(ui::OpenFileList()[listed]->File, f);
    ui::CloseFile(f);
    EXPECT_EQ(ui::OpenFileList().Count(), listed);

    std::remove((user + "/Xmls/a.txt").c_str());
    // With the user's copy gone, the same name falls back to the program folder, here spelled with
    // a backslash.
    f = ui::OpenFile("Xmls\\a.txt", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Slurp(f), "installed");
    ui::CloseFile(f);

    // "w" and "a" land under the write folder, their folders made.
    for (const char* mode : {"w", "a"}) {
        f = ui::OpenFile("Presets/New/b.txt", mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fputs(mode, f);
        ui::CloseFile(f);
    }
    // "w" leaves the text "w" and "a" adds to it, so "wa" shows that both modes reached the same
    // file.
    EXPECT_EQ(ReadFile(user + "/Presets/New/b.txt"), "wa");
    EXPECT_FALSE(PathExists(program + "/Presets"));

    EXPECT_EQ(ui::OpenFile("Xmls/missing.txt", "r"), nullptr);
    EXPECT_EQ(ui::OpenFileList().Count(), listed);
}

TEST_F(UserFolders, ClosingClearsReadOnlyAndClosesUnlistedStreams) {
    const std::string path = user + "/Xmls/ro.txt";
    WriteFile(path, "x");
    // Mode 0444 takes the owner's write bit away; closing has to set it again, even for a stream
    // opened just for reading.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    FILE* f = ui::OpenFile(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ui::CloseFile(f);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);

    ui::CloseFile(nullptr);
    FILE* own = std::fopen(path.c_str(), "r");
    ASSERT_NE(own, nullptr);
    // The descriptor is taken now because the stream may not be touched once it is closed.
    const int fd = fileno(own);
    const int listed = ui::OpenFileList().Count();
    ui::CloseFile(own);
    // fcntl fails with -1 on a descriptor that is no longer open.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed all the same
    EXPECT_EQ(ui::OpenFileList().Count(), listed);
}

TEST_F(UserFolders, CopyResolvesBothNames) {
    WriteFile(program + "/Xmls/s.txt", "installed");
    // The source is looked up as for reading and found in the program folder, while the target
    // goes to the write folder.
    ui::CopyFileResolved("Xmls/s.txt", "Xmls/copy.txt", false);
    EXPECT_EQ(ReadFile(user + "/Xmls/copy.txt"), "installed");
    EXPECT_FALSE(PathExists(program + "/Xmls/copy.txt"));

    WriteFile(user + "/Xmls/s.txt", "user");  // the user's copy is the source now
    ui::CopyFileResolved("Xmls/s.txt", "Xmls/copy.txt", true);
    EXPECT_EQ(ReadFile(user + "/Xmls/copy.txt"), "installed");  // fail-if-exists keeps it
    ui::CopyFileResolved("Xmls/s.txt", "Xmls/copy.txt", false);
    EXPECT_EQ(ReadFile(user + "/Xmls/copy.txt"), "user");

    // Onto itself: nothing is copied (the file is not even rewritten).
    const ino_t before = Inode(user + "/Xmls/s.txt");
    ui::CopyFileResolved("Xmls/s.txt", (user + "/Xmls/s.txt").c_str(), false);
    ui::CopyFileResolved((user + "\\Xmls\\s.txt").c_str(), (user + "/Xmls/s.txt").c_str(), false);
    // A file replaced by a new one would normally have another inode. The text is checked too, as
    // Inode gives 0 for a lost file.
    EXPECT_EQ(Inode(user + "/Xmls/s.txt"), before);
    EXPECT_EQ(ReadFile(user + "/Xmls/s.txt"), "user");

    ui::CopyFileResolved("Xmls/none.txt", "Xmls/copy.txt", false);  // a missing source changes nothing
    EXPECT_EQ(ReadFile(user + "/Xmls/copy.txt"), "user");
}

TEST_F(UserFolders, ShellCommandsPassArgumentsApartAndKnowTwoVerbs) {
    const std::string record = root + "/record.txt";
    // This local hides the fixture's program folder for the rest of the test.
    const std::string program = root + "/tool.sh";
    testing_support::WriteFakeProgram(program, record);
    const std::string marker = root + "/ran";
    // The quotes make the second argument one piece, semicolon included. A shell given the line
    // unquoted would run touch and create the marker.
    const std::string parameters = "one \"two; touch " + marker + "\"";
    EXPECT_TRUE(ui::ShellExecuteCommand("open", program.c_str(), parameters.c_str()));
    // The started program runs on its own, so its record may appear later. Waiting for it first
    // gives the marker check below its meaning.
    const std::string line = testing_support::WaitForRecord(record);
    EXPECT_NE(line.find("one two; touch " + marker), std::string::npos) << line;
    EXPECT_FALSE(PathExists(marker));  // no shell ever read the line

    // The old record is removed so that the last check can tell whether a refused verb started the
    // program.
    std::remove(record.c_str());
    {
        testing_support::FakeDesktopOpener opener(root);
        EXPECT_TRUE(ui::ShellExecuteCommand("explore", user.c_str(), ""));
        EXPECT_NE(testing_support::WaitForRecord(opener.Record()).find(user), std::string::npos);
        // Verbs are matched with their case, so "Open" is refused although "open" works.
        for (const char* verb : {"Open", "print", ""}) EXPECT_FALSE(ui::ShellExecuteCommand(verb, program.c_str(), ""));
    }
    EXPECT_FALSE(PathExists(record));
}

}  // namespace
