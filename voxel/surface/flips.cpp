// Edge flips of the working mesh (see flips.h).
#include "voxel/surface/flips.h"

#include <algorithm>
#include <vector>

#include "comms/io/polymesh.h"
#include "voxel/surface/edit_primitives.h"

namespace voxel {

using comms::cVec3;

namespace {

// The cost of a valence: its distance from 6 squared, excess counted twice.
int ValenceCost(int n) {
    const int m = n <= 6 ? n : 2 * n - 6;
    return (m - 6) * (m - 6);
}

// The face's corner positions 0..2 in its index array and their ids.
struct FaceCorners {
    int position[3];
    VertexId id[3];
};

FaceCorners CornersOf(const FaceRef& f) {
    FaceCorners c;
    for (int i = 0; i < 3; ++i) {
        c.position[i] = f.firstIndex + i;
        c.id[i] = StoredVertexId(f.mesh->vertexIds[f.mesh->indices[f.firstIndex + i]]);
    }
    return c;
}

// The corner of the face that is neither a nor b; -1 when there is none.
int OtherCorner(const FaceCorners& c, VertexId a, VertexId b) {
    for (int i = 0; i < 3; ++i)
        if (c.id[i] != a && c.id[i] != b) return i;
    return -1;
}

// The local index of id's corner in the face, -1 when it is no corner.
int LocalOf(const FaceRef& f, const FaceCorners& c, VertexId id) {
    for (int i = 0; i < 3; ++i)
        if (c.id[i] == id) return f.mesh->indices[c.position[i]];
    return -1;
}

}  // namespace

bool FlipEdge(SurfaceEditMesh& mesh, VertexId p, VertexId q, bool valenceMode, bool delaunayMode) {
    if (p == q) return false;
    SurfaceVertex& rp = SurfaceVertexTable::At(p);
    SurfaceVertex& rq = SurfaceVertexTable::At(q);
    if ((rp.Boundary() && rq.Boundary()) || (rp.Kept() && rq.Kept())) return false;

    const FaceRef* t0 = mesh.edgeFaces.Get(EdgeKey(p, q));
    const FaceRef* t1 = mesh.edgeFaces.Get(EdgeKey(q, p));
    if (!t0 || !t1 || !t0->mesh || t0->mesh != t1->mesh) return false;
    if (mesh.edgeFaces.Count(EdgeKey(p, q)) >= 2 || mesh.edgeFaces.Count(EdgeKey(q, p)) >= 2) return false;
    const FaceRef f0 = *t0, f1 = *t1;
    const FaceCorners c0 = CornersOf(f0), c1 = CornersOf(f1);
    const int i0 = OtherCorner(c0, p, q), i1 = OtherCorner(c1, p, q);
    if (i0 < 0 || i1 < 0) return false;
    const VertexId c = c0.id[i0], d = c1.id[i1];
    SurfaceVertex& rc = SurfaceVertexTable::At(c);
    SurfaceVertex& rd = SurfaceVertexTable::At(d);
    if (rc.Boundary() || rd.Boundary() || rp.Boundary() || rq.Boundary() || c == d) return false;

    const cVec3 P = rp.position, Q = rq.position, C = rc.position, D = rd.position;
    if (valenceMode) {
        if ((C - D).LengthSq() > 1.5f * (P - Q).LengthSq()) return false;
        const int nc = rc.valence, nd = rd.valence, np = rp.valence, nq = rq.valence;
        const int before = ValenceCost(nc) + ValenceCost(nd) + ValenceCost(np) + ValenceCost(nq);
        const int after = ValenceCost(nc + 1) + ValenceCost(nd + 1) + ValenceCost(np - 1) + ValenceCost(nq - 1);
        if (!(after < before)) return false;
    } else if (delaunayMode) {
        const cVec3 n = cVec3::Cross(P - C, Q - C).Normalized();
        const cVec3 m = (P + Q) * 0.5f;
        const cVec3 cp = C - n * (C - m).Dot(n);
        const cVec3 dp = D - n * (D - m).Dot(n);
        const float alpha = comms::VectorAngle(P - cp, Q - cp);
        const float beta = comms::VectorAngle(P - dp, Q - dp);
        if (alpha + beta < 3.1415927f) return false;
    }
    if (mesh.edgeFaces.Get(EdgeKey(c, d)) || mesh.edgeFaces.Get(EdgeKey(d, c))) return false;

    const cVec3 n0 = cVec3::Cross(P - C, Q - C), n1 = cVec3::Cross(Q - D, P - D);
    const cVec3 m0 = cVec3::Cross(D - P, C - P), m1 = cVec3::Cross(C - Q, D - Q);
    if (m0.Dot(n0) < 0 || m1.Dot(n0) < 0 || m0.Dot(n1) < 0 || m1.Dot(n1) < 0) return false;

    // The flip: both triangles keep their places and face records.
    const int lc = LocalOf(f0, c0, c), lp = LocalOf(f0, c0, p), lq = LocalOf(f0, c0, q), ld = LocalOf(f1, c1, d);
    for (int i = 0; i < 3; ++i) {
        RemoveFaceEdge(mesh, c0.id[i], c0.id[(i + 1) % 3], f0);
        RemoveFaceEdge(mesh, c1.id[i], c1.id[(i + 1) % 3], f1);
    }
    PtrDynArray<uint16_t>& indices = f0.mesh->indices;
    const VertexId n0ids[3] = {c, p, d}, n1ids[3] = {d, q, c};
    const int n0local[3] = {lc, lp, ld}, n1local[3] = {ld, lq, lc};
    for (int i = 0; i < 3; ++i) {
        indices[f0.firstIndex + i] = uint16_t(n0local[i]);
        indices[f1.firstIndex + i] = uint16_t(n1local[i]);
    }
    for (int i = 0; i < 3; ++i) {
        mesh.edgeFaces.PushFront(EdgeKey(n0ids[i], n0ids[(i + 1) % 3]), f0);
        mesh.edgeFaces.PushFront(EdgeKey(n1ids[i], n1ids[(i + 1) % 3]), f1);
    }
    ++rc.valence;
    ++rd.valence;
    --rp.valence;
    --rq.valence;
    return true;
}

void FlipLongEdges(SurfaceEditMesh& mesh, float factor) {
    // The walk takes the edges present when it starts, each once: the entries
    // that its own flips add would otherwise land in pool slots still ahead of
    // it, and a quad whose two diagonals are both long could flip for ever.
    using Table = UniHash<UniKey2, FaceRef>;
    std::vector<UniKey2> edges;
    edges.reserve(size_t(std::max(0, mesh.edgeFaces.NodesInUse())) / 2 + 1);
    Table::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const Table::Node* node = mesh.edgeFaces.NextNode(it))
        if (node->key.k1 < node->key.k2 && node->value.mesh) edges.push_back(node->key);
    for (const UniKey2& key : edges) {
        const FaceRef* face = mesh.edgeFaces.Get(key);
        if (!face || !face->mesh) continue;  // removed by an earlier flip
        const VertexId a = VertexId(key.k1), b = VertexId(key.k2);
        if (SurfaceVertexTable::At(a).Boundary() && SurfaceVertexTable::At(b).Boundary()) continue;
        const FaceCorners corners = CornersOf(*face);
        VertexId s[3] = {corners.id[0], corners.id[1], corners.id[2]};
        std::sort(s, s + 3);
        if (s[0] != a) continue;
        const cVec3 p0 = SurfaceVertexTable::At(s[0]).position, p1 = SurfaceVertexTable::At(s[1]).position,
                    p2 = SurfaceVertexTable::At(s[2]).position;
        const float l[3] = {(p0 - p1).FastLength(), (p1 - p2).FastLength(), (p2 - p0).FastLength()};
        const float limit = factor * (l[0] + l[1] + l[2]) * 0.43333334f;
        for (int k = 0; k < 3; ++k)
            if (l[k] > limit) {
                FlipEdge(mesh, s[k], s[(k + 1) % 3], false, false);
                break;
            }
    }
}

}  // namespace voxel
