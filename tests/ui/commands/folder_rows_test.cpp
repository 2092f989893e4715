// The rows of a folder tree: choosing files, opening folders, and the row
// menu's folder operations on a folder of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "ui/kit/object_browser.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/kit/button_manager.h"
#include "ui/kit/modal_dialog.h"

namespace {

using testing_support::PathExists;

// Drives the button manager's row operations against a real folder tree built anew for each test.
// SetUp writes two small model files and points the browser at their root; the tests then find
// rows by name, act on them, and compare both the rows and the disk. TearDown resets the shared
// dialog state, which would otherwise carry over into the next test.
class FolderRows : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::MakeTempDir("quil_folder_rows_");
        testing_support::PutFile(root, "models/head.obj", "v 0 0 0\n");
        testing_support::PutFile(root, "models/deep/tail.obj", "v 0 0 0\n");
        browser.SetRootFolder(root.c_str());
    }
    void TearDown() override {
        ui::Dialog() = ui::DialogState{};
        testing_support::RemoveTree(root);
    }
    // Looks at direct children only and gives null when no name matches, so deeper rows are
    // reached by chaining calls.
    app::FolderRoot* Child(app::FolderRoot& parent, const char* name) {
        for (app::FolderRoot* c : parent.SubItems)
            if (std::string(c->Name.c_str()) == name) return c;
        return nullptr;
    }

    std::string root;
    app::ObjBrowser browser;
};

TEST_F(FolderRows, FilesAreChosenAndFoldersOpened) {
    ui::ButtonManager& m = ui::GetButtonManager();
    app::FolderRoot* models = Child(browser.Root, "models");
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->GetMemberMask(), 1);  // closed: its children are not listed
    m.ToggleFolder(models);
    EXPECT_TRUE(models->isOpen);
    EXPECT_EQ(models->GetMemberMask(), 3);
    // Selecting a folder must not count as a choice: the counter stays at 0 until a file is
    // selected.
    m.SelectFile(models);
    EXPECT_EQ(browser.selectionChanged, 0);
    app::FolderRoot* head = Child(*models, "head.obj");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->depth, models->depth + 1);
    m.ToggleFolder(head);
    EXPECT_FALSE(head->isOpen);
    m.SelectFile(head);
    EXPECT_EQ(browser.selectionChanged, 1);
    std::string selected = browser.selectedPath.c_str();
    // The path may hold backslashes, while the expected one is joined with forward slashes.
    for (char& c : selected)
        if (c == '\\') c = '/';
    EXPECT_EQ(selected, root + "/models/head.obj");
}

TEST_F(FolderRows, NewFoldersLandBesideAFileAndRemovalsAsk) {
    ui::ButtonManager& m = ui::GetButtonManager();
    testing_support::ScriptedDialogs dialogs;
    std::string typed;
    // Reads typed by reference when the box opens, so each assignment below sets the next answer.
    dialogs.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        EXPECT_EQ(r.text, "NewFolder");
        *out = typed;
        return true;
    };
    app::FolderRoot* models = Child(browser.Root, "models");
    ASSERT_NE(models, nullptr);
    app::FolderRoot* head = Child(*models, "head.obj");
    ASSERT_NE(head, nullptr);
    typed = "Rocks";
    m.NewFolder(head);
    EXPECT_TRUE(PathExists(root + "/models/Rocks"));
    // Taken as paths under models, "../out" would create out in the root and "a/b" would create
    // models/a; both places are checked below.
    for (const char* bad : {"../out", "a/b", "..", ""}) {
        typed = bad;
        m.NewFolder(Child(browser.Root, "models"));
    }
    EXPECT_FALSE(PathExists(root + "/out"));
    EXPECT_FALSE(PathExists(root + "/models/a"));

    // Rows are looked up again after a folder operation, so no pointer from before it is relied
    // on.
    models = Child(browser.Root, "models");
    app::FolderRoot* deep = Child(*models, "deep");
    ASSERT_NE(deep, nullptr);
    {
        // Answer 2 declines and leaves the folder; answer 1 further down confirms.
        testing_support::ModalAnswers no({2});
        m.RemoveEntry(deep);
        EXPECT_EQ(no.asked, std::vector<std::string>{"ARE_YOU_SURE_DELETE_FOLDER|DELETING_FOLDER"});
    }
    EXPECT_TRUE(PathExists(root + "/models/deep/tail.obj"));
    ui::Dialog() = ui::DialogState{};
    models = Child(browser.Root, "models");
    {
        testing_support::ModalAnswers yes({1});
        m.RemoveEntry(Child(*models, "deep"));
        EXPECT_EQ(yes.asked.size(), 1u);
    }
    EXPECT_FALSE(PathExists(root + "/models/deep"));
    models = Child(browser.Root, "models");
    m.RemoveEntry(Child(*models, "head.obj"));  // a file goes without a question
    EXPECT_FALSE(PathExists(root + "/models/head.obj"));
    // The row must leave the tree too, not just the file the disk.
    EXPECT_EQ(Child(*Child(browser.Root, "models"), "head.obj"), nullptr);
}

}  // namespace
