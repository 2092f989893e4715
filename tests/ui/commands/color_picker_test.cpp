// The colour picker: its colour slots and their sources, the parts of the
// surface a press drags and what a drag step does, and the panel that the
// modal dialog shows.
#include "ui/commands/color_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "paint/strokes/packed_colour.h"
#include "tests/support/widget_lambdas.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"

namespace {

using ui::ColorPickerState;

float HueOf(const float bgr[3]) {
    float c[3] = {bgr[0], bgr[1], bgr[2]};
    paint::RgbToHsv(c);
    return c[0];
}

TEST(ColorPicker, SlotsReadTheirFirstSourceAndWriteEveryOne) {
    ColorPickerState s;
    // The dock picker edits the pen's two colours, which hold blue first as
    // the texel store does.
    // (the second triple of each slot).
    EXPECT_EQ(s.slots[0].secondBlueFirst, ui::opt::GeneralPen.Color);
    EXPECT_EQ(s.slots[1].secondBlueFirst, ui::opt::GeneralPen.Color2);
    EXPECT_EQ(s.slots[0].blueFirst, nullptr);
    float pen[4] = {0, 0, 0, 0.5f}, floats[3] = {0.2f, 0.4f, 0.6f}, second[3] = {0.7f, 0.8f, 0.9f};
    uint32_t packed = 0x40102030u;
    for (ColorPickerState::Slot& slot : s.slots) slot = {};
    s.slots[0] = {pen, second, &packed};
    const float red[3] = {0, 0, 1};  // blue, green, red
    s.SetColor(0, red);
    EXPECT_EQ(pen[0], 0.0f);
    EXPECT_EQ(pen[2], 1.0f);
    EXPECT_EQ(pen[3], 0.5f) << "the pen keeps its alpha";
    EXPECT_EQ(second[0], 0.0f);
    EXPECT_EQ(second[2], 1.0f);
    EXPECT_EQ(packed, 0x40FF0000u) << "the packed colour keeps its alpha byte";
    // Reading takes the first triple, then the second, then the packed colour.
    packed = 0xFF00FF00u;
    second[0] = 0.3f;
    float got[3];
    s.GetColor(0, got);
    EXPECT_EQ(got[2], 1.0f);
    s.slots[0].blueFirst = floats;
    s.GetColor(0, got);
    EXPECT_FLOAT_EQ(got[0], 0.2f);
    s.slots[0].blueFirst = nullptr;
    s.GetColor(0, got);
    EXPECT_FLOAT_EQ(got[0], 0.3f);
    s.slots[0] = {nullptr, nullptr, &packed};
    s.GetColor(0, got);
    EXPECT_FLOAT_EQ(got[1], 1.0f);
    // No source, or a slot outside 0..3: black, and nothing written.
    for (int slot : {2, -1, 4}) {
        s.GetColor(slot, got);
        EXPECT_EQ(got[0] + got[1] + got[2], 0.0f) << slot;
        s.SetColor(slot, red);
    }
}

TEST(ColorPicker, PressesChooseThePartTheyDrag) {
    const struct {
        int shape;
        float u, v;
        int zone;
    } cases[] = {
        {0, 128 + 95, 128, 1}, {0, 128 + 94, 128, 2},  // the ring beyond 94, the triangle within
        {1, 10, 224, 1},       {1, 10, 225, 2},        // field and value strip
        {2, 10, 233, 1},       {2, 10, 234, 2},
        {3, 42, 100, 1},       {3, 41, 100, 2},        // inner square from 42 on
        {3, 100, 214, 2},      {4, 0, 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::PickerZoneAt(c.shape, c.u, c.v), c.zone) << c.shape << " " << c.u;
}

TEST(ColorPicker, DragStepsOfTheShapes) {
    struct Case {
        int shape, zone;
        float u, v;
        float h, s, value;  // expected; -1: unchanged from (200, 0.5, 0.5); NAN: any
    } cases[] = {
        {1, 1, 300, 4, 360, 1, -1},   // right of the field: hue 360
        {1, 1, -5, 400, 0, 0.00001f, -1},  // left and below: hue 0, saturation never 0
        {1, 2, 128, 240, -1, -1, 0.5f},
        {2, 2, 2, 240, -1, -1, 0.00001f},
        {0, 1, 128, 228, 90, -1, -1},  // straight below the centre: 90 degrees (y grows down)
        {0, 2, 81, 46, -1, 0.00001f, 1},   // the white corner
        {0, 2, 221, 126, -1, 1, 1},        // the full hue
        {0, 2, 79, 204, -1, NAN, 0.00001f},  // black
        {3, 1, 213, 45, -1, 1, 1},
        {3, 2, 128, 0, 270, -1, -1},
    };
    for (const Case& c : cases) {
        float hsv[3] = {200, 0.5f, 0.5f};
        ui::PickerDragHsv(c.shape, c.zone, c.u, c.v, hsv);
        const float want[3] = {c.h < 0 ? 200 : c.h, c.s < 0 ? 0.5f : c.s, c.value < 0 ? 0.5f : c.value};
        for (int i = 0; i < 3; ++i)
            if (!std::isnan(want[i])) EXPECT_NEAR(hsv[i], want[i], 1e-4f) << c.shape << "/" << c.zone << " " << i;
    }
    EXPECT_EQ(ui::ClampUnit(0), 0.00001f);
    EXPECT_EQ(ui::ClampUnit(2), 1.0f);
    EXPECT_EQ(ui::ClampUnit(0.25f), 0.25f);
}

class PickerSurface : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        surface.ScreenX = 100, surface.ScreenY = 50, surface.Width = 256, surface.Height = 256;
        for (ColorPickerState::Slot& slot : state.slots) slot = {};
        state.slots[0].blueFirst = first;
        state.slots[1].blueFirst = second;
    }
    void Press(float u, float v, int button) {
        ui::Input().MouseX = int(surface.ScreenX + u), ui::Input().MouseY = int(surface.ScreenY + v);
        ui::SetCurrentWidget(&surface);
        ui::ColorPickerButtonDown(&state, button);
        ui::RestoreCurrentWidget();
    }
    ui::BaseWidget surface;
    ColorPickerState state;
    float first[3] = {0, 0, 0.8f}, second[3] = {0.1f, 0.1f, 0.1f};
};

