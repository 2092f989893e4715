/*
 * Checks how a curve of control points is rebuilt, evaluated by parameter and looked up by x. Two
 * helpers carry most tests: one replaces the points, the other expects a lookup to have turned an
 * unusable curve into the diagonal. The rest covers table ends, curves that fold back in x, the
 * change key that decides whether a rebuild empties cached data, and coinciding points.
 */
#include "ui/kit/curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using ui::One2DCurve;

// Clears the old points first, since AddPoint appends. The first and last points get endState, the
// ones between get 0.
void Line(One2DCurve& c, std::initializer_list<std::array<float, 2>> pts, int endState = ui::kCurvePointFixedX) {
    c.Points.ResetMembers(&c.Points);
    int i = 0;
    const int n = int(pts.size());
    for (const auto& p : pts) {
        c.AddPoint(p[0], p[1], i == 0 || i == n - 1 ? endState : 0);
        ++i;
    }
}

// The opening lookup performs the reset, so it must run before the points are inspected.
void ExpectIdentity(One2DCurve& c) {
    c.GetValue(0.5f);
    ASSERT_EQ(c.PointCount(), 2);
    EXPECT_EQ(c.Points[0]->State, ui::kCurvePointFixedX);
    EXPECT_EQ(c.Points[1]->State, ui::kCurvePointFixedX);
    EXPECT_FLOAT_EQ(c.Points[1]->x, 1);
    EXPECT_FLOAT_EQ(c.Points[1]->y, 1);
    for (float x : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(c.GetValue(x), x, 2e-3f) << x;
}

TEST(Curve, FewerThanTwoPointsIsTheDiagonal) {
    One2DCurve c;
    EXPECT_FLOAT_EQ(c.Evaluate(0.3f).x, 0.3f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.3f).y, 0.3f);
    EXPECT_TRUE(c.IsInRect(0, 0, 1, 1));
    ExpectIdentity(c);  // no points: reset on the first lookup
}

