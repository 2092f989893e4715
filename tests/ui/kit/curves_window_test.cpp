#include "ui/kit/curves_window.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/ui/kit_fixture.h"

namespace {

using kit_testing::KitFixture;
using ui::CurvesWindow;
using ui::One2DCurve;

class CurveEditor : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        w = new CurvesWindow;
        w->X = 100;
        w->Y = 100;
        w->Width = 200;
        w->Height = 200;
        w->curves.Add(&curve);
        ui::AddTopLevelWidget(w);
        DrawFrame();
    }
    void Points(std::initializer_list<std::array<float, 3>> pts) {
        curve.Points.ResetMembers(&curve.Points);
        for (const auto& p : pts) curve.AddPoint(p[0], p[1], int(p[2]));
        curve.Rebuild();
        curve.changed = 0;
    }
    // One paint with the pointer moved from (x0, y0) to (x1, y1).
    void PaintMove(int x0, int y0, int x1, int y1) {
        ui::Input().PrevMouseX = x0;
        ui::Input().PrevMouseY = y0;
        ui::Input().MouseX = x1;
        ui::Input().MouseY = y1;
        w->Paint();
    }
    One2DCurve curve;
    CurvesWindow* w = nullptr;
};

TEST_F(CurveEditor, DraggedPointsKeepTheirKindAndTheArea) {
    Points({{0, 0, 4}, {0.5f, 0.5f, 0}, {1, 1, 5}});
    w->hoveredCurve = 0;
    w->draggedPoint = 0;  // fixed in x: moves vertically only
    PaintMove(100, 300, 150, 250);
    EXPECT_FLOAT_EQ(curve.Points[0]->x, 0);
    EXPECT_FLOAT_EQ(curve.Points[0]->y, 0.25f);
    EXPECT_EQ(curve.changed, 1);
    w->hoveredCurve = 0;
    w->draggedPoint = 2;  // fixed in y
    PaintMove(300, 100, 250, 50);
    EXPECT_FLOAT_EQ(curve.Points[2]->x, 0.75f);
    EXPECT_FLOAT_EQ(curve.Points[2]->y, 1);
    w->hoveredCurve = 0;
    w->draggedPoint = 1;  // a free point stays inside the shown area
    PaintMove(200, 200, 900, 900);
    EXPECT_FLOAT_EQ(curve.Points[1]->x, 1);
    EXPECT_FLOAT_EQ(curve.Points[1]->y, 0);
}

// The point follows the pointer's movement, not the frames: frames in which
// the pointer rests leave it where it is.
TEST_F(CurveEditor, ADraggedPointMovesOnlyWithThePointer) {
    Points({{0, 0, 4}, {0.5f, 0.5f, 0}, {1, 1, 4}});
    PaintMove(200, 200, 200, 200);  // over the middle point
    ASSERT_EQ(w->hoveredPoint, 1);
    Hold(win32::VK_LBUTTON, true);
    w->OnPress();
    ASSERT_EQ(w->draggedPoint, 1);
    PaintMove(200, 200, 200, 180);  // 20 pixels up: a tenth of the height
    EXPECT_NEAR(curve.Points[1]->y, 0.6f, 1e-5f);
    for (int frame = 0; frame < 5; ++frame) w->Paint();  // the pointer rests
    EXPECT_NEAR(curve.Points[1]->y, 0.6f, 1e-5f) << "the last movement was applied again";
    PaintMove(200, 180, 220, 180);
    EXPECT_NEAR(curve.Points[1]->x, 0.6f, 1e-5f);
    EXPECT_NEAR(curve.Points[1]->y, 0.6f, 1e-5f);
    EXPECT_EQ(w->draggedPoint, 1);
    Hold(win32::VK_LBUTTON, false);
}

TEST_F(CurveEditor, DroppingOntoANeighbourMerges) {
    Points({{0, 0, 4}, {0.5f, 0.5f, 0}, {0.51f, 0.51f, 0}, {1, 1, 4}});
    w->OnRelease();
    ASSERT_EQ(curve.PointCount(), 3);
    EXPECT_FLOAT_EQ(curve.Points[1]->x, 0.5f);
    EXPECT_EQ(curve.changed, 1);
    // Near the end the point before the last goes.
    Points({{0, 0, 4}, {0.99f, 0.99f, 0}, {1, 1, 4}});
    w->OnRelease();
    ASSERT_EQ(curve.PointCount(), 2);
    EXPECT_FLOAT_EQ(curve.Points[1]->x, 1);
    EXPECT_EQ(curve.Points[1]->State, 4);
    // A bunch of three close points merges once: both end points stay.
    Points({{0, 0, 4}, {0.005f, 0.005f, 0}, {0.01f, 0.01f, 4}});
    w->OnRelease();
    ASSERT_EQ(curve.PointCount(), 2);
    EXPECT_FLOAT_EQ(curve.Points[0]->x, 0);
    EXPECT_FLOAT_EQ(curve.Points[1]->x, 0.01f);
    // Points apart stay.
    Points({{0, 0, 4}, {0.5f, 0.5f, 0}, {1, 1, 4}});
    w->OnRelease();
    EXPECT_EQ(curve.PointCount(), 3);
    EXPECT_EQ(curve.changed, 0);
}

TEST_F(CurveEditor, HoverThenPressInsertsAndDrags) {
    Points({{0, 0, 4}, {1, 1, 4}});
    PaintMove(200, 200, 200, 200);  // on the curve, away from the points
    EXPECT_EQ(w->hoveredCurve, 0);
    EXPECT_EQ(w->hoveredPoint, -1);
    EXPECT_NEAR(w->hoveredPosition, 0.5f, 0.02f);
    EXPECT_TRUE(w->State2 & ui::kState2NoDragScroll);
    w->OnPress();
    ASSERT_EQ(curve.PointCount(), 3);
    EXPECT_NEAR(curve.Points[1]->x, 0.5f, 0.02f);
    EXPECT_NEAR(curve.Points[1]->y, 0.5f, 0.02f);
    EXPECT_EQ(curve.Points[1]->State, 0);
    EXPECT_EQ(w->draggedPoint, 1);
    EXPECT_EQ(curve.changed, 1);
    // Beyond the last point's parameter nothing is inserted.
    w->draggedPoint = -1;
    w->hoveredPoint = -1;
    w->hoveredPosition = 1.5f;
    w->OnPress();
    EXPECT_EQ(curve.PointCount(), 3);
    // Over a point: that point is hovered, then dragged.
    PaintMove(298, 102, 298, 102);
    EXPECT_EQ(w->hoveredPoint, 2);
    w->OnPress();
    EXPECT_EQ(w->draggedPoint, 2);
    // Outside the widget nothing is hovered once the drag ends.
    w->draggedPoint = -1;
    w->hoveredCurve = -1;
    PaintMove(10, 10, 10, 10);
    EXPECT_FALSE(w->State2 & ui::kState2NoDragScroll);
}

TEST_F(CurveEditor, RightPressCyclesTheKind) {
    Points({{0, 0, 0}, {0.5f, 0.5f, 4}, {1, 1, 5}});
    w->hoveredCurve = 0;
    w->hoveredPoint = 0;
    int seen[3];
    for (int& s : seen) {
        w->OnRightPress();
        s = curve.Points[0]->State;
    }
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(seen[2], 0);
    w->hoveredPoint = 1;
    w->OnRightPress();
    EXPECT_EQ(curve.Points[1]->State, 0);
    w->hoveredPoint = 2;
    w->OnRightPress();
    EXPECT_EQ(curve.Points[2]->State, 1);
    EXPECT_EQ(curve.changed, 1);
}

}  // namespace
