// Seams of the retopology mesh and the UV-side adjacency that the UV editing
// walks: border loops, ring and loop steps, chains of selected UV edges and
// the step from a marked edge to the next one across a face.
#include <cmath>

#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {

using comms::cVec2;

// Keeps the seam table of the mesh and walks its UV connectivity. Seams are keyed by vertex pairs,
// while border loops, ring steps and loop steps work on pairs of UV indices. Those walks read
// tables filled beforehand: UVEdgeLinks for GetUVBorderLoop, UVTopology for the ring and loop
// steps. Both are snapshots of the face rings, so they must be built before use and again after
// the rings change.
void ClusteredMesh::MarkSelEdgesAsSeams(bool mark) {
    for (const IntPair& e : SelEdges) {
        const UniKey2 key = EdgeKey(e.a, e.b);
        if (mark)
            SeamEdges.Add(key, 1);
        else
            SeamEdges.RemoveNth(key, -1);
    }
}

void ClusteredMesh::ClearSeams() {
    // Keys are gathered first and removed after the walk, so the table isn't altered under its own
    // iterator.
    DynArray<UniKey2> drop;
    PairTable::Iterator it;
    SeamEdges.Begin(it);
    while (auto* node = SeamEdges.NextNode(it)) {
        bool touches = false;
        ForEachRingEntry(EdgeFaces, node->key, [&](int f) {
            if (f < 0 || f >= Faces.NValues) return;
            const ClusteredFace& face = Faces[f];
            if (face.UVSet == CurUVSet && (!RetopoMode || face.Group == CurGroup)) touches = true;
        });
        if (touches) drop.Add(node->key);
    }
    for (const UniKey2& key : drop) SeamEdges.RemoveNth(key, -1);
}

void ClusteredMesh::AddUVSetSeams() {
    // With a single UV set no edge can lie between two.
    bool several = false;
    for (int i = 1; i < Faces.NValues && !several; ++i) several = Faces[i].UVSet != Faces[0].UVSet;
    if (!several) return;
    for (int i = 0; i < Faces.NValues; ++i) {
        int previous = -1;
        bool first = true;
        ForEachRingEntry(FaceVerts, i, [&](int v) {
            if (!first) {
                const UniKey2 key = EdgeKey(previous, v);
                bool differs = false;
                ForEachRingEntry(EdgeFaces, key, [&](int s) {
                    // Comparing with earlier faces alone tests each pair once: for faces 3 and 7
                    // on one edge, the difference is seen at i = 7.
                    if (s >= 0 && s < i && Faces[s].UVSet != Faces[i].UVSet) differs = true;
                });
                if (differs) SeamEdges.Replace(key, 1);
            }
            first = false;
            previous = v;
        });
    }
}

namespace {

void SizeTable(auto& table, int count) {
    table.Free();
    table.Rehash(count > 0 ? count : 32);
}

}  // namespace

void UVEdgeLinks::Build(const ClusteredMesh& mesh) {
    SizeTable(DirectedUVEdges, mesh.Faces.NValues + 10);
    SizeTable(UVLinks, mesh.Faces.NValues + 10);
    DynArray<int> ring;
    for (int i = 0; i < mesh.Faces.NValues; ++i) {
        const int n = mesh.GetFaceUVRing(i, ring);
        for (int j = 0; j < n; ++j) {
            const int a = ring[j], b = ring[(j + 1) % n];
            // Direction matters here: a ring 1, 2, 3 stores 1-2, 2-3 and 3-1, and a neighbour
            // wound the same way stores 2-1. A side whose reverse is absent therefore lies on the
            // border.
            DirectedUVEdges.PushFront(UniKey2(uint32_t(a), uint32_t(b)), i);
            UVLinks.AddUnique(a, b);
            UVLinks.AddUnique(b, a);
        }
    }
}

