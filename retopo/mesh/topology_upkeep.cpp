// The repair paths every edit of the retopology mesh ends in: validation of
// the faces, the edge split and the edge collapse.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ClassEngine/unihash.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// Reads a face's closed ring (n + 1 entries) into out.
int ClosedRing(const UniHash<int, int>& table, int face, std::vector<int>& out) {
    // The first corner comes again as the last entry: the triangle 1, 2, 3 reads as 1, 2, 3, 1 and
    // gives 4. A result of 0 means that the face has no ring.
    out.clear();
    ForEachRingEntry(table, face, [&](int v) { out.push_back(v); });
    return int(out.size());
}

// Writes a closed list back: the open corners are handed over.
void WriteClosed(ClusteredMesh& m, int face, std::vector<int>& verts, std::vector<int>& uvs) {
    const int n = verts.empty() ? 0 : int(verts.size()) - 1;
    m.SetFaceVerts(face, verts.data(), n);
    if (!uvs.empty() && uvs.size() == verts.size())
        m.SetFaceUVs(face, uvs.data(), n);
    else
        m.SetFaceUVs(face, nullptr, 0);
}

cVec3 UnitOrZero(cVec3 v) {
    v.Normalize();
    return v;
}

int DistinctNeighbours(const ClusteredMesh& m, int v) { return m.VertNeighbours.Count(v); }

// The directed sides of the faces seen so far in a pass: an open-addressing
// set of (from, to) pairs. A side's slot lies in its start vertex's block of
// eight, so that the faces of one area of the mesh probe one area of the
// table.
class DirectedSides {
public:
    void Reset(int sides, int vertices) {
        // The size must stay a power of two, because the probing wraps with size - 1 as a mask.
        // 12000 sides on 3000 vertices ask for 24000 slots and get 32768.
        size_t want = 1024;
        while (want < size_t(sides) * 2 || want < size_t(vertices) * 8) want <<= 1;
        if (slots.size() != want)
            slots.assign(want, 0);
        else
            std::fill(slots.begin(), slots.end(), 0);
        used = 0;
    }
    bool Contains(int a, int b) const {
        const uint64_t key = Key(a, b);
        // Linear probing from the side's own slot; the walk ends because Insert keeps at least
        // half of the slots empty.
        for (size_t i = Slot(a, b);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == key) return true;
            if (slots[i] == 0) return false;
        }
    }
    void Insert(int a, int b) {
        if ((used + 1) * 2 > slots.size()) Grow();
        Place(Key(a, b), Slot(a, b));
    }

private:
    // Never 0: vertex indices are checked to lie below the vertex count.
    static uint64_t Key(int a, int b) { return (uint64_t(uint32_t(a)) << 32 | uint32_t(b)) + 1; }
    // Vertex 5 owns the slots 40 to 47, and the probing for its side to vertex 19 starts at 40 +
    // (19 & 7) = 43.
    size_t Slot(int a, int b) const { return (size_t(uint32_t(a)) * 8 + (uint32_t(b) & 7)) & (slots.size() - 1); }
    void Place(uint64_t key, size_t i) {
        for (;; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == key) return;
            if (slots[i] == 0) {
                slots[i] = key;
                ++used;
                return;
            }
        }
    }
    // The mask changes with the size, so the old slots cannot be copied over: each key is turned
    // back into its pair and placed anew.
    void Grow() {
        std::vector<uint64_t> old;
        old.swap(slots);
        slots.assign(old.size() * 2, 0);
        used = 0;
        for (uint64_t k : old)
            if (k) {
                const uint64_t pair = k - 1;
                Place(k, Slot(int(pair >> 32), int(pair & 0xFFFFFFFFu)));
            }
    }
    std::vector<uint64_t> slots;
    size_t used = 0;
};

