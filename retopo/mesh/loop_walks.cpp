// Edge loops: the walk from one edge straight through regular vertices in
// both directions, and the commands that grow the 3D and UV edge selections
// along loops and rings.
#include <tbb/parallel_for.h>

#include "app/input/input_queries.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/edge_rings.h"
#include "scene/model/paint_scene.h"

namespace retopo {

namespace {

// Gives an edge the same pair whichever way it was walked, since list entries are compared as
// pairs.
IntPair Sorted(int a, int b) { return a < b ? IntPair{a, b} : IntPair{b, a}; }

bool ListHolds(const DynArray<IntPair>& list, const IntPair& e) {
    for (const IntPair& p : list)
        if (p == e) return true;
    return false;
}

// Appends each entry of list to target unless target holds it.
void AppendMissing(DynArray<IntPair>& target, const DynArray<IntPair>& list) {
    for (const IntPair& e : list)
        if (!ListHolds(target, e)) target.Add(e);
}

}  // namespace

// Two walkers leave the edge from its opposite ends and take one step each in turn, at most
// maxSteps apiece. The starting edge goes into out first, in the order given. If a walk reaches an
// edge that is already selected, the result is only the stretch leading to it.
void WalkEdgeLoop(ClusteredMesh& mesh, int a, int b, DynArray<IntPair>& out, int maxSteps, bool alongSeams) {
    if (a == -1 || b == -1) return;
    out.Add(IntPair{a, b});
    // The selection as a table, so that each step's test for a selected edge does not search the
    // whole list.
    PairTable selected(uint32_t(mesh.SelEdges.NValues) + 4);
    for (const IntPair& e : mesh.SelEdges) selected.AddIfMissing(EdgeKey(e.a, e.b), 1);
    struct Direction {
        int previous, current;
        DynArray<IntPair> walked;
        PairTable seen{64};
        bool reached = false;
    };
    Direction directions[2];
    directions[0].previous = a, directions[0].current = b;
    directions[1].previous = b, directions[1].current = a;
    bool stop = false;
    for (int step = 0; step < maxSteps && !stop; ++step) {
        bool moved = false;
        for (Direction& d : directions) {
            if (d.current == -1) continue;
            const int next = mesh.NextLoopVert(d.previous, d.current, false, alongSeams);
            if (next == -1) continue;
            d.previous = d.current;
            d.current = next;
            const IntPair e = Sorted(d.previous, d.current);
            const UniKey2 key = EdgeKey(e.a, e.b);
            if (d.seen.Count(key) > 0) {
                // The walker has come back to an edge it already took, as on a closed loop, and is
                // retired for good.
                d.previous = d.current = -1;
                continue;
            }
            moved = true;
            d.seen.Add(key, 1);
            d.walked.Add(e);
            if (selected.Count(key) > 0) {
                d.reached = true;
                // The first walker to reach a selected edge ends the walk for both.
                stop = true;
                break;
            }
        }
        if (!moved || (directions[0].current == -1 && directions[1].current == -1)) break;
    }
    const bool reached = directions[0].reached || directions[1].reached;
    // If neither walker reached a selected edge, both stretches are kept. If one did, only its own
    // is: should the first walker arrive on its third step, its three edges are added and the
    // other's two at most are dropped.
    for (Direction& d : directions)
        if (d.reached == reached) AppendMissing(out, d.walked);

    if ((paint::SymmetryFlags & 7) == 0) return;
    // The mirrors of the edges listed so far, by the parallel mirror-edge
    // pass over its shared list, which holds out for the loop's length.
    // The mirror picks read the paint model's face maps: brought up to date
    // here, so that no worker rebuilds them.
    if (!mesh.RetopoMode && scene::CurrentPaintScene) scene::CurrentPaintScene->RefreshFaceIndexMaps();
    // The count is taken before the list is moved away, and covers only the edges listed before
    // the mirror pass.
    const int n = out.NValues;
    // The list and the mesh pointer are shared state that the tasks work on, so two walks must not
    // run this part at the same time. parallel_for returns only when every task has finished,
    // after which the pointer is cleared and the list handed back.
    MirrorTaskEdges = std::move(out);
    MirrorTaskMesh = &mesh;
    tbb::parallel_for(0, n, [](int i) { MirrorEdgeTask(i); });
    MirrorTaskMesh = nullptr;
    out = std::move(MirrorTaskEdges);
}

// The selection is left untouched until all walks are done, because WalkEdgeLoop reads it to know
// where to stop; edges added midway would cut later walks short. With two selected edges on one
// loop, the gap between them is filled if it lies within 30 steps.
void ClusteredMesh::GrowSelEdgeLoops() {
    PairTable collected(kMirrorBuckets);
    DynArray<IntPair> order, list;
    const bool alongSeams = app::IsCtrlPressed();
    const int selected = SelEdges.NValues;
    for (int i = 0; i < selected; ++i) {
        const IntPair e = SelEdges[i];
        // An edge that an earlier walk already covered does not start a walk of its own.
        if (collected.Count(EdgeKey(e.a, e.b)) > 0) continue;
        list.NValues = 0;
        WalkEdgeLoop(*this, e.a, e.b, list, 30, alongSeams);
        for (const IntPair& r : list) {
            const UniKey2 key = EdgeKey(r.a, r.b);
            if (collected.Count(key) > 0) continue;
            collected.Add(key, 1);
            order.Add(r);
        }
    }
    AppendMissing(SelEdges, order);
}

void UVTopology::ExtendUVRings() {
    if (!Mesh) return;
    auto& edges = const_cast<ClusteredMesh*>(Mesh)->SelUVEdges;
    const bool ctrl = app::IsCtrlPressed();
    // The bound is read again on each pass, so edges added here are visited in turn and the rings
    // spread until no new edge turns up. The ListHolds test is what brings this to an end on a
    // closed ring.
    for (int i = 0; i < edges.NValues; ++i)
        for (int side = 0; side < 2; ++side) {
            const IntPair r = NextRingEdge(edges[i].a, edges[i].b, side, ctrl);
            if (r.a != -1 && !ListHolds(edges, r)) edges.Add(r);
        }
}

void UVTopology::ExtendUVLoops() {
    if (!Mesh) return;
    auto& edges = const_cast<ClusteredMesh*>(Mesh)->SelUVEdges;
    const bool ctrl = app::IsCtrlPressed();
    for (int i = 0; i < edges.NValues; ++i) {
        // A copy, because adding to the list inside the loop may move its storage.
        const IntPair e = edges[i];
        for (const int corner : {e.a, e.b}) {
            const IntPair r = NextLoopEdge(e.a, e.b, corner, ctrl);
            if (r.a != -1 && !ListHolds(edges, r)) edges.Add(r);
        }
    }
}

void UVTopology::SelectUVLoop(int u0, int u1, bool deselect) {
    if (!Mesh) return;
    auto& edges = const_cast<ClusteredMesh*>(Mesh)->SelUVEdges;
    const bool ctrl = app::IsCtrlPressed();
    // The loop grows in a list of its own from the given edge, so edges that are already selected
    // neither stop it nor extend it. Only the finished loop is added to the selection or taken out
    // of it.
    DynArray<IntPair> loop;
    loop.Add(IntPair{u0, u1});
    for (int i = 0; i < loop.NValues; ++i) {
        const IntPair e = loop[i];
        for (const int corner : {e.a, e.b}) {
            const IntPair r = NextLoopEdge(e.a, e.b, corner, ctrl);
            if (r.a != -1 && !ListHolds(loop, r)) loop.Add(r);
        }
    }
    if (!deselect) {
        AppendMissing(edges, loop);
        return;
    }
    for (const IntPair& e : loop)
        for (int k = 0; k < edges.NValues; ++k)
            if (edges[k] == e) {
                edges.RemoveRange(k, 1);
                break;
            }
}

}  // namespace retopo
