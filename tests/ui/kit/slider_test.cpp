/*
 * Checks how a slider formats its value, splits its width between value box and track, and turns
 * pointer moves or typed text into writes to a bound variable. The formatting and geometry tests
 * use sliders on the stack that are never drawn. The input tests take a slider that is already
 * registered and drawn, bind a target and a range to it, and then send presses and moves through
 * the fixture.
 */
#include "ui/kit/slider.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dialogs.h"
#include "tests/support/widget_lambdas.h"
#include "tests/ui/kit_fixture.h"

namespace {

using kit_testing::KitFixture;
using ui::SimpleSlider;

class Slider : public KitFixture {
protected:
    SimpleSlider* Make(float w, bool compact) {
        auto* s = new SimpleSlider;
        s->X = 100;
        s->Y = 100;
        s->Width = w;
        s->Height = 20;
        s->Compact = compact;
        // Registering and drawing one frame come before any press, so the slider is placed at 100,
        // 100 when the pointer arrives.
        ui::AddTopLevelWidget(s);
        DrawFrame();
        return s;
    }
};

TEST(SliderFormat, ShowsTheValueByScaleAndMagnitude) {
    struct Case {
        float shown, scale;
        const char* text;
    } cases[] = {{50, 100, "50%"},    {99.9f, 100, "99%"},  {0.005f, 1, "0.01"}, {0.01f, 1, "0.01"},
                 {0.5f, 1, "0.500"}, {100, 1, "100.000"}, {150.7f, 1, "151"},   {0, 1, "0"},
                 {-0.25f, 1, "-0.250"}};
    // Percentages are cut, so 99.9 gives "99%", while large plain values are rounded, so 150.7
    // gives "151".
    for (const Case& c : cases) EXPECT_EQ(ui::FormatSliderValue(c.shown, c.scale), c.text) << c.shown;
    SimpleSlider s;
    s.Scale = 100;
    EXPECT_EQ(s.ValueText(s.Display(0.5f)), "50%");
}

// Counts (an integer target) and 8-bit channels show whole numbers: "3",
// not "3.000"; a percentage stays one.
TEST(SliderFormat, CountsAndChannelsShowWholeNumbers) {
    int count = 3;
    SimpleSlider s;
    s.IntTarget = &count;
    s.Minimum = 1, s.Maximum = 10;
    EXPECT_EQ(s.ValueText(s.Display(s.Value())), "3");
    count = 64;
    EXPECT_EQ(s.ValueText(s.Display(s.Value())), "64");
    float channel = 33.091f / 255;
    SimpleSlider c(0, &channel, 0, 1);
    c.Scale = 255;
    c.WholeNumbers = true;
    EXPECT_EQ(c.ValueText(c.Display(c.Value())), "33");
    // A scale of 100 wins over WholeNumbers: 33.091 / 255 is about 0.1298, which shows as 12.98
    // cut to "12%".
    SimpleSlider p(0, &channel, 0, 1);
    p.Scale = 100;
    p.WholeNumbers = true;
    EXPECT_EQ(p.ValueText(p.Display(p.Value())), "12%");
}

TEST(SliderGeometry, BoxAndTrackFollowTheWidthAndMode) {
    SimpleSlider s;
    s.Width = 60;
    s.Compact = false;
    SimpleSlider::Geometry g = s.Measure(0);
    EXPECT_EQ(g.box, 0);
    EXPECT_EQ(g.track, 50);
    s.Compact = true;
    g = s.Measure(0);
    EXPECT_EQ(g.box, 45);
    EXPECT_EQ(g.track, 0);
    s.Width = 200;
    s.Compact = false;
    g = s.Measure(0.5f);
    EXPECT_EQ(g.track, 140);
    // Half of the 140-pixel track is 70, and the track starts 5 pixels in.
    EXPECT_EQ(g.knob, 70 + 5);
    // A range without room: the knob stays at the start.
    s.Minimum = s.Maximum = 1;
    EXPECT_EQ(s.Measure(3).knob, 5);
}

TEST_F(Slider, IntegerStepsAddUpUntilAWholeStep) {
    int value = 10;
    SimpleSlider* s = Make(120, true);
    s->IntTarget = &value;
    s->Minimum = 0;
    s->Maximum = 60;  // step 0.3 a pixel
    int changes = 0;
    s->SetCallback(ui::kEventValueChanged, testing_support::OnEvent([&] { ++changes; }));
    PressAt(110, 110);
    // Three pixels add up to 0.9, which is kept but not yet written; the fourth makes 1.2 and
    // moves the integer to 11.
    for (int dx = 1; dx <= 3; ++dx) {
        MoveTo(110 + float(dx), 110);
        DrawFrame();
        EXPECT_EQ(value, 10) << dx;
    }
    MoveTo(114, 110);
    DrawFrame();
    EXPECT_EQ(value, 11);
    EXPECT_GE(changes, 1);
    Release();
    MoveTo(150, 110);
    DrawFrame();
    EXPECT_EQ(value, 11);
}

TEST_F(Slider, TheValueBoxTakesACommaAndKeepsTheValueOnNonsense) {
    testing_support::ScriptedDialogs dialogs;
    std::string typed;
    dialogs.input = [&](const win32::InputBoxRequest&, std::string* out) {
        *out = typed;
        return true;
    };
    float value = 1;
    SimpleSlider* s = Make(200, false);
    s->FloatTarget = &value;
    s->Maximum = 10;
    const struct {
        const char* text;
        bool inverse;
        float expected;
    } cases[] = {{"2,5", false, 2.5f}, {"junk", false, 0}, {"4", true, 0.25f}, {"0", true, 0.25f}};
    // The cases share one value and depend on their order: "4" under Inverse stores 1 / 4, and the
    // "0" after it has no inverse, so 0.25 stays.
    for (const auto& c : cases) {
        typed = c.text;
        s->Inverse = c.inverse;
        PressAt(100 + 200 - 20, 110);
        Release();
        EXPECT_FLOAT_EQ(value, c.expected) << c.text;
    }
}

TEST_F(Slider, TrackModeFollowsThePointer) {
    float value = 0;
    SimpleSlider* s = Make(161, false);
    s->FloatTarget = &value;
    s->Maximum = 100;
    // At this width one pixel is one unit, counted from the track's start 5 pixels in.
    PressAt(100 + 5 + 50, 110);
    MoveTo(100 + 5 + 50, 110);
    EXPECT_FLOAT_EQ(value, 50);
    MoveTo(100 + 5 + 90, 110);
    EXPECT_FLOAT_EQ(value, 90);
    Release();
}

}  // namespace
