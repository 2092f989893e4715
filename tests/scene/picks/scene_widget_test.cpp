/*
 * Drives the scene widget's key, button and pointer-move handlers directly and checks who is
 * offered an input, in what order, and what the handler returns. Two fake tools sit in the tool
 * registry and write their hook calls into one shared list, which a test compares with the
 * expected sequence. The fixture resets the global input, drag and cursor state and registers the
 * tools before a test runs, and its teardown empties the registry while the tools still exist.
 * Pending point picks, stroke shapes, the Shift drag state and the screenshot probe are reached
 * through the same handlers.
 */
#include "scene/picks/scene_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "scene/draw/exit_confirm.h"
#include "scene/picks/press_position.h"
#include "comms/core/cio.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "tests/support/temp_files.h"
#include "tests/comms/core/window_fixture.h"

namespace {

// The real tool registry with two recording tools: the active one, and one
// that takes input in the background (registered first, never active). With
// no stroke shape chosen the stroke shapes take nothing.
std::vector<std::string>* g_calls = nullptr;

// The input hooks all end in Note, so a test sets per tool, through takes, whether an input counts
// as consumed. Expected entries are the role, a space and the hook name: role "tool" and hook
// "LeftDown" give "tool LeftDown". g_calls has to point at a list before a hook runs.
class RecordingTool : public paint::BasicTool {
public:
    RecordingTool(const char* role, bool background) : role(role) { staysActive = background; }
    const char* role;
    bool active = false;
    bool takes = false;
    bool ownsShift = false, shiftStartsDrag = false;

    // The call is logged whatever the answer is, so an offer that the tool refuses still shows up
    // in the list. That is how the tests tell a refused input from one that was never offered.
    bool Note(const char* hook) {
        g_calls->push_back(std::string(role) + " " + hook);
        return takes;
    }
    bool IsActive() override { return active; }
    bool IgnoresShiftConstraint() override { return ownsShift; }
    bool ShiftPressConstrains() override { return shiftStartsDrag; }
    bool OnLeftButtonDown() override { return Note("LeftDown"); }
    bool OnLeftButtonUp() override { return Note("LeftUp"); }
    bool OnRightButtonDown() override { return Note("RightDown"); }
    bool OnRightButtonUp() override { return Note("RightUp"); }
    bool OnMiddleButtonDown() override { return Note("MiddleDown"); }
    bool OnMiddleButtonUp() override { return Note("MiddleUp"); }
    bool OnMouseMove() override { return Note("PointerMove"); }
    bool OnLeftDoubleClick() override { return Note("LeftDoubleClick"); }
    bool OnRightDoubleClick() override { return Note("RightDoubleClick"); }
    bool OnMiddleDoubleClick() override { return Note("MiddleDoubleClick"); }
};

class SceneWidgetTest : public testing_support::WindowFixture {
protected:
    // The background tool is registered before the active one, and the expected lists rely on that
    // order. The stored cursor position starts at -1 while the overridden cursor stands at (10,
    // 20), so a test can tell whether a press recorded its position.
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        app::ResetInputQueryState();
        g_calls = &calls;
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&background, "Background");
        paint::RegisterTool(&tool, "Tool");
        tool.active = true;
        scene::ShiftDragState = 0;
        scene::LastKey = 0;
        scene::LastCursorPosition[0] = scene::LastCursorPosition[1] = -1.0f;
        app::SetCursorOverride(true, 10.0f, 20.0f);
    }
    // The registry was given the addresses of the fixture's own tools, so it is emptied here,
    // before those members are destroyed. The same holds for g_calls, which points at the calls
    // member.
    void TearDown() override {
        paint::ResetToolRegistryForTests();
        g_calls = nullptr;
        app::ResetInputQueryState();
        WindowFixture::TearDown();
    }
    // The next button event is a double click.
    void DoubleClick(int key) {
        // The flag is set by sending an event through the real queue: popping it is what makes
        // IsDoubleClick true. The popped event belongs to the caller, hence the delete, and the
        // flag outlives it.
        auto* e = new comms::cInputEvent;
        e->type = comms::kEventKeyChange;
        e->key = key;
        e->pressed = 1;
        e->doubleClick = 1;
        comms::cInput::PostEvent(e, false);
        delete comms::cInput::PopEvent();
        ASSERT_TRUE(comms::cInput::IsDoubleClick());
    }
    void Keys(bool shift, bool left) {
        // Both states are set outright, so passing false releases what an earlier table row held
        // down. Code 16 is the Shift key.
        devices.Press(16, shift);
        Frame(0.01);
        app::SetHeldLeftButton(left);
    }
    using Calls = std::vector<std::string>;

    Calls calls;
    RecordingTool background{"background", true};
    RecordingTool tool{"tool", false};
    scene::SceneWidget widget;
};

