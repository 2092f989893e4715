// The outline tracer and the coverage extrusion give exactly what a plain
// cell-by-cell walk with an edge map gives, point for point and vertex for
// vertex, on pictures full of saddles, threshold values and border contact.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "comms/core/image.h"
#include "comms/io/polymesh.h"
#include "paint/curves/picture_extrusion.h"
#include "paint/transform/still_image.h"

namespace {

using comms::cVec3;

// ---- Reference outline: every cell in turn, edge vertices in a map.

struct RefPoint {
    // In pixels, with the centre of pixel (0, 0) at (0.5, 0.5).
    float x, y;
    // Set on the closing point of a loop, which repeats the loop's first point.
    bool last;
};

// Links each cell's segments into a next table, then follows the links into closed loops. The
// order of the points is part of the result, so the scan order, the segment table and the choice
// of starting vertices must stay as they are.
std::vector<RefPoint> ReferenceOutline(const uint32_t* pixels, int width, int height) {
    // Corners are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right, and bit k of
    // the index is set when corner k is inside. A segment is two cell edges, each named by its two
    // corners. Followed from the second edge to the first, each segment has the inside on its
    // right with y pointing down, so segments of neighbouring cells join head to tail. The saddles
    // 6 and 9 hold two segments that keep the two inside corners apart.
    static const int kSeg[16][2][4] = {
        {}, {{2, 0, 0, 1}}, {{0, 1, 1, 3}}, {{2, 0, 1, 3}}, {{3, 2, 2, 0}}, {{3, 2, 1, 0}},
        {{0, 1, 1, 3}, {3, 2, 2, 0}}, {{3, 2, 1, 3}}, {{1, 3, 3, 2}}, {{2, 0, 0, 1}, {1, 3, 3, 2}},
        {{0, 1, 3, 2}}, {{2, 0, 3, 2}}, {{1, 3, 2, 0}}, {{1, 3, 0, 1}}, {{0, 1, 2, 0}}, {}};
    static const int kCount[16] = {0, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 0};
    auto value = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        // The integer division truncates, so levels are whole numbers: green 255 with alpha 200
        // gives 200, green 128 with alpha 200 gives 100.
        return float(((p >> 8) & 255) * (p >> 24) / 255);
    };
    std::map<std::array<int, 4>, int> edges;
    std::vector<float> vx, vy;
    std::vector<int> next, order;
    auto vertexOn = [&](int ax, int ay, int bx, int by) {
        // Two cells share an edge and may name it from opposite ends. Taking the smaller of both
        // spellings as the key gives them the same vertex, without which the loops would not
        // connect.
        std::array<int, 4> key = std::min(std::array<int, 4>{ax, ay, bx, by}, std::array<int, 4>{bx, by, ax, ay});
        auto it = edges.find(key);
        if (it != edges.end()) return it->second;
        // Levels are whole and the inside starts above 127, so 127.5 lies strictly between the two
        // ends: fa and fb have opposite signs and d is never zero. From 255 at x = 5 to 0 at x = 6
        // this gives (127.5 * 6 + 127.5 * 5) / 255 = 5.5.
        const float fa = value(ax, ay) - 127.5f, fb = value(bx, by) - 127.5f, d = fa - fb;
        vx.push_back((fa * bx - fb * ax) / d);
        vy.push_back((fa * by - fb * ay) / d);
        next.push_back(-1);
        return edges[key] = int(vx.size()) - 1;
    };
    // Starting at -1 puts a ring of outside corners around the picture, so shapes touching the
    // border still close. The cells at x = width or y = height lie wholly outside and add no
    // segment.
    for (int y = -1; y <= height; ++y)
        for (int x = -1; x <= width; ++x) {
            const int cx[4] = {x, x + 1, x, x + 1}, cy[4] = {y, y, y + 1, y + 1};
            int c = 0;
            for (int k = 0; k < 4; ++k)
                if (value(cx[k], cy[k]) > 127) c |= 1 << k;
            for (int s = 0; s < kCount[c]; ++s) {
                const int* g = kSeg[c][s];
                const int first = vertexOn(cx[g[0]], cy[g[0]], cx[g[1]], cy[g[1]]);
                const int second = vertexOn(cx[g[2]], cy[g[2]], cx[g[3]], cy[g[3]]);
                // Vertices are noted in the order in which they first get a successor. This later
                // decides which loop comes first and at which point it starts.
                if (next[second] == -1) order.push_back(second);
                next[second] = first;
            }
        }
    std::vector<RefPoint> out;
    std::vector<char> followed(next.size(), 0);
    for (int a : order) {
        // A vertex already used by an earlier loop had its link cleared, so each loop is written
        // once although all its vertices stand in the order list.
        if (next[a] == -1) continue;
        std::vector<int> chain{a, next[a]};
        followed[size_t(a)] = 1;
        int e = next[a];
        // The successor is pushed before the test for the start, so a closed loop ends with its
        // first vertex again: a diamond a, b, c, d comes out as a, b, c, d, a.
        while (e != a && next[e] != -1 && !followed[size_t(e)]) {
            followed[size_t(e)] = 1;
            chain.push_back(next[e]);
            e = next[e];
        }
        for (int v : chain) next[v] = -1;
        // Vertices were computed on pixel indices; adding a half moves them to pixel centres.
        for (size_t i = 0; i < chain.size(); ++i)
            out.push_back({vx[size_t(chain[i])] + 0.5f, vy[size_t(chain[i])] + 0.5f, i + 1 == chain.size()});
    }
    return out;
}

