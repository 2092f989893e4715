// A new script from a template: the template chosen in a list, the file
// named in a save dialog, the template copied only onto a new file.
#include <gtest/gtest.h>

#include <string>

#include "comms/core/cio.h"
#include "platform/win32/diskfile.h"
#include "tests/support/dialogs.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/menus/scripts_menu.h"

namespace {

using testing_support::PutFile;
using testing_support::ReadFile;

// Every save dialog answers with the path.
void ChooseFile(testing_support::ScriptedDialogs& dialogs, const std::string& path) {
    // The path is captured by value, because the handler runs after this function has returned.
    dialogs.file = [path](const win32::FileDialogRequest&) {
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = path;
        return a;
    };
}

// Runs the new-script command against a temporary program folder, where PutFile lays out the
// templates, and a temporary user folder, which receives the script. ModalAnswers replies to the
// template list and ScriptedDialogs to the save dialog, so no user is needed. The program folder
// is a setting of the shared default source, so SetUp copies the old value before replacing it and
// TearDown puts it back.
class ScriptTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        program = testing_support::MakeTempDir("quil_templates_");
        saved = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(program.c_str());
    }
    void TearDown() override {
        // The source is pointed back before the tree is removed, so it does not go on naming a
        // deleted folder.
        comms::cIO::DefaultSource()->SetFolder(saved.c_str());
        ui::Dialog() = ui::DialogState{};
        testing_support::RemoveTree(program);
    }
    std::string program, saved;
    testing_support::TempUserDataFolder userData;
};

TEST_F(ScriptTemplates, TheChosenTemplateStartsANewScriptOnly) {
    // A template is a pair of files sharing a stem: a.tempdesc holds the description, a.script.txt
    // the text to copy.
    PutFile(program, "Scripts/Templates/a.tempdesc", "Empty script");
    PutFile(program, "Scripts/Templates/a.script.txt", "void main() {}\n");
    PutFile(program, "Scripts/Templates/b.tempdesc", "Another");
    PutFile(program, "Scripts/Templates/b.script.txt", "// b\n");
    testing_support::FakeDesktopOpener opener(userData.path);
    testing_support::ScriptedDialogs dialogs;
    const std::string target = userData.path + "/mine.script.txt";
    ChooseFile(dialogs, target);
    {
        testing_support::ModalAnswers ok({1});
        // The result is false even though the script is created, so the checks that follow look at
        // the file, the recent list and the opener's record instead.
        EXPECT_FALSE(ui::NewScriptFromTemplate());
        EXPECT_EQ(ok.asked, std::vector<std::string>{"PleaseChooseScriptTemplate| "});
    }
    EXPECT_EQ(ReadFile(target), "void main() {}\n");  // the first template is preselected
    ASSERT_FALSE(ui::ReadRecentScripts().empty());
    EXPECT_NE(ui::ReadRecentScripts()[0].find("mine.script.txt"), std::string::npos);
    EXPECT_NE(testing_support::WaitForRecord(opener.Record()).find("mine.script.txt"), std::string::npos);

    // The same target again: the user's script stays as it is.
    PutFile(userData.path, "mine.script.txt", "edited\n");
    {
        testing_support::ModalAnswers ok({1});
        ui::NewScriptFromTemplate();
    }
    EXPECT_EQ(ReadFile(target), "edited\n");
    // Cancelled: no save dialog.
    int asked = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++asked;
        return win32::FileDialogAnswer{};
    };
    // Answer 2 cancels the list where 1 accepts it. The count staying at 0 shows that the template
    // is settled before a file is asked for.
    testing_support::ModalAnswers cancel({2});
    ui::NewScriptFromTemplate();
    EXPECT_EQ(asked, 0);
}

TEST_F(ScriptTemplates, ADescriptionWithoutItsScriptMakesAndOpensNothing) {
    PutFile(program, "Scripts/Templates/lost.tempdesc", "No script beside me");
    PutFile(program, "Scripts/Templates/stray.txt", "not a template");
    testing_support::ScriptedDialogs dialogs;
    const std::string target = userData.path + "/new.script.txt";
    ChooseFile(dialogs, target);
    // The list and the save dialog would both be accepted here, so it is the missing
    // lost.script.txt that keeps the target from being made.
    testing_support::ModalAnswers ok({1});
    ui::NewScriptFromTemplate();
    EXPECT_FALSE(win32::Exists(target.c_str()));
    EXPECT_TRUE(ui::ReadRecentScripts().empty());
}

}  // namespace
