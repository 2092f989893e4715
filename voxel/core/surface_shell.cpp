// The shell of an open surface: every vertex doubled along its normal, the
// copies facing the other way, the open border closed by strips. Copies of a
// vertex in neighbouring cells stay one vertex through the volume-wide ids.
#include <cmath>

#include "comms/core/log.h"
#include "comms/core/math.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Local indices are 16-bit: a mesh may hold at most this many vertices.
constexpr int kMaxCellMeshVertices = 65536;

inline comms::cVec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

// Ids in use sized into a bucket count: that number plus 10, 32 for none.
uint32_t BucketsForIds(const IdPool& pool) {
    // With lastIssued 500 and 20 freed ids, 480 are in use and the tables get 490 buckets. The
    // subtraction is done in 64 bits so that it can go below zero without wrapping.
    const int64_t inUse = int64_t(pool.lastIssued) - pool.freeIds.Count();
    return inUse > 0 ? uint32_t(inUse + 10) : 32u;
}

// The triangle's corners name vertices (and ids) of the mesh.
bool ValidTriangle(const CellMesh& mesh, const uint16_t* t) {
    // The shorter of the two lists sets the limit, because the caller reads an id for each corner.
    const int n = mesh.vertices.Count() < mesh.vertexIds.Count() ? mesh.vertices.Count() : mesh.vertexIds.Count();
    return t[0] < n && t[1] < n && t[2] < n;
}

}  // namespace

int ShowProxyWarning() { return ui::ShowModalDialog(" ", "ProxyWarning", ui::DialogButtonsOk, 0); }