TEST_F(PickerSurface, TheRightButtonTurnsTheSecondColourFromTheFirst) {
    state.pickerType = 0;
    // On the ring straight below the centre: hue 90 from the red first colour.
    Press(128, 128 + 110, 1);
    EXPECT_EQ(state.dragZone, 1);
    EXPECT_NEAR(HueOf(second), 90, 0.5f);
    EXPECT_FLOAT_EQ(first[2], 0.8f) << "the first colour stays";
    EXPECT_FLOAT_EQ(second[1], 0.8f) << "with the first colour's value";
}

TEST_F(PickerSurface, ValueDownToBlackAndUpAgainKeepsTheHue) {
    state.pickerType = 1;
    first[0] = 0.2f, first[1] = 0.5f, first[2] = 0.9f;
    const float hue = HueOf(first);
    Press(0, 240, 0);  // the value strip's left end
    EXPECT_LT(first[0] + first[1] + first[2], 1e-4f);
    Press(256, 240, 0);
    EXPECT_NEAR(HueOf(first), hue, 0.01f);
    EXPECT_NEAR(std::max({first[0], first[1], first[2]}), 1.0f, 1e-5f);
}

class PickerPanel : public kit_testing::KitFixture {
protected:
    std::vector<std::string> Captions(const ui::BaseWidget& c) {
        std::vector<std::string> out;
        for (const ui::BaseWidget* w : c.Children)
            if (auto* f = dynamic_cast<const ui::FrameWidget*>(w); f && !f->Text.empty()) out.push_back(f->Text);
        return out;
    }
    const ui::BaseWidget* Named(const ui::BaseWidget& c, const std::string& name) {
        for (const ui::BaseWidget* w : c.Children)
            if (w && w->Name == name) return w;
        return nullptr;
    }
};

TEST_F(PickerPanel, TheDialogPanelHasTabsSurfaceSwatchModeAndSliders) {
    auto* container = new ui::BaseWidget;
    container->Width = 355, container->Height = 450;
    ui::AddTopLevelWidget(container);
    ColorPickerState s;
    s.pickerType = 2;
    ASSERT_TRUE(ui::BuildColorPickerPanel(container, &s, false));
    const std::vector<std::string> captions = Captions(*container);
    for (const char* tab : {"HSL1", "HSL2", "HSL3", "HSL4", "IMG", "HSV"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), tab), captions.end()) << tab;
    const ui::BaseWidget* surface = Named(*container, "ColorPickerSurface");
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->X, 4);
    EXPECT_EQ(surface->Y, 18) << "below the tab row";
    EXPECT_EQ(surface->Width, 347);
    EXPECT_EQ(surface->Height, 450 - 18 - 8 - 60);
    const ui::BaseWidget* swatch = Named(*container, "ColorPickerSwatch");
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->Width, 56);
    // The hue sliders show in mode 0, the colour sliders in mode 1.
    auto shown = [&](const char* name) {
        const ui::BaseWidget* w = Named(*container, std::string("ColorPicker") + name);
        return w && w->IsVisible();
    };
    EXPECT_TRUE(shown("Hue") && shown("Saturation") && shown("Lightness"));
    EXPECT_FALSE(shown("Red") || shown("Green") || shown("Blue"));
    s.pickColorMode = 1;
    container->SendEvent(ui::kEventPaint);
    EXPECT_TRUE(shown("Red") && shown("Green") && shown("Blue"));
    EXPECT_FALSE(shown("Hue"));
    // A slider edit writes the colour.
    float colour[3] = {0, 0, 0};
    for (ColorPickerState::Slot& slot : s.slots) slot = {};
    s.slots[0].blueFirst = colour;
    s.red = 1.0f;
    s.green = s.blue = 0;
    auto* red = const_cast<ui::BaseWidget*>(Named(*container, "ColorPickerRed"));
    red->SendEvent(ui::kEventValueChanged);
    EXPECT_EQ(colour[2], 1.0f);
    // The picture row's history got its default entry.
    ASSERT_EQ(ui::opt::ImgPath().Count(), 1);
    EXPECT_STREQ(ui::opt::ImgPath()[0]->c_str(), "PickData\\sky.jpg");
    ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());
}

