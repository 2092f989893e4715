// The preferences dialog: its buttons, the snapshot that Cancel restores and
// the option set files.
#include "ui/options/options_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "comms/render/render.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/kit/widget_tree.h"

namespace {

// What the user does in each showing of the dialog: changes something and
// presses a button (1-based).
std::vector<std::function<int()>> g_turns;
// Index of the next turn to run. A showing that still finds a press waiting in g_press does not
// add to it.
int g_shown = 0;

// A change to the form makes the dialog build itself again (a new loop)
// before the press arrives: the press waits for the showing that takes it.
int g_press = -1;

// Takes the place of the platform's modal loop and calls check until it returns true. A new
// showing runs one turn and posts its button as PendingDialogResult. While DialogResult is still 0
// the press stays in g_press, so the next loop posts the same button again without running another
// turn.
void ScriptedLoop(bool (*check)()) {
    if (ui::Dialog().CloseFramesLeft > 0) {  // the frames that close a dialog
        while (!check()) {
        }
        return;
    }
    if (g_press == -1) {
        const int turn = g_shown++;
        // A showing past the end of the script gets 6, the Cancel button, instead of reading
        // beyond the vector.
        g_press = turn < int(g_turns.size()) ? g_turns[turn]() : 6;
    }
    ui::Dialog().PendingDialogResult = g_press;
    // The limit of ten lets a test go on and fail when check never returns true.
    for (int i = 0; i < 10 && !check(); ++i) {
    }
    if (ui::Dialog().DialogResult != 0) g_press = -1;
}

// A file that does not load gives an empty list, the same as one without children, so a caller has
// to rule that out before it checks that a tag is absent.
std::vector<std::string> Tags(const std::string& path) {
    XmlNode tree;
    std::vector<std::string> tags;
    if (!tree.Load(path.c_str())) return tags;
    for (int i = 0; i < tree.ChildCount(); ++i) tags.push_back(tree.Child(i)->GetTag());
    return tags;
}

bool Has(const std::vector<std::string>& tags, const char* tag) {
    for (const std::string& t : tags)
        if (t == tag) return true;
    return false;
}

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("quil_optdlg_");
        app::SetUserDataFolderForTesting(dir.c_str());
        ui::Options().RegisterMembers();
        ui::Options().SaveXmlToString(&saved);
        // The platform table is copied before runModalLoop is replaced; in the other order
        // TearDown would put the scripted loop back. The hooks below follow the same rule.
        savedPlatform_ = ui::GetDialogPlatform();
        ui::GetDialogPlatform().runModalLoop = ScriptedLoop;
        savedHooks_ = comms::widget_hooks::Get();
        comms::widget_hooks::Get().getViewportRect = [](comms::cBounds2& r) { r = comms::cBounds2(0, 0, 1000, 800); };
        comms::cRender::SetInFrame(true);
        ui::InitDialogButtonSets();
        g_turns.clear();
        g_shown = 0;
        g_press = -1;
    }
    void TearDown() override {
        ui::GetDialogPlatform() = savedPlatform_;
        comms::widget_hooks::Get() = savedHooks_;
        comms::cRender::SetInFrame(false);
        // A fresh state drops any result or closing frames left over, which ScriptedLoop would
        // otherwise read in the next test.
        ui::Dialog() = ui::DialogState{};
        ui::ClearTopLevelWidgets();
        ui::Options().LoadXmlFromString(&saved);
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(dir);
    }
    std::string dir;
    _str saved;
    ui::DialogPlatform savedPlatform_{};
    comms::widget_hooks::Table savedHooks_;
};

