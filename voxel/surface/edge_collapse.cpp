// The edge-collapse test of the mesh reduction.
#include "voxel/surface/edge_collapse.h"

#include <algorithm>
#include <cmath>

namespace voxel {

namespace {

// Judges an edge collapse on an indexed triangle mesh by trying the move on corner indices alone,
// so the mesh is only read. BuildEdges must have run on the current triangles first, because the
// fan walks find neighbouring faces only through the edge table. TestEdgeCollapse gathers one fan
// of faces per end, compares each face normal before and after the moving end is replaced, then
// checks whether the two fans share vertices they should not.
const int32_t* Face(const ReductionMesh& mesh, int f) {
    return f >= 0 && 3 * f + 2 < mesh.triangles.Count() ? mesh.triangles.At(3 * f) : nullptr;
}

bool ValidVertex(const ReductionMesh& mesh, int v) { return v >= 0 && v < mesh.positions.Count(); }

// A zero-area face yields the zero vector instead of dividing by zero. Its dot product is then 0,
// which the collapse test records as a deviation of about 1, not as a turn-over.
comms::cVec3 FaceNormal(const ReductionMesh& mesh, int g, int h, int l) {
    comms::cVec3 n = comms::cVec3::Cross(mesh.positions[h] - mesh.positions[g], mesh.positions[l] - mesh.positions[g]);
    const float length = n.Length();
    return length > 0 ? n * (1.0f / length) : n;
}

}  // namespace

void ReductionMesh::BuildEdges() {
    edges.Clear();
    for (int t = 0; 3 * t + 2 < triangles.Count(); ++t)
        for (int k = 0; k < 3; ++k) {
            const UniKey2 key = EdgeKey(triangles[3 * t + k], triangles[3 * t + (k + 1) % 3]);
            bool placed = false;
            UniHash<UniKey2, ReductionEdge>::Iterator it;
            edges.BeginKey(key, it);
            while (ReductionEdge* e = edges.NextValue(it))
                if (e->faces[1] == -1) {
                    e->faces[1] = t;
                    placed = true;
                    break;
                }
            // A third face on an edge finds no free second slot and opens another entry: faces 0,
            // 1 and 2 give {0, 1} and {2, -1}.
            if (!placed) edges.Add(key, ReductionEdge{{t, -1}});
        }
}

// b is the pivot: each step crosses edge (a, b) into a face other than c, whose third corner
// becomes the new a. The step limit ends a walk that does not come back to the start edge.
bool WalkFan(const ReductionMesh& mesh, int a, int b, int c, FanList& fan) {
    const UniKey2 start = ReductionMesh::EdgeKey(a, b);
    for (int step = 0; step < FanList::kLimit; ++step) {
        int next = -1, found = -1;
        UniHash<UniKey2, ReductionEdge>::Iterator it;
        mesh.edges.BeginKey(ReductionMesh::EdgeKey(a, b), it);
        while (const ReductionEdge* e = mesh.edges.NextValue(it)) {
            for (int f : e->faces) {
                if (f == -1 || f == c) continue;
                const int32_t* t = Face(mesh, f);
                if (!t) continue;
                // The corner that is neither a nor b.
                for (int k = 0; k < 3; ++k)
                    if (t[k] != a && t[k] != b) next = t[k];
                found = f;
                break;
            }
            if (found >= 0) break;
        }
        // Stops at an open edge or at a face without a third corner; faces already added stay in
        // fan.
        if (found < 0 || next < 0) return false;
        fan.Add(found);
        if (ReductionMesh::EdgeKey(next, b) == start) return true;
        a = next;
        c = found;
    }
    return false;
}

void CollectVertexFan(const ReductionMesh& mesh, int a, int b, int v, FanList& fan) {
    const int o = a == v ? b : a;
    UniHash<UniKey2, ReductionEdge>::Iterator it;
    mesh.edges.BeginKey(ReductionMesh::EdgeKey(a, b), it);
    while (const ReductionEdge* e = mesh.edges.NextValue(it)) {
        int f1 = e->faces[0], f2 = e->faces[1];
        if (f1 == -1) std::swap(f1, f2);
        if (f1 == -1) continue;
        // The first walk enters f1 and, if it closes, ends with f2. Only when it does not close is
        // the f2 side walked too, so a closed fan is not listed twice.
        if (!WalkFan(mesh, o, v, f2, fan) && f2 != -1) WalkFan(mesh, o, v, f1, fan);
    }
}

int TestEdgeCollapse(const ReductionMesh& mesh, int a, int b, float& dA, float& dB) {
    FanList fans[2], link, second;
    const int lo = std::min(a, b), hi = std::max(a, b);
    CollectVertexFan(mesh, lo, hi, a, fans[0]);
    CollectVertexFan(mesh, lo, hi, b, fans[1]);
    int flags = 0;
    for (int s = 0; s < 2; ++s) {
        const int moving = s == 0 ? a : b, kept = s == 0 ? b : a;
        for (int i = 0; i < fans[s].count; ++i) {
            const int32_t* t = Face(mesh, fans[s].items[i]);
            if (!t) continue;
            int g = t[0], h = t[1], l = t[2];
            if (!ValidVertex(mesh, g) || !ValidVertex(mesh, h) || !ValidVertex(mesh, l)) continue;
            const bool hasA = g == a || h == a || l == a, hasB = g == b || h == b || l == b;
            if (hasA && hasB) {
                const int third = g != a && g != b ? g : h != a && h != b ? h : l;
                if (!link.Has(third)) link.Add(third);
            }
            const comms::cVec3 before = FaceNormal(mesh, g, h, l);
            if (g == moving) g = kept;
            if (h == moving) h = kept;
            if (l == moving) l = kept;
            // A face holding both ends degenerates in the collapse, so it has no new normal to
            // compare.
            if (g == h || h == l || g == l) continue;
            const float c = before.Dot(FaceNormal(mesh, g, h, l));
            if (c < 0) {
                flags |= 1 << s;
            } else {
                // Rounding can lift c slightly above 1; the small excess keeps the root's argument
                // from going negative. An unchanged normal gives 0.001, a right angle about 1.
                const float d = float(std::sqrt(1.000001 - double(c)));
                float& deviation = s == 0 ? dA : dB;
                deviation = std::max(deviation, d);
            }
        }
    }
    // With both ends and the corners opposite the edge excluded, a vertex still found in both fans
    // means the ends also meet elsewhere, so merging them would pinch the surface; both directions
    // are flagged.
    link.Add(b);
    link.Add(a);
    for (int i = 0; i < fans[0].count; ++i)
        if (const int32_t* t = Face(mesh, fans[0].items[i]))
            for (int k = 0; k < 3; ++k)
                if (!link.Has(t[k])) second.Add(t[k]);
    for (int i = 0; i < fans[1].count; ++i)
        if (const int32_t* t = Face(mesh, fans[1].items[i]))
            for (int k = 0; k < 3; ++k)
                if (!link.Has(t[k]) && second.Has(t[k])) flags |= 3;
    return flags;
}

}  // namespace voxel
