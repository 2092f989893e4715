// The end of a surface edit: ids for every cell vertex, the vertex normals
// the edit invalidated recomputed from the faces (summed per vertex id, so
// that every cell copy of a border vertex gets the same normal), the changed
// mark on every id of the touched cells, and the per-cell passes that drop
// collapsed triangles. Also the whole-set and whole-volume normal passes.
//
// A stored cell normal is the unit normal times 1 + pinWeight / 65536; the
// accumulated vertex normal is the sum of (C - A) x (B - A) over the
// vertex's triangles (area-weighted, not normalised).
#include <atomic>

#include "voxel/core/cell_set.h"
#include "voxel/core/parallel.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// What the per-cell jobs work on; one write-back or cell pass at a time.
CellTriSet* PublishedSet = nullptr;
SurfaceEditMesh* PublishedMesh = nullptr;

// The pass stamp of the accumulator preparation: a record whose spare word
// holds the current stamp was prepared in this pass already. Never 0, the
// value of a default record.
uint16_t PreparationStamp = 0;

void NextPreparationStamp() {
    if (++PreparationStamp == 0) {
        // After 65535 passes a stale stamp could equal a new one: start over.
        for (int32_t id = 0; id < SurfaceVertexTable::Count(); ++id) SurfaceVertexTable::At(id).spare = 0;
        PreparationStamp = 1;
    }
}

CellMesh* MeshOfCell(int cell) {
    if (!PublishedSet || cell < 0 || cell >= PublishedSet->Count()) return nullptr;
    VoxelCell* c = PublishedSet->cells[cell].cell;
    return c ? c->mesh : nullptr;
}

CellMesh* MeshWithIds(int cell) {
    CellMesh* m = MeshOfCell(cell);
    return m && m->vertexIds.Count() > 0 ? m : nullptr;
}

int VerticesWithIds(const CellMesh& m) {
    return m.vertices.Count() < m.vertexIds.Count() ? m.vertices.Count() : m.vertexIds.Count();
}

comms::cVec3 PositionOf(const CellVertex& v) { return comms::cVec3(v.position[0], v.position[1], v.position[2]); }

// n = (B - A) x (C - A) of the triangle at k, false for a triangle whose
// corners cannot all be read.
bool FaceNormal(const CellMesh& m, int k, int limit, comms::cVec3& n, VertexId ids[3]) {
    const int a = m.indices[k], b = m.indices[k + 1], c = m.indices[k + 2];
    if (a >= limit || b >= limit || c >= limit) return false;
    const comms::cVec3 A = PositionOf(m.vertices[a]);
    n = comms::cVec3::Cross(PositionOf(m.vertices[b]) - A, PositionOf(m.vertices[c]) - A);
    ids[0] = StoredVertexId(m.vertexIds[a]);
    ids[1] = StoredVertexId(m.vertexIds[b]);
    ids[2] = StoredVertexId(m.vertexIds[c]);
    return true;
}

// Subtracts every triangle's n from the chosen accumulator of its corners
// (the record's position or its normal); with skipBoundary boundary
// corners are left out.
void AccumulateFaces(const CellMesh& m, comms::cVec3 SurfaceVertex::*accumulator, bool skipBoundary) {
    const int limit = VerticesWithIds(m);
    const int corners = m.indices.Count() / 3 * 3;
    for (int k = 0; k < corners; k += 3) {
        comms::cVec3 n;
        VertexId ids[3];
        if (!FaceNormal(m, k, limit, n, ids)) continue;
        for (VertexId id : ids) {
            SurfaceVertex& r = SurfaceVertexTable::At(id);
            if (!skipBoundary || !r.Boundary()) r.*accumulator -= n;
        }
    }
}

void StoreNormal(CellVertex& v, comms::cVec3 n) {
    n.FastNormalize();
    n *= PinnedNormalScale(v.freeze);
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
}

void RenormaliseStored(CellVertex& v) {
    StoreNormal(v, comms::cVec3(v.normal[0], v.normal[1], v.normal[2]));
}

bool StoredNormalValid(const CellVertex& v) {
    return v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2] >= kValidNormalLengthSq;
}

// A boundary vertex, or one with a valid normal, keeps its direction;
// the others take the accumulated normal.
void RepairStored(CellVertex& v, bool boundary, const comms::cVec3& accumulator) {
    if (boundary || StoredNormalValid(v))
        RenormaliseStored(v);
    else
        StoreNormal(v, accumulator);
}

