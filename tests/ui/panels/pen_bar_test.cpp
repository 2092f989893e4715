// The pen bar: its factories and their one placement rule, the collapse
// markers, the standard pen groups bound to the values the dabs read, the
// pressure toggles with their curve buttons and the pressure-by-colour row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_cursor.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/smooth_stroke_values.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/colour_dependence.h"
#include "tests/paint/fake_tool.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/widget_state.h"
#include "ui/commands/shared_commands.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/slider.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/panels/pen_bar_controls.h"
#include "ui/panels/pen_options_bar.h"
#include "ui/options/folder_states.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"

namespace {

using namespace ui;

// A tool whose pen bar is the standard one, with chosen radius answers.
class BarTool : public paint_testing::FakeTool {
public:
    bool IsRadiusFixed() override { return fixedRadius; }
    bool ShowsRadiusControls() override { return usesRadius; }
    bool AllowsInvert() override { return invertible; }
    void BuildPenPanel() override { ShowStandardPenSections(); }
    bool fixedRadius = false, usesRadius = true, invertible = false;
};

class PenBar : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        bar_ = new FrameWidget;
        bar_->Width = 2000, bar_->Height = 24;
        AddTopLevelWidget(bar_);
        row_ = new FrameWidget;
        row_->Width = 1000, row_->Height = 24;
        AddTopLevelWidget(row_);
        savedPanel_ = PenPanel;
        savedBar_ = OptionBarB();
        OptionBarB() = nullptr;
        PenPanel = bar_;
        MenuBarWidget() = row_;
        static BarTool* tool = [] {
            auto* t = new BarTool;
            paint::RegisterTool(t, "PenBarTestTool");
            return t;
        }();
        tool_ = tool;
        *tool_ = BarTool{};
        tool_->name.Set("PenBarTestTool");
        previous_ = paint::GetActiveTool();
        paint::ActivateToolByName("PenBarTestTool");
        SliderStates().ResetMembers(&SliderStates());
    }
    void TearDown() override {
        SliderStates().ResetMembers(&SliderStates());
        if (previous_) paint::ActivateToolByName(previous_->name.c_str());
        PenPanel = savedPanel_;
        OptionBarB() = savedBar_;
        MenuBarWidget() = nullptr;
        KitFixture::TearDown();
    }
    std::vector<BaseWidget*> Live(BaseWidget* parent) const {
        std::vector<BaseWidget*> out;
        for (BaseWidget* c : parent->Children)
            if (!c->Dead && c->IsVisible()) out.push_back(c);
        return out;
    }
    BaseWidget* Named(const char* name) const {
        for (BaseWidget* c : Live(bar_))
            if (c->Name == name) return c;
        return nullptr;
    }
    SimpleSlider* Slider(const char* name) const {
        for (BaseWidget* c : Live(bar_))
            if (c->Name == name && dynamic_cast<SimpleSlider*>(c)) return static_cast<SimpleSlider*>(c);
        return nullptr;
    }
    // The collapse markers: the dividers (2 wide) and the one-letter buttons.
    FrameWidget* Marker(bool divider, const char* before) const {
        FrameWidget* last = nullptr;
        for (BaseWidget* c : Live(bar_)) {
            if (c->Name == before) break;
            auto* f = dynamic_cast<FrameWidget*>(c);
            if (f && f->Cursor == 2 && (f->Width == 2) == divider) last = f;
        }
        return last;
    }
    void Standard() {
        bar_->MarkChildrenDead();
        ShowStandardPenSections();
    }
    FrameWidget* bar_ = nullptr;
    FrameWidget* row_ = nullptr;
    BarTool* tool_ = nullptr;
    paint::BasicTool* previous_ = nullptr;
    BaseWidget* savedPanel_ = nullptr;
    BaseWidget* savedBar_ = nullptr;
};

