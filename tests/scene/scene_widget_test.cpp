/*
 * Feeds key, button and move events straight into a scene widget and checks who is offered them,
 * in what order, and what the widget returns. The fixture replaces the global hook table with
 * lambdas that answer from a fake's flags and, except for the queries, log their calls. A test
 * sets the flags, calls the widget and compares the log. The Shift drag state, the last key and
 * the press position are globals, so SetUp gives them known values first. The last tests do
 * without the fixture and restore what they change themselves.
 */
#include "scene/scene_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/inputquery.h"
#include "app/keytable.h"
#include "scene/press_position.h"
#include "scene/scene_hooks.h"
#include "tests/comms/core/window_fixture.h"

namespace {

using scene::ToolInput;
using scene::ToolQuery;

// What the recording tool framework saw, and what it answers.
struct ToolFake {
    // One entry per hook call, in call order, written as "hook input", for example "tool
    // LeftDown". Comparing the whole list also proves that no further hook ran.
    std::vector<std::string> calls;
    bool ownsShift = false, shiftStartsDrag = false;
    bool toolTakes = false, backgroundTakes = false, fallback = false;
};
// The hook lambdas capture nothing, so they reach the running test's fake through this pointer. It
// is valid only between SetUp and TearDown.
ToolFake* g_fake = nullptr;

const char* Name(ToolInput e) {
    // Indexed by the enumerator's value, so the order here must match ToolInput. An input beyond
    // the last name would read past the array.
    static const char* names[] = {"LeftDown",    "LeftUp",          "RightDown",        "RightUp",
                                  "MiddleDown",  "MiddleUp",        "PointerMove",      "LeftDoubleClick",
                                  "RightDoubleClick", "MiddleDoubleClick"};
    return names[int(e)];
}

class SceneWidgetTest : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        app::ResetInputQueryState();
        // The copy has to be taken before the assignments below, which write through a reference
        // into the live table.
        saved = scene::scene_hooks::Get();
        g_fake = &fake;
        auto& t = scene::scene_hooks::Get();
        t.activeToolQuery = [](ToolQuery q) {
            return q == ToolQuery::OwnsShiftKey ? g_fake->ownsShift : g_fake->shiftStartsDrag;
        };
        t.activeToolInput = [](ToolInput e) {
            g_fake->calls.push_back(std::string("tool ") + Name(e));
            return g_fake->toolTakes;
        };
        t.offerInputToBackground = [](ToolInput e) {
            g_fake->calls.push_back(std::string("background ") + Name(e));
            return g_fake->backgroundTakes;
        };
        // This hook returns nothing, so it can be logged but can't stop an input from going on to
        // the next receiver.
        t.prepareToolInput = [](ToolInput e) { g_fake->calls.push_back(std::string("prepare ") + Name(e)); };
        t.leftDownFallback = [] {
            g_fake->calls.push_back("fallback");
            return g_fake->fallback;
        };
        t.screenshotKey = [] { g_fake->calls.push_back("screenshot"); };
        scene::ShiftDragState = 0;
        scene::LastKey = 0;
        // -1 stands for "no press recorded". The cursor is then pinned at (10, 20), so a recorded
        // press can't be confused with the reset value, nor x with y.
        scene::LastCursorPosition[0] = scene::LastCursorPosition[1] = -1.0f;
        app::SetCursorOverride(true, 10.0f, 20.0f);
    }
    void TearDown() override {
        // The table goes back before the pointer is cleared, so no installed lambda is left that
        // would dereference null.
        scene::scene_hooks::Get() = saved;
        g_fake = nullptr;
        app::ResetInputQueryState();
        WindowFixture::TearDown();
    }
    // The next button event is a double click.
    void DoubleClick(int key) {
        auto* e = new comms::cInputEvent;
        e->type = comms::kEventKeyChange;
        e->key = key;
        e->pressed = 1;
        e->doubleClick = 1;
        comms::cInput::PostEvent(e, false);
        // Taking the event off the queue makes it the current one, which the check below confirms.
        // The caller of PopEvent owns the event and deletes it. A failed ASSERT leaves only this
        // helper, and the test itself goes on.
        delete comms::cInput::PopEvent();
        ASSERT_TRUE(comms::cInput::IsDoubleClick());
    }
    void Keys(bool shift, bool left) {
        // 16 is the key code of Shift. The frame runs with the new key state before the left
        // button's held state is set.
        devices.Press(16, shift);
        Frame(0.01);
        app::SetHeldLeftButton(left);
    }
    using Calls = std::vector<std::string>;

    // GoogleTest builds a new fixture object for each test, so the fake starts with an empty log
    // and all answers false.
    ToolFake fake;
    scene::SceneWidget widget;
    scene::scene_hooks::Table saved;
};

