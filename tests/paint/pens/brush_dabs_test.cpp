#include "paint/pens/brush_dabs.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/stroke_state.h"

namespace paint {
namespace {

using comms::cVec3;

// A dab facing +z with the tip axes along x and y.
BrushDab Dab(const cVec3& centre, float radius) {
    BrushDab d;
    d.Center = centre;
    d.Radius = radius;
    d.Normal.Set(0, 0, 1);
    d.TipX.Set(1, 0, 0);
    d.TipY.Set(0, 1, 0);
    return d;
}

class BrushDabListTest : public ::testing::Test {
protected:
    void SetUp() override { list.Clear(); }
    BrushDabList list;
};

TEST_F(BrushDabListTest, EmptyListReachesNothing) {
    const cVec3 p(0, 0, 0);
    EXPECT_FALSE(list.AnyCornerInDabBox(p, p, p));
    EXPECT_FALSE(list.AnyCornerInGrownDabBox(p, p, p, 10));
    EXPECT_EQ(list.MaxSquareFalloff(p, 1), 0.0f);
    EXPECT_EQ(list.MaxLinearFalloff(p), 0.0f);
    EXPECT_FALSE(list.IsNearTipColumn(p, 1, 1.1f));
    EXPECT_FALSE(list.IsWithinTipColumn(p, 1));
    EXPECT_FALSE(list.BoxTouchesDabs(p - cVec3(1, 1, 1), p + cVec3(1, 1, 1)));
    EXPECT_FALSE(list.BoxTouchesDabsFine(p - cVec3(1, 1, 1), p + cVec3(1, 1, 1)));
    EXPECT_FALSE(list.TransformedBoxNearDabs(p, p, comms::cMat4::Identity, 1));
}

TEST_F(BrushDabListTest, FalloffMaximaAndBoxes) {
    list.AddDab(Dab(cVec3(0, 0, 0), 2));
    list.AddDab(Dab(cVec3(3, 0, 0), 1));
    EXPECT_EQ(list.Dabs[0].RadiusSq, 4.0f);
    EXPECT_EQ(list.Dabs[1].BoxMin, cVec3(2, -1, -1));
    // A point exactly at the radius reaches.
    EXPECT_FLOAT_EQ(list.MaxSquareFalloff(cVec3(0, 2, 0), 1), 1 - 4.0f / 5.0f);
    EXPECT_EQ(list.MaxLinearFalloff(cVec3(0, 2, 0)), 0.0f);
    // The larger of two reaching dabs.
    EXPECT_FLOAT_EQ(list.MaxLinearFalloff(cVec3(2.5f, 0, 0)), 0.5f);
    EXPECT_FLOAT_EQ(list.MaxSquareFalloff(cVec3(2.5f, 0, 0), 0), 0.75f);
    EXPECT_EQ(list.MaxSquareFalloff(cVec3(0, 2.01f, 0), 1), 0.0f);

    // Box corners, inclusive bounds; margin 0 answers as the plain test.
    const cVec3 far(10, 10, 10);
    for (const cVec3& p : {cVec3(2, 2, 2), cVec3(2.01f, 0, 0), cVec3(4, 1, -1), cVec3(4.2f, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        EXPECT_EQ(list.AnyCornerInGrownDabBox(far, p, far, 0), list.AnyCornerInDabBox(far, far, p));
    }
    EXPECT_TRUE(list.AnyCornerInDabBox(far, cVec3(4, 1, -1), far));
    EXPECT_FALSE(list.AnyCornerInDabBox(far, cVec3(4.2f, 0, 0), far));
    EXPECT_TRUE(list.AnyCornerInGrownDabBox(far, cVec3(4.2f, 0, 0), far, 0.25f));

    // Transformed box: the centre of the unit box taken through a translation.
    const comms::cMat4 m = comms::cMat4::TranslationXYZ(5, 0, 0);
    EXPECT_TRUE(list.TransformedBoxNearDabs(cVec3(-1.5f, 0, 0), cVec3(-1.5f, 0, 0), m, 1));  // 0.5 from (3,0,0)
    EXPECT_FALSE(list.TransformedBoxNearDabs(cVec3(-1, 0, 0), cVec3(-1, 0, 0), m, 1));     // exactly 1 away
    EXPECT_TRUE(list.TransformedBoxNearDabs(cVec3(-1.5f, -1, 0), cVec3(-0.5f, 1, 0), m, 0.5f));
}

TEST_F(BrushDabListTest, ColumnTestsAreStrictAndAxial) {
    list.AddDab(Dab(cVec3(0, 0, 0), 1));
    EXPECT_TRUE(list.IsWithinTipColumn(cVec3(0, 0, 1.1f), 0));   // 1.1 / 1.15 < 1
    EXPECT_FALSE(list.IsWithinTipColumn(cVec3(0, 0, 1.15f), 0)); // the axial bound is strict
    EXPECT_TRUE(list.IsWithinTipColumn(cVec3(1.03f, 0, 0), 0));  // within the culling slack
    EXPECT_FALSE(list.IsWithinTipColumn(cVec3(1.1f, 0, 0), 0));
    EXPECT_TRUE(list.IsWithinTipColumn(cVec3(1.1f, 0, 0), 0.2f));
    // Growth 1.1 adds min(0.1 R, 1).
    EXPECT_TRUE(list.IsNearTipColumn(cVec3(1.12f, 0, 0), 0, 1.1f));
    EXPECT_FALSE(list.IsNearTipColumn(cVec3(1.2f, 0, 0), 0, 1.1f));

    // A dab with a NaN centre reaches nothing.
    list.Clear();
    list.AddDab(Dab(cVec3(NAN, 0, 0), 1));
    const cVec3 o(0, 0, 0);
    EXPECT_FALSE(list.IsWithinTipColumn(o, 1));
    EXPECT_FALSE(list.IsNearTipColumn(o, 1, 1.1f));
    EXPECT_FALSE(list.BoxTouchesDabsFine(o - cVec3(1, 1, 1), o + cVec3(1, 1, 1)));
    EXPECT_EQ(list.MaxSquareFalloff(o, 1), 0.0f);
    EXPECT_EQ(list.MaxLinearFalloff(o), 0.0f);
    EXPECT_FALSE(list.AnyCornerInDabBox(o, o, o));
}

// The culling root stays between about 93.9 % and 99.6 % of the true root, so a
// column test never rejects a point that the exact root accepts.
TEST_F(BrushDabListTest, ApproximateRootNeverRejectsAnExactHit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), scale(-6.0f, 6.0f);
    for (int i = 0; i < 20000; ++i) {
        const float x = std::pow(10.0f, scale(rng)) * std::fabs(unit(rng)) + 1e-30f;
        const float r = CullingRoot(x), exact = std::sqrt(x);
        ASSERT_LE(r, exact) << x;
        ASSERT_GE(r, exact * 0.938f) << x;  // about 93.9 %
    }
    const float radius = 0.7f;
    list.AddDab(Dab(cVec3(0.3f, -0.2f, 0.1f), radius));
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const cVec3 p(unit(rng) * 1.5f, unit(rng) * 1.5f, unit(rng) * 1.5f);
        const cVec3 v = list.Dabs[0].Center - p;
        const float margin = 0.05f;
        const float lateral = std::sqrt(v.x * v.x + v.y * v.y);
        if (!(std::fabs(v.z) / 1.15f < radius) || !(lateral < radius + margin)) continue;
        ++accepted;
        ASSERT_TRUE(list.IsWithinTipColumn(p, margin)) << p.x << " " << p.y << " " << p.z;
        if (lateral < radius) ASSERT_TRUE(list.BoxTouchesDabs(p, p)) << p.x << " " << p.y << " " << p.z;
    }
    EXPECT_GT(accepted, 1000);
}

TEST_F(BrushDabListTest, FineBoxTestSlicesLongBoxes) {
    const cVec3 mn(0, 0, 0), mx(10, 1, 1);
    // Near the middle but off to the side: the whole box's sphere reaches the
    // dab, none of the four slices along x does.
    list.AddDab(Dab(cVec3(5, 3.2f, 0.5f), 0.1f));
    EXPECT_TRUE(list.BoxTouchesDabs(mn, mx));
    EXPECT_FALSE(list.BoxTouchesDabsFine(mn, mx));
    // A dab by the far end touches the last slice.
    list.AddDab(Dab(cVec3(9.9f, 0.5f, 0.5f), 0.1f));
    EXPECT_TRUE(list.BoxTouchesDabsFine(mn, mx));

    // A nearly cubic box, and a flat one whose other extents are below the
    // slice width: no cut, the coarse answer holds.
    list.Clear();
    list.AddDab(Dab(cVec3(0.5f, 1.5f, 0.5f), 0.1f));
    EXPECT_TRUE(list.BoxTouchesDabsFine(cVec3(0, 0, 0), cVec3(1, 1, 1)));
    list.Clear();
    list.AddDab(Dab(cVec3(0.5f, 2.05f, 0.5f), 0.1f));
    EXPECT_TRUE(list.BoxTouchesDabsFine(cVec3(0.5f, 2, 0.5f), cVec3(0.5f, 2.004f, 0.5f)));
}

TEST_F(BrushDabListTest, MirrorAndClear) {
    BrushDab d = Dab(cVec3(1, 2, 3), 0.5f);
    d.Tangent.Set(0, 1, 0);
    d.Side.Set(1, 1, 1);
    d.TipY.Set(0.6f, 0.8f, 0);
    list.AddDab(d);
    const comms::cVec3 savedCentre = SymmetryCentre, savedSigns = Stroke.MirrorSigns;
    SymmetryCentre.Set(0, 0, 0);
    Stroke.MirrorSigns.Set(1, -1, 1);
    list.Mirror();
    const BrushDab& m = list.Dabs[0];
    EXPECT_EQ(m.Center, cVec3(1, -2, 3));
    EXPECT_EQ(m.Tangent, cVec3(0, -1, 0));
    EXPECT_EQ(m.Side, cVec3(1, -1, 1));
    EXPECT_EQ(m.TipY, cVec3(0.6f, -0.8f, 0));
    EXPECT_EQ(m.TipX, cVec3(1, 0, 0));
    EXPECT_EQ(m.Normal, cVec3(0, 0, 1));
    EXPECT_EQ(m.BoxMin, cVec3(0.5f, -2.5f, 2.5f));
    // About a centre off the origin.
    SymmetryCentre.Set(0, 1, 0);
    list.Mirror();
    EXPECT_EQ(list.Dabs[0].Center, cVec3(1, 4, 3));
    SymmetryCentre = savedCentre;
    Stroke.MirrorSigns = savedSigns;

    list.HasDabs = 1;
    list.Pending.Add(d);
    const int capacity = list.Dabs.Capacity();
    list.Clear();
    EXPECT_TRUE(list.Dabs.Empty());
    EXPECT_TRUE(list.Pending.Empty());
    EXPECT_EQ(list.HasDabs, 0);
    EXPECT_EQ(list.Dabs.Capacity(), capacity);  // the arrays stay
}

// The frame step's clear between steps empties the program's list.
TEST_F(BrushDabListTest, FrameClearEmptiesTheProgramList) {
    DabList.AddDab(Dab(cVec3(1, 1, 1), 1));
    DabList.HasDabs = 1;
    ASSERT_EQ(BrushPath.size(), 1u);
    ClearSegmentPending();
    EXPECT_TRUE(DabList.Dabs.Empty());
    EXPECT_EQ(DabList.HasDabs, 0);
    EXPECT_TRUE(BrushPath.empty());
}

TEST_F(BrushDabListTest, ArraysGrowKeepOrderAndShrink) {
    DabArray a;
    for (int i = 0; i < 40; ++i) a.Add(Dab(cVec3(float(i), 0, 0), 1));
    EXPECT_EQ(a.Capacity(), 82);  // 1 + 0 + 32 = 33, then 34 + 33 / 2 + 32
    a.AddFront(Dab(cVec3(-1, 0, 0), 1));
    ASSERT_EQ(a.Count(), 41);
    EXPECT_EQ(a[0].Center.x, -1.0f);
    EXPECT_EQ(a[40].Center.x, 39.0f);
    a.SetCapacity(5);
    EXPECT_EQ(a.Count(), 5);
    EXPECT_EQ(a[4].Center.x, 3.0f);
    a.SetCapacity(0);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    a.Add(a.Empty() ? Dab(cVec3(7, 0, 0), 1) : a[0]);
    EXPECT_EQ(a[0].Center.x, 7.0f);
}

}  // namespace
}  // namespace paint
