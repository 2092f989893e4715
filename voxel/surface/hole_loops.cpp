// Corner angles and the two loop fillers of the hole passes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "voxel/surface/holes.h"

namespace voxel {

using comms::cVec3;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = float(6.283185307179586);

float ExactLength(const cVec3& v) { return std::sqrt(v.Dot(v)); }

float AngleOf(const cVec3& u, const cVec3& v, cVec3& c) {
    c = cVec3::Cross(v, u);
    return std::atan2(ExactLength(c), u.Dot(v));
}

void OrState(VertexId id, uint32_t flags) { SurfaceVertexTable::At(id).AddFlags(flags); }
void RaiseValence(VertexId id) { ++SurfaceVertexTable::At(id).valence; }

}  // namespace

float VertexAngle(VertexId p, VertexId q, VertexId r) {
    const cVec3& pp = SurfaceVertexTable::At(p).position;
    cVec3 c;
    return AngleOf(SurfaceVertexTable::At(q).position - pp, SurfaceVertexTable::At(r).position - pp, c);
}

float SignedVertexAngle(VertexId p, VertexId q, VertexId r) {
    return SignedVertexAngle(SurfaceVertexTable::At(p), SurfaceVertexTable::At(q), SurfaceVertexTable::At(r));
}

namespace {

// What the signed angle at the apex a between b and d is made of: the sine
// and cosine terms handed to atan2 and whether the corner is reflex.
struct CornerTerms {
    float sine, cosine;
    bool reflex;
};

inline CornerTerms CornerOf(const SurfaceVertex& a, const SurfaceVertex& b, const SurfaceVertex& d) {
    const cVec3 u = b.position - a.position, v = d.position - a.position;
    const cVec3 c = cVec3::Cross(v, u);
    const cVec3 n = (a.normal + b.normal + d.normal) * 0.333333f;
    return CornerTerms{ExactLength(c), u.Dot(v), n.Dot(c) < 0.0f};
}

inline float AngleOf(const CornerTerms& k) {
    const float angle = std::atan2(k.sine, k.cosine);
    return k.reflex ? kTwoPi - angle : angle;
}

// A cheap value that orders corners as their signed angles do: 1 -
// cos/(|sin| + |cos|) rises from 0 to 2 as the angle goes from 0 to pi
// (at a rate between 1/2 and 1), and a reflex corner takes 4 minus it.
// It is off from the angle's order by no more than a few float roundings.
inline float AngleOrder(const CornerTerms& k) {
    const float p = 1.0f - k.cosine / (k.sine + std::fabs(k.cosine));
    return k.reflex ? 4.0f - p : p;
}

}  // namespace

float SignedVertexAngle(const SurfaceVertex& a, const SurfaceVertex& b, const SurfaceVertex& d) {
    return AngleOf(CornerOf(a, b, d));
}

namespace {

float SignedAngleCost(const void*, VertexId prev, VertexId apex, VertexId next) {
    return SignedVertexAngle(apex, prev, next);
}
float AngleCost(const void*, VertexId prev, VertexId apex, VertexId next) { return VertexAngle(apex, prev, next); }

}  // namespace

void ClipEars(DynArray<VertexId>& loop, DynArray<VertexTriple>& out, EarCost cost, const void* context,
              bool apexMiddle) {
    while (loop.NValues > 2) {
        const int n = loop.NValues;
        float best = std::numeric_limits<float>::infinity();
        int bestApex = -1;
        for (int i = 0; i < n; ++i) {
            const float c = cost(context, loop[i], loop[(i + 1) % n], loop[(i + 2) % n]);
            // On equal costs the later ear wins; a NaN cost never does
            // unless nothing else is there.
            if (c <= best || bestApex < 0) best = c, bestApex = (i + 1) % n;
        }
        const VertexId prev = loop[(bestApex + n - 1) % n], apex = loop[bestApex], next = loop[(bestApex + 1) % n];
        loop.RemoveRange(bestApex, 1);
        out.Add(apexMiddle ? VertexTriple{{prev, apex, next}} : VertexTriple{{prev, next, apex}});
        if (n != 3) RaiseValence(prev), RaiseValence(next);
        OrState(prev, kStateAccepted), OrState(apex, kStateAccepted), OrState(next, kStateAccepted);
    }
}

void ClipLoop(const DynArray<VertexId>& input, DynArray<VertexTriple>& out, bool unsignedAngles) {
    DynArray<VertexId> loop;
    loop.AddMany(input.Values, input.NValues);
    DropClosingId(loop);
    ClipEars(loop, out, unsignedAngles ? AngleCost : SignedAngleCost, nullptr, false);
}

