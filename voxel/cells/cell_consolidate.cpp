// The consolidation of a set that holds every cell of a volume: triangles
// that name no vertex go, the vertex lists keep only the vertices the
// triangles use, and cells left with nothing are freed. The triangles stay
// in the cells the rebuild chose for them (by their scaled centroids), so a
// second run over the result changes nothing and the repair passes of the
// cell rebuild settle.
#include <vector>

#include "ClassEngine/unihash.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// Triangles with a corner past the vertex list (and a partial last one) go.
bool DropUnreadableTriangles(CellMesh& m) {
    const int n = m.vertices.Count();
    const int count = m.indices.Count();
    int size = 0;
    for (int t = 0; t + 2 < count; t += 3) {
        if (m.indices[t] >= n || m.indices[t + 1] >= n || m.indices[t + 2] >= n) continue;
        for (int k = 0; k < 3; ++k) m.indices[size++] = m.indices[t + k];
    }
    if (size == count) return false;
    m.indices.RemoveRange(size, count - size);
    return true;
}

// One mark per vertex that a triangle uses.
std::vector<uint8_t> UsedVertices(const CellMesh& m) {
    std::vector<uint8_t> used(size_t(m.vertices.Count()), 0);
    for (int c = 0; c < m.indices.Count(); ++c) used[m.indices[c]] = 1;
    return used;
}

}  // namespace

void CellTriSet::ConsolidateCells() {
    VolumeObject* v = volume;
    if (!v) return;
    std::vector<CellKey> keys;
    keys.reserve(size_t(cells.Count()));
    for (int i = 0; i < cells.Count(); ++i) keys.push_back({cells[i].x, cells[i].y, cells[i].z});

    bool removed = false;
    cells.NValues = 0;
    UniHash<UniKey3, UniNoValue> listed(1021);
    for (const CellKey& k : keys) {
        VoxelCell* cell = v->FindCell(k.x, k.y, k.z);
        if (!cell) continue;
        if (cell->mesh) {
            CellMesh& m = *cell->mesh;
            bool changed = DropUnreadableTriangles(m);
            if (m.indices.Count() == 0) {
                cell->FreeMesh();
                changed = true;
            } else if (RemoveUnusedVertices(m, UsedVertices(m))) {
                for (int l = 0; l < m.layers.Count(); ++l) CellMeshLayer::FitToVertexCount(m, m.layers[l]);
                cell->UpdateMeshBounds(m.vertices);
                changed = true;
            }
            if (changed) v->MarkCellChanged(k.x, k.y, k.z, true, false);
        }
        // A cell that holds nothing goes, unless its backup copy still
        // carries the edit's undo state.
        if (!cell->mesh && !cell->samples && cell->uniform == 0 && !cell->backup) {
            v->RemoveCell(k.x, k.y, k.z);
            removed = true;
            continue;
        }
        if (listed.Get(KeyOf(k.x, k.y, k.z))) continue;
        listed.Add(KeyOf(k.x, k.y, k.z), UniNoValue());
        cells.Add(CellSetEntry{cell, k.x, k.y, k.z});
    }
    if (removed) {
        v->octree.ClearOctreeLevels();
        v->octreeRebuild = 1;
    }
}

}  // namespace voxel
