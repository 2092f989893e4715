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

// What the passes of one fairing share: the free vertices and their fans,
// the curvature and the local copy of the positions.
struct FairingState {
    explicit FairingState(uint32_t buckets) : slotOf(buckets) {}
    UniHash<VertexId, int32_t> slotOf;
    DynArray<VertexId> free;
    DynArray<int32_t> fanStart;
    DynArray<FanEntry> fans;
    int count = 0;
    DynArray<Lanes> curvature;
    DynArray<int32_t> curvatureAt;
    DynArray<Lanes> at;
    DynArray<int32_t> nextAt, prevAt;
    DynArray<float> divisor;
    DynArray<uint8_t> moved;
};

// The free vertices and, slot after slot, their fans.
void CollectFreeVerticesAndFans(FairingState& st, const DynArray<VertexTriple>& triangles) {
    // Free vertices get a slot in first-seen order; their fans are stored
    // slot after slot.
    for (const VertexTriple& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const VertexId v = t.v[k];
            if (SurfaceVertexTable::At(v).Has(kStateFixedMark) || st.slotOf.Get(v)) continue;
            st.slotOf.Add(v, st.free.NValues);
            st.free.Add(v);
        }
    const int count = st.count = st.free.NValues;
    st.fanStart.AddCopies(0, count + 1);
    for (const VertexTriple& t : triangles)
        for (int k = 0; k < 3; ++k)
            if (const int32_t* slot = st.slotOf.Get(t.v[k])) ++st.fanStart[*slot + 1];
    for (int i = 0; i < count; ++i) st.fanStart[i + 1] += st.fanStart[i];
    st.fans.AddCopies(FanEntry{0, 0}, st.fanStart[count]);
    DynArray<int32_t> fill;
    fill.AddMany(st.fanStart.Values, count);
    for (const VertexTriple& t : triangles)
        for (int k = 0; k < 3; ++k)
            if (const int32_t* slot = st.slotOf.Get(t.v[k]))
                st.fans[fill[*slot]++] = FanEntry{t.v[(k + 1) % 3], t.v[(k + 2) % 3]};
}