// Ids for the vertices of the mesh that have none, with the changed mark;
// their accumulators start at zero.
void NumberNewVertices(CellMesh& m, VolumeObject& volume) {
    while (m.vertexIds.Count() < m.vertices.Count()) {
        const VertexId id = volume.vertexIdPool.Take();
        m.vertexIds.Add(MarkedVertexId(id));
        SurfaceVertexTable::At(id).position.Set(0, 0, 0);
    }
}

// Keeps the triangles whose three indices differ, moved down in order;
// true when any was dropped.
bool DropDegenerateTriangles(CellMesh& m) {
    const int corners = m.indices.Count() / 3 * 3;
    uint16_t* idx = m.indices.Data();
    int kept = 0;
    for (int k = 0; k < corners; k += 3) {
        const uint16_t a = idx[k], b = idx[k + 1], c = idx[k + 2];
        if (a == b || b == c || a == c) continue;
        idx[kept] = a, idx[kept + 1] = b, idx[kept + 2] = c;
        kept += 3;
    }
    if (kept == m.indices.Count()) return false;
    m.indices.RemoveRange(kept, m.indices.Count() - kept);
    return true;
}

// The end of both normal operations over a set: preparation in parallel,
// the serial accumulation, then the given per-cell job in parallel.
void RunNormalPasses(SurfaceEditMesh* mesh, CellTriSet& set, bool markIds, void (*finish)(int)) {
    VolumeObject* volume = set.volume ? set.volume : mesh->volume;
    if (!volume) return;
    PublishedMesh = mesh;
    PublishedSet = &set;
    // Every id issued so far, and every id the cells store, has a record
    // before the workers start, so that they never grow the table.
    int32_t highest = volume->vertexIdPool.lastIssued;
    for (int i = 0; i < set.Count(); ++i)
        if (const CellMesh* m = MeshWithIds(i))
            for (int v = 0; v < m->vertexIds.Count(); ++v)
                if (StoredVertexId(m->vertexIds[v]) > highest) highest = StoredVertexId(m->vertexIds[v]);
    SurfaceVertexTable::Cover(highest);
    NextPreparationStamp();
    ParallelForRange(0, set.Count(), PrepareNormalAccumulatorJob);
    for (int i = 0; i < set.Count(); ++i) {
        CellMesh* m = MeshWithIds(i);
        if (!m) continue;
        NumberNewVertices(*m, *volume);
        AccumulateFaces(*m, &SurfaceVertex::position, false);
        if (markIds)
            for (int v = 0; v < m->vertexIds.Count(); ++v) m->vertexIds[v] |= kVertexChangedMark;
    }
    ParallelForRange(0, set.Count(), finish);
    PublishedMesh = nullptr;
    PublishedSet = nullptr;
}

}  // namespace

// ---- per-cell jobs

void PrepareNormalAccumulatorJob(int cell) {
    const CellMesh* m = MeshWithIds(cell);
    if (!m) return;
    for (int v = 0; v < m->vertexIds.Count(); ++v) {
        SurfaceVertex& r = SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v]));
        // A vertex shared by several cells is prepared once.
        if (std::atomic_ref<uint16_t>(r.spare).exchange(PreparationStamp, std::memory_order_relaxed) ==
            PreparationStamp)
            continue;
        r.normal = r.position;
        r.position.Set(0, 0, 0);
    }
}

void NormalFromAccumulatorJob(int cell) {
    CellMesh* m = MeshWithIds(cell);
    if (!m) return;
    const int n = VerticesWithIds(*m);
    for (int v = 0; v < n; ++v) StoreNormal(m->vertices[v], SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v])).position);
}

void RepairNormalJob(int cell) {
    CellMesh* m = MeshWithIds(cell);
    if (!m) return;
    const int n = VerticesWithIds(*m);
    for (int v = 0; v < n; ++v) {
        const SurfaceVertex& r = SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v]));
        RepairStored(m->vertices[v], r.Boundary(), r.position);
    }
}

void CompactCellTrianglesJob(int cell) {
    if (!PublishedSet || cell < 0 || cell >= PublishedSet->Count()) return;
    VoxelCell* c = PublishedSet->cells[cell].cell;
    if (!c || !c->mesh) return;
    DropDegenerateTriangles(*c->mesh);
    c->UpdateMeshBounds(c->mesh->vertices);
}

// ---- operations

