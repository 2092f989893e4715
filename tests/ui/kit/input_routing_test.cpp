#include "ui/kit/input_routing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/startup/app_flags.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "io/exchange/mesh_codec_lists.h"
#include "paint/tools/tool_registry.h"
#include "tests/comms/core/window_fixture.h"
#include "ui/kit/input_bridge.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/hot_keys.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/support/interface_font.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "tests/support/widget_lambdas.h"

namespace {

using ui::BaseWidget;

float g_px = 0, g_py = 0;
uint32_t g_now = 50000;

BaseWidget* Make(BaseWidget* parent, const char* name, float x, float y, float w, float h) {
    auto* b = new BaseWidget;
    b->Name = name;
    b->State |= ui::kStateVisible;
    if (parent)
        parent->AddChild(b);
    else
        ui::AddTopLevelWidget(b);
    b->ScreenX = x;  // screen positions as the layout would leave them
    b->ScreenY = y;
    b->Width = w;
    b->Height = h;
    return b;
}

std::vector<std::string> Names(const std::vector<BaseWidget*>& list) {
    std::vector<std::string> n;
    for (auto* w : list) n.push_back(w->Name);
    return n;
}

class InputRouting : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        Current() = this;
        savedInputs_ = ui::GetBridgeInputs();
        savedTicks_ = ui::g_widgetTicks;
        ui::GetBridgeInputs().pointerInClient = [](float* x, float* y, float* w, float* h) {
            *x = g_px;
            *y = g_py;
            *w = 1000;
            *h = 800;
            return true;
        };
        ui::g_widgetTicks = [] { return g_now; };
        ui::Input() = ui::InputState{};
        g_px = g_py = 0;
        g_now = 50000;
    }
    void TearDown() override {
        ui::GetBridgeInputs() = savedInputs_;
        ui::g_widgetTicks = savedTicks_;
        ui::Input() = ui::InputState{};
        ui::Dialog() = ui::DialogState{};
        ui::DockRoot() = nullptr;
        app::Flags().quitRequest = false;
        ui::opt::ShowHints = true;
        ui::ClearTopLevelWidgets();
        WindowFixture::TearDown();
    }
    // The left mouse button as the engine polls it.
    static void LeftButton(bool down) {
        Current()->devices.Press(win32::VK_LBUTTON, down);
        Current()->Frame(0.01);
    }
    static InputRouting*& Current() {
        static InputRouting* current = nullptr;
        return current;
    }
    static bool Send(int message, uint32_t param = 0) { return ui::HandleWidgetInput(message, param); }
    static void MoveTo(float x, float y) {
        g_px = x;
        g_py = y;
        Send(ui::kEventMouseMove);
    }

    ui::BridgeInputs savedInputs_{};
    uint32_t (*savedTicks_)() = nullptr;
};

TEST_F(InputRouting, HitTestStacksTopMostLastAndSkipsHiddenAndClipped) {
    BaseWidget* a = Make(nullptr, "A", 0, 0, 200, 200);
    Make(a, "A1", 10, 10, 100, 100);
    BaseWidget* hidden = Make(a, "Hidden", 10, 10, 100, 100);
    hidden->State &= uint8_t(~ui::kStateVisible);
    Make(hidden, "UnderHidden", 10, 10, 100, 100);
    BaseWidget* clip = Make(a, "Clip", 150, 150, 40, 40);
    clip->State |= ui::kStateClips;
    Make(clip, "ClippedOut", 30, 30, 10, 10);  // outside its clipping parent
    BaseWidget* outside = Make(clip, "DrawnOutside", 30, 30, 10, 10);
    outside->State2 |= ui::kState2OutsideClip;
    BaseWidget* popup = Make(a, "Popup", 0, 0, 60, 60);  // an earlier tree's pop-up
    popup->Flags |= ui::kFlagPopupLayer;
    Make(nullptr, "B", 15, 15, 30, 30);  // a later top-level tree
    Make(nullptr, "Far", 500, 500, 10, 10);

    std::vector<BaseWidget*> list;
    ui::HitTestWidgets(20, 20, list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "A1", "B", "Popup"}));
    EXPECT_EQ(list.back()->HitOrder, 10000000 + 10000 + 3);

    ui::HitTestWidgets(32, 32, list);  // outside "Clip": only the child drawn outside clipping
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "A1", "DrawnOutside", "B", "Popup"}));

    // A captured widget is hit wherever the pointer is.
    ui::TopLevelWidgets().back()->State |= ui::kStateCaptured;
    ui::HitTestWidgets(900, 900, list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Far"}));
}

