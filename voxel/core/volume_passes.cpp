// Whole-volume passes over the cell table: ids by position, reverting the
// working vertex copies, the welded surface read-out, mesh bounds, screen
// rectangles, and the whole-volume cell operations (revert from backups,
// clearing, cell links, cell exchange, marks in a sphere).
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "comms/core/geometry.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/mesh_convert.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// trunc(trunc(20000 t) / 5), in 32-bit wrap-around for far-off points.
int32_t WeldStep(float t) {
    const double scaled = std::trunc(double(20000.0f * t));
    if (!(scaled > -9.2e18 && scaled < 9.2e18)) return 0;
    return int32_t(uint32_t(uint64_t(int64_t(scaled) / 5)));
}

template <class Fn>
void ForEachCell(VolumeObject::CellTable& cells, Fn fn) {
    VolumeObject::CellTable::Iterator it;
    cells.Begin(it);
    for (int i = cells.NextIndex(it); i >= 0; i = cells.NextIndex(it)) {
        VolumeObject::CellTable::Node* node = cells.NodeAt(i);
        if (node->value) fn(node->value, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Cell mesh passes

void VolumeObject::WeldVerticesByPosition() {
    if (vertexIdPool.lastIssued > 0) vertexIdPool.Reset();
    int64_t total = 0;
    ForEachCell(cells, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) total += c->mesh->vertices.Count();
    });
    UniHash<UniKey3, uint32_t> byPosition(uint32_t(total + 1));
    vertexValues.Free();
    ForEachCell(cells, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        CellMesh* mesh = cell->mesh;
        if (!mesh) return;
        const int n = mesh->vertices.Count();
        mesh->vertexIds.Free();
        mesh->vertexIds.AddValues(0u, n);
        for (int i = 0; i < n; ++i) {
            CellVertex& v = mesh->vertices[i];
            const int32_t q[3] = {WeldStep(v.position[0]), WeldStep(v.position[1]), WeldStep(v.position[2])};
            const uint32_t* found = nullptr;
            for (int dz = -1; dz <= 1 && !found; ++dz)
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx)
                        found = byPosition.Get(KeyOf(WrapAdd(q[0], dx), WrapAdd(q[1], dy), WrapAdd(q[2], dz)));
            uint32_t value;
            if (found) {
                value = *found;
            } else {
                value = uint32_t(vertexIdPool.Take()) | kLatticeEdgeIdBit;
                byPosition.PushFront(KeyOf(q[0], q[1], q[2]), value);
                v.edgeCode = kNoLatticeEdge;
            }
            mesh->vertexIds[i] = value;
        }
        // Triangles whose corners welded together go.
        int kept = 0;
        const int corners = mesh->indices.Count() / 3 * 3;
        for (int t = 0; t < corners; t += 3) {
            const uint16_t c0 = mesh->indices[t], c1 = mesh->indices[t + 1], c2 = mesh->indices[t + 2];
            if (c0 >= n || c1 >= n || c2 >= n) continue;
            const uint32_t a = mesh->vertexIds[c0] & kVertexIdMask, b = mesh->vertexIds[c1] & kVertexIdMask,
                           c = mesh->vertexIds[c2] & kVertexIdMask;
            if (a == b || b == c || a == c) continue;
            mesh->indices[kept] = c0;
            mesh->indices[kept + 1] = c1;
            mesh->indices[kept + 2] = c2;
            kept += 3;
        }
        mesh->indices.RemoveRange(kept, mesh->indices.Count() - kept);
        MarkCellChanged(x, y, z, true, false);
    });
}

