// Surface edits baked back into the samples: the cells whose meshes moved,
// grown by one cell, are rewritten from their edited triangles as a clamped
// distance field (closed against the untouched samples by caps on the open
// region's border), while every other cell keeps its samples bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "ClassEngine/hooks.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/parallel.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tables.h"
#include "voxel/core/volume.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/voxeliser.h"


namespace voxel {

using comms::cVec3;

namespace {

// The distance scale the last conversion gave its write; a volume without
// solid cells is written with it.
float LastDistanceScale = 1.0f;

// Cells along a coordinate beyond the volume's cell bounds by more than this
// are never opened (a stray vertex far away cannot open millions of cells).
constexpr int32_t kOpenMargin = 4;

cVec3 Pos(const CellVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
bool Finite(const cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The fast length of a vector (0 for a zero or unreadable one).
float ApproxLength(const cVec3& d) {
    const float sq = d.Dot(d);
    return sq > 0 && std::isfinite(sq) ? comms::ApproxSqrt(sq) : 0.0f;
}

int32_t FloorCell(float v, int32_t edge) { return int32_t(std::floor(v / float(edge))); }

bool IsSolid(const VoxelCell* c) { return c->samples || c->uniform != 0; }


// Cap table: per case, up to three triangles of corner (0..3) and edge
// (4 + e) points; edges 0 = 0-1, 1 = 0-2, 2 = 1-3, 3 = 2-3.
enum : int8_t { C0, C1, C2, C3, E01, E02, E13, E23 };
constexpr int8_t kCapTriangles[16][10] = {
    {0},
    {1, C0, E01, E02},
    {1, E01, C1, E13},
    {2, C0, C1, E02, C1, E13, E02},
    {1, E02, E23, C2},
    {2, C0, E01, C2, C2, E01, E23},
    {2, E01, C1, E13, E02, E23, C2},
    {3, C0, C1, E13, C0, E13, E23, C0, E23, C2},
    {1, E13, C3, E23},
    {2, C0, E01, E02, E13, C3, E23},
    {2, E01, C1, C3, E01, C3, E23},
    {3, C0, C1, E02, E02, C1, E23, E23, C1, C3},
    {2, E02, E13, C2, C2, E13, C3},
    {3, C0, E01, C2, C2, E01, E13, C2, E13, C3},
    {3, C2, E02, C3, C3, E02, E01, E01, C1, C3},
    {2, C0, C1, C2, C2, C1, C3},
};

// Face neighbours -x, +x, -y, +y, -z, +z; cube corners; face quads.
constexpr int kFaceOffsets[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
constexpr int kCubeCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int kFaceQuads[6][4] = {{0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 7, 6, 5}};

// Queues the caps of one face of an open cell: the inside part of every
// lattice square of the face, tagged as virtual crossings.
void QueueFaceCaps(VolumeObject& v, Voxeliser& voxelizer, int32_t cx, int32_t cy, int32_t cz, int face,
                   SampleCache& cache) {
    const int32_t edge = v.cellEdge;
    const int32_t tag = face % 2 == 0 ? 256 : 255;
    const int* q0 = kCubeCorners[kFaceQuads[face][0]];
    const int* q1 = kCubeCorners[kFaceQuads[face][1]];
    const int* q3 = kCubeCorners[kFaceQuads[face][3]];
    const int32_t base[3] = {(cx + q0[0]) * edge, (cy + q0[1]) * edge, (cz + q0[2]) * edge};
    const int32_t s1[3] = {q1[0] - q0[0], q1[1] - q0[1], q1[2] - q0[2]};
    const int32_t s2[3] = {q3[0] - q0[0], q3[1] - q0[1], q3[2] - q0[2]};
    constexpr float kLevel = 32767.5f;
    for (int j = 0; j < edge; ++j)
        for (int i = 0; i < edge; ++i) {
            cVec3 corner[4];
            float value[4];
            int kind = 0;
            for (int k = 0; k < 4; ++k) {
                const int a = i + (k & 1), b = j + (k >> 1);
                const int32_t l[3] = {base[0] + a * s1[0] + b * s2[0], base[1] + a * s1[1] + b * s2[1],
                                      base[2] + a * s1[2] + b * s2[2]};
                const uint16_t s = v.GetLatticeSample(l[0], l[1], l[2], cache, false);
                corner[k] = cVec3(float(l[0]), float(l[1]), float(l[2]));
                value[k] = float(s);
                if (s & 0x8000u) kind |= 1 << k;
            }
            if (kind == 0) continue;
            auto crossing = [&](int a, int b) {
                const float d = value[b] - value[a];
                if (d == 0) return (corner[a] + corner[b]) * 0.5f;
                return corner[a] * ((value[b] - kLevel) / d) + corner[b] * ((kLevel - value[a]) / d);
            };
            cVec3 points[8] = {corner[0],       corner[1],       corner[2],       corner[3],
                               crossing(0, 1), crossing(0, 2), crossing(1, 3), crossing(2, 3)};
            const int8_t* t = kCapTriangles[kind];
            for (int n = 0; n < t[0]; ++n) {
                const cVec3& a = points[t[1 + 3 * n]];
                const cVec3& b = points[t[2 + 3 * n]];
                const cVec3& c = points[t[3 + 3 * n]];
                const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
                voxelizer.AddTaggedTriangle(pa, pb, pc, tag);
            }
        }
}

// The caps of every listed cell's faces whose neighbour is missing or kept.
void QueueRegionCaps(VolumeObject& v, Voxeliser& voxelizer, const std::vector<CellKey>& cells) {
    SampleCache cache;
    for (const CellKey& k : cells)
        for (int f = 0; f < 6; ++f) {
            const VoxelCell* n =
                v.FindCell(WrapAdd(k.x, kFaceOffsets[f][0]), WrapAdd(k.y, kFaceOffsets[f][1]), WrapAdd(k.z, kFaceOffsets[f][2]));
            if (!n || (n->flags & kCellMark2)) QueueFaceCaps(v, voxelizer, k.x, k.y, k.z, f, cache);
        }
}

bool NextToKept(VolumeObject& v, const CellKey& k) {
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy && !dz) continue;
                const VoxelCell* n = v.FindCell(WrapAdd(k.x, dx), WrapAdd(k.y, dy), WrapAdd(k.z, dz));
                if (n && (n->flags & kCellMark2)) return true;
            }
    return false;
}

// The mesh triangles of a cell, current positions, into the queue.
void QueueCellTriangles(Voxeliser& voxelizer, const CellMesh& m) {
    const int nv = m.vertices.Count();
    for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
        const int a = m.indices[t], b = m.indices[t + 1], d = m.indices[t + 2];
        if (a >= nv || b >= nv || d >= nv) continue;
        voxelizer.AddTriangle(m.vertices[a].position, m.vertices[b].position, m.vertices[d].position);
    }
}

// The cells the surface crosses after a write get fresh meshes from their
// samples, on the workers.
void RemeshCrossedCells(VolumeObject& v, const std::vector<CellKey>& cells, bool markResult) {
    std::vector<CellKey> crossed;
    for (const CellKey& k : cells) {
        VoxelCell* c = v.FindCell(k.x, k.y, k.z);
        if (!c) continue;
        if (markResult) c->flags |= kCellMark;
        if ((c->flags & kCellOutside) && (c->flags & kCellInside)) {
            c->EnsureMesh();
            crossed.push_back(k);
        }
        if (c->mesh) {
            c->mesh->vertices.Free();
            c->mesh->indices.Free();
        }
    }
    SurfaceJobProgress = 60;
    if (SurfaceJob.cancel) return;
    ParallelForRange(0, int(crossed.size()),
                     [&](int i) { v.PolygoniseCell(crossed[size_t(i)].x, crossed[size_t(i)].y, crossed[size_t(i)].z); });
    SurfaceJobProgress = 99;
}

// The key of a vertex shared between cells: its id (top bit cleared) or its
// lattice edge; false when it has neither.
bool WeldKey(const CellMesh& m, int i, int32_t cx, int32_t cy, int32_t cz, int32_t edge, bool useIds,
             uint64_t& key, bool& byEdge) {
    if (useIds) {
        const uint32_t id = m.vertexIds[i];
        if (!(id & kLatticeEdgeIdBit)) return false;
        key = (uint64_t(1) << 63) | (id & kVertexIdMask);
        byEdge = false;
        return true;
    }
    const uint16_t code = m.vertices[i].edgeCode;
    if (!OnLatticeEdge(code)) return false;
    const UniKey2 k = LatticeEdgeKey(cx * edge + code % 9, cy * edge + code / 9 % 9, cz * edge + code / 81 % 9,
                                     code / 729);
    key = uint64_t(k.k1) | uint64_t(k.k2) << 32;
    byEdge = true;
    return true;
}

}  // namespace

void VolumeObject::SurfaceToVoxels(bool force) {
    // 1.
    const bool painted = HasPaint();
    std::vector<CellKey> all;
    ForEachVolumeCell(*this, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { all.push_back({x, y, z}); });
    // 2. The painted colours kept in a surface cache; every vertex shown.
    bool captured = false;
    for (const CellKey& k : all) {
        VoxelCell* cell = FindCell(k.x, k.y, k.z);
        if (!cell || !cell->mesh) continue;
        if (painted && !captured && cell->mesh->layers.Count() > 0) {
            captured = true;
            for (const CellKey& o : all)
                if (VoxelCell* c = FindCell(o.x, o.y, o.z); c && c->mesh && c->mesh->layers.Count() > 0)
                    BackupCell(o.x, o.y, o.z);
            // A capture that gives nothing keeps the cache there is.
            if (SurfaceCache* fresh = CaptureSurfaceColours(*this, comms::cMat4::Identity)) {
                DeleteSurfaceCache(surfaceCache);
                surfaceCache = fresh;
                surfaceCacheScale = 1.0f;
            }
        }
        cell->mesh->FreeLayers();
        // Shown and free again: the normals, whose length carries the freeze,
        // back to unit length.
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            CellVertex& cv = cell->mesh->vertices[i];
            cv.freeze = 0;
            const float len = std::sqrt(cv.normal[0] * cv.normal[0] + cv.normal[1] * cv.normal[1] + cv.normal[2] * cv.normal[2]);
            if (len > 0 && std::isfinite(len))
                for (float& c : cv.normal) c /= len;
        }
        if (!surfaceEditPending) MarkCellChanged(k.x, k.y, k.z, true, false);
    }
    // 3., 4.
    if (vertexIdPool.lastIssued > 0) {
        SurfaceToVoxelsIndexed(force);
        return;
    }
    if (proxy) return;
    BakeSurfaceEdits(force, false);
}

