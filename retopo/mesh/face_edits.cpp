// Topology edits of the retopology and UV mesh: deleting a face (with its
// mirror), dissolving an edge into one merged polygon, merging one vertex
// into another and welding coincident vertices. Deleting and dissolving keep
// EdgeFaces and VertNeighbours up to date themselves; the merge leaves the
// adjacency rebuild to its caller.
#include <algorithm>
#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {

namespace {

bool SymmetryOn() { return (paint::SymmetryFlags & 7) != 0; }

void ReadRing(const UniHash<int, int>& table, int face, DynArray<int>& out) {
    out.NValues = 0;
    ForEachRingEntry(table, face, [&](int v) { out.Add(v); });
}

bool Holds(const UniHash<int, int>& table, int key, int value) {
    bool found = false;
    ForEachRingEntry(table, key, [&](int v) { found = found || v == value; });
    return found;
}

}  // namespace

void ClusteredMesh::DeleteFace(int face, bool keepMirror) {
    if (!keepMirror && SymmetryOn()) {
        const int m = FindMirrorFace(face);
        if (m != -1) DeleteFace(m, true);
    }
    if (FaceVerts.Count(face) > 0) {
        DynArray<int> ring;
        ReadRing(FaceVerts, face, ring);
        for (int i = 1; i < ring.NValues; ++i) {
            const int prev = ring[i - 1], v = ring[i];
            const UniKey2 key = EdgeKey(prev, v);
            EdgeFaces.Remove(key, face);
            if (EdgeFaces.Count(key) == 0) {
                VertNeighbours.Remove(prev, v);
                VertNeighbours.Remove(v, prev);
            }
        }
        FaceVerts.RemoveNth(face, -1);
        FreeFaces.Add(face);
    }
    FaceUVs.RemoveNth(face, -1);
}

void ClusteredMesh::DissolveEdge(int a, int b) {
    // The working rings live with the mesh, so that long runs of dissolves
    // reuse them and two meshes never share them.
    DynArray<int>& ringF = DissolveLists[0];
    DynArray<int>& uvF = DissolveLists[1];
    DynArray<int>& ringG = DissolveLists[2];
    DynArray<int>& uvG = DissolveLists[3];
    ringF.NValues = uvF.NValues = ringG.NValues = uvG.NValues = 0;

    int F = -1, G = -1;
    ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int f) {
        G = F;
        F = f;
    });
    if (F == -1) return;
    int merged = -1;
    if (G != -1) {
        GetFaceVertRing(F, ringF);
        for (int v : ringF) uvF.Add(GetOrAddFaceUV(F, v));
        GetFaceVertRing(G, ringG);
        for (int v : ringG) uvG.Add(GetOrAddFaceUV(G, v));
        const int nG = ringG.NValues, nF = ringF.NValues;
        int k = -1;
        for (int i = 0; i < nG && k < 0; ++i) {
            const int p = ringG[i], q = ringG[(i + 1) % nG];
            if (p == a && q == b) k = i;
            else if (p == b && q == a) k = i, std::swap(a, b);
        }
        int j = -1;
        for (int i = 0; i < nF && j < 0; ++i)
            if (ringF[i] == a) j = i;
        if (k >= 0 && j >= 0) {
            for (int s = 1; s <= nF - 2; ++s) {
                ringG.Insert(k + s, ringF[(j + s) % nF]);
                uvG.Insert(k + s, uvF[(j + s) % nF]);
            }
        }
        if (ringG.NValues < 3) {
            DeleteFace(G, false);
            ringG.NValues = 0;
        } else {
            ringG.Add(ringG[0]);
            uvG.Add(uvG[0]);
            FaceVerts.RemoveNth(G, -1);
            FaceUVs.RemoveNth(G, -1);
            for (int v : ringG) FaceVerts.Add(G, v);
            // A corner without a UV vertex leaves the merged face without UVs.
            bool uvsWhole = true;
            for (int t : uvG) uvsWhole = uvsWhole && t >= 0;
            if (uvsWhole)
                for (int t : uvG) FaceUVs.Add(G, t);
            merged = G;
        }
    }
    if (F != G) DeleteFace(F, true);
    VertNeighbours.Remove(a, b);
    VertNeighbours.Remove(b, a);
    if (merged != -1) {
        DynArray<int> ring;
        ReadRing(FaceVerts, merged, ring);
        for (int s : ring)
            for (int x : ringG) VertNeighbours.Remove(s, x);
        const int n = ring.NValues - 1;
        for (int i = 1; i <= n && n >= 1; ++i) {
            const int s = ring[i], prev = ring[i - 1], next = ring[(i + 1) % n];
            if (!Holds(VertNeighbours, s, prev)) VertNeighbours.Add(s, prev);
            if (!Holds(VertNeighbours, s, next)) VertNeighbours.Add(s, next);
            const UniKey2 key = EdgeKey(prev, s);
            bool listed = false;
            ForEachRingEntry(EdgeFaces, key, [&](int f) { listed = listed || f == merged; });
            if (!listed) EdgeFaces.Add(key, merged);
        }
    }
}