TEST(Curve, JunkPointsResetTheCurve) {
    struct Case {
        const char* what;
        int count;
        float x, y;
    } cases[] = {{"128 points", 128, 0.5f, 0.5f}, {"x = 2", 3, 2.0f, 0.5f}, {"y = 10", 3, 0.5f, 10.0f},
                 {"x = -1", 3, -1.0f, 0.5f},      {"no width", 2, 0.0f, 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        One2DCurve c;
        if (k.count == 2) {
            c.AddPoint(0.5f, 0, 4);
            c.AddPoint(0.5f, 1, 4);
        } else {
            c.AddPoint(0, 0, 4);
            // With a count of 128 this adds 126 points between the two outer ones. That last
            // point, (0.5, 0.5), is in range, so only the count is at fault; with a count of 3 the
            // last point is the bad one.
            for (int i = 1; i < k.count - 1; ++i) c.AddPoint(float(i) / float(k.count), 0.5f, 0);
            c.AddPoint(k.x, k.y, 4);
        }
        ExpectIdentity(c);
    }
    // 127 points are kept.
    One2DCurve ok;
    for (int i = 0; i < 127; ++i) ok.AddPoint(float(i) / 126, float(i) / 126, 0);
    ok.GetValue(0.5f);
    EXPECT_EQ(ok.PointCount(), 127);
}

TEST(Curve, EndsAndInteriorOfTheTable) {
    One2DCurve c;
    // Neither end lies at 0 or 1, so lookups outside 0.2 to 0.8 show the end values being held.
    // Halfway, x = 0.5 gives y = 0.45.
    Line(c, {{0.2f, 0.3f}, {0.8f, 0.6f}});
    EXPECT_FLOAT_EQ(c.GetValue(-5), 0.3f);
    EXPECT_FLOAT_EQ(c.GetValue(0.2f), 0.3f);
    EXPECT_NEAR(c.GetValue(5), 0.6f, 1e-6f);
    EXPECT_NEAR(c.GetValue(0.5f), 0.45f, 2e-3f);
    // The last bin is reached without reading past the table.
    EXPECT_NEAR(c.GetValue(0.8f - 1e-7f), 0.6f, 2e-3f);
    EXPECT_FALSE(c.IsInRect(0.3f, 0, 1, 1));
    EXPECT_TRUE(c.IsInRect(0, 0, 1, 1));
}

TEST(Curve, FoldBackKeepsTheLargestY) {
    One2DCurve c;
    // x runs 0, 1, 0, 1, so the curve crosses x = 0.5 three times. The dense sampling below finds
    // the highest crossing independently of the table; a value above 0.8 places it on the last
    // leg.
    Line(c, {{0, 0}, {1, 0.2f}, {0, 0.8f}, {1, 1}});
    c.Rebuild();
    float best = -1;
    for (int i = 0; i <= 20000; ++i) {
        const comms::cVec2 v = c.Evaluate(float(i) / 20000);
        if (std::fabs(v.x - 0.5f) < 0.002f) best = std::max(best, v.y);
    }
    ASSERT_GT(best, 0.8f);
    EXPECT_NEAR(c.GetValue(0.5f), best, 0.02f);
}

TEST(Curve, RebuildFollowsTheChangeKey) {
    One2DCurve c;
    Line(c, {{0, 0}, {0.5f, 0.7f}, {1, 1}});
    c.Rebuild();
    const uint32_t key = c.ChangeKey();
    EXPECT_FLOAT_EQ(c.Points[2]->t, 1);
    // Serves as a marker: it survives a rebuild with an unchanged key and vanishes once moving a
    // point changes the key.
    c.polyline.Add({1, 2, 3, 4});
    c.Rebuild();  // unchanged: nothing is emptied
    EXPECT_EQ(c.polyline.count, 1);
    EXPECT_EQ(c.ChangeKey(), key);
    c.Points[1]->y = 0.6f;
    c.Rebuild();
    EXPECT_NE(c.ChangeKey(), key);
    EXPECT_EQ(c.polyline.count, 0);
    // The spline runs through the points.
    const comms::cVec2 mid = c.Evaluate(c.Points[1]->t);
    EXPECT_NEAR(mid.x, 0.5f, 1e-4f);
    EXPECT_NEAR(mid.y, 0.6f, 1e-4f);
}

TEST(Curve, AnUnchangedKeyStillWritesTheParameters) {
    // Points made anew where freed ones lay can give the old key while their
    // parameters are not set yet; the rebuild writes them all the same.
    One2DCurve c;
    Line(c, {{0, 0}, {0.25f, 0.5f}, {1, 1}});
    c.Rebuild();
    const uint32_t key = c.ChangeKey();
    const float mid = c.Points[1]->t;
    // Only the parameters are spoiled, not the positions, so the key stays equal and the rebuild
    // must still restore both.
    c.Points[1]->t = 0.9f;
    c.Points[2]->t = 0.1f;
    c.Rebuild();
    EXPECT_EQ(c.ChangeKey(), key);
    EXPECT_FLOAT_EQ(c.Points[1]->t, mid);
    EXPECT_FLOAT_EQ(c.Points[2]->t, 1.0f);
}

TEST(Curve, PointOnItsSuccessorIsNoKey) {
    One2DCurve c;
    // Four points with one duplicate leave three keys, hence two segments.
    Line(c, {{0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}});
    c.Rebuild();
    EXPECT_EQ(c.Spline().segments.count, 2);
    // Every point on one spot: no spline, the lookup resets the curve.
    One2DCurve spot;
    Line(spot, {{0.5f, 0.5f}, {0.5f, 0.5f}});
    EXPECT_FLOAT_EQ(spot.Evaluate(0.7f).x, 0.5f);
    ExpectIdentity(spot);
}

}  // namespace
