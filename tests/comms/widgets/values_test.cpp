/*
 * Checks the small value helpers one by one with hand-worked numbers: wrapping, colours,
 * rotations, vectors, bounds, motion, curves, searching, buffers and strings. Most tests build
 * their input on the stack and share nothing. The exception is the frame-time test, which swaps
 * the clock behind cTimer for a settable one and must put the default back before it ends. Many
 * cases sit on the edges, such as empty input, zero lengths, ties and values past a limit, because
 * callers can rely on a defined result there.
 */
#include "comms/widgets/values.h"
#include "comms/core/timer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace comms;

TEST(WrapValue, TableOfCases) {
    // The range is half open: 1.0 in 0..1 wraps to 0 with count 1. The count is the number of
    // periods taken off, so -0.5, which needs one added, gives -1.
    struct Case { float a, lo, hi, want; int count; } cases[] = {
        {-0.5f, 0, 1, 0.5f, -1}, {1.5f, 0, 1, 0.5f, 1}, {1.0f, 0, 1, 0.0f, 1}, {0.25f, 0, 1, 0.25f, 0},
        {7.0f, 3, 3, 3.0f, 0},  // zero period: the low end, no count
    };
    for (const Case& c : cases) {
        // 99 is no expected count, so a call that leaves `n` unwritten fails even where 0 is
        // wanted.
        int n = 99;
        EXPECT_FLOAT_EQ(WrapValue(c.a, c.lo, c.hi, &n), c.want) << c.a;
        EXPECT_EQ(n, c.count) << c.a;
    }
    EXPECT_FLOAT_EQ(WrapValue(7.0f, 3, 3, nullptr), 3.0f);
}

TEST(Colours, PackedAndBytes) {
    // Channels are clamped first, then packed with alpha in the top byte and red in the lowest.
    // 0.5 * 255 = 127.5 rounds up to 0x80.
    EXPECT_EQ(ToPacked(cColor(1.5f, 0.5f, -0.2f, 1)), 0xFF0080FFu);
    cColor c = ColorFromBytes(255, 0, 51, 255);
    EXPECT_NEAR(c.r, 1.0f, 1e-6f);
    EXPECT_NEAR(c.b, 0.2f, 1e-6f);
}

TEST(Rotations, PackUnpackAndAngles) {
    cQuat q(0.1f, 0.2f, 0.3f, -0.927f);
    // Packing drops w, so a quaternion with negative w is negated first; the same rotation then
    // has a w that can be rebuilt as a non-negative root.
    PackRotation(q);
    EXPECT_FLOAT_EQ(q.x, -0.1f);
    EXPECT_FLOAT_EQ(q.z, -0.3f);
    EXPECT_EQ(q.w, 0.0f);
    cQuat r(0.8f, 0.8f, 0, 5);
    // 1 - 0.64 - 0.64 is negative, so w becomes 0 instead of the root of a negative number; the
    // old w of 5 plays no part.
    UnpackRotation(r);
    EXPECT_EQ(r.w, 0.0f);
    EXPECT_FLOAT_EQ(SignedAngle2D({1, 0}, {0, 1}), 90.0f);
    EXPECT_FLOAT_EQ(SignedAngle2D({0, 1}, {1, 0}), -90.0f);
    cVec3 cl = ClampLength({3, 4, 0}, 2.5f);
    EXPECT_FLOAT_EQ(cl.x, 1.5f);
    EXPECT_FLOAT_EQ(cl.y, 2.0f);
    EXPECT_TRUE(ClampLength({3, 4, 0}, 0) == cVec3::Zero);
    EXPECT_FALSE(IsRasterVertexValid({100001, 0, 0}));
    EXPECT_FALSE(IsRasterVertexValid({NAN, 0, 0}));
    EXPECT_TRUE(IsRasterVertexValid({1, 2, 3}));
}

TEST(Vectors, SlerpSnapAndBasis) {
    cVec3 a(1, 0, 0), b(0, 1, 0);
    // Equal vectors have no angle between them, and the usual slerp weights would divide by its
    // sine.
    EXPECT_TRUE(Slerp(a, a, 0.5f) == a);
    cVec3 m = Slerp(a, b, 0.5f);
    EXPECT_NEAR(m.x, 0.70710677f, 1e-5f);
    EXPECT_NEAR(m.y, 0.70710677f, 1e-5f);
    EXPECT_TRUE(Slerp(a, b, -1) == a);
    EXPECT_TRUE(Slerp(a, b, 2) == b);

    cVec3 s = SnapToMajorAxis({0.2f, -3, 1});
    EXPECT_TRUE(s == cVec3(0, -1, 0));
    // Two components tie for the largest, so no axis wins and the vector is only normalised; its
    // length is sqrt(1 + 1 + 0.25) = 1.5.
    cVec3 t = SnapToMajorAxis({1, 1, 0.5f});
    EXPECT_NEAR(t.x, 1 / 1.5f, 1e-6f);
    EXPECT_NEAR(t.z, 0.5f / 1.5f, 1e-6f);

    // Directions along an axis are included because a helper axis parallel to the input would give
    // a cross product of zero length.
    for (cVec3 v : {cVec3(0, 0, 1), cVec3(1, 2, 3), cVec3(0, 1, 0), cVec3(-2, 0.5f, -1)}) {
        cVec3 u1, u2;
        DirectionBasis(v, u1, u2);
        cVec3 n = v.Normalized();
        EXPECT_NEAR(u1.Dot(n), 0, 1e-5f);
        EXPECT_NEAR(u2.Dot(n), 0, 1e-5f);
        EXPECT_NEAR(u1.Dot(u2), 0, 1e-5f);
        EXPECT_NEAR(u1.Length(), 1, 1e-5f);
        EXPECT_NEAR(u2.Length(), 1, 1e-5f);
    }
    EXPECT_FLOAT_EQ(AngleBetween({1, 0, 0}, {-2, 0, 0}), 180.0f);
}