// Follows a UV border from the first open side found in the given faces; the faces supply just
// that start, and the walk uses links of the whole mesh. A lone triangle 0, 1, 2 starts with 0 and
// 1, adds 2, and closes on meeting 0, which isn't repeated. Without an open side the list stays
// empty. A walk that gets stuck leaves its partial chain in the list.
void ClusteredMesh::GetUVBorderLoop(const DynArray<int>& faces, comms::cList<IntPair>& out,
                                    const UVEdgeLinks& links) const {
    out.Reset();
    auto hasSide = [&](int from, int to) { return links.DirectedUVEdges.Get(UniKey2(uint32_t(from), uint32_t(to))); };
    int s = -1, t = -1;
    DynArray<int> ring;
    for (int k = 0; k < faces.NValues && s < 0; ++k) {
        const int n = GetFaceUVRing(faces[k], ring);
        for (int j = 1; j < n; ++j)
            if (!hasSide(ring[j], ring[j - 1])) {
                s = ring[j - 1], t = ring[j];
                break;
            }
    }
    if (s < 0) return;
    out.Add(IntPair{s, 0});
    out.Add(IntPair{t, 0});
    bool closed = false;
    for (int pass = 0; pass < 50001 && !closed; ++pass) {
        const int cur = out[out.count - 1].a, prev = out[out.count - 2].a;
        const int before = out.count;
        ForEachRingEntry(links.UVLinks, cur, [&](int e) {
            // A face running from e to cur means this side is either interior or a border side
            // leading backwards, so it's skipped.
            if (e == prev || hasSide(e, cur)) return;
            if (e == s)
                closed = true;
            else
                out.Add(IntPair{e, 0});
        });
        // A pass that finds nothing would repeat itself unchanged.
        if (out.count == before) break;
    }
    for (IntPair& p : out) p.b = links.UVLinks.Count(p.a);
}

void UVTopology::Build(const ClusteredMesh& mesh) {
    // The pointer is kept and NextRingEdge reads the mesh through it, so the mesh must outlive
    // this object.
    Mesh = &mesh;
    SizeTable(UVEdgeTable, mesh.UVVerts.NValues + 10);
    SizeTable(UVLinks, mesh.UVVerts.NValues + 10);
    for (int i = 0; i < mesh.Faces.NValues; ++i) {
        int p = -1;
        bool first = true;
        ForEachRingEntry(mesh.FaceUVs, i, [&](int q) {
            if (!first) {
                UVLinks.AddUnique(p, q);
                UVLinks.AddUnique(q, p);
                UVEdgeTable.Add(EdgeKey(p, q), i);
            }
            first = false;
            p = q;
        });
    }
}

// Steps across a quad to the edge opposite (a, b), using the face at position side in the edge's
// list. In ring 1, 2, 3, 4, edge (1, 2) leads to (3, 4), the one side sharing no end with it.
// Faces that aren't quads, and a selected opposite edge unless keepSelected is set, give the empty
// pair.
IntPair UVTopology::NextRingEdge(int a, int b, int side, bool keepSelected) const {
    const IntPair none;
    if (!Mesh) return none;
    const int* f = UVEdgeTable.Get(EdgeKey(a, b), side);
    if (!f || Mesh->FaceVerts.Count(*f) != 5) return none;
    IntPair result = none;
    bool done = false;
    int p = -1;
    bool first = true;
    ForEachRingEntry(Mesh->FaceUVs, *f, [&](int q) {
        if (!first && !done) {
            const IntPair e{std::min(p, q), std::max(p, q)};
            const bool sharesEnd = e.a == a || e.a == b || e.b == a || e.b == b;
            if (!sharesEnd) {
                bool selected = false;
                if (!keepSelected)
                    for (const IntPair& s : Mesh->SelUVEdges)
                        if (std::min(s.a, s.b) == e.a && std::max(s.a, s.b) == e.b) selected = true;
                if (!selected) result = e, done = true;
            }
        }
        first = false;
        p = q;
    });
    return result;
}

