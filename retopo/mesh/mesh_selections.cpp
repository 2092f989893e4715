// Selections of the retopology and UV mesh: the visible vertices, pruning
// after edits, soft selections, growing inside the pen sphere and across
// connected faces, the UV selection's rectangle; and the choice of vertices
// for new faces next to the open border.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "scene/model/paint_scene.h"

namespace retopo {

using comms::cVec3;

namespace {

// Vertices whose x reaches this value count as parked. The tests are written as !(x < kDeadX), so
// a NaN coordinate is treated as parked too.
constexpr float kDeadX = 20000.0f;

bool Finite(const cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

cVec3 CursorPoint() {
    const scene::PaintScene* s = scene::CurrentPaintScene;
    return s ? s->PenHit.Point : cVec3(0, 0, 0);
}

// The camera's view direction; none without a camera.
cVec3 ViewDirection() {
    // The zero vector makes later dot products 0: Eligible, which wants a negative one, then
    // rejects every vertex, and OrderNewFace, which wants a positive one, leaves the winding as it
    // is.
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    return camera ? camera->forward : cVec3(0, 0, 0);
}

bool Bit(const BitArray& bits, int i) { return bits.Test(i); }

// A visited set over small indices that grows on demand.
struct Marks {
    std::vector<uint8_t> bits;
    bool Test(int i) const { return i >= 0 && size_t(i) < bits.size() && bits[size_t(i)]; }
    void Set(int i) {
        if (i < 0) return;
        if (size_t(i) >= bits.size()) bits.resize(size_t(i) + 1, 0);
        bits[size_t(i)] = 1;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Visibility and pruning

void ClusteredMesh::UpdateVisibleVerts() {
    // Starts from nothing on each call: a vertex is visible when at least one shown face of the
    // current group and UV set uses it, or when it is a loose point, whatever its group.
    VisibleVerts.Reset();
    auto mark = [&](int v) { VisibleVerts.Set(v, true); };
    for (int f = 0; f < Faces.NValues; ++f) {
        const ClusteredFace& face = Faces[f];
        if (face.UVSet != CurUVSet || !face.Shown || face.Group != CurGroup) continue;
        ForEachRingEntry(FaceVerts, f, mark);
    }
    for (int i = 0; i < LoosePoints.NValues; ++i) mark(LoosePoints[i]);
    // Compacts the selection in place; kept can't pass i, so no unread entry is overwritten.
    // Weights move with their vertices: {5, 8, 9} with 8 hidden becomes {5, 9}, and the weight of
    // 9 moves from slot 2 to slot 1.
    int kept = 0;
    for (int i = 0; i < SelVerts.NValues; ++i) {
        if (!Bit(VisibleVerts, SelVerts[i])) continue;
        SelVerts[kept] = SelVerts[i];
        if (i < SelWeights.NValues) SelWeights[kept] = SelWeights[i];
        ++kept;
    }
    SelVerts.NValues = kept;
    if (SelWeights.NValues > kept) SelWeights.NValues = kept;
    if (RetopoMode) {
        kept = 0;
        for (int i = 0; i < SelFaces.NValues; ++i) {
            const int f = SelFaces[i];
            if (f >= 0 && f < Faces.NValues && Faces[f].Shown) SelFaces[kept++] = f;
        }
        SelFaces.NValues = kept;
    }
}

void ClusteredMesh::DropDeadSelections() {
    int kept = 0;
    for (int i = 0; i < SelVerts.NValues; ++i) {
        const int v = SelVerts[i];
        if (uint32_t(v) >= uint32_t(Positions.NValues) || !(Positions[v].x < kDeadX)) continue;
        SelVerts[kept] = v;
        if (i < SelWeights.NValues) SelWeights[kept] = SelWeights[i];
        ++kept;
    }
    SelVerts.NValues = kept;
    if (SelWeights.NValues > kept) SelWeights.NValues = kept;
    kept = 0;
    for (int i = 0; i < SelEdges.NValues; ++i) {
        const IntPair e = SelEdges[i];
        if (EdgeFaces.Get(EdgeKey(e.a, e.b))) SelEdges[kept++] = e;
    }
    SelEdges.NValues = kept;
    kept = 0;
    // A face's ring is closed, its first vertex stored again at the end, so a triangle has 4
    // entries and anything with 3 or fewer is no face.
    for (int i = 0; i < SelFaces.NValues; ++i)
        if (FaceVerts.Count(SelFaces[i]) > 3) SelFaces[kept++] = SelFaces[i];
    SelFaces.NValues = kept;
}

void ClusteredMesh::SaveSelPositions() {
    SelVertPositions.NValues = 0;
    for (int i = 0; i < SelVerts.NValues; ++i) SelVertPositions.Add(PositionOf(SelVerts[i]));
}

// ---------------------------------------------------------------------------
// Soft selections

void ClusteredMesh::SoftSelectSphere(const cVec3& centre, float radius) {
    SelVerts.Free();
    SelWeights.Free();
    // The old selection is already gone here, so a zero, negative or NaN radius or a non-finite
    // centre ends in an empty selection.
    if (!(radius > 0) || !Finite(centre)) return;
    for (int v = 0; v < Positions.NValues; ++v) {
        if (!VisibleVerts.Test(v)) continue;
        const float d = (Positions[v] - centre).Length();
        if (!(d < radius)) continue;
        // The weight falls smoothly from 1 at the centre to 0 at the radius: halfway, t = 0.5
        // gives 1 - 0.25 * 1.5 * 1.5 = 0.4375. Slot i of SelWeights belongs to slot i of SelVerts,
        // so both lists grow together.
        const float t = d / radius;
        SelVerts.Add(v);
        SelWeights.Add(1.0f - t * t * (2.0f - t) * (2.0f - t));
    }
}

void ClusteredMesh::SoftFromUVSelection() {
    SoftIndices.Free();
    SoftWeights.Free();
    Marks visited;
    auto take = [&](int t) {
        if (t < 0 || t >= UVVerts.NValues || visited.Test(t)) return;
        visited.Set(t);
        SoftIndices.Add(t);
        SoftWeights.Add(1.0f);
    };
    for (int i = 0; i < SelUVVerts.NValues; ++i) take(SelUVVerts[i]);
    for (int i = 0; i < SelUVEdges.NValues; ++i) take(SelUVEdges[i].a), take(SelUVEdges[i].b);
    for (int i = 0; i < SelFaces.NValues; ++i) ForEachRingEntry(FaceUVs, SelFaces[i], take);
}

// ---------------------------------------------------------------------------
// Growing inside the pen sphere

void ClusteredMesh::SelectVertsInPen(DynArray<int>& out) {
    const cVec3 p = CursorPoint();
    const float r = paint::PenRadius;
    auto inside = [&](int v) { return v >= 0 && v < Positions.NValues && (Positions[v] - p).Length() < r; };
    // With no vertex under the pen every visible vertex in the sphere is taken; with one, the walk
    // below stays on the surface connected to it, so a nearby but unconnected sheet isn't picked
    // up.
    if (Hover.Vertex == -1) {
        for (int v = 0; v < Positions.NValues; ++v)
            if (VisibleVerts.Test(v) && inside(v)) out.Add(v);
        return;
    }
    Marks visited;
    const int start = out.NValues;
    out.Add(Hover.Vertex);
    visited.Set(Hover.Vertex);
    for (bool added = true; added;) {
        added = false;
        for (int i = start; i < out.NValues; ++i)
            ForEachRingEntry(VertNeighbours, out[i], [&](int w) {
                if (visited.Test(w) || !inside(w)) return;
                visited.Set(w);
                out.Add(w);
                added = true;
            });
    }
}

void ClusteredMesh::SelectEdgesInPen(DynArray<IntPair>& out) {
    if (Hover.EdgeA == -1) return;
    const cVec3 p = CursorPoint();
    const float r = paint::PenRadius;
    UniHash<UniKey2, int> visited(1024);
    const int start = out.NValues;
    out.Add(IntPair{std::min(Hover.EdgeA, Hover.EdgeB), std::max(Hover.EdgeA, Hover.EdgeB)});
    visited.Add(EdgeKey(Hover.EdgeA, Hover.EdgeB), 1);
    for (bool added = true; added;) {
        added = false;
        for (int i = start; i < out.NValues; ++i) {
            // A copy, since adding to out inside the callback may move its storage.
            const IntPair e = out[i];
            for (int end : {e.a, e.b})
                ForEachRingEntry(VertNeighbours, end, [&](int w) {
                    const UniKey2 key = EdgeKey(end, w);
                    if (visited.Get(key)) return;
                    // An edge belongs to the sphere when its midpoint does, so it can be taken
                    // although one end lies outside.
                    if (!(((PositionOf(end) + PositionOf(w)) * 0.5f - p).Length() < r)) return;
                    visited.Add(key, 1);
                    out.Add(IntPair{std::min(end, w), std::max(end, w)});
                    added = true;
                });
        }
    }
}

void ClusteredMesh::SelectFacesInPen(DynArray<int>& out) {
    if (Hover.Face == -1) return;
    const cVec3 p = CursorPoint();
    const float r = paint::PenRadius;
    Marks visited;
    const int start = out.NValues;
    out.Add(Hover.Face);
    visited.Set(Hover.Face);
    DynArray<int> ring;
    for (bool added = true; added;) {
        added = false;
        for (int i = start; i < out.NValues; ++i) {
            GetFaceVertRing(out[i], ring);
            for (int k = 0; k < ring.NValues; ++k) {
                const int a = ring[k], b = ring[(k + 1) % ring.NValues];
                ForEachRingEntry(EdgeFaces, EdgeKey(a, b), [&](int g) {
                    if (visited.Test(g) || FaceVerts.Count(g) < 2) return;
                    if (!((GetFaceCenter(g) - p).Length() < r)) return;
                    visited.Set(g);
                    out.Add(g);
                    added = true;
                });
            }
        }
    }
}

void ClusteredMesh::SelectConnectedFaces() {
    // Spreads across shared edges without any limit of distance or visibility; faces touching at a
    // single vertex don't connect. The first loop drops duplicates and negative indices from the
    // selection that seeds it.
    DynArray<int> order;
    Marks in;
    for (int i = 0; i < SelFaces.NValues; ++i)
        if (!in.Test(SelFaces[i]) && SelFaces[i] >= 0) in.Set(SelFaces[i]), order.Add(SelFaces[i]);
    DynArray<int> ring;
    for (bool added = true; added;) {
        added = false;
        for (int i = 0; i < order.NValues; ++i) {
            GetFaceVertRing(order[i], ring);
            for (int k = 0; k < ring.NValues; ++k)
                ForEachRingEntry(EdgeFaces, EdgeKey(ring[k], ring[(k + 1) % ring.NValues]), [&](int g) {
                    if (in.Test(g)) return;
                    in.Set(g);
                    order.Add(g);
                    added = true;
                });
        }
    }
    SelFaces.Free();
    for (int f : order) SelFaces.Add(f);
}

void ClusteredMesh::GetUVSelectionRect(float out[4]) const {
    // With nothing usable selected the bounds keep these start values, and the width and height
    // come out as -2e30; a single point gives 0 by 0. The result is a corner and a size, not two
    // corners.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    auto extend = [&](int t) {
        if (t < 0 || t >= UVVerts.NValues) return;
        const float u = UVVerts[t].TexU, v = UVVerts[t].TexV;
        // One infinite coordinate would stretch the rectangle without bound, so such vertices are
        // left out.
        if (!std::isfinite(u) || !std::isfinite(v)) return;
        lo[0] = std::min(lo[0], u), lo[1] = std::min(lo[1], v);
        hi[0] = std::max(hi[0], u), hi[1] = std::max(hi[1], v);
    };
    for (int i = 0; i < SelUVVerts.NValues; ++i) extend(SelUVVerts[i]);
    for (int i = 0; i < SelUVEdges.NValues; ++i) extend(SelUVEdges[i].a), extend(SelUVEdges[i].b);
    for (int i = 0; i < SelFaces.NValues; ++i) ForEachRingEntry(FaceUVs, SelFaces[i], extend);
    out[0] = lo[0], out[1] = lo[1], out[2] = hi[0] - lo[0], out[3] = hi[1] - lo[1];
}

int ClusteredMesh::GetSelFaces(comms::cList<int>& out) const {
    out.SetCount(0);
    for (int i = 0; i < SelFaces.NValues; ++i) out.Add(SelFaces[i]);
    return out.count;
}

// ---------------------------------------------------------------------------
// Vertices for new faces

namespace {

// Open means exactly one face: an edge with two faces is inside the surface, and one with no face
// isn't a border either.
bool EdgeOpen(const ClusteredMesh& m, int a, int b) { return m.EdgeFaces.Count(EdgeKey(a, b)) == 1; }

// Visible, not parked and facing the viewer.
bool Eligible(const ClusteredMesh& m, int v, const cVec3& view) {
    if (!Bit(m.VisibleVerts, v) || v >= m.Positions.NValues || !(m.Positions[v].x < kDeadX)) return false;
    if (!Finite(m.Positions[v])) return false;
    const cVec3 n = v < m.Normals.NValues ? m.Normals[v] : cVec3(0, 0, 0);
    // Facing means that the normal runs against the view direction. A vertex without a normal gets
    // the zero vector, whose product is 0, so it isn't eligible.
    return view.Dot(n) < 0;
}

// 0: no neighbour, 1: some open edge, 2: neighbours, none open.
int Openness(const ClusteredMesh& m, int v) {
    int neighbours = 0;
    bool open = false;
    ForEachRingEntry(m.VertNeighbours, v, [&](int w) {
        ++neighbours;
        if (EdgeOpen(m, v, w)) open = true;
    });
    return neighbours == 0 ? 0 : (open ? 1 : 2);
}

}  // namespace

void ClusteredMesh::FindOpenVerts(DynArray<int>& out, const cVec3& p, int n) {
    const cVec3 view = ViewDirection();
    DynArray<IndexValue> notes;
    for (int v = 0; v < Positions.NValues; ++v) {
        if (!Eligible(*this, v, view) || Openness(*this, v) == 2) continue;
        notes.Add(IndexValue{v, (Positions[v] - p).Length()});
    }
    if (n <= 0 || notes.NValues < n) return;
    SortByValue(notes);
    const int first = out.NValues;
    for (int i = 0; i < n; ++i) out.Add(notes[i].Index);
    // Four vertices are cut to three when their centroid lies farther from p than the nearest of
    // them. With p at 0 and vertices at 1, 2, 3 and 4 on a line, the centroid is 2.5 away against
    // 1, so the last, farthest one goes; four corners around p stay a quad.
    if (n == 4 && !QuadsOnly && out.NValues - first >= 4) {
        cVec3 c(0, 0, 0);
        for (int i = 0; i < 4; ++i) c += PositionOf(out[first + i]);
        c = c * 0.25f;
        if ((c - p).Length() > (PositionOf(out[first]) - p).Length()) --out.NValues;
    }
}

void ClusteredMesh::FindBorderChain(DynArray<int>& out, const cVec3& p) {
    const cVec3 view = ViewDirection();
    int start = -1;
    float best = FLT_MAX;
    for (int v = 0; v < Positions.NValues; ++v) {
        if (!Eligible(*this, v, view) || Openness(*this, v) != 1) continue;
        const float d = (Positions[v] - p).Length();
        if (d < best) best = d, start = v;
    }
    if (start < 0) return;
    out.Free();
    out.Add(start);
    int prev = -1, cur = start;
    for (;;) {
        int next = -1;
        ForEachRingEntry(VertNeighbours, cur, [&](int e) {
            // Takes the first open edge found that doesn't lead straight back, so the chain runs
            // one way from the start, even when the start has border on both sides.
            if (next == -1 && Bit(VisibleVerts, e) && e != prev && EdgeOpen(*this, cur, e)) next = e;
        });
        if (next == -1) return;
        for (int i = 0; i < out.NValues; ++i)
            if (out[i] == next) return;  // the chain closed on itself
        // A chain may hold 81 vertices; needing an 82nd clears the list, so the caller gets
        // nothing instead of a part of the border.
        if (out.NValues >= 81) {
            out.Free();  // too long a border
            return;
        }
        out.Add(next);
        prev = cur;
        cur = next;
    }
}

void ClusteredMesh::OrderNewFace(DynArray<int>& list) const {
    const int k = list.NValues;
    if (k == 0) return;
    if (k == 4) {
        // Four points can be joined into a loop in three ways, and the shortest is taken, as a
        // crossed loop in a plane is longer than the uncrossed one. For A(0,0), B(1,1), C(1,0),
        // D(0,1) the given order measures 4.83 and A, C, B, D measures 4, so B and C are swapped.
        const cVec3 A = PositionOf(list[0]), B = PositionOf(list[1]), C = PositionOf(list[2]), D = PositionOf(list[3]);
        auto d = [](const cVec3& a, const cVec3& b) { return (a - b).Length(); };
        const float l1 = d(A, B) + d(B, C) + d(C, D) + d(D, A);
        const float l2 = d(A, C) + d(C, B) + d(B, D) + d(D, A);
        const float l3 = d(A, B) + d(B, D) + d(D, C) + d(C, A);
        if (l1 > l2 && l3 > l2) std::swap(list[1], list[2]);
        else if (l3 < l1 && l3 < l2) std::swap(list[2], list[3]);
    }
    cVec3 c(0, 0, 0);
    for (int i = 0; i < k; ++i) c += PositionOf(list[i]);
    c = c / float(k);
    // Summing cross products around the centre gives a usable normal even when the corners aren't
    // quite flat. If it points along the view the face would be seen from behind, so the order is
    // reversed.
    cVec3 n(0, 0, 0);
    for (int j = 0; j < k; ++j) n += cVec3::Cross(PositionOf(list[j]) - c, PositionOf(list[(j + 1) % k]) - c);
    if (ViewDirection().Dot(n) > 0) std::reverse(list.begin(), list.end());
}

bool ClusteredMesh::CanAddFace(const DynArray<int>& list) const {
    const int k = list.NValues;
    if (k < 3) return true;
    auto inList = [&](int v) {
        for (int i = 0; i < k; ++i)
            if (list[i] == v) return true;
        return false;
    };
    // A face on the first edge that shares more than two vertices with the list counts as the same
    // face again. Entry 0 is skipped because the closed ring repeats it: for list {1, 2, 3} the
    // ring 1, 2, 3, 1 counts 3 and is refused, while 2, 1, 4, 2 counts 2 and passes.
    bool duplicate = false;
    ForEachRingEntry(EdgeFaces, EdgeKey(list[0], list[1]), [&](int g) {
        int count = 0, entry = 0;
        ForEachRingEntry(FaceVerts, g, [&](int v) {
            if (entry++ > 0 && inList(v)) ++count;
        });
        if (count > 2) duplicate = true;
    });
    if (duplicate) return false;
    for (int i = 0; i < k; ++i) {
        const int f = list[i], e = list[(i + 1) % k];
        // Neighbours with matching winding run their shared edge in opposite directions. A face 1,
        // 2, 3 already holds 1 to 2, so {2, 1, 4} fits and {1, 2, 4} is refused; the list must
        // therefore be in its final order by now.
        bool same = false;
        ForEachRingEntry(EdgeFaces, EdgeKey(f, e), [&](int g) {
            int previous = -1;
            ForEachRingEntry(FaceVerts, g, [&](int v) {
                if (v == e && previous == f) same = true;
                previous = v;
            });
        });
        if (same) return false;
    }
    return true;
}

}  // namespace retopo
