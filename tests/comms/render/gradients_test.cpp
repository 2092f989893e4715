// Radial gradient segments and the shapes built from them, read back from
// the recorded quads, constants and scissor boxes.

#include "comms/render/gradients.h"

#include <gtest/gtest.h>

#include <vector>

#include "comms/render/lifetime.h"
#include "comms/render/ui_draw.h"
#include "tests/comms/render/recording_renderer.h"

using namespace comms;
using render_testing::RecordingRenderer;

namespace {

// Position-only vertex read back from the recorded bytes. Its 12 bytes must match the vertex
// format of the gradient shaders, because Vertex<V> reinterprets raw memory.
struct PV {
    float x, y, z;
};
// Position plus packed colour, 16 bytes, for draws made with the SolidUI shader.
struct CV {
    float x, y, z;
    uint32_t colour;
};

const cColor kCentre(1, 1, 1, 1), kBound(0, 0, 0, 0);

class Gradients : public ::testing::Test {
protected:
    // World matrix and scissor are static state in cRender, so values left by another test would
    // shift the expected boxes. Clear comes last to drop anything these two calls recorded.
    void SetUp() override {
        cRender::SetWorldMatrix(cMat4::Identity);
        cRender::SetScissorRect(cRender::kNoClipRect);
        r.Clear();
    }
    void TearDown() override { cRender::SetScissorRect(cRender::kNoClipRect); }
    // Needs at least one recorded draw. The reference dies with the next draw, which may move the
    // vector's storage, and with Clear.
    const render_testing::RecordedDraw& Last() { return r.draws.back(); }
    // V must be the vertex layout of the draw's shader. The box covers x and y and ignores z, and
    // it starts empty so that the first vertex alone sets it.
    template <class V = PV>
    cBounds2 QuadBox(const render_testing::RecordedDraw& d) {
        cBounds2 b;
        b.SetEmpty();
        for (int i = 0; i < d.vertexCount; ++i) {
            const V& v = d.Vertex<V>(i);
            b = cBounds2::Union(b, cBounds2(v.x, v.y, v.x, v.y));
        }
        return b;
    }
    RecordingRenderer r;
};

}  // namespace

