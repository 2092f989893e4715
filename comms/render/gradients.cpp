// Radial gradient segments: one quad per segment shaded by
// "RadialGradientUI", cut by a scissor box at clipped ends; dots, rounded
// rectangles, capsules and the corner piece are built from segments.

#include "comms/render/gradients.h"

#include <cmath>
#include <cstdint>

#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/ui_draw.h"
#include "comms/render/vertexformat.h"

namespace comms {

namespace {

// Matches VF_Pos, the format both shader variants are requested with, so it must stay three packed
// floats.
struct PosVertex {
    float x, y, z;
};
static_assert(sizeof(PosVertex) == 12);

// One shader variant with its constants.
struct Variant {
    // Constant handles are looked up per shader, so each variant keeps a set of its own. The -1
    // values stand until GetVariant fills them in.
    int shader = -1;
    int segFrom = -1, segTo = -1, centreColour = -1, boundColour = -1, segRadius = -1, gradRadius = -1, power = -1;
    int caveFrom = -1, caveTo = -1, flatFrom = -1, flatTo = -1, halfFrom = -1, halfTo = -1, halfFlat = -1;
};

// Variant 0 runs along +x ("#define HORIZONTAL"), variant 1 takes any direction.
Variant& GetVariant(int i) {
    struct Both {
        Variant v[2];
    };
    static cRender::RendererCached<Both> variants;
    return variants.Get([] {
        Both both;
        for (int k = 0; k < 2; ++k) {
            Variant& v = both.v[k];
            v.shader = cRender::GetShader("RadialGradientUI", VF_Pos, k == 0 ? "#define HORIZONTAL" : "");
            v.segFrom = cRender::GetShaderConstant(v.shader, "c_SegFrom");
            v.segTo = cRender::GetShaderConstant(v.shader, "c_SegTo");
            v.centreColour = cRender::GetShaderConstant(v.shader, "c_CenterColor");
            v.boundColour = cRender::GetShaderConstant(v.shader, "c_BoundColor");
            v.segRadius = cRender::GetShaderConstant(v.shader, "c_SegRadius");
            v.gradRadius = cRender::GetShaderConstant(v.shader, "c_GradRadius");
            v.power = cRender::GetShaderConstant(v.shader, "c_Power");
            v.caveFrom = cRender::GetShaderConstant(v.shader, "c_CaveFrom");
            v.caveTo = cRender::GetShaderConstant(v.shader, "c_CaveTo");
            v.flatFrom = cRender::GetShaderConstant(v.shader, "c_FlatFrom");
            v.flatTo = cRender::GetShaderConstant(v.shader, "c_FlatTo");
            v.halfFrom = cRender::GetShaderConstant(v.shader, "c_HalfFrom");
            v.halfTo = cRender::GetShaderConstant(v.shader, "c_HalfTo");
            v.halfFlat = cRender::GetShaderConstant(v.shader, "c_HalfFlat");
        }
        return both;
    }).v[i];
}

void SetColour4(int constant, const cColor& c) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    cRender::SetConstantFloat4(constant, v);
}

// Segments and the corner piece both call this first, so they don't depend on states left by
// earlier drawing.
void States() {
    cRender::SetBlendState(GetUIBlendState());
    cRender::SetDepthState(-1);
    cRender::SetCullMode(0);
}

// A 2D point through the world matrix, divided by w unless w is 1.
cVec2 ThroughWorld(float x, float y) { return cRender::GetWorldMatrix().TransformPoint2(cVec2(x, y)); }

}  // namespace

