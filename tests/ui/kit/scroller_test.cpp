/*
 * Tests the vertical scroller of a panel: measuring, wheel, track and thumb, edge stepping, and
 * scrolling by dragging the content. Most tests build a panel of rows, add the scroller last, draw
 * a frame and then send pointer input, checking Position against the range 0 to 302. Drag
 * scrolling spans several calls: a press is held back, moves take effect when a frame is drawn,
 * and the release ends as a click, a stop or a glide. The options and the pointer trail are shared
 * state, so the fixture restores the options and FillTrail starts its trail afresh.
 */
#include "ui/kit/scroller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/widget_lambdas.h"
#include "tests/ui/kit_fixture.h"
#include "ui/options/option_values.h"
#include "ui/kit/slider.h"

namespace {

using kit_testing::KitFixture;
using ui::BaseWidget;
using ui::VScroller;

class Scroller : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        savedHide_ = ui::opt::HideScrollers;
        savedInertia_ = ui::opt::AllowInertia;
        // With this option on, the scroller works in edge mode, which the track and thumb tests
        // cannot use.
        ui::opt::HideScrollers = false;
    }
    void TearDown() override {
        ui::opt::HideScrollers = savedHide_;
        ui::opt::AllowInertia = savedInertia_;
        KitFixture::TearDown();
    }
    // Five rows of 100 pixels in a 200 x 200 panel at (100, 100).
    static void FillRows(BaseWidget* panel) {
        // The rows end at 500, which gives a range of 500 - 198 = 302 in the visible height of
        // 198.
        for (int i = 0; i < 5; ++i) Child(panel, 0, float(i) * 100, 150, 100);
    }
    VScroller* ScrolledPanel(const char* name, BaseWidget** panelOut = nullptr) {
        BaseWidget* panel = Panel(100, 100, 200, 200);
        FillRows(panel);
        // The rows must be there already: the range is measured as the scroller is added, as the
        // rebuild test shows by reading it before a new frame.
        VScroller* s = panel->AddVScroller(name, false);
        DrawFrame();
        if (panelOut) *panelOut = panel;
        return s;
    }
    bool savedHide_ = true, savedInertia_ = true;
};

TEST_F(Scroller, MeasuresTheContentAndKeepsItsPositionThroughARebuild) {
    BaseWidget* panel = nullptr;
    VScroller* s = ScrolledPanel("LIST", &panel);
    EXPECT_EQ(s->Name, "#SCROLLER_LIST");
    EXPECT_FLOAT_EQ(s->Height, 198);
    EXPECT_FLOAT_EQ(s->Page, 198);
    EXPECT_FLOAT_EQ(s->Range, 500 - 198);
    EXPECT_EQ(panel->Children.back(), s);

    MoveTo(150, 150);
    Wheel(-1);
    EXPECT_FLOAT_EQ(s->Position, 64);
    // Scrolling moves the children themselves: a row's Y is its place in the content less
    // Position.
    EXPECT_FLOAT_EQ(panel->Children[0]->Y, -64);

    // The panel is rebuilt: the old scroller goes through MarkDead.
    panel->MarkChildrenDead();
    DrawFrame();
    FillRows(panel);
    VScroller* again = panel->AddVScroller("LIST", false);
    // The new scroller takes its position from the record kept under its name and shifts the fresh
    // rows at once, so the second one lies at 100 - 64 = 36.
    EXPECT_FLOAT_EQ(again->Position, 64);
    EXPECT_FLOAT_EQ(again->Range, 302);
    EXPECT_FLOAT_EQ(panel->Children[0]->Y, -64);
    EXPECT_FLOAT_EQ(panel->Children[1]->Y, 36);
    EXPECT_EQ(ui::FindScrollParam("#SCROLLER_LIST")->Position, 64);

    // An unnamed scroller remembers nothing.
    BaseWidget* other = Panel(400, 100, 200, 200);
    FillRows(other);
    EXPECT_FLOAT_EQ(other->AddVScroller("", false)->Position, 0);
}

TEST_F(Scroller, ShortContentGivesNoRangeAndNothingMoves) {
    BaseWidget* panel = Panel(100, 100, 200, 200);
    Child(panel, 0, 0, 150, 100);
    VScroller* s = panel->AddVScroller("SHORT", false);
    DrawFrame();
    // One row of 100 is shorter than the visible height; the range stops at 0 instead of going
    // negative.
    EXPECT_FLOAT_EQ(s->Range, 0);
    MoveTo(150, 150);
    Wheel(-3);
    PressAt(s->ScreenX + 12, s->ScreenY + 190);
    Release();
    EXPECT_FLOAT_EQ(s->Position, 0);

    // No room at all: no thumb, and never a NaN.
    VScroller empty;
    empty.NoArrows = true;
    empty.Range = 0;
    empty.Page = 0;
    empty.Height = 0;
    empty.Width = 15;
    ui::WidgetRect up, thumb, down;
    empty.GetPartRects(&up, &thumb, &down);
    EXPECT_EQ(thumb.height, 0);
    EXPECT_FALSE(std::isnan(thumb.y));
    // A direct write is not clamped; ScrollTo is, and with a range of 0 any target ends at 0.
    empty.Position = 10;
    empty.ScrollTo(5);
    EXPECT_FLOAT_EQ(empty.Position, 0);
}

