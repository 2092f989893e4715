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

// Id equals the node's index in the list. A crossing records both strokes, with a parameter of
// point index plus fraction: 4.25 lies a quarter of the way from point 3 to point 4. A mesh vertex
// has -1 for both strokes, and a cut ring point has StrokeB -1 with ParamA as a 0 to 1 fraction of
// the ring instead.
struct StrokeNode {
    int Id;
    cVec3 Position;
    cVec3 Normal;
    int StrokeA;
    float ParamA;
    int StrokeB;
    float ParamB;
};

// Zero and non-finite vectors become zero, so a degenerate edge or normal gives a zero turn value
// in TraceFaces and is never followed.
cVec3 Normalised(const cVec3& v) {
    const float length = v.Length();
    return length > 0 && std::isfinite(length) ? v / length : cVec3(0, 0, 0);
}

struct Ring {
    int Stroke;
    int Crossing;
    DynArray<int> Verts;  // node ids, the crossing first
};

// The nodes and edges the strokes make over the mesh, and the faces traced
// along them. Nodes are numbered crossings first (below C), then the
// listed mesh vertices (below U), then the points of cut rings.
struct StrokeFaceBuilder {
    // The steps run in the order BuildFaces calls them, as each one relies on the node ranges and
    // edges left by those before. The list may hold null strokes, so each pass over it tests for
    // them.
    StrokeFaceBuilder(ClusteredMesh& mesh, ClassArray<OneDrawnStroke>& list) : m(mesh), strokes(list) {}

    ClusteredMesh& m;
    ClassArray<OneDrawnStroke>& strokes;
    // Initialised from strokes, so it must stay declared after it.
    const int S = strokes.Count();
    DynArray<StrokeNode> nodes;
    int C = 0, U = 0;
    DynArray<int> listed;
    // Count of listed vertices that strokes end at; the entries from here on are their border
    // neighbours.
    int firstList = 0;
    // Undirected, and the same pair may occur more than once: BridgeRings and TraceFaces both skip
    // repeats.
    DynArray<retopo::IntPair> edges;
    DynArray<Ring*> rings;
    DynArray<int> made;
    // Set at the start of TraceFaces, before any MeshVertex call, and it must not follow the
    // growth in AddNewVertices.
    int V = 0;  // the mesh's vertex count before the new ones

    const DynArray<DrawnStrokePoint>& Points(int i) { return strokes[i]->Points; }
    int ListedIndex(int v) { return v < 0 ? -1 : listed.IndexOf(v); }
    // Exactly one face on the edge; a pair with no face between them counts 0 and is no border.
    bool IsBorder(int a, int b) { return m.EdgeFaces.Count(EdgeKey(a, b)) == 1; }
    // Usable only after AddEndVertices. With C = 5, the vertex at place 2 of the list is node 7;
    // an end that snapped to nothing gives -1, which Join drops.
    int EndNode(int v) {
        const int at = ListedIndex(v);
        return at < 0 ? -1 : C + at;
    }
    void Join(int a, int b) {
        if (a >= 0 && b >= 0 && a != b) edges.Add(retopo::IntPair{a, b});
    }

