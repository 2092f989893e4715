// The clean-up commands of the surface-mode menu: evening out the triangles
// of the whole surface, removing the triangles that touch hidden vertices,
// and reuniting copies of shared vertices that drifted apart. Each leaves
// the volume in surface mode with its edits pending, so the samples are
// rebuilt from the surface later, and with a backup copy of every cell for
// the next undo step.
#include <cstring>

#include "voxel/core/volume.h"
#include "voxel/data/volume_ops.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/smoothing.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// The vertex mask value of a hidden vertex.
constexpr uint16_t kHiddenVertex = 1;

// What the three commands share before they touch the meshes.
void BeginSurfaceCleanup(VolumeObject& v, bool idsFirst) {
    v.DropSurfaceCache();
    v.surfaceMode = 1;
    if (idsFirst) v.AssignVertexIds();
    ForEachVolumeCell(v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v.GetCell(x, y, z, false, true); });
}

}  // namespace

void VolumeObject::CleanSurface() {
    BeginSurfaceCleanup(*this, true);
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(*this);
    mesh.EqualizeEdges(true);
    RecomputeVolumeNormals(*this);
    // A light plain relaxation: strength 1 - 0.9.
    Smooth(mesh, 1.0f - 0.9f, false, false);
    RecomputeVolumeNormals(*this);
    CompactVolumeTriangles(*this);
    mesh.Destroy();
    octreeRebuild = 1;
    surfaceEditPending = 1;
}

void VolumeObject::DeleteHidden() {
    BeginSurfaceCleanup(*this, false);
    AssignVertexIds();
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(*this);
    mesh.CollectFaces();
    for (int f = 0; f < mesh.faces.Count(); ++f) {
        const FaceRef& face = mesh.faces[f];
        CellMesh* m = face.mesh;
        if (!m || face.firstIndex < 0 || face.firstIndex + 2 >= m->indices.Count()) continue;
        bool hidden = false;
        for (int c = 0; c < 3 && !hidden; ++c) {
            const int i = m->indices[face.firstIndex + c];
            hidden = i < m->vertices.Count() && m->vertices[i].freeze == kHiddenVertex;
        }
        if (!hidden) continue;
        VertexId ids[3];
        if (FaceCornerIds(face, ids))
            for (int c = 0; c < 3; ++c) mesh.edgeFaces.Remove(EdgeKey(ids[c], ids[(c + 1) % 3]), face);
        // All three corners the same: the triangle goes with the compaction.
        const uint16_t first = m->indices[face.firstIndex];
        m->indices[face.firstIndex + 1] = first;
        m->indices[face.firstIndex + 2] = first;
    }
    RecomputeVolumeNormals(*this);
    CompactVolumeTriangles(*this);
    mesh.Destroy();
    octreeRebuild = 1;
    surfaceEditPending = 1;
}

void VolumeObject::LegacyFix() {
    BeginSurfaceCleanup(*this, false);
    const int32_t counter = vertexIdPool.lastIssued;
    if (counter != 0) {
        // Every copy of an id takes the position of the first copy met.
        UniHash<uint32_t, comms::cVec3> first(uint32_t(counter / 2 + 1));
        ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            const CellMesh* m = cell->mesh;
            if (!m || m->vertexIds.Count() < m->vertices.Count()) return;
            for (int i = 0; i < m->vertices.Count(); ++i) {
                const uint32_t id = m->vertexIds[i] & kVertexIdMask;
                if (!first.Get(id)) {
                    const float* p = m->vertices[i].position;
                    first.Add(id, comms::cVec3(p[0], p[1], p[2]));
                }
            }
        });
        ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            CellMesh* m = cell->mesh;
            if (!m || m->vertexIds.Count() < m->vertices.Count()) return;
            bool moved = false;
            for (int i = 0; i < m->vertices.Count(); ++i) {
                const comms::cVec3* p = first.Get(m->vertexIds[i] & kVertexIdMask);
                float* q = m->vertices[i].position;
                if (!p || (q[0] == p->x && q[1] == p->y && q[2] == p->z)) continue;
                q[0] = p->x, q[1] = p->y, q[2] = p->z;
                moved = true;
            }
            if (moved) MarkCellChanged(x, y, z, true, false);
        });
    }
    // A volume without ids gets them; one with ids keeps them, welded. New
    // ids come only from lattice edges, which an imported or edited surface
    // no longer has: drawing them again would split every shared vertex.
    AssignVertexIds();
    surfaceEditPending = 1;
}

void RunSurfaceCommand(VolumeObject* volume, const char* key) {
    if (!volume || !key) return;
    if (IsCachedVolume(volume)) {
        ShowProxyWarning();
        return;
    }
    if (std::strcmp(key, "CleanupMemory") == 0) {
        CleanupMemoryCommand();
        return;
    }
    if (!InSurfaceMode(volume)) return;
    if (std::strcmp(key, "Decimate") == 0) {
        // The surface taken again through the surface-mode import.
        volume->ToSurfaceMode();
        return;
    }
    if (std::strcmp(key, "CleanSurface") == 0)
        volume->CleanSurface();
    else if (std::strcmp(key, "DeleteHidden") == 0)
        volume->DeleteHidden();
    else if (std::strcmp(key, "LegacyFix") == 0)
        volume->LegacyFix();
    ++VoxelChangeCounter;
}

}  // namespace voxel
