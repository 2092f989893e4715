// Repairs of the retopology mesh after an automatic retopology: holes closed
// with one face each, odd-sided faces paired or collapsed away and large
// faces split along good diagonals, and pairs of hexagons between two
// valence-3 vertices split into four quads.

#include <algorithm>
#include <cfloat>
#include <map>
#include <vector>

#include "retopo/auto/quad_mesher.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {

namespace {

// Repairs a polygon mesh in place by closing borders, merging or collapsing faces, and cutting
// large ones. Each repair reads face rings and the edge and neighbour tables, picks an edge or a
// diagonal, and hands the change to the mesh's own editing methods. Those tables must be current
// on entry and are rebuilt after an edit before the next decision relies on them. Rings are copied
// out wherever a second ring is read into the shared buffer.
constexpr int kMostHoles = 100000;
constexpr int kLongestHole = 10000;

std::vector<int> FacesOnEdge(const ClusteredMesh& mesh, int a, int b) {
    std::vector<int> faces;
    // A face that runs the same edge twice is listed once. Callers get their own list, so they can
    // edit the mesh while holding it.
    ForEachRingEntry(mesh.EdgeFaces, EdgeKey(a, b), [&](int f) {
        if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
    });
    return faces;
}

// Counts from a table made earlier, so a vertex added since then gives 0 until VertexFaces is run
// again.
int FacesAtVertex(const ClusteredMesh& mesh, int v, const std::vector<std::vector<int>>& vertexFaces) {
    (void)mesh;
    return v >= 0 && v < int(vertexFaces.size()) ? int(vertexFaces[size_t(v)].size()) : 0;
}

std::vector<std::vector<int>> VertexFaces(const ClusteredMesh& mesh) {
    std::vector<std::vector<int>> table(size_t(mesh.Positions.NValues));
    DynArray<int> ring;
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        mesh.GetFaceVertRing(f, ring);
        for (int v : ring)
            if (v >= 0 && v < mesh.Positions.NValues) table[size_t(v)].push_back(f);
    }
    return table;
}

// Counts edges rather than faces: a border vertex between two quads has three neighbours but only
// two faces.
int NeighbourCount(const ClusteredMesh& mesh, int v) { return mesh.VertNeighbours.Count(v); }

}  // namespace

void ClusteredMesh::CloseHoles() {
    struct Border {
        int key, previous, group, uvSet;
        bool live;
    };
    std::vector<Border> entries;
    std::map<int, std::vector<int>> byKey;
    DynArray<int> ring;
    for (int f = 0; f < Faces.NValues; ++f) {
        const int n = GetFaceVertRing(f, ring);
        for (int i = 0; i < n; ++i) {
            const int previous = ring[(i + n - 1) % n], current = ring[i];
            // An edge with exactly one face is a border. Its entry is filed under the corner where
            // the face's edge ends and leads back to the one where it starts, so chains run
            // against the faces' winding.
            if (EdgeFaces.Count(EdgeKey(previous, current)) != 1) continue;
            byKey[current].push_back(int(entries.size()));
            entries.push_back({current, previous, Faces[f].Group, Faces[f].UVSet, true});
        }
    }
    auto lookUp = [&](int key) -> Border* {
        auto it = byKey.find(key);
        if (it == byKey.end()) return nullptr;
        for (int i : it->second)
            if (entries[size_t(i)].live) return &entries[size_t(i)];
        return nullptr;
    };
    size_t first = 0;
    for (int hole = 0; hole < kMostHoles; ++hole) {
        while (first < entries.size() && !entries[first].live) ++first;
        if (first == entries.size()) break;
        const Border start = entries[first];
        // For a lone triangle 0 1 2 the entries lead 0 to 2, 2 to 1 and 1 to 0. The chain becomes
        // 0 2 1 and closes, which gives the new face the opposite winding along each shared edge.
        // The outer border of an open sheet is closed like any hole.
        std::vector<int> chain{start.key, start.previous};
        bool closed = false;
        int next = start.previous;
        for (int step = 0; step < kLongestHole; ++step) {
            const Border* e = lookUp(next);
            if (!e) break;
            if (e->previous == start.key) {
                closed = true;
                break;
            }
            chain.push_back(e->previous);
            next = e->previous;
            if (step + 1 == kLongestHole) closed = true;  // a chain cut short counts as closed
        }
        // Every entry at the chain's vertices is retired, whether the chain closed or not. The
        // starting entry is among them, so each round moves on and a broken border is not tried
        // again.
        for (int v : chain)
            if (auto it = byKey.find(v); it != byKey.end())
                for (int i : it->second) entries[size_t(i)].live = false;
        if (!closed || chain.size() < 3) continue;
        const int face = AddFace(0, start.group, start.uvSet);
        SetFaceVerts(face, chain.data(), int(chain.size()));
    }
    UpdateNormals(true);
    RebuildConnectivity();
    Changed = true;
}

