// The smooth signed distance field of a closed screen outline: segments
// grouped into clusters for the nearest-segment search and listed per column
// for the inside test, every cell evaluated in parallel, far values blended
// through an image pyramid by the distance itself, then relaxed.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/math.h"
#include "paint/pens/selection_shapes.h"
#include "ui/options/texture_files.h"

namespace paint {

namespace {

// A bounding circle over a group of segments. The search skips a whole group by this circle, so it
// must enclose every segment in it; too small a radius would give wrong distances.
struct OutlineCluster {
    float x = 0, y = 0, radius = 0;
    std::vector<OutlineSegment> segments;
};

// The field being built; written by the building thread only between the
// parallel passes.
struct OutlineState {
    std::vector<OutlineSegment> segments;
    std::vector<std::vector<int>> columns;  // segment indices per grid column
    std::vector<OutlineCluster> clusters;
    int width = 0, height = 0;
    float* out = nullptr;
};
// One field for the whole program, so only one BuildSmooth may run at a time. The parallel cells
// read the lists and write only their own element of out.
OutlineState g_field;

constexpr float kMargin = 64.0f;
constexpr float kHexSize = 48.0f;
constexpr float kShortSegment = 8.0f;
constexpr int kLevels = 8;
constexpr float kLevelScale = 1.653f;
constexpr int kRelaxPasses = 8;

struct PyramidLevel {
    std::vector<float> values;
    int width = 0, height = 0;
};

// Bilinear sample where u = k / width hits column k exactly. Outside positions take the border
// value: with width 4 and u = 1, x is 4, so i becomes 2 with fx = 1, which is column 3. A level
// less than 2 wide or high returns its first value.
float SampleLevel(const PyramidLevel& level, float u, float v) {
    const int w = level.width, h = level.height;
    if (w <= 0 || h <= 0) return 0.0f;
    const float* d = level.values.data();
    if (w < 2 || h < 2) return d[0];
    const float x = float(w) * u, y = float(h) * v;
    float fi = std::floor(x), fj = std::floor(y);
    float fx = x - fi, fy = y - fj;
    // Clamped while still a float, because converting an out-of-range float to int is undefined.
    int i = int(std::clamp(fi, -1.0f, float(w))), j = int(std::clamp(fj, -1.0f, float(h)));
    if (i < 0) i = 0, fx = 0;
    if (j < 0) j = 0, fy = 0;
    if (i >= w - 1) i = w - 2, fx = 1;
    if (j >= h - 1) j = h - 2, fy = 1;
    const float a = d[i + j * w], b = d[i + 1 + j * w], c = d[i + (j + 1) * w], e = d[i + 1 + (j + 1) * w];
    return a + (b - a) * fx + (c - a) * fy + (a + e - b - c) * fx * fy;
}

// Each coarse cell is the mean of four samples of the finer level, set diagonally around its
// position. At width 4 they lie 0.1 to either side, within a cell spacing of 0.25.
void PyramidDownsample(PyramidLevel& level, const PyramidLevel& finer) {
    const int w = level.width, h = level.height;
    const float du = 0.5f / float(w + 1), dv = 0.5f / float(h + 1);
    for (int j = 0; j < h; ++j)
        for (int k = 0; k < w; ++k) {
            const float u = float(k) / float(w), v = float(j) / float(h);
            level.values[size_t(k + j * w)] = (SampleLevel(finer, u + du, v + dv) + SampleLevel(finer, u - du, v + dv) +
                                               SampleLevel(finer, u + du, v - dv) + SampleLevel(finer, u - du, v - dv)) /
                                              4;
        }
}

void PyramidSmooth(PyramidLevel& level) {
    const int w = level.width, h = level.height;
    // The neighbours must be read from before the pass, hence the copy. Border cells keep their
    // values, and a level under 3 cells wide or high stays as it is.
    const std::vector<float> copy = level.values;
    for (int j = 1; j <= h - 2; ++j)
        for (int k = 1; k <= w - 2; ++k)
            level.values[size_t(k + j * w)] =
                (copy[size_t(k - 1 + j * w)] + copy[size_t(k + 1 + j * w)] + copy[size_t(k + (j - 1) * w)] +
                 copy[size_t(k + (j + 1) * w)]) /
                4;
}

void BuildPyramid(const float* values, int w, int h, PyramidLevel* levels, int count) {
    levels[0].width = w;
    levels[0].height = h;
    levels[0].values.assign(values, values + int64_t(w) * h);
    float s = 1.0f;
    for (int i = 1; i < count; ++i) {
        // Sizes derive from the full size and the accumulated scale, so rounding does not build
        // up: a width of 800 gives 483, then 292. Each level is filled from the one before, so
        // they must be built in order.
        s *= kLevelScale;
        PyramidLevel& l = levels[i];
        l.width = std::max(1, int(float(w) / s));
        l.height = std::max(1, int(float(h) / s));
        l.values.assign(size_t(l.width) * size_t(l.height), 0.0f);
        PyramidDownsample(l, levels[i - 1]);
        PyramidSmooth(l);
    }
}

// Blends the two levels around z, which must not be negative. Both indices stop at the last level,
// so with 8 levels any z from 7 up returns level 7 alone.
float SamplePyramid(float u, float v, float z, const PyramidLevel* levels, int count) {
    const float L = std::floor(z);
    const int l = int(L);
    const float a = SampleLevel(levels[std::min(l, count - 1)], u, v);
    const float b = SampleLevel(levels[std::min(l + 1, count - 1)], u, v);
    const float f = z - L;
    return (1 - f) * a + f * b;
}

// One relaxation pass at step r: cells within 4 pixels of the outline stay
// exact; beyond 8 pixels a cell takes the mean of its neighbours r away.
void OutlineRelaxCell(const float* in, float* out, int index, int w, int h, int r) {
    // Written first so that cells within r of the border, which lack a neighbour, still carry
    // their value into the output.
    out[index] = in[index];
    const int x = index % w, y = index / w;
    if (x < r || y < r || x >= w - r || y >= h - r) return;
    const float b = in[index];
    // The weight of the neighbours: 0 up to a distance of 4, 0.5 at 6, and 1 from 8 on.
    const float c = std::clamp(std::fabs(b) / 4 - 1, 0.0f, 1.0f);
    const float s = in[index - r] + in[index + r] + in[index - r * w] + in[index + r * w];
    out[index] = (1 - c) * b + (s / 4) * c;
}

void DumpOutlineGradient(const float* values, int w, int h, float scale, const char* file) {
    comms::cImage image;
    ui::InitImageRGBA8(image, w, h);
    if (!image.data) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Central differences inside, one-sided at the border; the divisor is the actual
            // distance between the two samples, and a picture one cell wide gives 0.
            const int xm = std::max(x - 1, 0), xp = std::min(x + 1, w - 1);
            const int ym = std::max(y - 1, 0), yp = std::min(y + 1, h - 1);
            const float gx = xp > xm ? (values[xp + y * w] - values[xm + y * w]) / float(xp - xm) : 0.0f;
            const float gy = yp > ym ? (values[x + yp * w] - values[x + ym * w]) / float(yp - ym) : 0.0f;
            uint8_t* p = image.data + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // A zero slope is stored as 128. At scale 0.3, a slope of 1 in x gives 76.5 + 128,
            // stored as 204.
            p[0] = uint8_t(std::clamp(gx * scale * 255 + 128, 0.0f, 255.0f));
            p[1] = uint8_t(std::clamp(gy * scale * 128 + 128, 0.0f, 255.0f));
            p[2] = 255;
            p[3] = 255;
        }
    ui::SaveImageFile(image, comms::cIO::FullPath(file).text);
}

template <class Body>
void ForEachCell(int count, const Body& body) {
    // The body runs on several threads at once in no fixed order, so it may write nothing but its
    // own cell.
    tbb::parallel_for(tbb::blocked_range<int>(0, count, 1024), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i != r.end(); ++i) body(i);
    });
}

