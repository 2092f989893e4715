// Pen drawing modes, the tool's accepted modes, the step buttons and the
// wheel actions on the pen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/input/input_queries.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "tests/paint/fake_tool.h"
#include "ui/kit/input_routing.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_modes.h"

namespace {

using namespace ui;

// Checks which of the 19 pen modes the active tool leaves open, what picking a mode does to the
// variation switches and the stored points, and how held step buttons and the wheel move pen
// values. ModeTool answers the tool's questions from plain fields, so a test changes a field and
// reads the modes back through Available. Results are read from global paint and option state,
// which the PenModes fixture puts back after each test. Held steps run on FakeClock, so time moves
// only when a test adds to gNow.
struct ModeTool : paint_testing::FakeTool {
    bool areaOnly = false, areas = true, lines = true, previews = true, sourcePoly = true;
    int flags = 1;
    bool OnlyAreaStrokes() override { return areaOnly; }
    bool AllowsAreaStrokes() override { return areas; }
    bool AllowsLineStrokes() override { return lines; }
    bool AllowsPreviewStrokes() override { return previews; }
    bool AllowsSourcePolyStroke() override { return sourcePoly; }
    int GetStrokeFlags() override { return flags; }
};

class PenModes : public paint_testing::ToolTest {
protected:
    // Copied when the fixture object is made, before the test body runs, so it holds the pen as it
    // was before any change.
    opt::GeneralPenOptions savedPen = opt::GeneralPen;
    void TearDown() override {
        paint::StrokeMode = paint::ShapeMode = 0;
        paint::StrokePointList.NValues = 0;
        opt::GeneralPen = savedPen;
        paint::SmoothDegree = paint::SpecularOpacity = 1.0f;
        app::SetHeldLeftButton(false);
        SetPenStepClock(nullptr);
        ToolTest::TearDown();
    }
};

// One character per mode, mode 0 leftmost, so a failed comparison shows by position which mode
// differs.
std::string Available() {
    std::string s;
    for (int i = 0; i < kPenModeCount; ++i) s += PenModeAvailable(i) ? '1' : '0';
    return s;
}

TEST_F(PenModes, WhatTheToolAcceptsDecides) {
    EXPECT_EQ(Available(), std::string(19, '1'));  // no active tool
    ModeTool tool;
    paint::RegisterTool(&tool, "ModeTool");
    tool.active = true;
    // Each row changes at most one answer from the defaults. With no areas, characters 11 to 17
    // turn to 0 while 18 stays 1; with areas only, 11 to 17 are the ones left.
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas in the rows must not capture anything.
        void (*set)(ModeTool&);
        const char* available;
    } cases[] = {
        {"everything", [](ModeTool&) {}, "1111111111111111111"},
        {"no areas", [](ModeTool& t) { t.areas = false; }, "1111111111100000001"},
        {"areas only", [](ModeTool& t) { t.areaOnly = true; }, "0000000000011111110"},
        {"no lines", [](ModeTool& t) { t.lines = false; }, "1111110011111111111"},
        {"no previews", [](ModeTool& t) { t.previews = false; }, "1111111110011111111"},
        {"no extended stroke", [](ModeTool& t) { t.flags = 0; }, "1111111101111111110"},
        {"no source polygon", [](ModeTool& t) { t.sourcePoly = false; }, "1111111111111111110"},
    };
    for (const auto& c : cases) {
        // Every row starts from the default answers, not from what the row before left. The
        // registered tool stays the same object and only its answers are overwritten, so active
        // stays true; a new field in ModeTool has to be copied here too.
        ModeTool fresh;
        c.set(fresh);
        tool.areaOnly = fresh.areaOnly;
        tool.areas = fresh.areas;
        tool.lines = fresh.lines;
        tool.previews = fresh.previews;
        tool.sourcePoly = fresh.sourcePoly;
        tool.flags = fresh.flags;
        EXPECT_EQ(Available(), c.available) << c.what;
    }

    // An area-only tool makes the frame's fallback go to the rectangle.
    tool.areaOnly = true;
    // Starts from a pair that an area-only tool does not accept, so the fallback has to move.
    // Index 11 is also the first open position in the "areas only" row.
    paint::StrokeMode = 1;
    paint::ShapeMode = 0;
    EnsurePenModeAvailable();
    EXPECT_EQ(CurrentPenModeIndex(), 11);
    EXPECT_FALSE(SelectPenMode(0));  // refused: nothing changes
    EXPECT_EQ(CurrentPenModeIndex(), 11);
}

TEST_F(PenModes, ChoosingAModeSetsTheVariationSwitches) {
    // Both start as true, so the false values below prove that mode 0 cleared them.
    paint::AllowOpacityVariation = paint::AllowSpecularVariation = true;
    SelectPenMode(0);
    EXPECT_TRUE(paint::AllowDepthVariation);
    EXPECT_TRUE(AllowRadiusVariation);
    EXPECT_FALSE(paint::AllowOpacityVariation);
    EXPECT_FALSE(paint::AllowSpecularVariation);
    SelectPenMode(2);
    EXPECT_TRUE(paint::AllowOpacityVariation);
    // A stored point is needed for the zero count below to mean anything.
    paint::StrokePointList.Add(paint::MakeStrokePoint(1, 1));
    SelectPenMode(11);  // the rectangle: points go, switches stay
    EXPECT_EQ(paint::ShapeMode, 11);
    EXPECT_EQ(paint::StrokePointList.Count(), 0);
    EXPECT_TRUE(paint::AllowOpacityVariation);
    EXPECT_EQ(PenModeIcon(11, 0), 49);
    EXPECT_EQ(PenModeIcon(3, 3), 14);  // no mode has this pair
    // TearDown does not touch these four switches, so the test clears them itself.
    AllowRadiusVariation = paint::AllowDepthVariation = false;
    paint::AllowOpacityVariation = paint::AllowSpecularVariation = false;
}

