#pragma once
// The triangle converters of the raster operations that do per-pixel or
// per-texel work on the processor. Each base owns a scan converter and one
// virtual per-pixel operation that a subclass overrides:
//
// - RasterOp: floating-point scanlines; each covered pixel gets the
//   interpolated z and the barycentric weights of the second and third vertex.
// - RasterOpGeo: fixed-point edge functions with an exact fill rule and a
//   clamped depth plane (depth buffers of the boolean engine and the volume
//   rasteriser).
// - Rasterizator: texture-space island masks, scanned by rows and again by
//   columns, spans widened by a dilation, span ends flagged.
//
// The converters write nowhere themselves: keeping inside a buffer is the
// subclass's duty. No global state, so distinct objects may run on distinct
// threads; one object serves one thread at a time.

#include <cmath>
#include <cstdint>

#include "comms/core/math.h"

namespace scene {

// The integer cell of a coordinate: x - 0.49999999999 taken in single
// precision, rounded to the nearest integer with ties to even (so it differs
// from floor(x) by at most one). Callers keep |x| well inside the int range.
inline int CellOf(float x) { return int(std::nearbyint(float(double(x) - 0.49999999999))); }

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

    // A triangle in world space through the current view (paint's
    // WorldToScreen). Nothing when a corner lies behind the camera or the
    // projected triangle lies wholly beside clipRect (whatever the clip flag
    // says). A projected triangle whose longest edge exceeds 32 pixels is cut
    // into n x n pieces in world space, n = trunc(L / 32 + 1), so that depth
    // follows the perspective; the weights then refer to the piece.
    void RasterizeWorldTriangle(comms::cVec3 p0, comms::cVec3 p1, comms::cVec3 p2);

protected:
    // Subclasses are destroyed through their own type.
    ~RasterOp() = default;
};

// A triangle already in fixed point: x and y with fractionBits fractional
// bits (at least 11), w carried along with its vertex, z the depth.
struct FixedTriangle {
    struct Vertex {
        int32_t x, y, w;
        float z;
    } v[3];
    int32_t fractionBits;
};

class RasterOpGeo {
public:
    RasterOpGeo() = default;

    // The last two arguments are always 0.
    virtual void OnPixel(int x, int y, float depth, float, float);

    // Samples at the integer lattice points (x, y) of the input coordinates,
    // converted to 22.10 fixed point; a point exactly on an edge belongs to
    // the triangle only for edges going up (or horizontal going right), so
    // two triangles sharing an edge never both cover a point of it. Either
    // winding covers the same points. Depth comes from the plane of the three
    // vertices, clamped to their range. Rows in increasing y, within a row
    // increasing x. Nothing for a non-finite vertex, a coordinate beyond
    // +-2^20 pixels, a zero area or a box above 1e9 pixels.
    void RasterizeTriangle(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2);
    // The same for fixed-point input (rounded to 10 fractional bits).
    // fractionBits below 11 is an internal error: reported, nothing drawn.
    void RasterizeTriangleFixed(FixedTriangle t);

protected:
    ~RasterOpGeo() = default;
};

// The base of the texture-space triangle store: the shape of RasterOpGeo,
// without a converter of its own.
class RasterOpGeoUV {
public:
    virtual void OnPixel(int x, int y, float depth, float, float);

protected:
    ~RasterOpGeoUV() = default;
};

class Rasterizator {
public:
    Rasterizator() = default;
    virtual ~Rasterizator() = default;

    // Set before each OnPixel: the pixel ends its span, or is a corner.
    bool edgePixel = false;
    // Pixels added at both ends of every span.
    float dilation = 0.0f;

    virtual void OnPixel(int x, int y, float value);

    // The row pass, the three corners, then the column pass (which catches
    // triangles thinner than a pixel across the rows); z of each vertex is the
    // value interpolated. A pixel may be visited several times.
    void RasterizeTriangle(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2);
    // One pass; with swapped, x and y of the vertices have been exchanged and
    // are exchanged back for OnPixel.
    void RasterizeSpans(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2, bool swapped);
};

}  // namespace scene
