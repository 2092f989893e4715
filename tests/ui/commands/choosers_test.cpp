/*
 * Runs the pop-up chooser, the dock moves and the start language box on a real widget tree,
 * without a person at the mouse. The fixture swaps the dialog platform's modal loop for a function
 * that notes the pop-up's rows and rectangle in a shared record, clicks one row and returns. A
 * chooser test therefore sets the row to click first, calls the chooser, then compares the
 * returned value and the record. The dock tests use the same fixture for its widget roots, and the
 * language test puts the saved platform back.
 */
#include "ui/commands/choosers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/ui/kit_fixture.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/modal_dialog.h"
#include "ui/menus/room_commands.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace {

using ui::BaseWidget;

// What the chooser's loop saw, and the row the "user" clicks in it.
struct Seen {
    std::vector<std::string> rows;
    float x = 0, y = 0, width = 0, height = 0;
    int click = 0;
    int loops = 0;
};
// Global because the modal loop is a plain function pointer and can carry no state of its own.
Seen g_seen;

// Takes the place of the modal loop: check must be false before the click and true after it, which
// shows that the click on the row is what ends the dialog. A failed ASSERT only leaves this
// function, so the chooser still returns to its test.
void ClickingLoop(bool (*check)()) {
    ++g_seen.loops;
    BaseWidget* popup = ui::MainPanelRoot()->FindChild("PopupChoice", false);
    ASSERT_TRUE(popup);
    g_seen.x = popup->X;
    g_seen.y = popup->Y;
    g_seen.width = popup->Width;
    g_seen.height = popup->Height;
    for (BaseWidget* row : popup->Children) g_seen.rows.push_back(static_cast<ui::TextWidget*>(row)->Text);
    ASSERT_FALSE(check());
    popup->Children[size_t(g_seen.click)]->SendEvent(ui::kEventLeftDown);
    ASSERT_TRUE(check());
}

class Choosers : public kit_testing::KitFixture {
protected:
    // The platform is saved before its loop is replaced, and the main panel root is the interface
    // root here, so the loop finds the pop-up under it.
    void SetUp() override {
        KitFixture::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        ui::MainPanelRoot() = ui::InterfaceRoot();
        saved_ = ui::GetDialogPlatform();
        ui::GetDialogPlatform().runModalLoop = ClickingLoop;
        g_seen = Seen{};
    }
    void TearDown() override {
        ui::GetDialogPlatform() = saved_;
        ui::MainPanelRoot() = nullptr;
        KitFixture::TearDown();
        ui::InterfaceRoot() = nullptr;
        ui::HintRoot() = nullptr;
    }
    ui::DialogPlatform saved_;
};

TEST_F(Choosers, ListsSplitAtSpacesCommasSemicolonsAndTabs) {
    // The leading and trailing blanks and the doubled semicolon leave no empty entries.
    EXPECT_EQ(ui::SplitChooserList(" A,B;;C\tD "), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(ui::SplitChooserList(nullptr).empty());
}

TEST_F(Choosers, OneEntryGivesZeroWithoutShowingAnything) {
    EXPECT_EQ(ui::ShowPopupChoiceAtMouse("ONLY"), 0);
    EXPECT_EQ(ui::ShowPopupChoiceCentered(""), 0);
    EXPECT_EQ(g_seen.loops, 0);
}

TEST_F(Choosers, TwoEntriesShowThreeRowsAndGiveTheClickedRowOrCancel) {
    // Every text is 8 pixels a character: "LONGER" is 48 wide.
    struct Case {
        int click;
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {2, -1}};
    for (const Case& c : cases) {
        // The loop appends to the rows, so without a new record the second round would compare six
        // rows with three.
        g_seen = Seen{};
        g_seen.click = c.click;
        EXPECT_EQ(ui::ShowPopupChoiceCentered("AB,LONGER"), c.expected) << c.click;
        EXPECT_EQ(g_seen.rows, (std::vector<std::string>{"AB", "LONGER", "Cancel"}));
        // The numbers come to 84 by 66, centred in 1000 by 800 at 458, 367.
        EXPECT_FLOAT_EQ(g_seen.width, 48 + 36);
        EXPECT_FLOAT_EQ(g_seen.height, 3 * 20 + 6);
        EXPECT_FLOAT_EQ(g_seen.x, float((1000 - 84) / 2));
        EXPECT_FLOAT_EQ(g_seen.y, float((800 - 66) / 2));
        ui::DestroyDeadWidgets();
        EXPECT_FALSE(ui::MainPanelRoot()->FindChild("PopupChoice", false)) << "the pop-up is removed";
    }
}

TEST_F(Choosers, AtTheMouseThePopupIsCentredOnThePointer) {
    ui::Input().MouseX = 300;
    ui::Input().MouseY = 200;
    g_seen.click = 1;
    EXPECT_EQ(ui::ShowPopupChoiceAtMouse("AB CD"), 1);
    // The entries are 16 wide, which gives a width of 52 and a left edge at 274. The longer
    // "Cancel" row, 48 wide, does not count towards the width.
    EXPECT_FLOAT_EQ(g_seen.x, 300 - (16 + 36) / 2);
    EXPECT_FLOAT_EQ(g_seen.y, 200 - 66 / 2);
}

using DockCallbacks = Choosers;

TEST_F(DockCallbacks, GlidingPanelsCoverFortyPercentThenSnapWithinThirty) {
    auto* panel = new ui::FrameWidget;
    ui::InterfaceRoot()->AddChild(panel);
    panel->X = 100;
    // GlideWidgetTo takes no widget: it moves the current one, so this call is paired with
    // RestoreCurrentWidget at the end.
    ui::SetCurrentWidget(panel);
    ui::GlideWidgetTo(0, 0);
    EXPECT_FLOAT_EQ(panel->X, 60);  // 40 pixels of the 100
    ui::GlideWidgetTo(0, 0);
    EXPECT_FLOAT_EQ(panel->X, 36);
    ui::GlideWidgetTo(0, 0);
    // The distance is tested before the step: from 36 it still glides to 21.6, and only the next
    // call, starting within 30, snaps to 0.
    EXPECT_FLOAT_EQ(panel->X, 21.6f);
    ui::GlideWidgetTo(0, 0);
    EXPECT_FLOAT_EQ(panel->X, 0) << "within 30 pixels: snapped";
    ui::RestoreCurrentWidget();
}

TEST_F(DockCallbacks, MovingAWidgetIntoADockReplacesItsNamesake) {
    BaseWidget* docks = new ui::BaseWidget;
    ui::AddTopLevelWidget(docks);
    ui::DockRoot() = docks;
    auto* frame = new ui::FrameWidget;
    frame->Name = "RIGHT_DOCK";
    docks->AddChild(frame);
    auto* old = new ui::FrameWidget;
    old->Name = "Layers";
    frame->AddChild(old);
    auto* panel = new ui::FrameWidget;
    panel->Name = "Layers";
    ui::InterfaceRoot()->AddChild(panel);

    // An unknown dock name leaves the panel under its old parent.
    ui::MoveWidgetToDock(panel, "NO_SUCH_DOCK", true);
    EXPECT_EQ(panel->GetParentWidget(), ui::InterfaceRoot());
    ui::MoveWidgetToDock(panel, "RIGHT_DOCK", true);
    EXPECT_EQ(panel->GetParentWidget(), frame);
    // The replaced namesake is only marked dead, so it can still be read here.
    EXPECT_TRUE(old->Dead);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(frame->Children.back(), panel);
    EXPECT_EQ(frame->Text, "Layers");
}

}  // namespace

