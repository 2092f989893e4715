// Loop cuts through selected edge rings, extrusion of selected edges to a
// point, spins of selected edges and extrusion of selected faces.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {

using comms::cVec3;

namespace {

// Cuts, pulls out, turns and extrudes parts of the mesh, starting from the selected edges or
// faces. Each operation reads corner rings and the edge tables, changes faces through the mesh's
// own methods and rebuilds the connectivity where a later step looks up edges again. Old vertex
// numbers are kept in local tables that map them to their copies, so a shared vertex or edge is
// handled once. The edge operations leave the resulting edges selected, while face extrusion puts
// the caller's selection back. Edge pairs are compared with the smaller vertex first, which is
// what Sorted provides.
IntPair Sorted(int a, int b) { return a < b ? IntPair{a, b} : IntPair{b, a}; }

bool Listed(const DynArray<IntPair>& list, const IntPair& e) {
    for (const IntPair& x : list)
        if (x == e) return true;
    return false;
}

// Closes the gaps in place and keeps the order of the remaining pairs.
void RemovePair(DynArray<IntPair>& list, const IntPair& e) {
    int kept = 0;
    for (int i = 0; i < list.NValues; ++i)
        if (!(list[i] == e)) list[kept++] = list[i];
    list.NValues = kept;
}

bool ValidVert(const ClusteredMesh& m, int v) { return uint32_t(v) < uint32_t(m.Positions.NValues); }

cVec3 NormalOf(const ClusteredMesh& m, int v) {
    return uint32_t(v) < uint32_t(m.Normals.NValues) ? m.Normals[v] : cVec3(0, 0, 1);
}

}  // namespace

void LoopCut(ClusteredMesh& m, int a, int b, float r) {
    if (!ValidVert(m, a) || !ValidVert(m, b) || a == b || !std::isfinite(r)) return;
    const IntPair start = Sorted(a, b);
    // The walk measures along the sorted edge, so the fraction turns round with it: a=9, b=4,
    // r=0.25 becomes edge (4,9) with r=0.75.
    if (start.a != a) r = 1 - r;
    if (!Listed(m.SelEdges, start)) return;
    UniquePairs(m.SelEdges);
    using Item = ClusteredMesh::RingCut;
    std::vector<std::pair<Item, Item>> pairs;
    // The walk is completed before the first split, so the mesh does not change under it.
    m.WalkEdgeRingCuts(start, r, [&](const Item& from, const Item& to) { pairs.push_back({to, from}); });
    DynArray<IntPair> selection;
    selection.AddMany(m.SelEdges.Values, m.SelEdges.NValues);
    PairTable made(uint32_t(pairs.size() * 2 + 4));
    // Neighbouring faces of the ring share an edge, so the result is remembered and the edge is
    // split once; a failed split is remembered too. In the selection the two halves replace the
    // edge: (4,9) split at vertex 30 becomes (4,30) and (9,30).
    auto splitOf = [&](const Item& it) {
        const UniKey2 key = EdgeKey(it.edge.a, it.edge.b);
        if (const int* v = made.Get(key)) return *v;
        const int v = m.SplitEdgeAt(it.edge.a, it.edge.b, std::clamp(it.s, 0.0f, 1.0f), true).a;
        made.Add(key, v);
        if (v >= 0) {
            RemovePair(selection, it.edge);
            selection.Add(Sorted(it.edge.a, v));
            selection.Add(Sorted(v, it.edge.b));
        }
        return v;
    };
    for (const auto& p : pairs) {
        const int vw = splitOf(p.first), ve = splitOf(p.second);
        if (vw < 0 || ve < 0) continue;
        // Rebuilt after each successful cut, so the next split finds the faces that now lie on its
        // edges.
        if (m.SplitFaceAtVertices(vw, ve, false)) m.RebuildConnectivity();
    }
    m.SelEdges.NValues = 0;
    m.SelEdges.AddMany(selection.Values, selection.NValues);
    m.Changed = true;
}

