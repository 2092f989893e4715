#include "ui/options/hot_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/file/undo_store.h"
#include "tests/support/modal_answers.h"
#include "ui/commands/hot_key_prompt.h"
#include "ui/kit/kit_services.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/text_widgets.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/navigation.h"
#include "ui/kit/widget_tree.h"

namespace {

using ui::BaseWidget;

// Presses of "$" widgets, by name.
std::vector<std::string> g_pressed;
bool Record(BaseWidget* w) {
    g_pressed.push_back(w->Name);
    return true;
}

class HotKeys : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        ui::ClearHotKeys();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        g_pressed.clear();
        if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
    }
    void TearDown() override {
        ui::ClearHotKeys();
        KitFixture::TearDown();
        ui::InterfaceRoot() = nullptr;
        ui::HintRoot() = nullptr;
    }
    // A command widget under the interface root that records its presses.
    BaseWidget* Command(const char* name, BaseWidget* parent = nullptr) {
        auto* w = new ui::TextWidget;
        (parent ? parent : ui::InterfaceRoot())->AddChild(w);
        w->Name = std::string("$") + name;
        w->SetCallback(ui::kEventLeftDown, ui::NewCallback(w, &Record, static_cast<BaseWidget*>(w)));
        return w;
    }
    void Apply() { ui::ApplyHotKeysToWidgets(ui::InterfaceRoot()); }
    static int Count(const char* name) {
        int n = 0;
        for (int i = 0; i < ui::HotKeyList().Count(); ++i) n += std::string(ui::HotKeyList()[i]->ID.c_str()) == name;
        return n;
    }
};

TEST_F(HotKeys, DefaultsFindingRemovalAndWidgets) {
    BaseWidget* a = Command("CMD_A");
    BaseWidget* b = Command("CMD_B");
    EXPECT_TRUE(ui::SetDefaultHotKey("CMD_A", 'A', false, true, false));
    EXPECT_FALSE(ui::SetDefaultHotKey("CMD_B", 'A', false, true, false));  // held by another
    ui::OneHotKey* k = ui::FindHotKey("CMD_A");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->UserDefined, 0);
    k->UserDefined = 5;
    EXPECT_FALSE(ui::SetDefaultHotKey("CMD_A", 'Q', false, false, false));  // keeps its key, ranks as default
    EXPECT_EQ(k->UserDefined, 0);
    EXPECT_EQ(k->Code, 'A');
    Apply();
    EXPECT_EQ(a->HotKey, 'A');
    EXPECT_TRUE(a->Flags2 & ui::kFlag2HotKeyCtrl);
    EXPECT_EQ(b->HotKey, 0);
    int key = 0;
    bool ctrl = false, alt = true, shift = true;
    ASSERT_TRUE(ui::CommandHotKey("$CMD_A", &key, &ctrl, &alt, &shift));
    EXPECT_EQ(key, 'A');
    EXPECT_TRUE(ctrl);
    EXPECT_FALSE(alt || shift);

    // Page keys: a key of another page is neither found nor removed.
    ui::AddHotKey("[Page3]Tool", 'T', false, false, false, false, false, false);
    EXPECT_FALSE(ui::FindHotKeyByKey('T', false, false, false, false));
    EXPECT_TRUE(ui::FindHotKeyByKey('T', false, false, false, true));
    ui::RemoveHotKeysByKey('T', false, false, false);
    EXPECT_EQ(Count("[Page3]Tool"), 1);
    ui::RemoveHotKeysByName("CMD_A");
    EXPECT_FALSE(ui::FindHotKey("CMD_A"));
    Apply();
    EXPECT_EQ(a->HotKey, 0);
}

