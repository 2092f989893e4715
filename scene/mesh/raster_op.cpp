/*
 * Turns triangles into calls of a virtual per-pixel method, by three separate converters that
 * share no state. Each first refuses unusable vertices, then walks rows, finds the columns a row
 * covers and hands them to OnPixel, which is empty in the base classes. World triangles are
 * projected, cut up when large on screen, and fed to the floating-point converter. Both
 * fixed-point entry points only prepare vertices (rounding, winding, shift to a local frame) and
 * end in ScanGeo, which relies on that preparation. The mask converter runs one span routine twice
 * with the axes exchanged, and keeps edgePixel current for the override to read during the call.
 */
#include "scene/mesh/raster_op.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "app/reports/call_stack.h"
#include "comms/widgets/values.h"
#include "paint/strokes/stroke_geometry.h"

namespace scene {

namespace {

// The three values in a are interpolated linearly, first down the edges and then across the row;
// the weight of the first vertex is what remains, 1 - b1 - b2.
struct Corner {
    float x, y;
    float a[3];  // b1, b2, z
};

}  // namespace

void RasterOp::OnPixel(int, int, float, float, float) {}

void RasterOp::RasterizeTriangle(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2) {
    // A vertex not finite or beyond 100000 in any coordinate: no triangle.
    if (!comms::IsRasterVertexValid(c0) || !comms::IsRasterVertexValid(c1) || !comms::IsRasterVertexValid(c2)) return;
    // The clip rectangle is not consulted in this mode, so an override must check bounds itself.
    // The weights (0, 0), (1, 0) and (0, 1) tell it which corner it got.
    if (pointMode) {
        OnPixel(int(std::floor(c0.x)), int(std::floor(c0.y)), c0.z, 0.0f, 0.0f);
        OnPixel(int(std::floor(c1.x)), int(std::floor(c1.y)), c1.z, 1.0f, 0.0f);
        OnPixel(int(std::floor(c2.x)), int(std::floor(c2.y)), c2.z, 0.0f, 1.0f);
        return;
    }
    const int f0 = int(std::floor(c0.y)), f1 = int(std::floor(c1.y)), f2 = int(std::floor(c2.y));
    int yStart = std::min(f0, std::min(f1, f2));
    int yEnd = std::max(f0, std::max(f1, f2));
    // Tested before clipping, so a very tall triangle is refused even if the rectangle would leave
    // only a few of its rows.
    if (yEnd - yStart > 16000) return;
    int xLo = -1000000, xHi = 1000000;
    if (clip) {
        const float top = clipRect[1], bottom = clipRect[1] + clipRect[3];
        if (float(yStart) < top && float(yEnd) < top) return;
        if (float(yStart) > bottom && float(yEnd) > bottom) return;
        if (float(yStart) < top) yStart = int(std::trunc(top));
        if (float(yEnd) > bottom) yEnd = int(std::trunc(bottom));
        xLo = int(std::trunc(clipRect[0]));
        xHi = int(std::trunc(clipRect[0] + clipRect[2]));
    }
    const Corner corners[3] = {{c0.x, c0.y, {0.0f, 0.0f, c0.z}},
                               {c1.x, c1.y, {1.0f, 0.0f, c1.z}},
                               {c2.x, c2.y, {0.0f, 1.0f, c2.z}}};
    for (int y = yStart; y <= yEnd; ++y) {
        // Rows are sampled just past the pixel centre: a vertex at y = 10.5 lies before the sample
        // 10.5001 of row 10, which keeps half-pixel coordinates from landing on the sample.
        const float w = float(y) + 0.5001f;
        float left = 1000000.0f, right = -1000000.0f;
        float la[3] = {0, 0, 0}, ra[3] = {0, 0, 0};
        for (int e = 0; e < 3; ++e) {
            const Corner& a = corners[e];
            const Corner& b = corners[(e + 1) % 3];
            // One end of the edge counts and the other does not, so a sample exactly at a vertex
            // where the outline passes through the row is not counted twice. A horizontal edge
            // fails both tests, which also keeps the division below from having a zero divisor.
            if (!((a.y <= w && w < b.y) || (b.y < w && w <= a.y))) continue;
            const float t = (w - a.y) / (b.y - a.y);
            const float x = a.x + (b.x - a.x) * t;
            float at[3];
            for (int k = 0; k < 3; ++k) at[k] = a.a[k] + (b.a[k] - a.a[k]) * t;
            if (x < left) {
                left = x;
                for (int k = 0; k < 3; ++k) la[k] = at[k];
            }
            if (x > right) {
                right = x;
                for (int k = 0; k < 3; ++k) ra[k] = at[k];
            }
        }
        // Without a crossing left keeps its huge start value and right its very small one, so the
        // row is skipped here. Zero-width rows go too, since span divides below.
        if (!(right > left)) continue;
        // Both ends use the same formula and xEnd is exclusive, so triangles that meet at a
        // crossing neither overlap nor leave a gap. With left = 2.3 and right = 5.5 the pixels are
        // 2, 3 and 4; a neighbour starting at 5.5 begins with pixel 5.
        int xStart = int(std::floor(left + 0.4999f));
        int xEnd = int(std::floor(right + 0.4999f));
        if (clip) {
            // Both ends are clamped to the same range, so a span wholly beside the rectangle
            // collapses to xStart == xEnd and draws nothing.
            xStart = std::min(std::max(xStart, xLo), xHi);
            xEnd = std::min(std::max(xEnd, xLo), xHi);
        }
        // left and span stay those of the unclipped row, so clipping drops pixels without shifting
        // the values of those that remain.
        const float span = right - left;
        for (int x = xStart; x < xEnd; ++x) {
            const float s = ((float(x) + 0.5f) - left) / span;
            const float b1 = la[0] + s * (ra[0] - la[0]);
            const float b2 = la[1] + s * (ra[1] - la[1]);
            const float z = la[2] + s * (ra[2] - la[2]);
            OnPixel(x, y, z, b1, b2);
        }
    }
}

// ---------------------------------------------------------------- world triangles

void RasterOp::RasterizeWorldTriangle(comms::cVec3 p0, comms::cVec3 p1, comms::cVec3 p2) {
    const comms::cVec3 s0 = paint::WorldToScreenCopy(p0), s1 = paint::WorldToScreenCopy(p1),
                       s2 = paint::WorldToScreenCopy(p2);
    if (s0.z < 0.0f || s1.z < 0.0f || s2.z < 0.0f) return;
    // clipRect must be filled in even when clip is false: with its default zeros, a triangle
    // wholly to the right of x = 0 is dropped here.
    const float left = clipRect[0], top = clipRect[1];
    const float right = clipRect[0] + clipRect[2], bottom = clipRect[1] + clipRect[3];
    if (s0.x < left && s1.x < left && s2.x < left) return;
    if (s0.y < top && s1.y < top && s2.y < top) return;
    if (s0.x > right && s1.x > right && s2.x > right) return;
    if (s0.y > bottom && s1.y > bottom && s2.y > bottom) return;
    const auto edge2 = [](const comms::cVec3& a, const comms::cVec3& b) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        return dx * dx + dy * dy;
    };
    const float longest = std::sqrt(std::max(edge2(s0, s1), std::max(edge2(s1, s2), edge2(s2, s0))));
    if (longest <= 32.0f) {
        RasterizeTriangle(s0, s1, s2);
        return;
    }
    // Cut into pieces short enough for the screen-linear depth. An edge
    // longer than any triangle the converter takes (corners within +-100000
    // pixels) comes from a corner next to the camera plane: refused whole,
    // so that the piece count stays bounded.
    if (!(longest <= 300000.0f)) return;
    // A longest edge of 100 pixels gives 100 / 32 + 1 = 4.125, so n = 4 and 16 pieces.
    const int n = int(longest / 32.0f + 1.0f);
    const comms::cVec3 e1 = p1 - p0, e2 = p2 - p0;
    const float step = 1.0f / float(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            // Pieces lie on a lattice of n steps along e1 and e2, with i the diagonal and j the
            // step along e2. Each corner is an integer times step, so neighbouring pieces compute
            // the same shared corner and no crack opens.
            const float s0f = float(i - j) * step, s1f = float(i - j + 1) * step;
            const float t0 = float(j) * step, t1 = float(j + 1) * step;
            const comms::cVec3 a = paint::WorldToScreenCopy(p0 + e1 * s0f + e2 * t0);
            const comms::cVec3 b = paint::WorldToScreenCopy(p0 + e1 * s1f + e2 * t0);
            const comms::cVec3 c = paint::WorldToScreenCopy(p0 + e1 * s0f + e2 * t1);
            RasterizeTriangle(a, b, c);
            // The inverted piece beside the upright one. On the last diagonal it would lie beyond
            // the edge p1-p2, so it is left out: n = 4 gives 10 upright and 6 inverted pieces.
            if (i < n - 1) RasterizeTriangle(b, paint::WorldToScreenCopy(p0 + e1 * s1f + e2 * t1), c);
        }
}

