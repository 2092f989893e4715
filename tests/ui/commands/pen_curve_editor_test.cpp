// The pen curve editor: "Cancel" restores the curve even after a file was
// loaded, "Ok" keeps the user's flag unless the curve was edited, a file
// that holds no well formed curve is refused, and the preset key follows the
// active tool.
#include "ui/commands/pen_curve_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "paint/tools/pressure_curves.h"
#include "tests/app/app_fixture.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/dialogs.h"
#include "ui/kit/curve.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/widget_tree.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/options/app_options.h"
#include "ui/options/folder_states.h"

namespace {

using namespace ui;

// What the user does at each showing of a modal dialog: a button (1-based).
std::vector<std::function<int()>> g_turns;
// Turns taken so far. It is the index into g_turns, so a test that assigns a new script has to set
// it back to 0 as well.
int g_shown = 0;
// The button held down for the current showing, or -1 when the next call has to take a turn from
// the script.
int g_press = -1;

// Replaces the platform's modal loop: it presses the scripted button and calls check until that
// returns true, so no real input is needed.
void ScriptedLoop(bool (*check)()) {
    // A dialog that still has closing frames to run uses up no turn; check is called until it is
    // done.
    if (Dialog().CloseFramesLeft > 0) {
        while (!check()) {
        }
        return;
    }
    // The calls to check below are limited, so the loop can return without a result. g_press then
    // keeps its button, and the next call presses it again without counting a second showing.
    if (g_press == -1) {
        const int turn = g_shown++;
        // Past the end of the script button 5 is pressed, which is Cancel in the curve editor. An
        // unexpected extra showing is thus still counted in g_shown, where the tests can see it.
        g_press = turn < int(g_turns.size()) ? g_turns[turn]() : 5;
    }
    Dialog().PendingDialogResult = g_press;
    for (int i = 0; i < 10 && !check(); ++i) {
    }
    // With a result the showing is over, and the next one takes the next turn. For the buttons 4
    // and 5 that makes two showings and g_shown ends at 2.
    if (Dialog().DialogResult != 0) g_press = -1;
}

// The range gives this tool a default opacity line the tests can recognise: y is 0.2 at the first
// point and 0.9 at the second.
class CurveTool : public paint_testing::FakeTool {
public:
    void GetOpacityCurveRange(float out[2]) override {
        out[0] = 0.2f;
        out[1] = 0.9f;
    }
};

std::string Xml(One2DCurve& c) {
    _str s;
    c.SaveXmlToString(&s);
    // A std::string must not be made from a null pointer, so a null text becomes "".
    return s.c_str() ? s.c_str() : "";
}

class PenCurveEditor : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        app::SetUserDataFolderForTesting(user.c_str());
        SetOptionsLoadedForTesting(true);
        FolderStates().ResetMembers(&FolderStates());
        // The dialog platform is shared by the whole run; the old loop is kept so that TearDown
        // can put it back.
        savedLoop_ = GetDialogPlatform().runModalLoop;
        GetDialogPlatform().runModalLoop = ScriptedLoop;
        InitDialogButtonSets();
        g_turns.clear();
        g_shown = 0;
        g_press = -1;
        // The static initialiser runs once per process, so the tool is registered once although
        // SetUp runs before each test.
        [[maybe_unused]] static bool registered = [] {
            static CurveTool tool;  // lives for the run, as the registry expects
            paint::RegisterTool(&tool, "CurveEditorTool");
            return true;
        }();
        // Read before the switch below, or TearDown would bring back the test tool itself.
        previous_ = paint::GetActiveTool();
        paint::ActivateToolByName("CurveEditorTool");
        paint::ClearPressureCurveEdits();
        // The file dialog is answered from the answer member at the time of the call: a path
        // confirms it, an empty string cancels it.
        dialogs.file = [this](const win32::FileDialogRequest&) {
            win32::FileDialogAnswer a;
            a.ok = !answer.empty();
            a.path = answer;
            return a;
        };
    }
    void TearDown() override {
        paint::ClearPressureCurveEdits();
        if (previous_) paint::ActivateToolByName(previous_->name.c_str());
        GetDialogPlatform().runModalLoop = savedLoop_;
        FolderStates().ResetMembers(&FolderStates());
        SetOptionsLoadedForTesting(false);
        app::SetUserDataFolderForTesting("");
        TempFolders::TearDown();
    }
    // A curve file with these points (x, y, state).
    std::string CurveFile(const char* name, std::vector<std::array<float, 3>> points) {
        One2DCurve c;
        for (auto& p : points) c.AddPoint(p[0], p[1], int(p[2]));
        const std::string path = user + "/" + name;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(c.SaveXmlFile(path.c_str()));
        return path;
    }
    testing_support::ScriptedDialogs dialogs;
    std::string answer;
    paint::BasicTool* previous_ = nullptr;
    void (*savedLoop_)(bool (*)()) = nullptr;
};

