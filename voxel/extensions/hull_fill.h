#pragma once
// The closing of inner tunnels: the volume's surface seen from thirteen
// directions, each view recording the nearest and the farthest surface
// depth per pixel, and every sample inside all thirteen intervals raised.

#include <vector>

#include "comms/core/math.h"
#include "scene/mesh/raster_op.h"

namespace voxel {

class VolumeObject;

// The projection of a view: a lattice point p maps to (p . a, p . b, p . d)
// (pixel x, pixel y, depth along the unnormalised direction d).
struct HullView {
    comms::cVec3 a, b, d;
    static HullView Along(const comms::cVec3& direction);
    comms::cVec3 Map(const comms::cVec3& p) const { return {p.Dot(a), p.Dot(b), p.Dot(d)}; }
};

// A software depth buffer keeping two depths per pixel: the nearest and the
// farthest surface seen there.
class DoubleZBuffer : public scene::RasterOpGeo {
public:
    struct Interval {
        float nearDepth, farDepth;
    };
    std::vector<Interval> pixels;  // row-major, empty until Rasterize
    int x0 = 0, y0 = 0, width = 0, height = 0;
    HullView view{};

    DoubleZBuffer() = default;
    virtual ~DoubleZBuffer() = default;

    void OnPixel(int x, int y, float depth, float, float) override { Plot(x, y, depth); }
    // Widens the pixel's interval to take the depth; nothing outside.
    void Plot(int x, int y, float depth);
    // The pixel rectangle covering the projected boxes of every meshed cell
    // (grown to take the current one when there is one); unchanged when the
    // volume has no vertex.
    void FitBounds(VolumeObject& volume, const HullView& v);
    // Allocates the pixels (empty: near 1e6, far -1e6) when there are none,
    // then draws every cell-mesh triangle.
    void Rasterize(VolumeObject& volume, const HullView& v);
    // Interior pixels take the widest interval of themselves and their four
    // neighbours (from a copy); border pixels keep theirs.
    void Widen();
    // The stored pixel, {100000, -100000} outside the array.
    Interval Texel(int ix, int iy) const;
    // Bilinear interpolation of the four pixels around (x, y).
    Interval SampleInterval(float x, float y) const;
    // How far inside this view's interval the lattice point lies: positive
    // inside, negative outside.
    float InsideDepth(const comms::cVec3& point) const;
};

// The thirteen view directions, not normalised.
extern const comms::cVec3 kHullViewDirections[13];

// Raises every sample of target's existing cells that lies inside source's
// surface as seen from all thirteen views: v = (d - 2) 16384 + 32767 for a
// sample d units inside, so the filled surface sits 2 units inside the
// hull; samples are never lowered and no cell is created. Each touched cell
// is backed up for undo first.
void CloseInnerTunnels(VolumeObject& source, VolumeObject& target);

}  // namespace voxel
