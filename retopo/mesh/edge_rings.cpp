// Edge walks and edge picks of the retopology and UV mesh: edge rings
// across quads (3D and UV), UV islands, the split preview along selected
// edges, the mirror of an edge and the edge nearest to a segment or under
// the pointer. The automatic seams by axes are in axis_seams.cpp.
#include "retopo/mesh/edge_rings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ClassEngine/spinlock.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/widgets/picking.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "ui/options/draw2d.h"

namespace retopo {

using comms::cVec3;

// Grows while MirrorEdgeTask items run and its storage may move, so an item copies its entry out
// under MirrorEdgeTaskLock and keeps no reference into the list.
DynArray<IntPair> MirrorTaskEdges;
ClusteredMesh* MirrorTaskMesh = nullptr;

namespace {

bool SymmetryOn() { return (paint::SymmetryFlags & 7) != 0; }

IntPair Sorted(int a, int b) { return a < b ? IntPair{a, b} : IntPair{b, a}; }

bool ListHolds(const DynArray<IntPair>& list, const IntPair& e) {
    for (const IntPair& p : list)
        if (p == e) return true;
    return false;
}

}  // namespace

// Two walkers leave the edge in opposite directions and step in turn, up to steps times each. When
// one meets a selected edge both stop and only that one's edges are kept; otherwise both walks are
// kept. Nothing happens when (a, b) is already in edges as given.
void ClusteredMesh::ExtendEdgeRing(int a, int b, DynArray<IntPair>& edges, int steps) {
    if (a == -1 || b == -1) return;
    for (const IntPair& p : edges)
        if (p.a == a && p.b == b) return;
    edges.Add(IntPair{a, b});
    struct Walker {
        int from, to;  // the directed edge it stands on; -1 once dead
        DynArray<IntPair> walked;
        bool reached = false;
    };
    Walker walkers[2];
    walkers[0].from = b, walkers[0].to = a;
    walkers[1].from = a, walkers[1].to = b;
    // The selection is looked up through a table: rings run thousands of steps.
    PairTable selected(uint32_t(SelEdges.NValues) + 4);
    for (const IntPair& e : SelEdges) selected.AddIfMissing(EdgeKey(e.a, e.b), 1);
    bool stop = false;
    for (int step = 0; step < steps && !stop; ++step) {
        for (Walker& w : walkers) {
            if (w.from == -1 || stop) continue;
            // The ends are passed swapped: a result (5, 8) is stored as from 5, to 8 and asked
            // about next as (8, 5), so the walk goes on into the next quad instead of turning
            // back.
            const IntPair opposite = GetOppositeQuadEdge(w.to, w.from);
            if (opposite.a == -1) continue;
            w.from = opposite.a, w.to = opposite.b;
            const IntPair e = Sorted(opposite.a, opposite.b);
            // On a closed ring the walker returns to an edge it has taken; without this test it
            // would circle until the steps ran out.
            if (ListHolds(w.walked, e)) {
                w.from = w.to = -1;
                continue;
            }
            w.walked.Add(e);
            // Walker 0 moves first, so with selected edges equally far on both sides its stretch
            // is the one kept.
            if (selected.Count(EdgeKey(e.a, e.b)) > 0) w.reached = true, stop = true;
        }
        if (walkers[0].from == -1 && walkers[1].from == -1) break;
    }
    const bool reached = walkers[0].reached || walkers[1].reached;
    for (Walker& w : walkers) {
        if (w.reached != reached) continue;
        for (const IntPair& e : w.walked)
            if (!ListHolds(edges, e)) edges.Add(e);
    }
}

// The rings are gathered first and join the selection at the end, so a walk stops at edges that
// were selected beforehand, not at ones added here. Two selected edges on one open ring thus
// select the stretch between them.
void ClusteredMesh::ExtendSelectedEdgesToRings() {
    PairTable table(kMirrorBuckets);
    DynArray<IntPair> order, scratch;
    const int selected = SelEdges.NValues;
    for (int i = 0; i < selected; ++i) {
        const IntPair e = SelEdges[i];
        if (table.Count(EdgeKey(e.a, e.b)) > 0) continue;
        scratch.NValues = 0;
        ExtendEdgeRing(e.a, e.b, scratch, 3000);
        for (const IntPair& r : scratch) {
            const UniKey2 key = EdgeKey(r.a, r.b);
            if (table.Count(key) > 0) continue;
            table.Add(key, 1);
            order.Add(Sorted(r.a, r.b));
        }
    }
    for (const IntPair& e : order)
        if (!ListHolds(SelEdges, e)) SelEdges.Add(e);
}

// The list is its own queue: each edge asks for the next one on both sides and new ones go to the
// end, until nothing is added. The selection changes only afterwards, so the walk runs on the
// selection as it was.
void UVTopology::SelectUVEdgeLoop(int u0, int u1, bool deselect) {
    if (!Mesh) return;
    ClusteredMesh& mesh = const_cast<ClusteredMesh&>(*Mesh);
    DynArray<IntPair> ring;
    ring.Add(IntPair{u0, u1});
    for (int i = 0; i < ring.NValues; ++i) {
        for (int side = 0; side < 2; ++side) {
            const IntPair next = NextRingEdge(ring[i].a, ring[i].b, side, deselect);
            if (next.a != -1 && !ListHolds(ring, next)) ring.Add(next);
        }
    }
    for (const IntPair& e : ring) {
        if (deselect) {
            for (int k = 0; k < mesh.SelUVEdges.NValues; ++k)
                if (mesh.SelUVEdges[k] == e) {
                    mesh.SelUVEdges.RemoveRange(k, 1);
                    break;
                }
        } else if (!ListHolds(mesh.SelUVEdges, e)) {
            mesh.SelUVEdges.Add(e);
        }
    }
}

// Flood fill over UVLinks from one UV vertex. The listed bits let a vertex enter only once, so the
// loop ends although links can lead back.
void UVTopology::SelectUVIsland(int uv, bool deselect) {
    if (!Mesh || uv < 0) return;
    ClusteredMesh& mesh = const_cast<ClusteredMesh&>(*Mesh);
    DynArray<int> list;
    BitArray listed;
    auto add = [&](int t) {
        if (t < 0 || listed.Test(t)) return;
        listed.Set(t, true);
        list.Add(t);
    };
    add(uv);
    for (int i = 0; i < list.NValues; ++i) ForEachRingEntry(UVLinks, list[i], add);
    for (int t : list) {
        const int at = mesh.SelUVVerts.IndexOf(t);
        if (deselect) {
            if (at >= 0) mesh.SelUVVerts.RemoveRange(at, 1);
        } else if (at < 0) {
            mesh.SelUVVerts.Add(t);
        }
    }
}

// Appends the faces joined to a listed one through shared UV edges, directly or through other
// faces, and tells whether any was added. Faces that touch on the mesh but use different UV
// vertices there are not joined.
bool ClusteredMesh::GrowToUVIslands(DynArray<int>& faces) {
    if (UVEdgeFaces.NodesInUse() == 0) RebuildUVEdgeFaces();
    BitArray marked;
    for (int f : faces)
        if (f >= 0 && f < Faces.NValues) marked.Set(f, true);
    bool added = false;
    DynArray<int> ring;
    for (int i = 0; i < faces.NValues; ++i) {
        const int f = faces[i];
        ring.NValues = 0;
        ForEachRingEntry(FaceUVs, f, [&](int t) { ring.Add(t); });
        for (int k = 1; k < ring.NValues; ++k)
            ForEachRingEntry(UVEdgeFaces, EdgeKey(ring[k - 1], ring[k]), [&](int g) {
                if (g == f || g < 0 || g >= Faces.NValues || marked.Test(g)) return;
                marked.Set(g, true);
                faces.Add(g);
                added = true;
            });
    }
    return added;
}

void ClusteredMesh::GetEdgeSplitPreview(int a, int b, float t, DynArray<cVec3>& out) const {
    out.NValues = 0;
    const IntPair e = Sorted(a, b);
    if (!ListHolds(SelEdges, e)) return;
    // t counts from a, the walk from the smaller index: for a = 9, b = 4 and t = 0.25 the edge
    // becomes (4, 9) and t 0.75, the same point.
    if (e.a == b) t = 1 - t;
    auto point = [&](const IntPair& edge, float s) { return PositionOf(edge.a) * (1 - s) + PositionOf(edge.b) * s; };
    WalkEdgeRingCuts(e, t, [&](const RingCut& from, const RingCut& to) {
        out.Add(point(from.edge, from.s));
        out.Add(point(to.edge, to.s));
    });
}

void ClusteredMesh::DrawEdgeSplitPreview(int a, int b, float t) {
    DynArray<cVec3> ends;
    GetEdgeSplitPreview(a, b, t, ends);
    if (ends.NValues == 0) return;
    comms::RenderSystem::SetDepthTest(false);
    comms::RenderSystem::ResetShaderOverride();
    const uint32_t cyan = 0xFF00FFFFu;
    for (int i = 0; i + 1 < ends.NValues; i += 2) ui::DrawLine2DColors(ends[i], ends[i + 1], cyan, cyan);
    comms::RenderSystem::FlushAll();
}

// Looks for the edge closest to the mirrored ends and caches a hit for both edges. A miss is not
// cached, so an edge without a partner is searched for again on the next call. The lock is free
// during the search, which lets parallel MirrorEdgeTask calls search side by side.
IntPair ClusteredMesh::GetMirrorEdge(int a, int b) {
    if (!SymmetryOn()) return IntPair{-1, -1};
    const UniKey2 key = EdgeKey(a, b);
    {
        SpinLock::Scoped guard(&MirrorEdgeCacheLock);
        if (const IntPair* cached = MirrorEdges.Get(key)) return *cached;
    }
    cVec3 p0 = PositionOf(a), p1 = PositionOf(b);
    MirrorPoint(p0);
    MirrorPoint(p1);
    RetopoPick pick;
    PickEdgeNearSegment(p0, p1, pick);
    if (pick.EdgeA == -1) return IntPair{-1, -1};
    const IntPair found{pick.EdgeA, pick.EdgeB};
    {
        SpinLock::Scoped guard(&MirrorEdgeCacheLock);
        MirrorEdges.Add(EdgeKey(found.a, found.b), Sorted(a, b));
        MirrorEdges.Add(key, found);
    }
    return found;
}

void MirrorEdgeTask(int i) {
    IntPair edge;
    {
        SpinLock::Scoped guard(&MirrorEdgeTaskLock);
        if (i < 0 || i >= MirrorTaskEdges.NValues || !MirrorTaskMesh) return;
        edge = MirrorTaskEdges[i];
    }
    const IntPair mirror = MirrorTaskMesh->GetMirrorEdge(edge.a, edge.b);
    if (mirror.a == -1) return;
    SpinLock::Scoped guard(&MirrorEdgeTaskLock);
    // Test and append share one lock, so two items that find the same mirror cannot both add it.
    if (!ListHolds(MirrorTaskEdges, mirror)) MirrorTaskEdges.Add(mirror);
}

void ClusteredMesh::PickEdgeNearSegment(const cVec3& p0, const cVec3& p1, RetopoPick& pick) const {
    pick.Vertex = pick.Face = pick.HitFace = pick.EdgeA = pick.EdgeB = -1;
    float best = 0.2f;
    scene::PaintScene* paintScene = scene::CurrentPaintScene;
    int previous = -1;
    for (int f = 0; f < Faces.NValues; ++f) {
        if (!Faces[f].Shown) continue;
        if (!RetopoMode && paintScene) {
            const int pf = paintScene->UnmapFaceIndex(f);
            if (pf >= 0 && pf < paintScene->Faces.NValues && paintScene->Faces[pf].Visible == 0) continue;
        }
        // Reset for each face, or the last vertex of one ring would pair with the first of the
        // next.
        previous = -1;
        ForEachRingEntry(FaceVerts, f, [&](int w) {
            const int u = previous;
            previous = w;
            if (u < 0) return;
            const cVec3 pu = PositionOf(u), pw = PositionOf(w);
            const float d = std::min((pw - p0).Length() + (pu - p1).Length(), (pu - p0).Length() + (pw - p1).Length());
            if (d < best) {
                best = d;
                pick.HitFace = f;
                const IntPair e = Sorted(u, w);
                pick.EdgeA = e.a, pick.EdgeB = e.b;
            }
        });
    }
}

// Also draws the split preview and records the edge in SplitPreviewEdge. With no hovered edge it
// returns 0 and leaves that record as it was.
float UV_map_Tool::HoveredEdgeParameter() {
    const int a = Mesh.Hover.EdgeA, b = Mesh.Hover.EdgeB;
    if (a == -1 || b == -1) return 0;
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    const comms::cSeg ray = ui::GetPointerPickRay(pointer[0], pointer[1]);
    const cVec3 pa = Mesh.PositionOf(a), pb = Mesh.PositionOf(b);
    comms::cSeg edge;
    edge.Set(pa, pb);
    float t = 0;
    if (!edge.IsDegenerate()) {
        cVec3 onEdge, onRay;
        comms::ClosestPointsBetweenSegments(0, edge, ray, onEdge, onRay);
        // Projection onto the edge: for an edge from x = 0 to x = 4 and a closest point at x = 1
        // it gives 4 / 16 = 0.25.
        t = (onEdge - pa).Dot(pb - pa) / ((pb - pa).Dot(pb - pa));
        // Tested before the clamp, because std::clamp lets NaN through.
        if (!std::isfinite(t)) t = 0;
        t = std::clamp(t, 0.0f, 1.0f);
    }
    Mesh.DrawEdgeSplitPreview(a, b, t);
    SplitPreviewEdge[0] = a;
    SplitPreviewEdge[1] = b;
    return t;
}

}  // namespace retopo