// ---- Reference extrusion: every cell in turn, points in maps by position.

void ReferenceExtrusion(const std::vector<float>& values, int width, int height, comms::PolyMesh& mesh, float depth,
                        const std::vector<float>& layers, std::vector<float>* outline) {
    // Corners are numbered round the cell here, so E2 is bottom right and E3 bottom left, unlike
    // in the outline table. The crossings must follow the corners, because a point is recognised
    // as a crossing by comparing it with E01.
    enum { E0, E1, E2, E3, E01, E12, E23, E03 };
    struct CellCase {
        int points;
        int8_t point[6];
        int triangles;
        int8_t triangle[3][3];
    };
    // Indexed by the cell's mask, in which bit 4 stands for E3 and bit 8 for E2. The triangles
    // name entries of the case's own point list. The order of that list is also the order in which
    // new vertices are added, so rearranging it changes the numbering. Wherever a triangle edge
    // joins two crossings, it lies on the outline.
    static const CellCase kCases[16] = {
        {0, {}, 0, {}},
        {3, {E0, E01, E03}, 1, {{0, 1, 2}}},
        {3, {E01, E1, E12}, 1, {{0, 1, 2}}},
        {4, {E0, E1, E03, E12}, 2, {{0, 1, 3}, {0, 3, 2}}},
        {3, {E3, E03, E23}, 1, {{0, 1, 2}}},
        {4, {E0, E01, E3, E23}, 2, {{0, 1, 2}, {2, 1, 3}}},
        {6, {E01, E1, E12, E03, E23, E3}, 2, {{0, 1, 2}, {3, 4, 5}}},
        {5, {E0, E1, E3, E12, E23}, 3, {{0, 1, 3}, {0, 3, 4}, {0, 4, 2}}},
        {3, {E2, E23, E12}, 1, {{0, 1, 2}}},
        {6, {E0, E01, E03, E12, E2, E23}, 2, {{0, 1, 2}, {3, 4, 5}}},
        {4, {E01, E1, E23, E2}, 2, {{0, 1, 3}, {0, 3, 2}}},
        {5, {E0, E1, E2, E03, E23}, 3, {{0, 1, 3}, {3, 1, 4}, {4, 1, 2}}},
        {4, {E03, E12, E3, E2}, 2, {{0, 1, 3}, {0, 3, 2}}},
        {5, {E0, E3, E2, E01, E12}, 3, {{0, 3, 1}, {1, 3, 4}, {1, 4, 2}}},
        {5, {E1, E2, E3, E01, E03}, 3, {{3, 0, 1}, {3, 1, 4}, {4, 1, 2}}},
        {4, {E0, E1, E2, E3}, 2, {{0, 1, 3}, {3, 1, 2}}},
    };
    auto value = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
        return values[size_t(y) * size_t(width) + size_t(x)];
    };
    const float half = depth / 2;
    // Keyed by (x, y, kind): kind 0 a corner, 1 the edge to the right, 2 the edge below.
    std::map<std::array<int, 3>, int> points;
    // Both are indexed by point: the mesh index of its front vertex, and that of its first wall
    // layer vertex, or -1 while no wall has needed it.
    std::vector<int> front, layerBase;
    // The back vertex directly follows the front one, so front + 1 finds it everywhere below.
    // Depth runs along the mesh's y axis, and the picture's rows along z.
    auto makePoint = [&](float x, float y) {
        front.push_back(mesh.positions.count);
        layerBase.push_back(-1);
        mesh.positions.Add(cVec3(x, -half, y));
        mesh.positions.Add(cVec3(x, half, y));
        return int(front.size()) - 1;
    };
    auto corner = [&](int x, int y) {
        auto it = points.find({x, y, 0});
        if (it != points.end()) return it->second;
        return points[{x, y, 0}] = makePoint(float(x), float(y));
    };
    auto crossing = [&](int ax, int ay, int bx, int by) {
        // The smaller end and the direction name the edge whichever way it is given: (3, 4) to (3,
        // 5) and its reverse both become (3, 4, 2).
        const std::array<int, 3> key{std::min(ax, bx), std::min(ay, by), ay == by ? 1 : 2};
        auto it = points.find(key);
        if (it != points.end()) return it->second;
        const float da = value(ax, ay) / 255.0f - 0.5f, db = value(bx, by) / 255.0f - 0.5f;
        // The share of the way from a to b: from 255 to 0 it is 0.5 / (0.5 + 0.5) = 0.5.
        const float f = da / (da - db);
        return points[key] = makePoint(float(ax) + float(bx - ax) * f, float(ay) + float(by - ay) * f);
    };
    const int extra = int(layers.size());
    // Row 0 is the front vertex, row extra + 1 the back one, and the rows between are created
    // together on first use, so neighbouring walls share them. With no layers only the first two
    // cases occur.
    auto layer = [&](int point, int k) {
        if (k == 0) return front[size_t(point)];
        if (k == extra + 1) return front[size_t(point)] + 1;
        if (layerBase[size_t(point)] < 0) {
            layerBase[size_t(point)] = mesh.positions.count;
            // Taken as copies, since the loop adds to the very array they come from.
            const cVec3 f = mesh.positions[front[size_t(point)]], b = mesh.positions[front[size_t(point)] + 1];
            for (float t : layers) mesh.positions.Add(f * (1 - t) + b * t);
        }
        return layerBase[size_t(point)] + k - 1;
    };
    for (int y = -1; y <= height; ++y)
        for (int x = -1; x <= width; ++x) {
            const int mask = (value(x, y) > 127 ? 1 : 0) | (value(x + 1, y) > 127 ? 2 : 0) |
                             (value(x + 1, y + 1) > 127 ? 8 : 0) | (value(x, y + 1) > 127 ? 4 : 0);
            const CellCase& k = kCases[mask];
            int id[6];
            bool isCrossing[6];
            for (int i = 0; i < k.points; ++i) {
                const int p = k.point[i];
                isCrossing[i] = p >= E01;
                switch (p) {
                    case E0: id[i] = corner(x, y); break;
                    case E1: id[i] = corner(x + 1, y); break;
                    case E2: id[i] = corner(x + 1, y + 1); break;
                    case E3: id[i] = corner(x, y + 1); break;
                    case E01: id[i] = crossing(x, y, x + 1, y); break;
                    case E12: id[i] = crossing(x + 1, y, x + 1, y + 1); break;
                    case E23: id[i] = crossing(x, y + 1, x + 1, y + 1); break;
                    default: id[i] = crossing(x, y, x, y + 1); break;
                }
            }
            // Each triangle is written for the front and then for the back with its corners
            // reversed, so that the two caps face opposite ways.
            for (int t = 0; t < k.triangles; ++t) {
                const int8_t* tri = k.triangle[t];
                const int a = id[tri[0]], b = id[tri[1]], c = id[tri[2]];
                mesh.AddHeader(3, 0, 0);
                mesh.AddCorner(front[size_t(a)]), mesh.AddCorner(front[size_t(b)]), mesh.AddCorner(front[size_t(c)]);
                mesh.AddHeader(3, 0, 0);
                mesh.AddCorner(front[size_t(c)] + 1), mesh.AddCorner(front[size_t(b)] + 1),
                    mesh.AddCorner(front[size_t(a)] + 1);
                for (int e = 0; e < 3; ++e) {
                    const int from = tri[e], to = tri[(e + 1) % 3];
                    // An edge with a corner at either end is shared with another triangle and
                    // needs no wall.
                    if (!isCrossing[from] || !isCrossing[to]) continue;
                    const int u = id[from], w = id[to];
                    if (outline) {
                        const cVec3 pu = mesh.positions[front[size_t(u)]], pw = mesh.positions[front[size_t(w)]];
                        outline->insert(outline->end(), {pu.x, pu.z, pw.x, pw.z});
                    }
                    // One quad between each pair of neighbouring rows: 5 layers give 6 quads.
                    for (int q = 0; q <= extra; ++q) {
                        // The wall's far end gets its layer vertices first.
                        const int c3 = layer(w, q + 1), c2 = layer(u, q + 1), c1 = layer(u, q), c0 = layer(w, q);
                        // The quad runs from w to u on the front side, against the cap's u to w,
                        // so wall and cap agree in winding along their shared edge.
                        mesh.AddHeader(4, 0, 0);
                        mesh.AddCorner(c0), mesh.AddCorner(c1), mesh.AddCorner(c2), mesh.AddCorner(c3);
                    }
                }
            }
        }
}

