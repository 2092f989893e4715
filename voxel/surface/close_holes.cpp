// Closing every hole of the working mesh: the loops of open edges are found,
// their vertices smoothed along the surface, filled by the advancing front,
// faired and added. A new face that would run against an existing one
// removes that face and the attempt starts over with the wider hole.
#include <cmath>

#include "voxel/surface/holes.h"
#include "voxel/settings/tables.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cVec3;

namespace {

using EdgeTable = UniHash<UniKey2, FaceRef>;
using CellTable = UniHash<VertexId, VertexCellRef>;

bool Pinned(VertexId id) { return SurfaceVertexTable::At(id).Boundary(); }

// The changed mark on the stored ids of the face's corners.
void MarkFaceChanged(const FaceRef& f) {
    if (!f.mesh || f.firstIndex < 0 || f.firstIndex + 2 >= f.mesh->indices.Count()) return;
    for (int k = 0; k < 3; ++k) {
        const int local = f.mesh->indices[f.firstIndex + k];
        if (local < f.mesh->vertexIds.Count()) f.mesh->vertexIds[local] |= kVertexChangedMark;
    }
}

// The stored id of the face's corner k, -1 when the face does not hold it.
VertexId Corner(const FaceRef& f, int k) {
    if (!f.mesh || f.firstIndex < 0 || f.firstIndex + 2 >= f.mesh->indices.Count()) return -1;
    const int local = f.mesh->indices[f.firstIndex + k];
    return local < f.mesh->vertexIds.Count() ? StoredVertexId(f.mesh->vertexIds[local]) : -1;
}


// One sweep moving every rim vertex to the mean of its neighbours' cell
// copies within its tangent plane; the record takes its copies' place.
void SmoothRim(SurfaceEditMesh& mesh) {
    CellTable::Iterator ci;
    mesh.vertexCells.Begin(ci);
    while (const auto* node = mesh.vertexCells.NextNode(ci)) {
        SurfaceVertex& r = SurfaceVertexTable::At(node->key);
        if (!r.Has(kStateFixedMark)) continue;
        r.position.Set(0, 0, 0);
        r.valence = 0;
    }
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* node = mesh.edgeFaces.NextNode(it)) {
        SurfaceVertex& rx = SurfaceVertexTable::At(VertexId(node->key.k1));
        if (!rx.Has(kStateFixedMark)) continue;
        const VertexCellRef* copy = mesh.vertexCells.Get(VertexId(node->key.k2));
        if (!copy || !copy->mesh || copy->localIndex >= copy->mesh->vertices.Count()) continue;
        const float* p = copy->mesh->vertices[copy->localIndex].position;
        rx.position += cVec3(p[0], p[1], p[2]);
        ++rx.valence;
    }
    mesh.vertexCells.Begin(ci);
    while (const auto* node = mesh.vertexCells.NextNode(ci)) {
        const SurfaceVertex& r = SurfaceVertexTable::At(node->key);
        const VertexCellRef& ref = node->value;
        if (!r.Has(kStateFixedMark) || r.valence == 0 || !ref.mesh || ref.localIndex >= ref.mesh->vertices.Count())
            continue;
        CellVertex& v = ref.mesh->vertices[ref.localIndex];
        const cVec3 a = r.position / float(r.valence), p(v.position[0], v.position[1], v.position[2]);
        const cVec3 n(v.normal[0], v.normal[1], v.normal[2]);
        const float nn = n.Dot(n);
        const cVec3 d = a - p;
        const cVec3 to = nn > 1e-24f && std::isfinite(nn) ? a - n * (d.Dot(n) / nn) : p;
        v.position[0] = to.x, v.position[1] = to.y, v.position[2] = to.z;
    }
    mesh.vertexCells.Begin(ci);
    while (const auto* node = mesh.vertexCells.NextNode(ci)) {
        SurfaceVertex& r = SurfaceVertexTable::At(node->key);
        const VertexCellRef& ref = node->value;
        if (!r.Has(kStateFixedMark) || !ref.mesh || ref.localIndex >= ref.mesh->vertices.Count()) continue;
        const float* p = ref.mesh->vertices[ref.localIndex].position;
        r.position.Set(p[0], p[1], p[2]);
    }
}

void ClearRimMarks(SurfaceEditMesh& mesh) {
    CellTable::Iterator ci;
    mesh.vertexCells.Begin(ci);
    while (const auto* node = mesh.vertexCells.NextNode(ci)) SurfaceVertexTable::At(node->key).ClearFlags(kStateFixedMark);
}

// Removes the face of the directed edge from->to: every entry of its three
// directed edges, and its indices all set to its third one. A face its cell
// mesh does not hold takes only the edge's entries with it.
void RemoveFace(SurfaceEditMesh& mesh, VertexId from, VertexId to, const FaceRef f) {
    VertexId c[3];
    for (int k = 0; k < 3; ++k) c[k] = Corner(f, k);
    if (c[0] < 0 || c[1] < 0 || c[2] < 0) {
        mesh.edgeFaces.RemoveNth(EdgeKey(from, to), -1);
        return;
    }
    for (int k = 0; k < 3; ++k) mesh.edgeFaces.RemoveNth(EdgeKey(c[k], c[(k + 1) % 3]), -1);
    const uint16_t third = f.mesh->indices[f.firstIndex + 2];
    f.mesh->indices[f.firstIndex] = third;
    f.mesh->indices[f.firstIndex + 1] = third;
}

}  // namespace