void VolumeObject::RevertWorkingVertices(VolumeObject* volume) {
    // The children of an owner branch may show a volume above them again
    // (instances): each volume is reverted once.
    std::vector<VolumeObject*> pending{volume}, done;
    while (!pending.empty()) {
        VolumeObject* v = pending.back();
        pending.pop_back();
        if (!v) continue;
        bool seen = false;
        for (VolumeObject* d : done) seen |= d == v;
        if (seen) continue;
        done.push_back(v);
        ForEachCell(v->cells, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            CellMesh* mesh = cell->mesh;
            if (!mesh) return;
            const int n = mesh->vertices.Count();
            if (n > 0 && mesh->baseVertices.Count() == n) mesh->baseVertices.CopyTo(mesh->vertices);
            mesh->baseVertices.Free();
            v->MarkCellChanged(x, y, z, true, false);
        });
        VoxTreeBranch* owner = FindBranchOfVolume(&VoxLayerTree, v);
        if (!owner) continue;
        // Children in order: the first child is reverted first.
        for (int i = owner->ChildObjects.Count() - 1; i >= 0; --i)
            if (VoxTreeBranch* child = owner->ChildObjects[i]; child && child->volume)
                pending.push_back(child->volume);
    }
}

void VolumeObject::ExtractSurfaceMesh(ExtractedMesh& out) {
    int64_t vertices = 0, straddling = 0;
    ForEachCell(cells, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) vertices += c->mesh->vertices.Count();
        if ((c->flags & (kCellOutside | kCellInside)) == (kCellOutside | kCellInside)) ++straddling;
    });
    const int64_t expected = vertices > 0 ? vertices : 160 * straddling;
    const uint32_t buckets = uint32_t(expected / 2 + 500);
    if (!out.weldTable)
        out.weldTable = std::make_unique<UniHash<UniKey2, int32_t>>(buckets);
    else if (!out.weldTable->HasBuckets())
        out.weldTable->Rehash(int(buckets));
    out.weldTable->Clear();
    out.withColours = 1;
    out.indices.count = 0;
    out.positions.count = 0;
    // Colours and weights stay in step with the positions.
    out.colours.count = 0;
    out.layerWeights.count = 0;
    const comms::cMat4 m = volumeToWorld;
    ForEachCell(cells, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (c->mesh) AppendCellMesh(this, x, y, z, &c->mesh, out, m, nullptr);
    });
}

VolumeBox VolumeObject::GetMeshWorldBounds() {
    VolumeBox box = VolumeBox::Empty();
    ForEachCell(cells, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh || c->mesh->vertices.Count() == 0) return;
        const VolumeBox& b = c->mesh->bounds;
        comms::cVec3 p((b.min[0] + b.max[0]) * 0.5f, (b.min[1] + b.max[1]) * 0.5f, (b.min[2] + b.max[2]) * 0.5f);
        VolumeToWorld(p);
        const float q[3] = {p.x, p.y, p.z};
        box.Grow(q);
    });
    const float grow = 4.0f * scale;
    for (int a = 0; a < 3; ++a) {
        box.min[a] -= grow;
        box.max[a] += grow;
    }
    return box;
}

void VolumeObject::UpdateSceneBounds() {
    comms::cBounds bounds = comms::cBounds::Empty();
    bool found = false;
    ForEachCell(cells, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh) return;
        if (c->mesh->vertices.Count() > 0) {
            const VolumeBox& b = c->mesh->bounds;
            for (int k = 0; k < 8; ++k) {
                comms::cVec3 p(k & 1 ? b.max[0] : b.min[0], k & 2 ? b.max[1] : b.min[1], k & 4 ? b.max[2] : b.min[2]);
                VolumeToWorld(p);
                bounds.Extend(p);
            }
        } else {
            const float half = float(cellEdge) * 0.5f;
            comms::cVec3 p(float(x * cellEdge) + half, float(y * cellEdge) + half, float(z * cellEdge) + half);
            VolumeToWorld(p);
            bounds.Extend(p);
        }
        found = true;
    });
    if (found) VoxelSceneBounds = bounds;
}

