// The three kinds of curve geometry beside the tube: the ribbon swept from
// the pen's cross-section along a stroke curve, the cushion that fills the
// inside of a loop, and the profile mesh bent along the curve and repeated.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/input/input_queries.h"
#include "comms/io/polymesh.h"
#include "paint/pens/pen_shape.h"
#include "ui/options/pen_falloff.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/extensions/curve_build.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/primitives/primitives.h"

namespace voxel {

using comms::cVec3;

namespace {

// Takes its argument by value because Normalize works in place; the caller's vector keeps its
// length.
cVec3 Normalised(cVec3 v) {
    v.Normalize();
    return v;
}

float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// The unit tangent at t, or fallback where t leaves 0..1.
cVec3 TangentOr(const comms::CurveSpline& spline, float t, const cVec3& fallback) {
    // At the curve's ends one neighbour sample falls outside 0..1; handing back the caller's own
    // tangent there makes the comparison one-sided instead of reading past the spline.
    if (t < 0 || t > 1) return fallback;
    return Normalised(CurveTangentAt(spline, t));
}

// The cross-section directions at t: G along the up spline made
// perpendicular to the tangent, H = G x T.
void Frame(SplineCurve& curve, float t, const cVec3& T, cVec3& G, cVec3& H) {
    const cVec3 up = curve.upSpline.Interpolate(t);
    // T must be a unit vector for this projection to remove the whole tangent part of up. An up
    // vector parallel to T leaves nothing to normalise, so G has no direction there.
    G = Normalised(up - T * T.Dot(up));
    H = Normalised(cVec3::Cross(G, T));
}

// One quad per ring vertex between the ring starting at b and the one
// before it.
void JoinRings(comms::PolyMesh& out, int b, int size) {
    // Relies on the previous ring filling exactly the size positions before b, so no other vertex
    // may be added between two rings. The modulo joins the last vertex back to the first.
    for (int i = 0; i < size; ++i) {
        const int j = (i + 1) % size;
        out.AddHeader(4, 0, 0);
        out.AddCorner(b + i);
        out.AddCorner(b + j);
        out.AddCorner(b + j - size);
        out.AddCorner(b + i - size);
    }
}

void AddPolygon(comms::PolyMesh& out, std::initializer_list<int> corners) {
    out.AddHeader(int(corners.size()), 0, 0);
    for (int v : corners) out.AddCorner(v);
}

}  // namespace

void BuildRibbonMesh(SplineCurve& curve, CurveSet& set, const CurveBuildFrame& f, comms::PolyMesh& out) {
    // Set before the early return, so the curve carries this type even when no ribbon is built.
    curve.profileType = 1;
    const float L = f.length;
    const double wanted = f.surfaceMode ? double(L) * f.volInv + 2 : double(f.knots) * 100;
    // Written as a negated comparison so that a NaN length is rejected too, before the conversion
    // to int below.
    if (!(wanted < 1e6)) return;
    const int Ns = std::max(2, int(wanted));
    const int P = set.previewQuality ? 16 : 32;
    const int size = 2 * P;

    // The pen's cross-section, 0..P across.
    std::vector<float> prof(size_t(P + 1));
    // Without a current pen the depth is 1 everywhere and the falloff curve alone shapes the
    // section.
    paint::BasicPenShape* pen = paint::CurrentPen;
    for (int l = 0; l <= P; ++l) {
        const float x = float(l - P / 2) * 2 / float(P);
        prof[size_t(l)] = (pen ? pen->Depth(x, 0, 0) : 1.0f) * ui::PenFalloffCurve(x * x);
    }
    const bool inverted = app::IsCtrlPressed();
    auto across = [&](int k) { return float(k) * 2 / float(P) - 1; };
    // Callers pass s - q and s + q, which leave 0..1 at the ends, hence the clamp.
    auto product = [&](float t) {
        const cVec3 r = curve.radiusSpline.Interpolate(Clamp01(t));
        return r.x * r.y * r.z;
    };

    const float q = 1.0f / float(Ns);
    cVec3 Tprev(0, 0, 0), Aprev, Bprev;
    bool first = true;
    for (int m = 0; m < Ns; ++m) {
        const float s = std::min(1.0f, float(m) / float(Ns - 1));
        const cVec3 C = curve.spline.PointAt(s);
        const cVec3 T = Normalised(CurveTangentAt(curve.spline, s));
        const cVec3 Tf = TangentOr(curve.spline, s + q, T), Tb = TangentOr(curve.spline, s - q, T);
        const cVec3 R = curve.radiusSpline.Interpolate(s);
        const float meanR = (R.y + R.z) / 2;
        const float pb = curve.ProfileFactor(s - q, meanR, L), pf = curve.ProfileFactor(s + q, meanR, L);
        const float Pb = pb * product(s - q), Pf = pf * product(s + q);
        const bool end = m == 0 || m == Ns - 1;
        // Outside surface mode a straight, even stretch gets no rings; one is placed where the
        // tangent turns, where radius or profile changes, and at the first and last two samples.
        // Tprev belongs to the last ring kept, not the last sample, so a slow bend adds up until
        // it passes about 2.6 degrees (cosine 0.999). The zero tests on Pf and pf must precede
        // their divisions.
        const bool ring = f.surfaceMode || Tf.Dot(Tb) < 0.99f || T.Dot(Tprev) < 0.999f || Pf == 0 ||
                          std::fabs(1 - Pb / Pf) > 0.1f || pf == 0 || std::fabs(1 - pb / pf) > 0.01f || end ||
                          m == 1 || m == Ns - 2;
        if (!ring) continue;
        cVec3 G, H;
        Frame(curve, s, T, G, H);
        G = G * R.z;
        H = H * R.y;
        const float g = G.Length();
        // Dividing by G's length makes the offset G * lift a fifth of H's length, whatever G's own
        // size. It is taken before the profile factor p is applied, since p scales both alike and
        // a p of 0 would leave 0 / 0.
        const float lift = g > 0 ? 0.2f * H.Length() / g : 0;
        const float p = curve.ProfileFactor(s, meanR, L);
        G = G * p, H = H * p;
        if (f.surfaceMode && !first) {
            // In surface mode both edges must advance along the curve.
            const cVec3 A = C - G, B = C + G;
            // On the inside of a tight bend an edge can run backwards and fold the surface. Such a
            // sample is dropped and Aprev and Bprev stay put, so the next one is measured against
            // the last ring kept.
            if (!((A - Aprev).Dot(T) > 0 && (B - Bprev).Dot(T) > 0)) continue;
        }
        Tprev = T;
        Aprev = C - G, Bprev = C + G;
        const int b = out.positions.count;
        for (int i = 0; i < size; ++i) {
            // The ring runs out on the +G side and back on the -G side. With lift 0.2 and no Ctrl,
            // depth 1 gives 1 in front and -1.2 behind, while depth 0 gives -0.2 on both, so the
            // two sides meet where the pen's depth fades out. Ctrl swaps the two formulas, which
            // puts that meeting line at +0.2.
            if (i < P) {
                const float d = prof[size_t(i)];
                const float k = inverted ? d + lift : d - lift * std::pow(1 - d, 4.0f);
                out.positions.Add(C + G * k + H * across(i));
            } else {
                const int j = size - 1 - i;
                const float d = prof[size_t(j)];
                const float k = inverted ? d - lift * std::pow(1 - d, 4.0f) : d + lift;
                out.positions.Add(C + H * across(j) - G * k);
            }
        }
        if (!first) JoinRings(out, b, size);
        first = false;
    }
}

// Expects an empty mesh, because the faces use absolute indices: 0 and 1 are the upper and lower
// centre, then each ring stores upper and lower vertices in pairs. The caller must go on with the
// returned pointer, which may differ from out. Fewer than three knots leave the mesh untouched.
comms::PolyMesh* BuildCushionMesh(SplineCurve& curve, CurveSet& set, const CurveBuildFrame& f, comms::PolyMesh* out) {
    const int n = curve.Knots.Count();
    if (n < 3) return out;
    cVec3 c(0, 0, 0);
    float h = 0;
    for (const CurveKnot& k : curve.Knots) {
        const float* p = set.points[k.Point()].position;
        c += cVec3(p[0], p[1], p[2]);
        h += k.scale[1] * set.points[k.Point()].radius[1];
    }
    c = c / float(n);
    h /= float(n);
    cVec3 N(0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const float* a = set.points[curve.Knots[i].Point()].position;
        const float* b = set.points[curve.Knots[(i + 1) % n].Point()].position;
        // Summing the cross products around the centroid gives a mean normal even for a loop that
        // is not flat; its sign follows the knot order.
        N += cVec3::Cross(cVec3(a[0], a[1], a[2]) - c, cVec3(b[0], b[1], b[2]) - c);
    }
    // Knots on one line sum to a zero normal, so the frame's plane normal takes over.
    if (!(N.Normalize() > 0)) N = f.planeNormal;

    const int V = 16 * n, Rc = 2 * n;
    comms::PolyMesh& mesh = *out;
    mesh.positions.Add(c + N * h);
    mesh.positions.Add(c - N * h);
    std::vector<int> M(size_t(Rc) + 1, 0);
    // Ring sizes shrink linearly from V at the rim to 5 beside the centre. Three knots give V = 48
    // and Rc = 6, hence 48, 39, 30, 22, 13, 5. The extra last entry stays 0 and is only read as
    // the size after the innermost ring.
    for (int i = 0; i < Rc; ++i) M[size_t(i)] = ((Rc - i - 1) * V + 5 * i) / (Rc - 1);
    for (int i = 0; i < Rc; ++i) {
        const float g = float(i) / float(Rc);
        for (int j = 0; j < M[size_t(i)]; ++j) {
            const float u = float(j) / float(M[size_t(i)]);
            const cVec3 Q = c * g + curve.spline.PointAt(u) * (1 - g);
            const float e = h * g + curve.radiusSpline.Interpolate(u).y * (1 - g);
            mesh.positions.Add(Q + N * e);
            mesh.positions.Add(Q - N * e);
        }
    }
    int base = 2;
    for (int i = 0; i < Rc; ++i) {
        const int Mi = M[size_t(i)], Mn = M[size_t(i) + 1];
        for (int j = 0; j < Mi; ++j) {
            const int j1 = (j + 1) % Mi;
            const int a = base + 2 * j, b = base + 2 * j1;
            int A = 0, B = 0;
            if (i + 1 < Rc) {
                // Maps this ring's indices onto the smaller next ring, first to first and last to
                // last. From 48 to 39 vertices, j = 10 and j = 11 both land on 8, so A equals B
                // and a triangle is made instead of a quad. On the innermost ring A and B stay 0,
                // which closes the fan on the centre vertices.
                const int jn = Mi > 1 ? (Mn - 1) * j / (Mi - 1) : 0;
                const int jn1 = Mi > 1 ? (Mn - 1) * j1 / (Mi - 1) : 0;
                A = base + 2 * Mi + 2 * jn;
                B = base + 2 * Mi + 2 * jn1;
            }
            // The wall joining the upper and lower rim; only the outermost ring needs it.
            if (i == 0) AddPolygon(mesh, {b, a, a + 1, b + 1});
            if (A == B) {
                AddPolygon(mesh, {a, b, A});
                AddPolygon(mesh, {b + 1, a + 1, B + 1});
            } else {
                AddPolygon(mesh, {a, b, B, A});
                AddPolygon(mesh, {b + 1, a + 1, A + 1, B + 1});
            }
        }
        base += 2 * Mi;
    }

    // Relaxation with the rim held.
    const int count = mesh.positions.count;
    std::vector<float> weight(size_t(count), 1.0f);
    // Weight 0 marks the 2 * V rim vertices as fixed, which keeps the cushion's edge on the curve.
    for (int v = 2; v < 2 + 2 * V && v < count; ++v) weight[size_t(v)] = 0;
    std::vector<cVec3> copy(static_cast<size_t>(count));
    for (int pass = 0; pass < 30; ++pass) {
        // Sums read this snapshot, so the result of a pass does not depend on the polygon order.
        for (int v = 0; v < count; ++v) copy[size_t(v)] = mesh.positions[v];
        for (int at = 0; at < mesh.polygons.count;) {
            const int k = mesh.polygons[at].a;
            const comms::RawPolyRecord* corner = &mesh.polygons[at + 1];
            at += 1 + k;
            cVec3 sum(0, 0, 0);
            for (int i = 0; i < k; ++i) sum += copy[size_t(corner[i].a)];
            for (int i = 0; i < k; ++i) {
                const int v = corner[i].a;
                if (weight[size_t(v)] <= 0) continue;
                mesh.positions[v] += sum;
                // The weight starts at 1 for the vertex's own position and grows by each polygon's
                // corner count: a vertex in four quads is divided by 17.
                weight[size_t(v)] += float(k);
            }
        }
        for (int v = 0; v < count; ++v) {
            if (weight[size_t(v)] <= 0) continue;
            mesh.positions[v] = mesh.positions[v] / weight[size_t(v)];
            weight[size_t(v)] = 1;
        }
    }
    EnsureDefaultObjectEntries(mesh);
    if (set.previewQuality) return out;
    for (int i = 0; i < 2; ++i)
        if (comms::PolyMesh* finer = SubdividePolyMesh(out, 1, true)) out = finer;
    return out;
}

// Profile y runs along the curve while x and z span the section. Expects an empty mesh, since the
// corner indices are offset by k * count alone.
void BuildBentMesh(SplineCurve& curve, CurveSet& set, const CurveBuildFrame& f, comms::PolyMesh& out) {
    const comms::PolyMesh* profile = curve.profileMesh;
    if (!profile || profile->positions.count == 0) return;
    const int count = profile->positions.count;
    float rmax = 0;
    for (const cVec3& v : profile->positions) rmax = std::max(rmax, std::sqrt(v.x * v.x + v.z * v.z));
    if (!(rmax > 0) || !std::isfinite(rmax)) rmax = 1;

    int K = 1;
    float crossScale = 1;
    if (set.singleSegment) {
        crossScale = f.lengthRel > 0 ? 1 / f.lengthRel : 1;
    } else {
        crossScale = rmax;
        // Rounds to the nearest whole number of copies: a relative length of 12.4 with rmax 0.25
        // gives 3.1, so 3 copies. Dividing the radius by rmax puts the profile's widest vertex on
        // the curve's radius.
        const double copies = std::floor(double(f.lengthRel) * rmax + 0.5);
        K = copies >= 1 && copies < 1e9 ? int(copies) : 1;
    }
    // The product is taken in 64 bits because it can exceed an int. Fewer copies still cover the
    // whole curve, each stretched further.
    if (int64_t(K) * count > kMaxBentVertices) K = std::max(1, kMaxBentVertices / count);
    if (int64_t(K) * count > kMaxBentVertices) return;  // one copy alone is over the cap

    const float L = f.length;
    const bool closed = curve.closed || curve.filledInside;
    if (out.positions.capacity < K * count) out.positions.SetCapacity(K * count);
    for (int k = 0; k < K; ++k)
        for (const cVec3& v : profile->positions) {
            const float y = set.flipProfile ? 1 - v.y : v.y;
            // Copy k covers k / K to (k + 1) / K: with K = 4, k = 2 and y = 0.5, t is 0.625.
            float t = y / float(K) + float(k) / float(K);
            if (closed) {
                if (t < 0) t += 1;
                if (t > 1) t -= 1;
            }
            const float tc = Clamp01(t);
            cVec3 P = curve.spline.PointAt(tc);
            // On an open curve, parts beyond the ends continue in a straight line: t = -0.02 goes
            // back 20 times the step between parameters 0 and 0.001.
            if (t < 0) P += (curve.spline.PointAt(Clamp01(tc + 0.001f)) - P) * (t * 1000);
            if (t > 1) P += (P - curve.spline.PointAt(Clamp01(tc - 0.001f))) * ((t - 1) * 1000);
            const cVec3 R = curve.radiusSpline.Interpolate(tc) / crossScale;
            const float p = curve.ProfileFactor(tc, (R.y + R.z) / 2, L);
            const cVec3 T = Normalised(CurveTangentAt(curve.spline, tc));
            cVec3 G, S;
            Frame(curve, tc, T, G, S);
            const cVec3 across = G * (v.x * R.z * p);
            // Flipping y alone would mirror the mesh and turn its faces inside out; negating the x
            // direction as well makes it a rotation, so the corner order can be kept.
            out.positions.Add(P + S * (v.z * R.y * p) + (set.flipProfile ? -across : across));
        }
    const int entries = profile->polygons.count;
    for (int k = 0; k < K; ++k)
        for (int at = 0; at < entries;) {
            const int n = profile->polygons[at].a;
            // A record that would run past the array ends this copy's polygons.
            if (n < 0 || at + 1 + n > entries) break;
            out.AddHeader(n, 0, 0);
            for (int i = 0; i < n; ++i) out.AddCorner(profile->polygons[at + 1 + i].a + k * count);
            at += 1 + n;
        }
}

}  // namespace voxel