// The limit is the largest float below 2^31, so accepted values convert to int. NaN and infinities
// fail the comparisons.
bool UsableCoordinate(float v) { return v >= -2147483520.0f && v <= 2147483520.0f; }

// Lists the segments per column and groups them into clusters.
void IndexSegments() {
    OutlineState& f = g_field;
    f.columns.assign(size_t(f.width), {});
    f.clusters.clear();
    std::map<std::pair<int, int>, std::vector<int>> cells;
    for (int s = 0; s < int(f.segments.size()); ++s) {
        const OutlineSegment& g = f.segments[size_t(s)];
        // A segment covers the columns with x0 < c <= x1, so a corner shared by two segments
        // running on in x is counted once. From 2.3 to 5.0 these are 3, 4 and 5, and a neighbour
        // starting at 5.0 begins at 6. A vertical segment covers none.
        const int64_t first = std::max<int64_t>(int64_t(std::floor(g.x0)) + 1, 0);
        const int64_t last = std::min<int64_t>(int64_t(std::floor(g.x1)), f.width - 1);
        for (int64_t c = first; c <= last; ++c) f.columns[size_t(c)].push_back(s);
        // Segments shorter than 14.4 pixels are pooled by the hexagonal cell of their left end; a
        // longer one forms its own cluster. The grouping affects speed only, since each circle is
        // computed from its actual members.
        if (g.radius < kShortSegment) {
            const HexCellIndex h = HexCell(g.x0, g.y0, kHexSize);
            cells[{h.q, h.r}].push_back(s);
        } else {
            OutlineCluster c;
            c.x = g.mx, c.y = g.my, c.radius = g.radius;
            c.segments.push_back(g);
            f.clusters.push_back(std::move(c));
        }
    }
    for (const auto& [key, list] : cells) {
        OutlineCluster c;
        for (int s : list) c.x += f.segments[size_t(s)].mx, c.y += f.segments[size_t(s)].my;
        c.x /= float(list.size());
        c.y /= float(list.size());
        for (int s : list) {
            const OutlineSegment& g = f.segments[size_t(s)];
            c.radius = std::max({c.radius, PointDistance2D(c.x, c.y, g.x0, g.y0), PointDistance2D(c.x, c.y, g.x1, g.y1)});
            c.segments.push_back(g);
        }
        // A little slack, so rounding in the centre or radius cannot leave an end outside the
        // circle.
        c.radius *= 1.01f;
        f.clusters.push_back(std::move(c));
    }
}

}  // namespace