void BackUpEdgeCells(SurfaceEditMesh& mesh, CellMask& backedUp) {
    if (!mesh.volume) return;
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* node = mesh.edgeFaces.NextNode(it)) {
        if (node->key.k1 == node->key.k2) continue;
        const CellCoords* c = mesh.vertexCellCoords.Get(VertexId(node->key.k1));
        if (!c || backedUp.Test(c->x, c->y, c->z)) continue;
        mesh.volume->GetCell(c->x, c->y, c->z, true, true);
        backedUp.Set(c->x, c->y, c->z, true);
    }
}

void CollectOpenEdges(SurfaceEditMesh& mesh, bool protectPinned, UniHash<VertexId, VertexId>& boundary,
                      bool repairRim) {
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId x = VertexId(node->key.k1), y = VertexId(node->key.k2);
        if (x == y || mesh.edgeFaces.Get(EdgeKey(y, x))) continue;
        if (protectPinned && Pinned(x) && Pinned(y)) continue;
        if (repairRim && (Pinned(x) || Pinned(y))) continue;
        boundary.Add(x, y);
        SurfaceVertexTable::At(x).AddFlags(kStateFixedMark);
        if (!repairRim) MarkFaceChanged(node->value);
    }
}

void MarkRimNeighbours(SurfaceEditMesh& mesh) {
    CellTable::Iterator ci;
    mesh.vertexCells.Begin(ci);
    while (const auto* node = mesh.vertexCells.NextNode(ci)) {
        SurfaceVertex& r = SurfaceVertexTable::At(node->key);
        if (!r.Has(kStateFixedMark)) r.SetFlags(0);
    }
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId x = VertexId(node->key.k1), y = VertexId(node->key.k2);
        if (!SurfaceVertexTable::At(x).Has(kStateFixedMark) || Pinned(x) || Pinned(y)) continue;
        SurfaceVertexTable::At(y).AddFlags(kStateNeedsRepair | kStateMember | kStateInRegion);
    }
}

void SurfaceEditMesh::CloseHoles(bool protectPinned, float fairing, int maxLoop) {
    CellMask backedUp;
    UniHash<VertexId, VertexId> boundary(kEditTableBuckets);
    HoleLoopTable loops(kEditTableBuckets);
    UniHash<VertexId, int32_t> vertexLoops(kEditTableBuckets);
    DynArray<int32_t> loopList, fillList;
    DynArray<VertexTriple> newFaces;
    // Every attempt that does not finish removes at least one face, so the
    // attempts end.
    for (;;) {
        boundary.Reset();
        loops.Reset();
        vertexLoops.Reset();
        loopList.NValues = 0;
        fillList.NValues = 0;
        newFaces.NValues = 0;

        BackUpEdgeCells(*this, backedUp);
        // The rim is this attempt's: a mark left by an earlier pass or
        // attempt would make an inner vertex count as one.
        ClearRimMarks(*this);
        CollectOpenEdges(*this, protectPinned, boundary);
        ChainHoleLoops(boundary, loops, vertexLoops, loopList);
        // Loops at the size limit stay open; the others are filled in
        // creation order.
        for (int i = 0; i < loopList.NValues; ++i) {
            if (int64_t(loops.Count(loopList[i])) >= int64_t(maxLoop) - 2)
                loops.RemoveNth(loopList[i], -1);
            else
                fillList.Add(loopList[i]);
        }
        MarkRimNeighbours(*this);
        SmoothRim(*this);
        FillHoleLoops(*this, loops, newFaces, fillList);
        DropRepeatedTriples(newFaces);

        bool conflict = false;
        for (const VertexTriple& t : newFaces)
            for (int k = 0; k < 3; ++k) {
                const VertexId from = t.v[(k + 1) % 3], to = t.v[k];
                const FaceRef* f = edgeFaces.Get(EdgeKey(from, to));
                if (!f) continue;
                RemoveFace(*this, from, to, *f);
                conflict = true;
            }
        if (!conflict) {
            FairPatch(*this, newFaces, fairing, 0);
            // The patch may hold many times the faces the hole's rim had:
            // buckets for all its edges first, so that adding them does not
            // walk ever longer chains.
            const int64_t edges = int64_t(edgeFaces.NodesInUse()) + 3 * int64_t(newFaces.NValues);
            if (edges > 3 * int64_t(edgeFaces.BucketCount())) edgeFaces.Rehash(int(edges / 2 + 7));
            AddTriangles(*this, newFaces, 0.0f);
            return;
        }
    }
}

}  // namespace voxel
