// Fairing of a patch of new triangles: the free vertices move toward the
// mean of their neighbours plus a share of the curvature the fixed rim
// imposes, so the patch continues the surrounding surface.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "voxel/surface/holes.h"

namespace voxel {

using comms::cVec3;

namespace {

cVec3 Normalized(const cVec3& v) {
    const float l = std::sqrt(v.Dot(v));
    return l > 0.0f ? v / l : cVec3(0, 0, 0);
}

// The part of g along n; nothing along a normal too short to give a
// direction (dividing by its tiny squared length would overflow).
cVec3 AlongNormal(const cVec3& g, const cVec3& n) {
    const float nn = n.Dot(n);
    if (!(nn > 1e-24f) || !std::isfinite(nn)) return cVec3(0, 0, 0);
    const cVec3 u = n / std::sqrt(nn);
    return u * g.Dot(u);
}

// The divisor of a vertex's sums: its valence, which equals the number of
// its fan entries in a patch whose valences the filler kept. A valence below
// that count would make each pass push the vertex out by their ratio, and
// the passes would blow the patch up, so the count is taken then.
float Divisor(uint8_t valence, int fanCount) { return float(valence < fanCount ? fanCount : valence); }

struct FanEntry {
    VertexId next, prev;
};

// A position or vector of the passes in four lanes (the fourth unused), so
// that one vector instruction does what the three-float code does per
// component, rounding each component exactly as that code does.
struct Lanes {
    float v[4];
};
inline __m128 Load(const Lanes& a) { return _mm_loadu_ps(a.v); }
inline Lanes Store(__m128 a) {
    Lanes out;
    _mm_storeu_ps(out.v, a);
    return out;
}
inline Lanes ToLanes(const cVec3& a) { return Lanes{{a.x, a.y, a.z, 0.0f}}; }
inline cVec3 ToVec(const Lanes& a) { return cVec3(a.v[0], a.v[1], a.v[2]); }

// x * x' + y * y' + z * z', added in that order.
inline float Dot3(__m128 a, __m128 b) {
    const __m128 m = _mm_mul_ps(a, b);
    return _mm_cvtss_f32(m) + _mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)) + _mm_cvtss_f32(_mm_shuffle_ps(m, m, 2));
}

// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x), as cVec3::Cross.
inline __m128 Cross3(__m128 a, __m128 b) {
    const __m128 ayzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), bzxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 azxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), byzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(ayzx, bzxy), _mm_mul_ps(azxy, byzx));
}

// Normalized and AlongNormal above, in lanes.
inline __m128 Normalized3(__m128 v) {
    const float l = std::sqrt(Dot3(v, v));
    return l > 0.0f ? _mm_div_ps(v, _mm_set1_ps(l)) : _mm_setzero_ps();
}
inline __m128 AlongNormal3(__m128 g, __m128 n) {
    const float nn = Dot3(n, n);
    if (!(nn > 1e-24f) || !std::isfinite(nn)) return _mm_setzero_ps();
    // After Normalized3 the squared length is almost always exactly 1, and
    // dividing by the square root of 1 leaves every component as it is; the
    // well-predicted test takes the root and the division off the chain
    // from one move to the next.
    const __m128 u = nn == 1.0f ? n : _mm_div_ps(n, _mm_set1_ps(std::sqrt(nn)));
    return _mm_mul_ps(u, _mm_set1_ps(Dot3(g, u)));
}

}  // namespace

