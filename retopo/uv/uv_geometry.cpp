/*
 * Measures distances and areas, solves small linear systems, turns cursor moves into scale or
 * rotation amounts, removes repeated edges from lists, and smooths a mesh. The free functions
 * share no state and do not call one another; they work only on their arguments. Both list
 * routines remember pairs in a hash, so the first of each pair wins and the order is kept. The
 * smoothing step reads the mesh's face and neighbour rings, which must match its positions, and
 * writes positions only after computing all of them.
 */
#include "retopo/uv/uv_geometry.h"

#include <algorithm>
#include <cmath>

#include "ClassEngine/unihash.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "scene/mesh/sparse_system.h"

namespace retopo {

// n must have unit length, or the subtraction leaves part of the offset along it. For n = (0, 0,
// 1) and an offset of (2, 0, 1), c is 1 and the rest has squared length 4, giving sqrt(1 + 2),
// about 1.73.
float ViewWeightedDistance(const comms::cVec3& p, const comms::cVec3& q, const comms::cVec3& n) {
    const comms::cVec3 r = p - q;
    const float c = n.Dot(r);
    const comms::cVec3 d = r - n * c;
    return std::sqrt(c * c + 0.5f * d.LengthSq());
}

float TriangleArea(comms::cVec3 a, comms::cVec3 b, comms::cVec3 c) {
    return comms::cVec3::Cross(b - a, c - a).Length() * 0.5f;
}

bool Solve4x4(const float a[16], const float b[4], float x[4]) {
    scene::BigMatrixD system;
    system.Init(4, 1);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            if (a[4 * r + c] != 0) system.Entry(r, c) = a[4 * r + c];
        system.Rhs(r, 0) = b[r];
    }
    system.Solve();
    const bool solved = system.SolveStatus() == 0;
    for (int k = 0; k < 4; ++k) x[k] = solved ? float(system.Solution(k, 0)) : 0.0f;
    return solved;
}

float DragAmountTo(int kind, float x, float y, float cx, float cy, float cursorX, float cursorY) {
    float dx = cursorX - x, dy = cursorY - y;
    // Here 0 means no move at all, not a scale: an unchanged scale is 100, which kind 2 returns
    // when only y moved.
    if (dx == 0 && dy == 0) return 0;
    switch (kind) {
    case 1: return 100.0f * std::exp((dx + dy) / 100.0f);
    case 2:
        // Left of the centre the sign flips, so moving outward enlarges on both sides: centre 200,
        // from 150 to 100, gives dx 50 and about 165 percent.
        if (cx > cursorX) dx = -dx;
        return 100.0f * std::exp(dx / 100.0f);
    case 3:
        if (cy > cursorY) dy = -dy;
        return 100.0f * std::exp(dy / 100.0f);
    case 4: {
        const comms::cVec3 to = comms::cVec3(cursorX - cx, cursorY - cy, 0).Normalized();
        const comms::cVec3 from = comms::cVec3(x - cx, y - cy, 0).Normalized();
        const comms::cVec3 k = comms::cVec3::Cross(to, from);
        // The cross product of unit vectors has the sine as its length, so a turn of 120 degrees
        // reads as 60. The limit of 1 keeps rounding from making asin return NaN.
        float angle = std::asin(std::min(k.Length(), 1.0f));
        if (k.z > 0) angle = -angle;
        return angle * 180.0f / 3.1415927f;
    }
    default: return 0;
    }
}

void SwapInt3(int a[3], int b[3]) {
    for (int k = 0; k < 3; ++k) std::swap(a[k], b[k]);
}

void CleanEdgeMarks(DynArray<scene::EdgeMark>& marks) {
    UniHash<UniKey2, UniNoValue> seen(uint32_t(marks.NValues / 2 + 100));
    int kept = 0;
    for (int i = 0; i < marks.NValues; ++i) {
        const scene::EdgeMark m = marks[i];
        // The negated test also drops a NaN t.
        if (!(m.t > 0.001f && m.t < 0.999f)) continue;
        const UniKey2 key(uint32_t(m.a), uint32_t(m.b));
        if (seen.Get(key)) continue;
        seen.Add(key, UniNoValue());
        // Compacts in place: kept never passes i, so no unread mark is overwritten.
        marks[kept++] = m;
    }
    marks.NValues = kept;
}

void CollectMappedEdges(const DynArray<scene::FaceCorner>& corners, const DynArray<MappedEdge>& in,
                        DynArray<MappedEdge>& out) {
    // Empties out first, so in and out must be different arrays.
    out.Free();
    UniHash<UniKey2, UniNoValue> seen(uint32_t(in.NValues / 2 + 100));
    auto vertexOf = [&](int corner) {
        return corner >= 0 && corner < corners.NValues ? int(corners[corner].VertexIndex) : -1;
    };
    for (int i = 0; i < in.NValues; ++i) {
        const int a = vertexOf(in[i].a), b = vertexOf(in[i].b);
        // The key is reversed but still directed: (3, 5) and (5, 3) both stay. A dropped record's
        // number c is lost.
        const UniKey2 key{uint32_t(b), uint32_t(a)};
        if (seen.Get(key)) continue;
        seen.Add(key, UniNoValue());
        out.Add(MappedEdge{a, b, in[i].c});
    }
}

void ClusteredMesh::SmoothVerts() {
    const int n = Positions.NValues;
    DynArray<comms::cVec3> faceSum;
    DynArray<int> faceCount;
    faceSum.AddCopies(comms::cVec3(0, 0, 0), n);
    faceCount.AddCopies(0, n);
    DynArray<int> corners;
    for (int f = 0; f < Faces.NValues; ++f) {
        // The corners are the ring entries after the first.
        corners.NValues = 0;
        int entries = 0;
        ForEachRingEntry(FaceVerts, f, [&](int v) {
            if (entries++ > 0) corners.Add(v);
        });
        comms::cVec3 centre(0, 0, 0);
        for (int v : corners) centre += PositionOf(v);
        // The first ring entry was counted but not added, hence the minus one; the test avoids
        // dividing by zero on an empty ring.
        if (entries >= 2) centre *= 1.0f / float(entries - 1);
        for (int v : corners) {
            if (v < 0 || v >= n) continue;
            faceSum[v] += centre;
            ++faceCount[v];
        }
    }
    DynArray<comms::cVec3> moved;
    // Works on a copy so that each vertex sees its neighbours' old positions; otherwise the result
    // would depend on vertex order.
    moved.AddMany(Positions.Values, n);
    for (int v = 0; v < n; ++v) {
        comms::cVec3 around(0, 0, 0);
        int neighbours = 0;
        ForEachRingEntry(VertNeighbours, v, [&](int w) {
            around += PositionOf(w);
            ++neighbours;
        });
        // A vertex without faces or neighbours has no rule: it stays.
        if (faceCount[v] == 0 || neighbours == 0) continue;
        const comms::cVec3 f = faceSum[v] * (1.0f / float(faceCount[v]));
        const comms::cVec3 r = around * (1.0f / float(neighbours));
        // The Catmull-Clark vertex rule with the edge midpoints written out. With 4 neighbours,
        // face average and neighbour average weigh a quarter each and the old position a half.
        moved[v] = (f + r + Positions[v] * float(neighbours - 2)) * (1.0f / float(neighbours));
    }
    for (int v = 0; v < n; ++v) Positions[v] = moved[v];
}

}  // namespace retopo
