/*
 * Joins the meshes of several cells into one indexed mesh, so that a vertex on a lattice edge
 * shared by cells exists once and can be edited without opening seams. Cells are gathered first,
 * then the smoothing, normal and per-vertex passes change the merged records, and WriteBack copies
 * the results to every cell vertex listed in the back map. Vertices are matched through a key that
 * depends on the current cell, so that cell has to be set before a vertex is added or looked up.
 */
#include "voxel/cells/merged_mesh.h"

#include <cmath>

#include "app/services/threader.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/parallel.h"
#include "voxel/core/surface_dab.h"
#include "voxel/settings/tables.h"
#include "voxel/core/vertex_ids.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

using comms::cVec3;

// The vertex calls take an index into this cell's mesh. AddCellMesh calls this itself and leaves
// its cell current; the volume set here is also the one WriteBack marks.
void MergedSurfaceMesh::SetCurrentCell(VolumeObject* owner, VoxelCell* current, int32_t x, int32_t y, int32_t z) {
    volume = owner, cell = current, cellX = x, cellY = y, cellZ = z;
}

// The volume and the current cell stay as they were; only the gathered data is dropped.
void MergedSurfaceMesh::Clear() {
    vertexMap.Clear();
    corners.NValues = 0;
    vertices.NValues = 0;
    cells.Clear();
    backMap.NValues = 0;
    marked.NValues = 0;
}

// The merge key of vertex i of the current cell's mesh; shared tells that
// the vertex may occur in other cells too (on a lattice edge).
bool MergedSurfaceMesh::KeyOf(int i, UniKey2& key, bool& shared) const {
    if (!cell || !cell->mesh || i < 0 || i >= cell->mesh->vertices.Count()) return false;
    const CellMesh& m = *cell->mesh;
    // Assigned ids take precedence over edge codes. The two kinds of key are unrelated, so cells
    // merged together need the same kind for their shared vertices to meet. A vertex without an id
    // gets no key and is left out.
    if (m.vertexIds.Count() > 0) {
        if (i >= m.vertexIds.Count()) return false;
        const uint32_t id = m.vertexIds[i];
        key = UniKey2(id & ~kLatticeEdgeIdBit, 0);
        shared = (id & kLatticeEdgeIdBit) != 0;
        return true;
    }
    const uint16_t code = m.vertices[i].edgeCode;
    if (code == kNoLatticeEdge) {
        key = UniKey2((uint32_t(8 * cellX) & 0xFFFFu) | uint32_t(8 * cellY) << 16,
                      (uint32_t(8 * cellZ) & 0xFFFFu) | uint32_t(i + 3) << 16);
        shared = false;
        return true;
    }
    // A cell spans 8 lattice steps and its code holds base-9 digits for the point, 0 to 8, then
    // the direction. Code 737 in cell (0,0,0) is point (8,0,0), direction 1; code 729 in cell
    // (1,0,0) gives the same, so both cells reach one vertex.
    key = LatticeEdgeKey(cellX * 8 + code % 9, cellY * 8 + code / 9 % 9, cellZ * 8 + code / 81 % 9, code / 729);
    shared = true;
    return true;
}

// The first record for a key wins; a later cell's record for the same vertex is discarded. The
// back map still gets an entry for each copy, so WriteBack gives all copies the same position.
int MergedSurfaceMesh::AddVertex(int i, const MergedVertex& record, bool recordBackMap) {
    UniKey2 key;
    bool shared = false;
    if (!KeyOf(i, key, shared)) return -1;
    int index;
    if (const int32_t* found = vertexMap.Get(key)) {
        index = *found;
    } else {
        index = vertices.Add(record);
        vertexMap.Add(key, index);
    }
    if (recordBackMap) backMap.Add(MergedBackMapEntry{cell, i, index});
    return index;
}

// An interior vertex is appended without entering vertexMap: FindVertex will not find it through
// this call, and adding it twice makes two vertices.
int MergedSurfaceMesh::AddVertexSplitInterior(int i, const MergedVertex& record, bool recordBackMap) {
    UniKey2 key;
    bool shared = false;
    if (!KeyOf(i, key, shared)) return -1;
    if (shared) return AddVertex(i, record, recordBackMap);
    const int index = vertices.Add(record);
    if (recordBackMap) backMap.Add(MergedBackMapEntry{cell, i, index});
    return index;
}

MergedVertex* MergedSurfaceMesh::FindVertex(int i) {
    UniKey2 key;
    bool shared = false;
    if (!KeyOf(i, key, shared)) return nullptr;
    const int32_t* found = vertexMap.Get(key);
    return found ? &vertices[*found] : nullptr;
}

