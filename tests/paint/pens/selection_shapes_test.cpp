// Selection shapes: the outline grid, the mask and distance functions by
// shape kind, the smooth outline field, the per-cell outline distance, and
// the depth image with its visibility test.
#include "paint/pens/selection_shapes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "paint/strokes/dab_faces.h"
#include "paint/strokes/modificators.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

using paint::CurveBuffer;
using paint::StrokePoint;

// Only the position comes from the pairs. A test that needs a flag such as LastPoint sets it on
// the returned points afterwards.
std::vector<StrokePoint> Outline(std::initializer_list<std::pair<float, float>> xy) {
    std::vector<StrokePoint> out;
    for (const auto& [x, y] : xy) out.push_back(paint::MakeStrokePoint(x, y));
    return out;
}

// The first corner is not repeated at the end, so the edge from (x0, y1) back to (x0, y0) exists
// only if the builder closes the outline. The distance 1 expected at (11, 20) in the first test
// comes from that closing edge.
std::vector<StrokePoint> Square(float x0, float y0, float x1, float y1) {
    return Outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The shape functions take their shape, border and far plane from globals, not from arguments.
// Tests may therefore set only what they need, provided the teardown puts the common values back
// for the next one.
class SelectionShapes : public ::testing::Test {
protected:
    // Both global grids are freed too, since the lasso test fills one and the view depth tests
    // fill the other. A derived fixture has to call this as well.
    void TearDown() override {
        paint::ShapeMode = 0;
        paint::BorderWidth = 12;
        paint::EnableFarPlane = false;
        paint::FarPlaneDepth = 30;
        paint::ToolUsesBorderMargin = true;
        paint::ShapeRoundProfile = false;
        paint::IgnoreBackfaces = false;
        paint::SelectionShapeBuffer.Free();
        paint::ViewDepthBuffer.Free();
        paint::ResetStrokeShapes();
    }
    // Takes an origin and a size, unlike Square, which takes two opposite corners.
    void SetRect(float x, float y, float w, float h) {
        auto& s = paint::ShapeState();
        s.rect[0] = x, s.rect[1] = y, s.rect[2] = w, s.rect[3] = h;
    }
    void SetEllipse(float cx, float cy, float rx, float ry) {
        auto& s = paint::ShapeState();
        s.centre[0] = cx, s.centre[1] = cy, s.radii[0] = rx, s.radii[1] = ry;
    }
};

// The grid covers the bounding box plus 2 cells on each side: the origin is 10 - 2 = 8 and the
// size is 30 - 10 + 4 = 24.
TEST_F(SelectionShapes, OutlineGridHoldsInsideDistances) {
    CurveBuffer b;
    const auto square = Square(10, 10, 30, 30);
    b.Build(square.data(), int(square.size()), true);
    EXPECT_EQ(b.X0, 8);
    EXPECT_EQ(b.Y0, 8);
    EXPECT_EQ(b.Width, 24);
    EXPECT_EQ(b.Height, 24);
    EXPECT_NEAR(b.Get(20, 20), 10.0f, 1e-3f);
    EXPECT_NEAR(b.Get(11, 20), 1.0f, 1e-3f);
    // (5, 5) lies before the grid origin of 8, so the answer is the outside value and not a cell.
    EXPECT_EQ(b.Get(5, 5), b.OutsideValue);
    // Halfway between two cells the true distance is 9.5, measured to the right edge, so the
    // tolerance has to be wider than 0.5.
    EXPECT_NEAR(b.Sample(20.5f, 20.0f), 10.0f, 0.6f);

    // One way only keeps the column distance.
    b.Build(square.data(), int(square.size()), false);
    // The left edge is only 1 away, but the column distance looks up and down alone: 20 - 10 = 10.
    EXPECT_NEAR(b.Get(11, 20), 10.0f, 1e-3f);
}

TEST_F(SelectionShapes, BrokenOutlinesGiveAnEmptyOrZeroGrid) {
    CurveBuffer b;
    const auto two = Outline({{0, 0}, {10, 10}});
    // Two points enclose no area, so there is no grid at all, and Sample must answer without
    // touching the null Data.
    b.Build(two.data(), 2, true);
    EXPECT_EQ(b.Data, nullptr);
    EXPECT_EQ(b.Sample(5, 5), b.OutsideValue);

    // An infinite point neither widens the box nor breaks the build; points
    // left of the screen edge keep X0 at -2.
    auto withInf = Outline({{-50, 10}, {30, 10}, {30, 30}, {std::numeric_limits<float>::infinity(), 30}});
    // The point at -50 counts as 0, which gives X0 = 0 - 2, and the largest finite x is 30, which
    // gives a width of 34.
    b.Build(withInf.data(), int(withInf.size()), true);
    EXPECT_EQ(b.X0, -2);
    EXPECT_EQ(b.Width, 30 - 0 + 4);

    // These coordinates are finite but far beyond the range of an int, so a check for infinity
    // alone would let them through to the grid size.
    auto huge = Outline({{1e30f, 1e30f}, {-1e30f, 5}, {5, -1e30f}});
    b.Build(huge.data(), 3, true);
    EXPECT_EQ(b.Data, nullptr);

    auto open = Square(10, 10, 30, 30);
    // With LastPoint on every point no two of them are joined by an edge. The box is still valid,
    // so a grid is allocated, but all of its cells hold 0.
    for (StrokePoint& p : open) p.LastPoint = 1;
    b.Build(open.data(), int(open.size()), true);
    ASSERT_NE(b.Data, nullptr);
    for (int i = 0; i < b.Width * b.Height; ++i) ASSERT_EQ(b.Data[i], 0.0f);
}

TEST_F(SelectionShapes, MaskValuesByShapeKind) {
    // The ramps in the table are counted from the edge itself, with no margin added.
    paint::ToolUsesBorderMargin = false;
    SetRect(0, 0, 100, 50);
    SetEllipse(50, 50, 20, 10);
    // A border of 0 gives a hard edge, otherwise the value is the inside distance over the border.
    // The rectangle point (6, 25) is 6 from the left side, so 6 / 12 = 0.5. The ellipse ends at x
    // = 50 + 20 = 70, so (65, 50) gives 5 / 12. Kind 7 gives 0 even at a point inside the
    // rectangle, while kShapeNone gives 1 everywhere.
    struct Case {
        int shape;
        float border, x, y, value;
    } cases[] = {
        {paint::kShapeNone, 12, -500, 7, 1.0f},
        {paint::kShapeRectangle, 12, 6, 25, 0.5f},
        {paint::kShapeRectangle, 12, -1, 25, 0.0f},
        {paint::kShapeSquare, 0, 99, 1, 1.0f},
        {paint::kShapeEllipse, 0, 65, 50, 1.0f},
        {paint::kShapeCircle, 0, 50, 59, 1.0f},
        {paint::kShapeEllipse, 0, 50, 61, 0.0f},
        {paint::kShapeEllipse, 12, 65, 50, 5.0f / 12.0f},
        {7, 12, 50, 25, 0.0f},
    };
    for (const Case& c : cases) {
        paint::ShapeMode = c.shape;
        paint::BorderWidth = c.border;
        EXPECT_NEAR(paint::MaskShapeValue(c.x, c.y), c.value, 1e-5f) << c.shape << " at " << c.x << "," << c.y;
    }
    paint::ShapeMode = 7;
    EXPECT_EQ(paint::MaskShapeDistance(1, 1), paint::kNoShapeDistance);
    EXPECT_EQ(paint::MaskShapeInnerSize(), paint::kNoShapeDistance);
    // With one radius at 0 even the centre counts as outside, and the distance is the same marker
    // that kind 7 returns.
    SetEllipse(50, 50, 0, 10);
    paint::ShapeMode = paint::kShapeEllipse;
    EXPECT_EQ(paint::MaskShapeValue(50, 50), 0.0f);
    EXPECT_EQ(paint::MaskShapeDistance(50, 50), paint::kNoShapeDistance);
}

TEST_F(SelectionShapes, FarPlaneAndDistancesLimitTheShape) {
    SetRect(0, 0, 100, 50);
    paint::ShapeMode = paint::kShapeRectangle;
    paint::BorderWidth = 12;
    paint::EnableFarPlane = true;
    paint::FarPlaneDepth = 30;
    // Depth 43 is 13 behind the plane at 30, more than the whole border of 12, so the mask has to
    // be exactly 0.
    EXPECT_EQ(paint::MaskShapeValueDepth(50, 25, 43), 0.0f);
    EXPECT_LE(paint::MaskShapeValueDepth(50, 25, 30), 0.5f);
    EXPECT_NEAR(paint::MaskShapeValueDepth(50, 25, 0), 1.0f, 1e-6f);

    // Distance plus the border margin, capped by the far plane.
    EXPECT_NEAR(paint::MaskShapeDistanceDepth(10, 25, 0, 1), 10 + 6, 1e-5f);
    // The centre is 25 from the nearest side, which the margin of 6 raises to 31, but the far
    // plane leaves only 30 - 25 = 5, and the smaller one wins. In the line before, 10 + 6 = 16 is
    // below the 30 left to the plane.
    EXPECT_NEAR(paint::MaskShapeDistanceDepth(50, 25, 25, 1), 5, 1e-5f);
    // The inner size is half the shorter side of the 100 x 50 rectangle. Neither the margin nor
    // the far plane enters it.
    EXPECT_NEAR(paint::MaskShapeInnerSize(), 25, 1e-6f);

    // The rounded ellipse profile: 0 at the edge, m / 2 at the centre.
    SetEllipse(50, 50, 20, 10);
    paint::ShapeMode = paint::kShapeEllipse;
    paint::ShapeRoundProfile = true;
    EXPECT_NEAR(paint::MaskShapeDistance(50, 50), 10, 1e-5f);
    // (70, 50) is the end of the x radius, 50 + 20. The result is 0 and not 6, so this function
    // leaves the border margin out, unlike MaskShapeDistanceDepth above.
    EXPECT_NEAR(paint::MaskShapeDistance(70, 50), 0, 1e-4f);
}

TEST_F(SelectionShapes, OutlineShapesReadTheShapeBuffer) {
    const auto square = Square(10, 10, 30, 30);
    // A smooth field built before leaves nothing behind.
    paint::SelectionShapeBuffer.BuildSmooth(square.data(), int(square.size()), false);
    // BuildSmooth sets OutsideValue to kNoShapeDistance, so Build has to put its own value back.
    // The mask at (0, 0) below depends on it, because that point is outside the grid, which starts
    // at 8.
    paint::SelectionShapeBuffer.Build(square.data(), int(square.size()), true);
    paint::ShapeMode = paint::kShapeLasso;
    paint::BorderWidth = 5;
    EXPECT_NEAR(paint::MaskShapeValue(20, 20), 1.0f, 1e-6f);
    EXPECT_NEAR(paint::MaskShapeValue(12, 20), 2.0f / 5.0f, 1e-3f);
    EXPECT_EQ(paint::MaskShapeValue(0, 0), 0.0f);
    // For an outline the answer is 20, twice the largest inside distance of 10, whereas the
    // rectangle kind gave half its shorter side.
    EXPECT_NEAR(paint::MaskShapeInnerSize(), 20.0f, 1e-3f);
}

TEST_F(SelectionShapes, SmoothFieldIsSignedExactNearTheOutlineAndRepeatable) {
    paint::ToolUsesBorderMargin = true;
    paint::BorderWidth = 10;  // margin 5
    const auto square = Square(100, 100, 200, 200);
    CurveBuffer a;
    a.BuildSmooth(square.data(), int(square.size()), false);
    ASSERT_NE(a.Data, nullptr);
    EXPECT_EQ(a.OutsideValue, paint::kNoShapeDistance);
    // The smooth field reaches 64 plus the margin of 5 beyond the box on each side, so the width
    // is 100 + 2 * 69 = 238.
    EXPECT_EQ(a.X0, 100 - 64 - 5);
    EXPECT_EQ(a.Width, 100 + 128 + 10);
    // The true distances here are 50 inside and -40 outside. The bounds are loose because the
    // field is held to exact values only close to the outline.
    EXPECT_GT(a.Get(150, 150), 30.0f);
    EXPECT_LT(a.Get(60, 150), -20.0f);
    // The probes step to both sides of the left edge at x = 100, so the same distance must come
    // back with opposite signs.
    for (float d : {1.0f, 2.0f, 3.0f}) {
        EXPECT_NEAR(a.Get(int(100 + d), 150), d, 0.2f) << d;
        EXPECT_NEAR(a.Get(int(100 - d), 150), -d, 0.2f) << d;
    }
    CurveBuffer b;
    b.BuildSmooth(square.data(), int(square.size()), false);
    // The sizes must agree before the loop, which indexes both arrays with the count of the first.
    ASSERT_EQ(a.Width * a.Height, b.Width * b.Height);
    for (int i = 0; i < a.Width * a.Height; ++i) ASSERT_NEAR(a.Data[i], b.Data[i], 1e-3f) << i;

    const auto two = Outline({{0, 0}, {5, 5}});
    // The buffer still holds the field of the square, so a null Data shows that a failed build
    // also drops the old grid.
    b.BuildSmooth(two.data(), 2, false);
    EXPECT_EQ(b.Data, nullptr);
    EXPECT_EQ(b.Sample(1, 1), paint::kNoShapeDistance);
}

TEST_F(SelectionShapes, HexCells) {
    EXPECT_EQ(paint::HexCell(0, 0, 48).q, 0);
    EXPECT_EQ(paint::HexCell(0, 0, 48).r, 0);
    // The two points are 18 apart and must share one cell at size 48.
    const paint::HexCellIndex a = paint::HexCell(2, 5, 48), b = paint::HexCell(20, 5, 48);
    EXPECT_EQ(a.q, b.q);
    EXPECT_EQ(a.r, b.r);
}

TEST_F(SelectionShapes, DepthPixelsKeepTheNearerDepth) {
    // The same two triangles are drawn in both orders, so the result may depend on depth alone and
    // not on which came last.
    for (bool nearFirst : {true, false}) {
        paint::ZChecker z;
        ASSERT_TRUE(z.Allocate(0, 0, 20, 20, paint::kEmptyDepth));
        // The triangles cover the same cells, those with x + y up to 19. (3, 3) is inside, while
        // (18, 18) with a sum of 36 keeps the fill value from Allocate.
        const comms::cVec3 a0(0, 0, 5), a1(19, 0, 5), a2(0, 19, 5);
        const comms::cVec3 b0(0, 0, 9), b1(19, 0, 9), b2(0, 19, 9);
        if (nearFirst) {
            z.RasterizeTriangle(a0, a1, a2);
            z.RasterizeTriangle(b0, b1, b2);
        } else {
            z.RasterizeTriangle(b0, b1, b2);
            z.RasterizeTriangle(a0, a1, a2);
        }
        EXPECT_NEAR(z.Get(3, 3), 5.0f, 1e-4f) << nearFirst;
        EXPECT_EQ(z.Get(18, 18), paint::kEmptyDepth);
        // Outside the grid nothing is written.
        z.OnPixel(-1, 3, 0, 0, 0);
        z.OnPixel(25, 3, 0, 0, 0);
    }
}

// A 3 x 3 grid of unit quads, each with a 2 x 2 patch, lying on the plane
// z = 5 + x seen from above: world (x, y) lands on window (10x, 10y) and the
// screen depth is 2z.
class ViewDepth : public SelectionShapes {
protected:
    void SetUp() override {
        scene_testing::BuildPatchedGrid(s, 3, 2, 2, [](float x, float) { return 5 + x; });
        s.DisplayScale = 1;
        paint::Stroke.Scene = &s;
        projection.viewProjection = comms::cMat4::Identity;
        // Worked for world x = 2: 0.2 * 2 - 1 = -0.6, and (-0.6 + 1) / 2 * 100 = 20. The y terms
        // have the opposite signs because window y runs downwards.
        projection.viewProjection.At(0, 0) = 0.2f;
        projection.viewProjection.At(3, 0) = -1;
        projection.viewProjection.At(1, 1) = -0.2f;
        projection.viewProjection.At(3, 1) = 1;
        projection.width = projection.height = 100;
        paint::SetScreenProjectionOverride(&projection);
        paint::ToolUsesBorderMargin = false;
    }
    // Takes the pointers to the fixture's own scene and projection back out of the globals before
    // those members are destroyed, then lets the base reset the rest.
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        paint::Stroke.Scene = nullptr;
        SelectionShapes::TearDown();
    }
    // Turns window x back into world x and applies the plane: window 15 is world 1.5, z is 6.5 and
    // the depth 13.
    float Depth(float x) const { return 2 * (5 + x / 10); }
    scene::PaintScene s;
    paint::ScreenProjection projection;
};

