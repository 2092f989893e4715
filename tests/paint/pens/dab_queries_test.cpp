// The voxel and clay brushes' questions about the current brush step, with
// one- and two-dab cases worked by hand.
#include "paint/pens/dab_queries.h"

#include <cmath>

#include <gtest/gtest.h>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/option_values.h"
#include "voxel/settings/tool_settings.h"
#include "tests/support/vec_expect.h"

namespace paint {
namespace {

using comms::cVec3;
using testing_support::ExpectNear;
using comms::cVec4;

class DabQueries : public ::testing::Test {
protected:
    void SetUp() override {
        savedPen_ = ui::opt::GeneralPen;
        ui::opt::GeneralPen.FocalShift = 0;
        ui::opt::GeneralPen.Falloff = 0;
        savedNoise_ = voxel::NoiseDegree;
        savedStroke_ = Stroke;
        DabList.Clear();
        DabList.StripAspect = 1;
        AllowDepthVariation = false;
        CurrentPenIndex = CurrentStripIndex = 0;
        CurrentPen = CurrentStrip = nullptr;
    }
    void TearDown() override {
        ui::opt::GeneralPen = savedPen_;
        voxel::NoiseDegree = savedNoise_;
        Stroke = savedStroke_;
        DabList.Clear();
        DabList.StripAspect = 1;
        AllowDepthVariation = false;
        CurrentPenIndex = CurrentStripIndex = 0;
        CurrentPen = CurrentStrip = nullptr;
    }
    // A cone-tipped dab facing +z, tip axes x and y, moving along +x.
    BrushDab& Add(const cVec3& centre, float radius, bool moving = true) {
        BrushDab d;
        d.Center = centre;
        d.Radius = radius;
        d.Normal.Set(0, 0, 1);
        d.TipX.Set(1, 0, 0);
        d.TipY.Set(0, 1, 0);
        if (moving) {
            d.Tangent.Set(1, 0, 0);
            d.Side.Set(0, 1, 0);
        }
        d.DepthAmp = 0.5f;
        d.PressureCurved = 1;
        d.Tip = &cone_;
        DabList.AddDab(d);
        return DabList.Dabs[DabList.Dabs.Count() - 1];
    }
    ConePen cone_;

private:
    ui::opt::GeneralPenOptions savedPen_;
    float savedNoise_ = 1;
    StrokeState savedStroke_;
};

TEST_F(DabQueries, EmptyListAnswersTheNeutralValues) {
    const cVec3 p(1, 2, 3);
    cVec4 target(4, 5, 6, 7);
    cVec3 dir(0, 0, 0);
    for (auto warp : {WarpNoisyRidge, WarpRipple, WarpCrease, WarpByTip, FlattenByTip}) {
        warp(p, target, dir, 1);
        EXPECT_EQ(target, cVec4(4, 5, 6, 7));
        EXPECT_EQ(dir, cVec3(0, 0, 0));
    }
    EXPECT_EQ(SumTipDisplacement(p), cVec3(0, 0, 0));
    EXPECT_EQ(SumColumnDisplacement(p), cVec3(0, 0, 0));
    EXPECT_EQ(SweptTipDepth(p), 0.0f);
    EXPECT_EQ(SweptTipNormal(p), cVec3(0, 0, 0));
    EXPECT_EQ(SweptColumnNormal(p), cVec3(0, 0, 0));
    EXPECT_EQ(SweptTipVector(p, cVec3(1, 1, 1)), cVec3(1, 1, 1));
    EXPECT_EQ(BlendTipDepth(p, 0.3f), 0.3f);
    EXPECT_EQ(BlendTipVector(p, cVec3(1, 0, 0)), cVec3(1, 0, 0));
}

TEST_F(DabQueries, TipSumsAndBlends) {
    Add(cVec3(0, 0, 0), 2);
    // P = (1, 0, 0): k = 1, a = 0.5, the cone gives 0.5; times DepthAmp 0.5
    // and the spacing factor 0.25.
    const cVec3 p(1, 0, 0);
    ExpectNear(SumTipDisplacement(p), cVec3(0, 0, 0.0625f), 1e-5f);
    EXPECT_FLOAT_EQ(BlendTipDepth(p, 1), 0.75f);  // 1 * 0.5 + 0.5 * 0.5
    ExpectNear(BlendTipVector(p, cVec3(1, 0, 0)), cVec3(0.5f, 0, 0.25f), 1e-5f);
    // On the normal axis at full radius k = 0: the dab does not act.
    EXPECT_EQ(SumTipDisplacement(cVec3(0, 0, 2)), cVec3(0, 0, 0));
    // Column sum: n = 1 / (2 * 1.15), k = 1 - n^2, the cone at a = 0.5.
    const float n = 1.0f / 2.3f, k = 1 - n * n;
    ExpectNear(SumColumnDisplacement(cVec3(1, 0, 1)), cVec3(0, 0, 0.5f * k * 0.5f * 0.25f), 1e-5f);

    // A second dab at (2, 0, 0) adds the same again; the blend takes it next.
    Add(cVec3(2, 0, 0), 2);
    ExpectNear(SumTipDisplacement(p), cVec3(0, 0, 0.125f), 1e-5f);
    EXPECT_FLOAT_EQ(BlendTipDepth(p, 1), 0.625f);  // 0.75 * 0.5 + 0.25

    // Spacing 2 scales the sums by 0.5 instead of 0.25.
    BasicPenShape pen;
    pen.UseSpacing = true;
    pen.Spacing = 2;
    CurrentPen = &pen;
    ExpectNear(SumTipDisplacement(p), cVec3(0, 0, 0.25f), 1e-5f);
}

TEST_F(DabQueries, StripCrossFalloffAndLeanFactors) {
    ConePen strip;
    Add(cVec3(0, 0, 0), 2);
    const cVec3 along(1, 0, 0), across(0, 1, 0);
    struct Case {
        const char* name;
        int stripIndex;
        float aspect;
        int penIndex;
        float falloff;
        bool lean;
        cVec3 p;
        float expectedZ;  // SumTipDisplacement's z
    };
    const Case cases[] = {
        // Strip at (q = 0, along 0.5): the cone gives 0.5.
        {"strip", 1, 1, 0, 0, false, along, 0.0625f * 0.5f},
        {"strip aspect 2", 1, 2, 0, 0, false, along, 0.0625f * 0.75f},
        {"strip aspect 0 divides by 1", 1, 0, 0, 0, false, along, 0.0625f * 0.5f},
        {"strip aspect NaN divides by 1", 1, NAN, 0, 0, false, along, 0.0625f * 0.5f},
        {"strip index 0: no strip", 0, 1, 0, 0, false, along, 0.0625f},
        // Cross profile (pen 4): the tip at (q, 0) = cone(0.5) = 0.5.
        {"cross", 0, 1, 4, 0, false, across, 0.0625f * 0.5f},
        {"pen 3: no cross", 0, 1, 3, 0, false, across, 0.0625f},
        // Falloff 0.5: (1 - q^2)^4 with q = 0.5.
        {"falloff", 0, 1, 0, 0.5f, false, across, 0.0625f * 0.31640625f},
        // Lean: (1 + (T . v) 0.1) * 0.5 with T . v = 1.
        {"lean", 0, 1, 0, 0, true, along, 0.0625f * 0.55f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentStripIndex = c.stripIndex;
        CurrentStrip = &strip;
        DabList.StripAspect = c.aspect;
        CurrentPenIndex = c.penIndex;
        ui::opt::GeneralPen.Falloff = c.falloff;
        AllowDepthVariation = c.lean;
        DabList.Dabs[0].DepthByPressure = 0.5f;
        DabList.Dabs[0].RadiusSlope = 0.1f;
        EXPECT_NEAR(SumTipDisplacement(c.p).z, c.expectedZ, 1e-6f);
    }
}

TEST_F(DabQueries, WarpQueries) {
    // A dab that did not move: the stroke warps ignore it, the tip warps use
    // it with q = |v| / R.
    Add(cVec3(0, 0, 0), 2, false);
    const cVec3 p(1, 0, 1);
    cVec4 target(0, 0, 0, 7);
    cVec3 dir(0, 0, 0);
    WarpCrease(p, target, dir, 2);
    WarpRipple(p, target, dir, 2);
    WarpNoisyRidge(p, target, dir, 2);
    EXPECT_EQ(target, cVec4(0, 0, 0, 7));
    EXPECT_EQ(dir, cVec3(0, 0, 0));
    // n = 0.5, k = 0.75, a = 1 / 1.5: the cone gives 1/3. The dab wants P
    // pulled onto its plane (h = 1, pull 1) and pushed by 2 along its normal.
    WarpByTip(p, target, dir, 2);
    const float w = 1.0f / 3.0f;
    ExpectNear(cVec3(target.x, target.y, target.z), cVec3(1, 0, 2) * w, 1e-5f);
    EXPECT_EQ(target.w, 7.0f);
    ExpectNear(dir, cVec3(0, 0, 1), 1e-5f);
    // Flatten: no push, pulled by DepthByPressure * strength = 0.5.
    target = cVec4(0, 0, 0, 7);
    FlattenByTip(p, target, dir, 0.5f);
    ExpectNear(cVec3(target.x, target.y, target.z), cVec3(1, 0, 0.5f) * w, 1e-5f);

    // A moving dab: m = o = 0.25, the envelope is (1 - 0.125)^2.
    DabList.Clear();
    Add(cVec3(0, 0, 0), 2);
    const cVec3 q(0.5f, 0.5f, 0);
    const float b = 0.875f * 0.875f;
    EXPECT_NEAR(CreaseProfile(0.25f, 0.25f), b, 1e-5f);
    target = cVec4(0, 0, 0, 0);
    dir = cVec3(0, 0, 0);
    WarpCrease(q, target, dir, 1);
    ExpectNear(cVec3(target.x, target.y, target.z), cVec3(0.5f, 0.5f, 1) * b, 1e-5f);
    // The noisy ridge with the noise phase of P: 3 * frac(1345.77).
    const float phase = 3.0f * 0.77f;
    const float ridge = (1 - 0.125f * 0.125f) * (1 - 0.125f * 0.125f);
    for (float noise : {1.0f, 0.0f, 0.25f}) {
        SCOPED_TRACE(noise);
        voxel::NoiseDegree = noise;
        target = cVec4(0, 0, 0, 0);
        WarpNoisyRidge(q, target, dir, 1);
        const float a = NoisyRidgeProfile(0.25f, 0.25f, phase) * noise + 1 - noise;
        EXPECT_NEAR(target.z, ridge * a, 2e-4f);
    }
    EXPECT_NEAR(RippleProfile(0.25f, 0.25f), b * (0.5f + 0.5f * std::cos(14 * 0.35355f)), 1e-4f);
    EXPECT_EQ(CreaseProfile(0.9f, 0), 0.0f);  // beyond the along envelope
}

TEST_F(DabQueries, SweptQueries) {
    // One dab: no segment.
    Add(cVec3(0, 0, 0), 1);
    EXPECT_EQ(SweptTipDepth(cVec3(0, 0.5f, 0)), 0.0f);
    // Two dabs along x: P above the middle of the segment, 0.5 across it.
    Add(cVec3(4, 0, 0), 1);
    const cVec3 p(2, 0.5f, 0);
    EXPECT_FLOAT_EQ(SweptTipDepth(p), 0.25f);  // cone(0.5) * DepthAmp 0.5
    ExpectNear(SweptTipNormal(p), cVec3(0, 0, 0.25f), 1e-5f);
    ExpectNear(SweptTipVector(p, cVec3(0, 0, 0)), cVec3(0, 0, 0.25f), 1e-5f);
    ExpectNear(SweptTipVector(p, cVec3(0, 0, 1)), cVec3(0, 0, 1), 1e-5f);  // already longer
    ExpectNear(SweptColumnNormal(cVec3(2, 0.5f, 1)), cVec3(0, 0, 0.25f * 0.75f), 1e-5f);  // k = 1 - (1/2)^2
    // SweptTipVector ignores a segment whose dab has no tangent.
    DabList.Dabs[1].Tangent.Set(0, 0, 0);
    ExpectNear(SweptTipVector(p, cVec3(0, 0, 0)), cVec3(0, 0, 0), 1e-5f);

    // Two segments with the same L: the first one found stays.
    DabList.Clear();
    Add(cVec3(0, 0, 0), 1);
    Add(cVec3(2, 0, 0), 1);
    Add(cVec3(2, 2, 0), 1).Normal.Set(0, 0, -1);
    const cVec3 tie(1.5f, 0.5f, 0);
    // Segment 1 at t = 0.25 with normal (0, 0, 1); segment 2 at t = 0.75 with
    // 0.25 (0, 0, -1) + 0.75 (0, 0, 1); both with L = 0.25.
    ExpectNear(SweptTipNormal(tie), cVec3(0, 0, 0.25f), 1e-5f);
    EXPECT_FLOAT_EQ(SweptTipDepth(tie), 0.25f);
}

TEST_F(DabQueries, ADabWithANaNCentreReachesNothing) {
    Add(cVec3(NAN, 0, 0), 1);
    Add(cVec3(0, NAN, 0), 1);
    const cVec3 p(0, 0, 0), v(0, 0, 1);
    cVec4 target(1, 2, 3, 4);
    cVec3 dir(0, 0, 0);
    WarpByTip(p, target, dir, 1);
    EXPECT_EQ(target, cVec4(1, 2, 3, 4));
    EXPECT_EQ(SumTipDisplacement(p), cVec3(0, 0, 0));
    EXPECT_EQ(SweptTipDepth(p), 0.0f);
    EXPECT_EQ(ClayLive(p, p, v, 1), p);
    EXPECT_EQ(ClayExtrude(p, p, v, 1, 0), p);
}

// ---------------------------------------------------------------- clay

TEST_F(DabQueries, ClayVertexOutsideEveryFootprintStays) {
    Add(cVec3(0, 0, 0), 1);
    Add(cVec3(1, 0, 0), 1);
    const cVec3 p(0, 5, 0), a(0, 5, 0), v(0, 0, -1);
    EXPECT_EQ(ClayLive(p, a, v, 1), p);
    EXPECT_EQ(ClaySnake(p, a, v, 1, 0.5f), p);
    EXPECT_EQ(ClayWrinkle(p, a, v, 1), p);
    EXPECT_EQ(ClayTube(p, a, v, 1), p);
    EXPECT_EQ(ClayCrease(p, a, v, 1), p);
    EXPECT_EQ(ClaySmudge(p, a, v, 1), p);
    EXPECT_EQ(ClaySwirl(p, a, v, 1), p);
    EXPECT_EQ(ClayInflate(p, a, v, 1, false), p);
    EXPECT_EQ(ClayFlatten(p, a, v, 1, true), p);
    EXPECT_EQ(ClayRipple(p, a, v, 1, 0.5f), p);
    EXPECT_EQ(ClayBuild(p, a, v, 1), p);
    EXPECT_EQ(ClayExtrude(p, a, v, 1, 0), p);
    ClayBlendFactors f;
    f.clay = 0.5f, f.grow = -1, f.wave = 2, f.extrude = -0.25f;
    ExpectNear(ClayGeneralBlend(p, a, v, 1, true, false, f, 0.5f, false), p * (0.5f + 1 + 2 - 0.25f), 1e-5f);
    EXPECT_EQ(ClayGeneralBlend(cVec3(0.1f, 0, 0), a, v, 1, true, false, ClayBlendFactors(), 0.5f, false),
              cVec3(0, 0, 0));
}

TEST_F(DabQueries, ClayLiveOneAndTwoDabs) {
    // The vertex faces the dab (phi = 1); k = 1, the cone gives 0.5: raised
    // by 0.5 * DepthAmp 0.5.
    Add(cVec3(0, 0, 0), 2);
    const cVec3 p(1, 0, 0), v(0, 0, -1);
    ExpectNear(ClayLive(p, p, v, 1), cVec3(1, 0, 0.25f), 1e-5f);
    // A vertex facing away gets nothing (phi = 0).
    EXPECT_EQ(ClayLive(p, p, cVec3(0, 0, 1), 1), p);
    // The second dab sees the moved vertex: h = 0.25, k from n = 0.25 / 2.3.
    Add(cVec3(2, 0, 0), 2);
    const float n = 0.25f / 2.3f, k = 1 - n * n, w = k * k * 0.5f;
    ExpectNear(ClayLive(p, p, v, 1), cVec3(1, 0, 0.25f + w * 0.5f - 0.25f * w), 1e-5f);
    // Inflate without falloff: the same move whatever the tip.
    DabList.Clear();
    Add(cVec3(0, 0, 0), 2);
    for (const cVec3& q : {cVec3(1, 0, 0), cVec3(0, 1.9f, 0), cVec3(0.3f, 0.2f, 0)})
        ExpectNear(ClayInflate(q, q, v, 2, false), q + cVec3(0, 0, 1), 1e-5f);
}

TEST_F(DabQueries, ClayFlattenPullFacesAndRipple) {
    Add(cVec3(0, 0, 0), 2);
    const cVec3 p(1, 0, 0.5f);
    // The flatten plane lies at -0.2 x below the dab; the vertex is pulled
    // down, against a normal that points up.
    const cVec3 up(0, 0.1f, 1), down(0, 0.1f, -1);
    const cVec3 pulled = ClayFlatten(p, p, down, 1, false);
    EXPECT_LT(pulled.z, p.z);
    EXPECT_EQ(ClayFlatten(p, p, up, 1, false), p);  // the facing term is 0 anyway
    // Below the plane the vertex is pushed up, against its own normal:
    // dropped without pullfaces, kept with it.
    const cVec3 below(1, 0, -0.5f);
    const cVec3 pushed = ClayFlatten(below, below, down, 1, true);
    EXPECT_GT(pushed.z, below.z);
    EXPECT_EQ(ClayFlatten(below, below, down, 1, false), below);
    // A zero wave length takes the small floor: a finite answer.
    const cVec3 r = ClayRipple(p, p, down, 1, 0);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
    ClayBlendFactors f;
    f.wave = 1;
    const cVec3 g = ClayGeneralBlend(p, p, down, 1, true, false, f, 0, false);
    EXPECT_TRUE(std::isfinite(g.z));
}

TEST_F(DabQueries, ClaySnakeUsesTheFirstAndLastDab) {
    Add(cVec3(0, 0, 0), 4);
    Add(cVec3(50, 50, 50), 4);  // a middle dab far away changes nothing
    Add(cVec3(1, 2, 0), 4);
    const cVec3 chord(1, 2, 0), v(0, 0, 1);
    ExpectNear(ClaySnake(cVec3(1, 0, 0), v, v, 1, 0.5f), cVec3(1, 0, 0) + chord, 1e-5f);  // a quarter radius
    EXPECT_EQ(ClaySnake(cVec3(0, 3.996f, 0), v, v, 1, 0.5f), cVec3(0, 3.996f, 0));  // 0.999 radius
    EXPECT_EQ(ClaySnake(cVec3(0, 4.1f, 0), v, v, 1, 0.5f), cVec3(0, 4.1f, 0));     // outside
    // Between: the chord times the smooth step of the fast length.
    const cVec3 q(3, 0, 0);
    const float rho = q.FastLength() / 4, t = (rho - 0.15f) / 0.85f;
    const float w = 3 * t * t * t * t - 4 * t * t * t + 1;
    ExpectNear(ClaySnake(q, v, v, 1, 0.5f), q + chord * (w * w), 1e-5f);
}

TEST_F(DabQueries, ClayExtrudeReachesItsTargetAndNeverOvershoots) {
    // One dab: no segment.
    Add(cVec3(0, 0, 0), 2);
    const cVec3 a(2, 0.5f, 0), v(0, 0, -1);
    EXPECT_EQ(ClayExtrude(a, a, v, 1, 0), a);
    Add(cVec3(4, 0, 0), 2);
    // Along +z (dir 4): the anchor over the segment middle, 0.5 across, so
    // b = 0.25 and the cone gives 0.75; the target is DepthAmp * x * W.
    const float target = 0.5f * 1 * 0.75f;
    const cVec3 moved = ClayExtrude(a, a, v, 1, 4);
    ExpectNear(moved, a + cVec3(0, 0, target), 1e-5f);
    // Already at or beyond the target: stays.
    const cVec3 beyond = a + cVec3(0, 0, 0.5f);
    EXPECT_EQ(ClayExtrude(beyond, a, v, 1, 4), beyond);
    EXPECT_EQ(ClayExtrude(moved, a, v, 1, 4), moved);
    // Direction 0 goes along -V: the same height here.
    ExpectNear(ClayExtrude(a, a, v, 1, 0), moved, 1e-5f);
}

TEST_F(DabQueries, ClayGeneralBlendMixesByTheFactors) {
    Add(cVec3(0, 0, 0), 2);
    const cVec3 p(1, 0, 0), v(0, 0, -1);
    // Only clay, -0.5: half the clay candidate built with the strength negated.
    ClayBlendFactors f;
    f.clay = -0.5f;
    f.clayPositive = false;
    // n is divided by 1.15 twice; here n = 0, k = 1, the cone gives 0.5:
    // W = 0.5, F = 0.25, the candidate is P + N * (0.5 * 0.5 * -1).
    ExpectNear(ClayGeneralBlend(p, p, v, 1, true, false, f, 0.5f, false), (p + cVec3(0, 0, -0.25f)) * 0.5f, 1e-5f);
    // Inflating without falloff: W' = 1 for the later effects of the dab.
    ClayBlendFactors g;
    g.inflate = 1;
    g.build = 1;
    const cVec3 r = ClayGeneralBlend(p, p, v, 1, false, false, g, 0.5f, false);
    const cVec3 inflate = p - v * (0.1f * 1 * 0.5f);
    const cVec3 build = cVec3(0, 0, 0) + p + cVec3(0, 0, 0.05f);  // h = 0, W' = 1
    ExpectNear(r, inflate + build, 1e-5f);
}

}  // namespace
}  // namespace paint