TEST_F(PickerPanel, TheContainerDropsItsOldCallbacksAndKeptChildrenRunTheirFrameOnce) {
    auto* container = new ui::BaseWidget;
    container->Width = 355, container->Height = 450;
    ui::AddTopLevelWidget(container);
    static int presses, frames;
    presses = frames = 0;
    container->SetCallback(ui::kEventLeftDown, testing_support::OnEvent([] { ++presses; }));
    auto* kept = new ui::BaseWidget;
    container->AddChild(kept);
    kept->SetCallback(ui::kEventPaint, testing_support::OnEvent([] { ++frames; }));
    ColorPickerState s;
    ASSERT_TRUE(ui::BuildColorPickerPanel(container, &s, false));
    EXPECT_EQ(s.keepChildren, 1);
    EXPECT_EQ(frames, 1);
    container->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(presses, 0) << "the builder removes every callback of the container";
    ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());
}

TEST_F(PickerPanel, ADockedPickerRebuiltOnResizeKeepsOneSetOfCallbacks) {
    // The "Picker" dock: the panel in a dock window, rebuilt when its size
    // changes. Callbacks of the panel that looked after the widgets of an
    // earlier build would reach freed widgets.
    auto* header = new ui::DockableHeader;
    ui::AddTopLevelWidget(header);
    auto* panel = new ui::FrameWidget;
    panel->Name = "Picker";
    panel->Width = 206, panel->Height = 292;
    header->AddChild(panel);
    ColorPickerState s;
    ASSERT_TRUE(ui::BuildColorPickerPanel(panel, &s, true));
    const std::vector<std::string> captions = Captions(*panel);
    EXPECT_EQ(std::find(captions.begin(), captions.end(), "HSL1"), captions.end()) << "a docked picker has no tab row";
    const size_t callbacks = panel->Callbacks.size();
    for (int i = 0; i < 3; ++i) {
        panel->Width += 10;
        panel->SendEvent(ui::kEventResized);
        ui::DestroyDeadWidgets();
    }
    EXPECT_EQ(panel->Callbacks.size(), callbacks);
    const ui::BaseWidget* surface = Named(*panel, "ColorPickerSurface");
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->Width, 206 + 30 - 8) << "the rebuilt surface takes the new width";
    // The slider mode still switches the rebuilt sliders.
    s.pickColorMode = 1;
    panel->SendEvent(ui::kEventPaint);
    EXPECT_TRUE(Named(*panel, "ColorPickerRed")->IsVisible());
    EXPECT_FALSE(Named(*panel, "ColorPickerHue")->IsVisible());
    ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());
}