void ClusteredMesh::MergeVertexInto(int a, int b, bool nested) {
    if (a == b || a < 0 || b < 0 || a >= Positions.NValues || b >= Positions.NValues) return;
    if (!nested && SymmetryOn()) {
        const int ma = GetMirrorVert(a), mb = GetMirrorVert(b);
        if (ma >= 0 && mb >= 0 && b != ma && a != mb && !(ma == a && mb == b)) MergeVertexInto(ma, mb, true);
    }
    // The UV vertices of a on the faces of the edge hand their place to b's.
    DynArray<IntPair> uvPairs;
    DynArray<int> faceRing, faceUVs;
    ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int f) {
        ReadRing(FaceVerts, f, faceRing);
        ReadRing(FaceUVs, f, faceUVs);
        int ua = -1, ub = -1;
        for (int j = 0; j + 1 < faceRing.NValues && j < faceUVs.NValues; ++j) {
            if (faceRing[j] == a) ua = faceUVs[j];
            if (faceRing[j] == b) ub = faceUVs[j];
        }
        if (ua < 0 || ub < 0 || ua >= UVVerts.NValues || ub >= UVVerts.NValues) return;
        for (const IntPair& p : uvPairs)
            if (p.a == ua) return;
        uvPairs.Add(IntPair{ua, ub});
        UVVerts[ub].TexU = UVVerts[ua].TexU;
        UVVerts[ub].TexV = UVVerts[ua].TexV;
    });
    auto partner = [&](int ua) {
        for (const IntPair& p : uvPairs)
            if (p.a == ua) return p.b;
        return -1;
    };

    DynArray<int> faces, neighbours;
    ForEachRingEntry(VertNeighbours, a, [&](int g) { neighbours.Add(g); });
    for (int g : neighbours)
        ForEachRingEntry(EdgeFaces, EdgeKey(a, g), [&](int f) {
            if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.Add(f);
        });
    DynArray<int> R, Q;
    for (int f : faces) {
        GetFaceVertRing(f, R);
        GetFaceUVRing(f, Q);
        const int n = R.NValues;
        if (n == 0) continue;
        const bool uvs = Q.NValues == n;
        // Seams at a move to b. Both sides of the corner are read: a border
        // edge has one face, and a seam left on a would outlive the vertex.
        for (int j = 0; j < n; ++j) {
            if (R[j] != a) continue;
            for (const int h : {R[(j + 1) % n], R[(j + n - 1) % n]}) {
                const UniKey2 seam = EdgeKey(a, h);
                if (SeamEdges.Count(seam) == 0) continue;
                SeamEdges.RemoveNth(seam, -1);
                if (h != b) SeamEdges.AddIfMissing(EdgeKey(b, h), 1);
            }
        }
        bool hadA = false, hadB = false;
        int replaced = -1;
        for (int j = 0; j < n; ++j) {
            if (R[j] == b) hadB = true;
            if (R[j] != a) continue;
            hadA = true;
            R[j] = b;
            replaced = j;
            if (uvs) {
                const int p = partner(Q[j]);
                if (p >= 0) Q[j] = p;
            }
        }
        if (!hadA) continue;
        if (hadB && replaced >= 0) {
            R.RemoveRange(replaced, 1);
            if (uvs) Q.RemoveRange(replaced, 1);
        }
        if (R.NValues < 3) {
            DeleteFace(f, false);
            continue;
        }
        SetFaceVerts(f, R);
        if (uvs) SetFaceUVs(f, Q);
    }
    Changed = true;
}

bool ClusteredMesh::WeldSelectedVerts() {
    bool merged = false;
    for (int s = 0; s < SelVerts.NValues; ++s) {
        const int v = SelVerts[s];
        if (v < 0 || v >= Positions.NValues || !(Positions[v].x < 10000.0f)) continue;
        for (int j = 0; j < Positions.NValues; ++j) {
            if (j == v || (Positions[j] - Positions[v]).Length() >= 0.01f) continue;
            MergeVertexInto(j, v, false);
            // The merged vertex leaves the faces and is parked by the rebuild,
            // so that later tests neither find it nor read stale tables.
            RebuildConnectivity();
            merged = true;
        }
    }
    return merged;
}

}  // namespace retopo