TEST_F(SceneWidgetTest, LeftDoubleClickReachesOnlyTheDoubleClickHook) {
    DoubleClick(scene::kKeyLeftButton);
    fake.toolTakes = true;
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyLeftButton));
    // The background's absence from the list matters: a left double click is not offered to it,
    // unlike a plain left press.
    EXPECT_EQ(fake.calls, (Calls{"prepare LeftDoubleClick", "tool LeftDoubleClick"}));
    EXPECT_EQ(scene::LastCursorPosition[0], -1.0f);  // no press position
    EXPECT_EQ(scene::LastKey, 0);                    // buttons leave LastKey alone
}

TEST_F(SceneWidgetTest, LeftPressGoesToBackgroundThenToolThenFallback) {
    struct Case {
        bool background, tool, fallback, result;
        Calls calls;
    };
    // The first receiver to accept ends the chain and makes the result true. In the second row the
    // background declines and the tool accepts, so two calls are logged and the fallback is not
    // asked.
    const Case cases[] = {
        {true, true, true, true, {"background LeftDown"}},
        {false, true, false, true, {"background LeftDown", "tool LeftDown"}},
        {false, false, true, true, {"background LeftDown", "tool LeftDown", "fallback"}},
        {false, false, false, false, {"background LeftDown", "tool LeftDown", "fallback"}},
    };
    for (const Case& c : cases) {
        fake.calls.clear();
        fake.backgroundTakes = c.background, fake.toolTakes = c.tool, fake.fallback = c.fallback;
        // Reset for each row, so that the position checks below prove this row's own press was
        // recorded. It is recorded even when the background takes the press or nobody does.
        scene::LastCursorPosition[0] = scene::LastCursorPosition[1] = -1.0f;
        EXPECT_EQ(widget.OnKeyDown(scene::kKeyLeftButton), c.result);
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(scene::LastCursorPosition[0], 10.0f);
        EXPECT_EQ(scene::LastCursorPosition[1], 20.0f);
    }
}

TEST_F(SceneWidgetTest, OtherButtonsAndMoves) {
    fake.toolTakes = true;
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyRightButton));
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyMiddleButton));
    EXPECT_TRUE(widget.OnMouseMove());
    // The background declines throughout, so each input goes on to the tool. Right presses and
    // moves are prepared before the background is asked; a middle press is not prepared at all.
    EXPECT_EQ(fake.calls, (Calls{"prepare RightDown", "background RightDown", "tool RightDown", "background MiddleDown",
                                 "tool MiddleDown", "prepare PointerMove", "background PointerMove",
                                 "tool PointerMove"}));
    fake.calls.clear();
    DoubleClick(scene::kKeyRightButton);
    widget.OnKeyDown(scene::kKeyRightButton);
    DoubleClick(scene::kKeyMiddleButton);
    widget.OnKeyDown(scene::kKeyMiddleButton);
    // Right and middle double clicks go straight to the tool, without the prepare step that a left
    // double click gets.
    EXPECT_EQ(fake.calls, (Calls{"tool RightDoubleClick", "tool MiddleDoubleClick"}));
}

TEST_F(SceneWidgetTest, ReleasesOfferedToBackgroundFirst) {
    fake.backgroundTakes = true;
    EXPECT_TRUE(widget.OnKeyUp(scene::kKeyRightButton));
    EXPECT_EQ(fake.calls, (Calls{"background RightUp"}));  // never reaches the tool

    fake.calls.clear();
    fake.backgroundTakes = false;
    fake.toolTakes = false;
    EXPECT_FALSE(widget.OnKeyUp(scene::kKeyLeftButton));
    EXPECT_FALSE(widget.OnKeyUp(scene::kKeyRightButton));
    EXPECT_FALSE(widget.OnKeyUp(scene::kKeyMiddleButton));
    EXPECT_FALSE(widget.OnKeyUp(app::GetKeyIndex('A')));
    // Only the left release is prepared, and only after the background has declined it. The
    // release of 'A' adds nothing to the list.
    EXPECT_EQ(fake.calls, (Calls{"background LeftUp", "prepare LeftUp", "tool LeftUp", "background RightUp",
                                 "tool RightUp", "background MiddleUp", "tool MiddleUp"}));
}