namespace {

// A vertex of the advancing front: its record and the run of its cell
// copies in FrontScratch::copies, looked up once when it joins the front.
// The sweeps then move it without a table lookup.
struct FrontVertex {
    SurfaceVertex* record;
    VertexId id;
    int copies, copyCount;
};

// The fill's working storage, kept between fills.
struct FrontScratch {
    DynArray<FrontVertex> front;
    DynArray<VertexCellRef> copies;
    DynArray<CornerTerms> corners;
    DynArray<float> orders;
};

FrontScratch& Front() {
    thread_local FrontScratch scratch;
    return scratch;
}

FrontVertex JoinFront(const SurfaceEditMesh& mesh, VertexId id, DynArray<VertexCellRef>& copies) {
    const int first = copies.NValues;
    return FrontVertex{&SurfaceVertexTable::At(id), id, first, AppendCellCopies(mesh, id, copies)};
}

// SetVertexPosition through the front's copy list.
void MoveFrontVertex(const FrontVertex& v, const DynArray<VertexCellRef>& copies, const cVec3& to) {
    v.record->position.Set(to.x, to.y, to.z);
    WriteCopyPositions(copies.Values + v.copies, v.copyCount, to);
}

}  // namespace

void FillHoleLoops(SurfaceEditMesh& mesh, const HoleLoopTable& table, DynArray<VertexTriple>& out,
                   const DynArray<int32_t>& keys) {
    DynArray<VertexId> loop;
    FrontScratch& scratch = Front();
    DynArray<FrontVertex>& front = scratch.front;
    DynArray<VertexCellRef>& copies = scratch.copies;
    DynArray<CornerTerms>& corners = scratch.corners;
    DynArray<float>& orders = scratch.orders;
    for (int k = 0; k < keys.NValues; ++k) {
        if (k > 0 && keys[k] == keys[k - 1]) continue;
        LoopVertices(table, keys[k], loop);
        if (loop.NValues == 0) return;
        DropClosingId(loop);
        const int rim = loop.NValues;
        front.NValues = 0;
        copies.NValues = 0;
        for (int i = 0; i < rim; ++i) front.Add(JoinFront(mesh, loop[i], copies));
        // A hole grows about as many vertices as its area holds rim-sized
        // triangles; past that many the front is only clipped, so that a
        // front that never narrows still ends.
        const int64_t growLimit = int64_t(rim) * rim + 64;
        int64_t grown = 0;
        float referenceLength = 0.0f;
        bool firstSweep = true;
        while (front.NValues > 2) {
            const int n = front.NValues;
            mesh.vertexCells.GrowIfLoaded();
            corners.NValues = 0;
            corners.Reserve(n);
            orders.NValues = 0;
            orders.Reserve(n);
            // The angles themselves (an atan2 each) are only needed near the
            // smallest one, so the sweep keeps their terms and order values,
            // and decides the smoothing from the terms where that is plain.
            float lowestOrder = std::numeric_limits<float>::infinity();
            bool plainOrders = true;
            double sum = 0.0;
            for (int i = 0; i < n; ++i) {
                const FrontVertex& prev = front[i];
                const FrontVertex& apex = front[i + 1 < n ? i + 1 : i + 1 - n];
                const FrontVertex& next = front[i + 2 < n ? i + 2 : i + 2 - n];
                const CornerTerms k = CornerOf(*apex.record, *prev.record, *next.record);
                // Below pi: a corner that is not reflex and whose sine is
                // above 1e-5 times minus its cosine (the angle then stays
                // 1e-5 below pi, forty float steps, or is at most a right
                // angle); in doubt the angle itself decides.
                const bool convex = !k.reflex && (k.sine > -k.cosine * 1e-5f || AngleOf(k) < kPi);
                const cVec3& pa = apex.record->position;
                if (convex) {
                    // Smooth the rim a little: later corners of this sweep
                    // see the moved position.
                    const cVec3 mid = (prev.record->position + next.record->position) * 0.5f;
                    const cVec3 moved = pa + (mid - pa) * 0.005f;
                    MoveFrontVertex(apex, copies, moved);
                }
                const float order = AngleOrder(k);
                // Vanishing or tiny terms, infinities and NaNs: every angle
                // is taken.
                if (!(order >= 0.0f && order <= 4.0f) || !(k.sine + std::fabs(k.cosine) >= 1e-30f))
                    plainOrders = false;
                lowestOrder = std::min(lowestOrder, order);
                corners.Add(k);
                orders.Add(order);
                if (firstSweep) sum += ExactLength(apex.record->position - prev.record->position);
            }
            // The smallest angle, the last corner on a tie. A corner whose
            // order value lies 0.001 above the lowest has an angle at least
            // 0.001 larger, far beyond what the roundings of either can
            // bridge, so it can neither be nor tie the smallest.
            float smallest = std::numeric_limits<float>::infinity();
            int apexAt = -1;
            for (int i = 0; i < n; ++i) {
                if (plainOrders && orders[i] > lowestOrder + 1e-3f) continue;
                const float a = AngleOf(corners[i]);
                if (a <= smallest || apexAt < 0) smallest = a, apexAt = (i + 1) % n;
            }
            if (firstSweep) referenceLength = float(sum / n) * 1.6f;
            firstSweep = false;
            const FrontVertex prev = front[(apexAt + n - 1) % n], apex = front[apexAt],
                              next = front[(apexAt + 1) % n];
            if (!(smallest > kPi * 0.5f) || n < 4 || smallest >= kPi || grown >= growLimit) {
                out.Add(VertexTriple{{prev.id, apex.id, next.id}});
                if (n != 3) ++prev.record->valence, ++next.record->valence;
                front.RemoveRange(apexAt, 1);
                apex.record->AddFlags(kStateAccepted);
                continue;
            }
            const SurfaceVertex &rp = *prev.record, &ra = *apex.record, &rn = *next.record;
            const cVec3 normal = (ra.normal + rp.normal + rn.normal) * 0.33333334f;
            cVec3 d = rp.position + rn.position - ra.position * 2.0f;
            const float length = ExactLength(d);
            if (length > 0.0f) d = d / length;
            const float nn = normal.Dot(normal);
            if (nn > 1e-24f && std::isfinite(nn)) d = d - normal * (0.3f * (d.Dot(normal) / nn));
            const float step = referenceLength <= length ? referenceLength : length;
            const cVec3 at = ra.position + d * step;
            const VertexId x = StoredVertexId(AddMidpointVertex(mesh, prev.id, next.id));
            if (x == 0) {
                // No cell to hold a new vertex: clip the corner instead.
                grown = growLimit;
                continue;
            }
            ++grown;
            SetVertexPosition(mesh, x, at.x, at.y, at.z);
            SetVertexNormal(mesh, x, normal.x, normal.y, normal.z);
            front[apexAt] = JoinFront(mesh, x, copies);
            SurfaceVertex& rx = *front[apexAt].record;
            rx.valence = 3;
            rx.SetFlags(kStateAccepted);
            out.Add(VertexTriple{{prev.id, apex.id, x}});
            out.Add(VertexTriple{{x, apex.id, next.id}});
            ++prev.record->valence, ++apex.record->valence, ++next.record->valence;
        }
    }
}