    // 1. Crossings of stroke segments, measured in the plane of the normal.
    void AddCrossings() {
        // Each pair of segments is tested once, since k starts at i. The segments are flattened
        // into the plane across the stroke point's direction, because two strokes drawn over a
        // surface seldom meet exactly in space.
        for (int i = 0; i < S; ++i) {
            if (!strokes[i]) continue;
            const auto& P = Points(i);
            for (int j = 1; j < P.NValues; ++j) {
                const cVec3 N = P[j].Direction;
                cVec3 R(1, 0, 0);
                // The helper axis must not run along N or the cross product vanishes, so Y
                // replaces X when N is close to X.
                if (std::fabs(R.Dot(N)) > 0.9f) R = cVec3(0, 1, 0);
                const cVec3 E1 = Normalised(cVec3::Cross(R, N)), E2 = Normalised(cVec3::Cross(N, E1));
                auto flat = [&](const cVec3& p) { return cVec2(p.Dot(E1), p.Dot(E2)); };
                float T = (P[j].Position - P[j - 1].Position).Length();
                const cVec2 a0 = flat(P[j - 1].Position), a1 = flat(P[j].Position);
                for (int k = i; k < S; ++k) {
                    if (!strokes[k]) continue;
                    const auto& Q = Points(k);
                    // Within one stroke the next segment shares point j and would always touch, so
                    // the test starts one segment further on.
                    for (int l = k == i ? j + 2 : 1; l < Q.NValues; ++l) {
                        T = std::max(T, (Q[l].Position - Q[l - 1].Position).Length());
                        const cVec2 b0 = flat(Q[l - 1].Position), b1 = flat(Q[l].Position);
                        cVec2 at;
                        float t = 0, s = 0;
                        if (!retopo::IntersectSegments2D(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y, at, t, s))
                            continue;
                        const cVec3 X1 = P[j - 1].Position + (P[j].Position - P[j - 1].Position) * t;
                        const cVec3 X2 = Q[l - 1].Position + (Q[l].Position - Q[l - 1].Position) * s;
                        // Strokes may overlap in the plane yet lie at different depths. The gap
                        // between the two points in space must stay below T, the longest segment
                        // met so far: with T = 0.5 a gap of 0.2 is a crossing and a gap of 3 is
                        // not. A closed stroke never crosses itself. The node takes its place from
                        // stroke i.
                        if (T > (X1 - X2).Length() && (k != i || !strokes[i]->Closed))
                            nodes.Add(StrokeNode{nodes.NValues, X1, N, i, float(j) + t, k, float(l) + s});
                    }
                }
            }
        }
        // Fixes the crossing range; from here on nodes are only appended, so ids below C stay
        // crossings.
        C = nodes.NValues;
    }

    // 2. The mesh vertices the strokes end at, then their border neighbours.
    void AddEndVertices() {
        for (int i = 0; i < S; ++i) {
            if (!strokes[i]) continue;
            for (int v : {strokes[i]->StartVertex, strokes[i]->EndVertex})
                if (v >= 0 && v < m.Positions.NValues && ListedIndex(v) < 0) listed.Add(v);
        }
        // The bound is frozen before neighbours are appended, so only direct neighbours of the
        // stroke ends join the list, not the whole border.
        firstList = listed.NValues;
        for (int i = 0; i < firstList; ++i) {
            const int v = listed[i];
            retopo::ForEachRingEntry(m.VertNeighbours, v, [&](int w) {
                if (w >= 0 && w < m.Positions.NValues && ListedIndex(w) < 0 && IsBorder(v, w)) listed.Add(w);
            });
        }
        for (int v : listed) {
            const cVec3 n = v < m.Normals.NValues ? m.Normals[v] : cVec3(0, 0, 0);
            // Nodes follow the order of the list, which makes listed[i] node C + i. The mesh
            // normal is negated, and that sign decides which way TraceFaces turns at these nodes.
            nodes.Add(StrokeNode{nodes.NValues, m.Positions[v], cVec3(0, 0, 0) - n, -1, 0, -1, 0});
        }
        U = nodes.NValues;
    }

