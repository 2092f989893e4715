// Splitting of dense surface cells: a cell mesh grown past 600 vertices gives
// its triangles to the eight finer cells of its octants, each with a compact
// copy of the vertices it uses. Finer cells share the cell table; their
// level is kept in the high bits of the cell's y coordinate.
#include <cstdlib>
#include <memory>
#include <vector>

#include "comms/core/log.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

constexpr int kDenseCellVertices = 600;
constexpr int64_t kLevelLimit = 0x40000000;
constexpr int64_t kBaseLevel = 0x100000;

// The refined y of a cell: the local part and the level part both doubled
// (the base level counting as 0x100000); false when it leaves the int range.
bool RefinedY(int32_t y, int32_t& out) {
    const int64_t ay = std::llabs(int64_t(y));
    int64_t level = ay & 0xfff00000LL;
    const int64_t local = ay & 0x000fffffLL;
    if (level == 0) level = kBaseLevel;
    const int64_t r = 2 * local + 2 * level;
    if (r + 1 > INT32_MAX) return false;
    out = int32_t(y < 0 ? -r : r);
    return true;
}

// One octant's new mesh, gathered before the child's mesh is replaced.
struct OctantMesh {
    CellMesh mesh;
    std::vector<int32_t> remap;  // old vertex -> new, -1 while not copied
};

void CopyVertexInto(OctantMesh& o, const CellMesh& src, int i) {
    o.remap[size_t(i)] = o.mesh.vertices.Add(src.vertices[i]);
    if (src.vertexIds.Count() > 0)
        o.mesh.vertexIds.Add((i < src.vertexIds.Count() ? src.vertexIds[i] : 0u) & kVertexIdMask);
    if (src.layers.Count() == 0) return;
    if (o.mesh.layers.Count() == 0)
        for (int l = 0; l < src.layers.Count(); ++l) {
            CellMeshLayer e{};
            e.Key = src.layers[l].Key;
            o.mesh.layers.AddValues(e, 1);
        }
    for (int l = 0; l < src.layers.Count(); ++l) {
        const CellMeshLayer& s = src.layers[l];
        CellMeshLayer& d = o.mesh.layers[l];
        if (i < s.Colors.Count()) d.Colors.Add(s.Colors[i]);
        if (i < s.Specular.Count()) d.Specular.Add(s.Specular[i]);
        if (i < s.Emissive.Count()) d.Emissive.Add(s.Emissive[i]);
    }
}

// Bit 31 on both ends of every edge that one triangle of the mesh uses.
void MarkOpenEdges(CellMesh& mesh) {
    UniHash<UniKey2, int32_t> uses(uint32_t(mesh.indices.Count()) + 32);
    const int corners = mesh.indices.Count() / 3 * 3;
    const uint16_t* t = mesh.indices.Data();
    for (int c = 0; c < corners; c += 3)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = t[c + k], b = t[c + (k + 1) % 3];
            const UniKey2 key(a < b ? a : b, a < b ? b : a);
            if (int32_t* n = uses.Get(key)) {
                ++*n;
            } else {
                uses.Add(key, 1);
            }
        }
    UniHash<UniKey2, int32_t>::Iterator it;
    uses.Begin(it);
    while (auto* node = uses.NextNode(it)) {
        if (node->value != 1) continue;
        for (uint32_t v : {node->key.k1, node->key.k2})
            if (v < uint32_t(mesh.vertexIds.Count())) mesh.vertexIds[int(v)] |= kLatticeEdgeIdBit;
    }
}

