/*
 * Runs the widget kit the way a frame step and the modal dialogs use it: roots are created,
 * resized and dragged, then two dialogs are answered by a scripted loop. The loop replaces the
 * platform's modal loop and talks to the test through two globals, the button to press and the
 * text last seen.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/file_commands/exit_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"

namespace {

int g_pressButton = 0;
std::string g_openText;  // the text key of the dialog last shown

// Gives up after ten turns, so a dialog that never closes fails the test instead of hanging it.
// The text is copied while the frame is open.
void PressingLoop(bool (*check)()) {
    for (int turn = 0; turn < 10 && !check(); ++turn) {
        ui::BaseWidget* f = ui::Dialog().CurrentDialogFrame;
        if (f) g_openText = ui::Dialog().OpenDialogText;
        if (f && g_pressButton) {
            if (ui::BaseWidget* b = f->FindChild("$DialogButton#" + std::to_string(g_pressButton), false))
                b->SendEvent(ui::kEventLeftDown);
        }
    }
}

TEST(WidgetKit, TheKitAnswersTheFrameAndTheDialogs) {
    const ui::DialogPlatform savedPlatform = ui::GetDialogPlatform();

    // What the frame step asks of the kit: the roots, the interface rectangle
    // and the drag.
    const float rect[4] = {0, 0, 1e8f, 1e8f};
    ui::CreateWidgetRoots(rect);
    const float client[4] = {0, 10, 640, 480};
    ui::SetInterfaceRootRect(client);
    EXPECT_FLOAT_EQ(ui::InterfaceRoot()->Width, 640);
    EXPECT_EQ(ui::DraggedWidget(), nullptr);
    ui::DraggedWidget() = ui::InterfaceRoot();
    EXPECT_NE(ui::DraggedWidget(), nullptr);
    // The drag still points at the interface root, so it is reset before the roots are cleared.
    ui::ResetWidgetTargets();
    ui::ClearTopLevelWidgets();

    auto& p = ui::GetDialogPlatform();
    p.runModalLoop = PressingLoop;
    const char* keys[] = {"#Yes", "#No"};
    g_pressButton = 2;
    EXPECT_EQ(ui::ShowModalDialogKeys("QUESTION", " ", keys, 2, 0, nullptr, nullptr, nullptr, -1), 2);
    EXPECT_EQ(g_openText, "QUESTION");  // the first key is the text
    g_pressButton = 1;
    EXPECT_EQ(ui::AskSaveOnExit("WANT_TO_SAVE", "EXIT_PROGRAM"), 1);
    EXPECT_EQ(g_openText, "WANT_TO_SAVE");
    ui::GlobalProcessWidgets();
    EXPECT_TRUE(ui::TopLevelWidgets().empty());

    ui::GetDialogPlatform() = savedPlatform;
    ui::Dialog() = ui::DialogState{};
}

}  // namespace