void FairPatch(SurfaceEditMesh& mesh, const DynArray<VertexTriple>& triangles, float s, int mode) {
    const uint32_t buckets = triangles.NValues > 0 ? uint32_t(3 * triangles.NValues) : 32u;
    // Free vertices get a slot in first-seen order; their fans are stored
    // slot after slot.
    UniHash<VertexId, int32_t> slotOf(buckets);
    DynArray<VertexId> free;
    DynArray<int32_t> fanStart;
    for (const VertexTriple& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const VertexId v = t.v[k];
            if (SurfaceVertexTable::At(v).Has(kStateFixedMark) || slotOf.Get(v)) continue;
            slotOf.Add(v, free.NValues);
            free.Add(v);
        }
    const int count = free.NValues;
    fanStart.AddCopies(0, count + 1);
    for (const VertexTriple& t : triangles)
        for (int k = 0; k < 3; ++k)
            if (const int32_t* slot = slotOf.Get(t.v[k])) ++fanStart[*slot + 1];
    for (int i = 0; i < count; ++i) fanStart[i + 1] += fanStart[i];
    DynArray<FanEntry> fans;
    fans.AddCopies(FanEntry{0, 0}, fanStart[count]);
    {
        DynArray<int32_t> fill;
        fill.AddMany(fanStart.Values, count);
        for (const VertexTriple& t : triangles)
            for (int k = 0; k < 3; ++k)
                if (const int32_t* slot = slotOf.Get(t.v[k]))
                    fans[fill[*slot]++] = FanEntry{t.v[(k + 1) % 3], t.v[(k + 2) % 3]};
    }

    // Rim curvature: the reversed sum of a fixed vertex's outgoing edges.
    UniHash<VertexId, cVec3> rimCurvature(buckets);
    {
        UniHash<UniKey2, FaceRef>::Iterator it;
        mesh.edgeFaces.Begin(it);
        while (const auto* node = mesh.edgeFaces.NextNode(it)) {
            const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
            const SurfaceVertex& ra = SurfaceVertexTable::At(a);
            if (!ra.Has(kStateFixedMark)) continue;
            *rimCurvature.AddIfMissing(a, cVec3(0, 0, 0)) += ra.position - SurfaceVertexTable::At(b).position;
        }
        // Only the part along the rim vertex's normal is curvature; the part
        // in its tangent plane (large on a rim whose neighbours lie on one
        // side) would be turned out of the plane by every slight tilt of a
        // patch normal and grow from pass to pass.
        UniHash<VertexId, cVec3>::Iterator ci;
        rimCurvature.Begin(ci);
        while (auto* node = rimCurvature.NextNode(ci)) {
            const cVec3& n = SurfaceVertexTable::At(node->key).normal;
            node->value = AlongNormal(node->value, n);
        }
    }
    // Curvature of the free vertices, kept across passes; zero until set.
    // Curvature of the free vertices (kept across passes, zero until set),
    // followed by the fixed value each fan entry's next vertex gives when
    // it is not free; curvatureAt tells each fan entry where its next
    // vertex's curvature is, looked up once here rather than in every pass.
    DynArray<Lanes> curvature;
    curvature.AddCopies(Lanes{{0, 0, 0, 0}}, count + fans.NValues);
    DynArray<int32_t> curvatureAt;
    curvatureAt.AddCopies(0, fans.NValues);
    for (int f = 0; f < fans.NValues; ++f) {
        if (const int32_t* slot = slotOf.Get(fans[f].next)) {
            curvatureAt[f] = *slot;
            continue;
        }
        curvatureAt[f] = count + f;
        if (const cVec3* c = rimCurvature.Get(fans[f].next)) curvature[count + f] = ToLanes(*c);
    }

    // The passes read and move the same few positions hundreds of times, so
    // they work on a local copy: the free vertices at their slots, then
    // every fixed fan vertex once (fixed vertices never move here). The
    // records and cell copies of the free vertices that moved take their
    // last position when the passes are done.
    DynArray<Lanes> at;
    DynArray<int32_t> nextAt, prevAt;
    DynArray<float> divisor;
    DynArray<uint8_t> moved;
    at.Reserve(count + fans.NValues);
    divisor.Reserve(count);
    for (int i = 0; i < count; ++i) {
        const SurfaceVertex& r = SurfaceVertexTable::At(free[i]);
        at.Add(ToLanes(r.position));
        divisor.Add(Divisor(r.valence, fanStart[i + 1] - fanStart[i]));
    }
    moved.AddCopies(0, count);
    {
        UniHash<VertexId, int32_t> fixedAt(buckets);
        auto local = [&](VertexId v) {
            if (const int32_t* slot = slotOf.Get(v)) return *slot;
            if (const int32_t* known = fixedAt.Get(v)) return *known;
            fixedAt.Add(v, at.NValues);
            return at.Add(ToLanes(SurfaceVertexTable::At(v).position));
        };
        nextAt.Reserve(fans.NValues);
        prevAt.Reserve(fans.NValues);
        for (const FanEntry& f : fans) {
            nextAt.Add(local(f.next));
            prevAt.Add(local(f.prev));
        }
    }
    DynArray<cVec3> sums, normals, diffused;
    DynArray<float> areas;
    if (mode == 1) {
        sums.AddCopies(cVec3(0, 0, 0), count);
        normals.AddCopies(cVec3(0, 0, 0), count);
        diffused.AddCopies(cVec3(0, 0, 0), count);
        areas.AddCopies(0.0f, count);
    }

    const double passCount = std::trunc(500.0 * double(s) + 1.0);
    const int passes = passCount > 1e6 ? 1000000 : (passCount < 1.0 ? 1 : int(passCount));
    // One mean-and-curvature move of free vertex i from the current values.
    auto move = [&](int i) {
        const float valence = divisor[i];
        if (valence == 0.0f) return;
        const __m128 p = Load(at[i]);
        __m128 e = _mm_setzero_ps(), n = _mm_setzero_ps(), g = _mm_setzero_ps();
        for (int f = fanStart[i]; f < fanStart[i + 1]; ++f) {
            const __m128 pn = Load(at[nextAt[f]]), pp = Load(at[prevAt[f]]);
            e = _mm_add_ps(e, pn);
            n = _mm_add_ps(n, Cross3(_mm_sub_ps(pn, p), _mm_sub_ps(pp, p)));
            g = _mm_add_ps(g, Load(curvature[curvatureAt[f]]));
        }
        n = Normalized3(n);
        const __m128 v = _mm_set1_ps(valence);
        g = _mm_div_ps(g, v);
        e = _mm_div_ps(e, v);
        at[i] = Store(_mm_add_ps(e, _mm_mul_ps(AlongNormal3(g, n), _mm_set1_ps(s))));
        moved[i] = 1;
        curvature[i] = Store(g);
    };
    if (mode == 0) {
        // The passes move the free vertices in slot order, each seeing the
        // moves made before it. Two passes run interleaved, so that the
        // processor can overlap their long chains of square roots and
        // divisions: the following pass moves vertex i once the leading one
        // has moved every free vertex i is read by or reads (reach[i], the
        // highest such slot), which leaves every move reading exactly the
        // values it reads when the passes run one after the other.
        DynArray<int32_t> reach;
        reach.Reserve(count);
        for (int i = 0; i < count; ++i) {
            int r = i;
            for (int f = fanStart[i]; f < fanStart[i + 1]; ++f) {
                if (nextAt[f] < count) r = std::max(r, nextAt[f]);
                if (prevAt[f] < count) r = std::max(r, prevAt[f]);
            }
            reach.Add(r);
        }
        int completed = 0, lead = 0, follow = 0;
        while (completed < passes) {
            if (lead < count) move(lead++);
            if (completed + 1 < passes && follow < count && (lead == count || lead > reach[follow])) move(follow++);
            if (lead == count) {
                ++completed;
                lead = follow;
                follow = 0;
            }
        }
    }
    // The area-weighted form gathers every vertex's sums before moving any.
    for (int pass = 0; pass < passes && mode == 1; ++pass) {
        for (int i = 0; i < count; ++i) {
            const cVec3 p = ToVec(at[i]);
            cVec3 e(0, 0, 0), n(0, 0, 0), g(0, 0, 0);
            float area = 0.0f;
            for (int f = fanStart[i]; f < fanStart[i + 1]; ++f) {
                const cVec3 pn = ToVec(at[nextAt[f]]), pp = ToVec(at[prevAt[f]]);
                const cVec3 c = cVec3::Cross(pn - p, pp - p);
                const float ar = std::sqrt(c.Dot(c)) * 0.5f;
                e += (p + pn + pp) * (ar / 3.0f);
                n += c;
                area += ar;
                g += ToVec(curvature[curvatureAt[f]]);
            }
            sums[i] = e, normals[i] = n, diffused[i] = g, areas[i] = area;
        }
        for (int i = 0; i < count; ++i) {
            const float valence = divisor[i];
            // A vertex without neighbours or area has no mean to go to.
            if (valence == 0.0f || !(areas[i] > 0.0f)) continue;
            const cVec3 g = diffused[i] / valence;
            at[i] = ToLanes(sums[i] / areas[i] + AlongNormal(g, Normalized(normals[i])) * s);
            moved[i] = 1;
            curvature[i] = ToLanes(g);
        }
    }
    for (int i = 0; i < count; ++i)
        if (moved[i]) SetVertexPosition(mesh, free[i], at[i].v[0], at[i].v[1], at[i].v[2]);
}

}  // namespace voxel
