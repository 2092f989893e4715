#include "paint/tool_hooks_install.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_hooks.h"
#include "app/paintroom_hooks.h"
#include "tests/paint/fake_tool.h"

namespace {

using paint_testing::FakeTool;
using paint_testing::Log;

class ToolHooks : public paint_testing::ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        savedRoom = app::paintroom_hooks::Get();
        savedFrame = app::frame_hooks::Get();
        paint::InstallToolHooks();
    }
    void TearDown() override {
        app::paintroom_hooks::Get() = savedRoom;
        app::frame_hooks::Get() = savedFrame;
        ToolTest::TearDown();
    }
    // The frame step's tool switch as the paint-room stretch makes it.
    static void FrameSwitch() {
        auto& p = app::paintroom_hooks::Get();
        const char* requested = p.requestedTool();
        if (!requested || !*requested) return;
        const std::string next = requested, previous = p.activeToolName();
        if (next == previous) return;
        p.leaveActiveTool();
        p.enterTool(next.c_str());
        p.takeToolBoundingBox();
    }
    app::paintroom_hooks::Table savedRoom;
    app::frame_hooks::Table savedFrame;
};

TEST_F(ToolHooks, TheFrameSwitchLeavesTheOldToolBeforeEnteringAndCountsIt) {
    FakeTool pen(0.0f), air(1.0f);
    paint::RegisterTool(&pen, "StdPen");
    paint::RegisterTool(&air, "Airbrush");
    auto& p = app::paintroom_hooks::Get();
    EXPECT_FALSE(p.anyToolActive());
    EXPECT_STREQ(p.activeToolName(), "");  // the stand-in tool

    FrameSwitch();  // selected position 0: the pen
    EXPECT_EQ(Log(), (std::vector<std::string>{"StdPen.enter"}));
    EXPECT_EQ(pen.activationCount, 1);
    EXPECT_TRUE(p.anyToolActive());

    Log().clear();
    FrameSwitch();  // nothing to do: the pen is current
    EXPECT_TRUE(Log().empty());

    paint::SetSelectedListPosition(1);
    FrameSwitch();
    EXPECT_EQ(Log(), (std::vector<std::string>{"StdPen.leave", "Airbrush.enter"}));
    EXPECT_EQ(air.activationCount, 1);
    EXPECT_EQ(pen.activationCount, 1);
    EXPECT_STREQ(p.activeToolName(), "Airbrush");

    float centre[3] = {1, 1, 1};
    ASSERT_TRUE(app::frame_hooks::Get().toolBoxCentre(centre));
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
    pen.active = true;
    auto& p = app::paintroom_hooks::Get();
    p.activeToolDrawStep();
    p.backgroundToolsDrawOverlay();
    EXPECT_EQ(Log(), (std::vector<std::string>{"StdPen.render", "StillImageTool.overlay"}));
}

TEST_F(ToolHooks, PenPanelPartsFollowTheToolOrAreAllEnabled) {
    static std::vector<std::string>* log = &Log();
    paint::paint_hooks::Get().setPenPanelPart = [](int part, bool on) {
        log->push_back(std::to_string(part) + (on ? "+" : "-"));
    };
    struct NoStrips : FakeTool {
        using FakeTool::FakeTool;
        bool UsesStripsRow() override { return false; }
        bool UsesPenChannel(int row) override { return row != 1; }
    } tool(0.0f);
    paint::RegisterTool(&tool, "NoStrips");
    tool.active = true;
    auto& p = app::paintroom_hooks::Get();
    p.toolSetsPenPanelParts();
    EXPECT_EQ(Log(), (std::vector<std::string>{"0+", "1-", "3+", "4-", "5+"}));
    Log().clear();
    p.enableAllPenPanelParts();
    EXPECT_EQ(Log(), (std::vector<std::string>{"0+", "1+", "3+", "4+", "5+"}));
}

TEST_F(ToolHooks, RegistrationAndHintsComeFromTheToolFramework) {
    EXPECT_NE(app::frame_hooks::Get().registerTools, nullptr);
    struct Hinting : FakeTool {
        using FakeTool::FakeTool;
        const char* GetWorkHintKey() override { return "FILL_HINT"; }
    } tool(0.0f);
    paint::RegisterTool(&tool, "FillTool");
    auto& p = app::paintroom_hooks::Get();
    EXPECT_STREQ(p.toolHintKey(), "");
    tool.active = true;
    EXPECT_STREQ(p.toolHintKey(), "FILL_HINT");
    EXPECT_TRUE(p.toolTakesPenShapes());
    EXPECT_EQ(app::frame_hooks::Get().toolStatusText(), "");
}

}  // namespace
