#include "paint/curves/picture_outlines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "comms/core/image.h"
#include "paint/pens/pattern_pens.h"
#include "paint/tools/spline_panel.h"
#include "paint/transform/still_image.h"
#include "ui/options/texture_files.h"

namespace paint {

namespace {

constexpr int kMaxChains = 1000000;
constexpr int kMaxSteps = 10000000;

// Cell corners c0 (0, 0), c1 (1, 0), c2 (0, 1), c3 (1, 1); per case up to two
// segments, each a pair of edges, each edge a pair of corners.
struct Segment { int a0, a1, b0, b1; };
struct CaseSegments { int count; Segment s[2]; };
const CaseSegments kSegments[16] = {
    {0, {}},
    {1, {{2, 0, 0, 1}}},
    {1, {{0, 1, 1, 3}}},
    {1, {{2, 0, 1, 3}}},
    {1, {{3, 2, 2, 0}}},
    {1, {{3, 2, 1, 0}}},
    {2, {{0, 1, 1, 3}, {3, 2, 2, 0}}},
    {1, {{3, 2, 1, 3}}},
    {1, {{1, 3, 3, 2}}},
    {2, {{2, 0, 0, 1}, {1, 3, 3, 2}}},
    {1, {{0, 1, 3, 2}}},
    {1, {{2, 0, 3, 2}}},
    {1, {{1, 3, 2, 0}}},
    {1, {{1, 3, 0, 1}}},
    {1, {{0, 1, 2, 0}}},
    {0, {}},
};

struct Vertex { float x, y; };

// Marching squares over a grid of grey values read through value(x, y) for
// cells with top-left corners x0..x1, y0..y1; shared edge vertices, links
// from a segment's second vertex to its first, chained into polylines.
// Cells are walked row by row holding the grey values and the edge vertices
// of the two corner rows at hand, so each corner is read once.
template <class Value, class Inside>
void TraceChains(int x0, int x1, int y0, int y1, Value value, Inside inside, bool markFollowed,
                 std::vector<Vertex>& vertices, std::vector<std::vector<int>>& chains) {
    std::vector<int> next;
    std::vector<int> order;
    // Corners x0 .. x1 + 1 of the rows y (top) and y + 1 (bottom): grey,
    // inside flag, vertex on the edge to the right (-1 none yet), and for the
    // top row the vertex on the edge down to the bottom row.
    const size_t n = size_t(int64_t(x1) - x0 + 2);
    std::vector<float> topGrey(n), bottomGrey(n);
    std::vector<uint8_t> topIn(n), bottomIn(n);
    std::vector<int> topRight(n, -1), bottomRight(n, -1), down(n, -1);
    auto readRow = [&](int y, std::vector<float>& grey, std::vector<uint8_t>& in) {
        for (size_t i = 0; i < n; ++i) {
            grey[i] = value(x0 + int(i), y);
            in[i] = inside(grey[i]) ? 1 : 0;
        }
    };
    if (y0 <= y1) readRow(y0, topGrey, topIn);
    for (int y = y0; y <= y1; ++y) {
        readRow(y + 1, bottomGrey, bottomIn);
        std::fill(bottomRight.begin(), bottomRight.end(), -1);
        std::fill(down.begin(), down.end(), -1);
        // The vertex of the edge from corner a to corner b, both in the top
        // (row y) or bottom (row y + 1) row, made on first use.
        auto vertexOn = [&](int ax, int ay, int bx, int by) {
            int* slot;
            if (ay == by)
                slot = &(ay == y ? topRight : bottomRight)[size_t(std::min(ax, bx) - x0)];
            else
                slot = &down[size_t(ax - x0)];
            if (*slot < 0) {
                *slot = int(vertices.size());
                const float fa = (ay == y ? topGrey : bottomGrey)[size_t(ax - x0)] - 127.5f,
                            fb = (by == y ? topGrey : bottomGrey)[size_t(bx - x0)] - 127.5f;
                const float d = fa - fb;
                vertices.push_back({(fa * bx - fb * ax) / d, (fa * by - fb * ay) / d});
                next.push_back(-1);
            }
            return *slot;
        };
        for (int x = x0; x <= x1; ++x) {
            const size_t i = size_t(x - x0);
            const int c = topIn[i] | topIn[i + 1] << 1 | bottomIn[i] << 2 | bottomIn[i + 1] << 3;
            if (!kSegments[c].count) continue;
            const int cx[4] = {x, x + 1, x, x + 1}, cy[4] = {y, y, y + 1, y + 1};
            for (int s = 0; s < kSegments[c].count; ++s) {
                const Segment& g = kSegments[c].s[s];
                const int first = vertexOn(cx[g.a0], cy[g.a0], cx[g.a1], cy[g.a1]);
                const int second = vertexOn(cx[g.b0], cy[g.b0], cx[g.b1], cy[g.b1]);
                if (next[second] == -1) order.push_back(second);
                next[second] = first;
            }
        }
        std::swap(topGrey, bottomGrey);
        std::swap(topIn, bottomIn);
        std::swap(topRight, bottomRight);
    }
    std::vector<char> followed(next.size(), 0);
    for (int a : order) {
        if (int(chains.size()) >= kMaxChains) break;
        if (next[a] == -1) continue;
        std::vector<int> chain{a, next[a]};
        if (markFollowed) followed[a] = 1;
        int e = next[a];
        for (int step = 0; step < kMaxSteps && e != a && next[e] != -1 && !(markFollowed && followed[e]); ++step) {
            const int t = next[e];
            if (markFollowed) followed[e] = 1;
            chain.push_back(t);
            e = t;
        }
        for (int v : chain) next[v] = -1;
        chains.push_back(std::move(chain));
    }
}

void Emit(StrokePointList_t& out, const std::vector<Vertex>& v, const std::vector<int>& chain, float shift) {
    for (size_t i = 0; i < chain.size(); ++i) {
        StrokePoint p = MakeStrokePoint(v[chain[i]].x + shift, v[chain[i]].y + shift);
        p.LastPoint = i + 1 == chain.size();
        out.Add(p);
    }
}

}  // namespace

bool NearlyEqual(float a, float b) { return std::fabs(a - b) < 0.001f; }

namespace {
// The closed outlines of grey(p) above 127 over the picture and one cell
// beyond it, at pixel centres.
template <class Grey>
void TracePixelOutline(const uint32_t* pixels, int width, int height, StrokePointList_t& out, Grey grey) {
    if (!pixels || width <= 0 || height <= 0) return;
    auto value = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return float(grey(pixels[size_t(y) * size_t(width) + size_t(x)]));
    };
    std::vector<Vertex> vertices;
    std::vector<std::vector<int>> chains;
    TraceChains(-1, width, -1, height, value, [](float g) { return g > 127; }, true, vertices, chains);
    for (const auto& chain : chains) Emit(out, vertices, chain, 0.5f);
}
}  // namespace