// Both tools are willing to take the input, yet the list holds a single entry: a double click goes
// straight to the active tool, without a background offer and without a plain LeftDown beside it.
TEST_F(SceneWidgetTest, LeftDoubleClickReachesOnlyTheDoubleClickHook) {
    DoubleClick(scene::kKeyLeftButton);
    tool.takes = true;
    background.takes = true;
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyLeftButton));
    EXPECT_EQ(calls, (Calls{"tool LeftDoubleClick"}));
    EXPECT_EQ(scene::LastCursorPosition[0], -1.0f);  // no press position
    EXPECT_EQ(scene::LastKey, 0);                    // buttons leave LastKey alone
}

TEST_F(SceneWidgetTest, LeftPressGoesToAPendingPickThenBackgroundThenTool) {
    struct Case {
        bool background, tool, result;
        Calls calls;
    };
    // In the first row the tool would take the press too, but is not asked once the background
    // tool has. The last row returns false with both asked, and the cursor position is recorded
    // all the same.
    const Case cases[] = {
        {true, true, true, {"background LeftDown"}},
        {false, true, true, {"background LeftDown", "tool LeftDown"}},
        {false, false, false, {"background LeftDown", "tool LeftDown"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        background.takes = c.background, tool.takes = c.tool;
        scene::LastCursorPosition[0] = scene::LastCursorPosition[1] = -1.0f;
        EXPECT_EQ(widget.OnKeyDown(scene::kKeyLeftButton), c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(scene::LastCursorPosition[0], 10.0f);
        EXPECT_EQ(scene::LastCursorPosition[1], 20.0f);
    }
    // A point pick that waits takes the press before every tool.
    static bool picked;
    // The callback is a lambda without captures, so the flag it sets has to be static. It is
    // cleared here because a static keeps its value when the test is repeated in one process.
    picked = false;
    paint::PendingPointPick pick;
    pick.onDone = [](paint::PendingPointPick*) { picked = true; };
    paint::SetPendingPointPick(&pick);
    calls.clear();
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyLeftButton));
    EXPECT_TRUE(picked);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SceneWidgetTest, ALeftPressTheToolRefusesReachesTheStrokeShapes) {
    paint::ResetStrokeShapes();
    const float at[2] = {40, 50};
    // The shape pointer is set apart from the overridden cursor at (10, 20), so the 40 checked
    // below can only have come from the shape pointer.
    paint::SetShapePointerForTests(at);
    paint::ShapeMode = paint::kShapeLasso;
    tool.takes = true;  // taken by the tool: no lasso point
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyLeftButton));
    EXPECT_EQ(paint::StrokePointList.Count(), 0);
    tool.takes = false;
    // The lasso gains its point although the widget answers false: the stroke shapes come after
    // both tools, and their use of the press does not count as consuming it.
    EXPECT_FALSE(widget.OnKeyDown(scene::kKeyLeftButton));
    ASSERT_EQ(paint::StrokePointList.Count(), 1);
    EXPECT_EQ(paint::StrokePointList[0].pt2D[0], 40.0f);
    EXPECT_EQ(calls, (Calls{"background LeftDown", "tool LeftDown", "background LeftDown", "tool LeftDown"}));
    // The shape mode and the point list are globals that the fixture does not reset, so the test
    // puts them back itself.
    paint::ShapeMode = 0;
    paint::ResetStrokeShapes();
}

