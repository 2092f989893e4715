/*
 * Builds a linked half-edge mesh from triangle index lists and writes its live part back out as a
 * polygon mesh. One source can be built directly, or several can be appended as named groups and
 * then linked together by BuildFromCorners. Both routes end in the boundary pass and the finishing
 * steps, which set valences, work out each vertex's best collapse in parallel slices and queue the
 * vertices. Half-edge k of triangle t sits at index 3t + k, and links are pointers into the
 * arrays, so the arrays are filled to their full size before linking starts.
 */
#include "scene/mesh/half_edge_mesh.h"

#include <cassert>
#include <cstdint>

#include "ClassEngine/unihash.h"
#include "app/services/threader.h"
#include "comms/core/threads.h"
#include "voxel/core/extracted_mesh.h"

namespace scene {

namespace {

// Edge table of the builds: directed edge (from, to) -> half-edge index.
using EdgeTable = UniHash<UniKey2, int32_t>;

// Only the first direction seen of an edge is stored, so a closed mesh needs one entry for every
// two corners: 12 triangles have 36 corners and 18 edges. The 32 covers meshes too small to give a
// positive count.
uint32_t EdgeTableBuckets(int cornerCount) {
    int buckets = cornerCount / 2;
    return uint32_t(buckets > 0 ? buckets : 32);
}

// The order matters: (1, 2) and (2, 1) are different keys, which is how the builds find the
// opposite direction.
UniKey2 EdgeKey(int32_t from, int32_t to) { return UniKey2(uint32_t(from), uint32_t(to)); }

// Makes a and b each other's opposite. A half-edge that a held before (a
// third triangle on the edge) is left a boundary, so that opposites always
// come in pairs.
void PairReplacing(HalfEdge* a, HalfEdge* b) {
    // Only a can have an earlier partner, because b is the half-edge just being linked. The old
    // partner is released only if it still points back at a.
    HalfEdge* old = a->opposite;
    if (old && old != b && old->opposite == a) old->opposite = nullptr;
    a->opposite = b;
    b->opposite = a;
}

HalfEdgeVertex VertexTemplate() {
    HalfEdgeVertex v;  // bucket -1, everything else zero
    v.position = comms::cVec3(0, 0, 0);
    return v;
}

}  // namespace

// Walks round the vertex: next->next is the half-edge coming into it in the same triangle, and
// that one's opposite leaves it again. The count is of triangles, so an open fan of three gives 3
// although four edges meet there. The walk goes one way only and ends at a border, so a border
// vertex must start from its boundary half-edge, as BoundaryPass arranges. The limit stops a ring
// that never returns to its start.
int HalfEdgeVertex::Valence() const {
    const HalfEdge* start = halfEdge;
    if (!start) return 0;
    const HalfEdge* current = start;
    int count = 0;
    do {
        current = current->next->next->opposite;
        ++count;
    } while (current && current != start && count < HalfEdgeMesh::kMaxValence);
    return count;
}

// Needs all half-edges and vertices to be in place already, since it takes pointers to them. The
// opposite is left for the caller to set.
HalfEdge* HalfEdgeMesh::LinkCorner(int base, int k, int32_t vertex, HalfEdgeFace* face) {
    HalfEdge* e = Edge(base + k);
    HalfEdgeVertex* origin = Vertex(vertex);
    e->origin = origin;
    e->face = face;
    e->next = Edge(base + (k + 1) % 3);
    origin->halfEdge = e;  // the last corner that uses a vertex wins
    return e;
}

// Expects an empty mesh, because the records it adds are addressed from index 0.
void HalfEdgeMesh::BuildFromTriangles(const voxel::ExtractedMesh& source) {
    const int vertexCount = source.positions.count;
    // Rounded down to whole triangles: 10 indices use 9.
    const int cornerCount = source.indices.count / 3 * 3;
    const int triangleCount = cornerCount / 3;

    vertices.Reserve(vertexCount);
    HalfEdgeVertex record = VertexTemplate();
    for (int j = 0; j < vertexCount; ++j) {
        record.index = j;
        record.position = source.positions[j];
        vertices.Add(record);
    }
    halfEdges.Reserve(cornerCount);
    for (int c = 0; c < cornerCount; ++c) halfEdges.Add(HalfEdge{});
    faces.Reserve(triangleCount);
    for (int t = 0; t < triangleCount; ++t) faces.Add(HalfEdgeFace{});

    EdgeTable table(EdgeTableBuckets(cornerCount));
    const int32_t* indices = source.indices.items;
    for (int t = 0; t < triangleCount; ++t) {
        const int c = 3 * t;
        const int32_t a[3] = {indices[c], indices[c + 1], indices[c + 2]};
        HalfEdgeFace* face = Face(t);
        face->index = uint32_t(t);
        face->halfEdge = Edge(c);
        for (int k = 0; k < 3; ++k) {
            assert(a[k] >= 0 && a[k] < vertexCount);
            const int32_t to = a[(k + 1) % 3];
            HalfEdge* e = LinkCorner(c, k, a[k], face);
            // Looks for the edge running the other way. For triangles (0, 1, 2) and (2, 1, 3), the
            // second starts with 2 to 1, finds 1 to 2 stored as half-edge 1 and pairs it with
            // half-edge 3. The found key stays in the table, so a third triangle on the edge takes
            // the partner over.
            if (int32_t* w = table.Get(EdgeKey(to, a[k])))
                PairReplacing(Edge(*w), e);
            else
                table.Add(EdgeKey(a[k], to), c + k);
        }
    }
    BoundaryPass(false);
    FinishBuild();
}

// Only collects vertices and corners; nothing is linked until BuildFromCorners runs. The source's
// index count has to be a multiple of three so that the corners of later sources stay aligned to
// triangles.
void HalfEdgeMesh::AppendTriangles(const voxel::ExtractedMesh& source, const char* name) {
    const int base = vertices.Count();
    const int vertexCount = source.positions.count;
    vertices.Reserve(base + vertexCount);
    HalfEdgeVertex record = VertexTemplate();
    for (int j = 0; j < vertexCount; ++j) {
        record.index = base + j;
        record.position = source.positions[j];
        vertices.Add(record);
    }
    const int indexCount = source.indices.count;
    corners.Reserve(corners.Count() + indexCount);
    for (int i = 0; i < indexCount; ++i) {
        assert(source.indices[i] >= 0 && source.indices[i] < vertexCount);
        // Indices are moved past the vertices already present: with 8 of them, source index 2
        // becomes 10.
        corners.Add(source.indices[i] + base);
    }
    HalfEdgeGroup group;
    // Groups record only their length, so their order must match the order in which the corners
    // were added; the export relies on it.
    group.triangleCount = indexCount / 3;
    group.name = name;  // null gives the empty name
    groups.Add(group);
}

void HalfEdgeMesh::BuildFromCorners() {
    const int triangleCount = corners.Count() / 3;
    if (triangleCount == 0) {
        // A mesh built from triangles: repeat the boundary pass and the
        // finishing steps over the half-edges it has.
        BoundaryPass(true);
        FinishBuild();
        return;
    }
    assert(halfEdges.Count() == 0 && faces.Count() == 0);
    const int cornerCount = 3 * triangleCount;
    [[maybe_unused]] const int vertexCount = vertices.Count();
    halfEdges.Reserve(cornerCount);
    for (int c = 0; c < cornerCount; ++c) halfEdges.Add(HalfEdge{});
    faces.Reserve(triangleCount);
    for (int t = 0; t < triangleCount; ++t) faces.Add(HalfEdgeFace{});

    for (int t = 0; t < triangleCount; ++t) {
        const int c = 3 * t;
        const int32_t a0 = corners[c], a1 = corners[c + 1], a2 = corners[c + 2];
        assert(a0 >= 0 && a0 < vertexCount && a1 >= 0 && a1 < vertexCount && a2 >= 0 && a2 < vertexCount);
        HalfEdgeFace* face = Face(t);
        face->index = uint32_t(t);
        // A triangle that repeats a vertex keeps its face slot and index, so the group runs still
        // line up, but a null half-edge marks it as dropped and the linking loop passes over it.
        face->halfEdge = (a0 == a1 || a1 == a2 || a0 == a2) ? nullptr : Edge(c);
        Edge(c)->origin = Vertex(a0);
        Edge(c + 1)->origin = Vertex(a1);
        Edge(c + 2)->origin = Vertex(a2);
    }

    EdgeTable table(EdgeTableBuckets(cornerCount));
    for (int t = 0; t < triangleCount; ++t) {
        HalfEdgeFace* face = Face(t);
        if (!face->halfEdge) continue;
        const int c = 3 * t;
        const int32_t a[3] = {corners[c], corners[c + 1], corners[c + 2]};
        for (int k = 0; k < 3; ++k) {
            const int32_t to = a[(k + 1) % 3];
            HalfEdge* e = LinkCorner(c, k, a[k], face);
            if (int32_t* w = table.Get(EdgeKey(to, a[k]))) {
                HalfEdge* other = Edge(*w);
                // Unlike PairReplacing, the first pair on an edge is kept here, and a third
                // triangle's half-edge stays without an opposite and becomes a boundary.
                if (!other->opposite && !e->opposite) {
                    other->opposite = e;
                    e->opposite = other;
                }
            } else {
                table.Add(EdgeKey(a[k], to), c + k);
            }
        }
    }
    BoundaryPass(true);
    FinishBuild();
}

void HalfEdgeMesh::BoundaryPass(bool skipDropped) {
    const int n = halfEdges.Count();
    for (int i = 0; i < n; ++i) {
        HalfEdge* h = Edge(i);
        if (h->opposite || !h->origin) continue;
        if (!h->next) {
            // Only the half-edges of triangles dropped as degenerate lack a next.
            assert(skipDropped);
            (void)skipDropped;
            continue;
        }
        // Puts the start of the vertex's walk on the border, so that Valence covers the whole fan.
        // This replaces the choice made in LinkCorner and must therefore run after all linking.
        h->origin->halfEdge = h;
        h->origin->boundary = 1;
        // The far end of a boundary edge is on the border too; its own starting half-edge is left
        // to the boundary edge that leaves it.
        if (HalfEdgeVertex* target = h->next->origin) target->boundary = 1;
    }
}

void HalfEdgeMesh::FinishBuild() {
    initialVertexCount = vertices.Count();
    collapseCount = 0;
    const int n = vertices.Count();
    for (int i = 0; i < n; ++i) {
        HalfEdgeVertex* v = Vertex(i);
        // All valences are set here, on one thread and after the boundary pass, before the
        // parallel step begins.
        v->valence = uint16_t(v->Valence());
    }
    RunParallel(
        [](HalfEdgeMesh& mesh, int slice, int sliceCount, int) {
            int begin, end;
            // Each slice handles its own range of vertices, and the ranges do not overlap.
            SliceRange(mesh.vertices.Count(), slice, sliceCount, begin, end);
            for (int i = begin; i < end; ++i) mesh.ComputeBestCollapse(*mesh.Vertex(i));
        },
        0);
    // RunParallel returns only when every slice is done, so the queue is filled by this thread
    // alone, in index order.
    for (int i = 0; i < n; ++i) Enqueue(Vertex(i));
}

// ---- parallel runner

namespace {

// Shared by all slices of one run. It lives on RunParallel's stack, which is why the threads must
// be joined before that returns.
struct SliceRun {
    HalfEdgeMesh::SliceCallback callback;
    HalfEdgeMesh* mesh;
    int userValue;
    int sliceCount;
};

struct SliceArgument {
    const SliceRun* run;
    int slice;
};

uint32_t SliceEntry(void* parameter) {
    const SliceArgument* argument = static_cast<const SliceArgument*>(parameter);
    const SliceRun* run = argument->run;
    run->callback(*run->mesh, argument->slice, run->sliceCount, run->userValue);
    return 0;
}

}  // namespace

void HalfEdgeMesh::SliceRange(int n, int slice, int sliceCount, int& begin, int& end) {
    // The product is taken in 64 bits so that it cannot overflow. Each end equals the next begin:
    // 10 items in 4 slices give 0-2, 2-5, 5-7 and 7-10. With fewer items than slices some ranges
    // are empty.
    begin = int(int64_t(slice) * n / sliceCount);
    end = int(int64_t(slice + 1) * n / sliceCount);
}

// Runs the callback once per slice, slice 0 on the calling thread, and returns when all have
// finished. Slices run at the same time, so a callback must not write what another slice uses.
void HalfEdgeMesh::RunParallel(SliceCallback callback, int userValue) {
    int count = app::WorkerCount;
    if (count < 1) count = 1;
    if (count > kMaxSlices) count = kMaxSlices;
    const SliceRun run{callback, this, userValue, count};
    SliceArgument arguments[kMaxSlices];
    comms::ThreadHandle threads[kMaxSlices - 1] = {};
    for (int i = 1; i < count; ++i) {
        // Each thread gets its own argument record, filled before the thread starts and kept in
        // place until it is joined.
        arguments[i] = SliceArgument{&run, i};
        threads[i - 1] = comms::ThreadStart(SliceEntry, &arguments[i], false);
    }
    callback(*this, 0, count, userValue);
    for (int i = 1; i < count; ++i) {
        if (threads[i - 1])
            comms::ThreadJoin(&threads[i - 1]);
        else
            callback(*this, i, count, userValue);  // its thread could not be started
    }
}

// ---- export

void HalfEdgeMesh::ExportToPolyMesh(comms::PolyMesh& target, const comms::cList<uint32_t>* values,
                                    const comms::cList<comms::MeshChannel>* channels,
                                    const comms::cList<comms::ChannelValue>* records) {
    // The target must hold no positions, because the new indices are counted from 0.
    assert(target.positions.count == 0);
    if (channels)
        for (const comms::MeshChannel& channel : *channels) target.channels.Add(channel);

    const int vertexCount = vertices.Count();
    comms::cList<int32_t> newIndex;
    newIndex.SetCount(vertexCount, -1);
    int next = 0;
    for (int i = 0; i < vertexCount; ++i) {
        HalfEdgeVertex* v = Vertex(i);
        if (!v->IsLive()) continue;
        // Live vertices are numbered without gaps and the others keep -1: live, dead, live becomes
        // 0, -1, 1.
        newIndex[i] = next++;
        target.positions.Add(v->position);
        if (values) {
            assert(i < values->count);
            // Values are looked up by the old index but added in the new order, so colours stay in
            // step with positions. A vertex beyond the list gets 0.
            target.vertexColours.Add(i < values->count ? (*values)[i] : 0u);
        }
    }

    if (records)
        for (const comms::ChannelValue& record : *records) {
            // Records for a vertex that is out of range or no longer live are left out; the rest
            // are renumbered below.
            if (record.vertex < 0 || record.vertex >= vertexCount || newIndex[record.vertex] < 0) continue;
            comms::ChannelValue copy = record;
            copy.vertex = newIndex[record.vertex];
            target.channelValues.Add(copy);
        }

    // Faces are tagged with the group whose run of triangles holds them.
    // Empty groups are passed over, and faces beyond the last run stay in the
    // last group (0 when there are none), so every tag names an object.
    const int groupCount = groups.count;
    int group = 0;
    int64_t end = groupCount > 0 ? groups[0].triangleCount : 0;
    const int faceCount = faces.Count();
    for (int c = 0; c < faceCount; ++c) {
        // Must come before the faces are skipped below, because dropped faces still count in their
        // group's run. With groups of 2, 0 and 3 triangles, faces 0 and 1 get tag 0, and face 2
        // steps over the empty group to tag 2.
        while (c >= end && group + 1 < groupCount) {
            ++group;
            end += groups[group].triangleCount;
        }
        HalfEdge* h = Face(c)->halfEdge;
        if (!h) continue;
        HalfEdgeVertex* o0 = h->origin;
        HalfEdgeVertex* o1 = h->next->origin;
        HalfEdgeVertex* o2 = h->next->next->origin;
        if (!o0 || !o1 || !o2) continue;
        const int32_t i0 = newIndex[o0->index], i1 = newIndex[o1->index], i2 = newIndex[o2->index];
        // Leaves out faces that use a dead vertex or the same vertex twice, as the direct build
        // links such triangles without dropping them.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 == i1 || i1 == i2 || i0 == i2) continue;
        target.AddHeader(3, 0, group);
        target.AddCorner(i0);
        target.AddCorner(i1);
        target.AddCorner(i2);
    }

    comms::cMeshMaterial material;
    material.Name = "VoxMtl";
    target.materials.Add(material);
    // Empty groups get an object too, so that a face's group number is also the index of its
    // object.
    for (const HalfEdgeGroup& g : groups) {
        comms::MeshObjectInfo object;
        object.Name = g.name;
        target.objects.Add(object);
    }
}

}  // namespace scene
