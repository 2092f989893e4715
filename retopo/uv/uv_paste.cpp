// Transferring a UV layout between two pieces of the mesh with the same
// topology: the UV boundary of the recorded faces is matched with that of
// the selected faces (length, cyclic shift, orientation, corner valences,
// then face by face inwards), and every matched UV vertex of the recorded
// faces takes the UV of its partner.

#include <cfloat>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {
namespace {

// The sides of a UV vertex over all faces, one per direction per face side
// (an interior side counts twice): twice its face corners.
std::vector<int> UVValences(const ClusteredMesh& mesh) {
    // Corners are counted per face, so a UV vertex shared by four quads ends at 8 and the corner
    // of a lone quad at 2.
    std::vector<int> valence(size_t(mesh.UVVerts.NValues), 0);
    DynArray<int> ring;
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        mesh.GetFaceUVRing(f, ring);
        for (int t : ring)
            if (t >= 0 && t < mesh.UVVerts.NValues) valence[size_t(t)] += 2;
    }
    return valence;
}

// Fills the b field that MatchBoundaryLoops compares, so it has to run on both loops before the
// match; an index without a valence gets 0.
void GiveValences(comms::cList<IntPair>& loop, const std::vector<int>& valence) {
    for (IntPair& p : loop) p.b = p.a >= 0 && size_t(p.a) < valence.size() ? valence[size_t(p.a)] : 0;
}

int HalfEdgeFace(const UVEdgeLinks& links, int a, int b) {
    const int* f = links.DirectedUVEdges.Get(UniKey2(uint32_t(a), uint32_t(b)));
    return f ? *f : -1;
}

// a takes the upper 32 bits and b the lower, so (1, 2) and (2, 1) are different keys; the casts
// stop a negative b from spilling into a's half.
uint64_t SideKey(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

}  // namespace

// Records face indices, not coordinates: PasteUV works with the UVs as they are when it runs. An
// empty selection empties the clipboard and returns 0.
int ClusteredMesh::CopySelectedFaces(DynArray<int>& clipboard) {
    clipboard.NValues = 0;
    for (int f : SelFaces) clipboard.Add(f);
    return clipboard.NValues;
}

// Tries each cyclic shift in both orientations, 2n alignments for loops of n entries. One whose
// valences agree is carried inwards from the boundary, and of those that hold to the end the one
// with the smallest shape error fills pairs as (source, target). Empty loops, unequal lengths or
// no alignment that holds leave pairs empty and give false.
bool ClusteredMesh::MatchBoundaryLoops(const comms::cList<IntPair>& source, const comms::cList<IntPair>& target,
                                       DynArray<IntPair>& pairs, const UVEdgeLinks& links) const {
    pairs.NValues = 0;
    const int n = source.count;
    if (n == 0 || n != target.count) return false;
    const std::vector<int> all = UVValences(*this);
    auto valenceOf = [&](int t) { return t >= 0 && size_t(t) < all.size() ? all[size_t(t)] : 0; };

    double best = DBL_MAX;
    DynArray<int> ringF, ringG;
    for (int s = 0; s < 2 * n; ++s) {
        const bool reversed = s >= n;
        // From s = n on the alignment is mirrored. With n = 4 and s = 5, k = 0, 1, 2, 3 gives i =
        // 1, 2, 3, 0 and so the partners 2, 1, 0, 3.
        auto partner = [&](int k) {
            const int i = (s + k) % n;
            return reversed ? n - 1 - i : i;
        };
        bool same = true;
        for (int k = 0; k < n && same; ++k) same = source[k].b == target[partner(k)].b;
        if (!same) continue;

        std::unordered_map<int, int> map;
        std::vector<int> order;  // mapped source vertices in the order met
        auto bind = [&](int from, int to) {
            if (map.emplace(from, to).second) order.push_back(from);
        };
        for (int k = 0; k < n; ++k) bind(source[k].a, target[partner(k)].a);
        std::deque<std::pair<int, int>> pending;
        std::unordered_set<uint64_t> queued;
        auto queue = [&](int a, int b) {
            if (queued.insert(SideKey(a, b)).second) pending.emplace_back(a, b);
        };
        for (int k = 1; k < n; ++k) queue(source[k - 1].a, source[k].a);
        std::unordered_set<int> crossed;
        bool failed = false;
        while (!pending.empty() && !failed) {
            const auto [a, b] = pending.front();
            pending.pop_front();
            // The key leaves the set together with the side, so a side can be queued again later;
            // it is the crossed set that keeps a face from being expanded twice and so ends the
            // walk.
            queued.erase(SideKey(a, b));
            const int F = HalfEdgeFace(links, a, b);
            if (F >= 0 && crossed.count(F)) continue;
            const auto ma = map.find(a), mb = map.find(b);
            if (ma == map.end() || mb == map.end()) {
                failed = true;
                break;
            }
            const int ta = ma->second, tb = mb->second;
            // On a mirrored alignment the target's faces run the other way round, so the partner
            // face holds the side as tb, ta. Reversing its ring below turns that back into ta, tb,
            // and one search then serves both orientations.
            const int G = reversed ? HalfEdgeFace(links, tb, ta) : HalfEdgeFace(links, ta, tb);
            if (F < 0 || G < 0) continue;
            crossed.insert(F);
            const int c = GetFaceUVRing(F, ringF);
            GetFaceUVRing(G, ringG);
            if (reversed) ReverseIntList(ringG);
            if (c != ringG.NValues || c == 0) {
                failed = true;
                break;
            }
            int i = -1, j = -1;
            for (int m = 0; m < c; ++m) {
                if (ringF[m] == a && ringF[(m + 1) % c] == b) i = m;
                if (ringG[m] == ta && ringG[(m + 1) % c] == tb) j = m;
            }
            if (i < 0 || j < 0) {
                failed = true;
                break;
            }
            // This must precede the binding below: it looks for sides with an end still unmapped,
            // and afterwards there would be none, so the walk would stop at the first row. The
            // side is queued as q, p because the neighbouring face runs along it in the opposite
            // direction.
            for (int m = 0; m < c; ++m) {
                const int p = ringF[m], q = ringF[(m + 1) % c];
                if (!map.count(p) || !map.count(q)) queue(q, p);
            }
            // Both rings are read from the shared side on: with c = 4, i = 1 and j = 3, the
            // corners 1, 2, 3, 0 meet 3, 0, 1, 2. Only corners met for the first time are tested
            // and bound.
            for (int m = 0; m < c && !failed; ++m) {
                const int from = ringF[(i + m) % c], to = ringG[(j + m) % c];
                if (map.count(from)) continue;
                if (valenceOf(from) != valenceOf(to)) failed = true;
                else bind(from, to);
            }
        }
        if (failed) continue;

        // The shape error: the sides' relative lengths on both pieces.
        double s1 = 0, s2 = 0;
        struct Side {
            double d1, d2;
        };
        std::vector<Side> sides;
        DynArray<int> ring;
        for (int f = 0; f < Faces.NValues; ++f) {
            const int m = GetFaceUVRing(f, ring);
            for (int e = 0; e < m; ++e) {
                const int k = ring[e], v = ring[(e + 1) % m];
                const auto mk = map.find(k), mv = map.find(v);
                if (mk == map.end() || mv == map.end()) continue;
                const double d1 = double((UVOf(UVVerts, v) - UVOf(UVVerts, k)).Length());
                const double d2 = double((UVOf(UVVerts, mv->second) - UVOf(UVVerts, mk->second)).Length());
                // Both directions of the side.
                for (int twice = 0; twice < 2; ++twice) sides.push_back({d1, d2});
                s1 += 2 * d1;
                s2 += 2 * d2;
            }
        }
        // Dividing by the sums makes the error independent of scale: a 1 by 3 rectangle against a
        // unit square has s1 = 16 and s2 = 8, each of the 8 entries differs by 0.0625, and the
        // error is 0.03125. Squares of any two sizes give 0.
        double error = 0;
        if (s1 > 0 && s2 > 0)
            for (const Side& side : sides) {
                const double d = side.d1 / s1 - side.d2 / s2;
                error += d * d;
            }
        // The strict comparison keeps the earlier alignment on a tie, so an unmirrored one wins
        // over an equally good mirrored one.
        if (error < best) {
            best = error;
            pairs.NValues = 0;
            for (int from : order) pairs.Add(IntPair{from, map[from]});
        }
    }
    return pairs.NValues > 0;
}