// A right press that changes the kind of the spline point under the pointer
// is that press's whole work: neither a background tool nor the active tool
// sees it, so one click never does two things.
TEST_F(SceneWidgetTest, ARightPressOnASplinePointEndsThere) {
    paint::ResetStrokeShapes();
    paint::ShapeMode = paint::kShapeSpline;
    paint::StrokePointList.Add(paint::MakeStrokePoint(40, 50));
    paint::StrokePointList[0].Sharp = 0, paint::StrokePointList[0].BSpline = 0;
    const float on[2] = {41, 50}, away[2] = {400, 400};
    // The tool would accept the press, so the empty call list below, and not the true result
    // alone, shows that the spline point ended it.
    tool.takes = true;
    // The pointer is one unit beside the point at (40, 50), which is near enough to hit it; Sharp
    // then goes from 0 to 1.
    paint::SetShapePointerForTests(on);
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyRightButton));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(paint::StrokePointList[0].Sharp, 1);
    // Away from every point the press goes on as usual.
    paint::SetShapePointerForTests(away);
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyRightButton));
    EXPECT_EQ(calls, (Calls{"background RightDown", "tool RightDown"}));
    EXPECT_EQ(paint::StrokePointList[0].Sharp, 1);
    paint::ShapeMode = 0;
    paint::ResetStrokeShapes();
}

TEST_F(SceneWidgetTest, OtherButtonsAndMoves) {
    tool.takes = true;
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyRightButton));
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyMiddleButton));
    EXPECT_TRUE(widget.OnMouseMove());
    EXPECT_EQ(calls, (Calls{"background RightDown", "tool RightDown", "background MiddleDown", "tool MiddleDown",
                            "background PointerMove", "tool PointerMove"}));
    // Right and middle double clicks follow the rule of the left one: the background tool is
    // passed over and no plain press hook is called.
    calls.clear();
    DoubleClick(scene::kKeyRightButton);
    widget.OnKeyDown(scene::kKeyRightButton);
    DoubleClick(scene::kKeyMiddleButton);
    widget.OnKeyDown(scene::kKeyMiddleButton);
    EXPECT_EQ(calls, (Calls{"tool RightDoubleClick", "tool MiddleDoubleClick"}));
}

TEST_F(SceneWidgetTest, ReleasesOfferedToBackgroundFirst) {
    background.takes = true;
    EXPECT_TRUE(widget.OnKeyUp(scene::kKeyRightButton));
    EXPECT_EQ(calls, (Calls{"background RightUp"}));  // never reaches the tool

    calls.clear();
    background.takes = false;
    tool.takes = false;
    EXPECT_FALSE(widget.OnKeyUp(scene::kKeyLeftButton));
    EXPECT_FALSE(widget.OnKeyUp(scene::kKeyRightButton));
    EXPECT_FALSE(widget.OnKeyUp(scene::kKeyMiddleButton));
    // The release of an ordinary key is not offered to the tools, so it adds nothing to the list
    // below.
    EXPECT_FALSE(widget.OnKeyUp(app::GetKeyIndex('A')));
    EXPECT_EQ(calls, (Calls{"background LeftUp", "tool LeftUp", "background RightUp", "tool RightUp",
                            "background MiddleUp", "tool MiddleUp"}));
}

