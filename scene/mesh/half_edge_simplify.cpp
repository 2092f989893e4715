// Simplification of a HalfEdgeMesh by half-edge collapses, and edge flips.

#include <cassert>
#include <cfloat>
#include <cmath>

#include "ClassEngine/dynarray.h"
#include "scene/mesh/half_edge_mesh.h"

namespace scene {

// Reduces a triangle mesh by merging vertices onto neighbours, and improves triangle shapes by
// swapping edges. ComputeBestCollapse gives a vertex its cheapest move that passes
// IsCollapseLegal, and Enqueue files it by that cost. CollapseStep pops a candidate, repeats the
// topological test and lets Collapse rewire the pointers and mark the surroundings dirty;
// PopBestCollapse later recomputes and requeues those in a batch. FlipEdge updates no valence,
// vertex link or queue entry, so it belongs after the last collapse.
float RegularisationWeight = 0.0001f;

namespace {

using comms::cVec3;

// Caps of the fan walks, so that a damaged fan cannot loop forever.
constexpr int kQuadricFaces = 256;
constexpr int kTestVisits = 257;

// The next half-edge leaving the same vertex.
inline HalfEdge* NextAround(const HalfEdge* h) { return h->next->next->opposite; }

cVec3 UnitCross(const cVec3& a, const cVec3& b) {
    cVec3 n = cVec3::Cross(a, b);
    n.Normalize();  // a zero vector stays zero
    return n;
}

bool IsZero(const cVec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

// Collapsing an edge with triangles on both sides takes 4 off the summed valences: each end stops
// counting the other, and both apexes were counted twice. Valences 5 and 5 merge to 6 and weigh
// 0.33; 6 and 6 merge to 8 and weigh 2; 6 and 9 merge to 11 and weigh 2 * 5 = 10.
float ValenceCostWeight(int a, int b) {
    const int merged = a + b - 4;
    float weight = 1;
    if (merged == 6) weight *= 0.33f;
    if ((a == 6 || b == 6) && merged != 6) weight *= 2;
    if (merged > 10) weight *= float(5 * merged - 50);
    return weight;
}

// Starting from a small diagonal means that a move within a flat fan still costs something for its
// length. A dead vertex yields the bare diagonal.
void HalfEdgeMesh::BuildVertexQuadric(const HalfEdgeVertex& v, Quadric& out) const {
    out = Quadric{};
    out.xx = out.yy = out.zz = RegularisationWeight;
    const HalfEdge* start = v.halfEdge;
    if (!start) return;
    const HalfEdge* h = start;
    for (int faces = 0; faces < kQuadricFaces; ++faces) {
        const HalfEdge* r = h->next;
        const HalfEdge* s = r->next;
        if (h->origin && r->origin && s->origin)
            out.AddTriangle(&h->origin->position.x, &r->origin->position.x, &s->origin->position.x);
        h = s->opposite;
        if (!h || h == start) break;
    }
}

void HalfEdgeMesh::ComputeBestCollapse(HalfEdgeVertex& v) const {
    HalfEdge* start = v.halfEdge;
    if (!start) return;
    Quadric q;
    BuildVertexQuadric(v, q);
    const int a = v.valence;
    // Crowded vertices are dearer to remove: valence 7 doubles the cost, valence 10 multiplies it
    // by 5, and up to 6 nothing changes.
    const float factor = a > 6 ? float(a - 5) : 1.0f;
    auto costOf = [&](const HalfEdgeVertex* u) {
        const cVec3 d = u->position - v.position;
        float cost = q.Evaluate(d.x, d.y, d.z) * factor;
        if (valenceAware) cost *= ValenceCostWeight(a, u->valence);
        return cost;
    };

    // The cheapest legal candidate, the first in fan order among equal
    // costs. Around a closed fan the candidates are tested cheapest first,
    // which gives that result with the fewest tests.
    struct Candidate {
        HalfEdge* h;
        float cost;
    };
    Candidate candidates[kTestVisits];
    int count = 0;
    bool open = false;
    HalfEdge* h = start;
    for (int visits = 0; h && visits < kTestVisits; ++visits) {
        if (!h->opposite) {
            open = true;
            break;
        }
        if (const HalfEdgeVertex* u = h->next->origin) {
            const float cost = costOf(u);
            if (cost < FLT_MAX) {  // not infinite, not NaN
                int i = count++;
                // Insertion sort; the strict comparison keeps equal costs in fan order, so 3, 1, 3
                // becomes 1, 3, 3 with the earlier 3 still ahead.
                while (i > 0 && candidates[i - 1].cost > cost) {
                    candidates[i] = candidates[i - 1];
                    --i;
                }
                candidates[i] = Candidate{h, cost};
            }
        }
        h = NextAround(h);
        if (h == start) break;
    }
    float best = FLT_MAX;
    HalfEdge* bestHalfEdge = nullptr;
    if (!open) {
        for (int i = 0; i < count; ++i)
            if (IsCollapseLegal(candidates[i].h)) {
                best = candidates[i].cost;
                bestHalfEdge = candidates[i].h;
                break;
            }
    } else {
        // A fan with a boundary: in fan order, testing each cheaper one; the
        // walk ends at a half-edge without opposite once it was tested.
        h = start;
        // A boundary vertex normally starts at its boundary half-edge, so that one candidate,
        // given a finite cost, decides the result whether or not it is legal.
        for (int visits = 0; h && visits < kTestVisits; ++visits) {
            if (const HalfEdgeVertex* u = h->next->origin) {
                const float cost = costOf(u);
                if (cost < best) {
                    if (IsCollapseLegal(h)) {
                        best = cost;
                        bestHalfEdge = h;
                    }
                    if (!h->opposite) break;
                }
            }
            h = NextAround(h);
            if (h == start) break;
        }
    }
    v.bestCollapse = bestHalfEdge;
    v.bestCost = best;
}

// Walks the origin's triangles as if it already stood at the target. Both ends must agree on the
// boundary flag, so a boundary vertex is not pulled inside, nor an inner one onto the rim.
bool HalfEdgeMesh::IsCollapseLegal(const HalfEdge* h) const {
    const HalfEdgeVertex* v = h->origin;
    const HalfEdgeVertex* u = h->next->origin;
    if (!v || !u) return false;
    if (v->boundary != u->boundary) return false;
    if (valenceAware && v->boundary == 1) return false;
    const cVec3 U = u->position;
    const HalfEdge* g = h;
    for (int visits = 0; g && visits < kTestVisits; ++visits) {
        const HalfEdgeVertex* p = g->origin;
        const HalfEdgeVertex* s = g->next->origin;
        const HalfEdgeVertex* t = g->next->next->origin;
        if (p && s && t && s != u && t != u) {
            // The face's normal before and after the move must not turn by a
            // right angle or more; the sign of the dot product of the two
            // normals tells, unit or not (taken in double, so that the
            // products of small faces do not vanish).
            const cVec3 n = cVec3::Cross(s->position - p->position, t->position - p->position);
            // A triangle without area has no direction to preserve. One that would lose its area
            // gives a dot product of 0 and is refused.
            if (!IsZero(n)) {
                const cVec3 moved = cVec3::Cross(s->position - U, t->position - U);
                const double dot = double(n.x) * moved.x + double(n.y) * moved.y + double(n.z) * moved.z;
                if (dot <= 0) return false;
            }
        }
        g = NextAround(g);
        if (g == h) break;
    }
    return CheckLinkCondition(h);
}

// The ends may share no neighbours besides the apexes beside the collapsing edge, or an edge would
// get more than two triangles. CollapseStep calls this without IsCollapseLegal, so ends and flags
// are tested here too.
bool HalfEdgeMesh::CheckLinkCondition(const HalfEdge* h) const {
    const HalfEdgeVertex* v = h->origin;
    const HalfEdgeVertex* u = h->next->origin;
    if (!v || !u) return false;
    if (v->boundary != u->boundary) return false;
    if (valenceAware && v->boundary == 1) return false;
    const HalfEdgeVertex* w1 = h->next->next->origin;
    const HalfEdgeVertex* w2 = h->opposite ? h->opposite->next->next->origin : nullptr;
    if (w1 == w2) return false;

    auto isExcluded = [&](const HalfEdgeVertex* x) { return x == v || x == u || x == w1 || x == w2; };
    SmallArray<32> ring;  // v's other neighbours
    const HalfEdge* g = h;
    for (int visits = 0; g && visits < kTestVisits; ++visits) {
        // The triangle across the edge opposite v must not have u as its apex.
        const HalfEdge* across = g->next->opposite;
        // Otherwise both triangles would lie on the same three vertices once the origin has moved.
        if (across && across->next->next->origin == u) return false;
        const HalfEdgeVertex* target = g->next->origin;
        if (target && !isExcluded(target)) ring.Add(target);
        g = NextAround(g);
        if (g == h) break;
    }
    // The same walk around the target: a neighbour found in both rings would leave a doubled edge
    // after the merge.
    if (const HalfEdge* start = h->opposite) {
        g = start;
        for (int visits = 0; g && visits < kTestVisits; ++visits) {
            const HalfEdgeVertex* target = g->next->origin;
            if (target && !isExcluded(target))
                for (int i = 0; i < ring.Count(); ++i)
                    if (reinterpret_cast<const HalfEdgeVertex*>(ring[i]) == target) return false;
            g = NextAround(g);
            if (g == start) break;
        }
    }
    return true;
}

// Removes the one or two triangles on the edge and joins what lay outside them. The target keeps
// its position and takes over the origin's remaining half-edges.
void HalfEdgeMesh::Collapse(HalfEdge* h) {
    HalfEdgeVertex* v = h->origin;
    HalfEdgeVertex* u = h->next->origin;
    assert(v && u);
    HalfEdge* const sides[2] = {h, h->opposite};
    const int newValence = u->valence + v->valence - 4;
    HalfEdge* last = nullptr;
    for (HalfEdge* k : sides) {
        if (!k) continue;
        HalfEdge* a = k->next;
        HalfEdge* b = a->next;
        HalfEdge* ao = a->opposite;
        HalfEdge* bo = b->opposite;
        HalfEdgeVertex* apex = b->origin;
        if (apex && apex->valence > 0) --apex->valence;
        if (ao) {
            // The half-edges outside the vanishing triangle become each other's opposites, or
            // boundary ones if a side was open. An apex that pointed to the removed b moves to ao,
            // which leaves the same vertex.
            ao->opposite = bo;
            if (apex && apex->halfEdge == b) apex->halfEdge = ao;
        }
        if (bo) {
            bo->opposite = ao;
            last = bo;
        }
        a->face->halfEdge = nullptr;
        a->origin = nullptr;
        b->origin = nullptr;
        k->origin = nullptr;
    }
    // last is a surviving half-edge leaving either end. The rewired opposites have already joined
    // two closed fans into one, so a single walk reaches the origin's half-edges too. u->halfEdge
    // is reset because the old one may be gone.
    if (last) {
        HalfEdge* x = last;
        for (int visits = 0; x && visits < kTestVisits; ++visits) {
            if (x == last || !x->opposite) u->halfEdge = x;
            if (x->origin == v) x->origin = u;
            x = NextAround(x);
            if (x == last) break;
        }
    }
    v->halfEdge = nullptr;
    u->valence = uint16_t(newValence > 0 ? newValence : 0);
    if (HalfEdge* start = u->halfEdge) {
        HalfEdge* x = start;
        for (int visits = 0; x && visits < kTestVisits; ++visits) {
            MarkDirty(x->next->origin);
            x = NextAround(x);
            if (x == start) break;
        }
    }
    MarkDirty(u);
    ++collapseCount;
}

// Keeps the vertex out of the queue until the next batch. The null bestCollapse tells the batch to
// compute it; repeated calls only add repeated indices.
void HalfEdgeMesh::MarkDirty(HalfEdgeVertex* v) {
    if (!v) return;
    queue.Remove(v);
    v->bestCollapse = nullptr;
    v->bestCost = 0;
    dirty.Add(v->index);
}

void HalfEdgeMesh::Enqueue(HalfEdgeVertex* v) {
    if (v->bestCollapse) queue.Push(v, v->bestCost);
}

HalfEdge* HalfEdgeMesh::PopBestCollapse() {
    // The batch waits until more than a twentieth of the remaining vertices are listed: with 10000
    // at first and 2000 collapsed, 8000 / 20 = 400, so the 401st entry starts it. Until then dirty
    // vertices are absent from the queue, so the pop may miss a cheaper collapse.
    if (dirty.count > (initialVertexCount - collapseCount) / 20) {
        // The list may name a vertex more than once: each is computed once.
        recompute_.Reset();
        for (int i = 0; i < dirty.count; ++i) {
            const int index = dirty[i];
            if (seen_.Test(index)) continue;
            seen_.Set(index, true);
            recompute_.Add(index);
        }
        for (int index : recompute_) seen_.Set(index, false);
        RunParallel(
            [](HalfEdgeMesh& mesh, int slice, int sliceCount, int) {
                int begin, end;
                SliceRange(mesh.recompute_.count, slice, sliceCount, begin, end);
                for (int i = begin; i < end; ++i) {
                    HalfEdgeVertex* v = mesh.Vertex(mesh.recompute_[i]);
                    if (v->IsLive() && !v->bestCollapse) mesh.ComputeBestCollapse(*v);
                }
            },
            0);
        // Queueing waits until the workers are done, because the queue is shared while
        // ComputeBestCollapse writes only its own vertex.
        for (int index : dirty) {
            HalfEdgeVertex* v = Vertex(index);
            if (v->IsLive() && v->bestCollapse) Enqueue(v);
        }
        dirty.Reset();
    }
    for (;;) {
        app::CollapseQueueNode* node = queue.Top(true);
        if (!node) return nullptr;
        HalfEdgeVertex* v = static_cast<HalfEdgeVertex*>(node);
        if (v->bestCollapse && v->IsLive() && v->bestCollapse->origin) return v->bestCollapse;
    }
}

void HalfEdgeMesh::CollapseStep() {
    for (int pops = 0; pops < 21; ++pops) {
        HalfEdge* h = PopBestCollapse();
        if (!h) continue;
        // Collapse changes no position, and a change in the vertex's own fan makes it dirty, but a
        // change around its target need not. So only the topological test is repeated.
        if (CheckLinkCondition(h)) {
            Collapse(h);
            return;
        }
        // Resting until a neighbouring collapse makes it dirty.
        h->origin->bestCollapse = nullptr;
    }
}

// ---- edge flips

float AngleBetween(cVec3 a, cVec3 b) {
    a.Normalize();
    b.Normalize();
    float d = a.Dot(b);
    // Rounding can push the dot product slightly past 1, where acos would return NaN. A zero
    // vector gives 0 and so pi / 2.
    if (d > 1) d = 1;
    if (d < -1) d = -1;
    return std::acos(d);
}

// Sides 10, 5.004 and 5.004 qualify, since 10 * 1.001 = 10.01 exceeds 10.008; with 5.01 twice the
// sum is 10.02 and they do not.
bool IsCapTriangle(const HalfEdge* h) {
    const cVec3& p = h->origin->position;
    const cVec3& q = h->next->origin->position;
    const cVec3& apex = h->next->next->origin->position;
    const float d1 = p.Distance(q), d2 = q.Distance(apex), d3 = apex.Distance(p);
    return d1 > d2 && d1 > d3 && d1 * 1.001f > d2 + d3;
}

// Replaces the diagonal a-b of the two triangles by c0-c1. The tests all come before the first
// write, so a false answer leaves the mesh untouched.
bool HalfEdgeMesh::FlipEdge(HalfEdge* h) {
    if (!h->origin || !h->opposite) return false;
    HalfEdgeFace* f1 = h->face;
    HalfEdgeFace* f2 = h->opposite->face;
    if (!f1 || !f2 || !f1->halfEdge || !f2->halfEdge) return false;
    HalfEdgeVertex* a = h->origin;
    HalfEdgeVertex* b = h->next->origin;
    if (!b) return false;

    // Every half-edge of both faces has an opposite; the corner that is
    // neither a nor b is the face's apex.
    HalfEdgeVertex* apex[2] = {nullptr, nullptr};
    HalfEdgeFace* const pair[2] = {f1, f2};
    for (int f = 0; f < 2; ++f) {
        HalfEdge* e = pair[f]->halfEdge;
        for (int k = 0; k < 3; ++k, e = e->next) {
            if (!e->opposite || !e->origin) return false;
            if (e->origin != a && e->origin != b) apex[f] = e->origin;
        }
        if (!apex[f]) return false;
    }
    HalfEdgeVertex* c0 = apex[0];
    HalfEdgeVertex* c1 = apex[1];
    const cVec3 A = a->position, B = b->position, C0 = c0->position, C1 = c1->position;

    cVec3 n1 = UnitCross(A - C0, B - C0);
    cVec3 n2 = UnitCross(B - C1, A - C1);
    // A sliver's normal is unreliable, so a cap borrows its neighbour's. With two caps both end up
    // with n2.
    if (IsCapTriangle(h)) n1 = n2;
    if (IsCapTriangle(h->opposite)) n2 = n1;
    // For unit normals this allows about 6.3 degrees between the faces; a zero normal gives 0 and
    // refuses the flip.
    if (n1.Dot(n2) < 0.994f) return false;

    // Already locally Delaunay when the opposite angles sum to less than pi.
    const cVec3 M = (A + B) * 0.5f;
    // Both apexes are dropped onto the plane through the edge's midpoint, so that the two angles
    // are measured in one plane.
    const cVec3 p0 = C0 - n1 * n1.Dot(C0 - M);
    const cVec3 p1 = C1 - n1 * n1.Dot(C1 - M);
    if (AngleBetween(A - p0, B - p0) + AngleBetween(A - p1, B - p1) < 3.1415927f) return false;

    // Normals of the two new triangles. If either faces away or has no area, the flip would fold
    // the surface or leave a degenerate triangle.
    const cVec3 y = UnitCross(C1 - A, C0 - A);
    const cVec3 z = UnitCross(C0 - B, C1 - B);
    if (!(y.Dot(n1) > 0 && z.Dot(n1) > 0 && y.Dot(n2) > 0 && z.Dot(n2) > 0)) return false;

    // The six half-edges by their ends.
    HalfEdge* e1 = h;
    HalfEdge* e2 = h->opposite;
    HalfEdge *p = nullptr, *q = nullptr, *r = nullptr, *s = nullptr;
    for (int f = 0; f < 2; ++f) {
        HalfEdge* e = pair[f]->halfEdge;
        for (int k = 0; k < 3; ++k, e = e->next) {
            HalfEdgeVertex* from = e->origin;
            HalfEdgeVertex* to = e->next->origin;
            if (from == c0 && to == a) p = e;
            if (from == b && to == c0) q = e;
            if (from == a && to == c1) r = e;
            if (from == c1 && to == b) s = e;
        }
    }
    if (!p || !q || !r || !s) return false;
    if (!p->opposite || !q->opposite || !r->opposite || !s->opposite) return false;

    // f1 becomes c1, c0, a and f2 becomes c0, c1, b. The four outer half-edges keep origin and
    // opposite; e1 and e2 get new origins and remain each other's opposites.
    p->next = r;
    p->face = f1;
    r->next = e1;
    r->face = f1;
    e1->origin = c1;
    e1->next = p;
    e1->face = f1;
    q->next = e2;
    q->face = f2;
    e2->origin = c0;
    e2->next = s;
    e2->face = f2;
    s->next = q;
    s->face = f2;
    // The old first corner may now belong to the other face, as q went from f1 to f2.
    f1->halfEdge = e1;
    f2->halfEdge = e2;
    return true;
}

}  // namespace scene