TEST_F(PenCurveEditor, CancelAfterLoadRestoresTheCurveAsItWas) {
    One2DCurve& record = PressureCurveRecord(paint::kOpacityCurve);
    paint::ResetPressureCurves(*paint::GetActiveTool());
    RefreshPressureCurve(paint::kOpacityCurve);
    const std::string before = Xml(record);
    // A copy, not a reference: the editor changes the live points while the test runs.
    const auto pointsBefore = paint::GetPressureCurve(paint::kOpacityCurve).points;
    ASSERT_EQ(pointsBefore.size(), 2u);
    EXPECT_FLOAT_EQ(pointsBefore[0].y, 0.2f) << "the tool's default line";

    // Three points against the two of the default line, so the point count tells which curve is in
    // the record.
    answer = CurveFile("bend.curve_xml", {{0, 0, 4}, {0.5f, 0.9f, 0}, {1, 0.3f, 4}});
    g_turns = {[] { return 4; },  // Load
               [&] {
                   EXPECT_EQ(record.PointCount(), 3) << "the file's curve is shown";
                   return 5;  // Cancel
               }};
    EXPECT_TRUE(EditPressureCurve(paint::kOpacityCurve));
    // Load leaves the editor open, hence a second showing for Cancel.
    EXPECT_EQ(g_shown, 2);
    EXPECT_EQ(Xml(record), before);
    const auto& after = paint::GetPressureCurve(paint::kOpacityCurve).points;
    ASSERT_EQ(after.size(), pointsBefore.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // Compared exactly, not with a tolerance: Cancel has to give back the same values, not
        // close ones.
        EXPECT_EQ(after[i].x, pointsBefore[i].x);
        EXPECT_EQ(after[i].y, pointsBefore[i].y);
        EXPECT_EQ(after[i].kind, pointsBefore[i].kind);
    }
    EXPECT_FALSE(paint::GetPressureCurve(paint::kOpacityCurve).edited);
}

TEST_F(PenCurveEditor, OkKeepsTheFlagUnlessTheCurveChanged) {
    paint::PressureCurve& pen = paint::GetPressureCurve(paint::kDepthCurve);
    // Both values are tried, so an Ok that merely set or merely cleared the flag would fail one
    // round.
    for (bool flag : {false, true}) {
        pen.edited = flag;
        g_shown = 0;
        g_turns = {[] { return 1; }};
        EditPressureCurve(paint::kDepthCurve);
        EXPECT_EQ(pen.edited, flag);
    }
    // A loaded curve is the user's own once kept.
    pen.edited = false;
    answer = CurveFile("own.curve_xml", {{0, 0.1f, 4}, {1, 0.7f, 4}});
    g_shown = 0;
    g_turns = {[] { return 4; }, [] { return 1; }};
    EditPressureCurve(paint::kDepthCurve);
    EXPECT_TRUE(pen.edited);
    ASSERT_EQ(pen.points.size(), 2u);
    EXPECT_FLOAT_EQ(pen.points[1].y, 0.7f);
    // "Ok" stored the pen settings under the tool's name.
    EXPECT_STREQ(PressureCurvePresetKey(), "CurveEditorTool");
}

