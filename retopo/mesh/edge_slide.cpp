// Sliding the selected edges of the retopology mesh across their faces, the
// outline of an armed edge extrusion, and the weld of the selected edges'
// ends.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "comms/render/batches.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "retopo/mesh/ring_walk.h"
#include "ui/options/draw2d.h"

namespace retopo {

using comms::cVec3;

namespace {

bool FaceOnEdge(const ClusteredMesh& m, int a, int b, int face) {
    bool found = false;
    ForEachRingEntry(m.EdgeFaces, EdgeKey(a, b), [&](int f) { found = found || f == face; });
    return found;
}

// A neighbour of v other than not whose edge with v carries face; -1 none.
int RailEnd(const ClusteredMesh& m, int v, int not_, int face) {
    // In a quad a, b, G, g the rail from a, leaving out b, ends at g.
    int found = -1;
    ForEachRingEntry(m.VertNeighbours, v, [&](int g) {
        if (found < 0 && g != not_ && FaceOnEdge(m, v, g, face)) found = g;
    });
    return found;
}

// An edge with no face does not count as border, nor does one with three.
bool IsBorder(const ClusteredMesh& m, int a, int b) { return m.EdgeFaces.Count(EdgeKey(a, b)) == 1; }

}  // namespace

// Moves the selected edges along the sides of a neighbouring face. The edge nearest to from sets a
// fraction t, and the others move by that fraction, not by a distance: at 0.25, rails of length 2
// and 4 give shifts of 0.5 and 1 before snapping.
void SlideEdges(ClusteredMesh& m, const cVec3& from, const cVec3& to) {
    const int V = m.Positions.NValues;
    // Start positions come from SavedVerts as far as it reaches, so repeated calls do not add up
    // and an edge written earlier in the loop does not shift the next one that shares its vertex.
    auto U = [&](int v) { return v < m.SavedVerts.NValues ? m.SavedVerts[v] : m.Positions[v]; };
    const cVec3 D = to - from;
    float t = 0, best = FLT_MAX;
    const int n = m.SelEdges.NValues;
    std::vector<IntPair> rails(static_cast<size_t>(n), IntPair{});
    for (int i = 0; i < n; ++i) {
        const int a = m.SelEdges[i].a, b = m.SelEdges[i].b;
        if (uint32_t(a) >= uint32_t(V) || uint32_t(b) >= uint32_t(V) || a == b) continue;
        int faces[2] = {-1, -1}, k = 0;
        ForEachRingEntry(m.EdgeFaces, EdgeKey(a, b), [&](int f) {
            if (k < 2) faces[k++] = f;
        });
        for (int j = 0; j < k; ++j) {
            const int g = RailEnd(m, a, b, faces[j]), G = RailEnd(m, b, a, faces[j]);
            if (g < 0 || G < 0 || g >= V || G >= V) continue;
            const cVec3 w = U(g) + U(G) - U(a) - U(b);
            // w is twice the mean rail. The first face whose rail leads the way of the drag is
            // taken; a NaN fails the test too.
            if (!(D.Dot(w) > 0)) continue;
            rails[size_t(i)] = IntPair{g, G};
            const float d = (from - (U(a) + U(b)) * 0.5f).Length();
            if (d < best) {
                best = d;
                const cVec3 h = w * 0.5f;
                const float hh = h.Dot(h);
                // With h = (0, 2, 0) and D = (1, 0.5, 0) this is 1 / 4 = 0.25. The upper limit
                // keeps the edge from landing on g and G.
                if (hh > 0) t = std::fmin(std::fmax(h.Dot(D) / hh, 0.0001f), 0.9999f);
            }
            break;
        }
    }
    if (!std::isfinite(t)) return;
    for (int i = 0; i < n; ++i) {
        const IntPair r = rails[size_t(i)];
        if (r.a < 0) continue;
        const int a = m.SelEdges[i].a, b = m.SelEdges[i].b;
        if (!SameSymmetrySide((m.Positions[a] + m.Positions[b]) * 0.5f, to)) continue;
        cVec3 pa = U(r.a) * t + U(a) * (1 - t), pb = U(r.b) * t + U(b) * (1 - t);
        // Close to either end of the rail the interpolated point stands as it is: at t = 0.005
        // there is no snap, at 0.25 there is.
        if (t <= 0.99f && t >= 0.01f) {
            pa = m.SnapToSurface(pa, a < m.Normals.NValues ? m.Normals[a] : cVec3(0, 0, 1), nullptr, false);
            pb = m.SnapToSurface(pb, b < m.Normals.NValues ? m.Normals[b] : cVec3(0, 0, 1), nullptr, false);
        }
        m.Positions[a] = pa, m.Positions[b] = pb;
        m.MirrorVertPosition(a);
        m.MirrorVertPosition(b);
    }
    m.UpdateNormals(true);
    m.Changed = true;
}

// Besides filling quads this trims the selection: edges on the side of point that are not border
// edges leave SelEdges, even when withOffset is false and no quad results. Edges on the other side
// or with indices out of range stay but give no quad.
void GetExtrudePreview(ClusteredMesh& m, const cVec3& point, bool withOffset, DynArray<cVec3>& quads) {
    quads.NValues = 0;
    const int V = m.Positions.NValues;
    auto onSide = [&](const IntPair& e) {
        return uint32_t(e.a) < uint32_t(V) && uint32_t(e.b) < uint32_t(V) &&
               SameSymmetrySide((m.Positions[e.a] + m.Positions[e.b]) * 0.5f, point);
    };
    float best = FLT_MAX;
    int nearest = -1, kept = 0;
    for (int i = 0; i < m.SelEdges.NValues; ++i) {
        const IntPair e = m.SelEdges[i];
        if (onSide(e)) {
            if (!IsBorder(m, e.a, e.b)) continue;
            for (int v : {e.a, e.b}) {
                const float d = (point - m.Positions[v]).Length();
                if (d < best) best = d, nearest = v;
            }
        }
        m.SelEdges[kept++] = e;
    }
    m.SelEdges.NValues = kept;
    if (nearest < 0) return;
    // The vertex nearest to point is carried onto it, and the others take the same shift before
    // snapping.
    const cVec3 offset = point - m.Positions[nearest];
    std::vector<int> moved(size_t(V), -1);
    DynArray<cVec3> ends;
    if (withOffset)
        for (int i = 0; i < m.SelEdges.NValues; ++i) {
            const IntPair e = m.SelEdges[i];
            if (!onSide(e)) continue;
            for (int v : {e.a, e.b}) {
                // A shared vertex is snapped once, so the quads of its edges meet in one point.
                if (moved[size_t(v)] >= 0) continue;
                const cVec3 n = v < m.Normals.NValues ? m.Normals[v] : cVec3(0, 0, 1);
                moved[size_t(v)] = ends.Add(m.SnapToSurface(m.Positions[v] + offset, n, nullptr, false));
            }
        }
    for (int i = 0; i < m.SelEdges.NValues; ++i) {
        const IntPair e = m.SelEdges[i];
        if (!onSide(e) || moved[size_t(e.a)] < 0 || moved[size_t(e.b)] < 0) continue;
        // Corners go round the perimeter; DrawExtrudePreview relies on this when it joins k to (k
        // + 1) % 4.
        quads.Add(m.Positions[e.a]);
        quads.Add(m.Positions[e.b]);
        quads.Add(ends[moved[size_t(e.b)]]);
        quads.Add(ends[moved[size_t(e.a)]]);
    }
}

void DrawExtrudePreview(ClusteredMesh& m, const cVec3& point, bool withOffset) {
    DynArray<cVec3> quads;
    GetExtrudePreview(m, point, withOffset, quads);
    if (quads.NValues == 0) return;
    comms::RenderSystem::SetDepthTest(false);
    comms::RenderSystem::ResetShaderOverride();
    const uint32_t white = 0xFFFFFFFFu;
    for (int i = 0; i + 3 < quads.NValues; i += 4)
        for (int k = 0; k < 4; ++k) ui::DrawLine2D(quads[i + k], quads[i + (k + 1) % 4], white);
    comms::RenderSystem::FlushAll();
}

// Tries to collapse each end of a selected edge with the vertices closer than 0.01 to it. True
// means that a collapse was tried, whatever came of it.
bool WeldSelectedEdgeEnds(ClusteredMesh& m) {
    const int V = m.Positions.NValues;
    std::vector<uint8_t> isEnd(size_t(V), 0);
    std::vector<int> ends;
    for (int i = 0; i < m.SelEdges.NValues; ++i)
        for (int v : {m.SelEdges[i].a, m.SelEdges[i].b})
            if (uint32_t(v) < uint32_t(V) && !isEnd[size_t(v)]) isEnd[size_t(v)] = 1, ends.push_back(v);
    if (ends.empty()) return false;
    // Every vertex sorted by x: an end looks only at the vertices whose x
    // lies within reach, widened by how far collapses have moved vertices
    // since the sort, and takes them in index order as a full scan would.
    std::vector<std::pair<float, int>> byX(static_cast<size_t>(V));
    for (int j = 0; j < V; ++j) {
        const float x = m.Positions[j].x;
        // A NaN would break the ordering std::sort needs, so non-finite values go to the end.
        byX[size_t(j)] = {std::isfinite(x) ? x : FLT_MAX, j};
    }
    std::sort(byX.begin(), byX.end());
    float drift = 0;
    bool tried = false;
    std::vector<int> near;
    for (int d : ends) {
        const cVec3 p = m.Positions[d];
        if (!(p.x < 10000.0f)) continue;
        const float reach = 0.01f + drift;
        // With p.x = 2 and no drift the range is 1.99 to 2.01.
        auto lo = std::lower_bound(byX.begin(), byX.end(), std::make_pair(p.x - reach, -1));
        near.clear();
        for (auto it = lo; it != byX.end() && it->first <= p.x + reach; ++it) near.push_back(it->second);
        std::sort(near.begin(), near.end());
        for (int j : near) {
            const cVec3 q = m.Positions[j] - p;
            // 0.0001 is 0.01 squared. p stays where the end was before its own collapses, while
            // the other vertex is read anew.
            if (j == d || !(q.x * q.x + q.y * q.y + q.z * q.z < 0.0001f)) continue;
            const cVec3 before = m.Positions[d];
            m.CollapseEdge(d, j, true);
            const float moved = (m.Positions[d] - before).Length();
            // The table keeps the old x values, so a move of 0.004 widens later searches from 0.01
            // to 0.014; a non-finite move opens them to the whole table.
            drift += std::isfinite(moved) ? moved : FLT_MAX;
            tried = true;
        }
    }
    return tried;
}

}  // namespace retopo
