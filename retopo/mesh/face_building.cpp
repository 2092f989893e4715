// New faces of the retopology mesh: a face slot, the split of a face along
// a diagonal and the cut of a face along a path through its inside (with
// the mirror face cut the same way).
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"

namespace retopo {

using comms::cVec3;

namespace {

// The faces on the edges at a whose rings hold b, in the order of a's
// neighbours and each edge's faces, with b's first ring position; visit
// answers true to stop. A face where a and b are next to each other gives
// no split, so the walk goes on to the next face.
template <class Visit>
bool ForFacesWithBoth(const ClusteredMesh& mesh, int a, int b, Visit&& visit) {
    DynArray<int> neighbours, faces;
    ForEachRingEntry(mesh.VertNeighbours, a, [&](int w) { neighbours.Add(w); });
    for (int w : neighbours) {
        faces.NValues = 0;
        ForEachRingEntry(mesh.EdgeFaces, EdgeKey(a, w), [&](int f) { faces.Add(f); });
        for (int f : faces) {
            int position = -1, j = 0;
            ForEachRingEntry(mesh.FaceVerts, f, [&](int v) {
                if (position == -1 && v == b) position = j;
                ++j;
            });
            if (position != -1 && visit(f, position)) return true;
        }
    }
    return false;
}

}  // namespace

int ClusteredMesh::AddFace(int, int group, int uvSet) {
    if (group == -1) group = CurGroup;
    if (uvSet == -1) uvSet = CurUVSet;
    const bool inGroup = group >= 0 && group < Groups.Count() && Groups[group];
    if (FreeFaces.NValues > 0) {
        const int i = FreeFaces[FreeFaces.NValues - 1];
        FreeFaces.NValues -= 1;
        if (i >= 0 && i < Faces.NValues) {
            Faces[i].Group = group;
            Faces[i].UVSet = uvSet;
            if (inGroup) Faces[i].Shown = Groups[group]->Visible;
            return i;
        }
    }
    ClusteredFace face;
    InitClusteredFace(face);
    face.Cluster = -1;
    face.Normal = cVec3(0, 0, 0);
    face.Axis = 0;
    face.PreviewStretch = 0;
    face.Group = group;
    face.UVSet = uvSet;
    if (inGroup) face.Shown = Groups[group]->Visible;
    return Faces.Add(face);
}

bool ClusteredMesh::SplitFaceAtVertices(int a, int b, bool testOnly) {
    return ForFacesWithBoth(*this, a, b, [&](int f, int p) {
        DynArray<int> V, U;
        const int n = GetFaceVertRing(f, V);
        GetFaceUVRing(f, U);
        if (n == 0) return false;
        const bool uvs = U.NValues == n;
        p %= n;
        int at = -1;
        for (int i = 0; i < n; ++i)
            if (V[i] == a) at = i;
        if (at < 0) return false;
        DynArray<int> first, firstUV, second, secondUV;
        for (int k = p;; k = (k + 1) % n) {
            first.Add(V[k]);
            if (uvs) firstUV.Add(U[k]);
            if (k == at) break;
        }
        for (int k = at;; k = (k + 1) % n) {
            second.Add(V[k]);
            secondUV.Add(GetOrAddFaceUV(f, V[k]));
            if (k == p) break;
        }
        if (first.NValues <= 2 || second.NValues <= 2) return false;
        if (testOnly) return true;
        SetFaceVerts(f, first);
        if (uvs) SetFaceUVs(f, firstUV);
        const int g = AddFace(0, Faces[f].Group, CurUVSet);
        SetFaceVerts(g, second);
        SetFaceUVs(g, secondUV);
        Changed = true;
        return true;
    });
}

bool ClusteredMesh::CutFaceAlongPath(DynArray<CutPoint>& path, bool testOnly, bool mirrorPass) {
    if ((paint::SymmetryFlags & 7) != 0 && !mirrorPass) {
        DynArray<CutPoint> mirrored;
        bool whole = true;
        for (const CutPoint& point : path) {
            CutPoint m;
            if (point.Vertex >= 0) {
                m.Vertex = GetMirrorVert(point.Vertex);
                if (m.Vertex < 0) whole = false;
                m.Position = PositionOf(m.Vertex);
            } else {
                m.Position = point.Position;
                MirrorPoint(m.Position);
            }
            mirrored.Add(m);
        }
        if (whole) CutFaceAlongPath(mirrored, testOnly, true);
    }
    const int L = path.NValues;
    if (L < 2 || path[0].Vertex < 0 || path[L - 1].Vertex < 0) return false;
    const int s = path[0].Vertex, e = path[L - 1].Vertex;
    DynArray<int> inner;
    for (int i = 1; i + 1 < L; ++i) {
        int v = path[i].Vertex;
        if (v < 0) {
            v = AddVertex(path[i].Position, cVec3(0, 0, 1));
            path[i].Vertex = v;
        }
        inner.Add(v);
    }
    return ForFacesWithBoth(*this, s, e, [&](int f, int p) {
        DynArray<int> V;
        const int n = GetFaceVertRing(f, V);
        if (n == 0) return false;
        p %= n;
        int at = -1;
        for (int i = 0; i < n; ++i)
            if (V[i] == s) at = i;
        if (at < 0) return false;
        DynArray<int> first, second;
        for (int k = p;; k = (k + 1) % n) {
            first.Add(V[k]);
            if (k == at) break;
        }
        for (int v : inner) first.Add(v);
        for (int k = at;; k = (k + 1) % n) {
            second.Add(V[k]);
            if (k == p) break;
        }
        for (int i = inner.NValues - 1; i >= 0; --i) second.Add(inner[i]);
        if (first.NValues <= 2 || second.NValues <= 2) return false;
        // A test leaves the UV vertices as they are: the corners' UV vertices
        // made here would stay in the mesh, used by no face ring, and be
        // saved with it.
        if (testOnly) return true;
        DynArray<int> firstUV, secondUV;
        for (int v : first) firstUV.Add(GetOrAddFaceUV(f, v));
        for (int v : second) secondUV.Add(GetOrAddFaceUV(f, v));
        const int g = AddFace(0, Faces[f].Group, CurUVSet);
        SetFaceVerts(f, first);
        SetFaceUVs(f, firstUV);
        SetFaceVerts(g, second);
        SetFaceUVs(g, secondUV);
        Changed = true;
        return true;
    });
}

}  // namespace retopo