TEST_F(HotKeys, UndefListMatchesWholeLinesInItsModifierOrder) {
    const std::string list = "first line\r\nCTRL+SHIFT+A\r\nSHIFT+CTRL+B\r\n";
    EXPECT_TRUE(ui::KeyListedIn(list, 'A', true, true, false));
    EXPECT_FALSE(ui::KeyListedIn(list, 'B', true, true, false));  // modifiers only as CTRL+, ALT+, SHIFT+
    EXPECT_FALSE(ui::KeyListedIn("CTRL+A\r\n", 'A', false, true, false));  // the first line never
    EXPECT_FALSE(ui::KeyListedIn("x\nCTRL+A\n", 'A', false, true, false));  // LF lines match nothing
}

TEST_F(HotKeys, StackingCyclesAndRanksPickTheNewest) {
    BaseWidget* w[3] = {Command("S1"), Command("S2"), Command("S3")};
    for (int i = 0; i < 3; ++i) ui::AddHotKey(w[i]->Name.c_str() + 1, 'K', false, false, false, false, false, false);
    for (int i = 0; i < ui::HotKeyList().Count(); ++i) ui::HotKeyList()[i]->AllowStack = true;
    Apply();
    for (int press = 0; press < 4; ++press) EXPECT_TRUE(ui::RouteHotKey('K'));
    EXPECT_EQ(g_pressed, (std::vector<std::string>{"$S1", "$S2", "$S3", "$S1"}));

    // Not stacking: the highest rank, wherever it sits; dead widgets never.
    g_pressed.clear();
    for (int i = 0; i < ui::HotKeyList().Count(); ++i) ui::HotKeyList()[i]->AllowStack = false;
    ui::FindHotKey("S2")->UserDefined = 7;
    EXPECT_TRUE(ui::RouteHotKey('K'));
    EXPECT_TRUE(ui::RouteHotKey('K'));
    w[1]->MarkDead();
    EXPECT_EQ(ui::CountWidgetsWithKeyInRoots('K', false, false, false), 2);
    EXPECT_TRUE(ui::RouteHotKey('K'));  // the ranked one is gone: the best of the others
    EXPECT_EQ(g_pressed, (std::vector<std::string>{"$S2", "$S2", "$S1"}));
    EXPECT_FALSE(ui::RouteHotKey('J'));  // no key
}

TEST_F(HotKeys, StackedKeysCycleOverTheWidgetsOfAllRoots) {
    // One stacked widget under the interface root, one under the main panel
    // root (a separate tree, as the menu bar and panels are).
    auto* main = new BaseWidget;
    ui::AddTopLevelWidget(main);
    ui::MainPanelRoot() = main;
    Command("R1");
    Command("R2", main);
    ui::AddHotKey("R1", 'K', false, false, false, false, false, false);
    ui::AddHotKey("R2", 'K', false, false, false, false, false, false);
    for (int i = 0; i < ui::HotKeyList().Count(); ++i) ui::HotKeyList()[i]->AllowStack = true;
    Apply();
    ui::ApplyHotKeysToWidgets(main);
    for (int press = 0; press < 4; ++press) EXPECT_TRUE(ui::RouteHotKey('K')) << press;
    EXPECT_EQ(g_pressed, (std::vector<std::string>{"$R1", "$R2", "$R1", "$R2"}));
    ui::MainPanelRoot() = nullptr;
}

int g_keySeen = -1;
bool RecordKey(BaseWidget*) {
    g_keySeen = ui::Input().CurrentKey;
    return true;
}

TEST_F(HotKeys, TheRoutedWidgetTakesTheTweakKeyOfThe3DMouse) {
    EXPECT_FALSE(ui::SendKeyToHotKeyTarget(192));  // nothing routed yet
    BaseWidget* w = Command("T1");
    w->SetCallback(ui::kEventKeyDown, ui::NewCallback(w, &RecordKey, w));
    ui::AddHotKey("T1", 'K', false, false, false, false, false, false);
    Apply();
    ASSERT_TRUE(ui::RouteHotKey('K'));
    EXPECT_EQ(ui::HotKeyRoutingTarget(), w);
    g_keySeen = -1;
    EXPECT_TRUE(ui::SendKeyToHotKeyTarget(192));
    EXPECT_EQ(g_keySeen, 192);
    EXPECT_EQ(ui::Input().CurrentKey, 0);
    // A widget that is gone is no target.
    w->MarkDead();
    EXPECT_EQ(ui::HotKeyRoutingTarget(), nullptr);
    EXPECT_FALSE(ui::SendKeyToHotKeyTarget(192));
}

