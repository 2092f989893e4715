#pragma once
// A surface-mode volume holding a polygonised ball of radius r lattice units
// around the origin: samples filled with a 4-unit density ramp, every cell
// polygonised, the octree over the meshes and the vertices numbered. About
// 20,000 triangles at r = 23.

#include <algorithm>
#include <cmath>

#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"

namespace voxel_bench {

// Cell (cx, cy, cz) of the volume made and filled with the samples of a ball
// of radius r around the origin (a 4-unit density ramp at its surface).
inline void FillBallCell(voxel::VolumeObject& v, int cx, int cy, int cz, float r) {
    using namespace voxel;
    VoxelCell* c = v.GetCell(cx, cy, cz, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i) {
                const float x = float(cx * 8 + i), y = float(cy * 8 + j), z = float(cz * 8 + k);
                const float d = r - std::sqrt(x * x + y * y + z * z);
                c->samples[i + 9 * (j + 9 * k)] = uint16_t(std::clamp(d / 4 + 0.5f, 0.0f, 1.0f) * 65535);
            }
    c->CompactIfUniform(false, false);
}

inline voxel::VolumeObject* BuildBallVolume(float r) {
    using namespace voxel;
    auto* v = new VolumeObject();
    v->surfaceMode = 1;
    const int reach = int(std::ceil((r + 3) / 8));
    for (int cz = -reach; cz < reach; ++cz)
        for (int cy = -reach; cy < reach; ++cy)
            for (int cx = -reach; cx < reach; ++cx) FillBallCell(*v, cx, cy, cz, r);
    for (int cz = -reach; cz < reach; ++cz)
        for (int cy = -reach; cy < reach; ++cy)
            for (int cx = -reach; cx < reach; ++cx) v->PolygoniseCell(cx, cy, cz);
    // The octree over every meshed cell's bounds.
    v->octreeRebuild = 1;
    v->octree.Update(*v);
    v->AssignVertexIds();
    return v;
}

}  // namespace voxel_bench
