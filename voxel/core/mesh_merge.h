#pragma once
// The second stage of writing a polygon mesh into a volume: the crossings
// that the three-axis rasterisation found per lattice column become the
// samples of one target cell, combined with the samples already there.

#include <cstdint>

#include "voxel/core/mesh_raster.h"

namespace voxel {

class VolumeObject;
struct VoxelCell;

// While set, a sample takes the smallest of its three axis values, less 1
// (the crossing builder's single-layer mode).
extern uint8_t SingleLayerCrossings;

struct MeshMergeTarget {
    // Resolved crossings per column: along z keyed (x, y), along x keyed
    // (z, y), along y keyed (x, z), in world lattice coordinates. Only read.
    const DepthColumnTable* alongZ = nullptr;
    const DepthColumnTable* alongX = nullptr;
    const DepthColumnTable* alongY = nullptr;
    VolumeObject* volume = nullptr;
    int32_t mode = 0;    // 0 add, 1 subtract, 2 intersect, 3 double add
    float scale = 1.0f;  // a distance of 2 scale lattice units reaches the end of the range

    // Merges the mesh into the volume's existing cell (cx, cy, cz); true when
    // a sample changed. A cell with mark 0x80 is protected and never
    // changed; next to protected cells (mode 0) the old samples are kept
    // towards the shared side. Safe on several workers, one cell each.
    bool MergeCell(VoxelCell* cell, int32_t cx, int32_t cy, int32_t cz) const;
};

}  // namespace voxel