// Each round averages a vertex with its triangle neighbours, weighted by exp(-distance²), from the
// values of the round before. In a lone triangle with unit sides and freezes 100, 0, 0, the
// weights are 1 and 0.368, so the values become 57, 21 and 21 after truncation. A vertex in no
// usable triangle ends at 0.
void MergedSurfaceMesh::SmoothFreeze(int iterations) {
    struct Accumulator {
        float sum = 0, weight = 0;
        int count = 0;
    };
    const int n = vertices.Count();
    DynArray<Accumulator> acc;
    for (int i = 0; i < n; ++i) acc.Add(Accumulator{});
    for (int round = 0; round < iterations; ++round) {
        for (int t = 0; t + 2 < corners.Count(); t += 3) {
            const int a = corners[t], b = corners[t + 1], c = corners[t + 2];
            if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
            const cVec3 &pa = vertices[a].v.pos, &pb = vertices[b].v.pos, &pc = vertices[c].v.pos;
            const float wab = std::exp(-(pa - pb).LengthSq()), wbc = std::exp(-(pb - pc).LengthSq()),
                        wca = std::exp(-(pc - pa).LengthSq());
            const float fa = float(vertices[a].freeze), fb = float(vertices[b].freeze), fc = float(vertices[c].freeze);
            Accumulator &A = acc[a], &B = acc[b], &C = acc[c];
            A.sum += fa + fb * wab + fc * wca, A.weight += 1 + wab + wca, A.count += 3;
            B.sum += fb + fa * wab + fc * wbc, B.weight += 1 + wab + wbc, B.count += 3;
            C.sum += fc + fb * wbc + fa * wca, C.weight += 1 + wbc + wca, C.count += 3;
        }
        for (int i = 0; i < n; ++i) {
            Accumulator& x = acc[i];
            const float m = x.weight > 0 ? x.sum / x.weight : x.sum;
            int32_t f = int32_t(m);
            // Truncation would turn a small positive average into 0; it is kept at 1 so that a
            // trace of freeze survives.
            if (m > 0 && f == 0) f = 1;
            if (f >= 65535) f = 65535;
            vertices[i].freeze = f;
            x = Accumulator{};
        }
    }
    for (int i = 0; i < n; ++i) vertices[i].v.restNormal.Normalize();
}

void MergedSurfaceMesh::RecomputeRestNormals() {
    const int n = vertices.Count();
    for (int i = 0; i < n; ++i) vertices[i].v.restNormal.Set(0, 0, 0);
    for (int t = 0; t + 2 < corners.Count(); t += 3) {
        const int a = corners[t], b = corners[t + 1], c = corners[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        const cVec3 &pa = vertices[a].v.pos, &pb = vertices[b].v.pos, &pc = vertices[c].v.pos;
        // The cross product is twice the triangle's area long, so larger triangles weigh more in
        // the sum. The operand order sets the side: a (0,0,0), b (1,0,0), c (0,1,0) gives
        // (0,0,-1), and swapping the operands would flip the normals.
        const cVec3 f = cVec3::Cross(pc - pa, pb - pa);
        vertices[a].v.restNormal += f;
        vertices[b].v.restNormal += f;
        vertices[c].v.restNormal += f;
    }
    for (int i = 0; i < n; ++i) {
        cVec3& v = vertices[i].v.restNormal;
        if (v.LengthSq() > 0) v.Normalize();
    }
}

void MergedSurfaceMesh::AddCellMesh(VolumeObject* owner, VoxelCell* c, int32_t x, int32_t y, int32_t z,
                                    bool freezeFromNormals, cVec3* normalSum, const cVec3& facing) {
    if (!c || !c->mesh) return;
    CellMesh& mesh = *c->mesh;
    SetCurrentCell(owner, c, x, y, z);
    cells.Add(voxel::KeyOf(x, y, z), c);
    const int count = mesh.vertices.Count();
    // The base vertices serve as start positions only when they match the mesh one to one;
    // otherwise the current positions do.
    const CellVertex* start = mesh.baseVertices.Count() == count ? mesh.baseVertices.Data() : mesh.vertices.Data();
    const bool accumulators = mesh.accumulators.Count() == count;
    DynArray<int32_t> local;
    for (int i = 0; i < count; ++i) {
        const CellVertex& cv = mesh.vertices[i];
        MergedVertex rec;
        rec.v.restPos.Set(start[i].position[0], start[i].position[1], start[i].position[2]);
        rec.v.startPos = rec.v.restPos;
        rec.v.pos.Set(cv.position[0], cv.position[1], cv.position[2]);
        cVec3 normal(cv.normal[0], cv.normal[1], cv.normal[2]);
        if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z)) normal.Set(0, 0, 0);
        // This adds the normal at its stored length, once per cell copy of a shared vertex. A zero
        // facing lets all normals through.
        if (normalSum && facing.Dot(normal) >= 0) *normalSum += normal;
        if (freezeFromNormals) {
            // The freeze is read from the length of the normal, so this has to happen before the
            // normalisation below.
            const float n[3] = {normal.x, normal.y, normal.z};
            rec.freeze = int32_t(FreezeFromNormalLength(n));
        } else {
            rec.freeze = cv.freeze ? cv.freeze : 1;
        }
        normal.FastNormalize();
        rec.v.restNormal = normal;
        rec.v.normal = normal;
        rec.v.accum = accumulators ? mesh.accumulators[i].value : nullptr;
        local.Add(AddVertex(i, rec, true));
    }
    for (int t = 0; t + 2 < mesh.indices.Count(); t += 3) {
        const int a = mesh.indices[t], b = mesh.indices[t + 1], d = mesh.indices[t + 2];
        if (a >= count || b >= count || d >= count) continue;
        if (local[a] < 0 || local[b] < 0 || local[d] < 0) continue;
        corners.Add(local[a]);
        corners.Add(local[b]);
        corners.Add(local[d]);
    }
}

