/*
 * Checks folder listings, path edits, the language list with its switch, and the test for write
 * permission, all against real files in temporary folders. Listings merge the program folder with
 * the user's write folder, and the language functions are checked against that same pair of
 * folders. The language list and the permission check remember their outcome for the whole run, so
 * their fixture resets both around each test; otherwise results would depend on test order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/services/char_decoding.h"
#include "app/services/file_listing.h"
#include "app/services/language.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/localized_text.h"
#include "tests/app/app_fixture.h"
#include "tests/support/recording_hooks.h"

using namespace app;

namespace {

// The file names of a listing, checking that the list owns its strings.
std::vector<std::string> NamesOf(ClassArray<_str>& list) {
    std::vector<std::string> out;
    for (_str* s : list) {
        EXPECT_EQ(s->GetParent(), &list);
        out.push_back(PathFileName(s->c_str()).text);
    }
    return out;
}

using Names = std::vector<std::string>;

class Listing : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        // The mixed case tests matching and sorting, and noext has no dot, which shows that *.*
        // takes every file and not just those with an extension.
        for (const char* f : {"b.txt", "A.txt", "c.txt", "a.xml", "b.Xml", "noext"}) WriteFile(program + "/d/" + f, "x");
        WriteFile(program + "/d/sub/z.xml", "x");
        WriteFile(program + "/d/sub/deeper/y.xml", "x");
        WriteFile(program + "/d/Sub2/w.xml", "x");
    }
};

// Masks and order both ignore case: *.XML finds a.xml, and A.txt comes before a.xml because t
// sorts before x. Subfolders are not listed as files.
TEST_F(Listing, MasksAndSortOrder) {
    struct Case {
        const char* mask;
        Names names;
    } cases[] = {
        {"*.XML", {"a.xml", "b.Xml"}},
        {"*.txt", {"A.txt", "b.txt", "c.txt"}},
        {"*.*", {"A.txt", "a.xml", "b.txt", "b.Xml", "c.txt", "noext"}},
        {"*", {"A.txt", "a.xml", "b.txt", "b.Xml", "c.txt", "noext"}},
    };
    for (const Case& c : cases) {
        ClassArray<_str> list;
        ListFiles("d", c.mask, list);
        EXPECT_EQ(NamesOf(list), c.names) << c.mask;
    }
    ClassArray<_str> none;
    // A folder that does not exist gives an empty list.
    ListFiles("missing", "*.*", none);
    EXPECT_TRUE(none.NValues == 0);
}

TEST_F(Listing, EntriesCanBeListedAgain) {
    ClassArray<_str> folders;
    ListSubfolders("d", folders);
    ASSERT_EQ(NamesOf(folders), (Names{"sub", "Sub2"}));
    ClassArray<_str> files;
    // An entry carries its folder path, so it can be passed straight back as the folder to list.
    ListFiles(folders[0]->c_str(), "*.xml", files);
    EXPECT_EQ(NamesOf(files), (Names{"z.xml"}));
}

// Each branch is finished before the next starts: the files of d, then sub, then sub/deeper, and
// only then Sub2.
TEST_F(Listing, RecursionListsAFolderBeforeItsSubfolders) {
    ClassArray<_str> list;
    ListFilesRecursive("d", "*.xml", list);
    EXPECT_EQ(NamesOf(list), (Names{"a.xml", "b.Xml", "z.xml", "y.xml", "w.xml"}));
}

TEST_F(Listing, LinkedFoldersAreNotDescendedInto) {
    // The link points back to a parent folder, so following it would list the same files again and
    // again. The expected names are those of the test without the link.
    std::filesystem::create_directory_symlink(program + "/d", program + "/d/sub/loop");
    ClassArray<_str> list;
    ListFilesRecursive("d", "*.xml", list);
    EXPECT_EQ(NamesOf(list), (Names{"a.xml", "b.Xml", "z.xml", "y.xml", "w.xml"}));
}

// The name a.xml exists in both folders but appears once, while b.Xml comes only from the program
// folder and e.xml only from the user's.
TEST_F(Listing, WriteFolderCopiesAreMergedOnce) {
    UseWriteFolder();
    WriteFile(user + "/d/a.xml", "user copy");
    WriteFile(user + "/d/e.xml", "x");
    ClassArray<_str> list;
    ListFiles("d", "*.xml", list);
    EXPECT_EQ(NamesOf(list), (Names{"a.xml", "b.Xml", "e.xml"}));
}

// Only a dot in the last part starts an extension, so a/b.c/d is unchanged, and x.tar.gz loses
// just .gz. Slash, backslash and a drive colon all end the folder part; a trailing backslash
// leaves an empty name.
TEST(PathEdits, RemoveExtensionAndStripToFileName) {
    struct Case {
        const char* in;
        const char* noExtension;
        const char* fileName;
    } cases[] = {
        {"a/b.c/d", "a/b.c/d", "d"},
        {"x.tar.gz", "x.tar", "x.tar.gz"},
        {"C:\\dir\\File.obj", "C:\\dir\\File", "File.obj"},
        {"dir\\sub\\", "dir\\sub\\", ""},
        {"C:name.txt", "C:name", "name.txt"},
    };
    for (const Case& c : cases) {
        // Both functions edit their argument in place, so each gets its own copy.
        _str a(c.in), b(c.in);
        RemovePathExtension(a);
        StripPathToFileName(b);
        EXPECT_STREQ(a.c_str(), c.noExtension) << c.in;
        EXPECT_STREQ(b.c_str(), c.fileName) << c.in;
    }
}

// Deriving from _str is not enough: a class that reports another name is turned down, and so is
// null.
TEST(PathEdits, IsStrMemberOnlyForStrItself) {
    class DerivedStr : public _str {
        const char* GetClassName() const override { return "DerivedStr"; }
    };
    _str s;
    DerivedStr d;
    _int i;
    EXPECT_TRUE(IsStrMember(&s));
    EXPECT_FALSE(IsStrMember(&d));
    EXPECT_FALSE(IsStrMember(&i));
    EXPECT_FALSE(IsStrMember(nullptr));
}

// Languages, the language switch and the write check.
class Languages : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        // Without this reset, a list built by an earlier test would hide the files that the next
        // one writes.
        ResetLanguageList();
        ResetWritePermissionCheck();
        EncodingMode = 0;
    }
    void TearDown() override {
        ResetLanguageList();
        ResetWritePermissionCheck();
        EncodingMode = 0;
        TempFolders::TearDown();
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testing_support::ModalAnswers answers{{1}};
};

// Only xml files count, names keep their extension, and an index outside 0..count-1 gives an empty
// string.
TEST_F(Languages, NamesInUpperCaseBuiltOnce) {
    WriteFile(program + "/Languages/Deutsch.xml", "de");
    WriteFile(program + "/Languages/English.xml", "en");
    WriteFile(program + "/Languages/readme.txt", "-");
    ASSERT_EQ(GetLanguageCount(), 2);
    EXPECT_STREQ(GetLanguageName(0), "DEUTSCH.XML");
    EXPECT_STREQ(GetLanguageName(1), "ENGLISH.XML");
    EXPECT_STREQ(GetLanguageName(-1), "");
    EXPECT_STREQ(GetLanguageName(2), "");
    WriteFile(program + "/Languages/Polski.xml", "pl");
    EXPECT_EQ(GetLanguageCount(), 2);  // scanned once per run
}

TEST_F(Languages, SelectCopiesReloadsAndTakesTheEncoding) {
    UseWriteFolder();
    WriteFile(program + "/Languages/Deutsch.xml", "program copy");
    WriteFile(program + "/Languages/Russian.xml", "ru");
    WriteFile(user + "/Languages/Deutsch.xml", "user copy");
    // Set beforehand so that the check below can tell a mode taken from the reloaded texts from
    // one left alone.
    EncodingMode = kEncodingRus;
    SelectLanguage(0);
    // Index 0 is Deutsch in sorted order. It exists in both folders, and the user's copy is the
    // one written to text.xml.
    EXPECT_EQ(Read(user + "/text.xml"), "user copy");
    // The mode is taken again from the reloaded texts.
    EXPECT_EQ(EncodingMode, EncodingModeFromText(ui::GetLocalizedText("ENCODING")));

    SelectLanguage(1);
    EXPECT_EQ(Read(user + "/text.xml"), "ru");
    EncodingMode = kEncodingRus;
    SelectLanguage(2);  // beyond the list: nothing changes
    EXPECT_EQ(Read(user + "/text.xml"), "ru");
    EXPECT_EQ(EncodingMode, kEncodingRus);
}

// The check works by writing a probe file, which must be gone afterwards, and success asks the
// user nothing.
TEST_F(Languages, WriteCheckLeavesNothingBehind) {
    CheckWritePermission();
    EXPECT_FALSE(std::filesystem::exists(program + "/testwrite.dat"));
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(Languages, WriteCheckReportsOncePerRun) {
    // No folder can be made below a plain file, so writing fails here whatever rights the test
    // runs with.
    WriteFile(root + "/blocker", "a file where a folder should be");
    comms::cIO::DefaultSource()->SetFolder((root + "/blocker/prog").c_str());
    testing_support::RecordingHooks log;
    CheckWritePermission();
    CheckWritePermission();
    // Two calls, one message: the second finds the failure already reported. The part after the
    // bar is the caption, a single space.
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"WRITE_PERMISSIONS_PROBLEMS_WIN| "}));
    EXPECT_EQ(ui::Dialog().LastDialogResult, 1);
}

}  // namespace
