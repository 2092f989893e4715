// Fill to plane: the surface on one side of a plane becomes a solid that
// reaches down to the plane. The triangles above the plane that face away
// from it are kept, their open edges are extruded straight down onto the
// plane, the plane itself closes the solid, and the volume is rebuilt from
// that closed shape in a lattice based on the plane.
#include <cmath>
#include <vector>

#include "ClassEngine/hooks.h"
#include "ClassEngine/unihash.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/layers/voxeliser.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

// Slices of a wall from an open edge down to the plane.
constexpr int kWallSlices = 8;

cVec3 Pos(const CellVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

void Rasterise(VolumeRaster& raster, const cVec3& a, const cVec3& b, const cVec3& c) {
    const float t[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    raster.RasterizeTriangle3Axes(t);
}

// The lattice-to-lattice map of the plane frame: the plane becomes y = 0
// with the matter above it, the lattice scaled by s.
cMat4 PlaneFrame(const cVec3& point, const cVec3& n, float s) {
    cVec3 u = cVec3::Cross(cVec3(1, 0, 0), n);
    if (u.Length() < 0.1f) u = cVec3::Cross(cVec3(0, 0, 1), n);
    cVec3 w = cVec3::Cross(n, u);
    w = w * (1.0f / w.Length());
    const cVec3 axes[3] = {w * s, n * s, u * s};
    cMat4 f;
    f.SetIdentity();
    for (int c = 0; c < 3; ++c) {
        f[c] = axes[c].x, f[4 + c] = axes[c].y, f[8 + c] = axes[c].z;
        f[12 + c] = -point.Dot(axes[c]);
    }
    return f;
}

// Every branch that shows the volume is placed by m first; a volume without
// an owner branch takes m itself.
void PremultiplyPlacement(const cMat4& m, VolumeObject& v) {
    DynArray<VoxTreeBranch*> branches;
    CollectBranchesOfVolume(&VoxLayerTree, &v, branches);
    bool owned = false;
    for (int i = 0; i < branches.Count(); ++i) owned |= !branches[i]->Instance;
    ApplyMatrixToVolumeBranches(m, &v, false);
    if (!owned) v.SetTransform(m * v.volumeToWorld);
}

}  // namespace

void VolumeObject::FillToPlane(const cVec3& point, const cVec3& normal, float, bool keepAll) {
    const float length = normal.Length();
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(point.x) || !std::isfinite(point.y) ||
        !std::isfinite(point.z)) {
        hooks::Log("Fill to plane: the plane has no direction; the volume is left as it was");
        return;
    }
    const cVec3 n = normal * (1.0f / length);
    WaitForSurfaceJob();
    // 1. Undo.
    std::vector<CellKey> keys;
    ForEachVolumeCell(*this, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
    for (const CellKey& k : keys) BackupCell(k.x, k.y, k.z);
    // The step carries every cell: its undo empties the re-based lattice
    // before the old cells come back.
    allBackedUp = 1;
    changedMark = 1;
    WriteVoxelUndoStep(nullptr, nullptr, 1, nullptr);

    // 2. The lattice scale: three times the mean edge where the surface has
    // vertex ids.
    float s = 1.25f * (std::fabs(normal.x) + std::fabs(normal.y) + std::fabs(normal.z));
    if (vertexIdPool.lastIssued > 0) {
        double sum = 0;
        long edges = 0;
        ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            const CellMesh* m = cell->mesh;
            if (!m) return;
            const int nv = m->vertices.Count();
            for (int t = 0; t + 2 < m->indices.Count(); t += 3)
                for (int k = 0; k < 3; ++k) {
                    const int a = m->indices[t + k], b = m->indices[t + (k + 1) % 3];
                    if (a >= nv || b >= nv) continue;
                    sum += (Pos(m->vertices[a]) - Pos(m->vertices[b])).Length();
                    ++edges;
                }
        });
        const double mean = edges ? sum / double(edges) : 0.0;
        if (mean > 0 && std::isfinite(mean)) s = float(3.0 * mean);
    }

    // 3.
    surfaceMode = 1;
    AssignVertexIds();

    // 4., 5. The frame, and every placement of the volume through its inverse.
    const cMat4 frame = PlaneFrame(point, n, s);
    cMat4 inverse;
    if (!cMat4::Invert(frame, inverse)) {
        hooks::Log("Fill to plane: the plane frame cannot be inverted; the volume is left as it was");
        surfaceMode = 0;
        CommitBackups(false);
        return;
    }
    PremultiplyPlacement(inverse, *this);

    // 6.
    ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            float* p = cell->mesh->vertices[i].position;
            cVec3 q(p[0], p[1], p[2]);
            TransformPoint(frame, q);
            p[0] = q.x, p[1] = q.y, p[2] = q.z;
        }
    });

    // 7. The shell. Cell triangles wind counter-clockwise seen from outside,
    // which the voxeliser takes as they are with its facing not flipped.
    VolumeRaster raster;
    raster.raster.invertFacing = 0;
    UniHash<UniKey2, uint8_t> edges(65536);
    std::vector<cVec3> positions;
    ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh* m = cell->mesh;
        if (!m || m->vertexIds.Count() != m->vertices.Count() || m->vertices.Count() == 0) return;
        const int nv = m->vertices.Count();
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            const int i[3] = {m->indices[t], m->indices[t + 1], m->indices[t + 2]};
            if (i[0] >= nv || i[1] >= nv || i[2] >= nv) continue;
            const cVec3 p[3] = {Pos(m->vertices[i[0]]), Pos(m->vertices[i[1]]), Pos(m->vertices[i[2]])};
            if (!(p[0].y > 0 && p[1].y > 0 && p[2].y > 0)) continue;
            if (!keepAll && !(cVec3::Cross(p[1] - p[0], p[2] - p[0]).y > 0)) continue;
            Rasterise(raster, p[0], p[1], p[2]);
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = uint32_t(m->vertexIds[i[k]]) & kVertexIdMask;
                const uint32_t b = uint32_t(m->vertexIds[i[(k + 1) % 3]]) & kVertexIdMask;
                if (a >= positions.size()) positions.resize(size_t(a) + 1024, cVec3(0, 0, 0));
                positions[a] = p[k];
                edges.AddIfMissing(UniKey2(a, b), 1);
            }
        }
    });

    // 8. Walls from every open edge down to the plane.
    {
        UniHash<UniKey2, uint8_t>::Iterator it;
        edges.Begin(it);
        while (auto* node = edges.NextNode(it)) {
            const uint32_t a = node->key.k1, b = node->key.k2;
            if (edges.Get(UniKey2(b, a))) continue;
            const cVec3 A = positions[a], B = positions[b];
            auto at = [](const cVec3& p, int k) { return cVec3(p.x, p.y * float(k) / kWallSlices, p.z); };
            for (int k = 0; k < kWallSlices; ++k) {
                Rasterise(raster, at(B, k), at(B, k + 1), at(A, k + 1));
                Rasterise(raster, at(B, k), at(A, k + 1), at(A, k));
            }
        }
    }

    // 9.
    Clear();

    // 10. The plane: every line across it gets the entries that its exits
    // are missing, at depth 0 (the lines along the local y axis are those of
    // the third table).
    {
        DepthEntryTable& lines = raster.tables[2];
        UniHash<UniKey2, int32_t> balance(65536);
        DepthEntryTable::Iterator it;
        lines.Begin(it);
        while (DepthEntryTable::Node* node = lines.NextNode(it)) {
            const uint16_t kind = node->value.flags;
            const int32_t step = kind == 0 ? 1 : kind == 1 ? -1 : 0;
            if (int32_t* c = balance.Get(node->key))
                *c += step;
            else
                balance.Add(node->key, step);
        }
        UniHash<UniKey2, int32_t>::Iterator bt;
        balance.Begin(bt);
        while (auto* node = balance.NextNode(bt))
            for (int32_t k = 0; k < node->value; ++k) lines.Add(node->key, DepthEntry{0.0f, 1, 0});
    }

    // 11.
    raster.FillVolume(this, 0, false);
    CommitBackups(false);

    // 12.
    surfaceMode = 0;
    vertexIdPool.Reset();
    surfaceEditPending = 0;
    ++VoxelChangeCounter;
}

}  // namespace voxel