// Works in two passes over the cells. The first gathers the directed edges of the whole volume
// while the meshes are still single; the second doubles them. They cannot be merged, since the
// opposite side of an edge may belong to a cell visited later. A negative thickness puts the
// copies on the other side of the surface.
void VolumeObject::MakeShell(float thickness) {
    if (proxy) {
        ShowProxyWarning();
        return;
    }
    if (!surfaceMode || !std::isfinite(thickness)) return;
    // Must precede the bucket count and the edge table, which both depend on issued ids.
    AssignVertexIds();
    const uint32_t buckets = BucketsForIds(vertexIdPool);
    UniHash<UniKey2, uint8_t> edges(buckets);  // directed (id a, id b), repeats allowed
    UniHash<uint32_t, uint32_t> idMap(buckets);

    CellTable::Iterator it;
    cells.Begin(it);
    while (auto* node = cells.NextNode(it)) {
        VoxelCell* cell = GetCell(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), false, true);
        if (!cell || !cell->mesh) continue;
        const CellMesh& mesh = *cell->mesh;
        const int corners = mesh.indices.Count() / 3 * 3;
        for (int t = 0; t < corners; t += 3) {
            const uint16_t* tri = mesh.indices.Data() + t;
            if (!ValidTriangle(mesh, tri)) continue;
            // Edges are keyed by volume-wide ids, as local indices mean nothing in another cell.
            // Ids 5, 6, 7 add (5, 6), (6, 7) and (7, 5); a consistently wound neighbour across the
            // first edge adds (6, 5).
            for (int k = 0; k < 3; ++k)
                edges.Add(UniKey2(mesh.vertexIds[tri[k]] & kVertexIdMask,
                                  mesh.vertexIds[tri[(k + 1) % 3]] & kVertexIdMask),
                          1);
        }
    }

    cells.Begin(it);
    while (auto* node = cells.NextNode(it)) {
        VoxelCell* cell = node->value;
        if (!cell || !cell->mesh) continue;
        CellMesh& mesh = *cell->mesh;
        const int h = mesh.vertices.Count();
        const int corners = mesh.indices.Count() / 3 * 3;
        if (h == 0) continue;
        const int32_t x = int32_t(node->key.k1), y = int32_t(node->key.k2), z = int32_t(node->key.k3);
        // 32768 vertices still fit, with 65535 as the highest index; 32769 do not. A skipped cell
        // keeps its edges in the table, so its neighbours build no strip against it.
        if (2 * h > kMaxCellMeshVertices) {
            comms::LogMessage("Shell: cell (%d, %d, %d) has %d vertices, too many to double; left single\n", x, y,
                              z, h);
            continue;
        }
        if (mesh.vertexIds.Count() < h) {
            comms::LogMessage("Shell: cell (%d, %d, %d) has %d vertex ids for %d vertices; left single\n", x, y, z,
                              mesh.vertexIds.Count(), h);
            continue;
        }
        // Surplus ids must go first, so that the id appended for copy j lands at h + j, beside its
        // vertex. The layers are fitted for the same reason.
        mesh.vertexIds.Truncate(h);
        for (int l = 0; l < mesh.layers.Count(); ++l) CellMeshLayer::FitToVertexCount(mesh, mesh.layers[l]);
        mesh.vertices.Reserve(2 * h);
        mesh.vertexIds.Reserve(2 * h);
        for (int j = 0; j < h; ++j) {
            const uint32_t id = mesh.vertexIds[j] & kVertexIdMask;
            // The map outlives the single cell: the first cell to meet an id takes a new one for
            // its copy, and later cells reuse it.
            uint32_t mapped;
            if (const uint32_t* found = idMap.Get(id)) {
                mapped = *found;
            } else {
                mapped = uint32_t(vertexIdPool.Take());
                idMap.Add(id, mapped);
            }
            mesh.vertexIds.Add(mapped | kLatticeEdgeIdBit);
            CellVertex copy = mesh.vertices[j];
            comms::cVec3 offset = Vec(copy.normal);
            // Normalised before scaling, so the copy's distance depends on thickness and not on
            // the stored normal's length.
            offset.Normalize();
            offset *= thickness;
            for (int k = 0; k < 3; ++k) {
                copy.position[k] += offset[k];
                copy.normal[k] = -copy.normal[k];
            }
            mesh.vertices.Add(copy);
        }
        for (int l = 0; l < mesh.layers.Count(); ++l) {
            CellMeshLayer& e = mesh.layers[l];
            e.Colors.AddMany(e.Colors.Data(), e.Colors.Count());
            // Specular and Emissive may be absent; they are doubled only when they hold one value
            // per original vertex.
            if (e.Specular.Count() == h) e.Specular.AddMany(e.Specular.Data(), h);
            if (e.Emissive.Count() == h) e.Emissive.AddMany(e.Emissive.Data(), h);
        }
        const uint16_t hh = uint16_t(h);
        for (int t = 0; t < corners; t += 3) {
            // The list grows behind the triangles being read.
            const uint16_t tri[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
            if (tri[0] >= h || tri[1] >= h || tri[2] >= h) continue;
            for (int k = 0; k < 3; ++k) {
                const uint16_t a = tri[k], b = tri[(k + 1) % 3];
                const UniKey2 reverse(mesh.vertexIds[b] & kVertexIdMask, mesh.vertexIds[a] & kVertexIdMask);
                // A reversed twin means that another triangle continues the surface here, so only
                // open edges get a strip.
                if (edges.Get(reverse)) continue;
                // For a = 0, b = 1 and h = 100 this gives (1, 0, 101) and (101, 0, 100). The strip
                // runs b to a against the triangle's a to b, and 100 to 101 against the back's 101
                // to 100, which keeps the winding consistent.
                const uint16_t strip[6] = {b, a, uint16_t(hh + b), uint16_t(hh + b), a, uint16_t(hh + a)};
                mesh.indices.AddMany(strip, 6);
            }
            // The reversed corner order turns the copy to face the other way, in step with its
            // negated normals.
            const uint16_t back[3] = {uint16_t(hh + tri[2]), uint16_t(hh + tri[1]), uint16_t(hh + tri[0])};
            mesh.indices.AddMany(back, 3);
        }
        MarkCellChanged(x, y, z, true, false);
    }
}

}  // namespace voxel
