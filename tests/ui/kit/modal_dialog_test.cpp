#include "ui/kit/modal_dialog.h"

#include <gtest/gtest.h>

#include "ui/kit/text_widgets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "tests/support/interface_font.h"
#include "tests/ui/kit_fixture.h"
#include "ui/options/option_values.h"
#include "comms/core/winmain.h"
#include "comms/render/render.h"
#include "comms/widgets/widget_hooks.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/menus.h"
#include "ui/options/draw2d.h"
#include "ui/kit/widget_tree.h"

namespace {

using ui::BaseWidget;

// What the fake nested loop does on its first turn.
std::function<void()> g_onLoop;
int g_loops = 0, g_frameEnds = 0, g_frameBegins = 0;
// The key event the kit is handling.
int& g_key = ui::Input().CurrentKey;

bool g_returnOnce = false;  // the first turn ends as if the record changed

void FakeLoop(bool (*check)()) {
    ++g_loops;
    if (g_returnOnce) {
        g_returnOnce = false;
        if (g_onLoop) {
            auto f = g_onLoop;
            g_onLoop = nullptr;
            f();
        }
        return;
    }
    for (int turn = 0; turn < 100; ++turn) {
        if (check()) return;
        if (turn == 0 && g_onLoop) {
            auto f = g_onLoop;
            g_onLoop = nullptr;
            f();
        }
    }
    ADD_FAILURE() << "loop never ended";
}

BaseWidget* Button(int i) {
    BaseWidget* f = ui::Dialog().CurrentDialogFrame;
    return f ? f->FindChild("$DialogButton#" + std::to_string(i), false) : nullptr;
}

class ModalDialog : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ui::GetDialogPlatform();
        auto& p = ui::GetDialogPlatform();
        p.runModalLoop = FakeLoop;
        // A viewport of 1000 x 800, and a frame in progress.
        savedWidgetHooks_ = comms::widget_hooks::Get();
        comms::widget_hooks::Get().getViewportRect = [](comms::cBounds2& r) { r = comms::cBounds2(0, 0, 1000, 800); };
        comms::cRender::SetInFrame(true);
        ui::Input() = ui::InputState{};
        g_loops = g_frameEnds = g_frameBegins = 0;
        ui::InitDialogButtonSets();
    }
    void TearDown() override {
        g_key = 0;
        ui::GetDialogPlatform() = saved_;
        comms::widget_hooks::Get() = savedWidgetHooks_;
        comms::cRender::SetInFrame(false);
        ui::Dialog() = ui::DialogState{};
        ui::ClearTopLevelWidgets();
    }
    ui::DialogPlatform saved_{};
    comms::widget_hooks::Table savedWidgetHooks_;
    // Every character 8 pixels wide; the frames the dialogs end and begin counted.
    struct CountingFont : testing_support::InterfaceFont {
        CountingFont() : InterfaceFont(8) {}
        void BeginFrame() override { ++g_frameBegins; }
        void EndFrame() override { ++g_frameEnds; }
    } font;
};

// The menu whose item opened the dialog and the hint of the widget that was
// under the pointer give way to it; a drop-down torn off into a panel stays.
TEST_F(ModalDialog, OpenMenusAndTheHintUnderThePointerGiveWayToTheDialog) {
    auto* bar = new BaseWidget;
    bar->Width = 300, bar->Height = 20, bar->State |= ui::kStateVisible;
    ui::AddTopLevelWidget(bar);
    auto* file = new ui::TextMenu(3, 0, "FILE");
    auto* torn = new ui::TextMenu(3, 0, "TORN");
    for (ui::TextMenu* m : {torn, file}) {
        bar->AddChild(m);
        m->AddTextItem("#Item", "");
        m->Open(ui::TextMenu::kOpenByClick);
        torn->DropDown->Flags |= ui::kFlagExpanded;
    }
    ASSERT_TRUE(torn->IsOpen());
    ASSERT_TRUE(file->IsOpen());
    ui::MenuBarOpen() = true;
    ui::Input().MouseX = 900, ui::Input().MouseY = 700;  // over no widget
    ui::Input().Hint = "Import a model and paint it.";
    bool seen = false;
    g_onLoop = [&] {
        seen = true;
        EXPECT_FALSE(file->IsOpen());
        EXPECT_TRUE(torn->IsOpen());
        EXPECT_FALSE(ui::MenuBarOpen());
        EXPECT_EQ(ui::Input().Hint, "");
        Button(1)->SendEvent(ui::kEventLeftDown);
    };
    EXPECT_EQ(ui::ShowModalDialog("Question", "#Title", ui::DialogButtonsOk, 0), 1);
    EXPECT_TRUE(seen);
}

