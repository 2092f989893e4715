// The stroke dab sampler: dabs along a segment at a fraction of the radius,
// the phase carried across calls, spots, the per-call cap, the kept last dab
// and the colours, on world-space straight segments.
#include <gtest/gtest.h>

#include <cmath>

#include "app/frame/paint_room_state.h"
#include "comms/core/half.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/paint_receiver.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "voxel/brush/stroke_dabs.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// The active tool: no snapping onto the surface, keep-last as asked.
class SamplingTool : public paint::BasicTool {
public:
    bool keepLast = false;
    bool IsActive() override { return true; }
    bool SpotPenFlag() override { return keepLast; }
    bool VoxelFrameQueryA() override { return false; }
};

class StrokeDabs : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&tool, "SamplingTool");
        paint::ResetStrokeState();
        app::ResetPaintRoomStateForTesting();
        app::PaintRoom().strokeActive = true;
        pen = paint::CurrentPen;
        paint::CurrentPen = nullptr;
        list.Clear();
        list.Pending.Clear();
        paint::StrokeMode = 0;
    }
    void TearDown() override {
        paint::CurrentPen = pen;
        paint::ResetStrokeState();
        app::ResetPaintRoomStateForTesting();
        paint::ResetToolRegistryForTests();
    }
    // A straight segment of constant radius along x.
    void Segment(float x0, float x1, float radius) {
        paint::StrokeState& s = paint::Stroke;
        s.PrevPoint.Set(x0, 0, 0);
        s.CurPoint.Set(x1, 0, 0);
        s.PrevRadius = s.Radius = s.MaxRadius = radius;
        s.PrevPenNormal.Set(0, 0, 1);
        s.PenNormal.Set(0, 0, 1);
    }
    void Sample(bool forceEnd = false, float spacing = 0.25f) {
        SampleStrokeDabs(list, true, true, spacing, forceEnd);
    }

    SamplingTool tool;
    paint::BrushDabList list;
    paint::BasicPenShape* pen = nullptr;
};

TEST_F(StrokeDabs, SpacingHoldsAcrossCalls) {
    // Radius 4, spacing 0.25: a dab every unit, the first at the start.
    std::vector<float> xs;
    for (int seg = 0; seg < 4; ++seg) {
        Segment(2.5f * float(seg), 2.5f * float(seg + 1), 4);
        Sample();
        for (const paint::BrushDab& d : list.Dabs) xs.push_back(d.Center.x);
    }
    ASSERT_GE(xs.size(), 10u);
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], float(i), 1e-3f) << i;
    const paint::BrushDab& d = list.Dabs[0];
    EXPECT_FLOAT_EQ(d.Radius, 4);
    EXPECT_FLOAT_EQ(d.RadiusSq, 16);
    EXPECT_NEAR(d.BoxMin.x, d.Center.x - 4, 1e-5f);
    EXPECT_NEAR(d.BoxMax.z, 4, 1e-5f);
    EXPECT_NEAR(d.Tangent.x, 1, 1e-5f);
    // The phase carried on lies in (-1, 0] plus a little.
    EXPECT_GT(paint::Stroke.DabPhase - std::floor(paint::Stroke.DabPhase + 1e-3f), -1.0f);
}

TEST_F(StrokeDabs, ZeroLengthSegmentsPlaceADabOnAWholePhaseOrWhenForced) {
    Segment(1, 1, 2);
    Sample();  // phase 0 at the start of a stroke: one dab
    EXPECT_EQ(list.Dabs.Count(), 1);
    Sample();  // the phase written back places none
    EXPECT_EQ(list.Dabs.Count(), 0);
    Sample(true);  // unless the end dab is forced
    ASSERT_EQ(list.Dabs.Count(), 1);
    EXPECT_NEAR(list.Dabs[0].Center.x, 1, 1e-6f);
}

