// Volume-wide vertex ids of the cell meshes and the snapshot of a volume's
// surface.
#include "voxel/core/vertex_ids.h"

#include "voxel/core/extracted_mesh.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// World lattice key of a vertex with a lattice edge code in cell (x, y, z).
UniKey2 WorldEdgeKey(const UniKey3& cell, uint16_t code) {
    // The code packs three lattice coordinates from 0 to 8 and a direction. Code 737 in cell (0,
    // 0, 0) unpacks to (8, 0, 0) with direction 1, and code 729 in cell (1, 0, 0) gives the same
    // world key, so both cells recognise one vertex.
    const int32_t x = int32_t(cell.k1) * 8 + code % 9, y = int32_t(cell.k2) * 8 + code / 9 % 9,
                  z = int32_t(cell.k3) * 8 + code / 81 % 9;
    return LatticeEdgeKey(x, y, z, code / 729);
}

}  // namespace

void VolumeObject::AssignVertexIds() {
    // Any issued id means that the volume is already numbered. Ids loaded from a scene also set
    // lastIssued and are kept this way.
    if (vertexIdPool.lastIssued != 0) return;
    int onEdges = 0;
    CellTable::Iterator it;
    cells.Begin(it);
    while (VoxelCell** slot = cells.NextValue(it)) {
        const CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
        if (!mesh) continue;
        for (int i = 0; i < mesh->vertices.Count(); ++i) onEdges += OnLatticeEdge(mesh->vertices[i].edgeCode);
    }
    // Sized by the vertices that can be shared; the 1 keeps the size above zero when there are
    // none.
    UniHash<UniKey2, uint32_t> shared(uint32_t(onEdges) + 1);
    cells.Begin(it);
    for (int n = cells.NextIndex(it); n >= 0; n = cells.NextIndex(it)) {
        const CellTable::Node* node = cells.NodeAt(n);
        CellMesh* mesh = node->value ? node->value->mesh : nullptr;
        if (!mesh) continue;
        const int count = mesh->vertices.Count();
        mesh->vertexIds.Free();
        mesh->vertexIds.AddValues(0u, count);
        for (int i = 0; i < count; ++i) {
            const uint16_t code = mesh->vertices[i].edgeCode;
            uint32_t value;
            if (!OnLatticeEdge(code)) {
                // A vertex off the lattice edges has no key that another cell could match, so it
                // gets an id of its own.
                value = uint32_t(vertexIdPool.Take());
            } else {
                const UniKey2 key = WorldEdgeKey(node->key, code);
                if (const uint32_t* found = shared.Get(key)) {
                    value = *found;
                } else {
                    // The marker bit is stored in the shared value, so later cells copy the id
                    // with the bit already set.
                    value = uint32_t(vertexIdPool.Take()) | kLatticeEdgeIdBit;
                    shared.PushFront(key, value);
                }
            }
            mesh->vertexIds[i] = value;
        }
    }
    // The values were keyed by ids that no longer name the same vertices.
    vertexValues.Clear();
}

void RegisterCellMeshLayers(LayerValueTable& table, const CellMesh& mesh) {
    const int n = mesh.vertices.Count();
    const int ids = mesh.vertexIds.Count() < n ? mesh.vertexIds.Count() : n;
    for (int l = mesh.layers.Count() - 1; l >= 0; --l) {
        const CellMeshLayer& e = mesh.layers[l];
        // Specular values count only when they cover the whole mesh, while colours are checked
        // vertex by vertex.
        const bool specular = e.Specular.Count() >= n;
        for (int v = 0; v < ids; ++v) {
            const uint32_t id = mesh.vertexIds[v] & kVertexIdMask;
            if (v < e.Colors.Count()) table.Add(id, LayerValue{e.Key, e.Colors[v]});
            // The key offset keeps a layer's specular entry apart from its colour entry under the
            // same vertex id.
            if (specular) table.Add(id, LayerValue{e.Key + 0x10001, e.Specular[v]});
        }
    }
}

VolumeSurfaceSnapshot::VolumeSurfaceSnapshot(VolumeObject& volume) {
    VolumeObject::CellTable::Iterator it;
    volume.cells.Begin(it);
    while (VoxelCell** slot = volume.cells.NextValue(it)) {
        const CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
        if (!mesh) continue;
        // Local indices become global by adding the vertices of the cells before: after a cell
        // with 100 vertices, index 5 becomes 105.
        const uint32_t base = uint32_t(vertexCount);
        const int n = mesh->vertices.Count();
        const bool withIds = mesh->vertexIds.Count() > 0;
        const int idCount = mesh->vertexIds.Count();
        RegisterCellMeshLayers(colours, *mesh);
        const int corners = mesh->indices.Count() / 3 * 3;
        for (int t = 0; t < corners; t += 3) {
            const int c[3] = {mesh->indices[t], mesh->indices[t + 1], mesh->indices[t + 2]};
            const int limit = withIds && idCount < n ? idCount : n;
            // A triangle with one bad corner is dropped whole, so the corner lists stay in groups
            // of three.
            if (c[0] >= limit || c[1] >= limit || c[2] >= limit) continue;
            for (int k = 0; k < 3; ++k) {
                if (withIds) idCorners.Add(mesh->vertexIds[c[k]] & kVertexIdMask);
                indexCorners.Add(base + uint32_t(c[k]));
            }
        }
        // Vertices that no triangle uses are appended too; leaving them out would shift the
        // indices computed from base.
        for (int i = 0; i < n; ++i) vertices.Add(mesh->vertices[i]);
        vertexCount += n;
    }
}

}  // namespace voxel
