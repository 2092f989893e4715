/*
 * Turns one loop of corners into triangle corner indices, choosing a path by corner count: three
 * are emitted directly, four are split along one diagonal, and larger loops go through ear
 * clipping and edge flips. The angle work reads points2D, and the sign of a turn depends on
 * counterClockwise, so both must be set before an angle is asked for. ClipEars uses up ring while
 * appending to triangles, and FlipDiagonals then rewrites those triangles in place. Coinciding
 * corners give NaN through division by a zero length, and the ear comparisons are written so that
 * a NaN corner is passed over.
 */
#include "scene/mesh/triangulate.h"

#include <cmath>

#include "retopo/uv/segments2d.h"

namespace app {

namespace {

const float kPi = 3.14159265358979323846f;

struct V3 {
    float x, y, z;
};
inline V3 Sub(const Point3f& a, const Point3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector gives 0/0 in each component. Project passes such NaNs on into points2D, where no
// corner then qualifies as an ear.
inline V3 Normalised(const V3& v) {
    float len = std::sqrt(Dot(v, v));
    return {v.x / len, v.y / len, v.z / len};
}
inline float Length(const V3& v) { return std::sqrt(Dot(v, v)); }

}  // namespace

namespace {
// Positive when p is to the right of x->y with the y axis pointing up: x (0, 0), y (0, 1), p (1,
// 0) gives 1. A point on the line gives 0 and fails.
inline bool RightOf(const Point2f& x, const Point2f& y, const Point2f& p) {
    float s = (p.x - x.x) * (y.y - x.y) + (p.y - x.y) * -(y.x - x.x);
    return s > 0.0f;
}
}  // namespace

// The corners must run clockwise: in a counterclockwise triangle no point is to the right of all
// three sides.
bool PointInTriangle2D(const Point2f& a, const Point2f& b, const Point2f& c, const Point2f& p) {
    return RightOf(a, b, p) && RightOf(b, c, p) && RightOf(c, a, p);
}

// Emptying points2D is what makes the next Triangulate project the new corners; a filled list
// would be taken as the projection. The two scratch lists are left alone because they are set up
// again before use.
void TriangulatedPolygon::Clear() {
    points2D.Reset();
    ring.Reset();
    points3D.Reset();
    triangles.Reset();
}

void TriangulatedPolygon::Init() {
    points2D.Reset();
    ring.Reset();
    points3D.Reset();
    triangles.Free();
}

void TriangulatedPolygon::Free() {
    triangles.Free();
    points2D.Free();
    ring.Free();
    points3D.Free();
    edgeMap.Free();
    earCorners.Free();
}

void TriangulatedPolygon::AddPoint(float x, float y, float z) { points3D.Add(Point3f{x, y, z}); }

// Cosine and sine of the turn from a->b to a->c, obtained without atan2. The sign change for
// counterclockwise loops makes the turn from previous to next corner the interior angle in either
// orientation, so a convex corner has a positive cross.
void TriangulatedPolygon::AngleParts(int a, int b, int c, float* dot, float* cross) const {
    const Point2f& pa = points2D[a];
    float ux = points2D[c].x - pa.x, uy = points2D[c].y - pa.y;
    float wx = points2D[b].x - pa.x, wy = points2D[b].y - pa.y;
    float ul = std::sqrt(ux * ux + uy * uy), wl = std::sqrt(wx * wx + wy * wy);
    ux /= ul;
    uy /= ul;
    wx /= wl;
    wy /= wl;
    *dot = wx * ux + wy * uy;
    float cr = wx * uy - wy * ux;
    *cross = counterClockwise ? -cr : cr;
}

namespace {
inline float AngleOf(float dot, float cross) {
    // atan2 answers within -pi..pi, so a reflex corner at -90 degrees becomes 270. An exact zero
    // becomes a full turn and therefore cannot pass for the smallest angle.
    float angle = std::atan2(cross, dot);
    if (angle > 0.0f) return angle;
    return angle + (kPi + kPi);
}
}  // namespace

float TriangulatedPolygon::VertexAngle(int a, int b, int c) const {
    float dot, cross;
    AngleParts(a, b, c, &dot, &cross);
    return AngleOf(dot, cross);
}

// Angles are compared through the sines of their differences where these are
// clearly away from zero; only near ties is atan2 itself consulted, so the
// decisions are those of the angles.
constexpr float kTieMargin = 1e-5f;

// VertexAngle(u, b, a) + VertexAngle(v, a, b) > pi. For two angles in (0, pi)
// the sum is above pi exactly when the sine of the sum is negative.
bool TriangulatedPolygon::OppositeAnglesExceedPi(int u, int v, int a, int b) const {
    float d1, c1, d2, c2;
    AngleParts(u, b, a, &d1, &c1);
    AngleParts(v, a, b, &d2, &c2);
    // With both angles below pi the sine decides: 100 + 100 degrees gives about -0.34 and true, 60
    // + 60 gives about 0.87 and false. With a reflex angle the sign rule does not hold, so the
    // angles themselves are added.
    if (c1 > 0.0f && c2 > 0.0f) {
        const float sine = d1 * c2 + c1 * d2;
        if (sine > kTieMargin) return false;
        if (sine < -kTieMargin) return true;
    }
    return AngleOf(d1, c1) + AngleOf(d2, c2) > kPi;
}

void TriangulatedPolygon::SetEarCorner(int p) {
    const int m = ring.count;
    EarCorner& e = earCorners[p];
    AngleParts(ring[p], ring[p == 0 ? m - 1 : p - 1], ring[p + 1 == m ? 0 : p + 1], &e.dot, &e.cross);
    // Drops an angle cached for the former neighbours. AngleOf returns values above zero, so -1
    // cannot be mistaken for a result.
    e.angle = -1.0f;
}

float TriangulatedPolygon::EarCornerAngle(int p) {
    EarCorner& e = earCorners[p];
    if (e.angle < 0.0f) e.angle = AngleOf(e.dot, e.cross);
    return e.angle;
}

void TriangulatedPolygon::Project() {
    const int n = points3D.count;
    V3 normal{0, 0, 0};
    Point3f centre{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const Point3f& p = points3D[i];
        // Previous cross next, summed, points to the side from which a convex loop runs clockwise.
        // With v = normal x u the projection keeps that view, giving PointInTriangle2D the order
        // it needs.
        V3 c = Cross(Sub(points3D[i == 0 ? n - 1 : i - 1], p), Sub(points3D[i + 1 == n ? 0 : i + 1], p));
        normal.x += c.x;
        normal.y += c.y;
        normal.z += c.z;
        centre.x += p.x;
        centre.y += p.y;
        centre.z += p.z;
    }
    centre.x /= n;
    centre.y /= n;
    centre.z /= n;
    normal = Normalised(normal);
    V3 u = Cross(normal, V3{1, 0, 0});
    // The squared length is 1 - normal.x squared, so below 0.1 the normal is within about 18
    // degrees of the x axis and the y axis gives a better conditioned u.
    if (Dot(u, u) < 0.1f) u = Cross(normal, V3{0, 1, 0});
    u = Normalised(u);
    V3 v = Normalised(Cross(normal, u));
    points2D.GrowIfNeeded(n);
    for (int i = 0; i < n; ++i) {
        const Point3f& p = points3D[i];
        V3 d = Sub(p, centre);
        // Only the first coordinate is taken from the centre. The second carries a constant
        // offset, which shifts the whole loop without changing angles or orientation.
        points2D.Add(Point2f{Dot(d, u), Dot(V3{p.x, p.y, p.z}, v)});
    }
}

void TriangulatedPolygon::Triangulate(bool preferShortDiagonal) {
    if (points2D.count == 0 && points3D.count == 0) return;
    triangles.Reset();
    auto emit = [this](int a, int b, int c) {
        triangles.Add(a);
        triangles.Add(b);
        triangles.Add(c);
    };
    if (points2D.count == 3 || points3D.count == 3) {
        emit(0, 1, 2);
        return;
    }
    if (points3D.count == 4 && preferShortDiagonal) {
        float d02 = Length(Sub(points3D[2], points3D[0]));
        float d13 = Length(Sub(points3D[3], points3D[1]));
        // Diagonal 1-3 must be shorter by a clear margin: lengths 10 and 9 give 1/19 = 0.053 and
        // select it, while 10 and 9.9 give 0.005 and stay with 0-2.
        if (d13 <= d02 && !(std::fabs(d02 - d13) / (d13 + d02) < 0.01f)) {
            emit(0, 1, 3);
            emit(3, 1, 2);
        } else {
            emit(0, 1, 2);
            emit(0, 2, 3);
        }
        return;
    }
    // Project appends, so it may run only on an empty list.
    if (points2D.count == 0) Project();

    const int n = points2D.count;
    ring.Reset();
    float sum = 0.0f;
    for (int s = 0; s < n; ++s) {
        ring.Add(s);
        const Point2f& p = points2D[s];
        const Point2f& q = points2D[s + 1 == n ? 0 : s + 1];
        // The terms add up to twice the signed area, positive for clockwise loops. The square
        // (0,0), (1,0), (1,1), (0,1) gives -2 and counts as counterclockwise.
        sum += (q.x - p.x) * (q.y + p.y);
    }
    counterClockwise = sum < 0.0f;

    if (n == 4) {
        // a1 adds the interior angles at corners 0 and 2, a2 those at 1 and 3.
        float a1 = VertexAngle(0, 3, 1) + VertexAngle(2, 1, 3);
        float a2 = VertexAngle(1, 0, 2) + VertexAngle(3, 2, 0);
        // Collinear or non-finite corners give no angles and no triangles,
        // but a corner that repeats the next one (the pole quads of a UV
        // sphere) leaves the triangle of the other three.
        if (std::isnan(a1) || std::isnan(a2)) {
            for (int s = 0; s < 4; ++s) {
                const Point2f& p = points2D[s];
                const Point2f& q = points2D[(s + 1) % 4];
                if (p.x != q.x || p.y != q.y) continue;
                const int b = (s + 2) % 4, c = (s + 3) % 4;
                const Point2f& B = points2D[b];
                const Point2f& C = points2D[c];
                const float area = (B.x - p.x) * (C.y - p.y) - (B.y - p.y) * (C.x - p.x);
                if (std::isfinite(area) && area != 0.0f) emit(s, b, c);
                return;
            }
            return;
        }
        // The diagonal joins the pair with the larger sum: 240 degrees at 0 and 2 against 120
        // selects 0-2. A reflex corner thus gets the diagonal, which keeps it inside the quad. The
        // factor settles ties, such as rectangles, on 1-3 despite rounding.
        if (a2 * 1.001f >= a1) {
            emit(0, 1, 3);
            emit(1, 2, 3);
        } else {
            emit(0, 1, 2);
            emit(2, 3, 0);
        }
        return;
    }
    ClipEars();
    FlipDiagonals(n);
}

// Each round removes the unblocked corner with the smallest angle. earCorners runs parallel to
// ring, so a removal must be made in both at the same position.
void TriangulatedPolygon::ClipEars() {
    // Angle parts per ring position; removing an ear changes only its two
    // neighbours'.
    earCorners.SetCount(ring.count);
    for (int p = 0; p < ring.count; ++p) SetEarCorner(p);
    while (ring.count > 0) {
        const int m = ring.count;
        if (m == 3) {
            triangles.Add(ring[0]);
            triangles.Add(ring[1]);
            triangles.Add(ring[2]);
            ring.Reset();
            break;
        }
        int best = -1;
        for (int p = 0; p < m; ++p) {
            const EarCorner& e = earCorners[p];
            // Only a positive cross gives an angle in (0, pi); close to pi the
            // angle itself decides.
            if (!(e.cross > 0.0f)) continue;
            if (e.cross <= kTieMargin && !(EarCornerAngle(p) < kPi)) continue;
            if (best >= 0) {
                const EarCorner& b = earCorners[best];
                const float sine = b.cross * e.dot - b.dot * e.cross;  // sin(best angle - this angle)
                // A clearly smaller best stays, and near ties need a strictly smaller angle, so
                // equal corners keep the lower ring position. Deciding this first limits the scan
                // below to corners that would replace the best.
                if (sine < -kTieMargin) continue;
                if (sine <= kTieMargin && !(EarCornerAngle(p) < EarCornerAngle(best))) continue;
            }
            const int cur = ring[p], prev = ring[p == 0 ? m - 1 : p - 1], next = ring[p + 1 == m ? 0 : p + 1];
            const Point2f& pp = points2D[prev];
            const Point2f& pn = points2D[next];
            bool blocked = false;
            for (int q = 0; q < m && !blocked; ++q) {
                const int o = ring[q], t = ring[q + 1 == m ? 0 : q + 1];
                if (o == cur || o == prev || o == next) continue;
                // An edge ending at one of the ear's corners is not tested for crossing, but its
                // start point is still tested for lying inside the ear.
                if (t != cur && t != prev && t != next) {
                    const Point2f& po = points2D[o];
                    const Point2f& pt = points2D[t];
                    if (retopo::SegmentsCross2D(pp.x, pp.y, pn.x, pn.y, po.x, po.y, pt.x, pt.y)) blocked = true;
                }
                if (!blocked && PointInTriangle2D(points2D[cur], pn, pp, points2D[o])) blocked = true;
            }
            if (!blocked) best = p;
        }
        // Without a usable ear the clipping stops and keeps the triangles found so far, so the
        // result can hold fewer than n - 2.
        if (best < 0) {
            ring.Reset();
            break;
        }
        triangles.Add(ring[(best + m - 1) % m]);
        triangles.Add(ring[best]);
        triangles.Add(ring[(best + 1) % m]);
        ring.RemoveRange(best, 1);
        earCorners.RemoveRange(best, 1);
        const int r = m - 1;
        if (r > 3) {
            // The neighbours now sit at best - 1 and best, wrapped: removing position 5 of 6
            // leaves r = 5 and updates positions 4 and 0.
            SetEarCorner((best + r - 1) % r);
            SetEarCorner(best % r);
        }
    }
}

int TriangulatedPolygon::FindEdge(int a, int b) const {
    for (int i = 0; i < edgeMap.count; ++i)
        if (edgeMap[i].a == a && edgeMap[i].b == b) return i;
    return -1;
}

void TriangulatedPolygon::AddTriangleEdges(int start) {
    const int d = triangles[start], e = triangles[start + 1], g = triangles[start + 2];
    // The third value is a position in triangles, not a corner index, so the owning triangle can
    // be found from it.
    edgeMap.Add(Edge{d, e, start + 2});
    edgeMap.Add(Edge{e, g, start});
    edgeMap.Add(Edge{g, d, start + 1});
}

void TriangulatedPolygon::RemoveEdge(int a, int b) {
    int i = FindEdge(a, b);
    if (i >= 0) edgeMap[i].a = edgeMap[i].b = -1;  // a hole; the sweep's indices stay valid
}

void TriangulatedPolygon::FlipDiagonals(int n) {
    edgeMap.Reset();
    for (int t = 0; t + 2 < triangles.count; t += 3) AddTriangleEdges(t);
    // Six sweeps at most, so the result may stop short of a full Delaunay state.
    for (int sweep = 0; sweep < 6; ++sweep) {
        bool flipped = false;
        // Entries entered by a flip wait for the next sweep.
        const int entries = edgeMap.count;
        for (int i = 0; i < entries; ++i) {
            const int a = edgeMap[i].a, b = edgeMap[i].b, k = edgeMap[i].opposite;
            if (a < 0) continue;
            // An edge to the next corner of the outline is a side of the polygon and must stay.
            if (b == (a + 1 == n ? 0 : a + 1)) continue;
            const int reverse = FindEdge(b, a);
            // A reverse entry earlier in this sweep was tested with the same two
            // triangles (a flip of either would have removed both entries).
            if (reverse < 0 || (reverse < i && a != (b + 1 == n ? 0 : b + 1))) continue;
            const int k2 = edgeMap[reverse].opposite;
            const int u = triangles[k], v = triangles[k2];
            if (!OppositeAnglesExceedPi(u, v, a, b)) continue;
            // Rounds a position down to its triangle's start: 7 becomes 6.
            const int c1 = k - k % 3, c2 = k2 - k2 % 3;
            // All six directed edges must go while the triangles still hold their old corners,
            // since the names of the edges are read from there.
            for (int j = 0; j < 3; ++j) {
                RemoveEdge(triangles[c1 + j], triangles[c1 + (j + 1) % 3]);
                RemoveEdge(triangles[c2 + j], triangles[c2 + (j + 1) % 3]);
            }
            // (a, b, u) and (b, a, v) become (a, v, u) and (b, u, v): the shared edge is now u-v
            // and the winding is kept.
            triangles[c1] = a;
            triangles[c1 + 1] = v;
            triangles[c1 + 2] = u;
            triangles[c2] = b;
            triangles[c2 + 1] = u;
            triangles[c2 + 2] = v;
            AddTriangleEdges(c1);
            AddTriangleEdges(c2);
            flipped = true;
        }
        // Close the holes, keeping the order.
        int w = 0;
        for (int i = 0; i < edgeMap.count; ++i)
            if (edgeMap[i].a >= 0) edgeMap[w++] = edgeMap[i];
        edgeMap.count = w;
        if (!flipped) break;
    }
}

}  // namespace app
