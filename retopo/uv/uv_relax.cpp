// UV relaxation: the UV vertices listed in the mesh's SoftIndices move so
// that every UV corner angle comes nearer its 3D angle and every UV edge
// between faces of unequal stretch moves into the face too large in UV;
// chart borders stay pinned during the iterations and may be smoothed along
// themselves afterwards.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "paint/strokes/modificators.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_editing.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// A zero, infinite or NaN length gives the zero vector, so a collapsed edge adds nothing to the
// sums instead of spreading NaN.
cVec2 Unit(cVec2 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 0 && std::isfinite(l) ? cVec2(v.x / l, v.y / l) : cVec2(0, 0);
}

float CrossZ(const cVec2& a, const cVec2& b) { return a.x * b.y - a.y * b.x; }

// The comparisons are negated so that NaN also takes a branch: it fails `dot > -1` and gives pi.
// Rounding that carries a dot product just past 1 or -1 would otherwise make acos return NaN.
float ClampedAngle(float dot) {
    if (!(dot > -1)) return 3.14159265f;
    if (!(dot < 1)) return 0;
    return std::acos(dot);
}

bool FiniteUV(const UVVertex& t) { return std::isfinite(t.TexU) && std::isfinite(t.TexV); }

}  // namespace

// Every figure of the relaxation is fixed: each iteration's largest step is
// 0.02 times its vertex's weight and the border pass takes "SMOOTH_DEG" / 15
// of the way. The callers' strengths (the brush 6 x "SMOOTH_DEG", the relax
// command 2, 1 and 0.5) are kept in the call but change nothing: the brush
// already scales by running once per input step and the command by its
// iteration counts.
void UVTopology::Relax(float /*strength*/, int iterations) {
    // The record was built over the mesh being edited.
    ClusteredMesh* mesh = const_cast<ClusteredMesh*>(Mesh);
    if (!mesh || mesh->SoftIndices.NValues == 0) return;
    DynArray<UVVertex>& uvs = mesh->UVVerts;
    const int N = uvs.NValues;
    // SoftIndices may hold duplicates or stale entries; a flag per UV vertex absorbs the first,
    // and the range and finiteness test drops the second.
    std::vector<uint8_t> movable(size_t(N), 0);
    for (int i = 0; i < mesh->SoftIndices.NValues; ++i) {
        const int t = mesh->SoftIndices[i];
        if (t >= 0 && t < N && FiniteUV(uvs[t])) movable[size_t(t)] = 1;
    }
    auto isMovable = [&](int t) { return t >= 0 && t < N && movable[size_t(t)]; };
    // One movable corner is enough to make a face active. Its fixed corners still shape the
    // angles, but whatever D they collect is ignored when the step is taken.
    std::vector<int> active;
    for (int f = 0; f < mesh->Faces.NValues; ++f) {
        bool any = false;
        ForEachRingEntry(mesh->FaceUVs, f, [&](int t) { any = any || isMovable(t); });
        if (any) active.push_back(f);
    }
    // D gathers the wished displacement of each UV vertex and W the factor limiting its step. Both
    // restart in every iteration, and positions change only after all faces and edges have been
    // read.
    std::vector<cVec2> D(size_t(N), cVec2(0, 0));
    std::vector<float> W(size_t(N), 1.0f);
    DynArray<int> ring;
    std::vector<cVec3> P;
    std::vector<cVec2> T;
    for (int it = 0; it < iterations; ++it) {
        std::fill(D.begin(), D.end(), cVec2(0, 0));
        std::fill(W.begin(), W.end(), 1.0f);
        // Angles.
        for (int f : active) {
            mesh->GetFaceUVRing(f, ring);
            const int n = ring.NValues;
            bool sound = n >= 3;
            P.assign(size_t(n), cVec3(0, 0, 0));
            T.assign(size_t(n), cVec2(0, 0));
            for (int k = 0; k < n && sound; ++k) {
                const int t = ring[k];
                if (t < 0 || t >= N || !FiniteUV(uvs[t])) {
                    sound = false;
                    break;
                }
                P[size_t(k)] = mesh->PositionOf(uvs[t].Vert);
                T[size_t(k)] = cVec2(uvs[t].TexU, uvs[t].TexV);
            }
            if (!sound) continue;
            // O sums the sines of the fan triangles seen from every corner, so its sign gives the
            // winding of the whole ring even where single corners are concave.
            float O = 0;
            for (int c = 0; c < n; ++c)
                for (int j = 1; j <= n - 2; ++j)
                    O += CrossZ(Unit(T[size_t((c + j) % n)] - T[size_t(c)]), Unit(T[size_t((c + j + 1) % n)] - T[size_t(c)]));
            // Each corner c is split into the fan angles towards successive pairs a, b of the
            // other corners, so a quad also has its diagonals compared and not just its four outer
            // angles.
            for (int c = 0; c < n; ++c)
                for (int j = 1; j <= n - 2; ++j) {
                    const int a = (c + j) % n, b = (c + j + 1) % n;
                    cVec3 pa = P[size_t(a)] - P[size_t(c)], pb = P[size_t(b)] - P[size_t(c)];
                    const float la = pa.Length(), lb = pb.Length();
                    const float g3 = la > 0 && lb > 0 ? ClampedAngle(pa.Dot(pb) / (la * lb)) : 0.0f;
                    cVec2 J = Unit(T[size_t(a)] - T[size_t(c)]), K = Unit(T[size_t(b)] - T[size_t(c)]);
                    float gu = ClampedAngle(J.x * K.x + J.y * K.y);
                    const float s = CrossZ(J, K);
                    // A fan triangle turning against the ring's winding is folded over, so its UV
                    // angle is counted the long way round, as 2 pi minus the plain angle.
                    if (s * O < 0) gu = 2 * 3.14159265f - gu;
                    // The relative error: 120 degrees in UV against 90 in 3D gives r = 1/3, and a
                    // positive r asks for the angle to close. A 3D angle of zero gives no
                    // correction.
                    float r = g3 != 0 ? gu / g3 - 1 : 0.0f;
                    if (s < 0) r = -r;
                    if (!std::isfinite(r)) continue;
                    // For a positive turn from J to K, Jt turns a towards b and Kt turns b towards
                    // a. The sign change of r above makes this hold for a negative turn too.
                    const cVec2 Jt = cVec2(-J.y, J.x) * (r * 0.25f), Kt = cVec2(K.y, -K.x) * (r * 0.25f);
                    D[size_t(ring[a])] += Jt;
                    D[size_t(ring[b])] += Kt;
                    // The corner takes the opposite of both pushes, so the contributions of one
                    // fan triangle sum to zero and do not drift the chart.
                    D[size_t(ring[c])] -= Jt;
                    D[size_t(ring[c])] -= Kt;
                }
        }
        // Area ratios across the UV edges.
        UniHash<UniKey2, int>::Iterator e;
        UVEdgeTable.Begin(e);
        while (auto* node = UVEdgeTable.NextNode(e)) {
            const int p = int(node->key.k1), q = int(node->key.k2);
            if (p < 0 || q < 0 || p >= N || q >= N || !(isMovable(p) || isMovable(q))) continue;
            float hi = 0, lo = FLT_MAX;
            int small = -1, faces = 0;
            ForEachRingEntry(UVEdgeTable, node->key, [&](int g) {
                // The ratio is refreshed before it is read, since the previous iteration moved the
                // corners it depends on.
                mesh->UpdateAreaRatio(g);
                if (g < 0 || g >= mesh->Faces.NValues) return;
                ++faces;
                const float ratio = mesh->Faces[g].AreaRatio;
                hi = std::max(hi, ratio);
                if (ratio < lo) lo = ratio, small = g;
            });
            // An edge with one face has hi equal to lo and falls to the else branch, which is what
            // pins the chart borders.
            if (small >= 0 && hi > lo && lo > 0) {
                mesh->GetFaceUVRing(small, ring);
                // The flag picks the side of the edge on which the face `small` lies: first from
                // the direction its ring runs along the edge, then flipped by the ring's winding.
                // For q (0,0), p (1,0) and a third corner (0,1) the ring runs q to p, giving
                // false; A is -1, which flips it to true, and the push is (0,1), into the face.
                bool flag = true;
                for (int k = 0; k < ring.NValues; ++k)
                    if (ring[k] == q && ring[(k + 1) % ring.NValues] == p) flag = false;
                if (ring.NValues >= 2) {
                    cVec2 C(0, 0);
                    for (int k = 0; k < ring.NValues; ++k) C += UVOf(uvs, ring[k]);
                    C = C / float(ring.NValues);
                    float A = 0;
                    for (int k = 0; k < ring.NValues; ++k) {
                        const cVec2 xk = UVOf(uvs, ring[k]) - C, xp = UVOf(uvs, ring[(k + ring.NValues - 1) % ring.NValues]) - C;
                        A += xk.x * xp.y - xk.y * xp.x;
                    }
                    if (A < 0) flag = !flag;
                }
                cVec2 edge = UVOf(uvs, p) - UVOf(uvs, q);
                const float L = std::sqrt(edge.x * edge.x + edge.y * edge.y);
                edge = Unit(edge);
                cVec2 push = flag ? cVec2(-edge.y, edge.x) : cVec2(edge.y, -edge.x);
                // The push grows with the imbalance: ratios 3 and 2 give 0.5, and nearly equal
                // ratios give almost nothing.
                push = push * (hi / lo - 1);
                if (std::isfinite(push.x) && std::isfinite(push.y)) {
                    D[size_t(p)] += push;
                    D[size_t(q)] += push;
                    // The shortest pushed edge at a vertex limits its step, so small faces are not
                    // jumped over.
                    W[size_t(p)] = std::min(W[size_t(p)], L);
                    W[size_t(q)] = std::min(W[size_t(q)], L);
                }
            } else {
                // Zero survives every later min with an edge length, so the vertex stays put for
                // this iteration whatever order the table is walked in.
                W[size_t(p)] = 0;
                W[size_t(q)] = 0;
            }
            (void)faces;
        }
        // The step.
        float M = 0;
        for (int t = 0; t < N; ++t)
            if (movable[size_t(t)]) M = std::max(M, std::sqrt(D[size_t(t)].x * D[size_t(t)].x + D[size_t(t)].y * D[size_t(t)].y));
        // With no displacement, or an infinite one, dividing by M would write NaN into the UVs, so
        // the iteration ends without a step.
        if (!(M > 0) || !std::isfinite(M)) continue;
        for (int t = 0; t < N; ++t) {
            if (!movable[size_t(t)]) continue;
            // Dividing by M makes the longest displacement 1 before weighting: that vertex, with a
            // weight of 0.1, moves by 0.002 UV units.
            const cVec2 step = D[size_t(t)] * (W[size_t(t)] * 0.02f / M);
            uvs[t].TexU += step.x;
            uvs[t].TexV += step.y;
        }
    }
    if (PreserveEdges) return;
    // Border smoothing along the chart borders.
    const int count = mesh->SoftIndices.NValues;
    // All targets are computed before any is written, so the result does not depend on the order
    // of SoftIndices.
    std::vector<cVec2> fresh(size_t(count), cVec2(0, 0));
    for (int i = 0; i < count; ++i) {
        const int m = mesh->SoftIndices[i];
        const cVec2 own = UVOf(uvs, m);
        fresh[size_t(i)] = own;
        if (!isMovable(m)) continue;
        int j = 0, borders = 0, b[2] = {-1, -1};
        ForEachRingEntry(UVLinks, m, [&](int w) {
            ++j;
            // An edge used by a single face lies on the chart border.
            if (UVEdgeTable.Count(EdgeKey(m, w)) == 1) {
                if (borders < 2) b[borders] = w;
                ++borders;
            }
        });
        // Just plain border points are smoothed. A chart corner with two links, an inner vertex,
        // or a point where several borders meet keeps its place.
        if (j < 3 || borders != 2) continue;
        const cVec3 pm = mesh->PositionOf(uvs[m].Vert);
        cVec2 sum(0, 0);
        float weights = 0;
        for (int w : b) {
            if (w < 0 || w >= N || !FiniteUV(uvs[w])) continue;
            const float dist = (mesh->PositionOf(uvs[w].Vert) - pm).Length();
            if (!(dist > 0)) continue;
            // Neighbours weigh by the inverse of their 3D distance: at distances 1 and 3 the
            // nearer one counts for 3/4 of the target.
            sum += UVOf(uvs, w) * (1.0f / dist);
            weights += 1.0f / dist;
        }
        if (weights > 0) fresh[size_t(i)] = sum / weights;
    }
    // A SmoothDegree of 5 goes a third of the way to the target; from 15 upwards the vertex lands
    // on it.
    const float t = std::min(paint::SmoothDegree / 15.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        const int m = mesh->SoftIndices[i];
        if (!isMovable(m)) continue;
        uvs[m].TexU = fresh[size_t(i)].x * t + uvs[m].TexU * (1 - t);
        uvs[m].TexV = fresh[size_t(i)].y * t + uvs[m].TexV * (1 - t);
    }
}

}  // namespace retopo