OutlineSegment MakeOutlineSegment(float ax, float ay, float bx, float by) {
    // The left end comes first; the column ranges and the inside test rely on x0 <= x1.
    if (ax > bx) std::swap(ax, bx), std::swap(ay, by);
    OutlineSegment s{};
    s.x0 = ax, s.y0 = ay, s.x1 = bx, s.y1 = by;
    s.mx = (ax + bx) / 2, s.my = (ay + by) / 2;
    const float dx = bx - ax, dy = by - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length segment gets length 1 and direction 0, which avoids a division by zero. Its
    // projection is then 0, and SegmentDistance2D returns the distance to the point itself.
    s.length = length > 0 ? length : 1.0f;
    s.dx = length > 0 ? dx / length : 0.0f;
    s.dy = length > 0 ? dy / length : 0.0f;
    // Slightly more than half the length, so the circle around the midpoint encloses both ends: a
    // length of 18 gives 10 rather than 9.
    s.radius = s.length / 1.8f;
    // The 0 for a vertical segment is not used by the inside test, as such a segment is listed in
    // no column.
    s.slope = ax != bx ? dy / dx : 0.0f;
    return s;
}

HexCellIndex HexCell(float x, float y, float size) {
    const float q = x / size, r = y / size;
    const float a = -0.5f * q - r, b = -0.5f * q + r;
    int Q = int(std::floor(q + 0.5f)), A = int(std::floor(a + 0.5f)), B = int(std::floor(b + 0.5f));
    // The three hexagon coordinates sum to 0, but rounding each alone can break that. The one with
    // the largest rounding error is then corrected: x = 28.8, y = 0 at size 48 gives 0.6, -0.3,
    // -0.3, rounded to 1, 0, 0, and the 1 goes back to 0.
    const int sum = Q + A + B;
    if (sum != 0) {
        const float dQ = std::fabs(float(Q) - q), dB = std::fabs(float(B) - b), dA = std::fabs(float(A) - a);
        if (dQ >= dB && dQ >= dA)
            Q -= sum;
        else if (dB >= dQ && dB >= dA)
            B -= sum;
        else
            A -= sum;
    }
    return {Q, (B - A + 1 - (Q % 2)) / 2};
}