// Works in rounds: match the boundaries, copy the UVs of the selected faces into the recorded
// ones, peel the recorded faces along their boundary and match again. The clipboard is used up on
// the way; true means that at least one round matched.
bool ClusteredMesh::PasteUV(DynArray<int>& clipboard) {
    if (clipboard.NValues == 0 || SelFaces.NValues == 0) return false;
    bool pasted = false;
    DynArray<int> selected;
    for (int f : SelFaces) selected.Add(f);
    for (;;) {
        UVEdgeLinks links;
        links.Build(*this);
        const std::vector<int> valence = UVValences(*this);
        comms::cList<IntPair> source, target;
        GetUVBorderLoop(clipboard, source, links);
        GetUVBorderLoop(selected, target, links);
        GiveValences(source, valence);
        GiveValences(target, valence);
        DynArray<IntPair> pairs;
        if (MatchBoundaryLoops(source, target, pairs, links)) {
            // Pushed once, ahead of the first write, so that all rounds fall under a single undo
            // step.
            if (!pasted) PushRetopoUndo(0);
            pasted = true;
            for (const IntPair& p : pairs) {
                if (p.a < 0 || p.b < 0 || p.a >= UVVerts.NValues || p.b >= UVVerts.NValues) continue;
                UVVerts[p.a].TexU = UVVerts[p.b].TexU;
                UVVerts[p.a].TexV = UVVerts[p.b].TexV;
            }
        }
        Changed = true;

        // Peel the faces that touch this boundary.
        std::unordered_set<int> onLoop;
        // One shared corner is enough to peel a face. In a block of 3 by 3 quads the first round
        // removes the outer eight and the second the middle one.
        for (const IntPair& p : source) onLoop.insert(p.a);
        DynArray<int> kept, ring;
        for (int f : clipboard) {
            GetFaceUVRing(f, ring);
            bool touches = false;
            for (int t : ring) touches = touches || onLoop.count(t) > 0;
            if (!touches) kept.Add(f);
        }
        // A round that removes nothing would repeat itself for ever, so it ends the loop just as
        // an empty clipboard does.
        const bool removed = kept.NValues < clipboard.NValues;
        clipboard.NValues = 0;
        for (int f : kept) clipboard.Add(f);
        if (!removed || clipboard.NValues == 0) break;
    }
    return pasted;
}

}  // namespace retopo
