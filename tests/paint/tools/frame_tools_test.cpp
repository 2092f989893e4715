#include "paint/tools/frame_tools.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/scene_widget.h"
#include "tests/paint/fake_tool.h"
#include "ui/panels/panels.h"

namespace {

using paint_testing::FakeTool;
using paint_testing::Log;

class ToolHooks : public paint_testing::ToolTest {
protected:
    // The tool switch of the paint-room stretch, in its order (the presets
    // and panels aside).
    static void FrameSwitch() {
        const char* requested = paint::RequestedToolName();
        if (!requested || !*requested) return;
        // Both names are copied into strings, so the comparison is by text and next no longer
        // depends on the returned pointer once the hooks below run.
        const std::string next = requested, previous = paint::GetActiveTool()->name.c_str();
        if (next == previous) return;
        // This has to run before EnterToolByName: afterwards GetActiveTool gives the new tool, and
        // the old one would never get its leave call. The second GetActiveTool call below relies
        // on that change to focus on the tool just entered.
        paint::GetActiveTool()->OnDeactivate();
        paint::EnterToolByName(next.c_str());
        paint::TakeFocusBox(paint::GetActiveTool());
    }
};

TEST_F(ToolHooks, TheFrameSwitchLeavesTheOldToolBeforeEnteringAndCountsIt) {
    FakeTool pen(0.0f), air(1.0f);
    paint::RegisterTool(&pen, "StdPen");
    paint::RegisterTool(&air, "Airbrush");
    EXPECT_FALSE(paint::AnyToolActive());
    EXPECT_STREQ(paint::GetActiveTool()->name.c_str(), "");  // the stand-in tool

    FrameSwitch();  // selected position 0: the pen
    EXPECT_EQ(Log(), (std::vector<std::string>{"StdPen.enter"}));
    EXPECT_EQ(pen.activationCount, 1);
    EXPECT_TRUE(paint::AnyToolActive());

    Log().clear();
    FrameSwitch();  // nothing to do: the pen is current
    EXPECT_TRUE(Log().empty());

    // Position 1 is the Airbrush, so the requested name now differs from the current one and the
    // switch goes through. The pen's count stays at 1, since leaving a tool does not count as an
    // activation.
    paint::SetSelectedListPosition(1);
    FrameSwitch();
    EXPECT_EQ(Log(), (std::vector<std::string>{"StdPen.leave", "Airbrush.enter"}));
    EXPECT_EQ(air.activationCount, 1);
    EXPECT_EQ(pen.activationCount, 1);
    EXPECT_STREQ(paint::GetActiveTool()->name.c_str(), "Airbrush");

    // Filled with ones so that the zero expected below can only come from ToolBoxCentre writing
    // it.
    float centre[3] = {1, 1, 1};
    ASSERT_TRUE(paint::ToolBoxCentre(centre));
    EXPECT_FLOAT_EQ(centre[0], 0.0f);  // the box around the origin of an empty model
}

TEST_F(ToolHooks, BackgroundToolsDrawTheirOverlayAndTheCurrentToolDrawsTheScene) {
    struct Drawing : FakeTool {
        using FakeTool::FakeTool;
        void RenderScene() override { Note("render"); }
    } pen(0.0f), still(1.0f, true), other(2.0f);
    paint::RegisterTool(&pen, "StdPen");
    paint::RegisterTool(&still, "StillImageTool");
    paint::RegisterTool(&other, "Other");
    // Only the pen is marked active. The still tool gets its overlay call without that flag, and
    // the third tool, neither active nor built with true, must add nothing to the log.
    pen.active = true;
    paint::GetActiveTool()->RenderScene();
    paint::StaysActiveDrawOverlay();
    EXPECT_EQ(Log(), (std::vector<std::string>{"StdPen.render", "StillImageTool.overlay"}));
}

TEST_F(ToolHooks, PenPanelPartsFollowTheToolOrAreAllEnabled) {
    auto parts = [](bool all) {
        std::vector<std::string> out;
        // Encodes each part as its number plus a sign, so a failure shows which part differs.
        for (int part : {0, 1, 3, 4, 5}) out.push_back(std::to_string(part) + (paint::PenPanelPartEnabled(part, all) ? "+" : "-"));
        return out;
    };
    struct NoStrips : FakeTool {
        using FakeTool::FakeTool;
        bool UsesStripsRow() override { return false; }
        bool UsesPenChannel(int row) override { return row != 1; }
    } tool(0.0f);
    paint::RegisterTool(&tool, "NoStrips");
    tool.active = true;
    // Part 1 is off because the tool refuses row 1, and part 4 because it has no strips row.
    // Passing true overrides both answers.
    EXPECT_EQ(parts(false), (std::vector<std::string>{"0+", "1-", "3+", "4-", "5+"}));
    EXPECT_EQ(parts(true), (std::vector<std::string>{"0+", "1+", "3+", "4+", "5+"}));
    paint::SetPenPanelParts(false);  // handed to the pen panel (none exists here)
}

TEST_F(ToolHooks, HintsAndStatusComeFromTheActiveTool) {
    struct Hinting : FakeTool {
        using FakeTool::FakeTool;
        const char* GetWorkHintKey() override { return "FILL_HINT"; }
    } tool(0.0f);
    paint::RegisterTool(&tool, "FillTool");
    EXPECT_STREQ(paint::GetActiveTool()->GetWorkHintKey(), "");
    tool.active = true;
    EXPECT_STREQ(paint::GetActiveTool()->GetWorkHintKey(), "FILL_HINT");
    EXPECT_TRUE(paint::GetActiveTool()->KeepsSpecialPen());
    EXPECT_EQ(paint::ToolStatusText(), "");
}

TEST_F(ToolHooks, APressTakenByAStaysActiveToolNeverReachesTheCurrentTool) {
    FakeTool current(0.0f), still(1.0f, true);
    paint::RegisterTool(&current, "StdPen");
    paint::RegisterTool(&still, "StillImageTool");
    current.active = true;
    scene::SceneWidget widget;
    EXPECT_FALSE(widget.OnKeyDown(scene::kKeyLeftButton));
    // Neither tool takes the press, so it passes through both, the stays-active one first, and
    // OnKeyDown returns false.
    EXPECT_EQ(Log(), (std::vector<std::string>{"StillImageTool.leftDown", "StdPen.leftDown"}));

    Log().clear();
    still.takesInput = true;
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyLeftButton));
    EXPECT_TRUE(widget.OnMouseMove());
    EXPECT_TRUE(widget.OnKeyUp(scene::kKeyLeftButton));
    EXPECT_EQ(Log(), (std::vector<std::string>{"StillImageTool.leftDown", "StillImageTool.move",
                                               "StillImageTool.leftUp"}));
}