void TraceOutline(const uint32_t* pixels, int width, int height, StrokePointList_t& out) {
    TracePixelOutline(pixels, width, height, out, [](uint32_t p) { return ((p >> 8) & 255) * (p >> 24) / 255; });
}

bool TraceImageOutlines(const uint32_t* pixels, int width, int height, StrokePointList_t& out) {
    const int before = out.NValues;
    TracePixelOutline(pixels, width, height, out, [](uint32_t p) { return p & 255; });
    return out.NValues > before;
}

void TraceFittedOutline(const uint32_t* pixels, int width, int height, StrokePointList_t& out, const float rect[4]) {
    if (!pixels || width <= 0 || height <= 0) return;
    const int gw = width + 4, gh = height + 4;
    std::vector<float> grid(size_t(gw) * size_t(gh), 0.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            grid[size_t(y + 2) * size_t(gw) + size_t(x + 2)] = float(std::min((p >> 24) & 255u, (p >> 8) & 255u));
        }
    auto value = [&](int x, int y) { return grid[size_t(y) * size_t(gw) + size_t(x)]; };
    std::vector<Vertex> v;
    std::vector<std::vector<int>> chains;
    TraceChains(0, width + 2, 0, height + 2, value, [](float g) { return g >= 128; }, false, v, chains);
    for (auto& chain : chains) {
        for (int u = 1; u <= 10; ++u) {
            const float tolerance = float(u * u * u) * 0.0001f;
            for (size_t i = 1; i + 1 < chain.size(); ++i) {
                const Vertex a = v[chain[i - 1]], b = v[chain[i + 1]], p = v[chain[i]];
                const float dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
                if (length >= 2 || length <= 0) continue;
                if (std::fabs((p.x - a.x) * -dy + (p.y - a.y) * dx) / length < tolerance)
                    chain.erase(chain.begin() + long(i));
            }
        }
        Emit(out, v, chain, 0.0f);
    }
    if (!rect || out.NValues == 0) return;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < out.NValues; ++i) {
        const float* q = out.Values[i].pt2D;
        minX = std::min(minX, q[0]), maxX = std::max(maxX, q[0]);
        minY = std::min(minY, q[1]), maxY = std::max(maxY, q[1]);
    }
    if (!(maxX > minX && maxY > minY && rect[2] > 0)) return;
    float s = rect[2] / (maxX - minX);
    if (rect[3] < (maxY - minY) * s) s = rect[3] / (maxY - minY);
    const float mx = (minX + maxX) / 2, my = (minY + maxY) / 2;
    const float cx = rect[0] + rect[2] / 2, cy = rect[1] + rect[3] / 2;
    for (int i = 0; i < out.NValues; ++i) {
        float* q = out.Values[i].pt2D;
        q[0] = (q[0] - mx) * s + cx, q[1] = (q[1] - my) * s + cy;
    }
}

bool TraceImageOutline(const char* path, StrokePointList_t& list, const float target[4]) {
    comms::cImage image;
    if (!path || !*path || !ui::LoadImageRGBA(image, path) || image.width <= 0 || image.height <= 0 || !image.data)
        return false;
    const int before = list.NValues;
    TraceFittedOutline(reinterpret_cast<const uint32_t*>(image.data), image.width, image.height, list, target);
    return list.NValues > before;
}

}  // namespace paint
