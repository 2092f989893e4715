// The command object's file dialog routine: the key made of the extensions,
// the remembered start folder, cancel and confirm.
#include "ui/commands/pen_interface.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "tests/app/app_fixture.h"
#include "tests/support/dialogs.h"
#include "ui/options/app_options.h"
#include "ui/kit/input_routing.h"
#include "ui/options/user_folders.h"

namespace {

TEST(PenInterface, OneObjectForTheRun) {
    ui::PenInterface* first = ui::GetPenInterface();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(ui::GetPenInterface(), first);
}

// The key joins the extensions of the SetFilter calls in order, without "*.", separators or
// wildcards. "Fbx" is cut out wherever it stands, so "*.FbxFbx;*.aFbxb" leaves "ab". Repeated
// beginnings stay: raw and rawvox give "rawrawvox".
TEST(FileDialogKeys, ExtensionsRunTogetherWithoutFbx) {
    struct Case {
        std::vector<const char*> lists;  // one SetFilter call each
        const char* key;
    } cases[] = {
        {{"*.ptx"}, "ptx"},
        {{"*.tga;*.bmp;*.png;*.jpg;*.dds,*.tif,*.tiff,*.exr"}, "tgabmppngjpgddstiftiffexr"},
        {{"*.Fbx", "*.obj"}, "obj"},
        {{"*.fbx", "*.obj"}, "fbxobj"},  // only the capital form goes
        {{"*.FbxFbx;*.aFbxb"}, "ab"},
        {{"*.raw;*.rawvox;*.;*.*"}, "rawrawvox"},
        {{"*.qx"}, "qx"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        ui::SaveFileDialog d;
        // The calls add up instead of replacing one another: "*.fbx" and then "*.obj" give
        // "fbxobj".
        for (const char* list : c.lists) d.SetFilter("files", list);
        // The failure text must not read lists[0] of the case that has no filter.
        EXPECT_EQ(ui::FileDialogKey(d), c.key) << (c.lists.empty() ? "" : c.lists[0]);
    }
}

class CommandDialogs : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        app::SetUserDataFolderForTesting(user.c_str());
        ui::SetOptionsLoadedForTesting(true);
        // A pending name is global and answers a file dialog in place of the user, so one left by
        // another test would bypass the script below.
        ui::PendingDialogFileName().Set("");
        ui::FolderStates().ResetMembers(&ui::FolderStates());
        // Each request is recorded before it is answered, which lets the tests check the folder a
        // dialog was opened in. An empty answer means cancel.
        dialogs.file = [this](const win32::FileDialogRequest& r) {
            requests.push_back(r);
            win32::FileDialogAnswer a;
            a.ok = !answer.empty();
            a.path = answer;
            return a;
        };
    }
    void TearDown() override {
        ui::FolderStates().ResetMembers(&ui::FolderStates());
        ui::SetOptionsLoadedForTesting(false);
        app::SetUserDataFolderForTesting("");
        TempFolders::TearDown();
    }
    std::string OptionsFile() const { return user + "/Options.xml"; }

    testing_support::ScriptedDialogs dialogs;
    std::vector<win32::FileDialogRequest> requests;
    std::string answer;
};

// The whole text has to match exactly: another case, a forward slash or anything after the
// backslash leaves the buffer as given.
TEST_F(CommandDialogs, TheUserDataTextBecomesTheUserDataFolder) {
    struct Case {
        const char* given;
        bool expanded;
    } cases[] = {{"UserData\\", true}, {"Userdata\\", false}, {"UserData/", false}, {"UserData\\x", false},
                 {"", false}};
    for (const Case& c : cases) {
        // The text is expanded in place and grows, so the buffer needs the full folder size and
        // not just room for the given text.
        char buffer[ui::kFolderBufferSize];
        std::strcpy(buffer, c.given);
        ui::ExpandUserDataPath(buffer);
        EXPECT_EQ(std::string(buffer), c.expanded ? user + "/UserData/" : std::string(c.given)) << c.given;
    }
}