TEST_F(InputRouting, HoverFollowsThePointerAndOpaqueWidgetsHideWhatIsBelow) {
    BaseWidget* a = Make(nullptr, "A", 0, 0, 100, 100);
    BaseWidget* b = Make(nullptr, "B", 200, 0, 100, 100);
    BaseWidget* over = Make(nullptr, "Over", 250, 0, 50, 50);
    over->State |= ui::kStateOpaque;
    MoveTo(10, 10);
    EXPECT_TRUE(a->IsHovered());
    EXPECT_FALSE(b->IsHovered());
    EXPECT_EQ(a->HoverTime, g_now);
    EXPECT_EQ(b->LeaveTime, g_now);
    EXPECT_TRUE(ui::HasHoveredDescendant(a));

    g_now += 100;
    MoveTo(210, 60);  // enter B, leave A
    EXPECT_FALSE(a->IsHovered());
    EXPECT_EQ(a->LeaveTime, g_now);
    EXPECT_TRUE(b->IsHovered());
    EXPECT_EQ(b->HoverTime, g_now);
    EXPECT_EQ(ui::Input().PrevMouseX, 10);
    EXPECT_EQ(ui::Input().MouseX, 210);

    MoveTo(260, 10);  // the opaque widget takes the hover from B
    EXPECT_TRUE(over->IsHovered());
    EXPECT_FALSE(b->IsHovered());
    EXPECT_EQ(b->HoverTime, g_now - 10000);
}

TEST_F(InputRouting, PressAndReleaseReachOnlyThePressedWidgetUnderThePointer) {
    std::vector<std::string> log;
    BaseWidget* a = Make(nullptr, "A", 0, 0, 100, 100);
    BaseWidget* b = Make(nullptr, "B", 200, 0, 100, 100);
    for (BaseWidget* w : {a, b}) {
        w->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([&log, w] { log.push_back(w->Name + " down"); return true; }));
        w->SetCallback(ui::kEventLeftUp, testing_support::OnEvent([&log, w] { log.push_back(w->Name + " up"); return true; }));
    }
    g_px = 10, g_py = 10, LeftButton(true);
    EXPECT_TRUE(Send(ui::kEventLeftDown));
    EXPECT_TRUE(a->State & ui::kStatePressed);
    EXPECT_TRUE(ui::Input().ViewPress);  // the bridge clears it for a handled press
    MoveTo(210, 10);
    LeftButton(false);
    EXPECT_FALSE(Send(ui::kEventLeftUp));  // B was never pressed, A is not under the pointer
    EXPECT_FALSE(ui::Input().ViewPress);

    LeftButton(true);
    EXPECT_TRUE(Send(ui::kEventLeftDown));
    LeftButton(false);
    EXPECT_TRUE(Send(ui::kEventLeftUp));
    EXPECT_EQ(log, (std::vector<std::string>{"A down", "B down", "B up"}));

    // A press on no widget goes to the hot keys (none yet), then to the view.
    g_px = 600, LeftButton(true);
    EXPECT_FALSE(Send(ui::kEventLeftDown));
    EXPECT_TRUE(ui::Input().ViewPress);

    // The swallowed release and the application's claim on releases.
    ui::Input().SwallowNextLeftUp = true;
    EXPECT_TRUE(Send(ui::kEventLeftUp));
    EXPECT_FALSE(ui::Input().SwallowNextLeftUp);
    EXPECT_EQ(log.size(), 3u);
}

// A tool that logs the keys it is offered while a test listens and takes "F".
std::vector<std::string>*& ToolLog() {
    static std::vector<std::string>* log = nullptr;
    return log;
}
class KeyTool : public paint::BasicTool {
public:
    bool OnShortcutKey(int key) override {
        if (!ToolLog()) return false;
        ToolLog()->push_back("tool " + std::to_string(key));
        return key == 70;
    }
};

