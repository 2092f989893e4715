/*
 * Drives the navigators that pan, zoom and reset a picture view and turn a 2D grid, then reads
 * back the state they changed. That state is process-wide, reached through ui::PictureView() and
 * ui::Grid2D(), so the fixtures copy it in SetUp and put it back in TearDown. Picture tests fill
 * it through View() before they call the navigator, and the reference they keep goes on showing
 * the live values.
 */
#include "ui/kit/navy_acceptors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/kit_fixture.h"
#include "ui/commands/grid2d.h"

namespace {

class PictureNavigation : public ::testing::Test {
protected:
    void SetUp() override { saved_ = ui::PictureView(); }
    void TearDown() override { ui::PictureView() = saved_; }
    // Replaces the whole shared state, so pans from an earlier step are gone too. A later call
    // also changes what earlier references show.
    static ui::PictureViewState& View(float pw, float ph, float vw, float vh, float zoom = 1) {
        ui::PictureViewState& v = ui::PictureView();
        v = ui::PictureViewState{};
        v.pictureWidth = pw, v.pictureHeight = ph, v.viewWidth = vw, v.viewHeight = vh, v.zoom = zoom;
        return v;
    }
    ui::PictureViewState saved_;
};

TEST_F(PictureNavigation, ResetTogglesScaleKeepsTheLimitMovesClamp) {
    ui::ImNavyAcceptor& nav = ui::PictureNavigator();
    // 256 x 128 in 128 x 128: fit 0.5.
    ui::PictureViewState& v = View(256, 128, 128, 128);
    nav.Reset();
    // One pixel per pixel is 1 / 0.5 = 2; the next Reset goes back to the fitted zoom, 1.
    EXPECT_FLOAT_EQ(v.zoom, 2);
    nav.Reset();
    EXPECT_FLOAT_EQ(v.zoom, 1);
    EXPECT_FLOAT_EQ(v.panX, 0);
    EXPECT_FLOAT_EQ(v.panY, 0);
    nav.Scale(0, 0, 0.5f, 0);
    EXPECT_FLOAT_EQ(v.zoom, 1);
    EXPECT_FLOAT_EQ(v.panX, 0);

    // At zoom 4 the pans stop where the picture's edge meets the fitted area:
    // width x (zoom - 1) / zoom.
    v.zoom = 4;
    nav.Move(1e6f, 0);
    // 256 x (4 - 1) / 4 = 192, the same limit on both sides.
    EXPECT_FLOAT_EQ(v.panX, 192);
    nav.Move(-1e6f, 0);
    EXPECT_FLOAT_EQ(v.panX, -192);
    nav.Move(0, 10);  // up on screen is down in the picture
    EXPECT_LT(v.panY, 0);

    // A picture smaller than the view zooms down to one pixel per pixel.
    ui::PictureViewState& small = View(64, 64, 128, 128);
    nav.Scale(0, 0, 0.1f, 0);
    // The fit is 128 / 64 = 2, so the lower limit is 1 / 2 and the requested 0.1 is raised to it.
    EXPECT_FLOAT_EQ(small.zoom, 0.5f);
}

TEST_F(PictureNavigation, EmptyPictureOrViewLeavesTheStateAlone) {
    ui::ImNavyAcceptor& nav = ui::PictureNavigator();
    const float sizes[2][4] = {{0, 128, 128, 128}, {128, 128, 0, -5}};
    for (const float* size : sizes) {
        ui::PictureViewState& v = View(size[0], size[1], size[2], size[3], 3);
        v.panX = 7;
        nav.Move(5, 5);
        nav.Reset();
        nav.Scale(0, 0, 2, 0);
        ui::ImNavyAcceptor::ClampView();
        EXPECT_FLOAT_EQ(v.zoom, 6);  // only the factor
        EXPECT_FLOAT_EQ(v.panX, 7);
        EXPECT_FALSE(std::isnan(v.panY));
    }
}

class GridNavigation : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        saved_ = ui::Grid2D();
    }
    void TearDown() override {
        ui::Grid2D() = saved_;
        // The raw angle lives in the navigator, so restoring the grid state does not clear it.
        ui::GridNavigator().accumulatedAngle = 0;
        KitFixture::TearDown();
    }
    ui::Grid2DState saved_;
};

TEST_F(GridNavigation, ShiftSnapsTheAppliedAngleMovesAndResets) {
    ui::GridNavyCtl& nav = ui::GridNavigator();
    ui::Grid2DState& g = ui::Grid2D();
    nav.Reset();
    nav.Rotate(0, 0, 0.2f);
    EXPECT_FLOAT_EQ(g.rotation, 0.2f);
    nav.Reset();
    Hold(win32::VK_SHIFT, true);
    nav.Rotate(0, 0, 0.2f);
    nav.Rotate(0, 0, 0.2f);
    Hold(win32::VK_SHIFT, false);
    // The raw sum 0.4 snaps to the nearest multiple of pi / 8; the sum itself stays unsnapped, so
    // small turns are not lost.
    EXPECT_FLOAT_EQ(g.rotation, 0.3926991f);
    EXPECT_FLOAT_EQ(nav.accumulatedAngle, 0.4f);
    nav.Move(5, 5);
    EXPECT_FLOAT_EQ(g.originX, -5);
    EXPECT_FLOAT_EQ(g.originY, 5);
    EXPECT_FLOAT_EQ(g.matrix.m[6], -5);  // the matrices follow
    nav.Scale(0, 0, 1.5f, 0);
    EXPECT_FLOAT_EQ(g.scale, 1.5f);
    nav.Reset();
    EXPECT_FLOAT_EQ(g.originX, 0);
    EXPECT_FLOAT_EQ(g.scale, 1);
    EXPECT_FLOAT_EQ(g.rotation, 0);
    EXPECT_FLOAT_EQ(nav.accumulatedAngle, 0);
}

}  // namespace