float PointDistance2D(float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    return std::sqrt(dx * dx + dy * dy);
}

float SegmentDistance2D(float qx, float qy, const OutlineSegment& s) {
    const float wx = qx - s.x0, wy = qy - s.y0;
    // The position of the foot of the perpendicular along the segment, in pixels from the first
    // end. For (0, 0) to (10, 0), the point (4, 3) has t = 4 and distance 3, while (13, 4) has t =
    // 13 and is measured to the far end, giving 5.
    const float t = s.dx * wx + s.dy * wy;
    if (s.length > 0 && t >= 0) {
        if (t > s.length) return PointDistance2D(qx, qy, s.x1, s.y1);
        return PointDistance2D(t * s.dx, t * s.dy, wx, wy);
    }
    return std::sqrt(wx * wx + wy * wy);
}

namespace {

inline float Distance2(float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    return dx * dx + dy * dy;
}

// Nearest distance from q to the cluster's segments, lowering best.
inline bool NearestInCluster(const OutlineCluster& c, float qx, float qy, float& best) {
    bool lowered = false;
    for (const OutlineSegment& g : c.segments) {
        // No point of the segment is farther than its radius from the midpoint, so a midpoint at
        // best + radius or beyond cannot lower best. Comparing squares saves the root for segments
        // that are skipped.
        const float reach = best + g.radius;
        if (Distance2(g.mx, g.my, qx, qy) < reach * reach) {
            const float d = SegmentDistance2D(qx, qy, g);
            if (d < best) best = d, lowered = true;
        }
    }
    return lowered;
}

// The cluster that held the nearest segment of this thread's previous cell:
// tried first, it makes the bounding tests of the others cut early.
thread_local int t_lastCluster = -1;

}  // namespace

// Needs g_field fully set up. Writes the signed distance of one cell, positive inside and negative
// outside, and returns 1 for inside.
int OutlineDistanceCell(int index) {
    const OutlineState& f = g_field;
    const int x = index % f.width, y = index / f.width;
    const float qx = float(x), qy = float(y);
    float best = FLT_MAX;
    int count = 0;
    if (x >= 0 && x < int(f.columns.size()))
        for (int s : f.columns[size_t(x)]) {
            const OutlineSegment& g = f.segments[size_t(s)];
            // Counts the outline crossings at smaller y in this column. For a box from y = 10 to
            // 20, a cell at 15 counts one edge and is inside; at 25 it counts two and is outside.
            if (qy > (qx - g.x0) * g.slope + g.y0) ++count;
        }
    // Every segment whose bounding circle could beat the best distance is
    // measured, so the order of the clusters does not change the result.
    const int clusters = int(f.clusters.size());
    int first = t_lastCluster;
    // The index may date from an earlier field. Any index in range will do, as it only chooses
    // where the search starts.
    if (first >= clusters) first = -1;
    if (first >= 0) NearestInCluster(f.clusters[size_t(first)], qx, qy, best);
    int winner = first;
    for (int k = 0; k < clusters; ++k) {
        if (k == first) continue;
        const OutlineCluster& c = f.clusters[size_t(k)];
        const float reach = best + c.radius;
        if (best < FLT_MAX && !(Distance2(c.x, c.y, qx, qy) < reach * reach)) continue;
        if (NearestInCluster(c, qx, qy, best)) winner = k;
    }
    t_lastCluster = winner;
    if ((count & 1) == 0) best = -best;
    f.out[index] = best;
    return count & 1;
}