void VolumeObject::SurfaceToVoxelsIndexed(bool force) {
    if (proxy) return;
    BakeSurfaceEdits(force, true);
}

namespace {

// One bake of the surface edits: the cells, the moved region grown into the
// open one and the steepness of the old field, shared by its stages.
struct SurfaceBake {
    VolumeObject& v;
    VolumeRaster& voxelizer;
    const bool force, indexed;
    const int32_t edge;
    std::vector<CellKey> all, meshed, open;
    bool solid = false;
    int32_t lo[3] = {}, hi[3] = {};
    CellMask moved;
    double gradientSum = 0;
    int gradientCount = 0;
    uint32_t vertexCounter = 0;
    float boxes[8][6];
    bool boxUsed[8] = {};

    SurfaceBake(VolumeObject& volume, VolumeRaster& raster, bool forced, bool indexedBake, int32_t cellEdge)
        : v(volume), voxelizer(raster), force(forced), indexed(indexedBake), edge(cellEdge) {}

    bool InBounds(int32_t x, int32_t y, int32_t z) const {
        return x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1] && z >= lo[2] && z <= hi[2];
    }

    // 6. Every cell kept to begin with; 7. without solid cells none is kept.
    void KeepEveryCell() {
        ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            all.push_back({x, y, z});
            cell->flags = uint8_t((cell->flags & ~kCellChanged) | kCellMark2);
            solid |= IsSolid(cell);
            if (!indexed && cell->mesh) cell->mesh->vertexIds.Free();
            if (indexed && std::abs(int64_t(y)) >= 1048576) v.BackupCell(x, y, z);
        });
        if (!indexed) v.vertexIdPool.Reset();
        if (!solid)
            for (const CellKey& k : all) v.FindCell(k.x, k.y, k.z)->flags &= uint8_t(~kCellMark2);
    }

    // The steepness of the field at a base vertex along its normal.
    void SampleSteepness(const cVec3& base, const CellVertex& baseVertex) {
        const float value = v.SampleTrilinear(base.x, base.y, base.z, false);
        cVec3 nrm(baseVertex.normal[0], baseVertex.normal[1], baseVertex.normal[2]);
        const float len = nrm.Length();
        if (value > 28000 && value < 34000 && len > 0 && std::isfinite(len)) {
            nrm = nrm * (1.0f / len);
            const cVec3 a = base + nrm, b = base - nrm;
            gradientSum += std::fabs(v.SampleTrilinear(a.x, a.y, a.z, false) - v.SampleTrilinear(b.x, b.y, b.z, false));
            ++gradientCount;
        }
    }

    // The octant boxes of the indexed bake take both ends of a displacement.
    void AddToOctantBoxes(const cVec3& current, const cVec3& base) {
        for (const cVec3& p : {current, base}) {
            const int o = (p.x < 0 ? 1 : 0) | (p.y < 0 ? 2 : 0) | (p.z < 0 ? 4 : 0);
            float* b = boxes[o];
            b[0] = std::min(b[0], p.x), b[1] = std::min(b[1], p.y), b[2] = std::min(b[2], p.z);
            b[3] = std::max(b[3], p.x), b[4] = std::max(b[4], p.y), b[5] = std::max(b[5], p.z);
            boxUsed[o] = true;
        }
    }

    // The cells on the path of the displacement, 4 units beyond both ends.
    void MarkDisplacementPath(const cVec3& current, const cVec3& base) {
        const cVec3 d = base - current;
        const int L = int(ApproxLength(d));
        if (L < 1) return;
        const cVec3 e = d * (4.0f / float(L));
        const cVec3 from = current - e, to = base + e;
        const int steps = int(std::floor(ApproxLength(to - from))) / 12 + 1;
        int32_t last[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
        for (int s = 0; s <= steps; ++s) {
            const cVec3 p = from + (to - from) * (float(s) / float(steps));
            const int32_t c[3] = {FloorCell(p.x, edge), FloorCell(p.y, edge), FloorCell(p.z, edge)};
            if (c[0] == last[0] && c[1] == last[1] && c[2] == last[2]) continue;
            std::copy(c, c + 3, last);
            if (InBounds(c[0], c[1], c[2])) moved.Set(c[0], c[1], c[2], true);
        }
    }

    // One meshed cell: moved when a vertex left its base position; then the
    // steepness samples and the cells its displacements pass.
    void FindMovedVertices(const CellKey& k, CellMesh& m) {
        const int nc = m.vertices.Count(), nb = m.baseVertices.Count();
        if (nb > 0) v.MarkCellChanged(k.x, k.y, k.z, false, false);
        if (nc == 0 || nb == 0) return;
        const int n = std::min(nc, nb);
        const float threshold = indexed ? 0.000001f : 0.001f;
        bool isMoved = force || (indexed && (k.y >= 16384 || m.indices.Count() == 0));
        for (int i = 0; i < n && !isMoved; ++i)
            isMoved = (Pos(m.vertices[i]) - Pos(m.baseVertices[i])).LengthSq() > threshold;
        if (!isMoved) return;
        moved.Set(k.x, k.y, k.z, true);
        for (int i = 0; i < n; ++i) {
            const cVec3 base = Pos(m.baseVertices[i]), current = Pos(m.vertices[i]);
            if (!Finite(base) || !Finite(current)) continue;
            // The steepness of the field there is, on every 128th vertex.
            if (vertexCounter++ % 128 == 31) SampleSteepness(base, m.baseVertices[i]);
            if (indexed) {
                AddToOctantBoxes(current, base);
                continue;
            }
            MarkDisplacementPath(current, base);
        }
    }

    // The cells of the octant boxes, inside the bounds.
    void MarkOctantBoxes() {
        for (int o = 0; o < 8; ++o) {
            if (!boxUsed[o]) continue;
            int32_t from[3], to[3];
            for (int a = 0; a < 3; ++a) {
                from[a] = std::max(lo[a], int32_t(std::lround(double(boxes[o][a]) / edge - 0.49999999999)));
                to[a] = std::min(hi[a], int32_t(std::lround(double(boxes[o][3 + a]) / edge - 0.49999999999)));
            }
            for (int32_t z = from[2]; z <= to[2]; ++z)
                for (int32_t y = from[1]; y <= to[1]; ++y)
                    for (int32_t x = from[0]; x <= to[0]; ++x) moved.Set(x, y, z, true);
        }
    }

    // 8. The moved cells, and the cells the displacements pass.
    void FindMovedCells() {
        for (int a = 0; a < 3; ++a) lo[a] = v.minCell[a] - kOpenMargin;
        for (int a = 0; a < 3; ++a) hi[a] = v.maxCell[a] + kOpenMargin;
        for (auto& b : boxes) b[0] = b[1] = b[2] = 1e30f, b[3] = b[4] = b[5] = -1e30f;
        for (const CellKey& k : all) {
            VoxelCell* cell = v.FindCell(k.x, k.y, k.z);
            CellMesh* m = cell ? cell->mesh : nullptr;
            if (!m) continue;
            meshed.push_back(k);
            FindMovedVertices(k, *m);
        }
        if (indexed) MarkOctantBoxes();
        // Without solid cells the surface alone makes the volume: every
        // meshed cell takes part, moved or not. A surface imported without
        // voxelising (or rebuilt by a boolean) has no positions of its own
        // to have moved from, and would otherwise bake into nothing.
        if (!solid)
            for (const CellKey& k : meshed) moved.Set(k.x, k.y, k.z, true);
    }

    // 9. The distance scale from the steepness of the old field.
    float DistanceScale() const {
        float scaleValue = 6.0f;
        if (gradientCount > 5) {
            const double e = gradientSum / (double(gradientCount) * 32768.0);
            scaleValue = e > 0.1 ? float(6.0 / e) : 60.0f;
        }
        return std::clamp(scaleValue / 6.0f, 0.9f, 4.0f);
    }

    // 10. The open cells: the moved ones and their neighbours.
    void OpenAroundMoved() {
        CellMask dilated;
        DilateCellMask(moved, dilated);
        CellBitTable::Iterator it;
        dilated.words.Begin(it);
        while (auto* node = dilated.words.NextNode(it)) {
            const uint32_t bits = node->value;
            const int32_t x0 = int32_t(node->key.k1) * 32, y = int32_t(node->key.k2), z = int32_t(node->key.k3);
            for (int i = 0; i < 32; ++i)
                if ((bits >> i) & 1u) open.push_back({x0 + i, y, z});
        }
        for (const CellKey& k : open)
            if (VoxelCell* c = v.GetCell(k.x, k.y, k.z, true, true, false)) c->flags &= uint8_t(~kCellMark2);
    }

    // 11. Copies of a shared vertex in neighbouring cells end where the
    // first copy is.
    void WeldSharedVertices() {
        size_t buckets = 1;
        for (const CellKey& k : open)
            if (VoxelCell* c = v.FindCell(k.x, k.y, k.z); c && c->mesh) buckets += size_t(c->mesh->vertices.Count() / 8);
        std::unordered_map<uint64_t, cVec3> first(buckets);
        float maxDist = 0;
        for (const CellKey& k : open) {
            VoxelCell* c = v.FindCell(k.x, k.y, k.z);
            CellMesh* m = c ? c->mesh : nullptr;
            if (!m) continue;
            const bool useIds = m->vertexIds.Count() == m->vertices.Count() && m->vertexIds.Count() > 0;
            for (int i = 0; i < m->vertices.Count(); ++i) {
                uint64_t key;
                bool byEdge;
                if (!WeldKey(*m, i, k.x, k.y, k.z, edge, useIds, key, byEdge)) continue;
                float* p = m->vertices[i].position;
                auto [at, fresh] = first.emplace(key, cVec3(p[0], p[1], p[2]));
                if (fresh) continue;
                if (byEdge) {
                    const float dist = (at->second - cVec3(p[0], p[1], p[2])).Length();
                    if (std::isfinite(dist)) maxDist = std::max(maxDist, dist);
                }
                p[0] = at->second.x, p[1] = at->second.y, p[2] = at->second.z;
            }
        }
        if (maxDist > 0) hooks::Log("maxDist=%f", double(maxDist));
    }

    // 12. The edited surface of the open cells.
    void RasterizeOpenSurface() {
        for (const CellKey& k : open)
            if (VoxelCell* c = v.FindCell(k.x, k.y, k.z); c && c->mesh) QueueCellTriangles(voxelizer, *c->mesh);
        for (const CellKey& k : all)
            if (VoxelCell* c = v.FindCell(k.x, k.y, k.z)) c->flags &= uint8_t(~kCellChanged);
        for (DepthEntryTable& t : voxelizer.tables)
            if (!t.HasBuckets()) t.Rehash(uint32_t(80 * open.size() + 100));
        voxelizer.RasterizeQueued();
    }

    void ClearKeptMark(const std::vector<CellKey>& cells) {
        for (const CellKey& k : cells)
            if (VoxelCell* c = v.FindCell(k.x, k.y, k.z)) c->flags &= uint8_t(~kCellMark2);
    }

    // The base positions, and in the indexed bake the ids and layers, let go.
    void DropEditState() {
        for (const CellKey& k : meshed)
            if (VoxelCell* c = v.FindCell(k.x, k.y, k.z); c && c->mesh) {
                c->mesh->baseVertices.Free();
                if (indexed) {
                    c->mesh->vertexIds.Free();
                    c->mesh->FreeLayers();
                }
                c->FreeMeshIfEmpty();
            }
        if (indexed) v.vertexIdPool.Reset();
    }

    // The copies of the lattice points on the upper faces of the open cells
    // and of the cells below them take the samples of the cells that own
    // them (the write fills each cell's own block).
    void SyncOpenBorders() {
        std::set<std::tuple<int32_t, int32_t, int32_t>> done;
        for (const CellKey& k : open)
            for (int d = 0; d < 8; ++d) {
                const int32_t x = k.x - (d & 1), y = k.y - (d >> 1 & 1), z = k.z - (d >> 2 & 1);
                if (!done.insert({x, y, z}).second || !v.FindCell(x, y, z)) continue;
                v.SyncHighBorder(x, y, z, nullptr);
            }
    }

    // 13.1 The inside of the open region starts empty.
    void EmptyOpenInside() {
        for (const CellKey& k : open) {
            VoxelCell* c = v.GetCell(k.x, k.y, k.z, true, true, false);
            if (!c || !IsSolid(c) || NextToKept(v, k)) continue;
            if (c->samples) v.FreeSampleBlock(c->samples);
            c->samples = nullptr;
            c->uniform = 0;
            c->flags = uint8_t((c->flags & ~(kCellInside | kCellEqualKept | kCellFillPending)) | kCellOutside);
        }
    }

    // 13. The open region rewritten from its surface, closed against the
    // kept samples, as one undo step.
    void WriteOpenRegion(float distanceScale) {
        EmptyOpenInside();
        // 13.2 Caps close the open region against the kept samples.
        QueueRegionCaps(v, voxelizer, open);
        // 13.3
        voxelizer.RasterizeQueued();
        LastDistanceScale = distanceScale;
        voxelizer.scale = distanceScale;
        voxelizer.FillVolume(&v, 0, false);
        // Every lattice point keeps the side the fill gave it, which is the
        // side of the edited surface. Where a drag stretched the surface
        // thinner than a lattice step (the skin over the end of a long Move)
        // the points inside it touch the rest of the matter by an edge or a
        // corner alone, and a sliver of hollow beside them is shut in the
        // same way. They are part of the edited shape: putting them over to
        // the side of the points round them opened pits in that skin.
        SyncOpenBorders();
        // 13.4
        ClearKeptMark(all);
        ClearKeptMark(open);
        WriteVoxelUndoStep(nullptr, nullptr, indexed ? 1 : 0, nullptr);
        DropEditState();
    }
};

}  // namespace