// ---------------------------------------------------------------- fixed point

namespace {

// One vertex in the local frame: 22.10 fixed point, and the pixel
// coordinates the depth plane is taken from.
struct GeoVertex {
    int64_t X, Y;
    double x, y;
    float z;
};

// The half-space scan of a triangle whose vertices are in the local frame
// (bx, by) and wound so that the area is negative.
void ScanGeo(RasterOpGeo& op, const GeoVertex v[3], int64_t bx, int64_t by, bool zeroPlaneDraws) {
    const int64_t minXs = std::min(v[0].X, std::min(v[1].X, v[2].X));
    const int64_t maxXs = std::max(v[0].X, std::max(v[1].X, v[2].X));
    const int64_t minYs = std::min(v[0].Y, std::min(v[1].Y, v[2].Y));
    const int64_t maxYs = std::max(v[0].Y, std::max(v[1].Y, v[2].Y));
    // Rounds up to whole lattice points, with the upper bound exclusive: 1500 to 4096 in 1/1024
    // pixels gives columns 2 and 3. Points at x = 4 are left out, in keeping with the edge bias
    // below.
    const int64_t minX = (minXs + 1023) >> 10, maxX = (maxXs + 1023) >> 10;
    const int64_t minY = (minYs + 1023) >> 10, maxY = (maxYs + 1023) >> 10;
    if (float(maxX - minX) * float(maxY - minY) > 1e9f) return;
    if (maxX <= minX || maxY <= minY) return;

    // The depth plane comes from the finer x and y, not from the rounded X and Y, so det can be 0
    // although the rounded area is not. The caller then chooses between the flat depth of v[0] and
    // drawing nothing.
    const double det = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    double dzdx = 0.0, dzdy = 0.0;
    if (det != 0.0) {
        const double z10 = double(v[1].z) - double(v[0].z), z20 = double(v[2].z) - double(v[0].z);
        dzdx = (z10 * (v[2].y - v[0].y) - z20 * (v[1].y - v[0].y)) / det;
        dzdy = (z20 * (v[1].x - v[0].x) - z10 * (v[2].x - v[0].x)) / det;
    } else if (!zeroPlaneDraws) {
        return;
    }
    // Rounding can cover a lattice point slightly outside the finer triangle, where a steep plane
    // would overshoot; the depth is therefore held within the vertices' range.
    const double zLo = std::min(v[0].z, std::min(v[1].z, v[2].z));
    const double zHi = std::max(v[0].z, std::max(v[1].z, v[2].z));

    // Edge a -> b: E = DX (1024 y - Ya) - DY (1024 x - Xa), +1 on the edges
    // that own their points.
    int64_t rowValue[3], stepX[3], stepY[3];
    for (int e = 0; e < 3; ++e) {
        const GeoVertex& a = v[e];
        const GeoVertex& b = v[(e + 1) % 3];
        const int64_t dx = a.X - b.X, dy = a.Y - b.Y;
        // The values are integers, so adding 1 turns the test E > 0 into E >= 0. With the required
        // winding this gives the triangle its left edges and the horizontal edge at its smallest
        // y.
        const int64_t bias = (dy < 0 || (dy == 0 && dx > 0)) ? 1 : 0;
        rowValue[e] = dx * (1024 * minY - a.Y) - dy * (1024 * minX - a.X) + bias;
        stepX[e] = -1024 * dy;
        stepY[e] = 1024 * dx;
    }
    const int64_t width = maxX - minX;
    for (int64_t y = minY; y < maxY; ++y) {
        // The columns k (from minX) where every edge value E + k stepX is
        // above 0, found per edge by integer division.
        int64_t first = 0, last = width - 1;
        for (int e = 0; e < 3 && first <= last; ++e) {
            const int64_t value = rowValue[e], step = stepX[e];
            if (step > 0) {
                // The smallest k with value + k step above 0: for value = -2048 and step = 1024 it
                // is 3, because k = 2 gives exactly 0.
                if (value <= 0) first = std::max(first, (-value) / step + 1);
            } else if (step < 0) {
                // Here the value falls with k, so this bounds the last column: 2048 with step
                // -1024 gives 2047 / 1024 = 1, as k = 2 would reach 0.
                if (value <= 0)
                    last = -1;
                else
                    last = std::min(last, (value - 1) / (-step));
            } else if (value <= 0) {
                last = -1;
            }
        }
        // All three edges advance before the empty-row test, because the loop above may stop early
        // and the next row needs every value up to date.
        for (int e = 0; e < 3; ++e) rowValue[e] += stepY[e];
        if (first > last) continue;
        const int py = int(y + by);
        // depth = z0 + (x - x0) dzdx + (y - y0) dzdy at the lattice point.
        const double rowDepth = double(v[0].z) + (double(y) - v[0].y) * dzdy - v[0].x * dzdx;
        // The depths of a stretch first, so that no floating-point value
        // lives across the per-pixel calls.
        constexpr int kStretch = 256;
        alignas(16) float depths[kStretch + 2];
        const __m128d base = _mm_set1_pd(rowDepth), slope = _mm_set1_pd(dzdx), lo = _mm_set1_pd(zLo),
                      hi = _mm_set1_pd(zHi), two = _mm_set1_pd(2.0);
        for (int64_t k0 = first; k0 <= last; k0 += kStretch) {
            const int n = int(std::min<int64_t>(kStretch, last - k0 + 1));
            // Two at a time: rowDepth + x dzdx, clamped, to float.
            const double x0 = double(minX + k0);
            // _mm_set_pd takes the high lane first, so the low lane holds x0 and the pair is
            // stored in column order.
            __m128d x = _mm_set_pd(x0 + 1.0, x0);
            // An odd n computes one depth too many; it lands inside the array and is not passed
            // on.
            for (int i = 0; i < n; i += 2, x = _mm_add_pd(x, two)) {
                const __m128d depth = _mm_min_pd(_mm_max_pd(_mm_add_pd(base, _mm_mul_pd(x, slope)), lo), hi);
                _mm_storel_pi(reinterpret_cast<__m64*>(depths + i), _mm_cvtpd_ps(depth));
            }
            const int px = int(minX + k0 + bx);
            for (int i = 0; i < n; ++i) op.OnPixel(px + i, py, depths[i], 0.0f, 0.0f);
        }
    }
}

// Twice the signed area in 22.10 units, without overflow for any int64 input
// of the converters' range.
int Orientation(const GeoVertex v[3]) {
    // The sign comes from the rounded coordinates, the same ones the edges use, so a triangle that
    // collapses in rounding gives 0 and is dropped by the callers.
    const __int128 a = __int128(v[1].X - v[0].X) * (v[2].Y - v[0].Y) - __int128(v[2].X - v[0].X) * (v[1].Y - v[0].Y);
    return a > 0 ? 1 : (a < 0 ? -1 : 0);
}

// Scaled by 1024 this is 2^30, which still fits the int that CellOf returns.
constexpr float kGeoCoordinateLimit = 1048576.0f;  // 2^20 pixels

}  // namespace