TEST_F(PenBar, EveryControlGoesToTheNextFreeXSkippingDeadAndHiddenChildren) {
    auto child = [&](float width, bool dead, bool visible) {
        auto* w = new BaseWidget;
        w->Width = width;
        if (visible) w->State |= kStateVisible;
        else w->State &= uint8_t(~kStateVisible);
        bar_->AddChild(w);
        if (dead) w->MarkDead();
    };
    child(30, false, true);
    child(500, true, true);   // dead
    child(700, false, false);  // hidden
    child(20, false, true);
    // The factories and the landed controls follow one rule.
    TextWidget* box = AddBarCheckBox(&opt::ShowFalloff, "FALLOFF", "FALLOFF_HINT");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->X, 50);
    FrameWidget* button = AddPanelButton("FALLOFF", "", nullptr);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->X, 50 + box->Width);
    ComboBox* combo = AddPenBarCombo("", 90);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->X, button->X + button->Width);

    // The 24-pixel geometry: check box 20 high at y 2, toggle 18 x 18 at y 3
    // after a 2-pixel spacer, collapsed marker 20 high at y 2, divider 23
    // high at y 1.
    EXPECT_EQ(box->Y, 2);
    EXPECT_EQ(box->Height, 20);
    FrameWidget* toggle = AddPressureToggle(&paint::AllowDepthVariation, "ALLOW_DEPTH_VAR_HINT", 1);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->X, combo->X + combo->Width + 2);
    EXPECT_EQ(toggle->Y, 3);
    EXPECT_EQ(toggle->Width, 18);
    EXPECT_EQ(toggle->Height, 18);
    EXPECT_EQ(toggle->Name, "$ALLOW_DEPTH_VAR_HINT");
    FrameWidget* divider = AddSliderHeader("PEN_DEPTH");
    ASSERT_TRUE(divider);
    EXPECT_EQ(divider->Y, 1);
    EXPECT_EQ(divider->Height, 23);
    EXPECT_EQ(divider->Width, 2);
    ToggleSliderCollapse("PEN_DEPTH");
    FrameWidget* marker = AddSliderHeader("PEN_DEPTH");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->Y, 2);
    EXPECT_EQ(marker->Height, 20);

    // The menu bar row places at the largest right edge of its live children.
    row_->MarkChildrenDead();
    auto* title = new TextWidget;
    title->X = 100, title->Width = 40;
    title->State |= kStateVisible;
    row_->AddChild(title);
    ComboBox* upper = AddUpperRowCombo("", 120);
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->X, 140);
    EXPECT_EQ(upper->Y, 2);
}

TEST_F(PenBar, CollapsingFoldsTheGroupToOneLetterAndUnfoldsInTheSameFrame) {
    Standard();
    ASSERT_TRUE(Slider("$PEN_RADIUS"));
    const size_t expanded = Live(bar_).size();
    // A key seen for the first time starts expanded.
    EXPECT_TRUE(GetSliderState("PEN_RADIUS", false).State);

    // The divider folds the group: divider, spacers and slider give way to
    // one button showing the label's first character.
    BaseWidget* divider = Marker(true, "$PEN_RADIUS");
    ASSERT_TRUE(divider);
    SetCurrentWidget(divider);
    EXPECT_TRUE(divider->SendEvent(kEventLeftDown));
    RestoreCurrentWidget();
    EXPECT_FALSE(GetSliderState("PEN_RADIUS", false).State);
    EXPECT_FALSE(Slider("$PEN_RADIUS")) << "rebuilt at once";
    EXPECT_EQ(Live(bar_).size(), expanded - 3);
    FrameWidget* marker = Marker(false, "$ALLOW_RADIUS_VAR_HINT");
    ASSERT_TRUE(marker);
    EXPECT_EQ(static_cast<FrameWidget*>(marker)->Text, FirstCharacter(GetLocalizedText("PEN_RADIUS")));

    SetCurrentWidget(marker);
    marker->SendEvent(kEventLeftDown);
    RestoreCurrentWidget();
    EXPECT_TRUE(Slider("$PEN_RADIUS"));
    EXPECT_EQ(Live(bar_).size(), expanded);

    // A collapsed factory hands out its stand-by slider, in no row.
    ToggleSliderCollapse("FALLOFF");
    SimpleSlider* standBy = AddBarFloatSlider("FALLOFF", "", 100, &opt::GeneralPen.Falloff, 0, 1);
    ASSERT_TRUE(standBy);
    EXPECT_EQ(standBy->GetParentWidget(), nullptr);
    standBy->Scale = 3;  // callers may set its fields
}