// ---- Pictures.

// Grey levels crowding the threshold, lone pixels, checkerboard saddles and
// solid runs to the border, from a seeded generator.
std::vector<uint8_t> TrickyGrey(int width, int height, unsigned seed) {
    // The generator's sequence is fixed by the standard and reduced with a plain remainder, so a
    // seed gives the same picture on every platform.
    std::mt19937 random(seed);
    std::vector<uint8_t> grey(size_t(width) * size_t(height));
    const uint8_t levels[] = {0, 0, 0, 1, 126, 127, 128, 129, 254, 255, 255, 255};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t g;
            // Blocks of 7 x 5 pixels take turns between the four patterns, shifting by one from
            // each row of blocks to the next.
            const int region = (x / 7 + y / 5) % 4;
            if (region == 0) g = ((x + y) & 1) ? 255 : 0;               // saddles
            else if (region == 1) g = levels[random() % 12];            // threshold noise
            else if (region == 2) g = uint8_t(random() % 256);          // anything
            else g = (random() % 9 == 0) ? 0 : 255;                     // solid with holes
            grey[size_t(y) * size_t(width) + size_t(x)] = g;
        }
    return grey;
}

// The first four sizes reach only the first two patterns; 1 x 1 comes out black and 2 x 2 is a
// single checkerboard saddle. From 37 x 23 on all four patterns occur.
const int kSizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {37, 23}, {64, 300}, {301, 97}, {160, 700}};