void RasterOpGeo::OnPixel(int, int, float, float, float) {}
void RasterOpGeoUV::OnPixel(int, int, float, float, float) {}

void RasterOpGeo::RasterizeTriangle(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2) {
    const comms::cVec3* in[3] = {&c0, &c1, &c2};
    GeoVertex v[3] = {};
    for (int i = 0; i < 3; ++i) {
        const comms::cVec3& c = *in[i];
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return;
        if (std::fabs(c.x) > kGeoCoordinateLimit || std::fabs(c.y) > kGeoCoordinateLimit) return;
        v[i].X = CellOf(c.x * 1024.0f);
        v[i].Y = CellOf(c.y * 1024.0f);
        v[i].x = c.x;
        v[i].y = c.y;
        v[i].z = c.z;
    }
    const int orientation = Orientation(v);
    if (orientation == 0) return;
    // ScanGeo needs negative area for its edge values to be positive inside. Exchanging vertices
    // is harmless to OnPixel, which receives no vertex weights.
    if (orientation > 0) std::swap(v[1], v[2]);
    // The frame moves by whole pixels, so lattice points stay integers. The shift rounds down for
    // negative values too, leaving v[0] between 0 and 1023 in each axis.
    const int64_t bx = v[0].X >> 10, by = v[0].Y >> 10;
    for (GeoVertex& g : v) {
        g.X -= bx * 1024;
        g.Y -= by * 1024;
        g.x = double(float(g.x) - float(bx));
        g.y = double(float(g.y) - float(by));
    }
    ScanGeo(*this, v, bx, by, true);
}