void VolumeObject::BakeSurfaceEdits(bool force, bool indexed) {
    const int32_t edge = cellEdge > 0 ? cellEdge : 8;
    // 5.
    WaitForSurfaceJob();
    surfaceEditPending = 0;
    VolumeRaster voxelizer;
    // Cell triangles wind so that, seen along an axis, a crossing leaves the
    // matter where the voxeliser's own facing says it enters.
    voxelizer.raster.invertFacing = 1;
    voxelizer.raster.facingGiven = 0;

    SurfaceBake bake(*this, voxelizer, force, indexed, edge);
    bake.KeepEveryCell();
    bake.FindMovedCells();
    const float distanceScale = bake.DistanceScale();
    bake.OpenAroundMoved();
    bake.WeldSharedVertices();
    bake.RasterizeOpenSurface();
    if (bake.open.empty()) {
        // Nothing moved: no samples to write and no undo step to keep.
        bake.ClearKeptMark(bake.all);
        bake.DropEditState();
    } else if (bake.solid) {
        bake.WriteOpenRegion(distanceScale);
    } else {
        // 14. Nothing solid: the surface alone makes the volume.
        voxelizer.scale = LastDistanceScale;
        voxelizer.FillVolume(this, 0, true);
        bake.DropEditState();
    }
    voxelizer.Release();
}

