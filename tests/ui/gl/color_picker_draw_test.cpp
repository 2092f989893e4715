// The colour picker panel of the modal dialog drawn into a render target:
// each picker surface is a field of many colours, the swatch shows the colour
// edited, and the tabs and sliders carry their texts.
#include <gtest/gtest.h>

#include <vector>

#include "app/services/font_pages.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "tests/support/temp_files.h"
#include "tests/ui/gl/ui_target_fixture.h"
#include "ui/commands/color_picker.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"

namespace {

using gl_testing::LogText;

class PickerDraw : public ui_gl_testing::UiTarget {
protected:
    void SetUp() override {
        UiTarget::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app::UnloadUnicodeFontPages();
        UseTarget(360, 460);
    }
    void TearDown() override {
        if (started) {
            ui::ClearTopLevelWidgets();
            ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());
            app::UnloadUnicodeFontPages();
        }
        UiTarget::TearDown();
    }
    // The mean red, green and blue (0..255) inside the rectangle (y down).
    void MeanIn(const float r[4], float out[3]) {
        comms::cImage pixels;
        ASSERT_TRUE(Renderer()->ReadRenderTarget(target, &pixels));
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = int(r[1]); y < int(r[1] + r[3]); ++y)
            for (int x = int(r[0]); x < int(r[0] + r[2]); ++x, ++n) {
                const uint8_t* p = pixels.data + (size_t(pixels.height - 1 - y) * size_t(pixels.width) + size_t(x)) * 4;
                for (int i = 0; i < 3; ++i) sum[i] += p[i];
            }
        for (int i = 0; i < 3; ++i) out[i] = n ? float(sum[i] / n) : 0;
    }
    // The dialog's picker (355 x 450) of the shape, on a colour of its own
    // in slot 0, built and drawn.
    ui::BaseWidget* DrawPicker(ui::ColorPickerState& state, float* colour, int shape) {
        auto* container = new ui::BaseWidget;
        container->Width = 355, container->Height = 450;
        container->State |= ui::kStateVisible;
        ui::AddTopLevelWidget(container);
        for (ui::ColorPickerState::Slot& slot : state.slots) slot = {};
        state.slots[0].blueFirst = colour;
        state.pickerType = shape;
        EXPECT_TRUE(ui::BuildColorPickerPanel(container, &state, false));
        container->ScreenX = container->ScreenY = 0;
        container->ArrangeChildren();
        container->DrawTree();
        comms::RenderSystem::FlushAll();
        return container;
    }
    // The widget of that name among the container's children.
    static ui::BaseWidget* Named(ui::BaseWidget* c, const char* name) {
        for (ui::BaseWidget* w : c->Children)
            if (w && w->Name == name) return w;
        return nullptr;
    }
};

TEST_F(PickerDraw, EverySurfaceShowsAFieldOfColoursBesideTheSwatchAndSliders) {
    // The dialog's picker: 355 x 450, a colour of its own in slot 0.
    float colour[4] = {0.2f, 0.7f, 0.3f, 1};  // blue, green, red
    for (int shape = 0; shape < 4; ++shape) {
        ui::ClearTopLevelWidgets();
        ui::DestroyDeadWidgets();
        Clear();
        ui::ColorPickerState state;
        ui::BaseWidget* container = DrawPicker(state, colour, shape);

        ui::BaseWidget* surface = Named(container, "ColorPickerSurface");
        ASSERT_TRUE(surface);
        float r[4];
        ui::GetColorPickerRect(*surface, state, r);
        EXPECT_GT(ColoursIn(r), 200) << "shape " << shape << "\n" << LogText();
        // The swatch is filled with the colour edited: green above red
        // above blue.
        ui::BaseWidget* swatch = Named(container, "ColorPickerSwatch");
        ASSERT_TRUE(swatch);
        const float inner[4] = {swatch->ScreenX + 10, swatch->ScreenY + 10, swatch->Width - 20, swatch->Height - 20};
        float mean[3];
        MeanIn(inner, mean);
        EXPECT_GT(mean[1], mean[0] + 40) << shape;
        EXPECT_GT(mean[0], mean[2] + 10) << shape;
        // The tab row and the slider rows carry text.
        const float tabs[4] = {4, 1, 347, 17};
        EXPECT_GT(ColoursIn(tabs), 4) << shape;
        ui::BaseWidget* hue = Named(container, "ColorPickerHue");
        ASSERT_TRUE(hue && hue->IsVisible());
        const float row[4] = {hue->ScreenX, hue->ScreenY, hue->Width, hue->Height};
        EXPECT_GT(ColoursIn(row), 4) << shape;
    }
    EXPECT_TRUE(app::GlyphTableLoaded()) << LogText();
}