void ClusteredMesh::MakeQuadDominant() {
    DynArray<int> ring;
    // 1. odd faces: triangle pairs become quads, the shortest edge between
    // two other odd faces collapses, until nothing collapses. Every round
    // rebuilds the adjacency, so the rounds are held to the odd faces there
    // were at the start (each round is meant to settle two of them): a mesh
    // full of odd faces stops with what it has rather than run for minutes.
    int rounds = 1;
    for (int f = 0; f < Faces.NValues; ++f)
        if (const int n = GetFaceVertRing(f, ring); n >= 3 && n % 2 == 1) ++rounds;
    for (bool collapsed = true; collapsed && rounds > 0; --rounds) {
        collapsed = false;
        float bestLength = FLT_MAX;
        int bestP = -1, bestC = -1;
        for (int f = 0; f < Faces.NValues; ++f) {
            const int n = GetFaceVertRing(f, ring);
            if (n < 3 || n % 2 == 0) continue;
            // The neighbours' rings are read into the same buffer below, so this face's ring must
            // be copied first.
            const std::vector<int> cycle(ring.Values, ring.Values + n);
            int pairP = -1, pairC = -1;
            for (int i = 0; i < n; ++i) {
                const int p = cycle[size_t((i + n - 1) % n)], c = cycle[size_t(i)];
                for (int g : FacesOnEdge(*this, p, c)) {
                    if (g == f) continue;
                    const int m = GetFaceVertRing(g, ring);
                    if (m < 3 || m % 2 == 0) continue;
                    // Two triangles joined over an edge make a quad. The break leaves only the
                    // list of faces on this edge, so a later edge with another triangle replaces
                    // this choice.
                    if (n == 3 && m == 3) {
                        pairP = p, pairC = c;
                        break;
                    }
                    const float length = PositionOf(c).Distance(PositionOf(p));
                    if (length < bestLength) bestLength = length, bestP = p, bestC = c;
                }
            }
            if (pairP >= 0) {
                DissolveEdge(pairP, pairC);
                RebuildConnectivity();
            }
        }
        // The shortest edge was noted during the sweep, and a triangle pair dissolved later in it
        // may have taken that edge away, hence the count. Collapsing it takes one corner from each
        // of its two odd faces, which makes both even.
        if (bestP >= 0 && EdgeFaces.Count(EdgeKey(bestP, bestC)) > 0) {
            CollapseEdge(bestP, bestC, false);
            RebuildConnectivity();
            collapsed = true;
        }
    }
    ValidateTopology(true);
    // 3. faces of six or more sides split along their best diagonal.
    bool split = false;
    for (int f = 0; f < Faces.NValues; ++f) {
        const int n = GetFaceVertRing(f, ring);
        if (n < 6) continue;
        const std::vector<int> v(ring.Values, ring.Values + n);
        float best = 0;
        int bestA = -1, bestB = -1;
        for (int k = 0; k < n; ++k)
            for (int l = 3; l <= n - 3; ++l) {
                const int e = (k + l) % n;
                if (e <= k) continue;
                // Shorter diagonals score higher, but an end with three neighbours outweighs
                // length, since the cut gives it a fourth: a diagonal of length 12 with one such
                // end scores 1088, one of length 2 with none only 98. A score of 0 or less is
                // never taken.
                float score = 100.0f - PositionOf(v[size_t(e)]).Distance(PositionOf(v[size_t(k)]));
                if (NeighbourCount(*this, v[size_t(k)]) == 3) score += 1000;
                if (NeighbourCount(*this, v[size_t(e)]) == 3) score += 1000;
                if (score > best) best = score, bestA = v[size_t(k)], bestB = v[size_t(e)];
            }
        if (bestA >= 0 && SplitFaceAtVertices(bestA, bestB, false)) {
            // The cut adds a neighbour at both ends, and the scores of the next face depend on
            // those counts.
            RebuildConnectivity();
            split = true;
        }
    }
    if (split) ValidateTopology(false);
}