TEST_F(PickerPanel, ADockedPickerLowerThanHalfItsWidthPutsTheSlidersInASideColumn) {
    const struct {
        float width, height;
        float surfaceWidth;  // -1: the normal layout
        bool sliders;
        bool docked;
    } cases[] = {
        {400, 150, 400 - 8 - 150, true, true},  // wide, sliders below the swatch
        {400, 140, 400 - 8 - 200, true, true},  // wide and low: sliders beside the swatch
        {400, 70, 400 - 8, false, true},        // too low for any slider
        {300, 140, -1, true, true},             // not wider than 350
        {400, 150, -1, true, false},            // floating: always the normal layout
    };
    for (const auto& c : cases) {
        auto* header = new ui::DockableHeader;
        auto* panel = new ui::FrameWidget;
        panel->Width = c.width, panel->Height = c.height;
        if (c.docked) {
            ui::AddTopLevelWidget(header);
            header->AddChild(panel);
        } else {
            delete header;
            ui::AddTopLevelWidget(panel);
        }
        ColorPickerState s;
        ASSERT_TRUE(ui::BuildColorPickerPanel(panel, &s, true));
        // A floating picker builds into its own frame.
        const ui::BaseWidget* W = panel;
        if (!c.docked)
            for (const ui::BaseWidget* child : panel->Children)
                if (Named(*child, "ColorPickerSurface")) W = child;
        const ui::BaseWidget* surface = Named(*W, "ColorPickerSurface");
        ASSERT_TRUE(surface) << c.width << " x " << c.height;
        if (c.surfaceWidth >= 0) {
            EXPECT_EQ(surface->Width, c.surfaceWidth) << c.width << " x " << c.height;
            EXPECT_EQ(surface->Height, c.height - 2);
        } else {
            EXPECT_EQ(surface->Width, c.width - 8);
            EXPECT_EQ(surface->Height, c.height - (c.docked ? 0 : 18) - 68);
        }
        EXPECT_EQ(Named(*W, "ColorPickerSwatch") != nullptr, c.sliders);
        EXPECT_EQ(Named(*W, "ColorPickerHue") != nullptr, c.sliders);
        if (c.surfaceWidth >= 0 && c.sliders) {
            const ui::BaseWidget* hue = Named(*W, "ColorPickerHue");
            const float side = c.width - 8 - c.surfaceWidth, x0 = c.width - 8 - side;
            const float E = std::min(c.width / 3, 60.0f);
            EXPECT_EQ(hue->X, c.height > 140 ? x0 + 8 : x0 + 8 + E);
            EXPECT_EQ(hue->Y, c.height > 140 ? E + 6 : 6);
        }
        ui::ClearTopLevelWidgets();
    }
    ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());
}

}  // namespace

namespace {

// The picker's fields say what they hold: the third hue slider is the HSV
// value, not the HSL lightness, and the 8-bit channels show whole numbers.
TEST_F(PickerPanel, TheSlidersNameTheValueAndShowWholeChannels) {
    auto* container = new ui::BaseWidget;
    container->Width = 355, container->Height = 450;
    ui::AddTopLevelWidget(container);
    ColorPickerState s;
    float colour[3] = {20 / 255.0f, 120 / 255.0f, 230 / 255.0f};  // blue, green, red
    for (ColorPickerState::Slot& slot : s.slots) slot = {};
    s.slots[0].blueFirst = colour;
    ASSERT_TRUE(ui::BuildColorPickerPanel(container, &s, false));
    const ui::BaseWidget* surface = Named(*container, "ColorPickerSurface");
    ASSERT_TRUE(surface);
    const_cast<ui::BaseWidget*>(surface)->SendEvent(ui::kEventPaint);  // the sliders take slot 0
    auto slider = [&](const char* name) {
        return dynamic_cast<const ui::SimpleSlider*>(Named(*container, std::string("ColorPicker") + name));
    };
    const struct {
        const char* name;
        const char* text;
    } channels[] = {{"Red", "230"}, {"Green", "120"}, {"Blue", "20"}};
    for (const auto& c : channels) {
        const ui::SimpleSlider* w = slider(c.name);
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(w->ValueText(w->Display(w->Value())), c.text) << c.name;
    }
    const ui::SimpleSlider* value = slider("Lightness");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Label, ui::GetLocalizedText("HSV_VALUE"));
    EXPECT_NE(value->Label, ui::GetLocalizedText("Lightness"));
    EXPECT_EQ(value->ValueText(value->Display(value->Value())), "90%");  // 230 / 255

    // The mode button names the model the hue sliders compute: hue 200,
    // saturation 50 %, value 80 % is HSV's (102, 170, 204); HSL would give
    // (178, 212, 229).
    auto* mode = dynamic_cast<ui::TextWidget*>(const_cast<ui::BaseWidget*>(Named(*container, "ColorPickerMode")));
    ASSERT_TRUE(mode);
    mode->SendEvent(ui::kEventPaint);
    EXPECT_EQ(mode->Text, "HSV");
    s.hue = 200, s.saturation = 0.5f, s.value = 0.8f;
    ui::PickerSliderChanged(&s, 0);
    EXPECT_EQ(std::lround(colour[2] * 255), 102);  // red
    EXPECT_EQ(std::lround(colour[1] * 255), 170);  // green
    EXPECT_EQ(std::lround(colour[0] * 255), 204);  // blue
    s.pickColorMode = 1;
    mode->SendEvent(ui::kEventPaint);
    EXPECT_EQ(mode->Text, "RGB");
    ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());
}

}  // namespace