TEST_F(PenCurveEditor, AFileWithoutAWellFormedCurveIsRefused) {
    paint::PressureCurve& pen = paint::GetPressureCurve(paint::kRadiusCurve);
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> points;
    } cases[] = {
        {"empty.curve_xml", {}},
        {"outside.curve_xml", {{0, 0, 4}, {0.5f, 1.5f, 0}, {1, 1, 4}}},
        {"loose_end.curve_xml", {{0, 0, 4}, {1, 1, 0}}},
    };
    for (const Case& c : cases) {
        paint::ResetPressureCurves(*paint::GetActiveTool());
        const auto before = pen.points;
        answer = CurveFile(c.name, c.points);
        g_shown = 0;
        // The refusal puts a message between Load and the final Ok, which makes three showings.
        // Ending with Ok matters: it would keep the file's curve if the editor had taken it.
        g_turns = {[] { return 4; }, [] { return 1; } /* the message */, [] { return 1; }};
        EditPressureCurve(paint::kRadiusCurve);
        EXPECT_EQ(g_shown, 3) << c.name << ": the message was shown";
        EXPECT_EQ(pen.points.size(), before.size()) << c.name;
        // The flag decides the loose_end case. That file holds two points, as many as a default
        // line, so the size check alone could not show that it was refused.
        EXPECT_FALSE(pen.edited) << c.name;
    }
    // Not a curve file at all.
    answer = user + "/junk.curve_xml";
    app_testing::TempFolders::WriteFile(answer, "<<<not xml");
    g_shown = 0;
    g_turns = {[] { return 4; }, [] { return 1; }, [] { return 5; }};
    EditPressureCurve(paint::kRadiusCurve);
    EXPECT_EQ(pen.points.size(), 2u);
}

TEST_F(PenCurveEditor, ToDefaultBringsBackTheToolsLineAndStaysOpen) {
    WriteFile(program + "/text.xml",
              "<ClassArray.TextItem><TextItem><ID>ToDefault</ID><Text>Default</Text></TextItem>"
              "</ClassArray.TextItem>");
    // The tables are reset after the file is written, so that the button text is looked up in the
    // new file, and again at the end so that later tests do not see it.
    ResetTextTables();
    paint::PressureCurve& pen = paint::GetPressureCurve(paint::kOpacityCurve);
    // Starts from a three-point curve marked as edited, so that both the points and the flag have
    // to change.
    pen.points = {{0, 0.5f, 4}, {0.4f, 0.1f, 0}, {1, 0.5f, 4}};
    pen.edited = true;
    g_turns = {[] {
                   // The buttons show their texts, not their keys.
                   BaseWidget* b = Dialog().CurrentDialogFrame->FindChild("$DialogButton#2", true);
                   EXPECT_TRUE(b && b->AuxText == "Default");
                   return 2;
               },
               [] {
                   EXPECT_EQ(PressureCurveRecord(paint::kOpacityCurve).PointCount(), 2);
                   return 1;
               }};
    EditPressureCurve(paint::kOpacityCurve);
    // Button 2 did not close the editor: the second showing finds the two-point line and presses
    // Ok.
    EXPECT_EQ(g_shown, 2);
    // Although the curve changed, Ok after a return to the default does not mark it as the user's
    // own.
    EXPECT_FALSE(pen.edited);
    ASSERT_EQ(pen.points.size(), 2u);
    EXPECT_FLOAT_EQ(pen.points[0].y, 0.2f);
    EXPECT_FLOAT_EQ(pen.points[1].y, 0.9f);
    ResetTextTables();
}

}  // namespace