void ExtrudeEdgesTo(ClusteredMesh& m, const cVec3& target) {
    // One test covers all three components: a NaN or an infinity in any of them makes the sum
    // non-finite, as opposite infinities add up to NaN.
    if (!std::isfinite(target.x + target.y + target.z)) return;
    m.SymmetrizeSelEdges();
    const int V = m.Positions.NValues;
    auto mid = [&](const IntPair& e) { return (m.Positions[e.a] + m.Positions[e.b]) * 0.5f; };
    std::vector<uint8_t> side(size_t(V), 0);  // bit 0 the target's side, bit 1 the far side
    float best = FLT_MAX;
    int nearest = -1;
    for (const IntPair& e : m.SelEdges) {
        if (!ValidVert(m, e.a) || !ValidVert(m, e.b)) continue;
        // The midpoint decides for the whole edge, so a vertex between edges on different sides
        // collects both bits.
        const bool near = SameSymmetrySide(mid(e), target);
        for (int v : {e.a, e.b}) {
            side[size_t(v)] |= near ? 1 : 2;
            const float d = (m.Positions[v] - target).Length();
            if (near && d < best) best = d, nearest = v;
        }
    }
    if (nearest < 0) return;
    // One offset serves the whole near side: it takes the nearest vertex to the target, before
    // snapping, and the others move in parallel. With the nearest at (1,0,0) and the target at
    // (1,0,2), a vertex at (5,0,0) goes to (5,0,2).
    const cVec3 d = target - m.Positions[nearest];
    cVec3 dm = d;
    MirrorDirection(dm);
    std::vector<int> moved(size_t(V), -1);
    for (int v = 0; v < V; ++v) {
        if (!side[size_t(v)]) continue;
        // A vertex on both sides takes the mean, which cancels the mirrored part: with a mirror in
        // x, (1,2,0) and (-1,2,0) give (0,2,0), so it stays in the plane.
        const cVec3 offset = side[size_t(v)] == 3 ? (d + dm) * 0.5f : side[size_t(v)] == 1 ? d : dm;
        const cVec3 p = m.SnapToSurface(m.Positions[v] + offset, NormalOf(m, v), nullptr, false);
        moved[size_t(v)] = m.AddVertex(p, NormalOf(m, v));
    }
    DynArray<IntPair> made;
    DynArray<int> ring;
    for (const IntPair& e : m.SelEdges) {
        if (!ValidVert(m, e.a) || !ValidVert(m, e.b) || e.a >= V || e.b >= V) continue;
        const int v = e.a, w = e.b, v2 = moved[size_t(v)], w2 = moved[size_t(w)];
        if (v2 < 0 || w2 < 0) continue;
        // The new quad has to run along the old edge against the face already there. If that face
        // goes v to w, the quad closes w to v, and the other way round otherwise.
        bool forward = false;
        ForEachRingEntry(m.EdgeFaces, EdgeKey(v, w), [&](int f) {
            const int n = m.GetFaceVertRing(f, ring);
            for (int i = 0; i < n; ++i) forward = forward || (ring[i] == v && ring[(i + 1) % n] == w);
        });
        const int f = m.AddFace(0, -1, -1);
        if (forward) {
            const int quad[4] = {v2, w2, w, v};
            m.SetFaceVerts(f, quad, 4);
        } else {
            const int quad[4] = {v, w, w2, v2};
            m.SetFaceVerts(f, quad, 4);
        }
        made.Add(Sorted(v2, w2));
    }
    if (paint::SymmetryFlags & 7) {
        // The tables do not know the new quads yet, so they are rebuilt before the mirror vertices
        // are worked out. Both sides were snapped separately; the copies on the target's side
        // lead, and those with both bits are left alone.
        m.RebuildConnectivity();
        m.BuildMirrorVerts(true);
        for (int v = 0; v < V; ++v)
            if (moved[size_t(v)] >= 0 && side[size_t(v)] == 1) m.MirrorVertPosition(moved[size_t(v)]);
    }
    m.SelEdges.NValues = 0;
    m.SelEdges.AddMany(made.Values, made.NValues);
    m.UpdateNormals(true);
    m.RebuildConnectivity();
    m.Changed = true;
}