void CurveBuffer::BuildSmooth(const StrokePoint* points, int count, bool) {
    OutsideValue = kNoShapeDistance;
    // Freed before the checks, so unusable input leaves an empty buffer rather than the previous
    // shape.
    Free();
    if (!points || count < 3) return;
    int64_t minX = 100000, minY = 100000, maxX = -100000, maxY = -100000;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const float x = points[i].pt2D[0], y = points[i].pt2D[1];
        if (!UsableCoordinate(x) || !UsableCoordinate(y)) continue;
        any = true;
        minX = std::min(minX, int64_t(x)), maxX = std::max(maxX, int64_t(x));
        minY = std::min(minY, int64_t(y)), maxY = std::max(maxY, int64_t(y));
    }
    if (!any) return;
    const double m = MaskBorderMargin();
    // The box of the points grows by both margins on each side. With x from 100 to 300 and a
    // border margin of 0, the origin is 36 and the width 328.
    if (!Allocate(int64_t(double(minX) - kMargin - m), int64_t(double(minY) - kMargin - m),
                  int64_t(double(maxX - minX) + 2 * kMargin + 2 * m), int64_t(double(maxY - minY) + 2 * kMargin + 2 * m),
                  0.0f))
        return;

    OutlineState& f = g_field;
    f.segments.clear();
    for (int i = 0; i < count; ++i) {
        // A point marked last starts no segment, which separates the parts of an outline. The wrap
        // of the index below joins the final point to the first one.
        if (points[i].LastPoint) continue;
        const StrokePoint& a = points[i];
        const StrokePoint& b = points[(i + 1) % count];
        if (!UsableCoordinate(a.pt2D[0]) || !UsableCoordinate(a.pt2D[1]) || !UsableCoordinate(b.pt2D[0]) ||
            !UsableCoordinate(b.pt2D[1]))
            continue;
        f.segments.push_back(MakeOutlineSegment(a.pt2D[0] - float(X0), a.pt2D[1] - float(Y0), b.pt2D[0] - float(X0),
                                                b.pt2D[1] - float(Y0)));
    }
    // The shuffle spreads long outlines evenly over the column lists.
    const int n = int(f.segments.size());
    for (int k = 0; k < n; ++k) {
        // The remainder is defined because the loop does not run for n = 0.
        const int i = comms::RandomIntInRange(0, 32768) % n, j = comms::RandomIntInRange(0, 32768) % n;
        if (i != j) std::swap(f.segments[size_t(i)], f.segments[size_t(j)]);
    }
    if (n == 0) {
        // Every point open: no outline, nothing inside.
        Free();
        return;
    }
    // The size must be set before IndexSegments, which clips its columns to it, and the output
    // before the first parallel pass.
    f.width = Width;
    f.height = Height;
    f.out = Data;
    IndexSegments();

    const int cells = Width * Height;
    ForEachCell(cells, [](int i) { OutlineDistanceCell(i); });

    // Far cells take ever broader averages of the field.
    PyramidLevel levels[kLevels];
    // The first level copies the field, so the pass below can overwrite the data while other cells
    // are still being sampled.
    BuildPyramid(Data, Width, Height, levels, kLevels);
    const float iw = 1.0f / float(Width), ih = 1.0f / float(Height);
    const int w = Width;
    float* data = Data;
    ForEachCell(cells, [&](int i) {
        // A cell on the outline has z = 0 and keeps its value; at a distance of 19, z is ln 20,
        // about 3, so the cell takes nearly all of level 3.
        const float z = std::min(std::log(std::fabs(data[i]) + 1), float(kLevels));
        data[i] = SamplePyramid(float(i % w) * iw, float(i / w) * ih, z, levels, kLevels);
    });

    std::vector<float> relaxed(static_cast<size_t>(cells));
    const int h = Height;
    for (int p = 0; p < kRelaxPasses; ++p) {
        // The step alternates between 2 and 1. Each pass reads only the finished result of the one
        // before, hence the second buffer and the copy back.
        const int r = (p % 2 == 0) ? 2 : 1;
        float* out = relaxed.data();
        ForEachCell(cells, [&](int i) { OutlineRelaxCell(data, out, i, w, h, r); });
        std::memcpy(data, out, sizeof(float) * size_t(cells));
    }

    if (app::IsKeyPressed(32)) DumpOutlineGradient(Data, Width, Height, 0.3f, "temp/lay3.bmp");
    f.columns.clear();
    f.clusters.clear();
    // The data belongs to this buffer while g_field outlives the call, so no pointer to it may
    // stay behind.
    f.out = nullptr;
}

}  // namespace paint
