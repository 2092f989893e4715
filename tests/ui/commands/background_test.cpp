// The viewport background and the frame's viewport step through a renderer
// that records the draws: gradient colours by position, the picture and the
// fall-backs of the picture and sky modes, the work and screen rectangles.
#include "ui/commands/background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/options/draw2d.h"
#include "ui/menus/interface.h"
#include "ui/options/option_values.h"
#include "ui/kit/widget_tree.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/file_menu.h"
#include "tests/support/modal_answers.h"

namespace {

struct Corner {
    float x, y;  // y down
    uint32_t colour;
    float u, v;
};

class Background : public ::testing::Test {
protected:
    void SetUp() override {
        comms::RenderSystem::ResetForNewRenderer();
        saved = {ui::opt::UseBackgrImage, ui::opt::BackgrImage, ui::opt::SkyBoxImage};
        savedColours[0] = ui::opt::TopBackgroundColor1;
        savedColours[1] = ui::opt::BottomBackgroundColor1;
        ui::opt::TopBackgroundColor1 = 0xFF000000u;
        ui::opt::BottomBackgroundColor1 = 0xFFC8C8C8u;
        savedMargin = ui::SideMargin();
        std::copy(ui::ScreenRect(), ui::ScreenRect() + 4, savedScreen);
        const float v[4] = {0, 0, 400, 200};
        std::copy(v, v + 4, camera.params.viewport);
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
    }
    void TearDown() override {
        // The viewport step's screen and work rectangles and the side margin
        // go back to what they were: the menus and panels measure against
        // them.
        ui::CentralDockSpace() = nullptr;
        ui::SideMargin() = savedMargin;
        const float v[4] = {0, 0, savedScreen[2], savedScreen[3]};
        std::copy(v, v + 4, camera.params.viewport);
        comms::cRender::SetCurrentCamera(&camera);
        float work[4];
        ui::SetupVPTM(work);
        comms::cRender::SetCurrentCamera(nullptr);
        ui::opt::UseBackgrImage = saved[0];
        ui::opt::BackgrImage = saved[1];
        ui::opt::SkyBoxImage = saved[2];
        ui::opt::TopBackgroundColor1 = savedColours[0];
        ui::opt::BottomBackgroundColor1 = savedColours[1];
        ui::CentralDockSpace() = nullptr;
        comms::RenderSystem::ResetForNewRenderer();
    }
    // The corners of the quads drawn since the last call.
    std::vector<Corner> Corners(int* shader = nullptr) {
        std::vector<Corner> out;
        for (const auto& d : renderer.draws) {
            if (d.stride != int(sizeof(comms::BatchVertex))) continue;
            if (shader) *shader = d.shader;
            for (int i = 0; i < d.vertexCount; ++i) {
                const auto& b = d.Vertex<comms::BatchVertex>(i);
                const uint32_t c = uint32_t(b.color[3]) << 24 | uint32_t(b.color[0]) << 16 |
                                   uint32_t(b.color[1]) << 8 | b.color[2];
                out.push_back({b.x, 200 - b.y, c, b.u0, b.v0});
            }
        }
        renderer.draws.clear();
        return out;
    }
    static uint32_t ColourAt(const std::vector<Corner>& c, float y) {
        for (const Corner& e : c)
            if (e.y == y) return e.colour;
        ADD_FAILURE() << "no corner at y " << y;
        return 0;
    }