TEST(Bounds, IncludeAndAnchors) {
    cBounds2 b(0, 0, 10, 10);
    // The result tells whether the box had to grow, not whether the other box fits.
    EXPECT_FALSE(bounds::Include(b, cBounds2(2, 2, 3, 3)));
    EXPECT_TRUE(bounds::Include(b, cBounds2(2, 2, 13, 3)));
    EXPECT_EQ(b.x1, 13.0f);
    cBounds2 c(0, 0, 4, 2);
    bounds::SetCentre(c, 10, 10);
    EXPECT_EQ(c.x0, 8.0f);
    EXPECT_EQ(c.y0, 9.0f);
    EXPECT_EQ(c.x1, 12.0f);
    EXPECT_EQ(c.y1, 11.0f);
    cBounds2 e;
    e.SetEmpty();
    EXPECT_TRUE(bounds::AddPoint(e, {1, 2}));
    EXPECT_FALSE(bounds::AddPoint(e, {1, 2}));
}

TEST(Motion, ShortTotalShrinksPhasesAndEndsAtTarget) {
    MotionProfile p;
    // The two phases of 50 need 100 but the total is 60, so both shrink by 0.6 to 30 and no cruise
    // is left.
    p.Setup(100, 50, 50, 60, 0, 1);
    EXPECT_FLOAT_EQ(p.accelerateTime, 30);
    EXPECT_FLOAT_EQ(p.decelerateTime, 30);
    EXPECT_FLOAT_EQ(p.cruiseTime, 0);
    EXPECT_FLOAT_EQ(p.Evaluate(100), 0);
    EXPECT_NEAR(p.Evaluate(130), 0.5f, 1e-5f);
    EXPECT_NEAR(p.Evaluate(160), 1.0f, 1e-5f);
    EXPECT_NEAR(p.Evaluate(500), 1.0f, 1e-5f);
    p.Reset();
    EXPECT_EQ(p.segment.lastTime, -1);
}

