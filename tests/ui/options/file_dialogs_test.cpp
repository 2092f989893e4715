// The application's open and save dialogs: extension lists, start folder
// keys, the script's pending name, cancel, and the box of a redirected save.
#include "ui/options/file_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "tests/app/app_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"

namespace {

using Names = std::vector<std::string>;

// Checks what the open and save dialogs make of filter lists, and how Show() ends with a pending
// name, a cancel or a chosen path. The fixture replaces the system dialog with a function that
// records each request and gives a prepared answer, and message boxes are answered and recorded as
// well. Two globals carry state between calls: a pending file name makes Show() succeed without
// asking, and the cancelled flag tells how the last Show() ended. The fixture empties the pending
// name around each test.
Names EntriesOf(const ui::BasicFileDialog& d) {
    Names out;
    for (const comms::cStr& e : d.Extensions()) out.push_back(e.text);
    return out;
}

// Turns backslashes into slashes, so that a returned name compares equal to the slash paths of the
// tests. Null becomes an empty string.
std::string Slashed(const char* path) {
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

TEST(FileDialogFilters, EntriesAndStartFolderKeys) {
    struct Case {
        Names lists;  // one SetFilter call each
        Names entries;
        const char* key;
    } cases[] = {
        {{"Obj Lwo"}, {"Obj", "Lwo"}, "Models"},
        {{"obj lwo"}, {"obj", "lwo"}, "Unknown"},  // the capitals matter
        {{"*.png", "*.qlmscript"}, {"png", "qlmscript"}, "Scripts"},  // rule order, not list order
        {{"*.a;*.b, *.c"}, {"a", "b", "c"}, "Unknown"},
        {{"*.Stl", "*.Stl"}, {"Stl", "Stl"}, "Models"},  // the same list twice gives it twice
        {{"qx png"}, {"qx", "png"}, "SaveFiles"},
        {{"*.tiff;*.jpg"}, {"tiff", "jpg"}, "Images"},
        {{"*.eps"}, {"eps"}, "Curves"},
        {{" ,;\t"}, {}, "Unknown"},
        {{"*.*"}, {""}, "Unknown"},
        {{}, {}, "Unknown"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, since SetFilter adds to the entries already there; that is
        // why giving "*.Stl" twice yields two.
        ui::OpenFileDialog d;
        for (const std::string& list : c.lists) d.SetFilter("description", list.c_str());
        EXPECT_EQ(EntriesOf(d), c.entries) << (c.lists.empty() ? "" : c.lists[0]);
        EXPECT_STREQ(ui::FileDialogFolderKey(d.Extensions()), c.key) << (c.lists.empty() ? "" : c.lists[0]);
    }
    // A long list keeps every entry.
    std::string many;
    // The list ends in a semicolon, which must not produce a 501st entry.
    for (int i = 0; i < 500; ++i) many += "*.e" + std::to_string(i) + ";";
    ui::SaveFileDialog d;
    d.SetFilter(nullptr, many.c_str());
    ASSERT_EQ(d.Extensions().count, 500);
    EXPECT_STREQ(d.Extensions()[499].text, "e499");

    // Stars and dots are stripped from the front and dots from the end, so "**..png" becomes "png"
    // and ".qx." becomes "qx". Each call replaces the previous extension.
    for (auto [given, stored] : {std::pair{"*.obj", "obj"}, {".qx.", "qx"}, {"**..png", "png"}, {"lwo", "lwo"}}) {
        d.SetDefaultExtension(given);
        EXPECT_STREQ(d.DefaultExtension().text, stored) << given;
    }
    d.SetFileName("scene.qx");
    EXPECT_STREQ(d.GetFileName(), "scene.qx");
    d.SetFileName(nullptr);
    EXPECT_STREQ(d.GetFileName(), "");
    ui::BasicFileDialog base;
    // The base class has no dialog of its own to show, so it reports failure.
    EXPECT_FALSE(base.Show());
}

class FileDialogs : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        UseWriteFolder();
        // A name left over from elsewhere would answer Show() before the scripted dialog is
        // reached.
        ui::PendingDialogFileName().Set("");
    }
    void TearDown() override {
        ui::PendingDialogFileName().Set("");
        TempFolders::TearDown();
    }
    // Answers the system dialog with a path, or cancels when it is empty.
    void Answer(const std::string& path) {
        // The path is captured by value because the function runs later, inside Show(), when the
        // parameter of Answer is gone. A further call to Answer replaces the function, while the
        // recorded requests stay.
        dialogs.file = [this, path](const win32::FileDialogRequest& r) {
            requests.push_back(r);
            win32::FileDialogAnswer a;
            a.ok = !path.empty();
            a.path = path;
            return a;
        };
    }
    testing_support::ScriptedDialogs dialogs;
    testing_support::ModalAnswers boxes{{1}};
    std::vector<win32::FileDialogRequest> requests;
};

TEST_F(FileDialogs, ThePendingNameAnswersBothKindsWithoutAsking) {
    ui::PendingDialogFileName().Set((program + "/scene.qx").c_str());
    std::unique_ptr<ui::BasicFileDialog> kinds[] = {std::make_unique<ui::OpenFileDialog>(),
                                                    std::make_unique<ui::SaveFileDialog>()};
    for (auto& d : kinds) {
        d->SetFilter("", "*.qx");
        // Set to the opposite of the expected result, so the check below proves that Show() itself
        // cleared it. The cancel test does the reverse.
        ui::FileDialogCancelled() = true;
        EXPECT_TRUE(d->Show());
        EXPECT_EQ(d->GetFileName(), program + "/scene.qx");
        EXPECT_FALSE(ui::FileDialogCancelled());
    }
    EXPECT_EQ(std::string(ui::PendingDialogFileName().text), program + "/scene.qx");  // it stays set
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(boxes.asked.empty());  // no redirection box for a script's name
}

TEST_F(FileDialogs, CancelSetsTheFlagAndKeepsTheProposal) {
    Answer("");
    std::unique_ptr<ui::BasicFileDialog> kinds[] = {std::make_unique<ui::OpenFileDialog>(),
                                                    std::make_unique<ui::SaveFileDialog>()};
    for (auto& d : kinds) {
        d->SetFilter("", "*.obj");
        d->SetFileName("model.obj");
        ui::FileDialogCancelled() = false;
        EXPECT_FALSE(d->Show());
        EXPECT_TRUE(ui::FileDialogCancelled());
        EXPECT_STREQ(d->GetFileName(), "model.obj");
    }
    EXPECT_EQ(requests.size(), 2u);
    // With no extension the engine asks nothing: a cancel as well.
    ui::SaveFileDialog none;
    // "*.*" yields a single empty extension, so the request count below stays at 2.
    none.SetFilter("", "*.*");
    EXPECT_FALSE(none.Show());
    EXPECT_TRUE(ui::FileDialogCancelled());
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(FileDialogs, OpenStartsInTheProposedFilesFolder) {
    WriteFile(root + "/art/old.eps", "%!");
    WriteFile(root + "/art/new.eps", "%!");
    Answer(root + "/art/new.eps");
    ui::OpenFileDialog d;
    d.SetFilter("", "*.eps");
    d.SetFileName((root + "/art/old.eps").c_str());
    ASSERT_TRUE(d.Show());
    EXPECT_STREQ(d.FolderKey().text, "Curves");
    ASSERT_EQ(requests.size(), 1u);
    // Only the folder part of the proposed name is passed on, with its closing slash.
    EXPECT_EQ(requests[0].initialFolder, root + "/art/");
    EXPECT_EQ(Slashed(d.GetFileName()), root + "/art/new.eps");
    EXPECT_FALSE(ui::FileDialogCancelled());
    EXPECT_TRUE(boxes.asked.empty());
}

// A save below the program folder is redirected to the same relative path below the user folder,
// and a box names both: program/Scenes/scene.qx becomes user/Scenes/scene.qx.
TEST_F(FileDialogs, ASaveIntoTheProgramFolderTellsWhereItGoes) {
    Answer(program + "/Scenes/scene.qx");
    ui::SaveFileDialog d;
    d.SetFilter("", "*.qx");
    d.SetDefaultExtension("qx");
    EXPECT_TRUE(d.Show());
    EXPECT_EQ(Slashed(d.GetFileName()), program + "/Scenes/scene.qx");  // the chosen name stays
    ASSERT_EQ(boxes.asked.size(), 1u);
    const std::string& shown = boxes.asked[0];
    // A recorded box is its text, a bar and its caption. With a caption of one space the record
    // ends in "| ".
    EXPECT_EQ(shown.substr(shown.size() - 2), "| ");  // the blank caption
    EXPECT_EQ(shown[0], '#');                          // the text as it stands
    EXPECT_NE(shown.find("\n" + program + "/Scenes/scene.qx\n"), std::string::npos) << shown;
    // The bar directly after the path shows that the redirected name is the last thing in the
    // text.
    EXPECT_NE(shown.find("\n" + user + "/Scenes/scene.qx|"), std::string::npos) << shown;

    Answer(root + "/elsewhere.qx");  // outside the program folder: no box
    ui::SaveFileDialog outside;
    outside.SetFilter("", "*.qx");
    EXPECT_TRUE(outside.Show());
    // Still the one box from the first save, as the list is not emptied in between.
    EXPECT_EQ(boxes.asked.size(), 1u);
}

}  // namespace