TEST_F(InputRouting, WheelAndKeysFollowTheirOrder) {
    static KeyTool tool;
    paint::RegisterTool(&tool, "ROUTING_KEY_TEST_TOOL");

    std::vector<std::string> log;
    BaseWidget* a = Make(nullptr, "A", 0, 0, 100, 100);
    BaseWidget* b = Make(nullptr, "B", 200, 0, 100, 100);
    a->SetCallback(ui::kEventWheel, testing_support::OnEvent([&] {
        log.push_back("A wheel " + std::to_string(ui::Input().WheelStep));
        return true;
    }));
    for (BaseWidget* w : {a, b})
        w->SetCallback(ui::kEventKeyDown, testing_support::OnEvent([&log, w] { log.push_back(w->Name + " key"); return true; }));
    g_px = 500;
    Send(ui::kEventMouseMove);
    EXPECT_TRUE(Send(ui::kEventWheel, ui::kWheelDownParam));  // over nothing, still consumed
    EXPECT_EQ(ui::Input().WheelStep, -120);
    g_px = 10;
    Send(ui::kEventMouseMove);
    EXPECT_TRUE(Send(ui::kEventWheel, ui::kWheelUpParam));

    // Widgets: the active ones first, then all from the top down.
    EXPECT_TRUE(Send(ui::kEventKeyDown, 65));
    a->State |= ui::kStateActive;
    EXPECT_TRUE(Send(ui::kEventKeyDown, 65));
    EXPECT_EQ(ui::Input().CurrentKey, 65);
    // The hot keys (none yet), then the tools, come before every widget.
    ToolLog() = &log;
    EXPECT_TRUE(Send(ui::kEventKeyDown, 72));
    EXPECT_TRUE(Send(ui::kEventKeyDown, 70));
    EXPECT_EQ(log, (std::vector<std::string>{"A wheel 120", "B key", "A key", "tool 72", "A key", "tool 70"}));

    // An open pop-up of the main window keeps the hot keys out; the tools
    // and widgets still come.
    ui::MainWindowWidget() = a;
    Make(a, "Menu", 0, 0, 10, 10)->Flags |= ui::kFlagPopupLayer;
    log.clear();
    EXPECT_TRUE(Send(ui::kEventKeyDown, 72));
    EXPECT_EQ(log, (std::vector<std::string>{"tool 72", "A key"}));
    ui::MainWindowWidget() = nullptr;
    ToolLog() = nullptr;
}

TEST_F(InputRouting, ModalWidgetShutsOtherTreesOut) {
    int plainEvents = 0;
    BaseWidget* plain = Make(nullptr, "Plain", 0, 0, 500, 500);
    plain->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([&] { return ++plainEvents, true; }));
    plain->SetCallback(ui::kEventKeyDown, testing_support::OnEvent([&] { return ++plainEvents, true; }));
    BaseWidget* host = Make(nullptr, "Host", 0, 0, 1, 1);
    BaseWidget* modal = Make(host, "Modal", 100, 100, 50, 50);
    modal->Flags |= ui::kFlagModal;
    EXPECT_EQ(ui::FindModalTopWidget(), modal);
    EXPECT_EQ(ui::FindOpenPopupChild(nullptr), modal);

    MoveTo(10, 10);
    EXPECT_FALSE(plain->IsHovered());
    LeftButton(true);
    EXPECT_FALSE(Send(ui::kEventLeftDown));
    EXPECT_FALSE(Send(ui::kEventKeyDown, 65));
    EXPECT_EQ(plainEvents, 0);

    modal->State &= uint8_t(~ui::kStateVisible);
    EXPECT_EQ(ui::FindModalTopWidget(), nullptr);
    EXPECT_TRUE(Send(ui::kEventLeftDown));
    EXPECT_EQ(plainEvents, 1);
}

// A press beside a modal box is no press of the view and goes no further (a
// tool would act on the scene behind the box); with the box gone the same
// press is.
TEST_F(InputRouting, APressBesideAModalBoxIsNoPressOfTheView) {
    BaseWidget* host = Make(nullptr, "Host", 0, 0, 1, 1);
    BaseWidget* modal = Make(host, "Modal", 100, 100, 50, 50);
    modal->Flags |= ui::kFlagModal;
    ui::Dialog().DialogOpen = true;  // the box waits for its answer
    MoveTo(300, 300);
    LeftButton(true);
    // Taken with its release: nothing behind the box (the scene's tools)
    // is offered either.
    EXPECT_TRUE(Send(ui::kEventLeftDown));
    EXPECT_FALSE(ui::Input().ViewPress);
    LeftButton(false);
    EXPECT_TRUE(Send(ui::kEventLeftUp));

    modal->State &= uint8_t(~ui::kStateVisible);
    ui::Dialog().DialogOpen = false;
    LeftButton(true);
    Send(ui::kEventLeftDown);
    EXPECT_TRUE(ui::Input().ViewPress);
}