// One validation pass; true when it changed something.
bool ValidationPass(ClusteredMesh& m, bool aggressive, float threshold, DirectedSides& directed,
                    std::vector<int>& verts, std::vector<int>& uvs, std::vector<char>& marked, bool& uvDropped) {
    directed.Reset(m.FaceVerts.NodesInUse(), m.Positions.NValues);
    bool changed = false;
    const int V = m.Positions.NValues;
    // Faces are taken in index order, and the first one to claim a directed side keeps it. Proper
    // neighbours run along a shared side in opposite directions, so after a face with 4 -> 7 a
    // later one with 7 -> 4 may stay, while another with 4 -> 7 is deleted.
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const int n = ClosedRing(m.FaceVerts, f, verts);
        if (n == 0) continue;  // a free slot
        bool bad = false;
        for (int i = 0; i < n && !bad; ++i) {
            if (uint32_t(verts[size_t(i)]) >= uint32_t(V)) bad = true;
            else if (i > 0 && verts[size_t(i - 1)] != verts[size_t(i)] &&
                     directed.Contains(verts[size_t(i - 1)], verts[size_t(i)]))
                bad = true;
        }
        if (bad || n <= 3) {
            m.DeleteFace(f, false);
            changed = true;
            continue;
        }
        // Corners that only continue a side.
        const int corners = n - 1;
        marked.assign(size_t(corners), 0);
        bool anyMarked = false;
        for (int i = 0; i < corners; ++i) {
            const int p = verts[size_t(i)];
            const int pp = verts[size_t((i + corners - 1) % corners)];
            const int c = verts[size_t((i + 1) % corners)];
            const cVec3 side = m.Positions[c] - m.Positions[p];
            const int k = DistinctNeighbours(m, p);
            bool drop = (side.x == 0 && side.y == 0 && side.z == 0) || k < 2 || p == c;
            if (!drop && k == 2) {
                // The dot product is the cosine of the turn at p: 1 goes straight on, 0 is a right
                // angle. On a shared side a turn of 60 degrees (0.5) is dropped at threshold 0 and
                // kept at 0.6. On an open border only turns below about 26 degrees (0.9) are
                // dropped, which keeps the outline. With aggressive the angle does not count.
                const float dot = UnitOrZero(m.Positions[p] - m.Positions[pp]).Dot(UnitOrZero(side));
                const int j = m.EdgeFaces.Count(EdgeKey(p, c));
                drop = ((dot > threshold || aggressive) && j > 1) || ((dot > 0.9f || aggressive) && j == 1);
            }
            if (drop) marked[size_t(i)] = 1, anyMarked = true;
        }
        ClosedRing(m.FaceUVs, f, uvs);
        const bool parallel = uvs.size() == verts.size();
        if (anyMarked) {
            std::vector<int> keptV, keptT;
            for (int i = 0; i < corners; ++i) {
                if (marked[size_t(i)]) continue;
                keptV.push_back(verts[size_t(i)]);
                if (parallel) keptT.push_back(uvs[size_t(i)]);
            }
            if (keptV.size() < 3) {
                m.DeleteFace(f, false);
                changed = true;
                continue;
            }
            keptV.push_back(keptV.front());
            if (!keptT.empty()) keptT.push_back(keptT.front());
            verts.swap(keptV);
            if (parallel) uvs.swap(keptT);
            if (parallel)
                WriteClosed(m, f, verts, uvs);
            else  // a UV ring that did not fit stays for the UV check below
                m.SetFaceVerts(f, verts.data(), verts.empty() ? 0 : int(verts.size()) - 1);
            changed = true;
        }
        const int left = int(verts.size());
        bool repeated = false;
        for (int i = 0; i + 1 < left && !repeated; ++i)
            for (int j = i + 1; j + 1 < left; ++j)
                if (verts[size_t(i)] == verts[size_t(j)]) {
                    repeated = true;
                    break;
                }
        if (repeated || left <= 3) {
            m.DeleteFace(f, false);
            changed = true;
            continue;
        }
        // The sides are entered only now, from the final ring: a face deleted above must not claim
        // sides, or later faces would be deleted because of it.
        for (int i = 0; i + 1 < left; ++i)
            if (verts[size_t(i)] != verts[size_t(i + 1)])
                directed.Insert(verts[size_t(i)], verts[size_t(i + 1)]);
        // A UV ring that does not fit its face, or names a UV vertex beyond
        // the list, goes; later passes keep the rings parallel.
        if (!uvs.empty()) {
            bool unfit = uvs.size() != verts.size();
            for (size_t i = 0; i < uvs.size() && !unfit; ++i) unfit = uint32_t(uvs[i]) >= uint32_t(m.UVVerts.NValues);
            if (unfit) {
                // This does not set changed: the face and its links are as before, so no further
                // pass is needed for it, only the rebuild of the UV edges at the end.
                m.FaceUVs.RemoveNth(f, -1);
                uvDropped = true;
            }
        }
    }
    return changed;
}

}  // namespace

