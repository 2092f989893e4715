// Whole-mesh clean-up of the working mesh: short edges collapsed shortest
// first (everywhere under the dabs, or only where the surface is flat), the
// interior away from the pinned rim rebuilt by a new advancing-front patch,
// and the numbering of the connected pieces.
#include "voxel/surface/cleanup_passes.h"

#include <cmath>
#include <vector>

#include "io/foreign/kdop_tree.h"
#include "paint/pens/brush_dabs.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/surface/holes.h"
#include "voxel/surface/predicates.h"
#include "voxel/surface/vertex_tree.h"

namespace voxel {

using comms::cVec3;

namespace {

using EdgeTable = UniHash<UniKey2, FaceRef>;

bool Pinned(VertexId id) { return SurfaceVertexTable::At(id).Boundary(); }
const cVec3& PositionOf(VertexId id) { return SurfaceVertexTable::At(id).position; }

float EdgeLength(VertexId a, VertexId b) {
    const cVec3 d = PositionOf(b) - PositionOf(a);
    return std::sqrt(d.Dot(d));
}

// Whether the two faces of the edge a-b lie flat to each other: the far
// corner of the face of b->a sees the face of a->b under a solid angle in
// [0, 0.001). An open edge is never flat.
bool FlatEdge(const SurfaceEditMesh& mesh, VertexId a, VertexId b) {
    const FaceRef* f1 = mesh.edgeFaces.Get(EdgeKey(a, b));
    const FaceRef* f2 = mesh.edgeFaces.Get(EdgeKey(b, a));
    if (!f1 || !f2) return false;
    VertexId d[3], e[3];
    if (!FaceCornerIds(*f1, d) || !FaceCornerIds(*f2, e)) return false;
    VertexId o = -1;
    for (const VertexId c : e)
        if (c != a && c != b) o = c;
    if (o < 0) return false;
    const float angle = TriangleSolidAngle(PositionOf(o), PositionOf(d[0]), PositionOf(d[1]), PositionOf(d[2]));
    return angle >= 0.0f && angle < 0.001f;
}

// The queue is reused from call to call (main thread only).
CollapseQueue& SharedQueue() {
    static CollapseQueue queue;
    queue.Clear();
    return queue;
}

void CollapseUnderDabs(SurfaceEditMesh& mesh, float scale, bool flatOnly) {
    CollapseQueue& queue = SharedQueue();
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        // Each interior edge once, from its larger id.
        if (!(node->key.k2 < node->key.k1) || !node->value.mesh || Pinned(a) || Pinned(b)) continue;
        const cVec3 middle = (PositionOf(a) + PositionOf(b)) * 0.5f;
        const float threshold = scale * paint::DabList.MaxLinearFalloff(middle);
        const float length = EdgeLength(a, b);
        if (length < threshold) queue.Push(a, b, length);
    }
    RunCollapseQueue(mesh, queue, flatOnly);
}

// Removes the face: its entries under its three directed edges, one corner
// off each corner's valence, its indices all set to its third one. Only the
// face's own entries go: a second face on a doubled edge stays in faces and
// keeps its entry, or the tables would disagree about it.
void RemoveFace(SurfaceEditMesh& mesh, const FaceRef& face, const VertexId ids[3]) {
    for (int k = 0; k < 3; ++k) {
        RemoveFaceEdge(mesh, ids[k], ids[(k + 1) % 3], face);
        SurfaceVertex& r = SurfaceVertexTable::At(ids[k]);
        if (r.valence > 0) --r.valence;
    }
    uint16_t* in = &face.mesh->indices[face.firstIndex];
    in[0] = in[1] = in[2];
}

void Remesh(SurfaceEditMesh& mesh, bool snap) {
    mesh.CollectFaces();
    if (snap) mesh.BuildVertexTree();

    // The band kept around the pinned rim: every corner of a face touching it.
    for (const FaceRef& face : mesh.faces) {
        VertexId ids[3];
        if (!FaceCornerIds(face, ids)) continue;
        if (!Pinned(ids[0]) && !Pinned(ids[1]) && !Pinned(ids[2])) continue;
        for (const VertexId id : ids) SurfaceVertexTable::At(id).AddFlags(kStateShellMark);
    }
    int kept = 0;
    for (int i = 0; i < mesh.faces.Count(); ++i) {
        const FaceRef face = mesh.faces[i];
        VertexId ids[3];
        bool keep = !FaceCornerIds(face, ids);
        for (int k = 0; k < 3 && !keep; ++k) {
            const SurfaceVertex& r = SurfaceVertexTable::At(ids[k]);
            keep = r.Boundary() || r.Has(kStateShellMark);
        }
        if (keep)
            mesh.faces[kept++] = face;
        else
            RemoveFace(mesh, face, ids);
    }
    mesh.faces.NValues = kept;

    // The open edges between unpinned vertices make the loops to fill; their
    // vertices become the new patch's pinned rim.
    UniHash<VertexId, VertexId> boundary(kEditTableBuckets);
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId x = VertexId(node->key.k1), y = VertexId(node->key.k2);
        if (x == y || mesh.edgeFaces.Get(EdgeKey(y, x)) || Pinned(x) || Pinned(y)) continue;
        boundary.Add(x, y);
    }
    HoleLoopTable loops(kEditTableBuckets);
    UniHash<VertexId, int32_t> vertexLoops(kEditTableBuckets);
    DynArray<int32_t> loopList;
    ChainHoleLoops(boundary, loops, vertexLoops, loopList);
    UniHash<VertexId, int32_t>::Iterator vi;
    vertexLoops.Begin(vi);
    while (const auto* node = vertexLoops.NextNode(vi)) SurfaceVertexTable::At(node->key).SetBoundary(true);