// The hint of an item of an open menu (a widget in the pop-up layer, however
// deep) goes to the strip; a tooltip beside the item would cover the menu.
TEST_F(InputRouting, HintsInThePopupLayerGoToTheStrip) {
    BaseWidget* host = Make(nullptr, "Host", 0, 0, 1, 1);
    ui::DockRoot() = host;  // a tree whose commands take hot keys
    BaseWidget* dropDown = Make(host, "DropDown", 100, 100, 200, 100);
    dropDown->Flags |= ui::kFlagPopupLayer;
    BaseWidget* row = Make(dropDown, "Row", 100, 120, 200, 20);
    BaseWidget* item = Make(row, "$OPEN_FILE", 100, 120, 200, 20);
    item->Hint = "Opens a scene";
    BaseWidget* button = Make(host, "$SAVE", 400, 0, 100, 100);
    button->Hint = "Saves the scene";
    MoveTo(150, 130);
    EXPECT_EQ(ui::Input().Hint, "Opens a scene\nDEF_HOTKEY");
    EXPECT_FALSE(ui::Input().TooltipMode);
    MoveTo(410, 10);
    EXPECT_TRUE(ui::Input().TooltipMode);
}

// A click that closes the window under a resting pointer: the sweep that
// destroys the window takes its hint away; a sweep of other widgets keeps it.
TEST_F(InputRouting, TheHintGoesWithItsWidget) {
    BaseWidget* window = Make(nullptr, "Window", 0, 0, 300, 300);
    BaseWidget* cell = Make(window, "Cell", 10, 10, 80, 80);
    cell->Hint = "Opens the sample";
    BaseWidget* other = Make(nullptr, "Other", 500, 0, 100, 100);
    MoveTo(20, 20);
    ASSERT_EQ(ui::Input().Hint, "Opens the sample");
    other->MarkDead();
    ui::DestroyDeadWidgets();
    EXPECT_EQ(ui::Input().Hint, "Opens the sample");
    window->MarkDead();
    ui::DestroyDeadWidgets();
    EXPECT_EQ(ui::Input().Hint, "");
}

TEST_F(InputRouting, HintTextAndPointerShape) {
    BaseWidget* docks = Make(nullptr, "Docks", 0, 0, 1, 1);
    ui::DockRoot() = docks;  // a tree whose commands take hot keys
    BaseWidget* a = Make(docks, "$SAVE", 0, 0, 100, 100);
    a->Hint = "Saves the scene";
    BaseWidget* shortHint = Make(nullptr, "Plain", 200, 0, 100, 100);
    shortHint->Hint = "ab";
    MoveTo(10, 10);
    // A command widget without a hot key (none is bound in this test)
    // offers to define one.
    EXPECT_EQ(ui::Input().Hint, "Saves the scene\nDEF_HOTKEY");
    EXPECT_TRUE(ui::Input().TooltipMode);
    MoveTo(210, 10);
    EXPECT_EQ(ui::Input().Hint, "");
    // A command widget with no hint of its own still offers a hot key; a
    // blank hint (a menu's drop-down keeps those under it quiet) stays quiet
    // itself.
    BaseWidget* dropDown = Make(docks, "$MENU_FILE", 400, 0, 100, 100);
    MoveTo(410, 10);
    EXPECT_EQ(ui::Input().Hint, "\nDEF_HOTKEY");
    dropDown->Hint = " ";
    MoveTo(411, 10);
    EXPECT_EQ(ui::Input().Hint, "");
    ui::opt::ShowHints = false;
    MoveTo(10, 10);
    EXPECT_EQ(ui::Input().Hint, "");

    // Pointer shape: the top-most widget with a cursor, within its band.
    a->Cursor = 2;
    shortHint->Cursor = 4;
    shortHint->CursorBand = 10;
    MoveTo(10, 10);
    EXPECT_EQ(ui::Input().CursorShape, 2);
    EXPECT_EQ(ui::CurrentCursorShape(), 2);
    MoveTo(210, 50);
    EXPECT_EQ(ui::Input().CursorShape, -1);
    MoveTo(210, 5);
    EXPECT_EQ(ui::Input().CursorShape, 4);
    ui::SetDragMode(4);  // forces kind 3 while the button is held
    LeftButton(true);
    MoveTo(10, 10);
    EXPECT_EQ(ui::Input().CursorShape, 3);
    LeftButton(false);
    MoveTo(10, 10);
    EXPECT_EQ(ui::Input().DragMode, 0);
    MoveTo(10, 10);
    EXPECT_EQ(ui::Input().CursorShape, 2);
}