// The engine builds paths with backslashes; the box shows them as this system
// writes them, with "/"; the key the caller asked with stays as it was.
TEST_F(ModalDialog, PathsInTheTextAreShownWithSlashes) {
    std::string shown, key;
    g_onLoop = [&] {
        BaseWidget* f = ui::Dialog().CurrentDialogFrame;
        ASSERT_TRUE(f);
        auto* text = static_cast<ui::TextWidget*>(f->FindChild("DialogText", true));
        ASSERT_TRUE(text);
        shown = text->Text;
        key = ui::Dialog().OpenDialogText;
        Button(1)->SendEvent(ui::kEventLeftDown);
    };
    EXPECT_EQ(ui::ShowModalDialog("#The file could not be opened: /home/ann\\models\\head.obj", "#Title",
                                  ui::DialogButtonsOk, 0),
              1);
    EXPECT_EQ(shown, "The file could not be opened: /home/ann/models/head.obj");
    EXPECT_EQ(key, "#The file could not be opened: /home/ann\\models\\head.obj");
}

TEST_F(ModalDialog, PressedButtonGivesItsPosition) {
    struct Case {
        const ui::DialogButtonSet* set;
        int press;
    };
    const Case cases[] = {{&ui::DialogButtonsYesNo, 1},
                          {&ui::DialogButtonsYesNo, 2},
                          {&ui::DialogButtonsSaveContinueCancel, 3},
                          {&ui::DialogButtonsOptions, 5}};
    for (const Case& c : cases) {
        g_onLoop = [&] { ASSERT_TRUE(Button(c.press)) << c.press; Button(c.press)->SendEvent(ui::kEventLeftDown); };
        EXPECT_EQ(ui::ShowModalDialog("Question", "#Title", *c.set, 0), c.press);
        EXPECT_EQ(ui::Dialog().LastDialogResult, c.press);
        EXPECT_FALSE(ui::Dialog().DialogOpen);
        EXPECT_EQ(ui::Dialog().DialogResult, 0);
        ui::GlobalProcessWidgets();
        EXPECT_TRUE(ui::TopLevelWidgets().empty());  // the frame was swept
    }
    EXPECT_EQ(g_frameEnds, 4);
    EXPECT_EQ(g_frameBegins, 4);
    EXPECT_EQ(g_loops, 8);  // the dialog's loop and the two closing frames
}

TEST_F(ModalDialog, EnterPressesTheFirstAndEscapeTheLast) {
    g_onLoop = [] {
        g_key = 27;
        for (int i = 1; i <= 3 && Button(i); ++i) Button(i)->SendEvent(ui::kEventKeyDown);
    };
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsSaveExitCancel, 2), 3);
    g_onLoop = [] {
        g_key = 13;
        for (int i = 1; i <= 3 && Button(i); ++i) Button(i)->SendEvent(ui::kEventKeyDown);
    };
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsSaveExitCancel, 2), 1);

    // Shortcuts off, or the Escape that opened the dialog: the keys press
    // nothing; a press closes the dialog, a value forced by the script
    // interface replacing its result.
    for (int kind : {ui::kDialogNoShortcuts, 0}) {
        g_key = kind == 0 ? 27 : 0;  // the Escape seen while the dialog is built
        g_onLoop = [kind] {
            g_key = kind == 0 ? 27 : 13;
            for (int i = 1; i <= 2; ++i) EXPECT_FALSE(Button(i)->SendEvent(ui::kEventKeyDown));
            if (kind == 0) {
                g_key = 13;
                EXPECT_TRUE(Button(1)->SendEvent(ui::kEventKeyDown));  // Enter still works
            } else {
                ui::Dialog().ForcedDialogResult = 2;
                EXPECT_TRUE(Button(1)->SendEvent(ui::kEventLeftDown));
            }
        };
        EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsOkCancel, kind), kind == 0 ? 1 : 2);
        ui::Dialog().ForcedDialogResult = -1;
    }
}