    render_testing::RecordingRenderer renderer;
    comms::cViewer camera;
    std::vector<int> saved;
    uint32_t savedColours[2] = {0, 0};
    int savedMargin = 0;
    float savedScreen[4] = {0, 0, 0, 0};
};

TEST_F(Background, GradientHalvesJoinWithoutASeam) {
    ui::opt::UseBackgrImage = 0;
    const float upper[4] = {0, 0, 400, 100}, lower[4] = {0, 100, 400, 100};
    ui::RenderBackground(upper, 0);
    const std::vector<Corner> a = Corners();
    ui::RenderBackground(lower, 0);
    const std::vector<Corner> b = Corners();
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(ColourAt(a, 0), 0xFF000000u);
    EXPECT_EQ(ColourAt(a, 100), 0xFF646464u);
    EXPECT_EQ(ColourAt(b, 100), 0xFF646464u);
    EXPECT_EQ(ColourAt(b, 200), 0xFFC8C8C8u);
    // Depth testing is on afterwards.
    EXPECT_NE(renderer.depth, -1);
}

TEST_F(Background, ClippedToTheViewportAndShifted) {
    const float rect[4] = {-50, 150, 600, 100};
    ui::RenderBackground(rect, 10);
    const std::vector<Corner> c = Corners();
    ASSERT_EQ(c.size(), 6u);
    for (const Corner& e : c) {
        EXPECT_TRUE(e.x == 0 || e.x == 400) << e.x;
        EXPECT_TRUE(e.y == 160 || e.y == 210) << e.y;  // 150..200, 10 lower
    }
    // Nothing over an empty rectangle (the first frame's work viewport).
    const float none[4] = {0, 0, 0, 0};
    ui::RenderBackground(none, 0);
    EXPECT_TRUE(Corners().empty());
}

TEST_F(Background, PictureModeAndItsFallBacks) {
    // The picture and sky modes without their textures, and the sky mode
    // without a sky object, draw the gradient.
    for (int mode : {1, 2}) {
        ui::opt::UseBackgrImage = mode;
        ui::opt::BackgrImage = -1;
        ui::opt::SkyBoxImage = mode == 2 ? renderer.AddTexture(64, 64) : -1;
        const float rect[4] = {0, 0, 400, 200};
        ui::RenderBackground(rect, 0);
        int shader = -1;
        const std::vector<Corner> c = Corners(&shader);
        ASSERT_EQ(c.size(), 6u) << mode;
        EXPECT_EQ(ColourAt(c, 0), 0xFF000000u) << mode;
        EXPECT_NE(renderer.ShaderKey(shader), "hud_smooth|#define SCREEN_SPACE") << mode;
    }
    // With its picture: the picture in white through the screen shader, with
    // texture coordinates by the place inside the viewport.
    ui::opt::UseBackgrImage = 1;
    ui::opt::BackgrImage = renderer.AddTexture(256, 256);
    const float lowerHalf[4] = {0, 100, 400, 100};
    ui::RenderBackground(lowerHalf, 0);
    int shader = -1;
    const std::vector<Corner> c = Corners(&shader);
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(renderer.ShaderKey(shader), "hud_smooth|#define SCREEN_SPACE");
    for (const Corner& e : c) {
        EXPECT_EQ(e.colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(e.v, e.y == 100 ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(e.u, e.x == 0 ? 0.0f : 1.0f);
    }
}

TEST_F(Background, TheViewMenuAndADroppedPictureChooseTheBackground) {
    ui::opt::UseBackgrImage = 0;
    for (int code : {258, 259, 257}) {
        ui::BackgroundCommand(code);
        EXPECT_EQ(ui::opt::UseBackgrImage, code - 257) << code;
    }
    ui::BackgroundCommand(264);  // not one of the background codes
    EXPECT_EQ(ui::opt::UseBackgrImage, 0);

    // "SetAsBackground" for a picture dropped on the view: it is loaded as a
    // texture and drawn as the background.
    const char* path = "/pictures/wall.png";
    ui::Input().DroppedFile = path;
    EXPECT_TRUE(ui::RunDroppedFileChoice(307, path));
    ASSERT_FALSE(renderer.textureLoads.empty());
    EXPECT_EQ(renderer.textureLoads.back(), path);
    EXPECT_EQ(ui::opt::UseBackgrImage, 1);
    EXPECT_EQ(ui::opt::BackgrImage, int(renderer.textures.size()) - 1);
    const float rect[4] = {0, 0, 400, 200};
    ui::RenderBackground(rect, 0);
    int shader = -1;
    EXPECT_EQ(Corners(&shader).size(), 6u);
    EXPECT_EQ(renderer.ShaderKey(shader), "hud_smooth|#define SCREEN_SPACE");

    // A file that does not load as a picture says so and keeps the background.
    ui::opt::UseBackgrImage = 0;
    const int kept = ui::opt::BackgrImage;
    renderer.failTextureLoads = 1;
    {
        testing_support::ModalAnswers answers({1});
        EXPECT_TRUE(ui::RunDroppedFileChoice(307, path));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].rfind("NON_PICTURE_WARNING|", 0), 0u) << answers.asked[0];
    }
    EXPECT_EQ(ui::opt::UseBackgrImage, 0);
    EXPECT_EQ(ui::opt::BackgrImage, kept);
    ui::Input().DroppedFile.clear();
}

TEST_F(Background, ViewportStepSetsTheScreenAndWorkRectangles) {
    float work[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(ui::SetupVPTM(work));
    EXPECT_EQ(std::vector<float>(work, work + 4), (std::vector<float>{0, 0, 400, 200}));
    EXPECT_EQ(std::vector<float>(ui::ScreenRect(), ui::ScreenRect() + 4), (std::vector<float>{0, 0, 400, 200}));
    // The camera's view-projection reaches the facade; the scissor covers the
    // screen.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(comms::RenderSystem::GetSceneParams()->m[i], camera.viewProjection.m[i]);
    const comms::cBounds2& s = comms::cRender::GetScissorRect();
    EXPECT_FLOAT_EQ(s.x0, 0);
    EXPECT_FLOAT_EQ(s.y1, 200);
    EXPECT_FLOAT_EQ(s.x1, 400);

    // Inside the central dock space: the side margin off both sides (one
    // more on the right) and 19 pixels off the top and the bottom.
    ui::BaseWidget dock;
    dock.ScreenX = 10, dock.ScreenY = 30, dock.Width = 300, dock.Height = 160;
    ui::CentralDockSpace() = &dock;
    ui::SideMargin() = 40;
    ASSERT_TRUE(ui::SetupVPTM(work));
    EXPECT_EQ(std::vector<float>(work, work + 4), (std::vector<float>{50, 49, 219, 122}));

    // A clip rectangle entirely left of the screen clips everything away.
    ui::SetScissorRect(-100, 0, 50, 50);
    const comms::cBounds2& away = comms::cRender::GetScissorRect();
    EXPECT_FLOAT_EQ(away.x1 - away.x0, 1);
    EXPECT_FLOAT_EQ(away.y1 - away.y0, 1);

    // A widget's clip rectangle counts from the top of the 200-pixel screen;
    // the renderer's scissor from its bottom.
    ui::SetClipRect({10, 20, 100, 50});
    const comms::cBounds2& clip = comms::cRender::GetScissorRect();
    EXPECT_FLOAT_EQ(clip.x0, 10);
    EXPECT_FLOAT_EQ(clip.x1, 110);
    EXPECT_FLOAT_EQ(clip.y0, 130);
    EXPECT_FLOAT_EQ(clip.y1, 180);

    // Without a camera the work viewport stays.
    comms::cRender::SetCurrentCamera(nullptr);
    float kept[4] = {1, 2, 3, 4};
    EXPECT_FALSE(ui::SetupVPTM(kept));
    EXPECT_EQ(kept[3], 4);
}

TEST_F(Background, FilledRectanglesByCorner) {
    const float rect[4] = {10, 20, 30, 40};
    const uint32_t colours[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    ui::SetupVPTM(std::vector<float>(4).data());
    ui::FillRectColors(rect, 0, colours);
    comms::RenderSystem::FlushAll();
    const std::vector<Corner> c = Corners();
    ASSERT_EQ(c.size(), 6u);
    for (const Corner& e : c) {
        EXPECT_TRUE(e.x == 10 || e.x == 40);
        EXPECT_TRUE(e.y == 20 || e.y == 60);
        const uint32_t expected =
            e.y == 20 ? (e.x == 10 ? colours[0] : colours[1]) : (e.x == 10 ? colours[2] : colours[3]);
        EXPECT_EQ(e.colour, expected);
    }
}

}  // namespace