#include "app/services/language.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/kit/localized_text.h"

namespace {

// Ok without a row keeps the language shown and writes it to "text.xml", so a
// restart does not ask again; the box leaves no complaint in the log, and it
// waits while another dialog is open.
TEST_F(Choosers, TheLanguageBoxIsOfferedOnlyWhileTheLanguageFileIsMissingOncePerRunAndAfterOpenDialogs) {
    // The fixture's loop expects a pop-up named "PopupChoice", which the language box is not.
    ui::GetDialogPlatform() = saved_;
    testing_support::ModalAnswers answers({1});
    ui::TextFileMissing() = false;
    ui::ChooseLanguageAtStart();
    EXPECT_TRUE(answers.asked.empty());
    // A program folder with two interface languages.
    const std::string program = testing_support::MakeTempDir("quil_lang_");
    const std::string english = "<ClassArray.TextItem/>\n";
    testing_support::PutFile(program, "Languages/English.xml", english);
    testing_support::PutFile(program, "Languages/Deutsch.xml", "<ClassArray.TextItem/>");
    const std::string savedFolder = comms::cIO::GetProgramFolder().text;
    comms::cIO::DefaultSource()->SetFolder(program.c_str());
    app::ResetLanguageList();
    ASSERT_EQ(app::GetLanguageCount(), 2);
    comms::cStr chosen = comms::cIO::FullPath("text.xml");
    comms::cIO::MapToWriteFolder(chosen);
    chosen.ToForwardSlashes();
    // Removed beforehand, so that the text read back later can only come from this run.
    std::remove(chosen.text);
    std::vector<std::string> logged;
    // A listener without captures reaches the local list through this static pointer, so it has to
    // be unset before the list goes out of scope.
    static std::vector<std::string>* lines = nullptr;
    lines = &logged;
    comms::SetLogListener([](const char* entry) { lines->push_back(entry); });
    ui::TextFileMissing() = true;
    // One dialog at a time: while another is open (an import question of the
    // start, say) the offer waits for it.
    ui::Dialog().DialogOpen = true;
    ui::ChooseLanguageAtStart();
    EXPECT_TRUE(answers.asked.empty());
    // Waiting does not use up the offer: the flag stays set and the next call asks.
    EXPECT_TRUE(ui::TextFileMissing());
    ui::Dialog().DialogOpen = false;
    ui::ChooseLanguageAtStart();
    comms::SetLogListener(nullptr);
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_FALSE(ui::TextFileMissing());
    EXPECT_EQ(testing_support::ReadFile(chosen.text), english);
    for (const std::string& l : logged) EXPECT_EQ(l.find("Remove from parent failed"), std::string::npos) << l;
    // With the flag raised again, only the once-per-run rule can hold back a second question.
    ui::TextFileMissing() = true;
    ui::ChooseLanguageAtStart();
    EXPECT_EQ(answers.asked.size(), 1u) << "once per run";
    comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
    app::ResetLanguageList();
    std::remove(chosen.text);
    testing_support::RemoveTree(program);
}

}  // namespace