TEST_F(ModalDialog, ForcedValueWaitsForAPress) {
    // Forced without a press: the dialog stays open (the fake loop gives up
    // after its turns); the pending value of a command then presses.
    static int turns;
    turns = 0;
    g_onLoop = [] { ui::Dialog().ForcedDialogResult = 3; };
    auto loop = [](bool (*check)()) {
        for (int i = 0; i < 20; ++i) {
            if (check()) return;
            if (i == 0 && g_onLoop) {
                auto f = g_onLoop;
                g_onLoop = nullptr;
                f();
            }
            ++turns;
            if (i == 10) ui::Dialog().PendingDialogResult = 1;
        }
    };
    ui::GetDialogPlatform().runModalLoop = loop;
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsSaveContinueCancel, 0), 3);
    EXPECT_GE(turns, 10);
    ui::Dialog().ForcedDialogResult = -1;
}

TEST_F(ModalDialog, AValueForcedWhileTheDialogIsRebuiltEndsIt) {
    // The first turn ends as if the record had changed, with a value forced
    // from outside: the rebuilt dialog ends with it. Should it stay open, a
    // command presses the first button a few turns later.
    static int calls;
    calls = 0;
    auto loop = [](bool (*check)()) {
        if (++calls == 1) {
            ui::Dialog().ForcedDialogResult = 2;
            return;
        }
        for (int i = 0; i < 20; ++i) {
            if (check()) return;
            if (i == 5) ui::Dialog().PendingDialogResult = 1;
        }
    };
    ui::GetDialogPlatform().runModalLoop = loop;
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsSaveContinueCancel, 0), 2);
    EXPECT_EQ(calls, 2);  // the rebuilt dialog waited for no further cycle (the second call is the closing one)
    ui::Dialog().ForcedDialogResult = -1;
}

// A quit message that the nested loop took (and posted again for the main
// loop) ends the dialog without an answer: every further turn would take it
// again at once and the dialog would be built anew without end.
TEST_F(ModalDialog, AQuitTakenByTheLoopEndsTheDialog) {
    static int turns;
    turns = 0;
    ui::GetDialogPlatform().passQuitOn = nullptr;
    ui::GetDialogPlatform().runModalLoop = [](bool (*)()) {
        if (++turns > 50) {
            ui::Dialog().DialogResult = 99;  // the test's own way out
            return;
        }
        comms::cWinMain_NoteQuitTaken();
    };
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsYesNo, 0), 0);
    EXPECT_LE(turns, 2);  // the waiting turn and the closing frames
    comms::cWinMain_Reset();
}