// Passes repeat until one changes nothing, because a deleted face or a dropped corner alters the
// counts by which other corners are judged. Each changing pass takes away a face or a corner, so
// the loop ends. The pass reads VertNeighbours and EdgeFaces, hence the rebuild before each one.
void ClusteredMesh::ValidateTopology(bool aggressive) {
    CompactFaces();
    RebuildConnectivity();
    const float threshold = RetopoAddsPolygons() ? 0.6f : 0.0f;
    // Kept from call to call: the validation follows almost every edit.
    static DirectedSides directed;
    // These buffers are shared by all meshes, so only one validation may run at a time.
    static std::vector<int> verts, uvs;
    static std::vector<char> marked;
    bool any = false, uvDropped = false;
    while (ValidationPass(*this, aggressive, threshold, directed, verts, uvs, marked, uvDropped)) {
        any = true;
        RebuildConnectivity();
    }
    if (uvDropped) RebuildUVEdgeFaces();
    if (any) UpdateNormals(true);
    // Seams no face lies on.
    std::vector<UniKey2> dead;
    PairTable::Iterator it;
    SeamEdges.Begin(it);
    while (auto* node = SeamEdges.NextNode(it))
        if (!EdgeFaces.Get(node->key)) dead.push_back(node->key);
    for (const UniKey2& k : dead) SeamEdges.RemoveNth(k, -1);
}

// Puts one new vertex on the side a-b of the faces listed for it; t runs from 0 at a to 1 at b.
// Gives the new vertex and the last UV vertex made, both -1 when the ends are valid but no face
// holds the side.
IntPair ClusteredMesh::SplitEdgeAt(int a, int b, float t, bool noMirror) {
    IntPair result;
    const int V = Positions.NValues;
    if (uint32_t(a) >= uint32_t(V) || uint32_t(b) >= uint32_t(V) || a == b) return result;
    std::vector<int> faces;
    // A copy of the list, since the loop below adds to EdgeFaces; a face listed twice must be
    // split only once.
    ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int f) {
        if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
    });
    int made = -1, lastUV = -1;
    cVec2 lastUVValue(0, 0);
    std::vector<int> verts, uvs;
    for (int f : faces) {
        if (uint32_t(f) >= uint32_t(Faces.NValues)) continue;
        const int n = ClosedRing(FaceVerts, f, verts);
        ClosedRing(FaceUVs, f, uvs);
        int at = -1;
        for (int i = 0; i + 1 < n; ++i) {
            const int p = verts[size_t(i)], q = verts[size_t(i + 1)];
            if ((p == a && q == b) || (p == b && q == a)) {
                // The place of the side's second end, before which the new vertex goes. In the
                // ring 1, 2, 3, 1 the side 3-1 gives 3, and with a new vertex 9 the ring becomes
                // 1, 2, 3, 9, 1, still closed.
                at = i + 1;
                break;
            }
        }
        if (at < 0) continue;
        if (made < 0) {
            const cVec3 pos = Positions[b] * t + Positions[a] * (1 - t);
            cVec3 normal = (Normals.NValues > std::max(a, b) ? Normals[b] * t + Normals[a] * (1 - t) : cVec3(0, 0, 0));
            normal.Normalize();
            int hit = -1;
            const cVec3 snapped = SnapToSurface(pos, normal, &hit, false);
            made = AddVertex(snapped, normal);
            const UniKey2 seam = EdgeKey(a, b);
            if (SeamEdges.Get(seam)) {
                SeamEdges.RemoveNth(seam, -1);
                SeamEdges.Add(EdgeKey(a, made), 1);
                SeamEdges.Add(EdgeKey(made, b), 1);
            }
        }
        if (uvs.size() == verts.size()) {
            int ta = uvs[size_t(at - 1)], tb = uvs[size_t(at)];
            // The face may run from b to a; ta must belong to a, or t would be measured from the
            // wrong end.
            if (verts[size_t(at - 1)] != a) std::swap(ta, tb);
            const cVec2 uv = UVOf(UVVerts, tb) * t + UVOf(UVVerts, ta) * (1 - t);
            // Faces that blend to the same place, within about 0.0003, share one UV vertex; where
            // the UVs differ, as across a seam, the next face gets its own.
            if (lastUV < 0 || uv.DistanceSq(lastUVValue) > 1e-7f) {
                lastUV = UVVerts.Add(UVVertex{made, Faces[f].UVSet, uv.x, uv.y});
                lastUVValue = uv;
            }
            uvs.insert(uvs.begin() + at, lastUV);
        }
        verts.insert(verts.begin() + at, made);
        EdgeFaces.Add(EdgeKey(a, made), f);
        EdgeFaces.Add(EdgeKey(made, b), f);
        WriteClosed(*this, f, verts, uvs);
    }
    if (made >= 0) {
        VertNeighbours.Remove(a, b);
        VertNeighbours.Remove(b, a);
        for (int e : {a, b}) {
            VertNeighbours.AddUnique(made, e);
            VertNeighbours.AddUnique(e, made);
        }
    }
    result = IntPair{made, lastUV};
    if (!noMirror && made >= 0) {
        // When the edge is its own mirror image, the first split has already parted a and b in its
        // faces, so the second call finds no side, gives -1, and no partners are recorded. Its
        // noMirror keeps it from mirroring back.
        const int ma = GetMirrorVert(a), mb = GetMirrorVert(b);
        if (ma >= 0 && mb >= 0) {
            const IntPair mirrored = SplitEdgeAt(ma, mb, t, true);
            if (mirrored.a >= 0) {
                // With 100 entries and the new vertices 100 and 101, need is 102, and two entries
                // of -1 are added before the partners are written.
                const int need = std::max(made, mirrored.a) + 1;
                if (MirrorVerts.NValues < need) MirrorVerts.AddCopies(-1, need - MirrorVerts.NValues);
                MirrorVerts[made] = mirrored.a;
                MirrorVerts[mirrored.a] = made;
            }
        }
    }
    return result;
}

