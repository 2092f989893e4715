// The panel callbacks: the drawing-mode icon table, the preview recolouring
// and the transform probe test.
#include "ui/commands/panel_callbacks.h"

#include <gtest/gtest.h>

#include "paint/tools/fill_preview.h"
#include "ui/options/option_values.h"

namespace {

using namespace ui;

TEST(PanelCallbacks, DrawingModeIcons) {
    const struct {
        int mode, sub, cell;
    } cases[] = {{0, 0, 14}, {0, 11, 49}, {20, 0, 4}, {9, 0, 37}, {0, 5, 39}, {11, 0, 60}, {3, 3, -1}, {12, 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(DrawModeIconCell(c.mode, c.sub), c.cell) << c.mode << "," << c.sub;
}

TEST(PanelCallbacks, ProbesSeeAnyChangeOfTheTransform) {
    comms::cMat4 a, b;
    a.SetIdentity();
    b.SetIdentity();
    EXPECT_TRUE(paint::SameTransformOnProbes(a, b));
    b[12] = 0.001f;  // a small shift
    EXPECT_FALSE(paint::SameTransformOnProbes(a, b));
    b.SetIdentity();
    b[0] = 1.0001f;  // a small scale shows at the probes 50 out
    EXPECT_FALSE(paint::SameTransformOnProbes(a, b));
}

TEST(PanelCallbacks, SamplesWithoutTexelDataKeepTheirColour) {
    paint::FillPreviewGrid grid;
    paint::FillPreviewSample sample{};
    sample.face = 7;  // beyond the (empty) model
    sample.baseColour = sample.outputColour = 0xFF102030u;
    grid.samples.Add(sample);
    sample.face = -1;
    grid.samples.Add(sample);
    RecolourPreviewSamples(grid, false);
    RecolourPreviewSamples(grid, true);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(grid.samples[i].outputColour, 0xFF102030u);
}

TEST(PanelCallbacks, MaterialZeroIsNeverDeleted) {
    EXPECT_FALSE(DeleteMaterialCommand(0));
    EXPECT_FALSE(DeleteMaterialCommand(-1));
}

}  // namespace