TEST_F(ModalDialog, NestedDialogLeavesTheOuterStateInPlace) {
    struct Rec : BaseClass {
    } outerRecord;
    static BaseWidget* outerFrame;
    static void (*outerCallback)(int);
    static int outerHash;
    static bool checked;
    checked = false;
    outerCallback = [](int) {};
    g_onLoop = [] {
        ui::DialogState& d = ui::Dialog();
        outerFrame = d.CurrentDialogFrame;
        outerHash = d.DialogRecordHash;
        g_onLoop = [] { Button(2)->SendEvent(ui::kEventLeftDown); };
        EXPECT_EQ(ui::ShowModalDialog("Inner", "", ui::DialogButtonsYesNo, 0, nullptr, nullptr, [](int) {}), 2);
        EXPECT_EQ(d.CurrentDialogFrame, outerFrame);
        EXPECT_EQ(d.DialogCycleCallback, outerCallback);
        EXPECT_EQ(d.DialogRecordHash, outerHash);
        EXPECT_NE(d.DialogRecord, nullptr);
        EXPECT_EQ(d.OpenDialogText, "Outer");
        EXPECT_TRUE(d.DialogOpen);
        EXPECT_EQ(d.DialogResult, 0);
        checked = true;
        Button(1)->SendEvent(ui::kEventLeftDown);
    };
    EXPECT_EQ(ui::ShowModalDialog("Outer", "", ui::DialogButtonsOkCancel, 0, &outerRecord, nullptr, outerCallback),
              1);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(ui::Dialog().DialogOpen);
    EXPECT_EQ(ui::Dialog().DialogRecord, nullptr);
    EXPECT_EQ(ui::Dialog().CurrentDialogFrame, nullptr);
}

TEST_F(ModalDialog, ADialogOpenedByAPressOverTheViewTakesTheInputAndTheNewestIsOnTop) {
    // A press over the view (a tool's question) opens the dialog.
    BaseWidget view;
    view.ScreenX = view.ScreenY = 0, view.Width = 1000, view.Height = 800;
    ui::CentralDockSpace() = &view;
    ui::Input().ViewPress = true;
    ui::Input().MouseX = 500, ui::Input().MouseY = 400;
    static BaseWidget *outer, *inner, *top;
    static long outerAt, innerAt;  // their places in the drawing order
    outer = inner = top = nullptr;
    g_onLoop = [] {
        outer = ui::Dialog().CurrentDialogFrame;
        // A second dialog from inside the first (an error of the import, say).
        g_onLoop = [] {
            inner = ui::Dialog().CurrentDialogFrame;
            top = ui::FindModalTopWidget();
            const auto& list = ui::TopLevelWidgets();
            outerAt = std::find(list.begin(), list.end(), outer) - list.begin();
            innerAt = std::find(list.begin(), list.end(), inner) - list.begin();
            Button(1)->SendEvent(ui::kEventLeftDown);
        };
        ui::ShowModalDialog("Error", "", ui::DialogButtonsOk, 0);
        Button(1)->SendEvent(ui::kEventLeftDown);
    };
    ui::ShowModalDialog("Question", "", ui::DialogButtonsOkCancel, 0);
    ui::CentralDockSpace() = nullptr;
    ASSERT_TRUE(outer && inner);
    EXPECT_NE(outer, inner);
    EXPECT_EQ(top, inner) << "input goes to the newest dialog";
    EXPECT_GT(innerAt, outerAt) << "and it is drawn over the older one";
}