TEST_F(Scroller, TrackClickMovesAPageLessOneStep) {
    VScroller* s = ScrolledPanel("TRACK");
    ui::WidgetRect up, thumb, down;
    s->GetPartRects(&up, &thumb, &down);
    EXPECT_FLOAT_EQ(thumb.height, 198.0f * 198.0f / 500.0f);
    PressAt(s->ScreenX + 12, s->ScreenY + 150);
    Release();
    // The thumb covers about the first 78 pixels, so 150 is on the track below it. The step kept
    // back from the page leaves 64 pixels of the old view visible.
    EXPECT_FLOAT_EQ(s->Position, 198 - 64);
    // The rectangles are copies in screen coordinates and must be fetched again after each scroll.
    s->GetPartRects(&up, &thumb, &down);
    PressAt(s->ScreenX + 12, thumb.y - 2);
    Release();
    EXPECT_FLOAT_EQ(s->Position, 0);

    // Dragging the thumb moves by the content's share of the track.
    s->GetPartRects(&up, &thumb, &down);
    PressAt(s->ScreenX + 12, thumb.y + 5);
    EXPECT_EQ(s->PressedPart, 2);
    MoveTo(s->ScreenX + 12, thumb.y + 15);
    // Ten pixels on the track of 198 stand for about 25.3 pixels of the content of 500.
    EXPECT_NEAR(s->Position, 10.0f * 500.0f / 198.0f, 1e-3);
    Release();
}

TEST_F(Scroller, WheelAndStepsStayInsideTheRange) {
    VScroller* s = ScrolledPanel("CLAMP");
    struct Case {
        float start;
        int notches;
        float expected;
    };
    // A notch is 64 pixels and a negative one scrolls down: 100 + 2 x 64 = 228, while 250 + 64 =
    // 314 is cut to 302.
    const Case cases[] = {{0, -1, 64}, {0, 1, 0}, {10, 1, 0}, {250, -1, 302}, {302, -5, 302}, {100, -2, 228}};
    MoveTo(150, 150);
    for (const Case& c : cases) {
        s->Position = c.start;
        Wheel(c.notches);
        EXPECT_FLOAT_EQ(s->Position, c.expected) << c.start << " " << c.notches;
    }
    s->ScrollTo(-40);
    EXPECT_FLOAT_EQ(s->Position, 0);
    s->ScrollTo(4000);
    EXPECT_FLOAT_EQ(s->Position, 302);
}

TEST_F(Scroller, EdgeModeStepsAtThePanelEdges) {
    ui::opt::HideScrollers = true;
    BaseWidget* panel = nullptr;
    VScroller* s = ScrolledPanel("EDGE", &panel);
    EXPECT_TRUE(s->EdgeMode);
    // Press is called directly here, not through an event, so the test makes the scroller the
    // current widget itself and restores the former one afterwards.
    ui::SetCurrentWidget(s);
    MoveTo(150, 100 + 200 - 4);
    EXPECT_TRUE(s->Press());
    EXPECT_FLOAT_EQ(s->Position, 64);
    MoveTo(150, 100 + 2);
    EXPECT_TRUE(s->Press());
    EXPECT_FLOAT_EQ(s->Position, 0);
    MoveTo(150, 200);
    // Away from both edges the press is refused.
    EXPECT_FALSE(s->Press());
    ui::RestoreCurrentWidget();
}

// ---- drag scrolling ----

// A pointer trail of 32 samples moving vy pixels a frame downwards.
void FillTrail(float x, float y, float vy) {
    app::Frame().trailCount = 0;
    for (int i = 31; i >= 0; --i) app::AddTrailSample(x, 800 - (y - float(i) * vy), 0);
}

TEST_F(Scroller, AClickWithoutMovementReachesTheWidgetOnRelease) {
    BaseWidget* panel = Panel(100, 100, 200, 200);
    FillRows(panel);
    int presses = 0;
    panel->Children[0]->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([&] { ++presses; }));
    VScroller* s = panel->AddVScroller("CLICK", false);
    DrawFrame();
    PressAt(150, 150);
    // The row must not see the press yet, since it may still turn into a drag; the release
    // delivers it.
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(ui::DragScrollingActive());
    Release();
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(ui::DragScrollingActive());
    EXPECT_FLOAT_EQ(s->Position, 0);
}