// Merges removed into keep, which ends at the place of removed with ontoRemoved and otherwise in
// the middle, snapped to the surface. The UV pairs must be read first, while the rings still name
// both ends. The position entry of removed is not erased here; the vertex only drops out of links
// and rings.
void ClusteredMesh::CollapseEdge(int keep, int removed, bool ontoRemoved) {
    const int V = Positions.NValues;
    if (uint32_t(keep) >= uint32_t(V) || uint32_t(removed) >= uint32_t(V) || keep == removed) return;
    const UniKey2 edge = EdgeKey(keep, removed);
    if (!EdgeFaces.Get(edge)) return;

    // UVs: the removed end's UV vertex of each face takes its keep-side one.
    std::vector<IntPair> uvMap;  // removed-side UV -> keep-side UV
    std::vector<int> verts, uvs;
    std::vector<int> touched;
    ForEachRingEntry(EdgeFaces, edge, [&](int f) {
        const int n = ClosedRing(FaceVerts, f, verts);
        ClosedRing(FaceUVs, f, uvs);
        if (uvs.size() != verts.size() || n == 0) return;
        int uk = -1, ur = -1;
        for (int i = 0; i + 1 < n; ++i) {
            if (verts[size_t(i)] == keep) uk = uvs[size_t(i)];
            if (verts[size_t(i)] == removed) ur = uvs[size_t(i)];
        }
        if (uk < 0 || ur < 0) return;
        uvMap.push_back(IntPair{ur, uk});
    });
    for (const IntPair& p : uvMap) {
        // Two faces can share this UV vertex, and a second averaging would move it again: from 0
        // and 1 the middle is 0.5, and a repeat would give 0.25.
        if (std::find(touched.begin(), touched.end(), p.b) != touched.end()) continue;
        touched.push_back(p.b);
        if (uint32_t(p.b) >= uint32_t(UVVerts.NValues)) continue;
        const cVec2 r = UVOf(UVVerts, p.a), k = UVOf(UVVerts, p.b);
        const cVec2 uv = ontoRemoved ? r : (r + k) * 0.5f;
        UVVerts[p.b].TexU = uv.x;
        UVVerts[p.b].TexV = uv.y;
    }

    // Seams and links of the removed vertex; the faces around it.
    std::vector<int> neighbours, faces;
    ForEachRingEntry(VertNeighbours, removed, [&](int nb) { neighbours.push_back(nb); });
    for (int nb : neighbours) {
        const UniKey2 side = EdgeKey(nb, removed);
        // A seam on another side of removed is carried over to keep, where the neighbour may
        // already have one. The seam on the collapsed edge itself vanishes with it.
        if (nb != keep && SeamEdges.Get(side)) {
            SeamEdges.RemoveNth(side, -1);
            SeamEdges.AddIfMissing(EdgeKey(nb, keep), 1);
        } else if (nb == keep) {
            SeamEdges.RemoveNth(side, -1);
        }
        // All faces around removed are needed, not just those on the edge, since each ring that
        // names it is rewritten below.
        ForEachRingEntry(EdgeFaces, side, [&](int f) {
            if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
        });
        VertNeighbours.Remove(nb, removed);
    }
    VertNeighbours.RemoveNth(removed, -1);

    for (int f : faces) {
        const int n = ClosedRing(FaceVerts, f, verts);
        ClosedRing(FaceUVs, f, uvs);
        // The old sides must leave EdgeFaces while the old ring is still at hand; the sides of the
        // new ring are added further down.
        for (int i = 0; i + 1 < n; ++i) EdgeFaces.Remove(EdgeKey(verts[size_t(i)], verts[size_t(i + 1)]), f);
        bool parallel = uvs.size() == verts.size();
        std::vector<int> nv, nt;
        for (int i = 0; i + 1 < n; ++i) {
            int v = verts[size_t(i)];
            if (v == removed) v = keep;
            int t = parallel ? uvs[size_t(i)] : -1;
            if (parallel)
                for (const IntPair& p : uvMap)
                    if (p.a == t) {
                        t = p.b;
                        break;
                    }
            if (!nv.empty() && nv.back() == v) continue;  // consecutive equal corners merge
            nv.push_back(v);
            if (parallel) nt.push_back(t);
        }
        // The same merge across the end of the ring: keeping 1 and removing 4 turns 1, 2, 3, 4
        // into 1, 2, 3, 1, and the last entry goes.
        while (nv.size() > 1 && nv.back() == nv.front()) {
            nv.pop_back();
            if (parallel) nt.pop_back();
        }
        // A triangle on the collapsed edge is down to two corners here and disappears.
        if (nv.size() < 3) {
            DeleteFace(f, true);
            continue;
        }
        nv.push_back(nv.front());
        if (parallel) nt.push_back(nt.front());
        for (size_t i = 0; i + 1 < nv.size(); ++i) {
            EdgeFaces.Add(EdgeKey(nv[i], nv[i + 1]), f);
            VertNeighbours.AddUnique(nv[i], nv[i + 1]);
            VertNeighbours.AddUnique(nv[i + 1], nv[i]);
        }
        if (!parallel) nt.clear();
        WriteClosed(*this, f, nv, nt);
    }

    cVec3 pos = ontoRemoved ? Positions[removed] : (Positions[keep] + Positions[removed]) * 0.5f;
    cVec3 normal(0, 0, 0);
    if (Normals.NValues > std::max(keep, removed)) {
        normal = ontoRemoved ? Normals[removed] : (Normals[keep] + Normals[removed]) * 0.5f;
        normal.Normalize();
    }
    int hit = -1;
    Positions[keep] = SnapToSurface(pos, normal, &hit, false);
    if (Normals.NValues > keep) Normals[keep] = normal;
}

// A vertex that is its own partner lies on the symmetry plane and must stay there, so the other
// end goes onto it and ontoB is ignored. With both ends on the plane the last branch applies: the
// edge ends at a's place, and the second call returns at once because its two vertices are equal.
void ClusteredMesh::CollapseEdgeMirrored(int a, int b, bool ontoB) {
    const int ma = GetMirrorVert(a), mb = GetMirrorVert(b);
    if (ma != a && mb != b) {
        CollapseEdge(a, b, ontoB);
        // The partners collapse the same way, so that the result stays the
        // mirror image of the first collapse.
        if (ma >= 0 && mb >= 0) CollapseEdge(ma, mb, ontoB);
    } else if (ma != a) {
        // b lies on the symmetry plane: a and its partner go onto it.
        CollapseEdge(a, b, true);
        // The faces of b now name a, so the partner's edge to b has become its edge to a; ma is
        // the vertex that survives.
        if (ma >= 0) CollapseEdge(ma, a, true);
    } else {
        CollapseEdge(b, a, true);
        if (mb >= 0) CollapseEdge(mb, b, true);
    }
}

}  // namespace retopo