void ChainHoleLoops(UniHash<VertexId, VertexId>& boundary, HoleLoopTable& loops,
                    UniHash<VertexId, int32_t>& vertexLoops, DynArray<int32_t>& loopList) {
    using Boundary = UniHash<VertexId, VertexId>;
    int32_t number = 0;
    for (;;) {
        Boundary::Iterator it;
        boundary.Begin(it);
        const Boundary::Node* start = boundary.NextNode(it);
        if (!start) break;
        const VertexId x = start->key, y = start->value;
        boundary.RemoveNth(x, 0);
        const int32_t n = number++;
        loopList.Add(n);
        loops.Add(n, uint32_t(x));
        loops.Add(n, uint32_t(y));
        vertexLoops.Add(x, n);
        vertexLoops.Add(y, n);
        VertexId c = y;
        for (;;) {
            Boundary::Iterator e;
            boundary.BeginKey(c, e);
            int nth = 0;
            const VertexId* w = nullptr;
            for (; (w = boundary.NextValue(e)) != nullptr; ++nth)
                if (*w != y) break;
            if (!w) break;
            const VertexId to = *w;
            boundary.RemoveNth(c, nth);
            loops.Add(n, uint32_t(to));
            vertexLoops.Add(to, n);
            SurfaceVertexTable::At(to).AddFlags(kStateFixedMark);
            c = to;
        }
    }
}

void DropRepeatedTriples(DynArray<VertexTriple>& triples) {
    int kept = 0;
    UniHash<UniKey2, uint32_t> seen(uint32_t(std::max(32, triples.NValues * 2)));
    for (int i = 0; i < triples.NValues; ++i) {
        VertexId s[3] = {triples[i].v[0], triples[i].v[1], triples[i].v[2]};
        if (s[0] == s[1] || s[1] == s[2] || s[0] == s[2]) continue;
        std::sort(s, s + 3);
        bool repeated = false;
        UniHash<UniKey2, uint32_t>::Iterator it;
        seen.BeginKey(EdgeKey(s[0], s[1]), it);
        while (const uint32_t* third = seen.NextValue(it))
            if (*third == uint32_t(s[2])) repeated = true;
        if (repeated) continue;
        seen.PushFront(EdgeKey(s[0], s[1]), uint32_t(s[2]));
        triples[kept++] = triples[i];
    }
    triples.NValues = kept;
}

}  // namespace voxel