TEST_F(HotKeys, EditingKeysReachClosedMenuItemsThroughTheRouting) {
    auto* menu = new ui::TextMenu(3, 0, "EDIT");
    ui::InterfaceRoot()->AddChild(menu);
    menu->AddTextItem("UNDO", "");
    menu->AddTextItem("REDO", "");
    for (const char* name : {"$UNDO", "$REDO"}) {
        BaseWidget* item = menu->FindChild(name, true);
        ASSERT_TRUE(item) << name;
        item->Callbacks.clear();
        item->SetCallback(ui::kEventLeftDown, ui::NewCallback(item, &Record, item));
    }
    ui::AddHotKey("UNDO", 'Z', false, true, false, true, false, false);
    ui::AddHotKey("REDO", 'Y', false, true, false, true, false, false);
    Apply();
    Hold(win32::VK_CONTROL, true);
    ui::Input().CurrentKey = 'Z';
    EXPECT_TRUE(Send(ui::kEventKeyDown, 'Z'));
    ui::Input().CurrentKey = 'Y';
    EXPECT_TRUE(Send(ui::kEventKeyDown, 'Y'));
    Hold(win32::VK_CONTROL, false);
    ui::Input().CurrentKey = 'Z';
    Send(ui::kEventKeyDown, 'Z');  // without Ctrl: no command
    EXPECT_EQ(g_pressed, (std::vector<std::string>{"$UNDO", "$REDO"}));
}

TEST_F(HotKeys, AKeyReachesTheMenuBarUnderTheMainPanelRoot) {
    // The menu bar lives under the main panel root, a top-level widget of
    // its own beside the interface root.
    auto* main = new BaseWidget;
    ui::AddTopLevelWidget(main);
    ui::MainPanelRoot() = main;
    auto* menu = new ui::TextMenu(3, 0, "FILE");
    main->AddChild(menu);
    menu->AddTextItem("SAVE_FILE", "");
    BaseWidget* item = menu->FindChild("$SAVE_FILE", true);
    ASSERT_TRUE(item);
    item->Callbacks.clear();
    item->SetCallback(ui::kEventLeftDown, ui::NewCallback(item, &Record, item));
    ui::AddHotKey("SAVE_FILE", 'S', false, true, true, true, false, false);
    ui::ApplyHotKeysToWidgets(main);
    Hold(win32::VK_CONTROL, true);
    Hold(win32::VK_MENU, true);
    ui::Input().CurrentKey = 'S';
    EXPECT_TRUE(Send(ui::kEventKeyDown, 'S'));
    Hold(win32::VK_MENU, false);
    Hold(win32::VK_CONTROL, false);
    EXPECT_EQ(g_pressed, (std::vector<std::string>{"$SAVE_FILE"}));
    ui::MainPanelRoot() = nullptr;
}

