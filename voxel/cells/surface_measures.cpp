// Triangle counts of a volume's cell meshes.
#include <cmath>

#include "voxel/cells/cell_mesh.h"
#include "voxel/cells/surface_measures.h"
#include "voxel/core/volume.h"

namespace voxel {

// Sizes a volume's surface by one walk over its cells, which gathers a triangle count, an area sum
// and flags for what the cells hold; a second, independent walk just counts triangles.
int32_t VolumeObject::SurfacePolycountEstimate() const {
    bool voxelData = false, meshes = false, topologyChanged = false;
    double sum = 0;
    int64_t triangles = 0;
    CellTable::Iterator it;
    cells.Begin(it);
    while (VoxelCell* const* slot = cells.NextValue(it)) {
        const VoxelCell* cell = *slot;
        if (!cell) continue;
        if (cell->samples || cell->uniform != 0) voxelData = true;
        const CellMesh* mesh = cell->mesh;
        if (!mesh || mesh->indices.Count() < 3) continue;
        meshes = true;
        const int n = mesh->vertices.Count();
        if (mesh->baseVertices.Count() != 0 && mesh->baseVertices.Count() != n) topologyChanged = true;
        for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
            const int ia = mesh->indices[t], ib = mesh->indices[t + 1], ic = mesh->indices[t + 2];
            ++triangles;
            // A corner past the vertex array cannot be read, so such a triangle is counted but
            // adds no area.
            if (ia >= n || ib >= n || ic >= n) continue;
            const float* a = mesh->vertices[ia].position;
            const float* b = mesh->vertices[ib].position;
            const float* c = mesh->vertices[ic].position;
            const comms::cVec3 k = comms::cVec3::Cross(comms::cVec3(b[0] - a[0], b[1] - a[1], b[2] - a[2]),
                                                       comms::cVec3(c[0] - a[0], c[1] - a[1], c[2] - a[2]));
            sum += std::fabs(k.x) + std::fabs(k.y) + std::fabs(k.z);
        }
    }
    // Cells with meshes but no voxel data are sized by half their triangles, so 1000 triangles
    // give 500.
    if (meshes && !voxelData) return int32_t(triangles / 2);
    // Each cross product is twice a triangle's area vector, hence the half: an axis-aligned
    // triangle with legs 2 and 2 adds 4 and counts as 2.
    if (topologyChanged) return int32_t(sum / 2);
    return 0;
}

int32_t VolumeObject::TriangleCount() const {
    int64_t total = 0;
    CellTable::Iterator it;
    cells.Begin(it);
    while (VoxelCell* const* slot = cells.NextValue(it))
        if (*slot && (*slot)->mesh) total += (*slot)->mesh->indices.Count() / 3;
    return int32_t(total);
}

}  // namespace voxel
