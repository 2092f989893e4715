#include <gtest/gtest.h>

#include <cmath>

#include "comms/core/spline.h"

namespace {

using comms::cSplineTCB;
using comms::cVec3;

void ExpectNear(const cVec3& a, const cVec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(SplineTCB, EmptyAndSingleKey) {
    cSplineTCB<cVec3> s;
    EXPECT_EQ(s.Interpolate(1.0f, nullptr, nullptr), cVec3::Zero);
    EXPECT_EQ(s.GetKeyValue(1.0f), cVec3::Zero);
    EXPECT_EQ(s.GetDerivative(0), cVec3::Zero);
    s.AddKey(2, cVec3(1, 2, 3), 0, 0, 0);
    for (float t : {-5.0f, 2.0f, 7.0f}) EXPECT_EQ(s.Interpolate(t), cVec3(1, 2, 3));
}

TEST(SplineTCB, TwoKeysGiveMidpointAndEndsClamp) {
    cSplineTCB<cVec3> s;
    s.AddKey(0, cVec3(0, 0, 0), 0, 0, 0);
    s.AddKey(1, cVec3(2, 4, -2), 0, 0, 0);
    ExpectNear(s.Interpolate(0.5f), cVec3(1, 2, -1));
    ExpectNear(s.Interpolate(0.25f), cVec3(0.5f, 1, -0.5f));  // straight tangents: linear
    EXPECT_EQ(s.Interpolate(-1), cVec3(0, 0, 0));
    EXPECT_EQ(s.Interpolate(3), cVec3(2, 4, -2));
    EXPECT_EQ(s.Interpolate(1), cVec3(2, 4, -2));
}

TEST(SplineTCB, MiddleTangentIsCatmullRom) {
    cSplineTCB<cVec3> s;
    cVec3 p0(0, 0, 0), p1(1, 2, 0), p2(4, 0, 1);
    s.AddKey(0, p0, 0, 0, 0);
    s.AddKey(1, p1, 0, 0, 0);
    s.AddKey(2, p2, 0, 0, 0);
    EXPECT_EQ(s.Interpolate(1), p1);  // exact key time: no interpolation
    ASSERT_EQ(s.keys.count, 3);
    ExpectNear(s.keys[1].inTangent, (p2 - p0) * 0.5f);
    ExpectNear(s.keys[1].outTangent, (p2 - p0) * 0.5f);
    // Tension 1 gives zero tangents at the key.
    cSplineTCB<cVec3> t;
    t.AddKey(0, p0, 0, 0, 0);
    t.AddKey(1, p1, 1, 0, 0);
    t.AddKey(2, p2, 0, 0, 0);
    t.Interpolate(0.5f);
    EXPECT_EQ(t.keys[1].inTangent, cVec3::Zero);
    EXPECT_EQ(t.keys[1].outTangent, cVec3::Zero);
    // Bias 1 takes the whole tangent from the incoming side.
    cSplineTCB<cVec3> b;
    b.AddKey(0, p0, 0, 0, 0);
    b.AddKey(1, p1, 0, 0, 1);
    b.AddKey(2, p2, 0, 0, 0);
    b.Interpolate(0.5f);
    ExpectNear(b.keys[1].outTangent, (p1 - p0) * 2.0f * 0.5f);
}

TEST(SplineTCB, ClosedLoopSeam) {
    cSplineTCB<cVec3> s;
    cVec3 p0(0, 0, 0), p1(1, 0, 0), p2(1, 1, 0);
    s.AddKey(0, p0, 0, 0, 0);
    s.AddKey(1, p1, 0, 0, 0);
    s.AddKey(2, p2, 0, 0, 0);
    s.closed = true;
    s.period = 3;
    cVec3 mid = s.Interpolate(2.5f);
    ASSERT_EQ(s.keys.count, 6);
    EXPECT_FLOAT_EQ(s.keys[0].time, -1);
    EXPECT_FLOAT_EQ(s.keys[4].time, 3);
    EXPECT_FLOAT_EQ(s.keys[5].time, 4);
    // On the segment from the key at 2 back to the first key, with the seam
    // tangent continuing: (p1 - p2) / 2 at the first key.
    ExpectNear(s.keys[4].inTangent, (p1 - p2) * 0.5f);
    ExpectNear(s.keys[4].outTangent, (p1 - p2) * 0.5f);
    cVec3 b1 = p2 + s.keys[3].outTangent / 3.0f, b2 = p0 - s.keys[4].inTangent / 3.0f;
    cVec3 expect = p2 * 0.125f + b1 * 0.375f + b2 * 0.375f + p0 * 0.125f;
    ExpectNear(mid, expect);
    // The loop at the period gives the first key again.
    ExpectNear(s.Interpolate(3), p0);
}

TEST(SplineTCB, ClosedWithOneKeyPlaysOpen) {
    cSplineTCB<cVec3> s;
    s.AddKey(0, cVec3(1, 1, 1), 0, 0, 0);
    s.closed = true;
    s.period = 2;
    EXPECT_EQ(s.Interpolate(1), cVec3(1, 1, 1));
    EXPECT_EQ(s.keys.count, 1);
}

TEST(SplineTCB, EqualTimeInsertsBeforeAndCachedSearch) {
    cSplineTCB<cVec3> s;
    EXPECT_EQ(s.AddKey(1, cVec3(1, 0, 0), 0, 0, 0), 0);
    EXPECT_EQ(s.AddKey(2, cVec3(2, 0, 0), 0, 0, 0), 1);
    EXPECT_EQ(s.AddKey(1, cVec3(9, 0, 0), 0.5f, 0, 0), 0);
    EXPECT_EQ(s.values[0], cVec3(9, 0, 0));
    EXPECT_EQ(s.tension[0], 0.5f);
    EXPECT_EQ(s.values[1], cVec3(1, 0, 0));
    // Ascending lookups through the cache agree with a plain search.
    cSplineTCB<cVec3> big;
    for (int i = 0; i < 50; ++i) big.AddKey(float(i), cVec3(float(i), 0, 0), 0, 0, 0);
    for (float x = -1; x < 52; x += 0.37f) {
        int expect = comms::LowerBound(x, big.times.items, big.times.count, 4);
        EXPECT_EQ(big.FindKey(x), expect) << x;
    }
    for (float x = 52; x > -2; x -= 0.61f)
        EXPECT_EQ(big.FindKey(x), comms::LowerBound(x, big.times.items, big.times.count, 4));
    EXPECT_EQ(big.GetKeyValue(3.5f), cVec3(4, 0, 0));
    EXPECT_EQ(big.GetKeyValue(99), cVec3(49, 0, 0));
}

TEST(SplineTCB, RemoveKeyAndShortParameterLists) {
    cSplineTCB<cVec3> s;
    s.AddKey(0, cVec3(0, 0, 0), 0, 0, 0);
    s.AddKey(1, cVec3(5, 5, 5), 0, 0, 0);
    s.AddKey(2, cVec3(2, 0, 0), 0, 0, 0);
    s.Interpolate(0.5f);
    s.RemoveKey(1);
    s.RemoveKey(7);   // outside: ignored
    s.RemoveKey(-1);  // outside: ignored
    EXPECT_EQ(s.times.count, 2);
    EXPECT_EQ(s.tension.count, 2);
    ExpectNear(s.Interpolate(1), cVec3(1, 0, 0));
    // Keys added through the two-argument form have no parameters: they read as 0.
    cSplineTCB<cVec3> p;
    p.AddKey(0, cVec3(0, 0, 0));
    p.AddKey(1, cVec3(1, 0, 0));
    p.AddKey(2, cVec3(2, 0, 0), 0, 0, 0);
    EXPECT_EQ(p.tension.count, 3);
    ExpectNear(p.Interpolate(0.5f), cVec3(0.5f, 0, 0));
    p.Clear();
    EXPECT_EQ(p.times.count, 0);
    EXPECT_EQ(p.Interpolate(0.5f), cVec3::Zero);
}

TEST(SplineTCB, NaNTimeStaysInBounds) {
    cSplineTCB<cVec3> s;
    s.AddKey(0, cVec3(0, 0, 0), 0, 0, 0);
    s.AddKey(1, cVec3(1, 0, 0), 0, 0, 0);
    cVec3 r = s.Interpolate(std::nanf(""));
    EXPECT_TRUE(std::isnan(r.x));
}

TEST(SplineTCB, FiveFloatValuesAndCopy) {
    using V5 = comms::cVec<float, 5>;
    cSplineTCB<V5> s;
    V5 a, b;
    for (int i = 0; i < 5; ++i) a[i] = 0, b[i] = float(i + 1);
    s.AddKey(0, a, 0, 0, 0);
    s.AddKey(2, b, 0, 0, 0);
    cSplineTCB<V5> c;
    c.CopyFrom(s);
    V5 m = c.Interpolate(1);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(m[i], (i + 1) * 0.5f, 1e-5f);
    EXPECT_EQ(c.bias.count, 2);
}

// A rising run read with the search cursor gives exactly Interpolate's
// values: at the keys, between them, past both ends, and after the cursor
// is handed a time below its place (it searches afresh).
TEST(SplineTCB, RisingRunMatchesInterpolate) {
    cSplineTCB<cVec3> s;
    for (int i = 0; i < 9; ++i) s.AddKey(float(i * i) / 64.0f, cVec3(float(i), float(i % 3), -float(i)), 0, 0, 0);
    int cursor = 0;
    const float times[] = {-1, 0, 0.001f, 1.0f / 64, 0.02f, 0.25f, 0.5f, 0.7f, 1, 1.5f, 0.1f, 0.3f};
    for (float t : times) {
        const cVec3 a = s.Interpolate(t), b = s.InterpolateRising(t, &cursor);
        EXPECT_EQ(a.x, b.x) << t;
        EXPECT_EQ(a.y, b.y) << t;
        EXPECT_EQ(a.z, b.z) << t;
    }
    cursor = 0;
    EXPECT_TRUE(std::isnan(s.InterpolateRising(std::nanf(""), &cursor).x));
}

}  // namespace