TEST_F(HotKeys, AssigningAKeyHandlesItsConflicts) {
    Command("MINE");
    Command("OTHER");
    Command("STACKER");
    Command("FIRM");
    auto window = [] {
        auto* w = new BaseWidget;
        ui::InterfaceRoot()->AddChild(w);
        return w;
    };
    auto press = [&](int code, bool ctrl = false) {
        ui::Input().CurrentKey = code;
        Hold(win32::VK_CONTROL, ctrl);
        BaseWidget* w = window();
        const bool closed = ui::AssignPressedHotKey(w, "MINE");
        Hold(win32::VK_CONTROL, false);
        return std::make_pair(closed, bool(w->Dead));
    };
    testing_support::ModalAnswers answers({3});
    // A modifier alone keeps the prompt; Escape closes it and changes nothing.
    EXPECT_EQ(press(17, true), std::make_pair(false, false));
    EXPECT_EQ(press(27), std::make_pair(true, true));
    EXPECT_EQ(ui::HotKeyList().Count(), 0);

    // A free key; then the same key again: no question, one record.
    press('M');
    press('M');
    EXPECT_EQ(Count("MINE"), 1);
    EXPECT_EQ(ui::FindHotKey("MINE")->UserDefined, 1);
    // A second key replaces the first.
    press('N');
    EXPECT_EQ(Count("MINE"), 1);
    EXPECT_EQ(ui::FindHotKey("MINE")->Code, 'N');

    // Held firmly by another command with a live widget: refused.
    ui::AddHotKey("FIRM", 'F', false, false, false, true, false, false);
    Apply();
    press('F');
    EXPECT_EQ(ui::FindHotKey("MINE")->Code, 'N');
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].rfind("#", 0), 0u);

    // Held by another command: Cancel keeps all; Redefine removes every key
    // of the other command; StackKey shares the key, ranked above.
    ui::AddHotKey("OTHER", 'O', false, false, false, false, false, false);
    ui::AddHotKey("OTHER", 'P', false, false, false, false, false, false);
    ui::AddHotKey("STACKER", 'S', false, false, false, false, false, false)->UserDefined = 4;
    Apply();
    answers.answers = {3};
    press('O');
    EXPECT_EQ(ui::FindHotKey("MINE")->Code, 'N');
    EXPECT_EQ(Count("OTHER"), 2);
    answers.answers = {2};
    press('O');
    EXPECT_EQ(ui::FindHotKey("MINE")->Code, 'O');
    EXPECT_EQ(Count("OTHER"), 0);
    answers.answers = {1};
    press('S');
    EXPECT_EQ(ui::FindHotKey("MINE")->Code, 'S');
    EXPECT_TRUE(ui::FindHotKey("MINE")->AllowStack);
    EXPECT_EQ(ui::FindHotKey("MINE")->UserDefined, 5);  // above the other's rank
    EXPECT_EQ(Count("STACKER"), 1);
    EXPECT_EQ(answers.buttons.back(),
              (std::vector<std::string>{ui::GetLocalizedText("StackKey"), ui::GetLocalizedText("Redefine"),
                                        ui::GetLocalizedText("Cancel")}));

    // Nobody's widget carries the key, or only another page holds it: taken
    // over without a question.
    const size_t asked = answers.asked.size();
    ui::AddHotKey("GHOST", 'G', false, false, false, false, false, false);
    press('G');
    EXPECT_EQ(Count("GHOST"), 0);
    ui::AddHotKey("[Page7]Tool", 'H', false, false, false, false, false, false);
    press('H');
    EXPECT_EQ(Count("[Page7]Tool"), 1);
    EXPECT_EQ(ui::FindHotKey("MINE")->Code, 'H');
    EXPECT_EQ(answers.asked.size(), asked);
}

}  // namespace