void VoxelCell::UpdateScreenRect(uint16_t newStamp) {
    if (newStamp == uint16_t(stamp) || !mesh) return;
    stamp = int16_t(newStamp);
    const VolumeBox& b = mesh->bounds;
    if (b.max[0] - b.min[0] > 0 || b.max[1] - b.min[1] > 0 || b.max[2] - b.min[2] > 0) {
        const comms::cRect r = BoxScreenRect(b);
        mesh->screenRect[0] = int16_t(int32_t(r.x));
        mesh->screenRect[1] = int16_t(int32_t(r.y));
        mesh->screenRect[2] = int16_t(int32_t(r.width) + 2);
        mesh->screenRect[3] = int16_t(int32_t(r.height) + 2);
    } else {
        std::memset(mesh->screenRect, 0, sizeof mesh->screenRect);
    }
}

void DrawSymmetryCopies(int shader) { GetVoxelTool().ModeCurves().DrawMeshes(shader); }

// ---------------------------------------------------------------------------
// Whole-volume cell operations

void VolumeObject::RevertEdit() {
    if (backedUpCount == 0 && backedUpCells.Count() == 0) return;
    const bool surface = IsSurfaceToolActive();
    auto revert = [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (CellMesh* mesh = c->mesh) mesh->gatherVertices.Free();
        VoxelCell* copy = c->backup;
        if (!copy) return;
        if (surface) {
            if (CellMesh* mesh = c->mesh) {
                mesh->referenceVertices.CopyTo(mesh->vertices);
                mesh->referenceIndices.CopyTo(mesh->indices);
                if (copy->mesh && copy->mesh->vertexIds.Count() > 0) copy->mesh->vertexIds.CopyTo(mesh->vertexIds);
            }
        } else {
            c->EnsureSamples(kAllocateSamples | kFillSamples, false);
            if (copy->samples)
                std::memcpy(c->samples, copy->samples, kSampleBlockBytes);
            else
                for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = copy->uniform;
            c->CompactIfUniform(true, false);
        }
        FreeCell(copy);
        c->backup = nullptr;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz)
                    MarkCellChanged(WrapAdd(x, dx), WrapAdd(y, dy), WrapAdd(z, dz), surface, false);
    };
    if (backedUpCells.Count() >= kBackupListLimit) {
        ForEachCell(cells, revert);
    } else {
        for (int i = 0; i < backedUpCells.Count(); ++i) {
            const CellKey k = backedUpCells[i];
            if (VoxelCell* c = FindCell(k.x, k.y, k.z)) revert(c, k.x, k.y, k.z);
        }
    }
    backedUpCells.Free();
    // Nothing is backed up any more.
    backedUpCount = 0;
}

void VolumeObject::ClearAllCells(bool meshEdited) {
    ForEachCell(cells, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        BackupCell(x, y, z);
        c->flags = uint8_t((c->flags | kCellOutside) & ~kCellInside);
        c->uniform = 0;
        FreeSampleBlock(c->samples);
        c->samples = nullptr;
        // The mesh goes unless it holds the snapshot of the cell's surface
        // that the backup keeps for undo.
        if (CellMesh* m = c->mesh) {
            m->vertices.Free();
            m->indices.Free();
            m->vertexIds.Free();
            m->baseVertices.Free();
            m->auxiliary.Free();
            m->accumulators.Free();
            m->FreeLayers();
        }
        c->FreeMeshIfEmpty();
        MarkCellChanged(x, y, z, meshEdited, false);
    });
}