    // 3. Chains of edges along the strokes.
    void ChainAlongStrokes() {
        struct OnStroke {
            int Id;
            float Param;
        };
        DynArray<OnStroke> on;
        for (int l = 0; l < S; ++l) {
            if (!strokes[l]) continue;
            on.NValues = 0;
            for (int c = 0; c < C; ++c) {
                // A stroke that crosses itself is both A and B of the node, so the node enters
                // twice, once for each pass of the stroke.
                if (nodes[c].StrokeA == l) on.Add(OnStroke{c, nodes[c].ParamA});
                if (nodes[c].StrokeB == l) on.Add(OnStroke{c, nodes[c].ParamB});
            }
            std::stable_sort(on.begin(), on.end(), [](const OnStroke& x, const OnStroke& y) { return x.Param < y.Param; });
            for (int k = 1; k < on.NValues; ++k) Join(on[k - 1].Id, on[k].Id);
            const OneDrawnStroke& stroke = *strokes[l];
            if (stroke.Closed) {
                // A closed stroke runs on from its last crossing to its first. With a single
                // crossing there is no edge here, and CutRingsIntoSegments may take the ring.
                if (on.NValues > 1) Join(on[on.NValues - 1].Id, on[0].Id);
            } else if (on.NValues > 0) {
                // The loose tail beyond the outermost crossing becomes an edge only if that end
                // snapped to a mesh vertex.
                Join(on[0].Id, EndNode(stroke.StartVertex));
                Join(on[on.NValues - 1].Id, EndNode(stroke.EndVertex));
            } else {
                // A stroke that crosses nothing can still link the two vertices it was drawn
                // between.
                Join(EndNode(stroke.StartVertex), EndNode(stroke.EndVertex));
            }
        }
    }

    // 4. The open border between the listed vertices.
    void JoinOpenBorder() {
        // Joins border edges between any two listed vertices, including two neighbours of
        // different stroke ends, so that new faces can close against the existing mesh.
        for (int i = 0; i < listed.NValues; ++i)
            for (int j = i + 1; j < listed.NValues; ++j)
                if (IsBorder(listed[i], listed[j])) Join(C + i, C + j);
        for (int i = 0; i < firstList; ++i)
            retopo::ForEachRingEntry(m.VertNeighbours, listed[i], [&](int w) {
                if (IsBorder(listed[i], w)) Join(C + i, EndNode(w));
            });
    }

    // 5. Rings crossed by exactly one stroke are cut into even segments.
    void CutRingsIntoSegments() {
        // Fewer than three segments would not make a ring.
        const int segments = std::max(int(retopo::GetUVMapTool()->NumCylinderSegments), 3);
        for (int t = 0; t < S; ++t) {
            if (!strokes[t] || !strokes[t]->Closed) continue;
            int count = 0, q = -1;
            for (int c = 0; c < C; ++c)
                if ((nodes[c].StrokeA == t || nodes[c].StrokeB == t) && nodes[c].StrokeA != nodes[c].StrokeB) {
                    ++count;
                    q = c;
                }
            if (count != 1) continue;
            const OneDrawnStroke& stroke = *strokes[t];
            // Corners are spaced from the crossing, which is corner 0. With 4 segments and p0 =
            // 0.6 the others fall at 0.85, 0.1 and 0.35, the last two wrapped past 1.
            const float p0 = stroke.ParamOfNearest(nodes[q].Position);
            auto* ring = new Ring{t, q, {}};
            ring->Verts.Add(q);
            for (int v = 1; v < segments; ++v) {
                float p = float(v) / float(segments) + p0;
                if (p > 1) p -= 1;
                const DrawnStrokePoint at = stroke.PointAt(p);
                const int id = nodes.Add(StrokeNode{nodes.NValues, at.Position, Normalised(at.Direction), t, p, -1, 0});
                Join(ring->Verts[v - 1], id);
                // The last corner closes the ring back to the crossing.
                if (v == segments - 1) Join(id, q);
                ring->Verts.Add(id);
            }
            rings.Add(ring);
        }
    }