void SurfaceEditMesh::WriteBack(CellTriSet& cells) { RunNormalPasses(this, cells, true, RepairNormalJob); }

void SurfaceEditMesh::RecomputeNormals(CellTriSet& cells) {
    RunNormalPasses(this, cells, false, NormalFromAccumulatorJob);
}

void RunParallelTrianglePass(CellTriSet& cells) {
    PublishedSet = &cells;
    ParallelForRange(0, cells.Count(), CompactCellTrianglesJob);
    PublishedSet = nullptr;
}

void CompactSetCells(CellTriSet& cells) {
    for (int i = 0; i < cells.Count(); ++i)
        if (cells.cells[i].cell) CompactCellMesh(cells.cells[i].cell);
}

void CompactVolumeTriangles(VolumeObject& volume) {
    using Table = VolumeObject::CellTable;
    Table::Iterator it;
    volume.cells.Begin(it);
    while (const Table::Node* node = volume.cells.NextNode(it)) {
        CellMesh* m = node->value ? node->value->mesh : nullptr;
        if (!m || m->vertexIds.Count() == 0) continue;
        DropDegenerateTriangles(*m);
        volume.MarkCellChanged(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), true, false);
    }
}

void RecomputeSetNormals(CellTriSet& cells) {
    auto meshOf = [&](int i) { return cells.cells[i].cell ? cells.cells[i].cell->mesh : nullptr; };
    for (int i = 0; i < cells.Count(); ++i)
        if (const CellMesh* m = meshOf(i))
            for (int v = 0; v < m->vertexIds.Count(); ++v) {
                SurfaceVertex& r = SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v]));
                if (!r.Boundary()) r.normal.Set(0, 0, 0);
            }
    for (int i = 0; i < cells.Count(); ++i)
        if (const CellMesh* m = meshOf(i)) AccumulateFaces(*m, &SurfaceVertex::normal, true);
    for (int i = 0; i < cells.Count(); ++i)
        if (CellMesh* m = meshOf(i))
            for (int v = 0; v < VerticesWithIds(*m); ++v) {
                const SurfaceVertex& r = SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v]));
                if (!r.Boundary()) StoreNormal(m->vertices[v], r.normal);
            }
}

void RepairSetNormals(CellTriSet& cells) {
    auto meshOf = [&](int i) { return cells.cells[i].cell ? cells.cells[i].cell->mesh : nullptr; };
    for (int i = 0; i < cells.Count(); ++i)
        if (const CellMesh* m = meshOf(i))
            for (int v = 0; v < m->vertexIds.Count(); ++v)
                SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v])).normal.Set(0, 0, 0);
    for (int i = 0; i < cells.Count(); ++i)
        if (const CellMesh* m = meshOf(i)) AccumulateFaces(*m, &SurfaceVertex::normal, false);
    for (int i = 0; i < cells.Count(); ++i)
        if (CellMesh* m = meshOf(i))
            for (int v = 0; v < VerticesWithIds(*m); ++v) {
                const SurfaceVertex& r = SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v]));
                RepairStored(m->vertices[v], r.Boundary(), r.normal);
            }
}

void RecomputeVolumeNormals(VolumeObject& volume) {
    using Table = VolumeObject::CellTable;
    auto meshOf = [](const Table::Node* node) -> CellMesh* {
        CellMesh* m = node->value ? node->value->mesh : nullptr;
        return m && m->vertexIds.Count() > 0 ? m : nullptr;
    };
    // Numbered and zeroed everywhere first, so that a vertex shared by two
    // cells sums the triangles of both.
    Table::Iterator it;
    volume.cells.Begin(it);
    while (const Table::Node* node = volume.cells.NextNode(it))
        if (CellMesh* m = meshOf(node)) {
            NumberNewVertices(*m, volume);
            for (int v = 0; v < m->vertexIds.Count(); ++v)
                SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v])).position.Set(0, 0, 0);
        }
    volume.cells.Begin(it);
    while (const Table::Node* node = volume.cells.NextNode(it))
        if (const CellMesh* m = meshOf(node)) AccumulateFaces(*m, &SurfaceVertex::position, false);
    volume.cells.Begin(it);
    while (const Table::Node* node = volume.cells.NextNode(it))
        if (CellMesh* m = meshOf(node))
            for (int v = 0; v < VerticesWithIds(*m); ++v)
                StoreNormal(m->vertices[v], SurfaceVertexTable::At(StoredVertexId(m->vertexIds[v])).position);
}

}  // namespace voxel
