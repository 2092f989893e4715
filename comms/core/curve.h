#pragma once
// Piecewise cubic curves through control points, in 3D (CurveSpline) and 2D
// (CurveSpline2). Ordinary points get Catmull-Rom tangents, corner points break
// the tangent, averaged points pull the curve towards their neighbours, and a
// curve may be closed. Each segment keeps its end parameter, a bounding sphere
// and the cumulative arc length.

#include <cstdint>

#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/core/math.h"

namespace comms {

struct CurvePoint {
    float x = 0, y = 0, z = 0;
    float param = 0;  // must not decrease along the points; the first counts as 0
    uint8_t corner = 0;
    uint8_t averaged = 0;
};

struct CurvePoint2 {
    float x = 0, y = 0;
    float param = 0;
    uint8_t corner = 0;
    uint8_t averaged = 0;
};

namespace curve_detail {

template <class V>
V Eval(const V p[4], float u) {
    float s = 1 - u;
    return p[0] * (s * s * s) + p[1] * (3 * u * s * s) + p[2] * (3 * u * u * s) + p[3] * (u * u * u);
}

template <class V>
V Derivative(const V p[4], float u) {
    return p[0] * (-3 + 6 * u - 3 * u * u) + p[1] * (3 - 12 * u + 9 * u * u) + p[2] * (6 * u - 9 * u * u) +
           p[3] * (3 * u * u);
}

template <class V>
float ArcLength(const V p[4], float a, float b, float step) {
    V prev = Eval(p, a);
    // A step that is not positive would never reach b: the chord stands in.
    if (!(step > 0)) return (Eval(p, b) - prev).Length();
    float s = a + step, last = a, sum = 0;
    while (s <= b) {
        V cur = Eval(p, s);
        sum += (cur - prev).Length();
        prev = cur;
        last = s;
        s += step;
    }
    if (last < b) sum += (Eval(p, b) - prev).Length();
    return sum;
}

template <class V>
V Lerp(const V& a, const V& b, float t) {
    return a + (b - a) * t;
}

template <class V>
void Split(const V p[4], V h1[4], V h2[4], float u) {
    V q0 = Lerp(p[0], p[1], u), q1 = Lerp(p[1], p[2], u), q2 = Lerp(p[2], p[3], u);
    V r0 = Lerp(q0, q1, u), r1 = Lerp(q1, q2, u);
    V s = Lerp(r0, r1, u);
    V a[4] = {p[0], q0, r0, s}, b[4] = {s, r1, q2, p[3]};
    for (int i = 0; i < 4; ++i) h1[i] = a[i], h2[i] = b[i];
}

template <class V>
float Flatness(const V p[4]) {
    V a = Lerp(p[0], p[3], 0.33333334f) - p[1];
    V b = Lerp(p[0], p[3], 0.6666667f) - p[2];
    float da = a.Dot(a), db = b.Dot(b);
    return da > db ? da : db;
}

}  // namespace curve_detail

struct CubicBezier {
    cVec3 p0, p1, p2, p3;
    float param;  // curve parameter at the segment's end
    cVec3 sphereCentre;
    float sphereRadius;
    float length;  // arc length from the curve's start to this segment's end

    const cVec3* P() const { return &p0; }
    cVec3 Eval(float u) const { return curve_detail::Eval(P(), u); }
    cVec3 Derivative(float u) const { return curve_detail::Derivative(P(), u); }
    float ArcLength(float a, float b, float step) const { return curve_detail::ArcLength(P(), a, b, step); }
    void Split(CubicBezier& half1, CubicBezier& half2, float u) const {
        curve_detail::Split(P(), &half1.p0, &half2.p0, u);
    }
    float Flatness() const { return curve_detail::Flatness(P()); }
    // Parameter of the point of the segment nearest to point, found by
    // subdividing until pieces are flat within tolerance (a squared distance).
    float NearestParam(const cVec3& point, float tolerance, float* distSq) const;
};
static_assert(sizeof(CubicBezier) == 18 * 4);

struct CubicBezier2 {
    cVec2 p0, p1, p2, p3;
    float param;
    cVec3 circleCentre;  // z = 0
    float circleRadius;
    float length;

    const cVec2* P() const { return &p0; }
    cVec2 Eval(float u) const { return curve_detail::Eval(P(), u); }
    cVec2 Derivative(float u) const { return curve_detail::Derivative(P(), u); }
    float ArcLength(float a, float b, float step) const { return curve_detail::ArcLength(P(), a, b, step); }
    void Split(CubicBezier2& half1, CubicBezier2& half2, float u) const {
        curve_detail::Split(P(), &half1.p0, &half2.p0, u);
    }
    float Flatness() const { return curve_detail::Flatness(P()); }
};
static_assert(sizeof(CubicBezier2) == 14 * 4);

struct CurvePos {
    int32_t segment;
    float t;
};

// Work item of the nearest-point search.
struct BezierPiece {
    cVec3 p[4];
    float t0, t1;
};

class CurveSpline {
public:
    float weight = 3.0f;  // pull of averaged points
    cList<CubicBezier> segments;
    cBounds bounds = cBounds::Empty();
    int32_t closed = 0;

    // count - 1 segments through the points; a closed curve repeats its first
    // point at the end. Fewer than two points leave the curve empty. Without
    // finish the segments get no lengths, spheres or bounds (enough for
    // Locate and evaluation, not for Nearest).
    void Build(const CurvePoint* points, int count, bool closed, bool finish = true);
    void Finish();
    CurvePos Locate(float x) const;
    float ParamAt(const CurvePos& pos) const;
    cVec3 TangentAt(const CurvePos& pos) const;
    CurvePos Nearest(const cVec3& point, float tolerance) const;
    // The point at the curve parameter x (the segment Locate finds).
    cVec3 PointAt(float x) const;
    // The curve parameters at which segment i starts and ends.
    void SegmentRange(int i, float* start, float* end) const;
};

class CurveSpline2 {
public:
    float weight = 3.0f;
    cList<CubicBezier2> segments;
    cBounds bounds = cBounds::Empty();  // z = 0
    int32_t closed = 0;

    void Build(const CurvePoint2* points, int count, bool closed, bool finish = true);
    void Finish();
    CurvePos Locate(float x) const;
    float ParamAt(const CurvePos& pos) const;
    cVec2 TangentAt(const CurvePos& pos) const;
};

}  // namespace comms
