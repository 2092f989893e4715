#pragma once
// ExtractedMesh: the indexed triangle mesh that volume surfaces are extracted
// into (cell meshes welded into one mesh). The extraction fills it; the
// half-edge meshes, exports and booleans read it.
//
// The cell-mesh extraction (AppendCellMesh) also writes a colour per vertex
// and the paint-layer weights of the vertices when asked to.

#include <cstdint>
#include <memory>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/list.h"
#include "comms/core/math.h"

namespace voxel {

// Corner entries written by the cell polygonisation carry flags above the
// vertex index: the triangle side from this corner to the next lies in a
// cube face across x, y or z.
constexpr int32_t kCornerIndexMask = 0x0FFFFFFF;
constexpr int32_t kCornerSideX = 0x10000000;
constexpr int32_t kCornerSideY = 0x20000000;
constexpr int32_t kCornerSideZ = 0x40000000;

// Weld key of a world lattice edge: (x, y) in one word and (z, axis) in the
// other, 16 bits each.
inline UniKey2 LatticeEdgeKey(int32_t x, int32_t y, int32_t z, int32_t axis) {
    return UniKey2((uint32_t(x) & 0xFFFFu) | uint32_t(y) << 16, (uint32_t(z) & 0xFFFFu) | uint32_t(axis) << 16);
}

// One paint-layer weight of an extracted vertex.
struct ExtractedLayerWeight {
    int32_t vertex;  // output vertex index plus the mesh's index base
    int32_t layer;   // output layer index
    int32_t one;     // always 1
    float weight;
    float zero[3];
};
static_assert(sizeof(ExtractedLayerWeight) == 28);

struct ExtractedMesh {
    // Colours (and layer weights) are written along with the positions.
    uint8_t withColours = 0;
    // Added to the vertex indices of the weight records.
    int32_t indexBase = 0;
    comms::cList<int32_t> indices;         // three corner entries per triangle
    comms::cList<comms::cVec3> positions;  // one per vertex
    comms::cList<uint32_t> colours;        // one packed colour per vertex when withColours
    comms::cList<ExtractedLayerWeight> layerWeights;
    // Paint layer key -> output layer index; -1 a layer not exported, -(i + 2)
    // a layer exported as i whose weight comes from its colour. Layers are
    // weighted only while the map is present.
    std::unique_ptr<UniHash<uint32_t, int32_t>> layerMap;
    // Weld key -> index of the vertex already appended for it; made on
    // first use.
    std::unique_ptr<UniHash<UniKey2, int32_t>> weldTable;
    // Bit t set: triangle t is hidden (left out of a polygon mesh copy).
    BitArray hiddenTriangles;

    UniHash<UniKey2, int32_t>& WeldTable() {
        if (!weldTable) weldTable = std::make_unique<UniHash<UniKey2, int32_t>>(3517);
        return *weldTable;
    }
};

}  // namespace voxel
