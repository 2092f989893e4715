/*
 * Checks piecewise cubic curves built from parameterised points, in space and in the plane,
 * against values that can be worked out by hand or by brute force. Each test fills an array of
 * points, calls Build, then reads the resulting segments directly or queries the curve by
 * parameter, by position or by nearest point. Build has to come first, because the queries read
 * the segments it makes; the few queries on an unbuilt curve pin down its fallback results. Tests
 * share no state beyond the two helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "comms/core/curve.h"

namespace {

using comms::CurvePoint;
using comms::CurvePos;
using comms::CurveSpline;
using comms::cVec3;

// The tolerance applies to each component separately, so it does not bound the distance between
// the two points.
void ExpectNear(const cVec3& a, const cVec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

CurvePoint Pt(float x, float y, float z, float param, bool corner = false, bool averaged = false) {
    CurvePoint p;
    p.x = x, p.y = y, p.z = z, p.param = param;
    p.corner = corner, p.averaged = averaged;
    return p;
}

TEST(CurveSpline, TwoPointsGiveThirds) {
    CurveSpline c;
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(3, 0, 0, 1)};
    c.Build(pts, 2, false);
    ASSERT_EQ(c.segments.count, 1);
    const comms::CubicBezier& s = c.segments[0];
    // The inner control points sit at one and two thirds of the chord: 3 / 3 = 1 and 2 * 3 / 3 =
    // 2.
    ExpectNear(s.p1, cVec3(1, 0, 0));
    ExpectNear(s.p2, cVec3(2, 0, 0));
    EXPECT_NEAR(s.length, 3, 1e-4f);
    EXPECT_EQ(s.param, 1);
    ExpectNear(s.sphereCentre, cVec3(1.5f, 0, 0));
    EXPECT_FLOAT_EQ(s.sphereRadius, 1.5f);
    EXPECT_EQ(c.bounds.max, cVec3(3, 0, 0));
}

TEST(CurveSpline, PointAtAndSegmentRanges) {
    CurveSpline c;
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(3, 0, 0, 1), Pt(3, 3, 0, 2.5f)};
    c.Build(pts, 3, false);
    ASSERT_EQ(c.segments.count, 2);
    ExpectNear(c.PointAt(0), cVec3(0, 0, 0));
    ExpectNear(c.PointAt(1), cVec3(3, 0, 0));
    ExpectNear(c.PointAt(2.5f), cVec3(3, 3, 0));
    float a = -1, b = -1;
    c.SegmentRange(0, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    c.SegmentRange(1, &a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2.5f);
    // The outputs still hold 1 and 2.5 from the call above, so a zero sum shows that an invalid
    // index overwrites them.
    c.SegmentRange(5, &a, &b);  // no such segment
    EXPECT_EQ(a + b, 0);
    ExpectNear(CurveSpline().PointAt(1), cVec3(0, 0, 0));
}

TEST(CurveSpline, ArcLengthOfStraightSegment) {
    comms::CubicBezier s;
    s.p0 = cVec3(0, 0, 0), s.p1 = cVec3(1 / 3.0f, 0, 0), s.p2 = cVec3(2 / 3.0f, 0, 0), s.p3 = cVec3(1, 0, 0);
    EXPECT_NEAR(s.ArcLength(0, 1, 0.01f), 1, 1e-5f);
    // Steps of 0.3 reach only 0.9; without the remaining piece of 0.1 the result would be 0.9
    // instead of 1.
    EXPECT_NEAR(s.ArcLength(0, 1, 0.3f), 1, 1e-5f);  // the final piece up to b is included
}

TEST(CurveSpline, CollinearPointsStayStraight) {
    CurveSpline c;
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(1, 0, 0, 0.5f), Pt(2, 0, 0, 1)};
    c.Build(pts, 3, false);
    ASSERT_EQ(c.segments.count, 2);
    for (float u = 0; u <= 1; u += 0.1f) EXPECT_NEAR(c.segments[1].Eval(u).y, 0, 1e-6f);
    EXPECT_NEAR(c.segments[0].length, 1, 1e-3f);
    // Lengths are running totals from the start of the curve: this segment is 1 long itself, and
    // the one before it adds another 1.
    EXPECT_NEAR(c.segments[1].length, 2, 1e-3f);
}

TEST(CurveSpline, CornerBreaksTangent) {
    CurveSpline smooth, kinked;
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(1, 1, 0, 0.5f), Pt(2, 0, 0, 1)};
    smooth.Build(pts, 3, false);
    // Only this flag differs between the two builds, so any change in the tangents comes from it.
    pts[1].corner = 1;
    kinked.Build(pts, 3, false);
    // Smooth: the tangents meeting at the middle point are parallel.
    cVec3 in = smooth.segments[0].p3 - smooth.segments[0].p2, out = smooth.segments[1].p1 - smooth.segments[1].p0;
    // The cross product of parallel vectors is zero whatever their lengths, so the two handles may
    // differ in size here.
    EXPECT_NEAR(cVec3::Cross(in, out).Length(), 0, 1e-6f);
    cVec3 kin = kinked.segments[0].p3 - kinked.segments[0].p2, kout = kinked.segments[1].p1 - kinked.segments[1].p0;
    EXPECT_GT(cVec3::Cross(kin, kout).Length(), 0.1f);
}

TEST(CurveSpline, AveragedPointWithWeightFour) {
    CurveSpline c;
    c.weight = 4;
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(1, 3, 0, 0.5f, false, true), Pt(2, 0, 0, 1)};
    c.Build(pts, 3, false);
    // The neighbours weigh 1 each and the point itself 4, hence the division by 6. The result is
    // (1, 2, 0), so the curve does not pass through the given point (1, 3, 0).
    cVec3 expect = (cVec3(0, 0, 0) + cVec3(1, 3, 0) * 4 + cVec3(2, 0, 0)) / 6;
    ExpectNear(c.segments[0].p3, expect);
    ExpectNear(c.segments[1].p0, expect);
}

TEST(CurveSpline, ClosedCurveSharesSeamTangent) {
    CurveSpline c;
    // The last point repeats the first in position but has its own parameter, so five points make
    // four segments.
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(1, 0, 0, 1), Pt(1, 1, 0, 2), Pt(0, 1, 0, 3), Pt(0, 0, 0, 4)};
    c.Build(pts, 5, true);
    ASSERT_EQ(c.segments.count, 4);
    EXPECT_EQ(c.closed, 1);
    cVec3 in = c.segments[3].p3 - c.segments[3].p2, out = c.segments[0].p1 - c.segments[0].p0;
    ExpectNear(in, out);
}

TEST(CurveSpline, LocateAndParamAt) {
    CurveSpline c;
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(1, 0, 0, 0.25f), Pt(2, 1, 0, 1)};
    c.Build(pts, 3, false);
    CurvePos p = c.Locate(0.25f);
    // 0.25 belongs to both segments; it resolves to the end of the earlier one, not to t = 0 of
    // the next.
    EXPECT_EQ(p.segment, 0);
    EXPECT_EQ(p.t, 1);
    p = c.Locate(0);
    EXPECT_EQ(p.segment, 0);
    EXPECT_EQ(p.t, 0);
    // For example, 0.625 lies in segment 1, which spans 0.25 to 1, so t = (0.625 - 0.25) / 0.75 =
    // 0.5, and ParamAt has to undo exactly that.
    for (float x : {0.1f, 0.3f, 0.625f, 0.99f}) EXPECT_NEAR(c.ParamAt(c.Locate(x)), x, 1e-6f);
    p = c.Locate(5);  // beyond the end: the end of the last segment
    EXPECT_EQ(p.segment, 1);
    EXPECT_EQ(p.t, 1);
    // Every ordered comparison with NaN is false, yet the result must still be a valid index; here
    // it is the last segment.
    p = c.Locate(std::nanf(""));
    EXPECT_EQ(p.segment, 1);
    EXPECT_EQ(c.ParamAt(CurvePos{7, 0.5f}), 0);
    CurveSpline empty;
    EXPECT_EQ(empty.Locate(0.5f).segment, 0);
    EXPECT_EQ(empty.ParamAt(CurvePos{0, 0.5f}), 0);
    EXPECT_EQ(empty.Nearest(cVec3(1, 1, 1), 1e-6f).segment, 0);
    // Tangent with respect to the curve parameter.
    cVec3 tan = c.TangentAt(CurvePos{0, 0.5f});
    // Segment 0 covers 0.25 of the curve parameter while t runs from 0 to 1, so the chain rule
    // divides the derivative in t by 0.25.
    cVec3 d = c.segments[0].Derivative(0.5f) / 0.25f;
    ExpectNear(tan, d);
}

TEST(CurveSpline, NearestOnCurveHasZeroDistance) {
    CurveSpline c;
    std::vector<CurvePoint> pts;
    for (int i = 0; i < 6; ++i) pts.push_back(Pt(float(i), std::sin(float(i)), 0.3f * i, i / 5.0f));
    c.Build(pts.data(), int(pts.size()), false);
    for (int seg = 0; seg < c.segments.count; ++seg)
        for (float t : {0.2f, 0.5f, 0.8f}) {
            cVec3 on = c.segments[seg].Eval(t);
            CurvePos p = c.Nearest(on, 1e-8f);
            cVec3 found = c.segments[p.segment].Eval(p.t);
            // Compares positions rather than segment and t, since a point near a joint can be
            // reached from either side.
            EXPECT_LT(found.DistanceSq(on), 1e-6f) << seg << " " << t;
            float d = -1;
            c.segments[seg].NearestParam(on, 1e-8f, &d);
            EXPECT_LT(d, 1e-6f);
        }
    // A point off the curve: the found point is no farther than any sample.
    cVec3 off(2.5f, 3, -1);
    CurvePos p = c.Nearest(off, 1e-8f);
    float best = c.segments[p.segment].Eval(p.t).DistanceSq(off);
    for (int seg = 0; seg < c.segments.count; ++seg)
        for (float t = 0; t <= 1; t += 0.01f) EXPECT_LE(best, c.segments[seg].Eval(t).DistanceSq(off) + 1e-5f);
}

TEST(CurveSpline, NearestMatchesEverySegmentSearched) {
    CurveSpline c;
    std::vector<CurvePoint> pts;
    // A helix of radius 5 that turns 18 radians, almost three turns, and climbs about 2.1 per
    // turn, so segments far apart in index can compete for the same query point.
    for (int i = 0; i <= 60; ++i) {
        float a = i * 0.3f;
        pts.push_back(Pt(std::cos(a) * 5, std::sin(a) * 5, i * 0.1f, i / 60.0f));
    }
    c.Build(pts.data(), int(pts.size()), false);
    for (int q = 0; q < 40; ++q) {
        cVec3 p(std::sin(q * 1.7f) * 7, std::cos(q * 0.9f) * 6, q * 0.17f);
        // Close to the largest float, so the first distance measured replaces it.
        float bestAll = 3.4e38f;
        for (int k = 0; k < c.segments.count; ++k) {
            float d;
            c.segments[k].NearestParam(p, 1e-7f, &d);
            bestAll = std::fmin(bestAll, d);
        }
        CurvePos r = c.Nearest(p, 1e-7f);
        float d;
        // Repeating the search on the winning segment must give the same t, and its distance must
        // equal the minimum over all segments: whatever order Nearest searches in, the answer may
        // not change.
        float t = c.segments[r.segment].NearestParam(p, 1e-7f, &d);
        EXPECT_FLOAT_EQ(t, r.t);
        EXPECT_FLOAT_EQ(d, bestAll) << q;
    }
}

// Two straight segments meet at a corner, which is the nearest point of both
// (squared distance 2 from (1, -1, 0)). The segments are searched by their
// sphere bound, smallest first, and a later segment only wins when nearer: the
// long segment's bound (sqrt 37 - 5)^2 = 1.17 is below the short one's
// (sqrt 10 - 2)^2 = 1.35, so the corner is reported as the end of segment 0.
TEST(CurveSpline, NearestTakesTheSmallestSphereBoundFirst) {
    CurveSpline c;
    // The spheres behind those bounds are centred at (-5, 0, 0) with radius 5 and at (0, 2, 0)
    // with radius 2.
    CurvePoint pts[] = {Pt(-10, 0, 0, 0), Pt(0, 0, 0, 0.5f, true), Pt(0, 4, 0, 1)};
    c.Build(pts, 3, false);
    ASSERT_EQ(c.segments.count, 2);
    const CurvePos p = c.Nearest(cVec3(1, -1, 0), 1e-6f);
    EXPECT_EQ(p.segment, 0);
    EXPECT_FLOAT_EQ(p.t, 1.0f);
    EXPECT_FLOAT_EQ(c.ParamAt(p), 0.5f);
}

TEST(CurveSpline, NaNPointStaysSafe) {
    CurveSpline c;
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(1, 1, 0, 1)};
    c.Build(pts, 2, false);
    CurvePos p = c.Nearest(cVec3(std::nanf(""), 0, 0), 1e-6f);
    EXPECT_EQ(p.segment, 0);
}

TEST(CurveSpline, SplitAndFlatness) {
    CurveSpline c;
    CurvePoint pts[] = {Pt(0, 0, 0, 0), Pt(1, 2, 0, 0.5f), Pt(3, 0, 1, 1)};
    c.Build(pts, 3, false);
    comms::CubicBezier a, b;
    c.segments[0].Split(a, b, 0.3f);
    ExpectNear(a.Eval(1), c.segments[0].Eval(0.3f));
    // The second half covers 0.3 to 1 of the original, so its middle is 0.3 + 0.5 * 0.7 = 0.65.
    ExpectNear(b.Eval(0.5f), c.segments[0].Eval(0.65f));
    // A larger value means more bent, and a piece cut from the segment must score lower than the
    // whole.
    EXPECT_GT(c.segments[0].Flatness(), a.Flatness());
}

TEST(CurveSpline2, BuildsLikeTheSpaceCurve) {
    comms::CurveSpline2 c;
    comms::CurvePoint2 pts[2];
    pts[0].x = 0, pts[0].y = 0, pts[0].param = 0;
    pts[1].x = 0, pts[1].y = 3, pts[1].param = 2;
    c.Build(pts, 2, false);
    ASSERT_EQ(c.segments.count, 1);
    EXPECT_NEAR(c.segments[0].p1.y, 1, 1e-6f);
    EXPECT_NEAR(c.segments[0].length, 3, 1e-4f);
    EXPECT_EQ(c.segments[0].circleCentre.z, 0);
    EXPECT_NEAR(c.ParamAt(c.Locate(1.5f)), 1.5f, 1e-6f);
    // The chord of 3 is covered in a parameter span of 2, which gives a speed of 1.5.
    EXPECT_NEAR(c.TangentAt(comms::CurvePos{0, 0.5f}).y, 1.5f, 1e-5f);
    // The curve still holds a segment from the first build, so this also shows that a failed build
    // clears the old result.
    c.Build(pts, 1, false);  // too few points: empty
    EXPECT_EQ(c.segments.count, 0);
}

}  // namespace
