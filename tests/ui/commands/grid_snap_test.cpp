#include <gtest/gtest.h>

#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/commands/grid2d.h"
#include "ui/options/option_values.h"

namespace {

TEST(GridSnap3D, CoordinatesNearAStepMoveOntoIt) {
    const float step = ui::opt::GridStep3D;
    const ui::Grid2DState grid = ui::Grid2D();
    ui::opt::GridStep3D = 2;
    // An empty model: the drop onto the surface misses and keeps the point.
    comms::cVec3 p(4.6f, 7, 5.0f);
    ui::SnapPointToGrid(p);
    EXPECT_FLOAT_EQ(p.x, 4);  // 2.3 steps: within a third
    EXPECT_FLOAT_EQ(p.y, 7);
    EXPECT_FLOAT_EQ(p.z, 5);  // 2.5 steps: stays
    // Only while the grid is shown and snapping.
    ui::Grid2D().shown = false;
    comms::cVec3 q(4.6f, 7, 5.0f);
    ui::SnapPoint3D(q);
    EXPECT_FLOAT_EQ(q.x, 4.6f);
    ui::Grid2D().shown = ui::Grid2D().snap = true;
    ui::SnapPoint3D(q);
    EXPECT_FLOAT_EQ(q.x, 4);
    ui::opt::GridStep3D = 0;  // no step: nothing
    comms::cVec3 r(4.6f, 7, 5.0f);
    ui::SnapPointToGrid(r);
    EXPECT_FLOAT_EQ(r.x, 4.6f);
    ui::opt::GridStep3D = step;
    ui::Grid2D() = grid;
}

}  // namespace
