#pragma once
// Two raster operations in texture space on behalf of the paint model:
//
// - RastUvIntrs counts how often the texels of a fixed 512 x 512 grid are
//   covered by UV triangles; overlaps is the number of coverings beyond the
//   first of each texel (a texel covered k times adds k - 1).
// - WorldRender keeps, for every texel of a texture-sized grid, the
//   object-space position of the surface that covers it, and samples the grid
//   bilinearly with wrap-around (the morph import reads imported surface
//   positions at the micro-vertices' texture coordinates).

#include <cstdint>

#include "comms/core/math.h"
#include "scene/mesh/raster_op.h"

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

class WorldRender : public RasterOp {
public:
    WorldRender() = default;
    ~WorldRender();
    WorldRender(const WorldRender&) = delete;
    WorldRender& operator=(const WorldRender&) = delete;

    // The arrays are replaced only when the size changes; then every element
    // gets the empty marker (EmptyMarker()). Sizes outside 1..16384 are
    // refused with a log line and leave the grid freed.
    void Resize(int width, int height);
    // Stores corner0 + (corner1 - corner0) b1 + (corner2 - corner0) b2 at
    // (x, y) inside the grid; other pixels are ignored.
    void OnPixel(int x, int y, float z, float b1, float b2) override;
    // Bilinear in both directions with wrap-around (u = 1 reads column 0).
    // Empty texels are not skipped: callers test the result's length. A
    // position too far out to wrap gives the empty marker.
    comms::cVec3 Sample(float u, float v) const;
    void Free();
    // DisplayScale x 1e18 of the scene being processed.
    static float EmptyMarker();

    int width = 0;
    int height = 0;
    float* xs = nullptr;  // width x height, row by row; owned
    float* ys = nullptr;
    float* zs = nullptr;
    // Object-space positions at the corners of the triangle being
    // rasterised; set before each RasterizeTriangle.
    comms::cVec3 corner0{0, 0, 0}, corner1{0, 0, 0}, corner2{0, 0, 0};
};

}  // namespace scene
