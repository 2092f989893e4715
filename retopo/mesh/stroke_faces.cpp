// New faces from the strokes drawn over the surface: the crossings of the
// strokes, the mesh vertices their ends snapped to (with the open border
// next to them) and the points of cut rings become nodes; the strokes,
// borders, rings and bridges between rings become edges between them; and
// every closed loop of three to five edges traced by always turning the
// same way becomes a face.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/segments2d.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/uv_tool_records.h"
#include "ui/options/option_values.h"

namespace scene {

using comms::cVec2;
using comms::cVec3;
using retopo::ClusteredMesh;
using retopo::EdgeKey;

namespace {

struct StrokeNode {
    int Id;
    cVec3 Position;
    cVec3 Normal;
    int StrokeA;
    float ParamA;
    int StrokeB;
    float ParamB;
};

cVec3 Normalised(const cVec3& v) {
    const float length = v.Length();
    return length > 0 && std::isfinite(length) ? v / length : cVec3(0, 0, 0);
}

struct Ring {
    int Stroke;
    int Crossing;
    DynArray<int> Verts;  // node ids, the crossing first
};

}  // namespace

void DrawnStrokeSet::BuildFaces(ClusteredMesh* mesh) {
    if (!mesh) return;
    ClusteredMesh& m = *mesh;
    const int S = StrokeList.Count();
    auto points = [&](int i) -> const DynArray<DrawnStrokePoint>& { return StrokeList[i]->Points; };
    DynArray<StrokeNode> nodes;

    // 1. Crossings of stroke segments, measured in the plane of the normal.
    for (int i = 0; i < S; ++i) {
        if (!StrokeList[i]) continue;
        const auto& P = points(i);
        for (int j = 1; j < P.NValues; ++j) {
            const cVec3 N = P[j].Direction;
            cVec3 R(1, 0, 0);
            if (std::fabs(R.Dot(N)) > 0.9f) R = cVec3(0, 1, 0);
            const cVec3 E1 = Normalised(cVec3::Cross(R, N)), E2 = Normalised(cVec3::Cross(N, E1));
            auto flat = [&](const cVec3& p) { return cVec2(p.Dot(E1), p.Dot(E2)); };
            float T = (P[j].Position - P[j - 1].Position).Length();
            const cVec2 a0 = flat(P[j - 1].Position), a1 = flat(P[j].Position);
            for (int k = i; k < S; ++k) {
                if (!StrokeList[k]) continue;
                const auto& Q = points(k);
                for (int l = k == i ? j + 2 : 1; l < Q.NValues; ++l) {
                    T = std::max(T, (Q[l].Position - Q[l - 1].Position).Length());
                    const cVec2 b0 = flat(Q[l - 1].Position), b1 = flat(Q[l].Position);
                    cVec2 at;
                    float t = 0, s = 0;
                    if (!retopo::IntersectSegments2D(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y, at, t, s))
                        continue;
                    const cVec3 X1 = P[j - 1].Position + (P[j].Position - P[j - 1].Position) * t;
                    const cVec3 X2 = Q[l - 1].Position + (Q[l].Position - Q[l - 1].Position) * s;
                    if (T > (X1 - X2).Length() && (k != i || !StrokeList[i]->Closed))
                        nodes.Add(StrokeNode{nodes.NValues, X1, N, i, float(j) + t, k, float(l) + s});
                }
            }
        }
    }
    const int C = nodes.NValues;

    // 2. The mesh vertices the strokes end at, then their border neighbours.
    DynArray<int> listed;
    auto listedIndex = [&](int v) { return v < 0 ? -1 : listed.IndexOf(v); };
    auto isBorder = [&](int a, int b) { return m.EdgeFaces.Count(EdgeKey(a, b)) == 1; };
    for (int i = 0; i < S; ++i) {
        if (!StrokeList[i]) continue;
        for (int v : {StrokeList[i]->StartVertex, StrokeList[i]->EndVertex})
            if (v >= 0 && v < m.Positions.NValues && listedIndex(v) < 0) listed.Add(v);
    }
    const int firstList = listed.NValues;
    for (int i = 0; i < firstList; ++i) {
        const int v = listed[i];
        retopo::ForEachRingEntry(m.VertNeighbours, v, [&](int w) {
            if (w >= 0 && w < m.Positions.NValues && listedIndex(w) < 0 && isBorder(v, w)) listed.Add(w);
        });
    }
    for (int v : listed) {
        const cVec3 n = v < m.Normals.NValues ? m.Normals[v] : cVec3(0, 0, 0);
        nodes.Add(StrokeNode{nodes.NValues, m.Positions[v], cVec3(0, 0, 0) - n, -1, 0, -1, 0});
    }
    const int U = nodes.NValues;
    auto endNode = [&](int v) {
        const int at = listedIndex(v);
        return at < 0 ? -1 : C + at;
    };

    DynArray<retopo::IntPair> edges;
    auto join = [&](int a, int b) {
        if (a >= 0 && b >= 0 && a != b) edges.Add(retopo::IntPair{a, b});
    };

    // 3. Chains of edges along the strokes.
    struct OnStroke {
        int Id;
        float Param;
    };
    DynArray<OnStroke> on;
    for (int l = 0; l < S; ++l) {
        if (!StrokeList[l]) continue;
        on.NValues = 0;
        for (int c = 0; c < C; ++c) {
            if (nodes[c].StrokeA == l) on.Add(OnStroke{c, nodes[c].ParamA});
            if (nodes[c].StrokeB == l) on.Add(OnStroke{c, nodes[c].ParamB});
        }
        std::stable_sort(on.begin(), on.end(), [](const OnStroke& x, const OnStroke& y) { return x.Param < y.Param; });
        for (int k = 1; k < on.NValues; ++k) join(on[k - 1].Id, on[k].Id);
        const OneDrawnStroke& stroke = *StrokeList[l];
        if (stroke.Closed) {
            if (on.NValues > 1) join(on[on.NValues - 1].Id, on[0].Id);
        } else if (on.NValues > 0) {
            join(on[0].Id, endNode(stroke.StartVertex));
            join(on[on.NValues - 1].Id, endNode(stroke.EndVertex));
        } else {
            join(endNode(stroke.StartVertex), endNode(stroke.EndVertex));
        }
    }

    // 4. The open border between the listed vertices.
    for (int i = 0; i < listed.NValues; ++i)
        for (int j = i + 1; j < listed.NValues; ++j)
            if (isBorder(listed[i], listed[j])) join(C + i, C + j);
    for (int i = 0; i < firstList; ++i)
        retopo::ForEachRingEntry(m.VertNeighbours, listed[i], [&](int w) {
            if (isBorder(listed[i], w)) join(C + i, endNode(w));
        });
    const int beforeRings = edges.NValues;

    // 5. Rings crossed by exactly one stroke are cut into even segments.
    const int segments = std::max(int(retopo::GetUVMapTool()->NumCylinderSegments), 3);
    DynArray<Ring*> rings;
    for (int t = 0; t < S; ++t) {
        if (!StrokeList[t] || !StrokeList[t]->Closed) continue;
        int count = 0, q = -1;
        for (int c = 0; c < C; ++c)
            if ((nodes[c].StrokeA == t || nodes[c].StrokeB == t) && nodes[c].StrokeA != nodes[c].StrokeB) {
                ++count;
                q = c;
            }
        if (count != 1) continue;
        const OneDrawnStroke& stroke = *StrokeList[t];
        const float p0 = stroke.ParamOfNearest(nodes[q].Position);
        auto* ring = new Ring{t, q, {}};
        ring->Verts.Add(q);
        for (int v = 1; v < segments; ++v) {
            float p = float(v) / float(segments) + p0;
            if (p > 1) p -= 1;
            const DrawnStrokePoint at = stroke.PointAt(p);
            const int id = nodes.Add(StrokeNode{nodes.NValues, at.Position, Normalised(at.Direction), t, p, -1, 0});
            join(ring->Verts[v - 1], id);
            if (v == segments - 1) join(id, q);
            ring->Verts.Add(id);
        }
        rings.Add(ring);
    }

    // 6. Two rings joined by a stroke are bridged corner to corner.
    auto ringOf = [&](int id) -> const Ring* {
        for (const Ring* r : rings)
            if (r->Crossing == id) return r;
        return nullptr;
    };
    std::set<std::pair<int, int>> bridged;
    for (int e = 0; e < beforeRings; ++e) {
        const int a = edges[e].a, b = edges[e].b;
        if (!bridged.insert({std::min(a, b), std::max(a, b)}).second) continue;
        const Ring* A = ringOf(a);
        const Ring* B = ringOf(b);
        if (!A || !B || A == B) continue;
        const int M = A->Verts.NValues;
        if (B->Verts.NValues != M) continue;
        float S1 = 0, S2 = 0;
        for (int c = 0; c < M; ++c) {
            S1 += (nodes[B->Verts[c]].Position - nodes[A->Verts[c]].Position).Length();
            S2 += (nodes[B->Verts[(M - c) % M]].Position - nodes[A->Verts[c]].Position).Length();
        }
        for (int c = 0; c < M; ++c) join(A->Verts[c], S1 > S2 ? B->Verts[(M - c) % M] : B->Verts[c]);
    }
    for (Ring* r : rings) delete r;

    // 7. Unit normals.
    for (StrokeNode& n : nodes) n.Normal = Normalised(n.Normal);

    // 8. Faces traced along the edges, always taking the sharpest turn to
    // the same side of the normal.
    const int N = nodes.NValues;
    UniHash<int, int> at(uint32_t(edges.NValues) * 2 + 16);
    for (const retopo::IntPair& e : edges) {
        at.Add(e.a, e.b);
        at.Add(e.b, e.a);
    }
    retopo::PairTable used(uint32_t(edges.NValues) * 2 + 16);
    auto usedCount = [&](int a, int b) {
        const int* c = used.Get(UniKey2(uint32_t(a), uint32_t(b)));
        return c ? *c : 0;
    };
    auto enterUsed = [&](int a, int b) {
        int* c = used.Get(UniKey2(uint32_t(a), uint32_t(b)), 0, true);
        ++*c;
    };
    const int V = m.Positions.NValues;
    auto meshVertex = [&](int id) {
        if (id < C) return V + id;
        if (id < U) return listed[id - C];
        return V + C + (id - U);
    };
    DynArray<int> made, path, mapped;
    for (int e = 0; e < edges.NValues; ++e) {
        for (int dir = 0; dir < 2; ++dir) {
            int v = dir == 0 ? edges[e].a : edges[e].b;
            int w = dir == 0 ? edges[e].b : edges[e].a;
            if (usedCount(v, w) > 0) continue;
            enterUsed(v, w);
            path.NValues = 0;
            path.Add(v);
            path.Add(w);
            bool closed = false;
            while (path.NValues < 7) {
                const cVec3 d1 = Normalised(nodes[w].Position - nodes[v].Position);
                float best = 1000;
                int next = -1;
                retopo::ForEachRingEntry(at, w, [&](int x) {
                    const cVec3 d2 = Normalised(nodes[x].Position - nodes[w].Position);
                    const float value = cVec3::Cross(d1, d2).Dot(nodes[w].Normal);
                    if (value < 0 && value < best) best = value, next = x;
                });
                if (next == -1) break;
                v = w;
                w = next;
                path.Add(next);
                if (path[0] == path[path.NValues - 1]) {
                    closed = true;
                    break;
                }
                if (usedCount(v, w) >= 2) break;
            }
            if (!closed || path.NValues < 4 || path.NValues > 6) continue;
            mapped.NValues = 0;
            for (int id : path) mapped.Add(meshVertex(id));
            bool free = true;
            for (int k = 1; k < mapped.NValues && free; ++k) free = m.IsDirectedEdgeFree(mapped[k - 1], mapped[k]);
            if (!free) continue;
            const int face = m.AddFace(0, -1, -1);
            made.Add(face);
            for (int k = 0; k < mapped.NValues; ++k) {
                m.FaceVerts.Add(face, mapped[k]);
                if (k == 0) continue;
                const UniKey2 key = EdgeKey(mapped[k - 1], mapped[k]);
                bool listedEdge = false;
                retopo::ForEachRingEntry(m.EdgeFaces, key, [&](int f) { listedEdge = listedEdge || f == face; });
                if (!listedEdge) m.EdgeFaces.Add(key, face);
                enterUsed(path[k - 1], path[k]);
            }
        }
    }
    if (made.NValues == 0) return;

    // 9. The new vertices, in the order the faces index them.
    for (int id = 0; id < N; ++id) {
        if (id >= C && id < U) continue;
        m.Positions.Add(nodes[id].Position);
        while (m.Normals.NValues < m.Positions.NValues - 1) m.Normals.Add(cVec3(0, 0, 1));
        m.Normals.Add(nodes[id].Normal);
    }
    m.Changed = true;

    // 10. Mirror faces, running the other way.
    if ((paint::SymmetryFlags & 7) == 0 || ui::opt::ShowMirrored) return;
    DynArray<int> ring;
    for (int face : made) {
        const int g = m.AddFace(0, -1, -1);
        ring.NValues = 0;
        retopo::ForEachRingEntry(m.FaceVerts, face, [&](int x) { ring.Add(x); });
        int previous = -1;
        for (int x : ring) {
            int partner = m.GetMirrorVert(x);
            if (partner < 0) partner = m.AddMirrorVert(x);
            if (partner < 0) continue;
            m.FaceVerts.PushFront(g, partner);
            if (previous >= 0) {
                m.EdgeFaces.PushFront(EdgeKey(previous, partner), g);
                m.VertNeighbours.AddUnique(previous, partner);
                m.VertNeighbours.AddUnique(partner, previous);
            }
            previous = partner;
        }
    }
}

}  // namespace scene
