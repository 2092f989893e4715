/*
 * Turns control points into cubic Bezier segments, then measures and searches them. Build makes
 * one segment per pair of consecutive points; Finish then adds running arc lengths, enclosing
 * spheres and bounds, which are not set before it runs. Lookups by parameter need only the end
 * parameters, while Nearest orders the segments by their spheres and has NearestParam halve them
 * into flat pieces. The 3D and 2D classes share the templates.
 */
#include "comms/core/curve.h"

#include <cmath>
#include <type_traits>

namespace comms {

namespace {

// Overloads that let the templates serve both dimensions: BuildSegments takes its vector type from
// PosOf, and 2D points enter boxes and spheres with z = 0.
cVec3 PosOf(const CurvePoint& p) { return {p.x, p.y, p.z}; }
cVec2 PosOf(const CurvePoint2& p) { return {p.x, p.y}; }
cVec3 To3(const cVec3& v) { return v; }
cVec3 To3(const cVec2& v) { return {v.x, v.y, 0}; }
void SetSphere(CubicBezier& s, const cVec3& c, float r) { s.sphereCentre = c, s.sphereRadius = r; }
void SetSphere(CubicBezier2& s, const cVec3& c, float r) { s.circleCentre = c, s.circleRadius = r; }

template <class V>
V Normalized(V v) {
    v.Normalize();
    return v;
}

// Neighbour index of the build: wraps round a closed curve, clamps an open one.
int Wrap(int k, int n, bool closed) {
    // A closed curve repeats its first point as its last, so both ends skip that copy. With n = 5,
    // the point before 0 is 3 and the one after 4 is 1.
    if (k < 0) return closed ? n - 2 : 0;
    if (k >= n) return closed ? 1 : n - 1;
    return k;
}

template <class Seg, class Point>
void BuildSegments(cList<Seg>& segments, float weight, const Point* P, int n, bool closed) {
    using V = decltype(PosOf(P[0]));
    segments.Free();
    if (n < 2 || !P) return;
    segments.GrowIfNeeded(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        int prev = i - 1, next2 = i + 2;
        bool startEnd = i == 0 && !closed;
        bool endEnd = i + 1 == n - 1 && !closed;
        const Point& pb = P[i];
        const Point& pc = P[i + 1];
        // A corner hides the neighbour beyond it: the segment is shaped as if the curve began or
        // ended there, so the two sides can have different tangents.
        if (pb.corner) prev = i, startEnd = true;
        if (pc.corner) next2 = i + 1, endEnd = true;
        int ia = Wrap(prev, n, closed), id = Wrap(next2, n, closed);
        V A = PosOf(P[ia]), B = PosOf(pb), C = PosOf(pc), D = PosOf(P[id]);
        V tB = (C - A) * 0.5f, tC = (D - B) * 0.5f;
        if (startEnd) {
            // With no earlier neighbour, the tangent leans away from D. w is the part of C - G at
            // right angles to the chord: B (0,0), C (1,0), D (2,1) give w = (0,-1/3) and tB =
            // (1,-1/3). Where D is C itself, the tangent is the chord.
            V G = (B + C + D) * 0.33333334f;
            V u = Normalized(C - B);
            V w = (C - G) - u * (C - G).Dot(u);
            tB = pc.averaged ? C - B : (C + w) - B;
        }
        if (endEnd) {
            V G = (A + B + C) * 0.33333334f;
            V u = Normalized(C - B);
            V w = (B - G) - u * (B - G).Dot(u);
            tC = pb.averaged ? C - B : (C - w) - B;
        }
        V b = B, c = C;
        // With weight 3, a point at 10 between neighbours at 0 moves to 30 / 5 = 6. Unless the
        // point is a corner, the segment before it computes the same position for its c, so the
        // two meet.
        if (pb.averaged) b = (B * weight + A + C) / (weight + 2);
        if (pc.averaged) c = (C * weight + D + B) / (weight + 2);
        Seg s;
        s.p0 = b;
        // A Bezier's derivative at its end is three times the step to the next control point,
        // hence the division.
        s.p1 = b + tB / 3.0f;
        s.p2 = c - tC / 3.0f;
        s.p3 = c;
        // Only the end is stored: a start is the previous segment's param, or 0, so the first
        // point's param goes unused.
        s.param = pc.param;
        segments.Add(s);
    }
}

template <class Seg>
void FinishSegments(cList<Seg>& segments, cBounds& bounds) {
    if (segments.count == 0) return;
    bounds.SetEmpty();
    float sum = 0;
    for (Seg& s : segments) {
        // Sums chords at steps of 0.01 in t, so a curved segment comes out slightly short.
        sum += s.ArcLength(0, 1, 0.01f);
        s.length = sum;
        cVec3 pts[4] = {To3(s.p0), To3(s.p1), To3(s.p2), To3(s.p3)};
        // A Bezier curve stays within the hull of its control points, so a box or sphere around
        // them holds the curve too; Nearest relies on that.
        cBounds box = cBounds::FromPoints(pts, 4);
        cVec3 centre = box.GetCenter();
        float r = 0;
        for (const cVec3& p : pts) r = std::fmax(r, p.Distance(centre));
        SetSphere(s, centre, r);
        bounds.Union(box);
    }
}

template <class Seg>
CurvePos LocateIn(const cList<Seg>& segments, float x) {
    if (segments.count == 0) return {0, 0};
    float start = 0;
    for (int i = 0; i < segments.count; ++i) {
        float end = segments[i].param;
        // A joint belongs to the segment before it. With end parameters 2 and 6, x = 2 gives
        // segment 0 at t = 1, and x = 3 gives segment 1 at t = 0.25.
        if (end >= x) {
            float span = end - start;
            // A segment of no parameter length (two keys at one parameter)
            // is taken at its end rather than divided by zero.
            float t = span > 0 ? (x - start) / span : 1.0f;
            if (t < 0) t = 0;
            if (t > 1) t = 1;
            return {i, t};
        }
        start = end;
    }
    // Beyond the end (or a parameter that is no number): the end of the curve.
    return {segments.count - 1, 1.0f};
}

template <class Seg>
float StartOf(const cList<Seg>& segments, int i) {
    return i > 0 ? segments[i - 1].param : 0.0f;
}

template <class Seg>
bool ValidSegment(const cList<Seg>& segments, const CurvePos& pos) {
    return pos.segment >= 0 && pos.segment < segments.count;
}

template <class Seg>
float ParamIn(const cList<Seg>& segments, const CurvePos& pos) {
    if (!ValidSegment(segments, pos)) return 0;
    float start = StartOf(segments, pos.segment);
    return start + (segments[pos.segment].param - start) * pos.t;
}

template <class Seg>
auto TangentIn(const cList<Seg>& segments, const CurvePos& pos) {
    using V = std::decay_t<decltype(segments[0].p0)>;
    if (!ValidSegment(segments, pos)) return V::Zero;
    const Seg& s = segments[pos.segment];
    // Converts the derivative from per unit of t to per unit of curve parameter.
    return s.Derivative(pos.t) / (s.param - StartOf(segments, pos.segment));
}

// Closest point on the segment a-b: parameter clamped to 0 .. 1; a segment
// shorter than 0.001 gives a and 0.
float ClosestOnSegment(const cVec3& a, const cVec3& b, const cVec3& p, cVec3& out) {
    cVec3 d = b - a;
    float len = d.Length();
    // Negated so that a length that is no number also ends here.
    if (!(len >= 0.001f)) {
        out = a;
        return 0;
    }
    cVec3 dir = d * (1.0f / len);
    float v = (p - a).Dot(dir) / len;
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    out = a + d * v;
    return v;
}

float BoxDistanceSq(const cVec3 p[4], const cVec3& point) { return cBounds::FromPoints(p, 4).DistanceSq(point); }

}  // namespace

float CubicBezier::NearestParam(const cVec3& point, float tolerance, float* distSq) const {
    // p0 lies on the curve, so its distance is a true upper bound to discard pieces against.
    float best = point.DistanceSq(p0);
    float bestT = 0;
    if (!(best == best)) {  // a point that is no number has no nearest point
        if (distSq) *distSq = best;
        return 0;
    }
    cList<BezierPiece> stack;
    // Widths halve from 1 to below 1e-7 in 24 splits, each adding one piece net, so the stack
    // holds at most 25.
    stack.SetCapacity(64);
    BezierPiece whole{{p0, p1, p2, p3}, 0, 1};
    stack.Add(whole);
    while (stack.count > 0) {
        BezierPiece piece = stack[stack.count - 1];
        if (BoxDistanceSq(piece.p, point) >= best) {
            --stack.count;
            continue;
        }
        // Pieces below float resolution of t count as flat, so the search ends.
        if (curve_detail::Flatness(piece.p) > tolerance && piece.t1 - piece.t0 > 1e-7f) {
            --stack.count;
            BezierPiece a, b;
            curve_detail::Split(piece.p, a.p, b.p, 0.5f);
            float mid = (piece.t0 + piece.t1) * 0.5f;
            a.t0 = piece.t0, a.t1 = mid;
            b.t0 = mid, b.t1 = piece.t1;
            // The half with the nearer outer end goes on top (the p3 side on a tie).
            if (point.DistanceSq(piece.p[0]) < point.DistanceSq(piece.p[3])) {
                stack.Add(b);
                stack.Add(a);
            } else {
                stack.Add(a);
                stack.Add(b);
            }
            continue;
        }
        cVec3 q;
        // The chord stands in for a flat piece, and v maps linearly to t: 0.5 on the piece 0.25 ..
        // 0.5 gives 0.375.
        float v = ClosestOnSegment(piece.p[0], piece.p[3], point, q);
        float d = point.DistanceSq(q);
        if (d < best) {
            best = d;
            bestT = piece.t0 + (piece.t1 - piece.t0) * v;
        }
        --stack.count;
    }
    if (distSq) *distSq = best;
    return bestT;
}

// weight is read only here, so changing it takes effect at the next Build.
void CurveSpline::Build(const CurvePoint* points, int count, bool isClosed, bool finish) {
    closed = isClosed ? 1 : 0;
    BuildSegments(segments, weight, points, count, isClosed);
    if (finish) Finish();
}

void CurveSpline::Finish() { FinishSegments(segments, bounds); }
CurvePos CurveSpline::Locate(float x) const { return LocateIn(segments, x); }
float CurveSpline::ParamAt(const CurvePos& pos) const { return ParamIn(segments, pos); }
cVec3 CurveSpline::TangentAt(const CurvePos& pos) const { return TangentIn(segments, pos); }

cVec3 CurveSpline::PointAt(float x) const {
    if (segments.count == 0) return cVec3(0, 0, 0);
    const CurvePos pos = Locate(x);
    const int i = pos.segment < 0 ? 0 : (pos.segment >= segments.count ? segments.count - 1 : pos.segment);
    return segments[i].Eval(pos.t);
}

void CurveSpline::SegmentRange(int i, float* start, float* end) const {
    if (i < 0 || i >= segments.count) {
        if (start) *start = 0;
        if (end) *end = 0;
        return;
    }
    if (start) *start = i == 0 ? 0 : segments[i - 1].param;
    if (end) *end = segments[i].param;
}

CurvePos CurveSpline::Nearest(const cVec3& point, float tolerance) const {
    CurvePos result{0, 0};
    const int n = segments.count;
    if (n == 0) return result;
    // A segment lies no nearer than its bounding sphere: the squared distance
    // to the sphere (0 inside) bounds it from below, so the segments are
    // searched by that bound, nearest first, until a bound reaches the best
    // distance found.
    struct Bound {
        int segment;
        float key;
    };
    cList<Bound> order;
    order.SetCapacity(n);
    for (int k = 0; k < n; ++k) {
        const CubicBezier& s = segments[k];
        const float gap = std::fmax(0.0f, point.Distance(s.sphereCentre) - s.sphereRadius);
        order.Add(Bound{k, gap * gap});
    }
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i) {
            const Bound moving = order[i];
            int j = i;
            for (; j >= gap && moving.key < order[j - gap].key; j -= gap) order[j] = order[j - gap];
            order[j] = moving;
        }
    float best = 3.4028235e38f;
    for (const Bound& b : order) {
        // Keys ascend, so no later segment can be nearer. With keys 0, 4 and 25 and a first result
        // of 3, only one segment is searched.
        if (b.key >= best) break;
        float d;
        const float t = segments[b.segment].NearestParam(point, tolerance, &d);
        // For a point that is no number this comparison fails each time, leaving segment 0 and t
        // 0.
        if (d < best) {
            best = d;
            result = {b.segment, t};
        }
    }
    return result;
}

void CurveSpline2::Build(const CurvePoint2* points, int count, bool isClosed, bool finish) {
    closed = isClosed ? 1 : 0;
    BuildSegments(segments, weight, points, count, isClosed);
    if (finish) Finish();
}

// Can follow a Build without finish; it restarts the length sum and bounds, so repeating it adds
// nothing twice.
void CurveSpline2::Finish() { FinishSegments(segments, bounds); }
CurvePos CurveSpline2::Locate(float x) const { return LocateIn(segments, x); }
float CurveSpline2::ParamAt(const CurvePos& pos) const { return ParamIn(segments, pos); }
cVec2 CurveSpline2::TangentAt(const CurvePos& pos) const { return TangentIn(segments, pos); }

}  // namespace comms
