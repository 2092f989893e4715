#pragma once
// Floating-point scanline conversion of triangles: the base of the raster
// operations that do per-pixel or per-texel work on the processor. A subclass
// overrides OnPixel, which the converter calls once for every covered pixel
// with the interpolated z and the barycentric weights of the second and third
// vertex. The converter writes nowhere itself: keeping inside a buffer is the
// subclass's duty. No global state, so distinct objects may run on distinct
// threads.

#include "comms/core/math.h"

namespace scene {

class RasterOp {
public:
    RasterOp() = default;

    // Visits only the three corner pixels.
    bool pointMode = false;
    // Keeps the conversion inside clipRect (x, y, width, height in pixels);
    // the bottom row y = trunc(y + height) is included, the right column
    // x = trunc(x + width) is not.
    bool clip = false;
    float clipRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    virtual void OnPixel(int x, int y, float z, float b1, float b2);

    // Rows in increasing y, within a row increasing x. Nothing happens when a
    // vertex is not finite or lies outside [-100000, 100000] on an axis, or
    // when the triangle spans more than 16000 rows.
    void RasterizeTriangle(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2);

protected:
    // Subclasses are destroyed through their own type.
    ~RasterOp() = default;
};

}  // namespace scene