void VolumeObject::ClearSurfaceAndSamples() {
    std::vector<CellKey> keys;
    ForEachCell(cells, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
    for (const CellKey& k : keys) {
        if (VoxelCell* c = GetCell(k.x, k.y, k.z, false, true)) {
            c->uniform = 0;
            FreeSampleBlock(c->samples);
            c->samples = nullptr;
            if (CellMesh* mesh = c->mesh) {
                mesh->~CellMesh();
                new (mesh) CellMesh();
            }
        }
        MarkCellChanged(k.x, k.y, k.z, false, false);
    }
    allBackedUp = 1;
    vertexValues.Clear();
}

void VolumeObject::BuildCellLinks() {
    if (vertexIdPool.lastIssued == 0) return;
    cellLinks.Clear();
    const uint32_t buckets = vertexIdPool.lastIssued == -1 ? 32u : uint32_t(vertexIdPool.lastIssued) + 1u;
    UniHash<uint32_t, CellKey> byId(buckets);
    ForEachCell(cells, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh) return;
        for (int i = 0; i < c->mesh->vertexIds.Count(); ++i)
            byId.Add(c->mesh->vertexIds[i] & kVertexIdMask, CellKey{x, y, z});
    });
    int inserted = 0;
    UniHash<uint32_t, CellKey>::Iterator it;
    byId.Begin(it);
    while (UniHash<uint32_t, CellKey>::Node* e = byId.NextNode(it)) {
        const CellKey k = e->value;
        UniHash<uint32_t, CellKey>::Iterator same;
        byId.BeginKey(e->key, same);
        while (UniHash<uint32_t, CellKey>::Node* f = byId.NextNode(same)) {
            if (f == e) continue;
            // Every other entry of the id, also one of the same cell (a mesh
            // that holds an id twice pairs its cell with itself).
            const CellKey other = f->value;
            const UniKey3 key = KeyOf(k.x, k.y, k.z);
            bool present = false;
            UniHash<UniKey3, CellKey>::Iterator link;
            cellLinks.BeginKey(key, link);
            while (const CellKey* v = cellLinks.NextValue(link))
                if (v->x == other.x && v->y == other.y && v->z == other.z) {
                    present = true;
                    break;
                }
            if (present) continue;
            cellLinks.PushFront(key, other);
            if (++inserted % 1001 == 0) cellLinks.Compact();
        }
    }
}

void SwapCellContents(VolumeObject* a, const CellKey& keyA, VolumeObject* b, const CellKey& keyB) {
    if (!a || !b) return;
    VoxelCell* ca = a->GetCell(keyA.x, keyA.y, keyA.z, true, true);
    VoxelCell* cb = b->GetCell(keyB.x, keyB.y, keyB.z, true, true);
    if (!ca || !cb || ca == cb) return;
    if (!ca->samples != !cb->samples) {
        ca->EnsureSamples(kAllocateSamples | kFillSamples, false);
        cb->EnsureSamples(kAllocateSamples | kFillSamples, false);
        for (int i = 0; i < kSamplesPerCell; ++i) std::swap(ca->samples[i], cb->samples[i]);
        ca->CompactIfUniform(true, false);
        cb->CompactIfUniform(true, false);
        return;
    }
    if (ca->samples)
        for (int i = 0; i < kSamplesPerCell; ++i) std::swap(ca->samples[i], cb->samples[i]);
    std::swap(ca->uniform, cb->uniform);
    constexpr uint8_t sides = kCellOutside | kCellInside;
    const uint8_t fa = ca->flags & sides, fb = cb->flags & sides;
    ca->flags = uint8_t((ca->flags & ~sides) | fb);
    cb->flags = uint8_t((cb->flags & ~sides) | fa);
}

void VolumeObject::MarkCellsInSphere(const float centre[3], float radius, bool mark) {
    const float e = float(cellEdge);
    int32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const float l = (centre[a] - radius) / e - 1.0f, h = (centre[a] + radius) / e + 1.0f;
        // Cells outside the volume's bounds do not exist: the walk keeps to them.
        lo[a] = std::isfinite(l) ? int32_t(std::fmax(l, float(minCell[a]))) : minCell[a];
        hi[a] = std::isfinite(h) ? int32_t(std::fmin(h, float(maxCell[a]))) : maxCell[a];
    }
    const float reach = radius + 6.0f;
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z) {
                const float d[3] = {float(x) * e + e / 2 - centre[0], float(y) * e + e / 2 - centre[1],
                                    float(z) * e + e / 2 - centre[2]};
                if (!(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < reach)) continue;
                VoxelCell* c = GetCell(x, y, z, false, true);
                if (!c || ((c->flags & kCellMark) != 0) == mark) continue;
                c->flags = mark ? uint8_t(c->flags | kCellMark) : uint8_t(c->flags & ~kCellMark);
                MarkCellChanged(x, y, z, true, false);
            }
}

}  // namespace voxel