uint32_t gNow = 0;
uint32_t FakeClock() { return gNow; }

TEST_F(PenModes, HeldStepButtonChangesTheParameterOverTime) {
    // The clock goes in before the step starts, so the start time is read from gNow and not from
    // real time.
    SetPenStepClock(&FakeClock);
    gNow = 1000;
    app::SetHeldLeftButton(true);
    opt::GeneralPen.PenRadius = 0;
    StartPenStep(nullptr, 5);  // "INC_RADIUS": 0 becomes 0.1 first
    for (int frame = 0; frame < 30; ++frame) {
        gNow += 100;
        StepPenParameter();
    }
    // The radius grows by a factor of e^(2t): each 100 ms frame multiplies it by about 1.22, and 3
    // s take 0.1 to about 40.3.
    EXPECT_NEAR(opt::GeneralPen.PenRadius / 0.1f, std::exp(6.0f), 1.0f);  // about 403 in 3 s
    app::SetHeldLeftButton(false);
    const float radius = opt::GeneralPen.PenRadius;
    gNow += 100;
    StepPenParameter();  // the button is up: the step ends
    gNow += 100;
    // Pressing again without StartPenStep must not revive the ended step, even though time has
    // passed.
    app::SetHeldLeftButton(true);
    StepPenParameter();
    EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, radius);

    // A hold of minutes keeps the radius a finite size.
    ApplyPenStep(5, 1000.0f);
    EXPECT_TRUE(std::isfinite(opt::GeneralPen.PenRadius));
    // Unlimited growth over 1000 s would be a factor of e^2000, far beyond a float, so the radius
    // stops at 100000.
    EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, 100000.0f);
    opt::GeneralPen.PenRadius = radius;

    opt::GeneralPen.ColorOpacity = 1.9f;
    ApplyPenStep(1, 0.5f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.ColorOpacity, 2.0f);  // opacity goes to 2
    opt::GeneralPen.DeepDegree = 0.9f;
    ApplyPenStep(7, 0.5f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.DeepDegree, 1.0f);
    opt::GeneralPen.PenRotation = 0.1f;
    ApplyPenStep(2, 0.1f);
    // Parameter 2 turns back by 2 radians a second: 0.1 - 0.2 = -0.1, which wraps to about 6.183.
    EXPECT_NEAR(opt::GeneralPen.PenRotation, 0.1f - 0.2f + 6.2831853f, 1e-5f);
    paint::SpecularOpacity = 0.2f;
    ApplyPenStep(10, 0.5f);
    EXPECT_FLOAT_EQ(paint::SpecularOpacity, 0.0f);
}

TEST_F(PenModes, WheelActions) {
    opt::GeneralPen.FocalShift = 0.05f;
    ApplyWheelAction(7, -1);
    // One notch is worth 0.1, and the shift may go below zero.
    EXPECT_NEAR(opt::GeneralPen.FocalShift, -0.05f, 1e-6f);
    // 0.0995 - 0.1 leaves -0.0005, small enough to be snapped.
    opt::GeneralPen.FocalShift = 0.0995f;
    ApplyWheelAction(7, -1);
    EXPECT_EQ(opt::GeneralPen.FocalShift, 0.0f);  // below 0.001: snapped to 0
    ApplyWheelAction(7, 30);
    EXPECT_FLOAT_EQ(opt::GeneralPen.FocalShift, 1.0f);
    opt::GeneralPen.PenRotation = 0.0f;
    ApplyWheelAction(6, -1);  // a 64th of a turn, wrapped
    EXPECT_NEAR(opt::GeneralPen.PenRotation, 6.2831853f * 63 / 64, 1e-5f);
    opt::GeneralPen.DeepDegree = 0.99f;
    ApplyWheelAction(1, 4);
    EXPECT_FLOAT_EQ(opt::GeneralPen.DeepDegree, 1.0f);
    opt::GeneralPen.PenRadius = 10;
    const float before = opt::GeneralPen.PenRadius;
    ApplyWheelAction(9, 1);  // outside the table
    EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, before);
    // The waiting delta of the widget kit is used up by the wheel option.
    const int saved = opt::WHEEL_ACTION;
    opt::WHEEL_ACTION = 0;
    // A notch is 120 units, so 16 notches wait here. Together they scale the radius by e, about
    // 1.064 per notch, taking 10 to about 27.18.
    Input().WheelStep = 120 * 16;
    ApplyWheelToPen();
    EXPECT_NEAR(opt::GeneralPen.PenRadius, 10 * std::exp(1.0f), 1e-3f);
    // The delta must be spent, or the next call would apply the same notches again.
    EXPECT_EQ(Input().WheelStep, 0);
    opt::WHEEL_ACTION = saved;
}

}  // namespace