void SpinEdges(ClusteredMesh& m, int direction) {
    if (direction == 0) m.SymmetrizeSelEdges();
    DynArray<IntPair> edges, next;
    // Works from a copy, since the edges are dissolved and replaced during the loop and SelEdges
    // is rewritten at the end.
    edges.AddMany(m.SelEdges.Values, m.SelEdges.NValues);
    DynArray<int> ring;
    const cVec3 positive(10000, 10000, 10000);
    for (const IntPair& e : edges) {
        if (!ValidVert(m, e.a) || !ValidVert(m, e.b) || e.a == e.b) continue;
        const bool same = SameSymmetrySide((m.Positions[e.a] + m.Positions[e.b]) * 0.5f, positive);
        // The mirror image has to turn the other way to stay symmetric, so 0 and 1 change places
        // on the far side.
        const int dir = same ? direction : 1 - direction;
        int corner[2] = {-1, -1}, k = 0;
        ForEachRingEntry(m.EdgeFaces, EdgeKey(e.a, e.b), [&](int f) {
            if (k >= 2) return;
            const int n = m.GetFaceVertRing(f, ring);
            for (int j = 0; j < n; ++j) {
                const int p = ring[(j + n - 1) % n], q = ring[j];
                if (Sorted(p, q) == e) {
                    // Takes the corner just after the edge, or just before it, in each face's own
                    // ring. For rings 1,2,3,4 and 2,1,5,6 with edge (1,2), direction 0 gives 3 and
                    // 5, and direction 1 gives 4 and 6. Two triangles have one free corner each,
                    // so both directions give the same edge.
                    corner[k] = ring[dir == 0 ? (j + 1) % n : (j + n - 2) % n];
                    break;
                }
            }
            ++k;
        });
        // A border edge, or one without two different corners, cannot turn; it stays as it is and
        // remains selected.
        if (k < 2 || corner[0] < 0 || corner[1] < 0 || corner[0] == corner[1]) {
            next.Add(e);
            continue;
        }
        m.DissolveEdge(e.a, e.b);
        // The two faces are now one, and the split below has to find that face by the two corners.
        m.RebuildConnectivity();
        if (m.SplitFaceAtVertices(corner[0], corner[1], false)) {
            m.RebuildConnectivity();
            next.Add(Sorted(corner[0], corner[1]));
        }
    }
    m.SelEdges.NValues = 0;
    m.SelEdges.AddMany(next.Values, next.NValues);
    m.RebuildConnectivity();
    m.DropDeadSelections();
    m.Changed = true;
}