    DynArray<VertexTriple> triples;
    FillHoleLoops(mesh, loops, triples, loopList);

    // The front's new vertices go onto the nearest vertex of the old surface.
    if (snap && mesh.vertexTree && mesh.vertexTree->Tree()) {
        std::vector<bool> visited;
        for (const VertexTriple& t : triples)
            for (const VertexId id : t.v) {
                if (id < 0 || Pinned(id)) continue;
                if (size_t(id) >= visited.size()) visited.resize(size_t(id) + 1024, false);
                if (visited[size_t(id)]) continue;
                visited[size_t(id)] = true;
                const cVec3& p = PositionOf(id);
                const float q[3] = {p.x, p.y, p.z};
                io::KdopNearest nearest;
                if (mesh.vertexTree->Tree()->FindNearest(q, &nearest) > 0)
                    SetVertexPosition(mesh, id, nearest.co[0], nearest.co[1], nearest.co[2]);
            }
    }
    if (snap) mesh.FreeVertexTree();  // its positions are the old surface's

    DropRepeatedTriples(triples);
    AddTriangles(mesh, triples, 0.0f);
}

// Union-find over vertex ids, with path halving.
int Root(std::vector<int32_t>& parent, int32_t i) {
    while (parent[size_t(i)] != i) {
        parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        i = parent[size_t(i)];
    }
    return i;
}

bool FaceMarked(const FaceRef& face) {
    const CellMesh* m = face.mesh;
    if (!m || face.firstIndex < 0 || face.firstIndex + 2 >= m->indices.Count()) return false;
    for (int k = 0; k < 3; ++k) {
        const int local = m->indices[face.firstIndex + k];
        if (local < m->vertices.Count() && m->vertices[local].freeze != 0) return true;
    }
    return false;
}

}  // namespace

// ---- the queue

int CollapseLengthKey(float length) {
    if (length == 0.0f) return -200;
    if (!(length > 0.0f) || !std::isfinite(length)) return kNeverTakenKey;
    const float key = std::trunc(20.0f * std::log2(length));
    return key >= float(kNeverTakenKey) ? kNeverTakenKey : int(key);
}

void CollapseQueue::Clear() {
    for (size_t k = size_t(lowest_); k < heads_.size(); ++k) heads_[k] = -1;
    slots_.clear();
    free_.clear();
    lowest_ = int(heads_.size());
    queued_ = 0;
}

