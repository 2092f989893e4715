/*
 * Receives covered pixels one at a time through OnPixel and gathers them in owned grids, one
 * counting repeated coverage, the other storing interpolated surface positions for Sample to read.
 * The position grid needs Resize before any pixel and its three corners before each triangle.
 * Where triangles overlap, the position written last stays.
 */
#include "scene/mesh/uv_overlap.h"

#include <cmath>
#include <cstring>

#include "comms/core/log.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {

RastUvIntrs::RastUvIntrs() {
    counters = new uint8_t[size_t(width) * size_t(height)];
    std::memset(counters, 0, size_t(width) * size_t(height));
}

RastUvIntrs::~RastUvIntrs() { delete[] counters; }

void RastUvIntrs::OnPixel(int x, int y, float, float, float) {
    x %= width;
    // The remainder keeps the sign of x: -1 stays -1 and becomes column 511.
    if (x < 0) x += width;
    y %= height;
    if (y < 0) y += height;
    uint8_t& c = counters[x + y * width];
    c = uint8_t(c + 1);
    if (c > 1) ++overlaps;
}

// ---------------------------------------------------------------- world positions

WorldRender::~WorldRender() { Free(); }

float WorldRender::EmptyMarker() {
    const PaintScene& scene = CurrentPaintScene ? *CurrentPaintScene : AppScene;
    return scene.DisplayScale * 1e18f;
}

void WorldRender::Free() {
    delete[] xs;
    delete[] ys;
    delete[] zs;
    xs = ys = zs = nullptr;
    width = height = 0;
}

void WorldRender::Resize(int w, int h) {
    if (w < 1 || h < 1 || w > kMaxGridSide || h > kMaxGridSide) {
        comms::LogMessage("World positions: size %d x %d refused (1..%d)\n", w, h, kMaxGridSide);
        Free();
        return;
    }
    const size_t n = size_t(w) * size_t(h);
    // Free also zeroes the size, so width and height are assigned only after this block.
    if (w != width || h != height) {
        Free();
        xs = new float[n];
        ys = new float[n];
        zs = new float[n];
    }
    width = w;
    height = h;
    const float marker = EmptyMarker();
    for (float* a : {xs, ys, zs})
        for (size_t i = 0; i < n; ++i) a[i] = marker;
}

void WorldRender::OnPixel(int x, int y, float, float b1, float b2) {
    // Before Resize the size is 0, so every pixel is turned away and the null arrays are not
    // touched.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const comms::cVec3 p = corner0 + (corner1 - corner0) * b1 + (corner2 - corner0) * b2;
    const size_t i = size_t(x) + size_t(y) * size_t(width);
    xs[i] = p.x;
    ys[i] = p.y;
    zs[i] = p.z;
}

comms::cVec3 WorldRender::Sample(float u, float v) const {
    // The negated comparisons also catch NaN coordinates, which would pass a plain "too large"
    // test.
    if (!(std::fabs(float(width) * u) < 1e9f) || !(std::fabs(float(height) * v) < 1e9f) || !xs) {
        const float marker = EmptyMarker();
        return comms::cVec3(marker, marker, marker);
    }
    return comms::cVec3(SampleFloatsWrapped(xs, width, height, u, v), SampleFloatsWrapped(ys, width, height, u, v),
                        SampleFloatsWrapped(zs, width, height, u, v));
}

}  // namespace scene