TEST_F(SceneWidgetTest, DisabledKeepsOnlyTheBookkeeping) {
    widget.disabled = true;
    // Every receiver would accept, so a false result below can only come from the widget being
    // disabled.
    fake.toolTakes = fake.backgroundTakes = fake.fallback = true;
    EXPECT_FALSE(widget.OnKeyDown(app::GetKeyIndex('A')));
    EXPECT_EQ(scene::LastKey, 'A');
    // A left press with Shift held for a tool whose drags start with Shift.
    fake.shiftStartsDrag = true;
    Keys(true, false);
    EXPECT_FALSE(widget.OnKeyDown(scene::kKeyLeftButton));
    // The state went from the 0 set in SetUp to 1: a disabled widget still tracks the start of a
    // Shift drag, though it offers the press to nobody.
    EXPECT_EQ(scene::ShiftDragState, 1);
    EXPECT_FALSE(widget.OnKeyUp(scene::kKeyLeftButton));
    EXPECT_FALSE(widget.OnKeyDown(scene::kKeyRightButton));
    EXPECT_FALSE(widget.OnMouseMove());
    // Shift itself while disabled: LastKey only.
    scene::ShiftDragState = 0;
    EXPECT_FALSE(widget.OnKeyDown(app::GetKeyIndex(16)));
    EXPECT_EQ(scene::LastKey, 16);
    EXPECT_EQ(scene::ShiftDragState, 0);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SceneWidgetTest, ShiftKeyTable) {
    struct Case {
        bool ownsShift, startsDrag, left;
        int before, after;
    };
    const Case cases[] = {
        {false, false, false, 0, -1},  // Shift alone
        {false, false, true, 0, 1},    // during a left drag
        {false, false, true, -1, -1},  // other values stay
        {false, true, false, 0, 0},    // the tool starts its drags with Shift
        {false, true, true, 0, 1},
        {true, false, false, 0, 0},  // the tool owns Shift
        {true, false, true, 0, 0},
    };
    const int shift = app::GetKeyIndex(16);
    for (const Case& c : cases) {
        fake.ownsShift = c.ownsShift, fake.shiftStartsDrag = c.startsDrag;
        Keys(true, c.left);
        // Set after Keys and right before the key press, so the row starts from its own value and
        // not from what the previous row left. The Shift press returns false in each row, even
        // where it changes the state.
        scene::ShiftDragState = c.before;
        EXPECT_FALSE(widget.OnKeyDown(shift));
        EXPECT_EQ(scene::ShiftDragState, c.after) << c.ownsShift << c.startsDrag << c.left << c.before;
    }
    // The left press: only with Shift held, a Shift-drag tool and state 0.
    struct Press {
        bool ownsShift, startsDrag, shiftHeld;
        int before, after;
    };
    // The first row meets all conditions and goes from 0 to 1. Each later row breaks one of them:
    // Shift not held, no Shift-drag tool, a tool that owns Shift, and a state that is already -1.
    const Press presses[] = {
        {false, true, true, 0, 1}, {false, true, false, 0, 0}, {false, false, true, 0, 0},
        {true, true, true, 0, 0},  {false, true, true, -1, -1},
    };
    for (const Press& p : presses) {
        fake.ownsShift = p.ownsShift, fake.shiftStartsDrag = p.startsDrag;
        Keys(p.shiftHeld, false);
        scene::ShiftDragState = p.before;
        widget.OnKeyDown(scene::kKeyLeftButton);
        EXPECT_EQ(scene::ShiftDragState, p.after);
    }
}

TEST_F(SceneWidgetTest, KeysSetLastKeyAndF11TakesAScreenshot) {
    // The widget takes a key index, while LastKey holds the key code: the index found for code 122
    // (F11) gives 122 back. The key is reported as not consumed although it triggers the
    // screenshot.
    EXPECT_FALSE(widget.OnKeyDown(app::GetKeyIndex(122)));
    EXPECT_EQ(scene::LastKey, 122);
    EXPECT_EQ(fake.calls, (Calls{"screenshot"}));
    // A key index without a code.
    EXPECT_FALSE(widget.OnKeyDown(500));
    EXPECT_EQ(scene::LastKey, -1);
}

TEST(SceneWidgetTable, OneWidgetInLayerZero) {
    comms::ClearWidgets();
    scene::SceneWidget* w = scene::CreateSceneWidget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(comms::GetWidgetLayer(w), 0);
    EXPECT_FALSE(w->disabled);
    EXPECT_EQ(scene::CreateSceneWidget(), w);
    comms::ClearWidgets();  // deletes it; the next call makes a new one
    // The new widget may land at the address of the deleted one, so comparing it with w would
    // prove nothing; its layer is checked instead.
    scene::SceneWidget* again = scene::CreateSceneWidget();
    EXPECT_EQ(comms::GetWidgetLayer(again), 0);
    comms::ClearWidgets();
}

TEST(SceneWidgetAbsent, NoToolFrameworkConsumesNothing) {
    const scene::scene_hooks::Table saved = scene::scene_hooks::Get();
    // A default-constructed table stands for a program without tools. The checks below are
    // EXPECTs, which don't leave the test on failure, so the saved table is restored in any case.
    scene::scene_hooks::Get() = scene::scene_hooks::Table();
    scene::SceneWidget w;
    EXPECT_FALSE(w.OnKeyDown(scene::kKeyLeftButton));
    EXPECT_FALSE(w.OnKeyUp(scene::kKeyRightButton));
    EXPECT_FALSE(w.OnMouseMove());
    scene::scene_hooks::Get() = saved;
}

}  // namespace