TEST_F(InputRouting, ClickInsideAndDrop) {
    BaseWidget* a = Make(nullptr, "A", 0, 0, 100, 100);
    a->SetCallback(ui::kEventLeftDown, ui::NewCallback(a, &ui::ClickInside));
    g_px = 10, LeftButton(true);
    EXPECT_TRUE(Send(ui::kEventLeftDown));
    EXPECT_FALSE(ui::Input().ViewPress);

    void* seen = nullptr;
    int payload = 0;
    a->SetCallback(ui::kEventDrop, testing_support::OnEvent([&] { return seen = ui::Input().DropPayload, true; }));
    ui::DropOnWidgetsUnderPointer(&payload);
    EXPECT_EQ(seen, &payload);
    EXPECT_EQ(ui::Input().DropPayload, nullptr);

    ui::Input().KeepViewPress = true;
    EXPECT_TRUE(ui::TakeKeepViewPress());
    EXPECT_FALSE(ui::TakeKeepViewPress());
}

TEST_F(InputRouting, DroppedFilesGoTopMostFirstUntilOneTakesThem) {
    BaseWidget* back = Make(nullptr, "Back", 0, 0, 300, 300);
    BaseWidget* middle = Make(back, "Middle", 10, 10, 100, 100);
    BaseWidget* top = Make(middle, "Top", 10, 10, 50, 50);
    std::vector<std::string> asked;
    bool middleTakes = true;
    auto offer = [&](BaseWidget* w, bool* takes) {
        w->SetCallback(ui::kEventFilesDropped, testing_support::OnEvent([&asked, w, takes] {
            asked.push_back(w->Name + ":" + ui::Input().DroppedFile);
            return takes && *takes;
        }));
    };
    offer(back, nullptr);
    offer(middle, &middleTakes);
    offer(top, nullptr);
    EXPECT_TRUE(ui::DeliverDrop("/models/head.obj", 30, 30, ui::kEventFilesDropped));
    EXPECT_EQ(asked, (std::vector<std::string>{"Top:/models/head.obj", "Middle:/models/head.obj"}));
    asked.clear();
    middleTakes = false;
    EXPECT_FALSE(ui::DeliverDrop("b.png", 30, 30, ui::kEventFilesDropped));
    EXPECT_EQ(asked, (std::vector<std::string>{"Top:b.png", "Middle:b.png", "Back:b.png"}));
    asked.clear();
    EXPECT_FALSE(ui::DeliverDrop("c.png", 500, 500, ui::kEventFilesDropped));  // outside every widget
    EXPECT_TRUE(asked.empty());
}

// ---- the modal dialog answered through the routing ----

std::function<void()> g_turn;
int g_quitsPassedOn = 0;
int g_pressesBehind = 0;  // presses the widget behind the dialog took

void Loop(bool (*check)()) {
    for (int turn = 0; turn < 50; ++turn) {
        if (check()) return;
        if (turn == 0 && g_turn) {
            auto f = g_turn;
            g_turn = nullptr;
            f();
        }
        if (app::Flags().quitRequest) return;  // the loop ends on a quit
    }
    ADD_FAILURE() << "loop never ended";
}