void RasterOpGeo::RasterizeTriangleFixed(FixedTriangle t) {
    const int bits = t.fractionBits;
    if (bits < 11 || bits > 31) {
        app::ReportAssertion(__FILE__, __LINE__, "t.fractionBits >= 11 && t.fractionBits <= 31");
        return;
    }
    const int shift = bits - 10;
    // Half of one 1/1024 step in input units. With 16 bits, shift is 6 and half is 32, so 100
    // becomes 132 >> 6 = 2. Fewer than 11 bits would make this shift count negative.
    const int64_t half = int64_t(1) << (bits - 11);
    GeoVertex v[3] = {};
    // Widened to 64 bits, so that adding half or subtracting the frame origin cannot overflow.
    int64_t raw[3][2];
    for (int i = 0; i < 3; ++i) {
        raw[i][0] = t.v[i].x;
        raw[i][1] = t.v[i].y;
        v[i].X = (raw[i][0] + half) >> shift;
        v[i].Y = (raw[i][1] + half) >> shift;
        v[i].z = t.v[i].z;
        if (!std::isfinite(v[i].z)) return;
    }
    const int orientation = Orientation(v);
    if (orientation == 0) return;
    if (orientation > 0) {
        std::swap(v[1], v[2]);
        // raw must follow the swap, since the positions are rebuilt from it below while z stays in
        // v.
        std::swap(raw[1], raw[2]);
    }
    const int64_t bx = v[0].X >> 10, by = v[0].Y >> 10;
    const double unit = std::ldexp(1.0, -bits);
    for (int i = 0; i < 3; ++i) {
        // Taking the origin off the raw value before converting keeps all input bits in x and y
        // for the depth plane.
        const int64_t lx = raw[i][0] - (bx << bits), ly = raw[i][1] - (by << bits);
        v[i].X = (lx + half) >> shift;
        v[i].Y = (ly + half) >> shift;
        v[i].x = double(lx) * unit;
        v[i].y = double(ly) * unit;
    }
    // Unlike the floating-point entry, a degenerate depth plane draws nothing here.
    ScanGeo(*this, v, bx, by, false);
}