TEST_F(PenBar, FirstCharacterTakesOneWholeSequence) {
    EXPECT_EQ(FirstCharacter("Radius"), "R");
    EXPECT_EQ(FirstCharacter("\xC3\x84nderung"), "\xC3\x84");
    EXPECT_EQ(FirstCharacter("\xE6" "Z"), "\xE6");  // a broken sequence: its lead byte alone
    EXPECT_EQ(FirstCharacter(""), "?");
    EXPECT_EQ(FirstCharacter(nullptr), "?");
}

TEST_F(PenBar, EachSliderEditsTheValueTheDabsRead) {
    opt::ShowFocalShift = true;
    Standard();
    opt::ShowFocalShift = false;
    struct Case {
        const char* name;
        float* value;
        float minimum, maximum, scale;
    } cases[] = {
        {"$SMOOTH_STROKE", &paint::SmoothStrokeValue(), 0, 20, 1},
        {"$PEN_RADIUS", &paint::PenRadius, 0, 50, paint::PenRadiusDisplayScale()},
        {"$FOCAL_SHIFT", &opt::GeneralPen.FocalShift, -1, 1, 100},
        {"$FALLOFF", &opt::GeneralPen.Falloff, 0, 1, 100},
        {"$PEN_DEPTH", &opt::GeneralPen.DeepDegree, 0, 1, 100},
        {"$SMOOTH_DEG", &paint::SmoothDegree, 0, 1, 100},
        {"$PEN_MASK", &opt::GeneralPen.ColorOpacity, 0, 2, 100},
        {"$PEN_SPEC", &opt::GeneralPen.SpecularDegree, 0, 1, 100},
    };
    for (const Case& c : cases) {
        SimpleSlider* s = Slider(c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->FloatTarget, c.value) << c.name;
        EXPECT_EQ(s->Minimum, c.minimum) << c.name;
        EXPECT_EQ(s->Maximum, c.maximum) << c.name;
        EXPECT_FLOAT_EQ(s->Scale, c.scale) << c.name;
    }
    // A slider narrower than its label grows to the label + 48.
    SimpleSlider* narrow = AddBarPercentSlider("PEN_MASK", "", 10, &opt::GeneralPen.ColorOpacity, 0, 2);
    EXPECT_EQ(narrow->Width, float(GetTextWidth(narrow->Label.c_str()) + 48));

    // The toggles flip the flags the stroke engine reads; the specular
    // toggle's curve button opens the opacity curve, smoothing has none.
    struct Toggle {
        const char* name;
        bool* flag;
        bool curveButton;
    } toggles[] = {
        {"$ALLOW_RADIUS_VAR_HINT", &AllowRadiusVariation, true},
        {"$ALLOW_DEPTH_VAR_HINT", &paint::AllowDepthVariation, true},
        {"$ALLOW_SMOOTH_VAR_HINT", &paint::AllowSmoothVariation, false},
        {"$ALLOW_OPACITY_VAR_HINT", &paint::AllowOpacityVariation, true},
        {"$ALLOW_SPECL_VAR_HINT", &paint::AllowSpecularVariation, true},
    };
    for (const Toggle& t : toggles) {
        BaseWidget* w = Named(t.name);
        ASSERT_TRUE(w) << t.name;
        const bool before = *t.flag;
        EXPECT_TRUE(w->SendEvent(kEventLeftDown)) << t.name << ": the click is the toggle's";
        EXPECT_NE(*t.flag, before) << t.name;
        if (t.flag == &paint::AllowSmoothVariation) {
            EXPECT_EQ(paint::SmoothFollowsPressure, *t.flag) << "the surface smoothing follows";
            paint::SmoothFollowsPressure = before;
        }
        *t.flag = before;
        EXPECT_EQ(w->FindChild("EditCurves", false) != nullptr, t.curveButton) << t.name;
    }
    EXPECT_EQ(PressureToggleCurve(3), 2);
    EXPECT_EQ(PressureToggleCurve(1), 1);

    // The channel switches 0, 1 and 3 (the specular icon flips switch 3).
    int icon = 0;
    for (BaseWidget* c : Live(bar_)) {
        // The channel icons are the bar's pictures with an overlay; the third
        // is the specular one.
        if (!dynamic_cast<DrawTexRect*>(c) || c->Children.empty() || ++icon != 3) continue;
        const bool before = opt::EnableChannels[3];
        SetCurrentWidget(c);
        c->SendEvent(kEventLeftDown);
        RestoreCurrentWidget();
        EXPECT_NE(opt::EnableChannels[3], before);
        // The overlay shows while the switch is off.
        BaseWidget* overlay = c->Children[0];
        SetCurrentWidget(overlay);
        overlay->SendEvent(kEventPaint);
        RestoreCurrentWidget();
        EXPECT_EQ(overlay->IsVisible(), before);
        opt::EnableChannels[3] = before;
    }
    EXPECT_EQ(icon, 3);
}

