// The fill preview drawn on the OpenGL renderer: the recoloured samples show
// where they were captured, and pixels without a sample let the view through.
#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/fill/fill_preview.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "paint/strokes/stroke_geometry.h"
#include "ui/options/option_values.h"
#include "scene/draw/scene_draw.h"
#include "tests/comms/render/gl/gl_fixture.h"

namespace {

using gl_testing::GLWindow;

class FillPreviewDraw : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        Start();
        comms::RenderSystem::ResetForNewRenderer();
        const float viewport[4] = {0, 0, float(kSize), float(kSize)};
        camera.SetLookAt(comms::cVec3(0, 0, 3), comms::cVec3(0, 0, 0), 40.0f, viewport, 0.1f, 100.0f);
        comms::cRender::SetCurrentCamera(&camera);
    }
    void TearDown() override {
        grid.Clear();
        if (started) {
            comms::cRender::SetCurrentCamera(nullptr);
            comms::RenderSystem::ResetForNewRenderer();
        }
        GLWindow::TearDown();
    }
    paint::FillPreviewGrid grid;
    comms::cViewer camera;
};

TEST_F(FillPreviewDraw, SamplesShowTheirColourAndTheRestStaysClear) {
    // A 40 x 30 block of samples at (100, 100), facing the viewer, recoloured
    // to pure green.
    grid.BeginCapture(100, 100, 100, 100);
    paint::RastFPreview op;
    op.target = &grid;
    op.width = op.height = 100;
    op.offsetX = op.offsetY = 100;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) op.OnPixel(x, y, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(grid.samples.Count(), 1200);
    for (paint::FillPreviewSample& s : grid.samples) {
        s.outputColour = 0xFF00FF00u;  // byte 0 blue
        s.coverage = 255;
        s.position2 = comms::cVec3(float(s.x), float(s.y), 0.0f);
    }
    grid.ComputeShading();
    paint::PreviewTile tile;
    tile.x = grid.minX;
    tile.y = grid.minY;
    grid.tiles.Add(tile);
    grid.BuildTileTextures();
    ASSERT_GT(grid.tiles.Count(), 0);

    const comms::cColor grey(0.25f, 0.25f, 0.25f, 1);
    Renderer()->Clear(true, true, &grey, 1.0f);
    comms::cRender::SetCullMode(comms::CullNone);  // as the frame draws
    EXPECT_EQ(grid.Draw(0, 0), grid.tiles.Count());
    comms::cImage screen;
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    int p[3];
    // Screen y counts down from the top; the read picture's rows count up.
    // A flat block facing the viewer is lit fully: pure green, the right way up.
    for (auto [x, y] : {std::pair{101, 101}, std::pair{138, 128}, std::pair{120, 115}}) {
        Pixel(screen, x, kSize - 1 - y, p);
        EXPECT_LT(p[0], 30) << x << ", " << y;
        EXPECT_GT(p[1], 225) << x << ", " << y;
        EXPECT_LT(p[2], 30) << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{150, 115}, std::pair{120, 140}}) {  // inside the tile, no sample
        Pixel(screen, x, kSize - 1 - y, p);
        EXPECT_NEAR(p[0], 64, 4) << x << ", " << y;
        EXPECT_NEAR(p[1], 64, 4) << x << ", " << y;
    }
}

// The gradient handles of the lines mode: a shaded sphere of the handle's
// radius at each handle, in the pen's first colour at the first handle and
// its second colour at the second, drawn over everything.
TEST_F(FillPreviewDraw, GradientHandlesAreSpheresInThePenColours) {
    auto& pen = ui::opt::GeneralPen;
    const float keptFirst[4] = {pen.Color[0], pen.Color[1], pen.Color[2], pen.Color[3]};
    const float keptSecond[4] = {pen.Color2[0], pen.Color2[1], pen.Color2[2], pen.Color2[3]};
    const paint::GradientHandlePair keptHandles = paint::GradientHandles;
    const bool lines = paint::FillTool::LinesMode;
    // The pen holds blue first: the first colour red, the second blue.
    const float red[4] = {0, 0, 1, 1}, blue[4] = {1, 0, 0, 1};
    for (int k = 0; k < 4; ++k) pen.Color[k] = red[k], pen.Color2[k] = blue[k];
    paint::GradientHandles.First = comms::cVec3(-0.6f, 0, 0);
    paint::GradientHandles.Second = comms::cVec3(0.6f, 0, 0);
    paint::GradientHandles.FirstRadius = paint::GradientHandles.SecondRadius = 0.25f;
    paint::FillTool::LinesMode = true;
    paint::FillTool tool;
    tool.showsPreview = false;

    const comms::cColor grey(0.25f, 0.25f, 0.25f, 1);
    Renderer()->Clear(true, true, &grey, 1.0f);
    tool.DrawOverlay();
    comms::RenderSystem::FlushAll();
    comms::cImage screen;
    ASSERT_TRUE(Renderer()->ReadScreen(&screen));
    int p[3];
    // Points inside each sphere off its centre lines, where rings about the
    // handle would leave the background.
    const comms::cVec3 off(0.1f, 0.1f, 0);
    comms::cVec3 a = paint::GradientHandles.First + off, b = paint::GradientHandles.Second + off;
    paint::WorldToScreen(a);  // y down from the top
    paint::WorldToScreen(b);
    ASSERT_NEAR(a.x, 108, 6);
    Pixel(screen, int(a.x), kSize - 1 - int(a.y), p);
    EXPECT_GT(p[0], 100) << "first handle";
    EXPECT_LT(p[2], 40) << "first handle";
    Pixel(screen, int(b.x), kSize - 1 - int(b.y), p);
    EXPECT_GT(p[2], 100) << "second handle";
    EXPECT_LT(p[0], 40) << "second handle";

    for (int k = 0; k < 4; ++k) pen.Color[k] = keptFirst[k], pen.Color2[k] = keptSecond[k];
    paint::GradientHandles = keptHandles;
    paint::FillTool::LinesMode = lines;
}

}  // namespace
