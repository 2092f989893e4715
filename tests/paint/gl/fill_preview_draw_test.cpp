// The fill preview drawn on the OpenGL renderer: the recoloured samples show
// where they were captured, and pixels without a sample let the view through.
#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/fill/fill_preview.h"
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

}  // namespace