void SplitCell(VolumeObject& volume, VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
    CellMesh& src = *cell->mesh;
    const int n = src.vertices.Count();
    int32_t ry;
    if (!RefinedY(y, ry)) return;
    const int32_t rx = WrapAdd(x, x), rz = WrapAdd(z, z);

    VolumeBox box = VolumeBox::Empty();
    for (int i = 0; i < n; ++i) box.Grow(src.vertices[i].position);
    float centre[3];
    for (int k = 0; k < 3; ++k) centre[k] = (box.min[k] + box.max[k]) * 0.5f;

    CellKey keys[8];
    VoxelCell* children[8];
    for (int c = 0; c < 8; ++c) {
        keys[c] = {WrapAdd(rx, 1 - (c & 1)), WrapAdd(ry, 1 - ((c >> 1) & 1)), WrapAdd(rz, 1 - ((c >> 2) & 1))};
        children[c] = volume.GetCell(keys[c].x, keys[c].y, keys[c].z, true, true);
        volume.MarkCellChanged(keys[c].x, keys[c].y, keys[c].z, true, false);
    }

    std::unique_ptr<OctantMesh> octants[8];
    for (auto& o : octants) {
        o = std::make_unique<OctantMesh>();
        o->remap.assign(size_t(n), -1);
    }
    const float third = 1.0f / 3.0f;
    const int corners = src.indices.Count() / 3 * 3;
    for (int t = 0; t < corners; t += 3) {
        const int c3[3] = {src.indices[t], src.indices[t + 1], src.indices[t + 2]};
        if (c3[0] >= n || c3[1] >= n || c3[2] >= n) continue;
        int octant = 0;
        for (int k = 0; k < 3; ++k) {
            const float g = (src.vertices[c3[0]].position[k] + src.vertices[c3[1]].position[k] +
                             src.vertices[c3[2]].position[k]) *
                            third;
            if (g >= centre[k]) octant |= 1 << k;
        }
        OctantMesh& o = *octants[octant];
        for (int i : c3) {
            if (o.remap[size_t(i)] < 0) CopyVertexInto(o, src, i);
            o.mesh.indices.Add(uint16_t(o.remap[size_t(i)]));
        }
    }

    for (int c = 0; c < 8; ++c) {
        CellMesh& built = octants[c]->mesh;
        VoxelCell* child = children[c];
        if (built.vertices.Count() == 0 || !child) continue;
        child->FreeMesh();
        child->EnsureMesh();
        CellMesh& m = *child->mesh;
        built.vertices.CopyTo(m.vertices);
        // The second vertex array is the stroke-start copy; the snapshot
        // arrays stay empty, or the undo step would keep the new vertices as
        // the child's state before the edit.
        built.vertices.CopyTo(m.baseVertices);
        built.indices.CopyTo(m.indices);
        built.vertexIds.CopyTo(m.vertexIds);
        for (int l = 0; l < built.layers.Count(); ++l) {
            CellMeshLayer e{};
            e.Key = built.layers[l].Key;
            const int at = m.layers.AddValues(e, 1);
            built.layers[l].Colors.CopyTo(m.layers[at].Colors);
            built.layers[l].Specular.CopyTo(m.layers[at].Specular);
            built.layers[l].Emissive.CopyTo(m.layers[at].Emissive);
        }
        if (m.vertexIds.Count() > 0) MarkOpenEdges(m);
    }
    // The parent keeps its vertices but no triangles.
    src.indices.Free();
}

}  // namespace

namespace {

bool IsDense(const CellSetEntry& e) {
    const VoxelCell* cell = e.cell;
    if (!cell || !cell->mesh || cell->mesh->indices.Count() < 3) return false;
    if (cell->mesh->vertices.Count() <= kDenseCellVertices) return false;
    return std::llabs(int64_t(e.y)) <= kLevelLimit;
}

}  // namespace

int CellTriSet::SplitDenseCells() {
    if (!volume) return 0;
    for (int i = 0; i < cells.Count(); ++i) {
        const CellSetEntry e = cells[i];
        if (IsDense(e)) SplitCell(*volume, e.cell, e.x, e.y, e.z);
    }
    return volume->RefreshSurface();
}

void VolumeObject::SplitDenseSurfaceCells() {
    CellTriSet set;
    set.volume = this;
    if (backedUpCells.Count() >= kBackupListLimit) {
        CellTable::Iterator it;
        cells.Begin(it);
        while (auto* node = cells.NextNode(it))
            if (node->value && node->value->backup)
                set.AddCell(this, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), node->value);
    } else {
        for (int i = 0; i < backedUpCells.Count(); ++i) {
            const CellKey k = backedUpCells[i];
            if (VoxelCell* cell = FindCell(k.x, k.y, k.z)) set.AddCell(this, k.x, k.y, k.z, cell);
        }
    }
    // After most edits no cell is dense: nothing is split, and the surface
    // is left to the frame's own refresh rather than refreshed from here.
    bool any = false;
    for (int i = 0; i < set.Count() && !any; ++i) any = IsDense(set.cells[i]);
    if (any) set.SplitDenseCells();
    set.Free();
}

}  // namespace voxel