// Each channel icon carries the frame of its usage pop-up over it; a press on
// the icon goes through that frame to the switch.
TEST_F(PenBar, APressThroughTheUsageFrameFlipsTheChannel) {
    Standard();
    row_->Y = 100;  // the menu row out of the way of the bar
    DrawFrame();
    const int switches[3] = {0, 1, 3};
    int icon = 0;
    for (BaseWidget* c : Live(bar_)) {
        BaseWidget* usage = c->FindChild("ChannelUsage", false);
        if (!usage) continue;
        ASSERT_LT(icon, 3);
        EXPECT_FLOAT_EQ(usage->Width, c->Width);
        EXPECT_FLOAT_EQ(usage->Height, c->Height);
        bool& on = opt::EnableChannels[switches[icon++]];
        const bool before = on;
        PressAt(c->ScreenX + c->Width / 2, c->ScreenY + c->Height / 2);
        Release();
        EXPECT_NE(on, before) << "switch " << switches[icon - 1];
        on = before;
    }
    EXPECT_EQ(icon, 3);
}

TEST_F(PenBar, TheToolsRadiusAnswersShapeTheRadiusGroup) {
    struct Case {
        bool fixed, uses, stroke;
        bool slider, toggle, lock;
    } cases[] = {
        {false, true, true, true, true, true},
        {true, true, true, true, false, true},    // a fixed radius has no pressure toggle
        {false, false, true, false, false, false},  // no radius: no group, no lock
        {false, true, false, true, true, false},   // without the stroke: no lock, no smoothing
    };
    for (const Case& c : cases) {
        tool_->fixedRadius = c.fixed;
        tool_->usesRadius = c.uses;
        bar_->MarkChildrenDead();
        AddStrokeOptionsPanel(c.stroke, true);
        EXPECT_EQ(Slider("$PEN_RADIUS") != nullptr, c.slider);
        EXPECT_EQ(Named("$ALLOW_RADIUS_VAR_HINT") != nullptr, c.toggle);
        EXPECT_EQ(Named("$LOCK_SCREEN_RADIUS") != nullptr, c.lock);
        EXPECT_EQ(Named("$SMOOTH_STROKE") != nullptr, c.stroke);
        EXPECT_FALSE(Named("$FOCAL_SHIFT")) << "hidden while ShowFocalShift is off";
    }
    // The lock beside the radius is what the stroke step reads.
    tool_->usesRadius = true;
    bar_->MarkChildrenDead();
    AddStrokeOptionsPanel(true, false);
    BaseWidget* lock = Named("$LOCK_SCREEN_RADIUS");
    ASSERT_TRUE(lock);
    SetCurrentWidget(lock);
    lock->SendEvent(kEventLeftDown);
    RestoreCurrentWidget();
    EXPECT_TRUE(RadiusLockOn());
    ScreenRadiusLock = false;
    // An invertible tool gets its check box.
    tool_->invertible = true;
    bar_->MarkChildrenDead();
    AddStrokeOptionsPanel(true, false);
    EXPECT_TRUE(Named("$INVACTION"));
}