// ---------------------------------------------------------------- island masks

void Rasterizator::OnPixel(int, int, float) {}

void Rasterizator::RasterizeTriangle(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2) {
    if (!comms::IsRasterVertexValid(c0) || !comms::IsRasterVertexValid(c1) || !comms::IsRasterVertexValid(c2)) return;
    edgePixel = false;
    RasterizeSpans(c0, c1, c2, false);
    edgePixel = true;
    // The corners mark a triangle so small that no row or column centre crosses it, such as one
    // lying between 3.1 and 3.2 on both axes.
    for (const comms::cVec3* c : {&c0, &c1, &c2}) OnPixel(CellOf(c->x), int(std::floor(c->y)), c->z);
    edgePixel = false;
    // Dilation widens spans only along the scan direction, so this pass adds the margin in y that
    // the row pass cannot.
    RasterizeSpans(comms::cVec3(c0.y, c0.x, c0.z), comms::cVec3(c1.y, c1.x, c1.z), comms::cVec3(c2.y, c2.x, c2.z),
                   true);
    edgePixel = false;
}

void Rasterizator::RasterizeSpans(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2, bool swapped) {
    if (!comms::IsRasterVertexValid(c0) || !comms::IsRasterVertexValid(c1) || !comms::IsRasterVertexValid(c2)) return;
    const comms::cVec3 corners[3] = {c0, c1, c2};
    const int yStart = CellOf(std::min(c0.y, std::min(c1.y, c2.y)));
    const int yEnd = CellOf(std::max(c0.y, std::max(c1.y, c2.y)));
    for (int y = yStart; y <= yEnd; ++y) {
        const float w = float(y) + 0.5f;
        float left = 100000000.0f, right = -100000000.0f, leftValue = 0.0f, rightValue = 0.0f;
        for (int e = 0; e < 3; ++e) {
            const comms::cVec3& a = corners[e];
            const comms::cVec3& b = corners[(e + 1) % 3];
            if (!((a.y <= w && w < b.y) || (b.y < w && w <= a.y))) continue;
            const float t = (w - a.y) / (b.y - a.y);
            const float x = a.x + (b.x - a.x) * t;
            const float value = a.z + (b.z - a.z) * t;
            if (x < left) left = x, leftValue = value;
            if (x > right) right = x, rightValue = value;
        }
        // Zero-width spans are kept, unlike in RasterOp: xEnd is inclusive, so even a sliver marks
        // a pixel. Rows without a crossing still have right far below left.
        if (!(right >= left)) continue;
        // With left = 2.3, right = 4.6 and dilation = 1 the span is pixels 1 to 5, and 1 and 5 are
        // flagged as edges.
        const int xStart = CellOf(left - dilation), xEnd = CellOf(right + dilation);
        for (int x = xStart; x <= xEnd; ++x) {
            edgePixel = x == xStart || x == xEnd;
            const float c = float(x) + 0.5f;
            float value;
            // Pixels outside the real span take the value of the nearer end instead of
            // extrapolating. When left equals right one of these two tests holds, so the division
            // is not reached.
            if (c <= left)
                value = leftValue;
            else if (c >= right)
                value = rightValue;
            else
                value = leftValue + (rightValue - leftValue) * ((c - left) / (right - left));
            if (swapped)
                OnPixel(y, x, value);
            else
                OnPixel(x, y, value);
        }
    }
}

}  // namespace scene