void ClusteredMesh::DissolveFoldedSlivers() {
    DynArray<int> ring;
    bool any = false;
    for (int f = 0; f < Faces.NValues; ++f) {
        if (GetFaceVertRing(f, ring) != 3) continue;
        const int v[3] = {ring[0], ring[1], ring[2]};
        int longest = 0;
        float best = -1;
        for (int k = 0; k < 3; ++k) {
            const float l = PositionOf(v[k]).DistanceSq(PositionOf(v[(k + 1) % 3]));
            if (l > best) best = l, longest = k;
        }
        const int a = v[longest], b = v[(longest + 1) % 3];
        const comms::cVec3 n = GetFaceNormalSum(f).Normalized();
        // The triangle counts as folded when its normal is more than 120 degrees from that of a
        // face across its longest edge (cosine below -0.5). Dissolving that edge merges the two.
        for (int g : FacesOnEdge(*this, a, b))
            if (g != f && n.Dot(GetFaceNormalSum(g).Normalized()) < -0.5f) {
                DissolveEdge(a, b);
                RebuildConnectivity();
                any = true;
                break;
            }
    }
    if (any) {
        UpdateNormals(true);
        Changed = true;
    }
}

// Looks for two hexagons on a common edge, each with a three-faced vertex at the corner three
// places on from where that edge starts in its ring. The edge is halved and each hexagon is cut
// from its vertex to the new midpoint. Sweeps repeat until one changes nothing.
void ClusteredMesh::SplitHexagonPairs() {
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<std::vector<int>> vertexFaces = VertexFaces(*this);
        DynArray<int> ring;
        for (int a = 0; a < Faces.NValues; ++a) {
            bool splitHere = false;
            if (GetFaceVertRing(a, ring) != 6) continue;
            const std::vector<int> s(ring.Values, ring.Values + 6);
            for (int j = 0; j < 6; ++j) {
                const int e0 = s[size_t(j)], e1 = s[size_t((j + 1) % 6)], o = s[size_t((j + 3) % 6)];
                if (FacesAtVertex(*this, o, vertexFaces) != 3) continue;
                for (int b : FacesOnEdge(*this, e0, e1)) {
                    if (b == a || GetFaceVertRing(b, ring) != 6) continue;
                    const std::vector<int> t(ring.Values, ring.Values + 6);
                    int l = -1;
                    for (int i = 0; i < 6; ++i) {
                        const int x = t[size_t(i)], y = t[size_t((i + 1) % 6)];
                        // The second hexagon may run the edge either way, so both directions are
                        // accepted.
                        if ((x == e0 && y == e1) || (x == e1 && y == e0)) l = i;
                    }
                    if (l < 0) continue;
                    const int other = t[size_t((l + 3) % 6)];
                    if (FacesAtVertex(*this, other, vertexFaces) != 3) continue;
                    const int m = SplitEdgeAt(e0, e1, 0.5f, true).a;
                    if (m < 0) continue;
                    RebuildConnectivity();
                    SplitFaceAtVertices(o, m, false);
                    SplitFaceAtVertices(other, m, false);
                    RebuildConnectivity();
                    // The cuts change the face counts: a vertex that had three faces has four
                    // after its cut and no longer qualifies.
                    vertexFaces = VertexFaces(*this);
                    changed = splitHere = true;
                    break;
                }
                // The copied ring describes the hexagon before the split, so its other edges must
                // not be tried.
                if (splitHere) break;
            }
        }
        if (changed) {
            UpdateNormals(true);
            RebuildConnectivity();
            Changed = true;
        }
    }
}

void CloseMeshHoles(ClusteredMesh& mesh) { mesh.CloseHoles(); }

}  // namespace retopo