// Stricter than ==, which would let 0 and -0 pass as equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PictureTraceReference, OutlineMatchesTheCellByCellWalk) {
    unsigned seed = 1;
    for (const auto& size : kSizes) {
        const int w = size[0], h = size[1];
        const std::vector<uint8_t> grey = TrickyGrey(w, h, seed++);
        // Green and alpha both carry the level; some pixels get a weaker alpha.
        std::vector<uint32_t> pixels(grey.size());
        for (size_t i = 0; i < grey.size(); ++i) {
            const uint32_t alpha = i % 13 == 0 ? 200u : 255u;
            // Blue comes from another pixel, so a tracer that let it influence the level would
            // differ from the reference.
            pixels[i] = alpha << 24 | uint32_t(grey[i]) << 8 | uint32_t(grey[(i * 7) % grey.size()]);
        }
        const std::vector<RefPoint> expected = ReferenceOutline(pixels.data(), w, h);
        paint::StrokePointList_t out;
        paint::TraceOutline(pixels.data(), w, h, out);
        ASSERT_EQ(size_t(out.NValues), expected.size()) << w << " x " << h;
        for (size_t i = 0; i < expected.size(); ++i) {
            const paint::StrokePoint& p = out.Values[i];
            ASSERT_TRUE(SameBits(p.pt2D[0], expected[i].x) && SameBits(p.pt2D[1], expected[i].y))
                << w << " x " << h << " point " << i;
            ASSERT_EQ(p.LastPoint != 0, expected[i].last) << w << " x " << h << " point " << i;
        }
    }
}

// A failed ASSERT leaves only this function, and the calling test goes on. The counts are compared
// first because the loops index both meshes by the count of one.
void ExpectSameMesh(const comms::PolyMesh& mesh, const comms::PolyMesh& expected, const char* what, int w, int h) {
    ASSERT_EQ(mesh.positions.count, expected.positions.count) << what << " " << w << " x " << h;
    for (int i = 0; i < mesh.positions.count; ++i)
        for (int a = 0; a < 3; ++a)
            ASSERT_TRUE(SameBits(mesh.positions[i][a], expected.positions[i][a]))
                << what << " " << w << " x " << h << " vertex " << i << " " << a << ": " << mesh.positions[i][a] << " vs " << expected.positions[i][a];
    ASSERT_EQ(mesh.polygons.count, expected.polygons.count) << what << " " << w << " x " << h;
    for (int i = 0; i < mesh.polygons.count; ++i) {
        // Headers and corners lie in the same array, so comparing raw records covers polygon
        // sizes, corner order and the order of the polygons.
        const comms::RawPolyRecord &r = mesh.polygons[i], &e = expected.polygons[i];
        ASSERT_TRUE(r.a == e.a && r.b == e.b && r.c == e.c) << what << " " << w << " x " << h << " record " << i;
    }
}