void CollapseQueue::Push(VertexId a, VertexId b, float length) {
    const int key = CollapseLengthKey(length);
    if (key >= kNeverTakenKey) return;
    const int bucket = (key < kLowestKey ? kLowestKey : key) - kLowestKey;
    int slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = int(slots_.size());
        slots_.push_back({});
    }
    slots_[size_t(slot)] = Slot{CollapseEntry{a, b, length, key}, heads_[size_t(bucket)]};
    heads_[size_t(bucket)] = slot;
    if (bucket < lowest_) lowest_ = bucket;
    ++queued_;
}

bool CollapseQueue::Pop(CollapseEntry& out) {
    if (queued_ == 0) return false;
    while (heads_[size_t(lowest_)] < 0) ++lowest_;
    const int slot = heads_[size_t(lowest_)];
    out = slots_[size_t(slot)].entry;
    heads_[size_t(lowest_)] = slots_[size_t(slot)].next;
    free_.push_back(slot);
    --queued_;
    return true;
}

CollapseQueueRun RunCollapseQueue(SurfaceEditMesh& mesh, CollapseQueue& queue, bool flatOnly) {
    CollapseQueueRun run;
    CollapseEntry e;
    while (queue.Pop(e)) {
        ++run.taken;
        // An earlier collapse may have taken the edge away.
        if (!mesh.edgeFaces.Get(EdgeKey(e.a, e.b))) continue;
        const float length = EdgeLength(e.a, e.b);
        if (CollapseLengthKey(length) != e.key) {
            // Its length changed since it was queued: it waits its turn again.
            queue.Push(e.a, e.b, length);
            ++run.requeued;
            continue;
        }
        if (flatOnly && !FlatEdge(mesh, e.a, e.b)) continue;
        run.collapsed += mesh.CollapseEdge(e.a, e.b);
    }
    return run;
}

// ---- the passes

void SurfaceEditMesh::CollapseShortestEdgesFirst(float scale) { CollapseUnderDabs(*this, scale, false); }

void SurfaceEditMesh::CollapseFlatShortEdges(float scale) { CollapseUnderDabs(*this, scale, true); }

void SurfaceEditMesh::RemeshInterior() { Remesh(*this, true); }

void SurfaceEditMesh::RemeshInteriorFree() { Remesh(*this, false); }

int SurfaceEditMesh::LabelComponents(ComponentTable& table, bool markedOnly) {
    table.Reset();
    int32_t top = -1;
    EdgeTable::Iterator it;
    edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = edgeFaces.NextNode(it)) {
        const VertexId x = VertexId(node->key.k1), y = VertexId(node->key.k2);
        if (x < 0 || y < 0) continue;
        if (x > top) top = x;
        if (y > top) top = y;
    }
    if (top < 0) return 0;
    // -1: not in the mesh.
    std::vector<int32_t> parent(size_t(top) + 1, -1);
    edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = edgeFaces.NextNode(it)) {
        const VertexId x = VertexId(node->key.k1), y = VertexId(node->key.k2);
        if (x < 0 || y < 0) continue;
        if (parent[size_t(x)] < 0) parent[size_t(x)] = x;
        if (parent[size_t(y)] < 0) parent[size_t(y)] = y;
        parent[size_t(Root(parent, y))] = Root(parent, x);
    }
    // Pieces numbered in the order their first seed edge comes in the table.
    // Every vertex of a piece is labelled, the seed edge's two included: a
    // sweep that enters only the ends of edges it grows along leaves some
    // seeds (and a lone edge) unlabelled, and the decomposition drops every
    // triangle whose first corner has no label.
    std::vector<int32_t> number(size_t(top) + 1, -1);
    int pieces = 0;
    edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = edgeFaces.NextNode(it)) {
        const VertexId x = VertexId(node->key.k1), y = VertexId(node->key.k2);
        if (x < 0 || y < 0) continue;
        const int32_t root = Root(parent, x);
        if (number[size_t(root)] >= 0 || (markedOnly && !FaceMarked(node->value))) continue;
        number[size_t(root)] = pieces++;
    }
    for (int32_t id = 0; id <= top; ++id) {
        if (parent[size_t(id)] < 0) continue;
        const int32_t piece = number[size_t(Root(parent, id))];
        if (piece >= 0) table.Add(id, ComponentEntry{piece, -1});
    }
    return pieces;
}

}  // namespace voxel