TEST_F(CommandDialogs, CancelChangesNothingAndAConfirmRemembersAndSaves) {
    std::filesystem::create_directories(root + "/start");
    std::filesystem::create_directories(root + "/art");
    char buffer[ui::kFolderBufferSize];
    std::strcpy(buffer, (root + "/start/").c_str());
    // Makes the first entry of FolderStates, so the entry for the extensions comes second, at
    // index 1.
    ui::GetRememberedFolder("LOADTEX", buffer);  // the command's key

    // Cancelled: the extension key is recorded with the buffer, no file written.
    answer.clear();
    ui::OpenFileDialog cancelled;
    cancelled.SetFilter("ptx - files", "*.ptx");
    EXPECT_FALSE(ui::RunFileDialogRemembered(cancelled, buffer));
    EXPECT_EQ(std::string(buffer), root + "/start/");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].initialFolder, root + "/start/");
    EXPECT_FALSE(std::filesystem::exists(OptionsFile()));
    // The cancelled run has added its entry in memory, although the options file does not exist
    // yet.
    ASSERT_EQ(ui::FolderStates().Count(), 2);
    EXPECT_STREQ(ui::FolderStates()[1]->ID.c_str(), "ptx");

    // Confirmed: the buffer holds the chosen folder, the key remembers it, the
    // click that closed the dialog does not reach the view, all options saved.
    app_testing::TempFolders::WriteFile(root + "/art/skin.ptx", "ptx");
    answer = root + "/art/skin.ptx";
    // Set by hand to play the click that closes the dialog; the confirmed run has to clear it.
    ui::Input().ViewPress = true;
    ui::OpenFileDialog confirmed;
    confirmed.SetFilter("ptx - files", "*.ptx");
    ASSERT_TRUE(ui::RunFileDialogRemembered(confirmed, buffer));
    // The buffer gets the folder of the chosen file with its closing slash, without the file name.
    EXPECT_EQ(std::string(buffer), root + "/art/");
    EXPECT_FALSE(ui::Input().ViewPress);
    EXPECT_TRUE(std::filesystem::exists(OptionsFile()));
    EXPECT_TRUE(std::filesystem::exists(user + "/Options_Hotkeys.xml"));
    EXPECT_TRUE(std::filesystem::exists(user + "/Options_Presets.xml"));

    // Another command with the same extensions starts there, whatever its buffer.
    char other[ui::kFolderBufferSize] = "/somewhere/else/";
    answer.clear();
    ui::OpenFileDialog again;
    again.SetFilter("ptx - files", "*.ptx");
    EXPECT_FALSE(ui::RunFileDialogRemembered(again, other));
    // The remembered folder replaces the buffer before the dialog opens, so it stays there even
    // though this dialog is cancelled.
    EXPECT_EQ(std::string(other), root + "/art/");
    EXPECT_EQ(requests.back().initialFolder, root + "/art/");

    // Without remembering, the buffer alone decides; a name without a folder
    // leaves an empty buffer.
    std::strcpy(other, (root + "/start/").c_str());
    ui::OpenFileDialog plain;
    plain.SetFilter("ptx - files", "*.ptx");
    // The answer is still empty, so a dialog would be cancelled here. The run succeeds because the
    // pending name is taken instead.
    ui::PendingDialogFileName().Set("bare.ptx");
    ASSERT_TRUE(ui::RunFileDialog(plain, other, false));
    // Cleared at once, or the next file dialog would take the same name.
    ui::PendingDialogFileName().Set("");
    // "bare.ptx" has no folder part, so the old start folder is replaced by an empty text and not
    // kept.
    EXPECT_STREQ(other, "");
    // Still LOADTEX and ptx: a run without remembering adds no entry.
    EXPECT_EQ(ui::FolderStates().Count(), 2);
}

// The test above covers a cancel with no options file on disk; here one exists already and has to
// keep its text.
TEST_F(CommandDialogs, ACancelLeavesTheOptionsFileUntouched) {
    const std::string before = "<AppOptions>\n</AppOptions>\n";
    app_testing::TempFolders::WriteFile(OptionsFile(), before);
    struct stat st0;
    ASSERT_EQ(::stat(OptionsFile().c_str(), &st0), 0);
    char buffer[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(buffer);
    answer.clear();
    ui::SaveFileDialog d;
    d.SetFilter("", "*.qx");
    EXPECT_FALSE(ui::RunFileDialogRemembered(d, buffer));
    std::ifstream in(OptionsFile());
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares the whole text, so an added or dropped option would show.
    EXPECT_EQ(now, before);
}

}  // namespace