TEST_F(ModalDialog, FrameGeometryButtonsAndPlacement) {
    BaseWidget* f = ui::BuildDialogFrame("Hello", "Cap", ui::DialogButtonsOkCancel, 1, nullptr, nullptr, 0,
                                         nullptr, 0, 525);
    // T = 525 - 8, I = 32, D = T + I + 16.
    EXPECT_FLOAT_EQ(f->Width, 565);
    // One line of text, 16 high: Hb = max(16 + 16, 56) = 56; Y = 56 + 16 + 16 + 8.
    EXPECT_FLOAT_EQ(f->Height, 96);
    EXPECT_FLOAT_EQ(f->X, float(int((1000 - 565) / 2)));
    EXPECT_FLOAT_EQ(f->Y, float(int((800 - 96) / 2)));
    BaseWidget* ok = f->FindChild("$DialogButton#1", false);
    BaseWidget* cancel = f->FindChild("$DialogButton#2", false);
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->AuxText, "Ok");
    ASSERT_EQ(ok->GetWidgetTypeId(), ui::kTypeFrameWidget);
    EXPECT_EQ(static_cast<ui::FrameWidget*>(ok)->Text, "Ok");
    EXPECT_EQ(static_cast<ui::FrameWidget*>(ok)->FrameTexture, -10);
    BaseWidget* text = f->FindChild("DialogText", true);
    ASSERT_TRUE(text && text->GetWidgetTypeId() == ui::kTypeTextWidget);
    EXPECT_EQ(static_cast<ui::TextWidget*>(text)->Text, "Hello");
    // B = 64 for both: x = (2i + 1) * D / n / 2 - 32.
    EXPECT_FLOAT_EQ(ok->Width, 64);
    EXPECT_FLOAT_EQ(ok->X, float(565 / 2 / 2 - 32));
    EXPECT_FLOAT_EQ(cancel->X, float(3 * 565 / 2 / 2 - 32));
    EXPECT_FLOAT_EQ(ok->Y, 56 + 16);
    BaseWidget* caption = f->FindChild("DialogCaption", false);
    ASSERT_TRUE(caption);
    EXPECT_FLOAT_EQ(caption->Y, -18);
    EXPECT_TRUE(f->FindChild("DialogIcon", false));
    delete f;

    // A long text without a record (40 lines of 16 pixels): a scroller (not
    // built yet) and 20 pixels wider; the body height shrinks by the excess
    // over 450.
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "x\n";
    f = ui::BuildDialogFrame(lines, "", ui::DialogButtonsOk, 0, nullptr, nullptr, 0, nullptr, 0, 525);
    EXPECT_FLOAT_EQ(f->Width, 525 - 8 + 16 + 20);
    BaseWidget* body = f->FindChild("DialogBody", false);
    EXPECT_FLOAT_EQ(body->Height, 616 + 8 - 166);
    EXPECT_FLOAT_EQ(body->MarginRight, 3);
    delete f;
}

TEST_F(ModalDialog, TallDialogIsCutToTheViewport) {
    auto* extra = new BaseWidget;
    extra->Width = 300;
    extra->Height = 900;
    BaseWidget* f = ui::BuildDialogFrame("Text", "", ui::DialogButtonsOk, 0, nullptr, extra, 0, nullptr, 0, 525);
    // Y is cut to viewport height - 200, then the button row is added.
    EXPECT_FLOAT_EQ(f->Height, 600 + 24);
    EXPECT_FLOAT_EQ(f->Width, 517 + 16 + 20);
    EXPECT_FLOAT_EQ(extra->X, 112);  // centred in the body before the widening
    extra->RemoveFromParent();
    delete extra;
    delete f;
}

TEST_F(ModalDialog, RebuiltDialogKeepsItsPlaceAndTheCallersWidget) {
    // The first cycle ends without a result (the record changed): the dialog
    // is built again where the user moved it, with the caller's widget; a
    // command then presses through the pending value.
    auto* extra = new BaseWidget;
    extra->Width = 100;
    extra->Height = 10;
    static int cycles;
    static BaseWidget* first;
    static float movedX;
    static BaseWidget* extraP;
    extraP = extra;
    cycles = 0;
    g_returnOnce = true;
    g_onLoop = [] {
        first = ui::Dialog().CurrentDialogFrame;
        first->X += 50;
        movedX = first->X;
        g_onLoop = [] {
            EXPECT_NE(ui::Dialog().CurrentDialogFrame, first);
            EXPECT_FLOAT_EQ(ui::Dialog().CurrentDialogFrame->X, movedX);
            EXPECT_EQ(extraP->GetParentWidget(), ui::Dialog().CurrentDialogFrame->FindChild("DialogBody", false));
            ui::Dialog().PendingDialogResult = 1;
        };
    };
    EXPECT_EQ(ui::ShowModalDialog("Text", "", ui::DialogButtonsOkCancel, 0, nullptr, extra,
                                  [](int) { ++cycles; }),
              1);
    EXPECT_GT(cycles, 0);
    EXPECT_EQ(extra->GetParentWidget(), nullptr);
    ui::GlobalProcessWidgets();
    EXPECT_TRUE(ui::TopLevelWidgets().empty());
    delete extra;  // still the caller's
}

