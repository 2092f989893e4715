#pragma once
// Counts how often the texels of a fixed 512 x 512 grid are covered by
// triangles rasterised in texture space; overlaps is the number of coverings
// beyond the first of each texel (a texel covered k times adds k - 1).

#include <cstdint>

#include "scene/raster_op.h"

namespace scene {

class RastUvIntrs : public RasterOp {
public:
    RastUvIntrs();
    ~RastUvIntrs();
    RastUvIntrs(const RastUvIntrs&) = delete;
    RastUvIntrs& operator=(const RastUvIntrs&) = delete;

    // x and y wrap into the grid; the 8-bit counter wraps from 255 to 0.
    void OnPixel(int x, int y, float z, float b1, float b2) override;

    uint8_t* counters = nullptr;  // width x height, row by row; owned
    int width = 512;
    int height = 512;
    int overlaps = 0;
};

}  // namespace scene
