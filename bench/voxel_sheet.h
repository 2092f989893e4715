#pragma once
// A volume whose cells carry a wavy sheet of cell-mesh triangles at y ~ 4
// over cells (x, 0, z): 9 x 9 vertices and 128 triangles per cell, with the
// octree over them. 128 x 128 cells make 2.1M triangles.

#include <cmath>

#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"

namespace voxel_bench {

inline voxel::VolumeObject* BuildSheetVolume(int cellsPerSide) {
    using namespace voxel;
    auto* v = new VolumeObject();
    for (int cx = 0; cx < cellsPerSide; ++cx)
        for (int cz = 0; cz < cellsPerSide; ++cz) {
            VoxelCell* cell = v->GetCell(cx, 0, cz, true);
            cell->EnsureMesh();
            CellMesh& m = *cell->mesh;
            VolumeBox box = VolumeBox::Empty();
            for (int j = 0; j < 9; ++j)
                for (int i = 0; i < 9; ++i) {
                    const float x = float(cx * 8 + i), z = float(cz * 8 + j);
                    const float y = 4 + 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.2f);
                    CellVertex vx{{x, y, z}, {0, -1, 0}, kNoLatticeEdge, 0};
                    m.vertices.Add(vx);
                    box.Grow(vx.position);
                }
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const uint16_t a = uint16_t(j * 9 + i), b = uint16_t(a + 1), c = uint16_t(a + 10),
                                   d = uint16_t(a + 9);
                    for (uint16_t k : {a, c, b, a, d, c}) m.indices.Add(k);
                }
            v->octree.SetNode(0, cx, 0, cz, box);
        }
    v->octree.Update(*v);
    return v;
}

}  // namespace voxel_bench