// Builds a quad around the segment and cuts clipped or flat ends with a scissor box. For p
// (10,20), q (50,20) and radius 5 the quad covers x 5 to 55 and y 15 to 25; SegClipStart moves the
// left edge of the box from 5 to 10.
void DrawGradientSegment(const cVec2& p, const cVec2& q, float radius, float gradRadius, float power, int flags,
                         const cColor& centre, const cColor& bound) {
    // Ends are sorted per coordinate, so the start flags belong to the end with the smaller x or
    // y, however the caller ordered p and q.
    cVec2 F(std::fmin(p.x, q.x), std::fmin(p.y, q.y)), T(std::fmax(p.x, q.x), std::fmax(p.y, q.y));
    // A dot has no direction of its own; the small step along x gives it one, which selects the
    // horizontal variant.
    if (F.x == T.x && F.y == T.y) T.x += 0.001f;
    cVec2 D(T.x - F.x, T.y - F.y);
    const float len = std::sqrt(D.x * D.x + D.y * D.y);
    if (len > 0) D = cVec2(D.x / len, D.y / len);
    // N points to the plus side: towards smaller y for a horizontal segment, towards larger x for
    // a vertical one.
    const cVec2 N(D.y, -D.x);
    const bool noMinus = (flags & (SegNoMinusSide | SegNoMinusSideHalf)) != 0;
    const bool noPlus = (flags & (SegNoPlusSide | SegNoPlusSideHalf)) != 0;
    // A missing side, full or half, gets offset zero, so the quad stops on the segment's axis
    // there.
    const cVec2 A = noMinus ? cVec2(0, 0) : cVec2(-radius * N.x, -radius * N.y);
    const cVec2 B = noPlus ? cVec2(0, 0) : cVec2(radius * N.x, radius * N.y);
    // Both ends reach out by radius to leave room for the caps, even clipped ones, since the
    // scissor box does the cutting.
    const cVec2 Fo(F.x - radius * D.x, F.y - radius * D.y), To(T.x + radius * D.x, T.y + radius * D.y);
    const cVec2 Q0(Fo.x + A.x, Fo.y + A.y), Q1(Fo.x + B.x, Fo.y + B.y), Q2(To.x + B.x, To.y + B.y),
        Q3(To.x + A.x, To.y + A.y);
    const PosVertex quad[4] = {{Q0.x, Q0.y, 0}, {Q1.x, Q1.y, 0}, {Q2.x, Q2.y, 0}, {Q3.x, Q3.y, 0}};
    static const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    const int variant = (std::fabs(D.x - 1) <= 0.001f && std::fabs(D.y) <= 0.001f) ? 0 : 1;

    cBounds2 box(F.x - radius, F.y - radius, T.x + radius, T.y + radius);
    const bool clipStart = (flags & (SegClipStart | SegFlatStart)) != 0;
    const bool clipEnd = (flags & (SegClipEnd | SegFlatEnd)) != 0;
    if (variant == 1) {
        if (clipStart) box.y0 = F.y;
        if (clipEnd) box.y1 = T.y;
    } else {
        if (clipStart) box.x0 = F.x;
        if (clipEnd) box.x1 = T.x;
    }
    // The quad goes through the world matrix but a scissor rectangle doesn't, so the box is
    // transformed here. Rounding then puts it on whole pixels: 10.4 becomes 10, 10.5 becomes 11.
    const cVec2 c0 = ThroughWorld(box.x0, box.y0), c1 = ThroughWorld(box.x1, box.y1);
    // A turning world matrix may swap the corners.
    box = cBounds2(std::floor(std::fmin(c0.x, c1.x) + 0.5f), std::floor(std::fmin(c0.y, c1.y) + 0.5f),
                   std::floor(std::fmax(c0.x, c1.x) + 0.5f), std::floor(std::fmax(c0.y, c1.y) + 0.5f));
    const cBounds2& scissor = cRender::GetScissorRect();
    // An empty current rectangle such as kNoClipRect means no clipping; intersecting with it would
    // leave nothing to draw.
    if (!scissor.IsEmpty()) {
        box = cBounds2::Intersect(box, scissor);
        if (box.IsEmpty()) return;
    }

    States();
    const Variant& v = GetVariant(variant);
    cRender::SetShader(v.shader);
    SetColour4(v.centreColour, centre);
    SetColour4(v.boundColour, bound);
    cRender::SetConstantFloat2(v.segFrom, &F);
    cRender::SetConstantFloat2(v.segTo, &T);
    cRender::SetConstantFloat(v.segRadius, radius);
    cRender::SetConstantFloat(v.gradRadius, gradRadius);
    cRender::SetConstantFloat(v.power, power);
    cRender::SetConstantFloat(v.caveFrom, (flags & SegConcaveStart) ? 1.0f : 0.0f);
    cRender::SetConstantFloat(v.caveTo, (flags & SegConcaveEnd) ? 1.0f : 0.0f);
    cRender::SetConstantFloat(v.flatFrom, (flags & SegFlatStart) ? 1.0f : 0.0f);
    cRender::SetConstantFloat(v.flatTo, (flags & SegFlatEnd) ? 1.0f : 0.0f);
    // The shader gets the outer edge of the side that remains: Q0 to Q3 on the minus side if the
    // plus side is missing, otherwise Q1 to Q2.
    const bool plusHalf = (flags & (SegNoPlusSide | SegNoPlusSideHalf)) != 0;
    cRender::SetConstantFloat2(v.halfFrom, plusHalf ? &Q0 : &Q1);
    cRender::SetConstantFloat2(v.halfTo, plusHalf ? &Q3 : &Q2);
    cRender::SetConstantFloat(v.halfFlat, (flags & (SegNoPlusSideHalf | SegNoMinusSideHalf)) ? 1.0f : 0.0f);
    cRender::PushScissorRect();
    cRender::SetScissorRect(box);
    cRender::DrawIndexed(PrimTriangles, quad, 4, idx, 6, 4);
    cRender::PopScissorRect();
}