// Rim curvature: the reversed sum of a fixed vertex's outgoing edges.
void GatherRimCurvature(SurfaceEditMesh& mesh, UniHash<VertexId, cVec3>& rimCurvature) {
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

// Curvature of the free vertices (kept across passes, zero until set),
// followed by the fixed value each fan entry's next vertex gives when
// it is not free; curvatureAt tells each fan entry where its next
// vertex's curvature is, looked up once here rather than in every pass.
void SeedCurvature(FairingState& st, const UniHash<VertexId, cVec3>& rimCurvature) {
    const int count = st.count;
    st.curvature.AddCopies(Lanes{{0, 0, 0, 0}}, count + st.fans.NValues);
    st.curvatureAt.AddCopies(0, st.fans.NValues);
    for (int f = 0; f < st.fans.NValues; ++f) {
        if (const int32_t* slot = st.slotOf.Get(st.fans[f].next)) {
            st.curvatureAt[f] = *slot;
            continue;
        }
        st.curvatureAt[f] = count + f;
        if (const cVec3* c = rimCurvature.Get(st.fans[f].next)) st.curvature[count + f] = ToLanes(*c);
    }
}

// The passes read and move the same few positions hundreds of times, so
// they work on a local copy: the free vertices at their slots, then
// every fixed fan vertex once (fixed vertices never move here). The
// records and cell copies of the free vertices that moved take their
// last position when the passes are done.
void CopyPositionsLocally(FairingState& st, uint32_t buckets) {
    const int count = st.count;
    st.at.Reserve(count + st.fans.NValues);
    st.divisor.Reserve(count);
    for (int i = 0; i < count; ++i) {
        const SurfaceVertex& r = SurfaceVertexTable::At(st.free[i]);
        st.at.Add(ToLanes(r.position));
        st.divisor.Add(Divisor(r.valence, st.fanStart[i + 1] - st.fanStart[i]));
    }
    st.moved.AddCopies(0, count);
    UniHash<VertexId, int32_t> fixedAt(buckets);
    auto local = [&](VertexId v) {
        if (const int32_t* slot = st.slotOf.Get(v)) return *slot;
        if (const int32_t* known = fixedAt.Get(v)) return *known;
        fixedAt.Add(v, st.at.NValues);
        return st.at.Add(ToLanes(SurfaceVertexTable::At(v).position));
    };
    st.nextAt.Reserve(st.fans.NValues);
    st.prevAt.Reserve(st.fans.NValues);
    for (const FanEntry& f : st.fans) {
        st.nextAt.Add(local(f.next));
        st.prevAt.Add(local(f.prev));
    }
}

// One mean-and-curvature move of free vertex i from the current values.
inline void MoveToMean(FairingState& st, int i, float s) {
    const float valence = st.divisor[i];
    if (valence == 0.0f) return;
    const __m128 p = Load(st.at[i]);
    __m128 e = _mm_setzero_ps(), n = _mm_setzero_ps(), g = _mm_setzero_ps();
    for (int f = st.fanStart[i]; f < st.fanStart[i + 1]; ++f) {
        const __m128 pn = Load(st.at[st.nextAt[f]]), pp = Load(st.at[st.prevAt[f]]);
        e = _mm_add_ps(e, pn);
        n = _mm_add_ps(n, Cross3(_mm_sub_ps(pn, p), _mm_sub_ps(pp, p)));
        g = _mm_add_ps(g, Load(st.curvature[st.curvatureAt[f]]));
    }
    n = Normalized3(n);
    const __m128 v = _mm_set1_ps(valence);
    g = _mm_div_ps(g, v);
    e = _mm_div_ps(e, v);
    st.at[i] = Store(_mm_add_ps(e, _mm_mul_ps(AlongNormal3(g, n), _mm_set1_ps(s))));
    st.moved[i] = 1;
    st.curvature[i] = Store(g);
}

// The passes move the free vertices in slot order, each seeing the
// moves made before it. Two passes run interleaved, so that the
// processor can overlap their long chains of square roots and
// divisions: the following pass moves vertex i once the leading one
// has moved every free vertex i is read by or reads (reach[i], the
// highest such slot), which leaves every move reading exactly the
// values it reads when the passes run one after the other.
void RunSlotOrderPasses(FairingState& st, int passes, float s) {
    const int count = st.count;
    DynArray<int32_t> reach;
    reach.Reserve(count);
    for (int i = 0; i < count; ++i) {
        int r = i;
        for (int f = st.fanStart[i]; f < st.fanStart[i + 1]; ++f) {
            if (st.nextAt[f] < count) r = std::max(r, st.nextAt[f]);
            if (st.prevAt[f] < count) r = std::max(r, st.prevAt[f]);
        }
        reach.Add(r);
    }
    int completed = 0, lead = 0, follow = 0;
    while (completed < passes) {
        if (lead < count) MoveToMean(st, lead++, s);
        if (completed + 1 < passes && follow < count && (lead == count || lead > reach[follow]))
            MoveToMean(st, follow++, s);
        if (lead == count) {
            ++completed;
            lead = follow;
            follow = 0;
        }
    }
}

// The area-weighted form gathers every vertex's sums before moving any.
void RunAreaWeightedPasses(FairingState& st, int passes, float s) {
    const int count = st.count;
    DynArray<cVec3> sums, normals, diffused;
    DynArray<float> areas;
    sums.AddCopies(cVec3(0, 0, 0), count);
    normals.AddCopies(cVec3(0, 0, 0), count);
    diffused.AddCopies(cVec3(0, 0, 0), count);
    areas.AddCopies(0.0f, count);
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < count; ++i) {
            const cVec3 p = ToVec(st.at[i]);
            cVec3 e(0, 0, 0), n(0, 0, 0), g(0, 0, 0);
            float area = 0.0f;
            for (int f = st.fanStart[i]; f < st.fanStart[i + 1]; ++f) {
                const cVec3 pn = ToVec(st.at[st.nextAt[f]]), pp = ToVec(st.at[st.prevAt[f]]);
                const cVec3 c = cVec3::Cross(pn - p, pp - p);
                const float ar = std::sqrt(c.Dot(c)) * 0.5f;
                e += (p + pn + pp) * (ar / 3.0f);
                n += c;
                area += ar;
                g += ToVec(st.curvature[st.curvatureAt[f]]);
            }
            sums[i] = e, normals[i] = n, diffused[i] = g, areas[i] = area;
        }
        for (int i = 0; i < count; ++i) {
            const float valence = st.divisor[i];
            // A vertex without neighbours or area has no mean to go to.
            if (valence == 0.0f || !(areas[i] > 0.0f)) continue;
            const cVec3 g = diffused[i] / valence;
            st.at[i] = ToLanes(sums[i] / areas[i] + AlongNormal(g, Normalized(normals[i])) * s);
            st.moved[i] = 1;
            st.curvature[i] = ToLanes(g);
        }
    }
}

}  // namespace

void FairPatch(SurfaceEditMesh& mesh, const DynArray<VertexTriple>& triangles, float s, int mode) {
    const uint32_t buckets = triangles.NValues > 0 ? uint32_t(3 * triangles.NValues) : 32u;
    FairingState st(buckets);
    CollectFreeVerticesAndFans(st, triangles);
    {
        UniHash<VertexId, cVec3> rimCurvature(buckets);
        GatherRimCurvature(mesh, rimCurvature);
        SeedCurvature(st, rimCurvature);
    }
    CopyPositionsLocally(st, buckets);

    const double passCount = std::trunc(500.0 * double(s) + 1.0);
    const int passes = passCount > 1e6 ? 1000000 : (passCount < 1.0 ? 1 : int(passCount));
    if (mode == 0) RunSlotOrderPasses(st, passes, s);
    if (mode == 1) RunAreaWeightedPasses(st, passes, s);
    for (int i = 0; i < st.count; ++i)
        if (st.moved[i]) SetVertexPosition(mesh, st.free[i], st.at[i].v[0], st.at[i].v[1], st.at[i].v[2]);
}

}  // namespace voxel