class DialogInput : public InputRouting {
protected:
    void SetUp() override {
        InputRouting::SetUp();
        savedPlatform_ = ui::GetDialogPlatform();
        auto& p = ui::GetDialogPlatform();
        p.runModalLoop = Loop;
        savedWidgetHooks_ = comms::widget_hooks::Get();
        comms::widget_hooks::Get().getViewportRect = [](comms::cBounds2& r) { r = comms::cBounds2(0, 0, 1000, 800); };
        p.passQuitOn = [] { ++g_quitsPassedOn; };
        g_quitsPassedOn = 0;
        ui::InitDialogButtonSets();
        g_pressesBehind = 0;
        Make(nullptr, "Behind", 0, 0, 1000, 800)
            ->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([] { return ++g_pressesBehind, true; }));
    }
    void TearDown() override {
        ui::GetDialogPlatform() = savedPlatform_;
        comms::widget_hooks::Get() = savedWidgetHooks_;
        InputRouting::TearDown();
    }
    static void ClickButton(int i) {
        BaseWidget* b = ui::Dialog().CurrentDialogFrame->FindChild("$DialogButton#" + std::to_string(i), false);
        ASSERT_TRUE(b);
        g_px = b->ScreenX + b->Width / 2;
        g_py = b->ScreenY + b->Height / 2;
        LeftButton(true);
        EXPECT_TRUE(Send(ui::kEventLeftDown));
        LeftButton(false);
        Send(ui::kEventLeftUp);
    }
    ui::DialogPlatform savedPlatform_{};
    comms::widget_hooks::Table savedWidgetHooks_;
    testing_support::InterfaceFont font{8};  // every character 8 pixels wide
};

TEST_F(DialogInput, AnsweredByClickEnterAndEscape) {
    g_turn = [] { ClickButton(2); };
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsSaveExitCancel, 0), 2);
    ui::GlobalProcessWidgets();

    // A click beside the buttons answers nothing and goes no further: the
    // widgets behind stay out.
    g_turn = [] {
        g_px = 2, g_py = 2;
        LeftButton(true);
        EXPECT_TRUE(Send(ui::kEventLeftDown));
        EXPECT_EQ(g_pressesBehind, 0);
        EXPECT_TRUE(Send(ui::kEventKeyDown, 13));  // Enter: the first button
        Send(ui::kEventKeyUp, 13);
    };
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsSaveExitCancel, 0), 1);
    ui::GlobalProcessWidgets();

    g_turn = [] { EXPECT_TRUE(Send(ui::kEventKeyDown, 27)); };  // Escape: the last button
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsOkCancel, 0), 2);
    ui::GlobalProcessWidgets();
}

TEST_F(DialogInput, EscapeReleasedBeforeTheDialogStillClosesIt) {
    // An Escape pressed and released earlier (closing a menu) leaves the
    // next dialog's Escape working.
    Send(ui::kEventKeyDown, 27);
    Send(ui::kEventKeyUp, 27);
    g_turn = [] {
        if (!Send(ui::kEventKeyDown, 27)) ClickButton(1);
    };
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsOkCancel, 0), 2);
    ui::GlobalProcessWidgets();
}

TEST_F(DialogInput, QuitEndsTheDialog) {
    g_turn = [] { app::Flags().quitRequest = true; };
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsOkCancel, 0), 0);
    EXPECT_FALSE(ui::Dialog().DialogOpen);
    EXPECT_EQ(g_quitsPassedOn, 1);  // the loops outside the dialog end too

    app::Flags().quitRequest = false;
    g_turn = [] { ClickButton(1); };
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsOkCancel, 0), 1);
    EXPECT_EQ(g_quitsPassedOn, 1);
}

}  // namespace

// ---- closing the real (headless) main window while a dialog waits ----

namespace {

class DialogWindowClose : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        saved_ = ui::GetDialogPlatform();
        // The program's own loop, and the engine's viewport of 800 x 600.
        ::hooks::Get().appCanClose = [] { return true; };
        ui::InitDialogButtonSets();
    }
    void TearDown() override {
        ui::GetDialogPlatform() = saved_;
        ui::Dialog() = ui::DialogState{};
        ::hooks::Get().appCanClose = nullptr;
        ui::ClearTopLevelWidgets();
        WindowFixture::TearDown();
    }
    ui::DialogPlatform saved_{};
};

TEST_F(DialogWindowClose, ClosingTheWindowEndsTheDialogAndPassesTheQuitOn) {
    win32::PostMessage(window, win32::WM_CLOSE, 0, 0);
    EXPECT_EQ(ui::ShowModalDialog("Q", "", ui::DialogButtonsOkCancel, 0), 0);
    EXPECT_EQ(comms::GetMainWindow(), nullptr);
    win32::Msg m{};
    ASSERT_TRUE(win32::PeekMessage(&m, true));  // for the program's own loop
    EXPECT_EQ(m.message, win32::WM_QUIT);
}

}  // namespace

