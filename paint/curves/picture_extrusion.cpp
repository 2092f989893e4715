/*
 * Pictures become solid slabs by marching over the squares between neighbouring pixel centres and
 * cutting each square along the line where the value passes the middle level. ExtrudeTextMesh
 * turns pixels into coverage values, hands them to ExtrudeCoverage, which emits caps and walls
 * cell by cell, and then turns and scales just the vertices that call appended. ExtrudeReliefMesh
 * does its own marching: it gathers directed outline segments per column strip first and then
 * chains them into cap polygons. Both routes store a front vertex directly followed by its back
 * twin, so adding 1 to a front index gives the matching back vertex.
 */
#include "paint/curves/picture_extrusion.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

#include "comms/core/image.h"
#include "comms/io/polymesh.h"
#include "paint/curves/picture_outlines.h"
#include "voxel/primitives/primitives.h"

namespace paint {

using comms::cVec3;

namespace {

// Points of a cell: corners e0 (x, y), e1 (x + 1, y), e2 (x + 1, y + 1),
// e3 (x, y + 1), then the crossings e0|e1, e1|e2, e2|e3, e0|e3.
enum { E0, E1, E2, E3, E01, E12, E23, E03 };
// One way a cell can be cut: point lists the corners and crossings in use, and triangle indexes
// into point, not into the enum. Inside corners that touch only diagonally (masks 6 and 9) stay
// two separate triangles. No diagonal shared by two triangles of a case joins two crossings, so a
// triangle side between two crossings is exactly an outline piece. The wall code depends on that;
// an entry breaking it would grow walls inside the solid.
struct CellCase {
    int points;
    int8_t point[6];
    int triangles;
    int8_t triangle[3][3];
};
// By inside mask: e0 1, e1 2, e3 4, e2 8.
const CellCase kCellCases[16] = {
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

// Appends a header for three corners and then the corners. The size estimate in ExtrudeCoverage
// counts this as 4 polygon records, and a quad as 5, so the two have to change together.
void AddTriangle(comms::PolyMesh& mesh, int a, int b, int c) {
    mesh.AddHeader(3, 0, 0);
    mesh.AddCorner(a);
    mesh.AddCorner(b);
    mesh.AddCorner(c);
}

void AddQuad(comms::PolyMesh& mesh, int a, int b, int c, int d) {
    mesh.AddHeader(4, 0, 0);
    mesh.AddCorner(a);
    mesh.AddCorner(b);
    mesh.AddCorner(c);
    mesh.AddCorner(d);
}

}  // namespace

// Makes two passes over the same cells: the first counts so the lists can be grown once, the
// second creates points on first use and emits triangles and walls. The results are appended, so
// earlier mesh content keeps its indices. Bad sizes or too few values leave the mesh and the
// outline as they were.
void ExtrudeCoverage(const std::vector<float>& values, int width, int height, comms::PolyMesh& mesh, float depth,
                     const std::vector<float>& layers, std::vector<float>* outline) {
    if (width <= 0 || height <= 0 || values.size() < size_t(width) * size_t(height)) return;
    // Grid corners run from -1 to width + 1 and -1 to height + 1; a corner,
    // and the edges to its right and below it, share its slot. The cells are
    // walked row by row, so the corners and edges along two rows and the
    // edges down from one are all that is ever looked up.
    const size_t span = size_t(width) + 3;
    std::vector<int> cornerRows(2 * span), rightRows(2 * span), downRow(span);
    auto slot = [](int x) { return size_t(int64_t(x) + 1); };
    // Reading 0 outside the grid lets the cell walk go one step past each border, so a shape
    // touching the picture's edge still gets a closed wall there.
    auto value = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
        return values[size_t(y) * size_t(width) + size_t(x)];
    };
    const float half = depth / 2;
    // Per point: its front vertex (the back one follows it) and the first of
    // its wall layer vertices (-1 until a wall needs them).
    std::vector<int> front, layerBase;
    // Returns an index into front and layerBase, not a mesh vertex index; go through front to
    // reach the mesh. The picture row goes into z, and y carries the depth.
    auto makePoint = [&](float x, float y) {
        const int v = mesh.positions.count;
        mesh.positions.Add(cVec3(x, -half, y));
        mesh.positions.Add(cVec3(x, half, y));
        front.push_back(v);
        layerBase.push_back(-1);
        return int(front.size()) - 1;
    };
    // Creates the point on a cut edge once and remembers it in the caller's slot, so the
    // neighbouring cell reuses the same vertices and the surface stays joined. The case table asks
    // for a crossing only where one end is inside and the other is not, so da and db differ and
    // the division is defined. With 255 at a and 0 at b, f = 0.5 / (0.5 + 0.5) = 0.5, the middle
    // of the edge.
    auto crossing = [&](int& id, int ax, int ay, int bx, int by) {
        if (id < 0) {
            const float da = value(ax, ay) / 255.0f - 0.5f, db = value(bx, by) / 255.0f - 0.5f;
            const float f = da / (da - db);
            id = makePoint(float(ax) + float(bx - ax) * f, float(ay) + float(by - ay) * f);
        }
        return id;
    };
    const int extra = int(layers.size());
    // Maps level k of a wall to a vertex: 0 is the front, extra + 1 the back, and the levels
    // between are created together on the first request. Only crossings reach this, so points in
    // the interior of a cap get no layer vertices.
    auto layer = [&](int point, int k) {
        if (k == 0) return front[size_t(point)];
        if (k == extra + 1) return front[size_t(point)] + 1;
        if (layerBase[size_t(point)] < 0) {
            layerBase[size_t(point)] = mesh.positions.count;
            // f and b are copies, so they stay valid while the loop adds to the list they were
            // read from.
            const cVec3 f = mesh.positions[front[size_t(point)]], b = mesh.positions[front[size_t(point)] + 1];
            for (float t : layers) mesh.positions.Add(f * (1 - t) + b * t);
        }
        return layerBase[size_t(point)] + k - 1;
    };
    auto maskAt = [&](int x, int y) {
        return (value(x, y) > 127 ? 1 : 0) | (value(x + 1, y) > 127 ? 2 : 0) | (value(x + 1, y + 1) > 127 ? 8 : 0) |
               (value(x, y + 1) > 127 ? 4 : 0);
    };
    // The lists are sized once from the cells' cases: a point per inside
    // pixel and per crossed edge (2 vertices, the crossings their layers
    // too), 2 triangles per table triangle, a wall per crossing pair.
    {
        // Counts the wall pieces of each case from the table itself, with the same two-crossings
        // test the emitting loop uses, so a changed table cannot put the estimate out of step.
        static const auto walls = [] {
            std::array<int, 16> w{};
            for (int m = 0; m < 16; ++m)
                for (int t = 0; t < kCellCases[m].triangles; ++t)
                    for (int e = 0; e < 3; ++e)
                        w[size_t(m)] += kCellCases[m].point[kCellCases[m].triangle[t][e]] >= E01 &&
                                        kCellCases[m].point[kCellCases[m].triangle[t][(e + 1) % 3]] >= E01;
            return w;
        }();
        int64_t inside = 0, crossings = 0, triangles = 0, wallCount = 0;
        for (int y = -1; y <= height; ++y)
            for (int x = -1; x <= width; ++x) {
                const int m = maskAt(x, y);
                if (m == 0) continue;
                // Each cell counts only its e0 corner and the edges from e0 to e1 and e3, so
                // shared corners and edges are counted once. A lone inside pixel with two layers
                // gives 1 inside, 4 crossings, 4 triangles and 4 walls: 2 * 5 + 4 * 2 = 18
                // vertices and 4 * 8 + 4 * 3 * 5 = 92 records.
                inside += (m & 1) != 0;
                crossings += ((m & 1) != 0) != ((m & 2) != 0);
                crossings += ((m & 1) != 0) != ((m & 4) != 0);
                triangles += kCellCases[m].triangles;
                wallCount += walls[size_t(m)];
            }
        const int64_t vertices = mesh.positions.count + 2 * (inside + crossings) + crossings * extra;
        const int64_t records = mesh.polygons.count + triangles * 8 + wallCount * (extra + 1) * 5;
        // The counts are 64-bit; the casts to int below hold only under this limit.
        if (vertices < INT32_MAX && records < INT32_MAX) {
            mesh.positions.GrowIfNeeded(int(vertices));
            mesh.polygons.GrowIfNeeded(int(records));
            front.reserve(size_t(inside + crossings));
            layerBase.reserve(size_t(inside + crossings));
        }
    }
    for (int y = -1; y <= height; ++y) {
        // Row y's slots are the ones row y - 1 left as its lower row; row
        // y + 1 starts empty.
        int* topCorner = cornerRows.data() + span * size_t((y + 1) & 1);
        int* bottomCorner = cornerRows.data() + span * size_t((y + 2) & 1);
        int* topRight = rightRows.data() + span * size_t((y + 1) & 1);
        int* bottomRight = rightRows.data() + span * size_t((y + 2) & 1);
        if (y == -1) {
            std::fill(topCorner, topCorner + span, -1);
            std::fill(topRight, topRight + span, -1);
        }
        std::fill(bottomCorner, bottomCorner + span, -1);
        std::fill(bottomRight, bottomRight + span, -1);
        // Edges running down belong to a single row of cells, so nothing carries over; a stale id
        // here would tie this row to crossings of the row above.
        std::fill(downRow.begin(), downRow.end(), -1);
        for (int x = -1; x <= width; ++x) {
            const int mask = maskAt(x, y);
            const CellCase& k = kCellCases[mask];
            if (!k.points) continue;
            int id[6];
            bool isCrossing[6];
            for (int i = 0; i < k.points; ++i) {
                const int p = k.point[i];
                isCrossing[i] = p >= E01;
                switch (p) {
                    case E0: case E1: case E2: case E3: {
                        const int cx = x + (p == E1 || p == E2 ? 1 : 0), cy = y + (p >= E2 ? 1 : 0);
                        int& at = (cy == y ? topCorner : bottomCorner)[slot(cx)];
                        if (at < 0) at = makePoint(float(cx), float(cy));
                        id[i] = at;
                        break;
                    }
                    case E01: id[i] = crossing(topRight[slot(x)], x, y, x + 1, y); break;
                    case E12: id[i] = crossing(downRow[slot(x + 1)], x + 1, y, x + 1, y + 1); break;
                    case E23: id[i] = crossing(bottomRight[slot(x)], x, y + 1, x + 1, y + 1); break;
                    default: id[i] = crossing(downRow[slot(x)], x, y, x, y + 1); break;
                }
            }
            for (int t = 0; t < k.triangles; ++t) {
                const int8_t* tri = k.triangle[t];
                const int a = id[tri[0]], b = id[tri[1]], cc = id[tri[2]];
                AddTriangle(mesh, front[size_t(a)], front[size_t(b)], front[size_t(cc)]);
                // The back cap takes the same corners in reverse order, so it faces away from the
                // front cap.
                AddTriangle(mesh, front[size_t(cc)] + 1, front[size_t(b)] + 1, front[size_t(a)] + 1);
                for (int e = 0; e < 3; ++e) {
                    const int from = tri[e], to = tri[(e + 1) % 3];
                    // A side between two crossings is outline; other sides lie inside the cap or
                    // on a cell border where the neighbouring cell carries on.
                    if (!isCrossing[from] || !isCrossing[to]) continue;
                    const int u = id[from], w = id[to];
                    if (outline) {
                        const cVec3 pu = mesh.positions[front[size_t(u)]], pw = mesh.positions[front[size_t(w)]];
                        outline->insert(outline->end(), {pu.x, pu.z, pw.x, pw.z});
                    }
                    // The front cap runs this side from u to w, so the quad runs it from w to u;
                    // opposite directions along the shared edge keep caps and walls wound
                    // consistently.
                    for (int q = 0; q <= extra; ++q) AddQuad(mesh, layer(w, q), layer(u, q), layer(u, q + 1), layer(w, q + 1));
                }
            }
        }
    }
}

void ExtrudeTextMesh(const comms::cImage& image, comms::PolyMesh& mesh, float depth, int wallRows) {
    const int W = image.width, H = image.height;
    if (W <= 0 || H <= 0 || !image.data) return;
    std::vector<float> values(size_t(W) * size_t(H));
    for (size_t i = 0; i < values.size(); ++i) {
        const uint8_t* p = image.data + i * 4;
        // Integer division keeps the values whole, so an inside value is at least 128 and lies
        // above the 127.5 level used by the crossings. A white pixel with a fourth byte of 128
        // gives 765 * 128 / 255 = 384, then 128, which is inside; with 127 it gives 127, outside.
        values[i] = float(((int(p[0]) + p[1] + p[2]) * p[3] / 255) / 3);
    }
    // r + 1 layers give r + 2 quads along each wall. For r = 4 the layers are 0.0125, 0.25, 0.5,
    // 0.75 and 0.9875; for r = 1 they are 0.05 and 0.95. They must rise, because each quad joins
    // one layer to the next.
    const int r = std::max(wallRows, 1);
    std::vector<float> layers;
    layers.push_back(0.05f / float(r));
    for (int L = 2; L <= r; ++L) layers.push_back(float(L - 1) / float(r));
    layers.push_back(1 - 0.05f / float(r));
    const int first = mesh.positions.count;
    ExtrudeCoverage(values, W, H, mesh, depth, layers);
    // (column, depth, row) becomes (row, column, depth); the length along
    // the text is 1.
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (int i = first; i < mesh.positions.count; ++i) {
        cVec3& p = mesh.positions[i];
        // This is a cyclic swap of the axes, a rotation and not a mirroring, so the winding of the
        // faces survives.
        p = cVec3(p.z, p.x, p.y);
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], double(p[a])), hi[a] = std::max(hi[a], double(p[a]));
    }
    const double w = hi[1] - lo[1];
    // With no inside pixel nothing was added and lo and hi still hold their start values, so the
    // scaling is skipped.
    if (mesh.positions.count > first && w > 0) {
        // The depth needs no centring, as it already runs from -depth/2 to depth/2, but it is
        // divided by w like the other axes. After the shift, y runs from about 0.00013 to 1.00013.
        const double c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, 0};
        const double shift[3] = {0.0012, 0.50013, 0.0011};
        for (int i = first; i < mesh.positions.count; ++i) {
            cVec3& p = mesh.positions[i];
            for (int a = 0; a < 3; ++a) p[a] = float((double(p[a]) - c[a]) / w + shift[a]);
        }
    }
    voxel::EnsureDefaultObjectEntries(mesh);
}