// A widget that takes its presses itself gets every button at once; the
// other rows start the drag scroll.
TEST_F(Scroller, AWidgetOutOfTheDragScrollGetsEveryPressAtOnce) {
    BaseWidget* panel = Panel(100, 100, 200, 200);
    FillRows(panel);
    int presses = 0;
    for (int event : {ui::kEventLeftDown, ui::kEventRightDown, ui::kEventMiddleDown})
        panel->Children[0]->SetCallback(event, testing_support::OnEvent([&] { ++presses; }));
    panel->Children[0]->State2 |= ui::kState2NoDragScroll;
    panel->AddVScroller("ASIDE", false);
    DrawFrame();
    MoveTo(150, 150);
    for (int event : {ui::kEventLeftDown, ui::kEventRightDown, ui::kEventMiddleDown}) Send(event);
    EXPECT_EQ(presses, 3);
    EXPECT_FALSE(ui::DragScrollingActive());
    MoveTo(150, 250);  // the second row: the catcher's
    Send(ui::kEventMiddleDown);
    EXPECT_TRUE(ui::DragScrollingActive());
}

TEST_F(Scroller, AFlickGlidesOnlyWithInertia) {
    for (bool inertia : {true, false}) {
        SCOPED_TRACE(inertia);
        ui::opt::AllowInertia = inertia;
        BaseWidget* panel = nullptr;
        VScroller* s = ScrolledPanel(inertia ? "FLICK1" : "FLICK0", &panel);
        s->ScrollTo(300);
        PressAt(150, 120);
        MoveTo(150, 127);  // below the start thresholds: nothing yet
        DrawFrame();
        EXPECT_FLOAT_EQ(s->Position, 300);
        MoveTo(150, 220);
        DrawFrame();
        // The distance counts from the press point, not from where the threshold was passed: 300 -
        // (220 - 120) = 200.
        EXPECT_FLOAT_EQ(s->Position, 200);
        Release();
        // Replaces the trail after the release, so that the glide starts at exactly 10 pixels a
        // frame.
        FillTrail(150, 220, 10);
        DrawFrame();
        if (!inertia) {
            EXPECT_FLOAT_EQ(s->Position, 200);
            EXPECT_FALSE(ui::DragScrollingActive());
            // The next pass builds its panel at the same place, so this one has to go first.
            ui::ClearTopLevelWidgets();
            continue;
        }
        EXPECT_FLOAT_EQ(s->Position, 190);
        DrawFrame();
        EXPECT_FLOAT_EQ(s->Position, 180);
        // Near the end the glide brakes to a tenth of what is left.
        s->Position = 30;
        DrawFrame();
        // A tenth of 30 is 3, less than the speed of 10. At 190 a tenth is 19, so the speed still
        // decided the step.
        EXPECT_FLOAT_EQ(s->Position, 27);
        // A press stops the glide and its release is no click.
        int presses = 0;
        panel->Children[1]->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([&] { ++presses; }));
        // At position 27 the second row starts near screen y 173, so this press does land on the
        // row with the callback.
        PressAt(150, 220);
        Release();
        DrawFrame();
        EXPECT_EQ(presses, 0);
        EXPECT_FLOAT_EQ(s->Position, 27);
        ui::ClearTopLevelWidgets();
    }
}

TEST_F(Scroller, AHorizontalDragOnASliderGoesToTheSlider) {
    BaseWidget* panel = Panel(100, 100, 200, 200);
    FillRows(panel);
    auto* slider = new ui::SimpleSlider;
    // On screen the slider covers y 150 to 170, over the first row, so the press at (160, 160)
    // hits it.
    slider->Y = 50;
    slider->Width = 150;
    slider->Height = 20;
    int value = 0;
    slider->IntTarget = &value;
    slider->Maximum = 100;
    panel->AddChild(slider);
    VScroller* s = panel->AddVScroller("SLIDE", false);
    DrawFrame();
    PressAt(160, 160);
    EXPECT_TRUE(ui::DragScrollingActive());
    // 20 pixels sideways against 2 down makes the drag horizontal: the scroller lets go and the
    // slider becomes active.
    MoveTo(180, 162);
    DrawFrame();
    EXPECT_FALSE(ui::DragScrollingActive());
    EXPECT_TRUE(slider->State & ui::kStateActive);
    MoveTo(200, 162);
    DrawFrame();
    EXPECT_GT(value, 0);
    EXPECT_FLOAT_EQ(s->Position, 0);
    Release();
}

TEST_F(Scroller, PointerVelocityNeedsMoreThanSixteenSamples) {
    float vx = 1, vy = 1;
    app::Frame().trailCount = 0;
    for (int i = 0; i < 16; ++i) app::AddTrailSample(float(i), 0, 0);
    ui::GetPointerVelocity(4, &vx, &vy);
    FillTrail(0, 400, 6);
    ui::GetPointerVelocity(4, &vx, &vy);
    EXPECT_FLOAT_EQ(vx, 0);
    // The result is positive downwards, although the trail stores y upwards.
    EXPECT_FLOAT_EQ(vy, 6);
}

}  // namespace