void ExtrudeFaces(ClusteredMesh& m) {
    DynArray<int> kept;
    // Copied before the mirror faces join the selection, so that they are extruded as well but are
    // not left selected.
    kept.AddMany(m.SelFaces.Values, m.SelFaces.NValues);
    if (paint::SymmetryFlags & 7)
        for (int i = 0, n = m.SelFaces.NValues; i < n; ++i) {
            const int g = m.FindMirrorFace(m.SelFaces[i]);
            bool listed = g < 0;
            for (int f : m.SelFaces) listed = listed || f == g;
            if (!listed) m.SelFaces.Add(g);
        }
    std::vector<int> faces;
    for (int f : m.SelFaces)
        if (uint32_t(f) < uint32_t(m.Faces.NValues) && std::find(faces.begin(), faces.end(), f) == faces.end())
            faces.push_back(f);
    PairTable uses(uint32_t(faces.size() * 8 + 4));
    DynArray<int> ring, uvRing;
    for (int f : faces) {
        const int n = m.GetFaceVertRing(f, ring);
        for (int i = 0; i < n; ++i) uses.Add(EdgeKey(ring[i], ring[(i + 1) % n]), f);
    }
    // A side used once among the chosen faces is on the patch's border, one used twice is inside.
    // Two quads sharing an edge have eight sides, of which six are border and get a side face.
    auto border = [&](int p, int c) { return uses.Count(EdgeKey(p, c)) == 1; };
    const int V = m.Positions.NValues, T = m.UVVerts.NValues;
    std::vector<int> dup(size_t(V), -1), dupUV(size_t(T), -1);
    for (int f : faces) {
        const int n = m.GetFaceVertRing(f, ring);
        for (int i = 0; i < n; ++i) {
            const int p = ring[i], c = ring[(i + 1) % n];
            // Taking the end c is enough: with consistent winding the border runs in closed loops,
            // so each of its vertices ends some side. Inner vertices get no copy and stay with the
            // patch.
            if (!border(p, c) || !ValidVert(m, c) || c >= V || dup[size_t(c)] >= 0) continue;
            const cVec3 normal = m.Normals.NValues == m.Positions.NValues ? m.Normals[c] : cVec3(0, 0, 0);
            // The copy lies exactly on the original, so the side faces have no height until the
            // patch is moved.
            dup[size_t(c)] = m.AddVertex(m.Positions[c], normal);
        }
    }
    for (int f : faces) {
        const int n = m.GetFaceVertRing(f, ring);
        if (m.GetFaceUVRing(f, uvRing) != n) continue;
        for (int i = 0; i < n; ++i) {
            const int v = ring[i], t = uvRing[i];
            if (!ValidVert(m, v) || v >= V || dup[size_t(v)] < 0 || uint32_t(t) >= uint32_t(T) || dupUV[size_t(t)] >= 0)
                continue;
            // Copies go by UV vertex and not by mesh vertex: a vertex on a UV seam has several,
            // and each gets its own copy, all naming the same new mesh vertex.
            UVVertex copy = m.UVVerts[t];
            copy.Vert = dup[size_t(v)];
            dupUV[size_t(t)] = m.UVVerts.Add(copy);
        }
    }
    auto dupOf = [&](int v) { return uint32_t(v) < uint32_t(V) && dup[size_t(v)] >= 0 ? dup[size_t(v)] : v; };
    auto dupUVOf = [&](int t) { return uint32_t(t) < uint32_t(T) && dupUV[size_t(t)] >= 0 ? dupUV[size_t(t)] : t; };
    for (int f : faces) {
        const int n = m.GetFaceVertRing(f, ring);
        const bool hasUV = m.GetFaceUVRing(f, uvRing) == n;
        // The side faces need the old numbers, which is also what the border count is keyed by;
        // ring and uvRing are overwritten further down.
        const std::vector<int> corners(ring.begin(), ring.end()), uvs(uvRing.begin(), uvRing.end());
        for (int i = 0; i < n; ++i) {
            const int p = corners[size_t(i)], c = corners[size_t((i + 1) % n)];
            if (!border(p, c)) continue;
            const int side = m.AddFace(0, m.Faces[f].Group, m.Faces[f].UVSet);
            const ClusteredFace record = m.Faces[f];
            m.Faces[side] = record;
            // Runs p to c like the old face did, so it fits the neighbour outside, and c to p
            // along the copies, against the moved face. Side 3 to 8 with copies 20 and 21 gives 8,
            // 21, 20, 3.
            const int quad[4] = {c, dupOf(c), dupOf(p), p};
            m.SetFaceVerts(side, quad, 4);
            if (hasUV) {
                const int tp = uvs[size_t(i)], tc = uvs[size_t((i + 1) % n)];
                const int q[4] = {tc, dupUVOf(tc), dupUVOf(tp), tp};
                m.SetFaceUVs(side, q, 4);
            }
        }
        // The face itself becomes the top of the extrusion, after its side faces were made from
        // the old corners.
        for (int& v : ring) v = dupOf(v);
        m.SetFaceVerts(f, ring);
        if (hasUV) {
            for (int& t : uvRing) t = dupUVOf(t);
            m.SetFaceUVs(f, uvRing);
        }
    }
    m.RebuildConnectivity();
    m.UpdateNormals(true);
    m.SelFaces.NValues = 0;
    m.SelFaces.AddMany(kept.Values, kept.NValues);
    m.Changed = true;
}

}  // namespace retopo