void MergedSurfaceMesh::GatherMaskCells(VolumeObject& owner, const CellMask& mask, bool backup) {
    Clear();
    volume = &owner;
    const cVec3 none(0, 0, 0);
    CellBitTable::Iterator it;
    mask.words.Begin(it);
    while (auto* node = mask.words.NextNode(it)) {
        const uint32_t bits = node->value;
        // One mask word covers 32 cells along x: k1 = 2 with bit 5 is x = 69, and k1 = -1 with bit
        // 31 is x = -1.
        const int32_t x0 = int32_t(node->key.k1) * 32, y = int32_t(node->key.k2), z = int32_t(node->key.k3);
        for (int i = 0; i < 32; ++i) {
            if (!((bits >> i) & 1u)) continue;
            VoxelCell* c = owner.GetCell(x0 + i, y, z, false, backup);
            if (c && c->mesh) AddCellMesh(&owner, c, x0 + i, y, z, true, nullptr, none);
        }
    }
}

void MergedSurfaceMesh::WriteBack() {
    const int n = vertices.Count();
    for (int e = 0; e < backMap.Count(); ++e) {
        const MergedBackMapEntry& b = backMap[e];
        CellMesh* mesh = b.cell ? b.cell->mesh : nullptr;
        if (!mesh || b.vertex < 0 || b.vertex >= mesh->vertices.Count() || b.merged < 0 || b.merged >= n) continue;
        const MergedVertex& m = vertices[b.merged];
        const float p[3] = {m.v.pos.x, m.v.pos.y, m.v.pos.z};
        // The rest normal is what goes back, not v.normal. After vertices have moved, the old
        // direction is written unless RecomputeRestNormals ran first.
        const float q[3] = {m.v.restNormal.x, m.v.restNormal.y, m.v.restNormal.z};
        WriteBackCellVertex(mesh->vertices[b.vertex], p, q, uint32_t(m.freeze < 0 ? 0 : m.freeze));
    }
    if (!volume) return;
    UniHash<UniKey3, VoxelCell*>::Iterator it;
    cells.Begin(it);
    while (auto* node = cells.NextNode(it))
        volume->MarkCellChanged(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), true, false);
}

void MergedSurfaceMesh::RunOnRecords(RecordFunction f) { RunMergedMeshPass(nullptr, nullptr, nullptr, f, *this, volume); }
void MergedSurfaceMesh::RunOnPositions(PositionFunction f) {
    RunMergedMeshPass(f, nullptr, nullptr, nullptr, *this, volume);
}
void MergedSurfaceMesh::RunOnPositionsAndNormals(NormalFunction f) {
    RunMergedMeshPass(nullptr, f, nullptr, nullptr, *this, volume);
}
void MergedSurfaceMesh::RunMoves(MoveFunction f) { RunMergedMeshPass(nullptr, nullptr, f, nullptr, *this, volume); }

int ParallelRunMinimum = 1;

// The callbacks run in parallel, one vertex per call, so a callback must not change other vertices
// or unguarded shared state. fa and fd receive the freeze cut to 16 bits, which holds values up to
// 65535, the limit SmoothFreeze keeps; fc gets it uncut.
void RunMergedMeshPass(MergedSurfaceMesh::PositionFunction fa, MergedSurfaceMesh::NormalFunction fb,
                       MergedSurfaceMesh::MoveFunction fc, MergedSurfaceMesh::RecordFunction fd,
                       MergedSurfaceMesh& mesh, VolumeObject*) {
    const int n = mesh.vertices.Count();
    // A small mesh runs too: the minimum is a count of vertices, not of
    // workers (a pose selection of a few vertices still moves).
    if (n < ParallelRunMinimum || n == 0) return;
    ++VoxelChangeCounter;  // the surface is edited
    MergedVertex* v = &mesh.vertices[0];
    if (fa) ParallelForRange(0, n, [&](int i) { fa(v[i].v, v[i].v.pos, uint16_t(v[i].freeze)); });
    if (fb) ParallelForRange(0, n, [&](int i) { fb(v[i].v, v[i].v.pos, v[i].v.restNormal); });
    if (fc) ParallelForRange(0, n, [&](int i) { fc(v[i].v, v[i].v.pos, v[i].freeze); });
    if (fd) ParallelForRange(0, n, [&](int i) { fd(v[i].v, uint16_t(v[i].freeze)); });
}

}  // namespace voxel