    // 6. Two rings joined by a stroke (one of the first beforeRings edges)
    // are bridged corner to corner; the rings are done with then.
    void BridgeRings(int beforeRings) {
        // Finds the ring cut at this crossing node, or null if the node belongs to none.
        auto ringOf = [&](int id) -> const Ring* {
            for (const Ring* r : rings)
                if (r->Crossing == id) return r;
            return nullptr;
        };
        std::set<std::pair<int, int>> bridged;
        for (int e = 0; e < beforeRings; ++e) {
            const int a = edges[e].a, b = edges[e].b;
            // Join appends to edges inside this loop, so the bound stays at beforeRings. Repeats
            // of a pair are skipped here.
            if (!bridged.insert({std::min(a, b), std::max(a, b)}).second) continue;
            const Ring* A = ringOf(a);
            const Ring* B = ringOf(b);
            if (!A || !B || A == B) continue;
            const int M = A->Verts.NValues;
            if (B->Verts.NValues != M) continue;
            // The rings may have been drawn in opposite directions. S1 sums the corner distances
            // with both running alike, S2 with B reversed; for M = 4 the reversed order is 0, 3,
            // 2, 1. The shorter pairing wins, which keeps the bridges from twisting across each
            // other.
            float S1 = 0, S2 = 0;
            for (int c = 0; c < M; ++c) {
                S1 += (nodes[B->Verts[c]].Position - nodes[A->Verts[c]].Position).Length();
                S2 += (nodes[B->Verts[(M - c) % M]].Position - nodes[A->Verts[c]].Position).Length();
            }
            for (int c = 0; c < M; ++c) Join(A->Verts[c], S1 > S2 ? B->Verts[(M - c) % M] : B->Verts[c]);
        }
        // The builder owns the rings, and this is where they are freed.
        for (Ring* r : rings) delete r;
        rings.NValues = 0;
    }

    // The mesh vertex a node becomes: listed nodes are their mesh vertex,
    // the others are added after the mesh's vertices, in node order.
    int MeshVertex(int id) const {
        // Must agree with the order in AddNewVertices. With V = 100, C = 3 and U = 5, nodes 0 to 2
        // become 100 to 102, nodes 3 and 4 are existing vertices, and node 5 becomes 103.
        if (id < C) return V + id;
        if (id < U) return listed[id - C];
        return V + C + (id - U);
    }