namespace {

TEST_F(DialogWindowClose, KeysWithoutAScreenshotHotKeyAskForNoUpload) {
    app::BuildKeyTable();
    (void)app::TakeScreenshotUploadRequest();
    devices.Press('U', true);  // held, but no command is bound to it yet
    ui::HandleWidgetInput(ui::kEventKeyDown, 'U');
    EXPECT_FALSE(app::TakeScreenshotUploadRequest());
    devices.Press('U', false);
    app::ResetInputQueryState();
}

// The upload's hot key (its default, Shift+Alt+S) asks for the upload only
// with its own modifiers held: a longer chord over the same key belongs to
// another command.
TEST_F(DialogWindowClose, TheScreenshotHotKeyAsksForTheUploadOnlyWithItsOwnModifiers) {
    app::BuildKeyTable();
    ui::ClearHotKeys();
    ui::AddHotKey("UPLOAD_SCREENSHOT", 'S', true, false, true, false, true, true);
    struct Case {
        const char* held;
        std::vector<int> keys;
        bool upload;
    } cases[] = {
        {"S with Shift and Alt", {'S', win32::VK_SHIFT, win32::VK_MENU}, true},
        {"S alone", {'S'}, false},
        {"S with Shift", {'S', win32::VK_SHIFT}, false},
        {"Shift and Alt without S", {win32::VK_SHIFT, win32::VK_MENU}, false},
        {"S with Shift, Alt and Ctrl", {'S', win32::VK_SHIFT, win32::VK_MENU, win32::VK_CONTROL}, false},
    };
    for (const Case& c : cases) {
        (void)app::TakeScreenshotUploadRequest();
        for (int k : c.keys) devices.Press(k, true);
        testing_support::g_fakeNow += 0.01;
        comms::cInput::Acquire();
        while (comms::cInputEvent* e = comms::cInput::PopEvent()) delete e;
        ui::HandleWidgetInput(ui::kEventKeyDown, 'S');
        EXPECT_EQ(app::TakeScreenshotUploadRequest(), c.upload) << c.held;
        for (int k : c.keys) devices.Press(k, false);
        testing_support::g_fakeNow += 0.01;
        comms::cInput::Acquire();
        while (comms::cInputEvent* e = comms::cInput::PopEvent()) delete e;
    }
    ui::ClearHotKeys();
    app::ResetInputQueryState();
}

}  // namespace

namespace {

// The hot-key line shows only where a hot key can be set: an option of a
// modal dialog (a top-level frame of its own) has none to offer; the same
// command in a dock does.
TEST_F(InputRouting, OnlyCommandsThatTakeAHotKeyOfferOne) {
    BaseWidget* docks = Make(nullptr, "Docks", 0, 0, 1, 1);
    ui::DockRoot() = docks;
    BaseWidget* docked = Make(docks, "$AppOptions::NumAutosaves", 0, 0, 100, 100);
    docked->Hint = "How many autosaves are kept";
    BaseWidget* dialog = Make(nullptr, "DialogFrame", 300, 0, 300, 300);
    BaseWidget* option = Make(dialog, "$AppOptions::NumAutosaves", 310, 10, 100, 100);
    option->Hint = "How many autosaves are kept";
    MoveTo(10, 10);
    EXPECT_EQ(ui::Input().Hint, "How many autosaves are kept\nDEF_HOTKEY");
    MoveTo(320, 20);
    EXPECT_EQ(ui::Input().Hint, "How many autosaves are kept");
}

}  // namespace

// The script line a right-and-left press over a widget puts on the
// clipboard: a label adds its text as a comment so that one of several
// like-named commands can be told apart.
TEST(InputRoutingScript, CommandLineOfWidget) {
    struct Case {
        bool label;
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {false, "$SAVE", "", "cmd(\"$SAVE\");"},
        {true, "$OPEN_FILE", "Open...", "cmd(\"$OPEN_FILE\");/*Open...*/"},
        {true, "$OPEN_FILE", "", "cmd(\"$OPEN_FILE\");"},
        {true, "", "Open...", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BaseWidget> w;
        if (c.label) {
            auto* t = new ui::TextWidget;
            t->Text = c.text;
            w.reset(t);
        } else {
            w.reset(new BaseWidget);
        }
        w->Name = c.name;
        EXPECT_EQ(ui::ScriptCommandOfWidget(w.get()), c.expected) << c.name << " " << c.text;
    }
}