TEST_F(ViewDepth, FacesFillTheBufferAndSmallHolesAreContinued) {
    // Face 4 is the middle one of the 3 x 3, covering window 10 to 20 both ways.
    s.Faces[4].Visible = 0;  // a hole in the middle
    paint::ZChecker& z = paint::ViewDepthBuffer;
    paint::BuildViewDepthBuffer(z, 0, 0, 30, 30);
    ASSERT_NE(z.Data, nullptr);
    // The depth grows by 0.2 per pixel, so this tolerance is less than a step of one cell.
    EXPECT_NEAR(z.Get(5, 5), Depth(5), 0.15f);
    EXPECT_NEAR(z.Get(25, 12), Depth(25), 0.15f);
    // The hole takes the continued depth.
    EXPECT_NEAR(z.Get(15, 15), Depth(15), 0.2f);
    // Cells within 2 of the edge that no face covers stay empty.
    EXPECT_EQ(z.Get(0, 15), paint::kEmptyDepth);
    EXPECT_EQ(z.Get(1, 15), paint::kEmptyDepth);

    // Visibility: 1 at the visible depth, 0 six units behind it and behind
    // the camera.
    EXPECT_NEAR(z.SampleSmoothed(5, 15, Depth(5), false), 1.0f, 1e-3f);
    EXPECT_NEAR(z.SampleSmoothed(5, 15, Depth(5) + 4, false), 1.0f, 1e-3f);
    EXPECT_EQ(z.SampleSmoothed(5, 15, Depth(5) + 6.2f, false), 0.0f);
    EXPECT_EQ(z.SampleSmoothed(5, 15, -1, false), 0.0f);
    // Projected from a world point on the surface.
    EXPECT_NEAR(z.SampleSmoothed(0.5f, 1.5f, 5.5f, true), 1.0f, 1e-3f);
    // The gradient fade keeps a gentle slope.
    paint::IgnoreBackfaces = true;
    // The depth slope of 0.2 per pixel must be too gentle for the fade to lower the result.
    EXPECT_NEAR(z.SampleSmoothed(5, 15, Depth(5), false), 1.0f, 1e-3f);
}

TEST_F(ViewDepth, EmptySpaceAndBadRectangles) {
    paint::ZChecker& z = paint::ViewDepthBuffer;
    // The scene ends at window 30, so no face reaches this rectangle. The grid is still allocated,
    // and its empty cells count as hidden, in contrast to a missing grid, where everything is
    // visible.
    paint::BuildViewDepthBuffer(z, 200, 200, 20, 20);
    ASSERT_NE(z.Data, nullptr);
    for (int i = 0; i < z.Width * z.Height; ++i) ASSERT_EQ(z.Data[i], paint::kEmptyDepth);
    EXPECT_EQ(z.SampleSmoothed(210, 210, 0, false), 0.0f);

    // NaN fails every ordered comparison, so a test for a width of 0 or less would not catch it.
    // The grid from the call above must be gone after the first bad width.
    for (const float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        paint::BuildViewDepthBuffer(z, 0, 0, bad, 10);
        EXPECT_EQ(z.Data, nullptr) << bad;
        EXPECT_EQ(z.SampleSmoothed(1, 1, 1, false), 1.0f);  // no grid: everything visible
    }
}

}  // namespace