TEST_F(Gradients, DotIsAHorizontalQuadAroundThePoint) {
    DrawGradientDot(cVec2(50, 40), 6, 3, 2, kCentre, kBound);
    ASSERT_EQ(r.draws.size(), 1u);
    const auto& d = Last();
    EXPECT_EQ(r.ShaderKey(d.shader), "RadialGradientUI|#define HORIZONTAL");
    EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    const cBounds2 q = QuadBox(d);
    // A dot is drawn as a segment 0.001 long along x, which gives it a direction. With radius 6
    // the quad is 6 + 0.001 + 6 wide but exactly 12 high.
    EXPECT_NEAR(q.Width(), 12.001f, 1e-4f);
    EXPECT_NEAR(q.Height(), 12, 1e-4f);
    EXPECT_NEAR(q.x0, 44, 1e-4f);
    EXPECT_EQ(r.Constant("c_SegFrom"), (std::vector<float>{50, 40}));
    EXPECT_NEAR(r.Constant("c_SegTo")[0], 50.001f, 1e-5f);
    EXPECT_FLOAT_EQ(r.Constant("c_SegRadius")[0], 6);
    EXPECT_FLOAT_EQ(r.Constant("c_GradRadius")[0], 3);
    EXPECT_FLOAT_EQ(r.Constant("c_Power")[0], 2);
    EXPECT_EQ(r.Constant("c_CenterColor"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(r.Constant("c_HalfFlat")[0], 0);
    EXPECT_EQ(d.blendState, GetUIBlendState());
    // The recorder starts at -2, so -1 shows that the draw really set a depth state.
    EXPECT_EQ(d.depthState, -1);
    EXPECT_EQ(d.cullMode, 0);
    // The draw's scissor was the clip box; the old scissor is back afterwards.
    EXPECT_TRUE(cBounds2::NearlyEqual(d.scissor, cBounds2(44, 34, 56, 46), 0));
    EXPECT_TRUE(cRender::GetScissorRect().IsEmpty());
}

TEST_F(Gradients, ClipFlagsCutTheBoxAtTheSegmentEnds) {
    // Radius 5 pads the segment on all sides, and the flags then cut that box or switch on end
    // constants. For (10,50) to (10,20) the uncut box is {5, 15, 15, 55}, and 0x010 pulls its last
    // edge back to y = 50. The 0x009 case keeps the full {15, 5, 65, 15} and sets both cave
    // constants instead.
    struct Case {
        cVec2 p, q;
        int flags;
        const char* defines;
        cBounds2 box;
        float flatFrom, flatTo, caveFrom, caveTo;
    };
    const Case cases[] = {
        {{10, 50}, {10, 20}, 0x010, "", {5, 15, 15, 50}, 0, 0, 0, 0},            // vertical, top cut
        {{10, 20}, {10, 50}, 0x004, "", {5, 20, 15, 55}, 1, 0, 0, 0},            // vertical, flat start
        {{20, 10}, {60, 10}, 0x022, "#define HORIZONTAL", {20, 5, 60, 15}, 0, 1, 0, 0},
        {{20, 10}, {60, 10}, 0x009, "#define HORIZONTAL", {15, 5, 65, 15}, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // The trace prints the flags in decimal, so 0x022 shows up as 34.
        SCOPED_TRACE(c.flags);
        // Without this the draw count would grow from case to case and Constant could return a
        // value written by an earlier one.
        r.Clear();
        DrawGradientSegment(c.p, c.q, 5, 2, 1, c.flags, kCentre, kBound);
        ASSERT_EQ(r.draws.size(), 1u);
        EXPECT_EQ(r.ShaderKey(Last().shader), std::string("RadialGradientUI|") + c.defines);
        EXPECT_TRUE(cBounds2::NearlyEqual(Last().scissor, c.box, 0))
            << Last().scissor.x0 << " " << Last().scissor.y0 << " " << Last().scissor.x1 << " " << Last().scissor.y1;
        EXPECT_FLOAT_EQ(r.Constant("c_FlatFrom")[0], c.flatFrom);
        EXPECT_FLOAT_EQ(r.Constant("c_FlatTo")[0], c.flatTo);
        EXPECT_FLOAT_EQ(r.Constant("c_CaveFrom")[0], c.caveFrom);
        EXPECT_FLOAT_EQ(r.Constant("c_CaveTo")[0], c.caveTo);
    }
}

TEST_F(Gradients, OneSidedQuadsAndTheHalvingLine) {
    // Along +x, N = (0, -1): 0x040 drops the +N (lower) side, 0x100 the upper.
    DrawGradientSegment(cVec2(0, 10), cVec2(20, 10), 4, 4, 1, 0x040, kCentre, kBound);
    // Both sides together would span y = 6 to 14. One half remains, from the centre line at 10 to
    // 14.
    cBounds2 q = QuadBox(Last());
    EXPECT_FLOAT_EQ(q.y0, 10);
    EXPECT_FLOAT_EQ(q.y1, 14);
    EXPECT_FLOAT_EQ(r.Constant("c_HalfFlat")[0], 0);
    DrawGradientSegment(cVec2(0, 10), cVec2(20, 10), 4, 4, 1, 0x200, kCentre, kBound);
    q = QuadBox(Last());
    EXPECT_FLOAT_EQ(q.y0, 6);
    EXPECT_FLOAT_EQ(q.y1, 10);
    // 0x200 leaves the same half as dropping the lower side, but it also turns on the flat halving
    // line, which 0x040 did not.
    EXPECT_FLOAT_EQ(r.Constant("c_HalfFlat")[0], 1);
    // Without 0x040/0x080 the halving line runs through Q1 and Q2.
    const PV& q1 = Last().Vertex<PV>(1);
    // Exact comparison, since the constant has to hold the same floats as vertex 1.
    EXPECT_EQ(r.Constant("c_HalfFrom"), (std::vector<float>{q1.x, q1.y}));
}

TEST_F(Gradients, ScissorLimitsAndMissesDrawNothing) {
    cRender::SetScissorRect(cBounds2(0, 0, 100, 100));
    // The dot's box reaches from x = 85 to 105, and the active scissor cuts it at 100.
    DrawGradientDot(cVec2(95, 50), 10, 10, 1, kCentre, kBound);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_TRUE(cBounds2::NearlyEqual(Last().scissor, cBounds2(85, 40, 100, 60), 0));
    EXPECT_TRUE(cBounds2::NearlyEqual(cRender::GetScissorRect(), cBounds2(0, 0, 100, 100), 0));
    // This box starts at x = 290, outside the scissor, so the count stays at the one draw made
    // before.
    DrawGradientDot(cVec2(300, 50), 10, 10, 1, kCentre, kBound);
    EXPECT_EQ(r.draws.size(), 1u);
    // The box goes through the world matrix and is rounded to whole pixels.
    cRender::SetScissorRect(cRender::kNoClipRect);
    cMat4 m = cMat4::Identity;
    // Elements 12 and 13 hold the translation. The box's left edge goes 40 + 0.4 = 40.4 to 40, and
    // its top goes 40 + 100.6 = 140.6 to 141.
    m.m[12] = 0.4f, m.m[13] = 100.6f;
    cRender::SetWorldMatrix(m);
    DrawGradientDot(cVec2(50, 50), 10, 10, 1, kCentre, kBound);
    EXPECT_TRUE(cBounds2::NearlyEqual(Last().scissor, cBounds2(40, 141, 60, 161), 0));
    // TearDown resets the scissor but not the matrix, which would otherwise stay set after this
    // test.
    cRender::SetWorldMatrix(cMat4::Identity);
}

TEST_F(Gradients, RoundRectIsFourEdgesAndAFill) {
    DrawGradientRoundRect(cBounds2(0, 0, 100, 40), 10, 0, 1, kCentre, kBound);
    // The checks below depend on the draw order: two horizontal edges, the left and right edges,
    // then the fill.
    ASSERT_EQ(r.draws.size(), 5u);
    EXPECT_EQ(r.ShaderKey(r.draws[0].shader), "RadialGradientUI|#define HORIZONTAL");
    EXPECT_EQ(r.ShaderKey(r.draws[2].shader), "RadialGradientUI|");
    // Left and right edges are clipped at both ends.
    EXPECT_TRUE(cBounds2::NearlyEqual(r.draws[2].scissor, cBounds2(0, 10, 20, 30), 0));
    // The right edge's centre line lies one radius inside the rectangle, at x = 90, so its box
    // spans 80 to 100. In y it stops at 10 and 30, leaving the corners to the horizontal edges.
    EXPECT_TRUE(cBounds2::NearlyEqual(r.draws[3].scissor, cBounds2(80, 10, 100, 30), 0));
    // The gradient radius defaults to the radius.
    EXPECT_FLOAT_EQ(r.Constant("c_GradRadius")[0], 10);
    const auto& fill = r.draws[4];
    EXPECT_EQ(r.ShaderKey(fill.shader), "SolidUI|");
    // The fill comes from another shader with coloured vertices, hence CV. It covers the rectangle
    // inset by the radius of 10.
    cBounds2 q = QuadBox<CV>(fill);
    EXPECT_TRUE(cBounds2::NearlyEqual(q, cBounds2(10, 10, 90, 30), 0));
}

TEST_F(Gradients, CapsulesPlaceTheirSegment) {
    // The radius is half the shorter side, 20 / 2 = 10, and the segment runs along the longer
    // side, inset by the radius at both ends. 0x002 moves the start out to the rectangle's edge
    // and 0x008 moves the end one radius past it, to 110. With 0x040 the segment lies on the top
    // edge and the radius is the full height of 20.
    struct Case {
        cBounds2 rect;
        int flags;
        cVec2 from, to;
        float radius;
    };
    const Case cases[] = {
        {{0, 0, 100, 20}, 0, {10, 10}, {90, 10}, 10},
        {{0, 0, 20, 100}, 0, {10, 10}, {10, 90}, 10},
        {{0, 0, 100, 20}, 0x002, {0, 10}, {90, 10}, 10},
        {{0, 0, 100, 20}, 0x008, {10, 10}, {110, 10}, 10},
        {{0, 0, 100, 20}, 0x040, {20, 0}, {80, 0}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        r.Clear();
        DrawGradientCapsule(c.rect, 0, 1, c.flags, kCentre, kBound);
        ASSERT_EQ(r.draws.size(), 1u);
        EXPECT_EQ(r.Constant("c_SegFrom"), (std::vector<float>{c.from.x, c.from.y}));
        EXPECT_EQ(r.Constant("c_SegTo"), (std::vector<float>{c.to.x, c.to.y}));
        EXPECT_FLOAT_EQ(r.Constant("c_SegRadius")[0], c.radius);
        // The gradient radius was passed as 0, so it falls back to the segment radius.
        EXPECT_FLOAT_EQ(r.Constant("c_GradRadius")[0], c.radius);
    }
}

TEST_F(Gradients, CornerIsTwoPassesOfEightVertices) {
    DrawGradientCorner(cBounds2(10, 10, 30, 40), 4, 1, kCentre, kBound);
    ASSERT_EQ(r.draws.size(), 2u);
    EXPECT_EQ(r.ShaderKey(r.draws[0].shader), "RadialGradientUI|#define HORIZONTAL");
    EXPECT_EQ(r.ShaderKey(r.draws[1].shader), "RadialGradientUI|");
    // Pass 0 draws from vertices 0 to 4 and pass 1 from 2 and 4 to 7. They meet along the edge
    // from 2 to 4.
    EXPECT_EQ(r.draws[0].indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
    EXPECT_EQ(r.draws[1].indices, (std::vector<uint32_t>{2, 4, 5, 6, 2, 7, 7, 2, 5}));
    const PV& p0 = r.draws[0].Vertex<PV>(0);
    // The rectangle is 20 by 30 and e is the shorter side, so the first vertex lies at x = 10 -
    // 20.
    EXPECT_FLOAT_EQ(p0.x, -10);  // e = 20
    EXPECT_FLOAT_EQ(p0.y, 40);
    EXPECT_FLOAT_EQ(r.Constant("c_SegRadius")[0], 20);
    // Constant returns the latest write, so these values belong to the second pass. Its end lies e
    // below the rectangle, at 40 + 20.
    EXPECT_EQ(r.Constant("c_SegTo"), (std::vector<float>{10, 60}));  // pass 1 ends at P6
    EXPECT_FLOAT_EQ(r.Constant("c_CaveTo")[0], 1);
    // Unlike segments, the corner sends no scissor to the renderer.
    EXPECT_TRUE(r.scissors.empty());
}
