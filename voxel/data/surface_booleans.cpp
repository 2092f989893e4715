// Booleans on a volume in surface mode: a polygon mesh united with or
// subtracted from the cell meshes through the mesh boolean. Only the cells
// near the mesh take part: their triangles near it are cut out as one
// connected surface (shared vertices once, under their volume-wide ids),
// combined with the mesh, and the result is filed back into cells.
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/io/polymesh.h"
#include "scene/file/undo_store.h"
#include "voxel/brush/polymesh_services.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_ops.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

constexpr float kFixed = 2048.0f;
// A vertex whose boolean flag is set gets this edge code instead of the
// plain "no lattice edge".
constexpr uint16_t kFlaggedVertex = 0xFFFD;

// Rounds down, an integral value staying as it is.
int32_t FloorFixed(double c) { return int32_t(std::nearbyint(c - 0.49999999999)); }

struct KeyHash {
    size_t operator()(const CellKey& k) const {
        return size_t(uint32_t(k.x) * 73856093u ^ uint32_t(k.y) * 19349663u ^ uint32_t(k.z) * 83492791u);
    }
};
struct KeyEq {
    bool operator()(const CellKey& a, const CellKey& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// A vertex record by its volume-wide id, with its colour per layer key.
struct IdRecord {
    CellVertex vertex;
    uint32_t idWord;  // as stored in the cell's id array
    std::vector<std::pair<int32_t, uint32_t>> colours;
};

void TakeRecord(std::unordered_map<uint32_t, IdRecord>& table, const CellMesh& mesh, int i) {
    const uint32_t word = mesh.vertexIds[i];
    const uint32_t id = word & kVertexIdMask;
    if (table.count(id)) return;
    IdRecord r{mesh.vertices[i], word, {}};
    for (int l = 0; l < mesh.layers.Count(); ++l)
        if (i < mesh.layers[l].Colors.Count()) r.colours.emplace_back(mesh.layers[l].Key, mesh.layers[l].Colors[i]);
    table.emplace(id, std::move(r));
}

bool Inside(const float* p, const float lo[3], const float hi[3]) {
    for (int a = 0; a < 3; ++a)
        if (!(p[a] >= lo[a] && p[a] <= hi[a])) return false;
    return true;
}

int LiveTriangles(const CsgMesh& m) {
    int n = 0;
    for (int t = 0; t < m.triangles.Count(); ++t) n += m.TriangleLive(t);
    return n;
}

// The cell's mesh rebuilt from triangles given by volume-wide ids: local
// indices in order of first use, records, ids and colours from the table.
// False (the cell left as it was) when the cell would pass 65,535 vertices.
bool RebuildCellMesh(CellMesh& mesh, const std::vector<uint32_t>& triangleIds,
                     const std::unordered_map<uint32_t, IdRecord>& table) {
    std::unordered_map<uint32_t, int> local;
    std::vector<uint32_t> order;
    for (uint32_t id : triangleIds)
        if (local.emplace(id, int(order.size())).second) order.push_back(id);
    if (order.size() > 65535) return false;
    std::vector<int32_t> keys;
    for (uint32_t id : order)
        for (const auto& [key, colour] : table.at(id).colours) {
            bool seen = false;
            for (int32_t k : keys) seen |= k == key;
            if (!seen) keys.push_back(key);
        }
    mesh.vertices.Free();
    mesh.vertexIds.Free();
    mesh.indices.Free();
    mesh.baseVertices.Free();
    mesh.auxiliary.Free();
    mesh.accumulators.Free();
    mesh.FreeLayers();
    for (uint32_t id : order) {
        const IdRecord& r = table.at(id);
        mesh.vertices.Add(r.vertex);
        mesh.vertexIds.Add(r.idWord);
    }
    for (uint32_t id : triangleIds) mesh.indices.Add(uint16_t(local[id]));
    for (int32_t key : keys) {
        CellMeshLayer* layer = mesh.GetLayer(key);
        if (!layer) continue;
        for (size_t i = 0; i < order.size(); ++i)
            for (const auto& [k, colour] : table.at(order[i]).colours)
                if (k == key && int(i) < layer->Colors.Count()) layer->Colors[int(i)] = colour;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// A prepared mesh combined with the cells near it

void VolumeObject::ApplySurfaceBoolean(CsgMesh& b, bool subtract) {
    // 1.
    if (LiveTriangles(b) == 0) return;
    // 2.
    DropSurfaceCache();
    surfaceMode = 1;
    AssignVertexIds();
    // 3. The mesh's box in volume units, grown by 2.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int t = 0; t < b.triangles.Count(); ++t) {
        if (!b.TriangleLive(t)) continue;
        for (int k = 0; k < 3; ++k) {
            const cVec3& p = b.vertices[b.triangles[t].corners[k]].position;
            for (int a = 0; a < 3; ++a) {
                const float c = p[a] / kFixed;
                if (c < lo[a]) lo[a] = c;
                if (c > hi[a]) hi[a] = c;
            }
        }
    }
    for (int a = 0; a < 3; ++a) lo[a] -= 2, hi[a] += 2;

    // 4. The cut-out: every triangle with a corner in the box, from the cells
    // whose meshes reach into it.
    std::vector<CellKey> keys, solid;
    ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (cell->mesh) keys.push_back({x, y, z});
        if (cell->samples || cell->uniform != 0) solid.push_back({x, y, z});
    });
    // The samples go: from now on the cell meshes alone hold the shape. Left
    // in place, the bake that leaves surface mode would take the cells this
    // boolean rebuilt (they have no moved vertices) as unchanged and keep the
    // old samples there, so the union or cut would be lost. Each emptied
    // cell is backed up first, so that an undo gives its samples back.
    for (const CellKey& k : solid) {
        VoxelCell* cell = GetCell(k.x, k.y, k.z, false, true);
        if (!cell) continue;
        if (cell->samples) FreeSampleBlock(cell->samples);
        cell->samples = nullptr;
        cell->uniform = 0;
        cell->flags = uint8_t((cell->flags & ~(kCellInside | kCellEqualKept | kCellFillPending)) | kCellOutside);
    }
    std::vector<CellKey> listed;  // tag t names listed[t - 1]
    std::unordered_map<uint32_t, IdRecord> table;
    std::unordered_map<uint32_t, int> inA;  // id -> vertex of A
    CsgMesh a;
    for (const CellKey& k : keys) {
        VoxelCell* cell = FindCell(k.x, k.y, k.z);
        CellMesh* mesh = cell ? cell->mesh : nullptr;
        if (!mesh) continue;
        // The mesh's stored box may lag behind its vertices: the vertices
        // themselves decide.
        const int n = mesh->vertices.Count();
        if (mesh->vertexIds.Count() < n) continue;  // ids were not kept: not cut
        bool any = false;
        for (int i = 0; i < n && !any; ++i) any = Inside(mesh->vertices[i].position, lo, hi);
        if (!any) continue;
        cell = GetCell(k.x, k.y, k.z, false, true);
        mesh = cell->mesh;
        listed.push_back(k);
        const int tag = int(listed.size());
        MarkCellChanged(k.x, k.y, k.z, true, false);
        DynArray<uint16_t> kept;
        for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
            const int c[3] = {mesh->indices[t], mesh->indices[t + 1], mesh->indices[t + 2]};
            if (c[0] >= n || c[1] >= n || c[2] >= n) continue;
            bool near = false;
            for (int j = 0; j < 3; ++j) near |= Inside(mesh->vertices[c[j]].position, lo, hi);
            if (!near) {
                for (int j = 0; j < 3; ++j) kept.Add(uint16_t(c[j]));
                continue;
            }
            int corner[3];
            for (int j = 0; j < 3; ++j) {
                const uint32_t id = mesh->vertexIds[c[j]] & kVertexIdMask;
                auto it = inA.find(id);
                if (it == inA.end()) {
                    TakeRecord(table, *mesh, c[j]);
                    const float* p = mesh->vertices[c[j]].position;
                    it = inA.emplace(id, a.AddVertex(p[0] * kFixed, p[1] * kFixed, p[2] * kFixed, -1, int(id) + 1, 0, 0))
                             .first;
                }
                corner[j] = it->second;
            }
            a.AddTriangle(corner[0], corner[1], corner[2], tag);
        }
        // The mesh stays even when no triangle is left: it holds the
        // snapshot of the cell's surface for undo.
        mesh->indices.Free();
        for (int i = 0; i < kept.Count(); ++i) mesh->indices.Add(kept[i]);
    }

