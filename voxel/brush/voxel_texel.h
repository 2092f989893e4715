#pragma once
// A cell-mesh vertex seen by the pens' per-point paint functions: the texel
// records a pen reads and writes, with the vertex's extras, wired together
// once for a pass over many vertices.

#include <cstdint>

#include "paint/strokes/surface_ops.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/volume_layers.h"

namespace voxel {

struct VoxelTexel {
    scene::GridTexel freeze{};
    scene::TileLayerTexel current{}, start{};
    VoxelPaintVertex extras{};
    paint::TexelTarget t;

    explicit VoxelTexel(scene::OneLayerInfo* layer);
    VoxelTexel(const VoxelTexel&) = delete;
    VoxelTexel& operator=(const VoxelTexel&) = delete;

    // Vertex j of the mesh: its position, lattice point, freeze and per-stroke
    // record (the mesh's auxiliary list must hold it).
    void LoadVertex(CellMesh& mesh, int j, VolumeObject* volume);
    // The texel's colour and specular byte now, and before the edit: the
    // layer's entry of the pre-edit copy (the grey base for layer 0 without
    // one) and the shown result's; either entry may be null.
    void LoadColours(uint32_t colour, uint32_t specular, const CellMeshLayer* previous, const CellMeshLayer* shown,
                     int j, int32_t layer);
};

// The entry of the layer with this key in a mesh, or null.
const CellMeshLayer* LayerEntryOf(const CellMesh* mesh, int32_t key);

}  // namespace voxel