// Works in three stages: build a smoothed grid, collect the outline segments of each column of
// cells, then walk each column's segments into closed polygons. The smoothed border is 0 and the
// grid has an empty margin, so no outline runs off the grid.
void ExtrudeReliefMesh(const comms::cImage& image, comms::PolyMesh& mesh, float depth) {
    const int W = image.width, H = image.height;
    if (W > 0 && H > 0 && image.data) {
        // The green channel smoothed over 3 x 3 (border pixels 0), then
        // pushed clear of the middle grey, in a grid with two empty cells
        // around it.
        const int gw = W + 4, gh = H + 4;
        std::vector<float> grid(size_t(gw) * size_t(gh), 0.0f);
        auto green = [&](int x, int y) { return float(image.data[(size_t(y) * size_t(W) + size_t(x)) * 4 + 1]); };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float g = 0;
                if (x >= 1 && y >= 1 && x <= W - 2 && y <= H - 2) {
                    float sum = 0, weights = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const float k = 1.0f / float(dx * dx + dy * dy + 1);
                            sum += green(x + dx, y + dy) * k;
                            weights += k;
                        }
                    g = sum / weights;
                }
                // The gap from 125 to 130 makes the 128 inside test agree with the 127.5 crossing
                // level and keeps crossings off the grid points. With 125 at column 3 and 255 at
                // column 4 the crossing is at about 3.019, so it is not mistaken for one on the
                // strip line at 3.
                g = g < 127.5f ? std::min(g, 125.0f) : std::max(g, 130.0f);
                grid[size_t(y + 2) * size_t(gw) + size_t(x + 2)] = g;
            }
        auto value = [&](int x, int y) { return grid[size_t(y) * size_t(gw) + size_t(x)]; };
        // One vertex pair per crossed grid edge: front (row, column, +d/2),
        // back (row, column, -d/2).
        std::vector<int> rightVertex(grid.size(), -1), downVertex(grid.size(), -1);
        std::vector<float> rowOf, columnOf;  // by front vertex / 2 from the first
        const int first = mesh.positions.count;
        // The id is kept under the edge's upper or left end, so the order of the two ends does not
        // matter and cells on either side get the same vertex. Rows and columns are recorded along
        // with the vertices, in step, which is what lets rowAt and columnAt use (v - first) / 2.
        auto vertexOn = [&](int ax, int ay, int bx, int by) {
            const bool across = ay == by;
            int& id = (across ? rightVertex : downVertex)[size_t(std::min(ay, by)) * size_t(gw) + size_t(std::min(ax, bx))];
            if (id < 0) {
                const float fa = value(ax, ay) - 127.5f, fb = value(bx, by) - 127.5f;
                const float px = (fa * float(bx) - fb * float(ax)) / (fa - fb);
                const float py = (fa * float(by) - fb * float(ay)) / (fa - fb);
                id = mesh.positions.count;
                mesh.positions.Add(cVec3(py, px, depth / 2));
                mesh.positions.Add(cVec3(py, px, -depth / 2));
                rowOf.push_back(py);
                columnOf.push_back(px);
            }
            return id;
        };
        // An outline piece directed from a to b with the inside on its right, seen with rows
        // running downwards. gone marks pieces already used by a finished polygon.
        struct Seg { int a, b; bool gone; };
        std::vector<std::vector<Seg>> columns(size_t(W) + 3);
        // Corners c0 (x, y), c1 (x + 1, y), c2 (x, y + 1), c3 (x + 1, y + 1).
        static const int kSeg[16][2][4] = {
            {}, {{2, 0, 0, 1}}, {{0, 1, 1, 3}}, {{2, 0, 1, 3}}, {{3, 2, 2, 0}}, {{3, 2, 1, 0}},
            {{0, 1, 1, 3}, {3, 2, 2, 0}}, {{3, 2, 1, 3}}, {{1, 3, 3, 2}}, {{2, 0, 0, 1}, {1, 3, 3, 2}},
            {{0, 1, 3, 2}}, {{2, 0, 3, 2}}, {{1, 3, 2, 0}}, {{1, 3, 0, 1}}, {{0, 1, 2, 0}}, {}};
        static const int kCount[16] = {0, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 0};
        for (int x = 0; x <= W + 2; ++x)
            for (int y = 0; y <= H + 2; ++y) {
                const int cx[4] = {x, x + 1, x, x + 1}, cy[4] = {y, y, y + 1, y + 1};
                int c = 0;
                for (int k = 0; k < 4; ++k)
                    if (value(cx[k], cy[k]) >= 128) c |= 1 << k;
                for (int s = 0; s < kCount[c]; ++s) {
                    const int* g = kSeg[c][s];
                    const int firstEdge = vertexOn(cx[g[0]], cy[g[0]], cx[g[1]], cy[g[1]]);
                    const int secondEdge = vertexOn(cx[g[2]], cy[g[2]], cx[g[3]], cy[g[3]]);
                    // The table's edges are stored swapped to get that direction. With only c0
                    // inside, the table names the left edge and then the top one, so the piece
                    // runs from top to left with c0 on its right.
                    columns[size_t(x)].push_back({secondEdge, firstEdge, false});
                }
            }
        auto rowAt = [&](int v) { return rowOf[size_t((v - first) / 2)]; };
        auto columnAt = [&](int v) { return columnOf[size_t((v - first) / 2)]; };
        for (int x = 0; x <= W + 2; ++x) {
            std::vector<Seg>& segs = columns[size_t(x)];
            auto onLeft = [&](int v) { return NearlyEqual(columnAt(v), float(x)); };
            auto onRight = [&](int v) { return NearlyEqual(columnAt(v), float(x + 1)); };
            // Each round uses up at least its starting piece, so the strip empties. Every outline
            // loop meets a strip line, because it encloses grid points and those lie on the lines;
            // starting from pieces that touch a line therefore finds them.
            for (int round = 0; round < 10000; ++round) {
                int startSeg = -1;
                for (size_t i = 0; i < segs.size() && startSeg < 0; ++i)
                    if (!segs[i].gone && onLeft(segs[i].a)) startSeg = int(i);
                for (size_t i = 0; i < segs.size() && startSeg < 0; ++i)
                    if (!segs[i].gone && onRight(segs[i].b)) startSeg = int(i);
                if (startSeg < 0) break;
                std::vector<int> polygon{segs[size_t(startSeg)].a, segs[size_t(startSeg)].b};
                std::vector<int> used{startSeg};
                const int start = polygon[0];
                int current = polygon[1];
                for (int step = 0; step < 10001; ++step) {
                    int next = -1;
                    bool along = false;  // the walk follows a strip line to next's start
                    // At a strip line the outline leaves for the next strip, so the polygon is
                    // closed along the line instead. Keeping the inside on the right means going
                    // down the right line and up the left one, to the nearest piece that starts
                    // there. A plain horizontal band gives four corners: across its top edge, down
                    // the right line, back along the bottom edge and up the left line.
                    if (onRight(current) || onLeft(current)) {
                        const bool right = onRight(current);
                        float best = 1e30f;
                        for (size_t i = 0; i < segs.size(); ++i) {
                            if (segs[i].gone) continue;
                            const int a = segs[i].a;
                            if (right ? !onRight(a) : !onLeft(a)) continue;
                            const float d = right ? rowAt(a) - rowAt(current) : rowAt(current) - rowAt(a);
                            if (d >= 0 && d < best) best = d, next = int(i);
                        }
                        along = true;
                    } else {
                        // Within the strip the next piece starts at the very vertex where the last
                        // one ended, so comparing ids is enough.
                        for (size_t i = 0; i < segs.size() && next < 0; ++i)
                            if (!segs[i].gone && segs[i].a == current) next = int(i);
                    }
                    if (next < 0) break;
                    const Seg s = segs[size_t(next)];
                    if (along) {
                        // Pieces are not marked gone during the walk, so the starting one can be
                        // found again here and end it, without adding its first corner twice.
                        if (s.a == start) break;
                        polygon.push_back(s.a);
                    }
                    used.push_back(next);
                    current = s.b;
                    if (current == start) break;
                    polygon.push_back(current);
                }
                mesh.AddHeader(int(polygon.size()), 0, 0);
                // The front cap is written backwards and the back cap forwards, so the two face
                // opposite ways.
                for (size_t i = polygon.size(); i-- > 0;) mesh.AddCorner(polygon[i]);
                mesh.AddHeader(int(polygon.size()), 0, 0);
                for (int v : polygon) mesh.AddCorner(v + 1);
                for (int i : used) {
                    Seg& s = segs[size_t(i)];
                    if (s.gone) continue;
                    // Walls stand only on outline pieces. The stretches along strip lines get
                    // none, since the slab continues there in the next strip.
                    AddQuad(mesh, s.b + 1, s.a + 1, s.a, s.b);
                    s.gone = true;
                }
            }
        }
    }
    // These entries are added even when the picture is empty and no geometry was made.
    mesh.materials.Add(comms::cMeshMaterial());
    mesh.objects.Add(comms::MeshObjectInfo());
}

}  // namespace paint