// The swatch shows the colour as it is (230, 120, 20 on screen), not shaded
// by a button skin.
TEST_F(PickerDraw, TheSwatchShowsTheColourAsItIs) {
    float colour[4] = {20 / 255.0f, 120 / 255.0f, 230 / 255.0f, 1};  // blue, green, red
    ui::ColorPickerState state;
    ui::BaseWidget* container = DrawPicker(state, colour, 1);
    ui::BaseWidget* swatch = Named(container, "ColorPickerSwatch");
    ASSERT_TRUE(swatch);
    const float inner[4] = {swatch->ScreenX + 6, swatch->ScreenY + 6, swatch->Width - 12, swatch->Height - 12};
    float mean[3];
    MeanIn(inner, mean);
    EXPECT_NEAR(mean[0], 230, 1.5f);
    EXPECT_NEAR(mean[1], 120, 1.5f);
    EXPECT_NEAR(mean[2], 20, 1.5f);
}

// The picture shape shows the first picture of the history over the surface
// less its 20-pixel footer, and a press on it takes the pixel's colour.
TEST_F(PickerDraw, ThePictureShapeShowsTheFirstPictureAndGivesItsColours) {
    const std::string dir = testing_support::MakeTempDir("picker_picture");
    // A target taller than the panel: the picture must show where the panel
    // is, however the view's clip is turned.
    UseTarget(360, 900);
    // 64 x 32: the left half red, the right half blue.
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 64, 32, 1, 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = image.data + (size_t(y) * 64 + size_t(x)) * 4;
            p[0] = x < 32 ? 255 : 0, p[1] = 0, p[2] = x < 32 ? 0 : 255, p[3] = 255;
        }
    const std::string path = dir + "/halves.jpg";
    ASSERT_TRUE(image.ConvertTo(comms::cImage::Rgb8));
    ASSERT_TRUE(comms::cIO::SaveImage(path.c_str(), image));
    ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());
    ui::opt::ImgPath().Add(new _str(path.c_str()));

    float colour[4] = {0.5f, 0.5f, 0.5f, 1};
    auto* container = new ui::BaseWidget;
    container->Width = 355, container->Height = 450;
    container->State |= ui::kStateVisible;
    ui::AddTopLevelWidget(container);
    ui::ColorPickerState state;
    for (ui::ColorPickerState::Slot& slot : state.slots) slot = {};
    state.slots[0].blueFirst = colour;
    state.pickerType = 4;
    ASSERT_TRUE(ui::BuildColorPickerPanel(container, &state, false));
    ASSERT_GE(state.pictureTexture, 0) << LogText();
    ASSERT_EQ(state.picture.width, 64);
    Clear();
    container->ScreenX = container->ScreenY = 0;
    container->ArrangeChildren();
    container->DrawTree();
    comms::RenderSystem::FlushAll();

    // The panel rebuilds (a resize, a pick from the history): the picture
    // is loaded anew each time and must still show.
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        state.rebuildRequest = true;
        container->DrawTree();
        ui::DestroyDeadWidgets();
    }
    Clear();
    container->ArrangeChildren();
    container->DrawTree();
    comms::RenderSystem::FlushAll();

    ui::BaseWidget* surface = Named(container, "ColorPickerSurface");
    ASSERT_TRUE(surface);
    EXPECT_FLOAT_EQ(state.pictureArea[3], surface->Height - 20);
    // The picture fits the width: its halves lie left and right of the
    // surface's middle.
    const float cy = surface->ScreenY + (surface->Height - 20) / 2;
    const float left[4] = {surface->ScreenX + surface->Width / 4 - 5, cy - 5, 10, 10};
    const float right[4] = {surface->ScreenX + surface->Width * 3 / 4 - 5, cy - 5, 10, 10};
    float mean[3];
    MeanIn(left, mean);
    EXPECT_GT(mean[0], 200) << LogText();
    EXPECT_LT(mean[2], 60);
    MeanIn(right, mean);
    EXPECT_GT(mean[2], 200);
    EXPECT_LT(mean[0], 60);
    // A press on either half takes its colour into slot 0 (blue, green, red).
    const struct {
        const float* at;
        float bgr[3];
    } presses[] = {{left, {0, 0, 1}}, {right, {1, 0, 0}}};
    ui::SetCurrentWidget(surface);
    for (const auto& p : presses) {
        ui::Input().MouseX = int(p.at[0] + 5), ui::Input().MouseY = int(p.at[1] + 5);
        EXPECT_TRUE(ui::ColorPickerButtonDown(&state, 0));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], p.bgr[i], 0.02f) << i;  // a JPEG's rounding
    }
    // The footer below the picture area is not part of the picture.
    colour[0] = colour[1] = colour[2] = 0.5f;
    ui::Input().MouseY = int(surface->ScreenY + surface->Height - 10);
    ui::ColorPickerButtonDown(&state, 0);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);
    ui::RestoreCurrentWidget();
    ui::ClearTopLevelWidgets();
    ui::DestroyDeadWidgets();
    testing_support::RemoveTree(dir);
}

}  // namespace