    // 5. The boolean keeps what lies inside both: A and not B for a
    // subtraction, not (not A and not B) for a union.
    b.Invert();
    if (!subtract) a.Invert();
    // 6.
    CsgMesh r;
    const bool aHas = LiveTriangles(a) > 0;
    if (aHas) {
        CsgMesh::Boolean(r, a, b, subtract, false);
        // Undone in the next frame, which also shows the failure message.
        if (r.failed) scene::UndoRequested = 1, BooleanFailedMark = true;
    } else if (!subtract) {
        b.CompactInto(r);
    }
    if (LiveTriangles(r) == 0) a.CompactInto(r);  // the cut-out goes back as it was
    if (!subtract) r.Invert();
    r.ComputeNormals();

    // 7. Redistribution into cells.
    std::unordered_map<CellKey, std::vector<uint32_t>, KeyHash, KeyEq> work;
    auto meet = [&](const CellKey& k) -> std::vector<uint32_t>& {
        auto found = work.find(k);
        if (found != work.end()) return found->second;
        std::vector<uint32_t>& ids = work[k];
        VoxelCell* cell = GetCell(k.x, k.y, k.z, true, true);
        if (!cell) return ids;
        cell->EnsureMesh();
        if (CellMesh* mesh = cell->mesh) {
            const int n = mesh->vertices.Count();
            if (mesh->vertexIds.Count() >= n)
                for (int t = 0; t + 2 < mesh->indices.Count(); t += 3)
                    for (int j = 0; j < 3; ++j) {
                        const int c = mesh->indices[t + j];
                        if (c >= n) continue;
                        TakeRecord(table, *mesh, c);
                        ids.push_back(mesh->vertexIds[c] & kVertexIdMask);
                    }
        }
        return ids;
    };
    // The cut cells are rebuilt in any case, so that no vertex stays behind
    // that no triangle uses.
    for (const CellKey& k : listed) meet(k);
    std::unordered_map<int, uint32_t> newIds;  // vertex of R -> its id
    auto idOf = [&](int v) -> uint32_t {
        const CsgVertex& cv = r.vertices[v];
        if (cv.sourceId > 0) {
            const uint32_t id = uint32_t(cv.sourceId - 1);
            if (table.count(id)) return id;
        }
        auto it = newIds.find(v);
        if (it != newIds.end()) return it->second;
        const uint32_t id = uint32_t(vertexIdPool.Take());
        cVec3 nrm = cv.normal;
        const float len = nrm.Length();
        if (len > 0 && std::isfinite(len)) nrm = nrm * (1.0f / len);
        IdRecord rec{CellVertex{{cv.position.x / kFixed, cv.position.y / kFixed, cv.position.z / kFixed},
                                {nrm.x, nrm.y, nrm.z},
                                cv.seamMark ? kFlaggedVertex : kNoLatticeEdge,
                                0},
                     id | kLatticeEdgeIdBit,
                     {}};
        table.emplace(id, std::move(rec));
        newIds.emplace(v, id);
        return id;
    };
    for (int t = 0; t < r.triangles.Count(); ++t) {
        if (!r.TriangleLive(t)) continue;
        const CsgTriangle& tri = r.triangles[t];
        CellKey k;
        if (tri.tag > 0 && tri.tag <= int(listed.size())) {
            k = listed[size_t(tri.tag - 1)];
        } else {
            const cVec3 s = r.vertices[tri.corners[0]].position + r.vertices[tri.corners[1]].position +
                            r.vertices[tri.corners[2]].position;
            k = CellKey{FloorFixed(double(s.x) / 6144.0) >> 3, FloorFixed(double(s.y) / 6144.0) >> 3,
                        FloorFixed(double(s.z) / 6144.0) >> 3};
        }
        std::vector<uint32_t>& ids = meet(k);
        for (int j = 0; j < 3; ++j) ids.push_back(idOf(tri.corners[j]));
    }