namespace {

TEST_F(HotKeys, EndOverACommandPromptsForItsKeyBackspaceRemovesThem) {
    BaseWidget* top = ui::InterfaceRoot();
    ui::MainPanelRoot() = top;
    BaseWidget* cmd = Command("CMD_P");
    cmd->State |= ui::kStateVisible | ui::kStateHovered;
    top->State |= ui::kStateVisible;
    ui::Input().CurrentKey = 35;
    EXPECT_TRUE(ui::StartHotKeyPrompt(false));
    BaseWidget* prompt = top->FindChild("HotKeyPrompt", false);
    ASSERT_TRUE(prompt);
    ui::Input().CurrentKey = 'K';
    EXPECT_TRUE(prompt->SendEvent(ui::kEventKeyDown));
    EXPECT_TRUE(prompt->Dead);
    ASSERT_TRUE(ui::FindHotKey("CMD_P"));
    EXPECT_EQ(ui::FindHotKey("CMD_P")->Code, 'K');
    EXPECT_EQ(cmd->HotKey, 'K');

    ui::AddHotKey("CMD_P", 'L', false, false, false, false, false, false);
    ui::Input().CurrentKey = 8;
    EXPECT_TRUE(ui::StartHotKeyPrompt(false));
    EXPECT_FALSE(ui::FindHotKey("CMD_P"));
    EXPECT_EQ(cmd->HotKey, 0);

    // Over no command, or another key: left to the others.
    cmd->State &= uint8_t(~ui::kStateHovered);
    ui::Input().CurrentKey = 35;
    EXPECT_FALSE(ui::StartHotKeyPrompt(false));
    cmd->State |= ui::kStateHovered;
    ui::Input().CurrentKey = 'Q';
    EXPECT_FALSE(ui::StartHotKeyPrompt(false));
    ui::MainPanelRoot() = nullptr;
}

TEST_F(HotKeys, TimedHintUsesTheMessageBox) {
    BaseWidget* top = ui::InterfaceRoot();
    ui::MainPanelRoot() = top;
    ui::ShowTimedHint("nothing to show it in", 1000);  // no message box: nothing
    auto* box = new ui::FrameWidget;
    box->Name = "MessageBox";
    top->AddChild(box);
    ui::ShowTimedHint("Saved", 3000);
    EXPECT_EQ(box->Text, "Saved");
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(ui::MessageTime(), kit_testing::g_now + 1000);
    EXPECT_FLOAT_EQ(box->Width, 5 * 8 + 60);
    ui::MainPanelRoot() = nullptr;
}

// Undo and redo behind a modal box: the box asks about the scene as it is,
// so its keys never reach the commands behind it.
bool g_boxAnswered = false;
void PressUndoRedoBehindTheBox(bool (*check)()) {
    ui::DialogState& d = ui::Dialog();
    for (int turn = 0; turn < 100 && !check(); ++turn) {
        // The box's own loop (not the closing frames' after it) gets the keys.
        if (g_boxAnswered || !d.DialogOpen || !d.CurrentDialogFrame) continue;
        for (int key : {'Z', 'Z', 'Y'}) ui::HandleWidgetInput(ui::kEventKeyDown, uint32_t(key));
        d.PendingDialogResult = 2;
        g_boxAnswered = true;
    }
}

TEST_F(HotKeys, AModalBoxKeepsUndoAndRedoFromTheScene) {
    Command("UNDO");
    Command("REDO");
    ui::AddHotKey("UNDO", 'Z', false, true, false, false, false, false);
    ui::AddHotKey("REDO", 'Y', false, true, false, false, false, false);
    Apply();
    Hold(17, true);
    // Without a box the keys run their commands.
    ui::HandleWidgetInput(ui::kEventKeyDown, 'Z');
    ui::HandleWidgetInput(ui::kEventKeyDown, 'Y');
    EXPECT_EQ(g_pressed, (std::vector<std::string>{"$UNDO", "$REDO"}));
    g_pressed.clear();
    // Nor does the plain Ctrl+Z of the scene (no hot key set) reach it.
    ui::ClearHotKeys();
    Apply();
    const int cursor = scene::UndoStore().cursor;
    scene::UndoStore().cursor = scene::UndoStore().first + 2;
    const int before = scene::UndoStore().cursor;
    for (bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "hot keys" : "plain keys");
        if (bound) {
            ui::AddHotKey("UNDO", 'Z', false, true, false, false, false, false);
            ui::AddHotKey("REDO", 'Y', false, true, false, false, false, false);
        } else {
            ui::ClearHotKeys();
        }
        Apply();
        ui::DialogPlatform saved = ui::GetDialogPlatform();
        ui::GetDialogPlatform().runModalLoop = PressUndoRedoBehindTheBox;
        g_boxAnswered = false;
        EXPECT_EQ(ui::ShowModalDialog("SelectRectToCack", " ", ui::DialogButtonsOkCancel, 0), 2);
        ui::GetDialogPlatform() = saved;
        ui::DestroyDeadWidgets();
        EXPECT_TRUE(g_pressed.empty());
        EXPECT_EQ(scene::UndoStore().cursor, before);
    }
    scene::UndoStore().cursor = cursor;
    Hold(17, false);
}

}  // namespace