    // 8. Faces traced along the edges, always taking the sharpest turn to
    // the same side of the normal.
    void TraceFaces() {
        UniHash<int, int> at(uint32_t(edges.NValues) * 2 + 16);
        for (const retopo::IntPair& e : edges) {
            at.Add(e.a, e.b);
            at.Add(e.b, e.a);
        }
        // Counts uses of each directed edge, so the two sides of an edge can belong to different
        // faces.
        retopo::PairTable used(uint32_t(edges.NValues) * 2 + 16);
        auto usedCount = [&](int a, int b) {
            const int* c = used.Get(UniKey2(uint32_t(a), uint32_t(b)));
            return c ? *c : 0;
        };
        auto enterUsed = [&](int a, int b) {
            int* c = used.Get(UniKey2(uint32_t(a), uint32_t(b)), 0, true);
            ++*c;
        };
        V = m.Positions.NValues;
        DynArray<int> path, mapped;
        for (int e = 0; e < edges.NValues; ++e) {
            for (int dir = 0; dir < 2; ++dir) {
                int v = dir == 0 ? edges[e].a : edges[e].b;
                int w = dir == 0 ? edges[e].b : edges[e].a;
                if (usedCount(v, w) > 0) continue;
                // The starting direction is marked even if the trace fails, so a repeated edge
                // does not start it again.
                enterUsed(v, w);
                path.NValues = 0;
                path.Add(v);
                path.Add(w);
                bool closed = false;
                // The path repeats its first node when closed, so three to five edges mean 4 to 6
                // entries; a loop of six edges is rejected below.
                while (path.NValues < 7) {
                    const cVec3 d1 = Normalised(nodes[w].Position - nodes[v].Position);
                    float best = 1000;
                    int next = -1;
                    retopo::ForEachRingEntry(at, w, [&](int x) {
                        const cVec3 d2 = Normalised(nodes[x].Position - nodes[w].Position);
                        // With unit vectors this is the sine of the turn, signed by the normal.
                        // For d1 = (1,0,0), d2 = (0,1,0) and node normal (0,0,-1) it is -1, the
                        // strongest turn; at a listed vertex that means a mesh normal of (0,0,1),
                        // seen from which the face runs counter-clockwise. Going straight on or
                        // straight back gives 0 and is not taken.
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
                    // A face marks its starting direction twice, once at the start and once on
                    // success, so later walks stop there.
                    if (usedCount(v, w) >= 2) break;
                }
                if (!closed || path.NValues < 4 || path.NValues > 6) continue;
                mapped.NValues = 0;
                for (int id : path) mapped.Add(MeshVertex(id));
                if (!AddFaceAlong(mapped)) continue;
                for (int k = 1; k < path.NValues; ++k) enterUsed(path[k - 1], path[k]);
            }
        }
    }

    // A face over the closed ring of mesh vertices unless one of its
    // directed edges is taken.
    bool AddFaceAlong(const DynArray<int>& mapped) {
        // All edges are checked before the face is added, so a refusal leaves the mesh as it was.
        bool free = true;
        for (int k = 1; k < mapped.NValues && free; ++k) free = m.IsDirectedEdgeFree(mapped[k - 1], mapped[k]);
        if (!free) return false;
        const int face = m.AddFace(0, -1, -1);
        made.Add(face);
        for (int k = 0; k < mapped.NValues; ++k) {
            // The first vertex is stored again at the end: a triangle has four entries. New
            // vertices are named here before AddNewVertices creates them.
            m.FaceVerts.Add(face, mapped[k]);
            if (k == 0) continue;
            const UniKey2 key = EdgeKey(mapped[k - 1], mapped[k]);
            bool listedEdge = false;
            retopo::ForEachRingEntry(m.EdgeFaces, key, [&](int f) { listedEdge = listedEdge || f == face; });
            if (!listedEdge) m.EdgeFaces.Add(key, face);
        }
        return true;
    }

    // 9. The new vertices, in the order the faces index them.
    void AddNewVertices() {
        for (int id = 0; id < nodes.NValues; ++id) {
            // Nodes that no face uses are added too, since MeshVertex numbered them all.
            if (id >= C && id < U) continue;
            m.Positions.Add(nodes[id].Position);
            while (m.Normals.NValues < m.Positions.NValues - 1) m.Normals.Add(cVec3(0, 0, 1));
            m.Normals.Add(nodes[id].Normal);
        }
        m.Changed = true;
    }

    // 10. Mirror faces, running the other way.
    void MirrorFaces() {
        DynArray<int> ring;
        for (int face : made) {
            const int g = m.AddFace(0, -1, -1);
            ring.NValues = 0;
            // The ring is copied first because the loop below adds to the same table.
            retopo::ForEachRingEntry(m.FaceVerts, face, [&](int x) { ring.Add(x); });
            int previous = -1;
            for (int x : ring) {
                int partner = m.GetMirrorVert(x);
                if (partner < 0) partner = m.AddMirrorVert(x);
                if (partner < 0) continue;
                // Mirroring flips the orientation, so entries are pushed to the front: a, b, c, a
                // becomes a', c', b', a'.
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
};

}  // namespace

// Until TraceFaces accepts a face the mesh is only read, so strokes that enclose nothing leave it
// unchanged.
void DrawnStrokeSet::BuildFaces(ClusteredMesh* mesh) {
    if (!mesh) return;
    StrokeFaceBuilder b{*mesh, StrokeList};
    b.AddCrossings();
    b.AddEndVertices();
    b.ChainAlongStrokes();
    b.JoinOpenBorder();
    // Marks the edges made by strokes and borders, so BridgeRings does not take a ring's own
    // segments for links.
    const int beforeRings = b.edges.NValues;
    b.CutRingsIntoSegments();
    b.BridgeRings(beforeRings);
    // 7. Unit normals.
    for (StrokeNode& n : b.nodes) n.Normal = Normalised(n.Normal);
    b.TraceFaces();
    if (b.made.NValues == 0) return;
    b.AddNewVertices();
    // Real mirror faces are built only with a symmetry plane on and ShowMirrored off. They come
    // after AddNewVertices, as the mirror lookup needs the new vertices in the mesh.
    if ((paint::SymmetryFlags & 7) == 0 || ui::opt::ShowMirrored) return;
    b.MirrorFaces();
}

}  // namespace scene