TEST_F(OptionsDialog, CancelPutsTheFormBackAndApplyKeepsTheChange) {
    using namespace ui::opt;
    FontColor1 = 0xFF101010;
    ShowBetaTools = false;
    // Apply keeps the dialog open with the change in effect; Cancel then
    // undoes every change made since the dialog opened.
    g_turns = {[] {
                   FontColor1 = 0xFF202020;
                   // Button 2 does not end the dialog, so the second turn runs and g_shown reaches
                   // 2.
                   return 2;
               },
               [] {
                   EXPECT_EQ(FontColor1, 0xFF202020u);
                   ShowBetaTools = true;
                   return 6;
               }};
    // Cleared first, so the true checked below must come from this call.
    app::Frame().rebuildRequest = false;
    EXPECT_TRUE(ui::ShowOptions());  // the Commands menu's item
    EXPECT_EQ(g_shown, 2);
    EXPECT_EQ(FontColor1, 0xFF101010u);
    EXPECT_FALSE(ShowBetaTools);
    EXPECT_TRUE(app::Frame().rebuildRequest);

    // Without this the next showing would ask for turn 2 of a script with one entry, and get
    // Cancel (6) instead of Ok (1).
    g_shown = 0;
    g_turns = {[] {
        FontColor1 = 0xFF303030;
        return 1;
    }};
    ui::ShowOptionsDialog();
    EXPECT_EQ(FontColor1, 0xFF303030u);
    EXPECT_EQ(ui::OptionsPageMask(), ui::kOptionsEveryPage | ui::kOptionsGeneral);  // the page survives
}

TEST_F(OptionsDialog, ThemeFilesHoldOnlyThemeAndBorders) {
    using namespace ui::opt;
    const std::string theme = dir + "/Mine.Options.xml", all = dir + "/All.xml";
    ASSERT_TRUE(ui::SaveOptionsForm(theme.c_str(), ui::kOptionsTheme | ui::kOptionsBorders));
    // -1 has every bit set, so this file covers all pages and serves as the counterpart to the
    // theme file.
    ASSERT_TRUE(ui::SaveOptionsForm(all.c_str(), -1));
    const std::vector<std::string> t = Tags(theme), a = Tags(all);
    // Guards the checks for absent tags, which would also pass on a file that failed to load.
    EXPECT_FALSE(t.empty());
    for (const char* name : {"HideScrollers", "GRID_COLOR", "ComboDropdownAdjustment", "VoxtreePlusAdjustment"}) {
        EXPECT_TRUE(Has(t, name)) << name;
        EXPECT_TRUE(Has(a, name)) << name;
    }
    for (const char* name : {"ShowBetaTools", "SwapYZ", "DisableRoll", "WHEEL_ACTION", "ShowPenShape"}) {
        EXPECT_FALSE(Has(t, name)) << name;
        EXPECT_TRUE(Has(a, name)) << name;
    }
    EXPECT_EQ(ui::OptionsPageMask(), ui::kOptionsEveryPage | ui::kOptionsGeneral);
}

TEST_F(OptionsDialog, SaveThemeThenLoadChangesOnlyTheTheme) {
    using namespace ui::opt;
    testing_support::ScriptedDialogs dialogs;
    const std::string file = dir + "/Mine.Options.xml";
    // Both the save and the load get this same path, so turn two reads back what turn one wrote.
    dialogs.file = [&](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{true, file, 1}; };
    FontColor1 = 0xFF111111;
    HeadersFontColor1 = 0xFF222222;
    ShowBetaTools = false;
    EditorPath().Set("gimp");
    // SaveTheme, then change the theme and a General option, Load, Ok.
    g_turns = {[] { return 4; },
               [] {
                   // These values differ from the saved ones, so the checks can tell what the load
                   // overwrote from what it left alone.
                   FontColor1 = 0xFF999999;
                   HeadersFontColor1 = 0xFF888888;
                   ShowBetaTools = true;
                   EditorPath().Set("other");
                   return 5;
               },
               [] { return 1; }};
    ui::ShowOptionsDialog();
    EXPECT_EQ(g_shown, 3);
    EXPECT_EQ(FontColor1, 0xFF111111u);
    EXPECT_EQ(HeadersFontColor1, 0xFF222222u);
    EXPECT_TRUE(ShowBetaTools);                   // not in a theme file
    EXPECT_STREQ(EditorPath().c_str(), "other");  // never taken from a file
}

TEST_F(OptionsDialog, ResetButtonsActAtOnce) {
    using namespace ui::opt;
    ui::Options().InitOptions();
    // The opposite of what RestoreOptions gives, so the check cannot pass on an untouched value.
    ShowHints = false;
    ui::OptForm form;
    form.RegisterMembers();
    form.RestoreOptions();
    EXPECT_TRUE(ShowHints);
    form.ShowTheme();
    EXPECT_EQ(ui::OptionsPageMask(), ui::kOptionsEveryPage | ui::kOptionsTheme);
    // Other tests here expect the General page in OptionsPageMask(), so the page is switched back.
    form.ShowGeneral();
}

}  // namespace