TEST(PictureTraceReference, ExtrusionMatchesTheCellByCellWalk) {
    unsigned seed = 100;
    const std::vector<float> layers{0.0125f, 0.25f, 0.5f, 0.75f, 0.9875f};
    for (const auto& size : kSizes) {
        const int w = size[0], h = size[1];
        const std::vector<uint8_t> grey = TrickyGrey(w, h, seed++);
        const std::vector<float> values(grey.begin(), grey.end());
        for (int withOutline = 0; withOutline < 2; ++withOutline) {
            // Both meshes already hold a triangle, so the new parts start past it.
            comms::PolyMesh mesh, expected;
            for (comms::PolyMesh* m : {&mesh, &expected}) {
                for (int k = 0; k < 3; ++k) m->positions.Add(cVec3(float(k), 1, 2));
                m->AddHeader(3, 0, 0);
                for (int k = 0; k < 3; ++k) m->AddCorner(k);
            }
            // Braces make a list holding the single value 7, not seven zeros. Both sides must
            // append behind it.
            std::vector<float> outline{7}, expectedOutline{7};
            paint::ExtrudeCoverage(values, w, h, mesh, 3.0f, layers, withOutline ? &outline : nullptr);
            ReferenceExtrusion(values, w, h, expected, 3.0f, layers, withOutline ? &expectedOutline : nullptr);
            ExpectSameMesh(mesh, expected, "coverage", w, h);
            ASSERT_EQ(outline.size(), expectedOutline.size());
            for (size_t i = 0; i < outline.size(); ++i) ASSERT_TRUE(SameBits(outline[i], expectedOutline[i])) << i;
        }
    }
}

TEST(PictureTraceReference, TextMeshMatchesTheCellByCellWalk) {
    unsigned seed = 200;
    for (const auto& size : kSizes) {
        const int w = size[0], h = size[1];
        const std::vector<uint8_t> grey = TrickyGrey(w, h, seed++);
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, w, h, 1, 1);
        for (size_t i = 0; i < grey.size(); ++i) {
            uint8_t* p = image.data + i * 4;
            p[0] = grey[i], p[1] = grey[(i * 5) % grey.size()], p[2] = grey[i], p[3] = i % 11 ? 255 : 230;
        }
        comms::PolyMesh mesh;
        paint::ExtrudeTextMesh(image, mesh, 8, 4);

        // The same by hand: coverage, the reference slab, then (row, column,
        // depth) normalised to a unit length along the text.
        std::vector<float> values(grey.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const uint8_t* p = image.data + i * 4;
            // Multiply, divide by 255, then by 3, truncating both times: three channels of 128
            // with alpha 230 give 88320 / 255 = 346, then 115, which is outside.
            values[i] = float(((int(p[0]) + p[1] + p[2]) * p[3] / 255) / 3);
        }
        comms::PolyMesh expected;
        const float r = 4;
        // Fractions of the depth for r = 4: 0.0125, 0.25, 0.5, 0.75 and 0.9875. They are computed
        // in float, as the comparison is bit for bit.
        const std::vector<float> layers{0.05f / r, 1 / r, 2 / r, 3 / r, 1 - 0.05f / r};
        ReferenceExtrusion(values, w, h, expected, 8, layers, nullptr);
        double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
        for (int i = 0; i < expected.positions.count; ++i) {
            cVec3& p = expected.positions[i];
            // The reference slab is (column, depth, row), so this puts the row first, the column
            // second and the depth last.
            p = cVec3(p.z, p.x, p.y);
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], double(p[a])), hi[a] = std::max(hi[a], double(p[a]));
        }
        // A picture with nothing inside, such as the black 1 x 1 one, has no bounds to divide by.
        if (expected.positions.count > 0 && hi[1] > lo[1]) {
            // Depth needs no centring, as the slab already runs from -4 to 4. All axes are divided
            // by the length along y, which keeps the proportions, and y then starts at -0.5 +
            // 0.50013 = 0.00013. The sums stay in double and are rounded to float once, since an
            // earlier rounding could change the last bits.
            const double c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, 0};
            const double shift[3] = {0.0012, 0.50013, 0.0011};
            for (int i = 0; i < expected.positions.count; ++i)
                for (int a = 0; a < 3; ++a)
                    expected.positions[i][a] =
                        float((double(expected.positions[i][a]) - c[a]) / (hi[1] - lo[1]) + shift[a]);
        }
        ExpectSameMesh(mesh, expected, "text", w, h);
    }
}

}  // namespace
