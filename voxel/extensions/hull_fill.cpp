// The thirteen-view hull fill over a two-depth software z-buffer.
#include "voxel/extensions/hull_fill.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "voxel/core/volume.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/tool_services.h"

namespace voxel {

using comms::cVec3;

// Fills a volume's inner cavities by testing lattice points against the depth extents of its
// surface in thirteen views. For each view, FitBounds must set the pixel rectangle before
// Rasterize allocates and draws, and Widen follows once all triangles are in. CloseInnerTunnels
// finishes all the views before it writes a sample, so source and target may be the same volume. A
// point counts as inside when its smallest InsideDepth over the views is positive.
const cVec3 kHullViewDirections[13] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 1},  {-1, 1, 1},
                                       {1, -1, 1}, {1, 1, -1}, {0, 1, 1},  {1, 0, 1},  {1, 1, 0},
                                       {0, -1, 1}, {-1, 0, 1}, {-1, 1, 0}};

namespace {

// Inverted, so the first plotted depth replaces both ends. Unplotted, it rejects a point at any
// depth z: far - z and z - near add up to -2e6, so the smaller is at most -1e6.
constexpr DoubleZBuffer::Interval kEmptyPixel{1e6f, -1e6f};
constexpr DoubleZBuffer::Interval kOutside{100000.0f, -100000.0f};

int Floor(float v) { return scene::CellOf(v); }

// Passes over cells with no mesh or an empty one, so callers can rely on at least one vertex per
// call.
template <class F>
void ForEachMeshedCell(VolumeObject& volume, F&& f) {
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh && cell->mesh->vertices.Count() > 0) f(*cell->mesh);
    });
}

}  // namespace

// Only a and b are normalised. Since d keeps its length, moving one unit along {1, 1, 1} adds
// about 1.73 to the depth.
HullView HullView::Along(const cVec3& direction) {
    HullView v;
    v.d = direction;
    cVec3 a = cVec3::Cross(direction, cVec3(0, 1, 0));
    // A direction along y has a zero cross product with the y axis and would leave no pixel axis,
    // so x stands in.
    if (a.Length() == 0) a = cVec3::Cross(direction, cVec3(1, 0, 0));
    a.Normalize();
    cVec3 b = cVec3::Cross(direction, a);
    b.Normalize();
    v.a = a, v.b = b;
    return v;
}

void DoubleZBuffer::Plot(int x, int y, float depth) {
    x -= x0, y -= y0;
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.empty()) return;
    Interval& p = pixels[size_t(x) + size_t(y) * size_t(width)];
    p.nearDepth = std::min(p.nearDepth, depth);
    p.farDepth = std::max(p.farDepth, depth);
}

void DoubleZBuffer::FitBounds(VolumeObject& volume, const HullView& v) {
    float rx = 10000, ry = 10000, rw = -20000, rh = -20000;
    float lox = 1e30f, loy = 1e30f, hix = -1e30f, hiy = -1e30f;
    ForEachMeshedCell(volume, [&](CellMesh& mesh) {
        cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (int i = 0; i < mesh.vertices.Count(); ++i)
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], mesh.vertices[i].position[k]), hi[k] = std::max(hi[k], mesh.vertices[i].position[k]);
        // The three bits of c pick a corner: c = 5 gives hi.x, lo.y, hi.z. The map is linear, so
        // the projected corners bound every vertex of the cell.
        for (int c = 0; c < 8; ++c) {
            const cVec3 q = v.Map(cVec3(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z));
            lox = std::min(lox, q.x), hix = std::max(hix, q.x);
            loy = std::min(loy, q.y), hiy = std::max(hiy, q.y);
        }
    });
    // Without vertices a new buffer keeps width 0: Rasterize then returns at once and Texel
    // answers kOutside, so nothing gets filled.
    if (hix < lox || hiy < loy) return;
    rx = lox, ry = loy, rw = hix - lox, rh = hiy - loy;
    if (width != 0 || height != 0) {
        const float ex = std::max(rx + rw, float(x0 + width)), ey = std::max(ry + rh, float(y0 + height));
        rx = std::min(rx, float(x0)), ry = std::min(ry, float(y0));
        rw = ex - rx, rh = ey - ry;
    }
    x0 = Floor(rx), y0 = Floor(ry);
    // Both end pixels count: a span of 2.3 to 5.7 gives x0 = 2 and width 4, pixels 2 to 5.
    width = Floor(rx + rw) - x0 + 1;
    height = Floor(ry + rh) - y0 + 1;
}

void DoubleZBuffer::Rasterize(VolumeObject& volume, const HullView& v) {
    if (width <= 0 || height <= 0) return;
    if (pixels.empty()) pixels.assign(size_t(width) * size_t(height), kEmptyPixel);
    std::vector<cVec3> mapped;
    ForEachMeshedCell(volume, [&](CellMesh& mesh) {
        mapped.resize(size_t(mesh.vertices.Count()));
        for (int i = 0; i < mesh.vertices.Count(); ++i) {
            const float* p = mesh.vertices[i].position;
            mapped[size_t(i)] = v.Map(cVec3(p[0], p[1], p[2]));
        }
        const int n = mesh.vertices.Count();
        for (int t = 0; t + 2 < mesh.indices.Count(); t += 3) {
            const int i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
            if (i0 >= n || i1 >= n || i2 >= n) continue;
            RasterizeTriangle(mapped[size_t(i0)], mapped[size_t(i1)], mapped[size_t(i2)]);
        }
    });
}

