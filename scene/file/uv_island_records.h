#pragma once
// The records a UV island rests on: the rasteriser base of an island and the
// record of one island triangle, as the island builders make them.

#include <cstdint>

#include "scene/mesh/raster_op.h"

namespace scene {

// The rasteriser base of a UV island: it owns no storage; the island that
// derives from it releases its own lists and buffers before this part is
// torn down.
class TextureRasterisator : public Rasterizator {
public:
    TextureRasterisator() = default;
    ~TextureRasterisator() override = default;
};

// One sub-entry of an island triangle: words no island operation reads.
struct ClusterTriangleEntry {
    int32_t Words[9];
    int32_t Link = -1;
    int32_t Slots[4][4];
    ClusterTriangleEntry() {}  // Words and Slots are left as they are
};

// One triangle of a UV island, appended to its island by copy.
struct ClusterTriangle {
    int32_t Corner[3] = {0, 0, 0};   // into the island's vertex list
    int32_t Spare[3] = {-1, -1, -1};
    int32_t Island = -1;             // the island's place in its builder's list, or -1
    ClusterTriangleEntry Entries[3];
    int32_t SourceFace;              // the mesh face the triangle was cut from; set by the builder
    ClusterTriangle() {}
};
static_assert(sizeof(ClusterTriangleEntry) == 104);

}  // namespace scene