TEST_F(StrokeDabs, SpotsKindElevenAndTheCap) {
    paint::BasicPenShape spots;
    spots.DrawBySpots = true;
    paint::CurrentPen = &spots;
    Segment(0, 10, 1);
    paint::Stroke.DabPhase = 0.5f;
    Sample();
    // One dab at the current point with the current radius; the phase reset.
    ASSERT_EQ(list.Dabs.Count(), 1);
    EXPECT_NEAR(list.Dabs[0].Center.x, 10, 1e-5f);
    paint::CurrentPen = nullptr;

    paint::StrokeMode = 11;  // one sub-step: at most two dabs
    Segment(0, 10, 1);
    paint::Stroke.DabPhase = 0;
    Sample();
    EXPECT_LE(list.Dabs.Count(), 2);
    paint::StrokeMode = 0;

    Segment(0, 100000, 1);  // far more than the cap
    paint::Stroke.DabPhase = 0;
    Sample();
    EXPECT_EQ(list.Dabs.Count(), kMaxDabsPerCall + 1);
}

TEST_F(StrokeDabs, KeptLastDabExceptOnTouchDown) {
    tool.keepLast = true;
    Segment(0, 2, 4);
    Sample();
    const int first = list.Dabs.Count();
    const float last = list.Dabs[first - 1].Center.x;
    Segment(2, 4, 4);
    Sample();
    ASSERT_GT(list.Dabs.Count(), 0);
    EXPECT_FLOAT_EQ(list.Dabs[0].Center.x, last);
    // A touch-down frame starts without the previous dab.
    app::PaintRoom().penDownHistory[0] = true;
    app::PaintRoom().penDownHistory[1] = false;
    const float kept = list.Pending[list.Pending.Count() - 1].Center.x;
    Segment(4, 6, 4);
    Sample();
    ASSERT_GT(list.Dabs.Count(), 0);
    EXPECT_NE(list.Dabs[0].Center.x, kept);
    // A picture being painted takes the stroke: the tool keeps no dab for it.
    app::PaintRoom().penDownHistory[0] = app::PaintRoom().penDownHistory[1] = true;
    paint::PaintAcceptor2D_RGBA picture;
    paint::ActivePaintReceiver = &picture;
    const float before = list.Pending[list.Pending.Count() - 1].Center.x;
    Segment(6, 8, 4);
    Sample();
    paint::ActivePaintReceiver = nullptr;
    ASSERT_GT(list.Dabs.Count(), 0);
    EXPECT_NE(list.Dabs[0].Center.x, before);
    EXPECT_NEAR(list.Dabs[0].Center.x, 6.0f, 1.0f);
}

TEST_F(StrokeDabs, ColourJitterReproducibleAndThePenColourKept) {
    const float colour[4] = {0.2f, 0.4f, 0.8f, 1};
    for (int c = 0; c < 4; ++c) paint::CurrentColor[c] = colour[c];
    Segment(0, 1, 2);
    Sample();
    ASSERT_GT(list.Dabs.Count(), 0);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(list.Dabs[0].Color[c], colour[c]);
    float scaled[4];
    for (int c = 0; c < 4; ++c) scaled[c] = list.Dabs[0].Color[c] * 255;
    EXPECT_EQ(paint::PackColor(scaled), 0xFFCC6633u);
    // With the pen colour switched off the dabs are white.
    paint::UseCurrentColor = false;
    paint::ResetStrokeState();
    Segment(0, 1, 2);
    Sample();
    paint::UseCurrentColor = true;
    ASSERT_GT(list.Dabs.Count(), 0);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(list.Dabs[0].Color[c], 1.0f);

    paint::BasicPenShape jitter;
    jitter.HueJitter = 90;
    jitter.BrightJitter = 20;
    paint::CurrentPen = &jitter;
    auto run = [&] {
        paint::ResetStrokeState();
        Segment(0, 8, 2);
        list.Pending.Clear();
        Sample();
        std::vector<float> out;
        for (const paint::BrushDab& d : list.Dabs) out.insert(out.end(), d.Color, d.Color + 3);
        return out;
    };
    const std::vector<float> a = run(), b = run();
    EXPECT_EQ(a, b);
    bool varied = false;
    for (size_t i = 3; i < a.size(); ++i) varied |= a[i] != a[i % 3];
    EXPECT_TRUE(varied);
    paint::CurrentPen = nullptr;
}

}  // namespace
}  // namespace voxel::testing