void DrawGradientDot(const cVec2& p, float radius, float gradRadius, float power, const cColor& centre,
                     const cColor& bound) {
    DrawGradientSegment(p, p, radius, gradRadius, power, 0, centre, bound);
}

// Draws four bands around an inner rectangle inset by a, then fills that rectangle. With r from
// (0,0) to (100,40) and a 10, the inner part runs from (10,10) to (90,30). The radius should be at
// most half the shorter side, or the inner edges cross.
void DrawGradientRoundRect(const cBounds2& r, float a, float g, float power, const cColor& centre,
                           const cColor& bound) {
    if (g == 0) g = a;
    const cBounds2 I(r.x0 + a, r.y0 + a, r.x1 - a, r.y1 - a);
    // The bands along y1 and y0 keep their rounded ends, which form the four corners. 0x040 and
    // 0x100 drop the side facing the inner rectangle.
    DrawGradientSegment({I.x0, I.y1}, {I.x1, I.y1}, a, g, power, 0x040, centre, bound);
    DrawGradientSegment({I.x0, I.y0}, {I.x1, I.y0}, a, g, power, 0x100, centre, bound);
    // 0x052 and 0x112 also clip both ends, so the side bands stop where the corners begin and
    // don't cover them twice.
    DrawGradientSegment({I.x0, I.y0}, {I.x0, I.y1}, a, g, power, 0x052, centre, bound);
    DrawGradientSegment({I.x1, I.y0}, {I.x1, I.y1}, a, g, power, 0x112, centre, bound);
    FillRect(I, centre);
}