// ---------------------------------------------------------------------------
// The background job's conversions

void SurfaceVoxelJob::RunLaterStages() {
    if (cancel || !target) return;
    VolumeObject& t = *target;
    VolumeRaster voxelizer;
    voxelizer.raster.invertFacing = 1;
    voxelizer.scale = 1.0f;
    std::vector<CellKey> listed;
    if (mode != 1) {
        // The changed region: its cells rewritten from their meshes, closed
        // against the context ring (mark 0x80) by caps.
        cells.Free();
        ForEachVolumeCell(t, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            c->flags &= uint8_t(~kCellChanged);
            if (c->flags & kCellMark2) return;
            if (c->mesh) QueueCellTriangles(voxelizer, *c->mesh);
            listed.push_back({x, y, z});
            cells.Add({x, y, z});
        });
        voxelizer.RasterizeQueued();
        for (const CellKey& k : listed) {
            VoxelCell* c = t.FindCell(k.x, k.y, k.z);
            if (!c || !IsSolid(c)) continue;
            c->EnsureSamples(kAllocateSamples | kFillSamples, false);
            c->flags |= kCellChanged;
            if (!NextToKept(t, k)) std::memset(c->samples, 0, kSampleBlockBytes);
        }
        if (cancel) return;
        QueueRegionCaps(t, voxelizer, listed);
        voxelizer.RasterizeQueued();
        SurfaceJobProgress = 30;
        voxelizer.FillVolume(&t, 0, false);
        RemeshCrossedCells(t, listed, false);
        return;
    }
    // The shell: the band between the built and the displaced surface.
    VolumeObject* s = source;
    if (!s) return;
    cVec3 D(0, 0, 0), N(0, 0, 0);
    ForEachVolumeCell(*s, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        const CellMesh* m = c->mesh;
        if (!m || m->vertices.Count() == 0 || m->vertices.Count() != m->baseVertices.Count()) return;
        for (int i = 0; i < m->vertices.Count(); ++i) {
            const cVec3 d = Pos(m->baseVertices[i]) - Pos(m->vertices[i]);
            const cVec3 n(m->baseVertices[i].normal[0], m->baseVertices[i].normal[1], m->baseVertices[i].normal[2]);
            if (Finite(d) && Finite(n)) D = D + d, N = N + n;
        }
    });
    auto unit = [](const cVec3& v) {
        const float l = v.Length();
        return l > 0 && std::isfinite(l) ? v * (1.0f / l) : cVec3(0, 0, 0);
    };
    D = unit(D), N = unit(N);
    const bool flip = D.Dot(N) < 0;
    const float k = flip ? -3.0f : 3.0f;
    const int kind = flip ? 1 : 0;
    const cVec3 R = D * 3.0f;
    auto falloff = [](float x) { return x > 0.2f ? 0.0f : 0.75f * std::exp(-50.0f * x); };
    ForEachVolumeCell(*s, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        CellMesh* m = c->mesh;
        if (!m) return;
        const int nv = m->vertices.Count();
        if (nv > 0 && nv == m->baseVertices.Count())
            for (int t3 = 0; t3 + 2 < m->indices.Count(); t3 += 3) {
                const int v[3] = {m->indices[t3], m->indices[t3 + 1], m->indices[t3 + 2]};
                if (v[0] >= nv || v[1] >= nv || v[2] >= nv) continue;
                bool anyMoved = false;
                cVec3 cur[3], base[3];
                for (int j = 0; j < 3; ++j) {
                    cur[j] = Pos(m->vertices[v[j]]);
                    base[j] = Pos(m->baseVertices[v[j]]);
                    anyMoved |= std::memcmp(m->vertices[v[j]].position, m->baseVertices[v[j]].position, 12) != 0;
                }
                if (!anyMoved) continue;
                for (int j = 0; j < 3; ++j) {
                    const CellVertex& b = m->baseVertices[v[j]];
                    const cVec3 o = cVec3(b.normal[0], b.normal[1], b.normal[2]) * k + R;
                    cur[j] = cur[j] + o * falloff(ApproxLength(base[j] - cur[j]));
                    base[j] = base[j] + o;
                }
                if (!Finite(cur[0]) || !Finite(cur[1]) || !Finite(cur[2]) || !Finite(base[0]) || !Finite(base[1]) ||
                    !Finite(base[2]))
                    continue;
                const float ca[3] = {cur[0].x, cur[0].y, cur[0].z}, cb[3] = {cur[1].x, cur[1].y, cur[1].z},
                            cc[3] = {cur[2].x, cur[2].y, cur[2].z};
                const float ba[3] = {base[0].x, base[0].y, base[0].z}, bb[3] = {base[1].x, base[1].y, base[1].z},
                            bc[3] = {base[2].x, base[2].y, base[2].z};
                voxelizer.AddTriangle(ca, cc, cb);
                voxelizer.AddTriangle(bc, ba, bb);
            }
        m->baseVertices.Free();
    });
    voxelizer.RasterizeQueued();
    if (cancel) return;
    voxelizer.FillVolume(&t, kind, true);
    ForEachVolumeCell(t, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { listed.push_back({x, y, z}); });
    t.fallbackVolume = s;
    RemeshCrossedCells(t, listed, true);
    t.fallbackVolume = nullptr;
}

// The pending rebuild of the samples is the same conversion.
void VolumeObject::RebuildSamplesFromSurface() { SurfaceToVoxels(false); }

// After a surface edit: a volume in voxel mode whose meshes were edited
// takes the edit into its samples; either way the changed cells are
// re-polygonised and their blocks rebuilt.
void VolumeObject::FinishSurfaceEdit(int surface) {
    if (!surface && !surfaceMode && surfaceEditPending && !proxy) SurfaceToVoxels(false);
    RefreshSurface(false);
}

bool HasUnwrittenSurfaceEdit(VolumeObject* volume) { return volume && volume->surfaceEditPending != 0; }

void WriteBackSurfaceEdit(VolumeObject* volume) {
    // In surface mode the meshes are the shape: nothing to write back to.
    if (!volume || volume->surfaceMode) return;
    volume->SurfaceToVoxels(false);
    volume->RefreshSurface(false);
}

}  // namespace voxel