// Both tools would take anything offered, so the empty list at the end proves that a disabled
// widget offers them nothing. LastKey and ShiftDragState are still updated, the latter going from
// 0 to 1 on the left press with Shift held.
TEST_F(SceneWidgetTest, DisabledKeepsOnlyTheBookkeeping) {
    widget.disabled = true;
    tool.takes = background.takes = true;
    EXPECT_FALSE(widget.OnKeyDown(app::GetKeyIndex('A')));
    EXPECT_EQ(scene::LastKey, 'A');
    // A left press with Shift held for a tool whose drags start with Shift.
    tool.shiftStartsDrag = true;
    Keys(true, false);
    EXPECT_FALSE(widget.OnKeyDown(scene::kKeyLeftButton));
    EXPECT_EQ(scene::ShiftDragState, 1);
    EXPECT_FALSE(widget.OnKeyUp(scene::kKeyLeftButton));
    EXPECT_FALSE(widget.OnKeyDown(scene::kKeyRightButton));
    EXPECT_FALSE(widget.OnMouseMove());
    // Shift itself while disabled: LastKey only.
    scene::ShiftDragState = 0;
    EXPECT_FALSE(widget.OnKeyDown(app::GetKeyIndex(16)));
    EXPECT_EQ(scene::LastKey, 16);
    EXPECT_EQ(scene::ShiftDragState, 0);
    EXPECT_TRUE(calls.empty());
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
        // Each row sets all the inputs that it depends on, including the state before the press,
        // so rows can be added or moved freely.
        tool.ownsShift = c.ownsShift, tool.shiftStartsDrag = c.startsDrag;
        Keys(true, c.left);
        scene::ShiftDragState = c.before;
        EXPECT_FALSE(widget.OnKeyDown(shift));
        EXPECT_EQ(scene::ShiftDragState, c.after) << c.ownsShift << c.startsDrag << c.left << c.before;
    }
    // The left press: only with Shift held, a Shift-drag tool and state 0.
    struct Press {
        bool ownsShift, startsDrag, shiftHeld;
        int before, after;
    };
    // Just the first row moves the state to 1. The others each break one condition: Shift not
    // held, a tool that does not start drags with Shift, a tool that owns Shift, and a state that
    // is already -1.
    const Press presses[] = {
        {false, true, true, 0, 1}, {false, true, false, 0, 0}, {false, false, true, 0, 0},
        {true, true, true, 0, 0},  {false, true, true, -1, -1},
    };
    for (const Press& p : presses) {
        tool.ownsShift = p.ownsShift, tool.shiftStartsDrag = p.startsDrag;
        Keys(p.shiftHeld, false);
        scene::ShiftDragState = p.before;
        widget.OnKeyDown(scene::kKeyLeftButton);
        EXPECT_EQ(scene::ShiftDragState, p.after);
    }
}

TEST_F(SceneWidgetTest, KeysSetLastKeyAndF11ProbesTheScreenshotName) {
    // The probe's one lasting effect is the "ScreenShots" folder.
    const std::string folder = testing_support::MakeTempDir("quil_scene_widget_");
    // Copied into a string of its own, because the write folder is about to be replaced and has to
    // be put back afterwards.
    const std::string savedWrite = comms::cIO::GetWriteFolder().text;
    comms::cIO::SetWriteFolder(folder.c_str());
    // An ordinary key comes first and leaves the folder absent, so its later appearance can be put
    // down to key 122.
    EXPECT_FALSE(widget.OnKeyDown(app::GetKeyIndex('A')));
    EXPECT_FALSE(testing_support::PathExists(folder + "/ScreenShots"));
    EXPECT_FALSE(widget.OnKeyDown(app::GetKeyIndex(122)));
    EXPECT_EQ(scene::LastKey, 122);
    EXPECT_TRUE(testing_support::PathExists(folder + "/ScreenShots"));
    comms::cIO::SetWriteFolder(savedWrite.c_str());
    testing_support::RemoveTree(folder);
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
    // From here on w dangles. The new widget is checked by its layer and not by comparing
    // addresses, since an allocator may hand out the same address again.
    comms::ClearWidgets();  // deletes it; the next call makes a new one
    scene::SceneWidget* again = scene::CreateSceneWidget();
    EXPECT_EQ(comms::GetWidgetLayer(again), 0);
    comms::ClearWidgets();
}

// Runs without the fixture, so neither recording tool is registered and the widget is a plain
// local object.
TEST(SceneWidgetAbsent, NoToolConsumesNothing) {
    paint::ResetToolRegistryForTests();  // the default tool stands in
    scene::SceneWidget w;
    EXPECT_FALSE(w.OnKeyDown(scene::kKeyLeftButton));
    EXPECT_FALSE(w.OnKeyUp(scene::kKeyRightButton));
    EXPECT_FALSE(w.OnMouseMove());
}

}  // namespace