TEST(Bezier, SplitAndLength) {
    // Evenly spaced points on a line give constant speed, so the parameter is simply length / 3.
    cVec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    cVec3 a[4], b[4];
    SplitBezier(p, a, b);
    EXPECT_TRUE(a[3] == cVec3(1.5f, 0, 0));
    EXPECT_TRUE(b[0] == a[3]);
    EXPECT_TRUE(b[3] == p[3]);
    // A length beyond the curve's 3 units stops at parameter 1.
    EXPECT_FLOAT_EQ(ParameterAtLength(p, 100, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(ParameterAtLength(p, 0, 0.1f), 0.0f);
    EXPECT_NEAR(ParameterAtLength(p, 1.5f, 0.1f), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(ParameterAtLength(p, 1.5f, 0), 1.0f);   // would never advance
    EXPECT_FLOAT_EQ(ParameterAtLength(p, 1.5f, -1), 1.0f);
}

namespace {
// The key comes first and the element second; swapping them would reverse the search direction.
int CompareCodes(const void* key, const void* element) {
    return CompareGlyphCode(*static_cast<const uint16_t*>(key), *static_cast<const uint16_t*>(element));
}
}  // namespace

TEST(Search, BinarySearchAndShellSort) {
    uint16_t codes[] = {32, 40, 65, 97, 200};
    for (uint16_t k : codes) {
        int i = BinarySearch(codes, 5, 2, &k, CompareCodes);
        ASSERT_GE(i, 0);
        EXPECT_EQ(codes[i], k);
    }
    uint16_t below = 10, missing = 66;
    EXPECT_EQ(BinarySearch(codes, 5, 2, &below, CompareCodes), -1);
    EXPECT_EQ(BinarySearch(codes, 5, 2, &missing, CompareCodes), -1);
    EXPECT_EQ(BinarySearch(codes, 0, 2, &below, CompareCodes), -1);

    struct Named { const char* name; int value; } list[] = {{"a", 3}, {"b", 7}, {"c", 5}};
    // y - x sorts in descending order: 7, 5, 3.
    ShellSort(list, 3, [](const Named& x, const Named& y) { return y.value - x.value; });
    EXPECT_STREQ(list[0].name, "b");
    EXPECT_STREQ(list[1].name, "c");
    EXPECT_STREQ(list[2].name, "a");
    // Rules out 1, the result for a greater string: byte 0x80 must not rank above the end of the
    // string, as it would if compared unsigned.
    EXPECT_LT(CompareStrings("a\x80", "a"), 1);
    EXPECT_EQ(CompareStrings("abc", "abc"), 0);
    EXPECT_EQ(CompareStrings("abd", "abc"), 1);
}

TEST(NamedBufferIo, ReadsStopAtTheEnd) {
    NamedBuffer buf;
    float v[4] = {1, 2, 3, 4};
    WriteFloat4(buf, v);
    // Writing and reading share one position, so it must be rewound before the read.
    buf.position = 0;
    float out[4] = {};
    EXPECT_TRUE(ReadFloat4(buf, out));
    EXPECT_EQ(out[3], 4.0f);
    EXPECT_FALSE(ReadFloat4(buf, out));

    buf.position = 12;  // exactly 4 bytes left
    int32_t two[2] = {0, 0};
    // The read fails on the second integer, but the first is already stored and the position has
    // moved to the end, so a failed read can leave partial output.
    EXPECT_FALSE(ReadInt2(buf, two));
    EXPECT_EQ(buf.position, 16);
    float four = 4.0f;
    int32_t bits;
    std::memcpy(&bits, &four, 4);
    EXPECT_EQ(two[0], bits);
}

TEST(Texts, AppendSlash) {
    cStr a("dir"), b("dir\\"), c;
    // Either kind of slash counts as present, and an empty string stays empty rather than turning
    // into "/".
    AppendSlash(a);
    AppendSlash(b);
    AppendSlash(c);
    EXPECT_STREQ(a.c_str(), "dir/");
    EXPECT_STREQ(b.c_str(), "dir\\");
    EXPECT_STREQ(c.c_str(), "");
}

TEST(Vectors, SmallHelpers) {
    cVec3 c;
    float r;
    BoundingSphere(cBounds(cVec3(0, 0, 0), cVec3(2, 2, 1)), c, r);
    EXPECT_TRUE(c == cVec3(1, 1, 0.5f));
    // The radius is half the diagonal: sqrt(1 + 1 + 0.25) = 1.5.
    EXPECT_FLOAT_EQ(r, 1.5f);
    EXPECT_TRUE(FromHomogeneous({2, 4, 6, 2}) == cVec3(1, 2, 3));
    EXPECT_EQ(FromPoint({1, 2, 3}).w, 1.0f);
    const float rgb[3] = {1.2f, 0.5f, -1};
    uint8_t b[3];
    ColorToBytes(rgb, b);
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(b[1], 128);
    EXPECT_EQ(b[2], 0);
}

TEST(Vectors, MoveTowardsNeverOvershoots) {
    EXPECT_FLOAT_EQ(MoveTowardsBy(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(MoveTowardsBy(9, 10, 3), 10);
    EXPECT_FLOAT_EQ(MoveTowardsBy(10, 0, 3), 7);
    EXPECT_FLOAT_EQ(MoveTowardsBy(1, 1, 3), 1);
}

namespace {
double gNow = 0;
double FakeNow() { return gNow; }
}  // namespace

TEST(Vectors, TwoRateApproachUsesTheFrameTime) {
    // The frame time is the gap between two Acquire calls, here 0.1 s, so the rates 10 and 2 allow
    // steps of 1 and 0.2.
    SetTimeSource(FakeNow);
    cTimer::Reset();
    gNow = 1.0;
    cTimer::Acquire();
    gNow = 1.1;
    cTimer::Acquire();
    ASSERT_NEAR(cTimer::GetFrameTime(), 0.1f, 1e-4f);
    MotionRates rates{10, 2};
    EXPECT_NEAR(rates.MoveTowardFirstRate(0, 5), 1, 1e-3f);
    // The target is nearer than the step of 1, so the value lands on it.
    EXPECT_NEAR(rates.MoveTowardFirstRate(0, -0.5f), -0.5f, 1e-6f);
    EXPECT_NEAR(rates.MoveTowardSecondRate(0, 5), 0.2f, 1e-3f);
    EXPECT_FLOAT_EQ(rates.MoveTowardSecondRate(3, 3), 3);
    SetTimeSource(nullptr);
    cTimer::Reset();
}

TEST(Lists, AnyOfAndSwapStrings) {
    cList<int> list;
    auto equal = [](int a, int b) { return a == b; };
    EXPECT_FALSE(AnyOf(list, 1, equal));
    list.Add(4);
    list.Add(7);
    EXPECT_TRUE(AnyOf(list, 7, equal));
    EXPECT_FALSE(AnyOf(list, 5, equal));
    // One text is short and the other too long for the inline buffer, so the swap has to cope with
    // both kinds of storage.
    cStr a("short"), b("a text longer than the inline buffer");
    SwapStrings(a, b);
    EXPECT_STREQ(a.c_str(), "a text longer than the inline buffer");
    EXPECT_STREQ(b.c_str(), "short");
}