    // 8.
    int refused = 0;
    for (auto& [k, ids] : work) {
        VoxelCell* cell = FindCell(k.x, k.y, k.z);
        if (!cell) continue;
        if (ids.empty()) {
            if (CellMesh* mesh = cell->mesh) {
                std::vector<uint32_t> none;
                RebuildCellMesh(*mesh, none, table);
            }
            cell->FreeMeshIfEmpty();  // kept while it holds an undo snapshot
        } else {
            cell->EnsureMesh();
            if (!cell->mesh || !RebuildCellMesh(*cell->mesh, ids, table)) {
                ++refused;
                continue;
            }
            cell->UpdateMeshBounds(cell->mesh->vertices);
        }
        MarkCellChanged(k.x, k.y, k.z, true, false);
    }
    if (refused) hooks::Log("Surface boolean: %d cells would pass 65,535 vertices and keep what they had", refused);
}

// ---------------------------------------------------------------------------
// A polygon mesh united with or subtracted from the surface

void VolumeObject::MergeIntoSurface(comms::PolyMesh& mesh, bool subtract, const cMat4& meshToVolume, int group,
                                    bool welded) {
    const int nv = mesh.positions.count;
    if (nv == 0) return;
    // 1. Coincident vertices (on the fixed-point grid) become one.
    std::vector<int> map(static_cast<size_t>(nv));
    std::vector<bool> finite(static_cast<size_t>(nv));
    for (int i = 0; i < nv; ++i) {
        const cVec3& p = mesh.positions[i];
        finite[size_t(i)] = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        map[size_t(i)] = i;
    }
    if (!welded) {
        struct GridHash {
            size_t operator()(const CellKey& k) const { return KeyHash()(k); }
        };
        std::unordered_map<CellKey, int, GridHash, KeyEq> seen(size_t(nv / 2 + 1));
        for (int i = 0; i < nv; ++i) {
            if (!finite[size_t(i)]) continue;
            const cVec3& p = mesh.positions[i];
            const CellKey key{FloorFixed(double(p.x) * kFixed), FloorFixed(double(p.y) * kFixed),
                              FloorFixed(double(p.z) * kFixed)};
            map[size_t(i)] = seen.emplace(key, i).first->second;
        }
    }
    const int objects = mesh.objects.count;
    // 2. Separate shells are merged one by one.
    if (group == -1) {
        bool negative = false;
        for (int i = 0; i < objects; ++i) negative |= mesh.objects[i].Name.Find("_negative") >= 0;
        if (!negative) {
            comms::PolyMesh copy;
            copy.Copy(mesh);
            // The pieces are found through the welded corners, so that they
            // are welded for the runs below.
            comms::ForEachRawPolygon(copy.polygons, [&](int h, int) {
                const int n = copy.polygons[h].a;
                for (int k = 1; k <= n; ++k) {
                    int& v = copy.polygons[h + k].a;
                    if (v >= 0 && v < nv) v = map[size_t(v)];
                }
            });
            SplitIntoConnectedObjects(copy);
            if (copy.objects.count > 1) {
                for (int i = 0; i < copy.objects.count; ++i) MergeIntoSurface(copy, subtract, meshToVolume, i, true);
                return;
            }
        }
    }
    // 3.
    CsgMesh csg;
    for (int i = 0; i < nv; ++i) {
        cVec3 p = finite[size_t(i)] ? mesh.positions[i] : cVec3(0, 0, 0);
        TransformPoint(meshToVolume, p);
        csg.AddVertex(p.x * kFixed, p.y * kFixed, p.z * kFixed, -1, 0, 0, 0);
    }
    // 4. Triangles: a fan up to 7 corners, round a centre vertex beyond.
    int skipped = 0;
    const int stream = mesh.polygons.count;
    for (int h = 0; h < stream;) {
        const int n = mesh.polygons[h].a;
        if (n < 0 || h + 1 + n > stream) break;
        const comms::RawPolyRecord* c = &mesh.polygons[h + 1];
        const int object = mesh.polygons[h].c;
        h += 1 + n;
        if ((group != -1 && object != group) || n < 3) continue;
        std::vector<int> v(static_cast<size_t>(n));
        bool valid = true;
        for (int k = 0; k < n; ++k) {
            valid &= c[k].a >= 0 && c[k].a < nv && finite[size_t(c[k].a)];
            if (valid) v[size_t(k)] = map[size_t(c[k].a)];
        }
        if (!valid) {
            ++skipped;
            continue;
        }
        if (n > 7) {
            cVec3 m(0, 0, 0);
            for (int k = 0; k < n; ++k) m += csg.vertices[v[size_t(k)]].position;
            m = m * (1.0f / float(n));
            const int centre = csg.AddVertex(m.x, m.y, m.z, -1, 0, 0, 0);
            for (int k = 0; k < n; ++k) csg.AddTriangle(v[size_t(k)], v[size_t((k + 1) % n)], centre, 0);
        } else {
            for (int k = 2; k < n; ++k) csg.AddTriangle(v[0], v[size_t(k - 1)], v[size_t(k)], 0);
        }
    }
    if (skipped) hooks::Log("Surface merge: %d polygons name a vertex outside the mesh or not finite", skipped);
    if (LiveTriangles(csg) == 0) return;
    // 5. Facing outward: the signed volume must come out positive.
    double sum = 0;
    for (int t = 0; t < csg.triangles.Count(); ++t) {
        if (!csg.TriangleLive(t)) continue;
        const int* k = csg.triangles[t].corners;
        const cVec3& p0 = csg.vertices[k[0]].position;
        const cVec3& p1 = csg.vertices[k[1]].position;
        const cVec3& p2 = csg.vertices[k[2]].position;
        const cVec3 nrm = cVec3::Cross(p1 - p0, p2 - p0);
        sum += (double(p0.z) + p1.z + p2.z) * nrm.z;
    }
    if (sum < 0) csg.Invert();
    // 6.
    ApplySurfaceBoolean(csg, subtract);
    // 7. The one group's pivot becomes the layer's gizmo centre.
    if (group >= 0 && group < objects && mesh.objects[group].HasPivot) {
        if (VoxTreeBranch* b = FindBranchOfVolume(&VoxLayerTree, this)) {
            cVec3 p = mesh.objects[group].Pivot;
            TransformPoint(meshToVolume, p);
            VolumeToWorld(p);
            b->GizmoCenter = p;
            b->GizmoCenrtified = true;
        }
    }
}

}  // namespace voxel