// Fits one segment along the longer side of r; a square counts as wide. From (0,0) to (100,20)
// without flags, rad is 10 and the segment runs from (10,10) to (90,10). With SegNoPlusSide rad is
// 20 and the segment runs from (20,0) to (80,0), shading y 0 to 20.
void DrawGradientCapsule(const cBounds2& r, float g, float power, int flags, const cColor& centre,
                         const cColor& bound) {
    const float h = r.y1 - r.y0, w = r.x1 - r.x0;
    const bool tall = h > w;
    const float s = std::fmin(w, h) / 2;
    const bool oneSide = (flags & 0x3C0) != 0;
    const float rad = oneSide ? 2 * s : s;
    const float sx = tall ? s : rad, sy = tall ? rad : s;
    cVec2 start(r.x0 + sx, r.y0 + sy), end(r.x1 - sx, r.y1 - sy);
    const float midX = (r.x0 + r.x1) / 2, midY = (r.y0 + r.y1) / 2;
    // A concave end puts the end point rad outside the rectangle, a clipped or flat one exactly on
    // its edge. Concave wins if both are set.
    if (flags & SegConcaveStart)
        start = tall ? cVec2(midX, r.y0 - rad) : cVec2(r.x0 - rad, midY);
    else if (flags & (SegClipStart | SegFlatStart))
        start = tall ? cVec2(midX, r.y0) : cVec2(r.x0, midY);
    if (flags & SegConcaveEnd)
        end = tall ? cVec2(midX, r.y1 + rad) : cVec2(r.x1 + rad, midY);
    else if (flags & (SegClipEnd | SegFlatEnd))
        end = tall ? cVec2(midX, r.y1) : cVec2(r.x1, midY);
    // Moves the axis from the middle to the edge on the missing side, so that the remaining side,
    // with its doubled radius, fills the rectangle.
    if (flags & (SegNoPlusSide | SegNoPlusSideHalf)) {
        if (tall) start.x += s, end.x += s;
        else start.y -= s, end.y -= s;
    } else if (flags & (SegNoMinusSide | SegNoMinusSideHalf)) {
        if (tall) start.x -= s, end.x -= s;
        else start.y += s, end.y += s;
    }
    if (g == 0) g = rad;
    DrawGradientSegment(start, end, rad, g, power, flags, centre, bound);
}

// Two segments meet at (x0, y1): a horizontal one ending there and a vertical one starting there.
// The geometry reaches e beyond the rectangle past x0 and past y1, and the triangles alone bound
// it, as no scissor box is set.
void DrawGradientCorner(const cBounds2& r, float g, float power, const cColor& centre, const cColor& bound) {
    const float e = std::fmin(r.y1 - r.y0, r.x1 - r.x0);
    const float x0 = r.x0, y1 = r.y1;
    const PosVertex v[8] = {{x0 - e, y1, 0},     {x0 - e, y1 - e, 0}, {x0, y1, 0},     {x0, y1 - e, 0},
                            {x0 + e, y1 - e, 0}, {x0 + e, y1, 0},     {x0, y1 + e, 0}, {x0 + e, y1 + e, 0}};
    // Pass 0 covers the square left of x0 and half of the square inside the corner; pass 1 covers
    // the other half and the square beyond y1. They share the edge from vertex 2 to 4, so no area
    // is shaded twice.
    static const uint32_t pass0[9] = {0, 1, 2, 2, 1, 3, 2, 3, 4};
    static const uint32_t pass1[9] = {2, 4, 5, 6, 2, 7, 7, 2, 5};
    States();
    const cVec2 zero(0, 0);
    for (int pass = 0; pass < 2; ++pass) {
        const Variant& k = GetVariant(pass);
        cRender::SetShader(k.shader);
        SetColour4(k.centreColour, centre);
        SetColour4(k.boundColour, bound);
        cRender::SetConstantFloat(k.segRadius, e);
        cRender::SetConstantFloat(k.gradRadius, g);
        cRender::SetConstantFloat(k.power, power);
        // Cleared explicitly because DrawGradientSegment uses the same two variants and may have
        // left other values in them.
        cRender::SetConstantFloat(k.flatFrom, 0);
        cRender::SetConstantFloat(k.flatTo, 0);
        cRender::SetConstantFloat2(k.halfFrom, &zero);
        cRender::SetConstantFloat2(k.halfTo, &zero);
        cRender::SetConstantFloat(k.halfFlat, 0);
        const cVec2 from = pass == 0 ? cVec2(v[0].x, v[0].y) : cVec2(v[2].x, v[2].y);
        const cVec2 to = pass == 0 ? cVec2(v[2].x, v[2].y) : cVec2(v[6].x, v[6].y);
        cRender::SetConstantFloat2(k.segFrom, &from);
        cRender::SetConstantFloat2(k.segTo, &to);
        cRender::SetConstantFloat(k.caveFrom, pass == 0 ? 1.0f : 0.0f);
        cRender::SetConstantFloat(k.caveTo, pass == 0 ? 0.0f : 1.0f);
        cRender::DrawIndexed(PrimTriangles, v, 8, pass == 0 ? pass0 : pass1, 9, 4);
    }
}

}  // namespace comms