IntPair UVTopology::NextLoopEdge(int a, int b, int c, bool) const {
    const IntPair none;
    const UniKey2 edge = EdgeKey(a, b);
    const int k = UVEdgeTable.Count(edge), m = UVLinks.Count(c);
    IntPair result = none;
    // On a border, the loop continues past c along the other border edge, and only where c has
    // exactly three neighbours.
    if (k == 1 && m == 3) {
        ForEachRingEntry(UVLinks, c, [&](int t) {
            const UniKey2 e = EdgeKey(c, t);
            if (result.a < 0 && !(e == edge) && UVEdgeTable.Count(e) == 1) result = IntPair{int(e.k1), int(e.k2)};
        });
    } else if (k != 1 && m == 4) {
        ForEachRingEntry(UVLinks, c, [&](int t) {
            const UniKey2 e = EdgeKey(c, t);
            if (result.a >= 0 || e == edge) return;
            bool shares = false;
            ForEachRingEntry(UVEdgeTable, e, [&](int fe) {
                ForEachRingEntry(UVEdgeTable, edge, [&](int fa) { shares = shares || fe == fa; });
            });
            // Among four edges meeting at c, the two beside the current edge share a face with it;
            // the one that shares none is the straight continuation.
            if (!shares) result = IntPair{int(e.k1), int(e.k2)};
        });
    }
    return result;
}

// Gives one chain per call and marks its edges as visited, so callers repeat with the same bits
// until it returns false. Edges join at either end: (2, 3), (1, 2), (3, 4) grows from 2, 3 to 1,
// 2, 3 and then 1, 2, 3, 4.
bool ClusteredMesh::ChainSelUVEdges(BitArray& visited, DynArray<int>& out) const {
    out.NValues = 0;
    int i = 0;
    while (i < SelUVEdges.NValues && visited.Test(i)) ++i;
    if (i >= SelUVEdges.NValues) return false;
    visited.Set(i, true);
    out.Add(SelUVEdges[i].a);
    out.Add(SelUVEdges[i].b);
    for (bool grew = true; grew;) {
        grew = false;
        for (int j = 0; j < SelUVEdges.NValues && !grew; ++j) {
            if (visited.Test(j)) continue;
            const int d = out[0], e = out[out.NValues - 1];
            const int f = SelUVEdges[j].a, g = SelUVEdges[j].b;
            if (d == f) out.Insert(0, g), grew = true;
            if (d == g) out.Insert(0, f), grew = true;
            if (e == f) out.Add(g), grew = true;
            if (e == g) out.Add(f), grew = true;
            if (grew) visited.Set(j, true);
        }
    }
    if (out.NValues > 1) {
        const cVec2 d = UVOf(UVVerts, out[out.NValues - 1]) - UVOf(UVVerts, out[0]);
        // Orients the chain to ascend along its longer axis: an end-to-end offset of (-0.5, 0.2)
        // is judged by x and reversed.
        if (std::fabs(d.x) > std::fabs(d.y) ? d.x < 0 : d.y < 0) ReverseIntList(out);
    }
    return true;
}

// Looks in the faces at edge (a, b) for a candidate edge; a must be the smaller index, or the
// direction test can't match. The result is 0 when nothing is found. With one match in the face,
// it is -1 if the ring runs through both edges in the same index order and 1 if the orders differ:
// in ring 1, 2, 3, 4, going from (1, 2) to (3, 4) gives -1.
int ClusteredMesh::NextMarkedEdge(int a, int b, IntPair& out, int skip, const PairTable* candidates,
                                  const PairTable* excluded) const {
    DynArray<int> ring;
    int result = 0;
    bool done = false;
    ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int face) {
        if (done) return;
        const int k = GetFaceVertRing(face, ring);
        if (k == 0) return;
        int sign = -1;
        bool found = false;
        for (int i = 0; i < k; ++i) {
            const int f = ring[i], g = ring[(i + k - 1) % k];
            const int lo = std::min(f, g), hi = std::max(f, g);
            if (lo == a && hi == b && f == a) sign = -sign;
            const UniKey2 key{uint32_t(lo), uint32_t(hi)};
            if (!candidates || !candidates->Get(key) || (excluded && excluded->Get(key))) continue;
            // A skipped match ends the search in this face, and the reduced count carries over to
            // the next one.
            if (skip > 0) {
                --skip;
                break;
            }
            found = true;
            out = IntPair{lo, hi};
            if (lo == f) sign = -sign;
        }
        if (found) result = sign, done = true;
    });
    return result;
}

}  // namespace retopo