TEST_F(ToolHooks, APendingPointPickTakesTheLeftPressBeforeAnyTool) {
    FakeTool current(0.0f), still(1.0f, true);
    paint::RegisterTool(&current, "StdPen");
    paint::RegisterTool(&still, "StillImageTool");
    // Both tools could receive the press, so an empty log shows that the pick came first.
    current.active = still.takesInput = true;
    scene::AppScene.PenHit.Point = comms::cVec3(4, 5, 6);
    paint::PendingPointPick pick;
    paint::SetPendingPointPick(&pick);
    scene::SceneWidget widget;
    EXPECT_TRUE(widget.OnKeyDown(scene::kKeyLeftButton));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(pick.done);
    EXPECT_FLOAT_EQ(pick.point[1], 5.0f);
    // AppScene is shared by the whole program, so the point is put back for later tests.
    scene::AppScene.PenHit.Point = comms::cVec3(0, 0, 0);
}

TEST_F(ToolHooks, CursorPickAndStrokeQueriesAskTheCurrentTool) {
    struct Picky : FakeTool {
        using FakeTool::FakeTool;
        bool SnapsCursorToSurface() override { return false; }
        bool WorksOnHiddenFaces() override { return true; }
        bool ShowsPenPreview() override { return true; }
        bool IsRadiusFixed() override { return true; }
        int GetMenuState() override { return 7; }
    } tool(0.0f);
    FakeTool overlay(5.0f);
    paint::RegisterTool(&tool, "Picky");
    paint::RegisterTool(&overlay, "HideTool");
    paint::AddOverlayTool(&overlay);
    tool.active = true;
    EXPECT_FALSE(paint::GetActiveTool()->SnapsCursorToSurface());
    bool switches[4];
    paint::ToolStrokeSwitches(switches);
    EXPECT_FALSE(switches[0]);
    EXPECT_TRUE(switches[1]);
    int shapes[3];
    paint::ToolPanelShapes(shapes);
    EXPECT_EQ(shapes[1], 7);
    // Variation is allowed globally, so the false result below comes from the tool's fixed radius.
    // Once neither tool is active, the same setting gives true.
    ui::AllowRadiusVariation = true;
    EXPECT_FALSE(paint::PressureChangesRadius());  // the tool's radius is fixed
    tool.active = false;
    overlay.active = false;
    EXPECT_TRUE(paint::PressureChangesRadius());
    ui::AllowRadiusVariation = false;
}

TEST_F(ToolHooks, UndoWaitsWhileTheCurrentToolRefusesIt) {
    struct Busy : FakeTool {
        using FakeTool::FakeTool;
        bool AllowsUndo() override { return false; }
    } tool(0.0f);
    paint::RegisterTool(&tool, "Busy");
    // Registering a tool does not make it current, so the refusal counts only after active is set.
    EXPECT_TRUE(paint::GetActiveTool()->AllowsUndo());  // the stand-in tool
    tool.active = true;
    EXPECT_FALSE(paint::GetActiveTool()->AllowsUndo());
    tool.active = false;
}

}  // namespace