TEST_F(PenBar, TheLayoutSpreadsTheFreeWidthOverTheSliders) {
    Standard();
    const float used = GetToolBarNextX(bar_);
    ASSERT_LT(used, bar_->Width);
    paint::LayoutPenPanel();
    float right = 0;
    for (BaseWidget* c : Live(bar_)) {
        EXPECT_GE(c->X, right - 0.01f) << "no overlap";
        right = c->X + c->Width;
    }
    EXPECT_GT(right, used);
    EXPECT_LE(right, bar_->Width + 0.01f);
    EXPECT_EQ(RoomPenPanelLayout().size(), CurrentRoom() == 0 ? bar_->Children.size() : RoomPenPanelLayout().size());
}

TEST_F(PenBar, PressureByColourShowsTheSliderOfTheMode) {
    const int saved = paint::DependenceMode;
    auto build = [&](int mode) {
        paint::DependenceMode = mode;
        row_->MarkChildrenDead();
        AddPressureByColourMenu();
        std::vector<std::string> out;
        for (BaseWidget* c : Live(row_)) {
            if (c->GetWidgetTypeId() == kTypeComboBox) out.push_back("combo");
            if (auto* s = dynamic_cast<SimpleSlider*>(c)) out.push_back(s->Name);
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(build(0), (V{"combo", "combo"}));
    // The dependence box keeps its span on screen for the conditions panel,
    // at once and every frame.
    BaseWidget* box = nullptr;
    for (BaseWidget* c : Live(row_))
        if (c->GetWidgetTypeId() == kTypeComboBox && !box) box = c;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(PressureColorSpan[0], box->ScreenX);
    EXPECT_EQ(PressureColorSpan[1], box->ScreenX + box->Width);
    box->ScreenX += 7;
    box->SendEvent(kEventPaint);
    EXPECT_EQ(PressureColorSpan[0], box->ScreenX);
    EXPECT_EQ(build(3), (V{"combo", "$AVERAGE_COLOR", "combo"}));
    EXPECT_EQ(build(10), (V{"combo", "$COLOR_DISTANCE", "combo"}));
    EXPECT_EQ(build(12), (V{"combo", "$HEIGHT_SCALE", "combo"}));
    EXPECT_EQ(build(15), (V{"combo", "$CAVITY_SCALE", "$CAVITY_RADIUS", "combo"})) << "no UV set marked";
    // Built again by the layout step, the row takes the place of the old one.
    build(3);
    AddPressureByColourMenu();
    int combos = 0;
    for (BaseWidget* c : Live(row_)) combos += c->GetWidgetTypeId() == kTypeComboBox;
    EXPECT_EQ(combos, 2);
    ToggleSliderCollapse("HEIGHT_SCALE");
    EXPECT_EQ(build(13), (V{"combo", "combo"}));
    // The tool's widgets of the row go to the sweep; the menu titles stay.
    paint::DependenceMode = 3;
    row_->MarkChildrenDead();
    auto* title = new TextWidget;
    title->State |= kStateVisible;
    row_->AddChild(title);
    AddPressureByColourMenu();
    MarkTopBarToolWidgets();
    EXPECT_EQ(Live(row_).size(), 1u);
    paint::DependenceMode = saved;
}

}  // namespace