void DoubleZBuffer::Widen() {
    if (pixels.empty()) return;
    // Reading from the copy limits the growth to one pixel; in place, an interval would run on
    // along the scan.
    const std::vector<Interval> copy = pixels;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            Interval& p = pixels[size_t(x) + size_t(y) * size_t(width)];
            for (const int k : {-1, 1, -width, width}) {
                const Interval& q = copy[size_t(x + y * width + k)];
                p.nearDepth = std::min(p.nearDepth, q.nearDepth);
                p.farDepth = std::max(p.farDepth, q.farDepth);
            }
        }
}

DoubleZBuffer::Interval DoubleZBuffer::Texel(int ix, int iy) const {
    ix -= x0, iy -= y0;
    if (ix < 0 || iy < 0 || ix >= width || iy >= height || pixels.empty()) return kOutside;
    return pixels[size_t(ix) + size_t(iy) * size_t(width)];
}

DoubleZBuffer::Interval DoubleZBuffer::SampleInterval(float x, float y) const {
    const int ix = Floor(x), iy = Floor(y);
    const float fx = x - float(ix), fy = y - float(iy);
    const Interval A = Texel(ix, iy), B = Texel(ix + 1, iy), C = Texel(ix, iy + 1), D = Texel(ix + 1, iy + 1);
    // An empty pixel dominates the blend even at low weight: near depths 10 and 1e6 at fx = 0.1,
    // fy = 0 give about 100009, which puts the point outside. Widen therefore matters at
    // silhouettes.
    const auto mix = [&](float a, float b, float c, float d) {
        return a + (b - a) * fx + (c - a) * fy + (d - b - c + a) * fx * fy;
    };
    return {mix(A.nearDepth, B.nearDepth, C.nearDepth, D.nearDepth), mix(A.farDepth, B.farDepth, C.farDepth, D.farDepth)};
}

float DoubleZBuffer::InsideDepth(const cVec3& point) const {
    const cVec3 q = view.Map(point);
    const Interval i = SampleInterval(q.x, q.y);
    // The distance to the closer end: with near 10, far 50 and depth 20 the result is 10.
    return std::min(i.farDepth - q.z, q.z - i.nearDepth);
}

void CloseInnerTunnels(VolumeObject& source, VolumeObject& target) {
    std::vector<DoubleZBuffer> views(13);
    for (int k = 0; k < 13; ++k) {
        const HullView v = HullView::Along(kHullViewDirections[k]);
        views[size_t(k)].FitBounds(source, v);
        views[size_t(k)].Rasterize(source, v);
        views[size_t(k)].Widen();
        views[size_t(k)].view = v;
    }
    std::vector<CellKey> cells;
    ForEachVolumeCell(target, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { cells.push_back({x, y, z}); });
    // Runs serially over every target cell before the parallel loop changes any samples, including
    // cells that end up unraised.
    for (const CellKey& k : cells) {
        target.GetCell(k.x, k.y, k.z, false, true, false);
        target.MarkCellChanged(k.x, k.y, k.z, false, false);
    }
    // Each task writes its own cell's samples and only reads the shared views.
    tbb::parallel_for(size_t(0), cells.size(), [&](size_t n) {
        const CellKey& k = cells[n];
        VoxelCell* cell = target.GetCell(k.x, k.y, k.z, false, false, true);
        if (!cell) return;
        cell->EnsureSamples(kAllocateSamples | kFillSamples, true);
        if (!cell->samples) return;
        int s = 0;
        for (int z = 0; z < kSamplesPerEdge; ++z)
            for (int y = 0; y < kSamplesPerEdge; ++y)
                for (int x = 0; x < kSamplesPerEdge; ++x, ++s) {
                    // Cells start 8 lattice units apart, so x = 3 in cell 2 is at 19. The loops
                    // run x fastest, in step with s.
                    const cVec3 p(float(8 * k.x + x), float(8 * k.y + y), float(8 * k.z + z));
                    float d = 100000.0f;
                    for (const DoubleZBuffer& b : views) {
                        d = std::min(d, b.InsideDepth(p));
                        // Further views can only lower the minimum, so one negative depth settles
                        // it.
                        if (d < 0) break;
                    }
                    if (!(d > 0)) continue;
                    // A ramp that saturates: d = 1 gives 16383, d = 2 gives 32767, and d = 4 or
                    // more gives 65535.
                    const float v = std::clamp((d - 2.0f) * 16384.0f + 32767.0f, 0.0f, 65535.0f);
                    if (v > float(cell->samples[s])) cell->samples[s] = uint16_t(v);
                }
        cell->CompactIfUniform(true, true);
    });
}

void CloseInnerTunnels(VolumeObject* volume) {
    if (!volume || volume->surfaceMode) return;
    CloseInnerTunnels(*volume, *volume);
    // One undo step of the backed-up cells, then the new surface.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    volume->RefreshSurface();
}

}  // namespace voxel