TEST_F(ModalDialog, ModelessDialogReportsAndClosesOnMinusTwo) {
    static int pressed;
    pressed = 0;
    int* result = ui::ShowModelessDialog("Step", "", nullptr, nullptr, [](int v) { pressed = v; }, 0);
    ASSERT_EQ(ui::TopLevelWidgets().size(), 1u);
    BaseWidget* f = ui::TopLevelWidgets()[0];
    EXPECT_FLOAT_EQ(f->Y, 85);
    EXPECT_EQ(*result, 0);
    f->FindChild("$DialogButton#2", false)->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(*result, 2);
    ui::GlobalProcessWidgets();
    EXPECT_TRUE(ui::TopLevelWidgets().empty());

    result = ui::ShowModelessDialog("Step", "", nullptr, nullptr, nullptr, 0);
    *result = -2;
    ui::LayoutAndDrawWidgets();
    EXPECT_EQ(*result, 0);
    ui::GlobalProcessWidgets();
    EXPECT_TRUE(ui::TopLevelWidgets().empty());
}

// The dialog over the kit's window (800 x 600) and its input.
class ModalDialogOverWindow : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        savedHooks_ = comms::widget_hooks::Get();
        ui::InitDialogButtonSets();
    }
    void TearDown() override {
        comms::widget_hooks::Get() = savedHooks_;
        ui::Dialog() = ui::DialogState{};
        KitFixture::TearDown();
    }
    comms::widget_hooks::Table savedHooks_;
    testing_support::InterfaceFont font{8};
};

TEST_F(ModalDialogOverWindow, TheCaptionBarDragsTheDialogInTheCaptionColours) {
    comms::widget_hooks::Get().getViewportRect = [](comms::cBounds2& r) { r = comms::cBounds2(0, 0, 1000, 800); };
    const uint32_t back = ui::opt::HeadersColor1, text = ui::opt::HeadersFontColor1;
    ui::opt::HeadersColor1 = 0xFF123456u;
    ui::opt::HeadersFontColor1 = 0xFF654321u;
    BaseWidget* f = ui::BuildDialogFrame("Hello", "Cap", ui::DialogButtonsOk, 0, nullptr, nullptr, 0, nullptr, 0,
                                         525);
    ui::opt::HeadersColor1 = back;
    ui::opt::HeadersFontColor1 = text;
    auto* caption = static_cast<ui::FrameWidget*>(f->FindChild("DialogCaption", false));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->Colour, 0xFF123456u);
    EXPECT_EQ(caption->TextColour, 0xFF654321u);
    f->Flags |= ui::kFlagModal;
    ui::AddTopLevelWidget(f);
    DrawFrame();
    const float x0 = f->ScreenX, y0 = f->ScreenY;
    const float px = caption->ScreenX + 100, py = caption->ScreenY + 9;
    PressAt(px, py);
    EXPECT_EQ(ui::DraggedWidget(), f);
    MoveTo(px + 40, py + 30);
    MoveTo(px + 60, py + 50);
    Release();
    DrawFrame();
    EXPECT_FLOAT_EQ(f->ScreenX, x0 + 60);
    EXPECT_FLOAT_EQ(f->ScreenY, y0 + 50);
}

TEST_F(ModalDialogOverWindow, TheDialogIsKeptInsideTheWindow) {
    // A view reaching past the window's 800 x 600: the centred dialog would
    // end beyond the window's right and bottom edges.
    comms::widget_hooks::Get().getViewportRect = [](comms::cBounds2& r) { r = comms::cBounds2(0, 0, 1600, 1200); };
    BaseWidget* f = ui::BuildDialogFrame("Hello", "", ui::DialogButtonsOk, 0, nullptr, nullptr, 0, nullptr, 0, 525);
    // D = 525 - 8 + 16 = 533, Y = 56 + 16 + 24 = 96.
    ASSERT_FLOAT_EQ(f->Width, 533);
    ASSERT_FLOAT_EQ(f->Height, 96);
    EXPECT_FLOAT_EQ(f->X, 800 - 533 - 10);
    EXPECT_FLOAT_EQ(f->Y, 600 - 96 - 10);
    delete f;
}

}  // namespace
