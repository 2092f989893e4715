// UV islands: rasterisation into cells, the packer's grid, placement in rows
// or by the shell search, the scale search, and the island set's packing job.

#include "retopo/uv/islands.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "paint/tools/progress_box.h"
#include "retopo/uv/uv_globals.h"
#include "ui/kit/localized_text.h"
#include "ui/options/user_folders.h"

namespace retopo {

// Anything above 1 makes FootprintOf offer four orientations. Pack sets it for its own run and
// puts it back to 4 on its way out.
int PackOrientationCount = 4;
// SearchScale divides the scale by the larger of this and 64, so values below 64 change nothing.
float PackScalePrecision = 8.0f;
// Index, in the set's current order, of the island at which rasterising stopped. It is -1 after a
// successful search; a search that gives up leaves it at 0 or above.
int PackFailedIsland = -1;
// When set, FindEqualVertex matches nothing, so no island becomes a duplicate and each is packed
// by itself.
bool DuplicateSearchOff = false;

namespace {

bool Finite(const comms::cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

int RandomDraw() { return comms::RandomIntInRange(0, 32768); }

}  // namespace

// ---------------------------------------------------------------------------
// OneCluster

OneCluster::OneCluster() {
    dilation = 0.0f;
    for (int k = 0; k < 3; ++k) {
        cornerPositions[k] = cornerRaster[k] = cornerUV[k] = cornerNormals[k] = comms::cVec3(0, 0, 0);
    }
}

OneCluster::~OneCluster() = default;

// Has to run before an island is rasterised at another scale: RasterizeCovered sizes and zeroes
// ownerMap and edgeMap only when ownerMap is empty.
void OneCluster::FreeMaps() {
    cells.clear();
    ownerMap = {};
    positionMap = {};
    normalMap = {};
    uvMap = {};
    edgeMap = {};
    rasterMin[0] = rasterMin[1] = rasterMax[0] = rasterMax[1] = rasterSize[0] = rasterSize[1] = 0;
}

// Sums twice the signed uv area and, if it is negative, mirrors the island by swapping u and v.
// Triangle (0,0), (0,1), (1,0) gives -1 and becomes (0,0), (1,0), (0,1) with +1. A second call
// then finds a positive area and does nothing, so PackAtScale can call it on each try.
void OneCluster::FixWinding() {
    double area = 0;
    const int n = int(vertices.size());
    for (const IslandTriangle& t : triangles) {
        const int a = t.Corner[0], b = t.Corner[1], c = t.Corner[2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        const IslandVertex &p0 = vertices[size_t(a)], &p1 = vertices[size_t(b)], &p2 = vertices[size_t(c)];
        const double z = double(p1.u - p0.u) * double(p2.v - p0.v) - double(p1.v - p0.v) * double(p2.u - p0.u);
        if (std::isfinite(z)) area += z;
    }
    if (area >= 0) return;
    for (IslandVertex& v : vertices) {
        std::swap(v.u, v.v);
        std::swap(v.sourceU, v.sourceV);
        std::swap(v.packedX, v.packedY);
    }
}

// Solves for the weights of the three corners by the normal equations of the two edges that meet
// at the third corner. For corners (1,0), (0,1), (0,0) and the point (0.25, 0.25) the result is
// 0.25, 0.25, 0.5.
bool OneCluster::Barycentric(comms::cVec3& out, double x0, double y0, double x1, double y1, double x2, double y2,
                             double px, double py) {
    const double e0x = x0 - x2, e0y = y0 - y2, e1x = x1 - x2, e1y = y1 - y2, dx = px - x2, dy = py - y2;
    const double a = e0x * e0x + e0y * e0y, b = e1x * e1x + e1y * e1y, c = e0x * e1x + e0y * e1y;
    const double det = a * b - c * c;
    // det is the square of twice the triangle's area. The negated comparison also turns away NaN,
    // and out is then left untouched.
    if (!(std::fabs(det) >= 1e-20)) return false;
    const double d0 = e0x * dx + e0y * dy, d1 = e1x * dx + e1y * dy;
    const float A = float((b * d0 - c * d1) / det), B = float((a * d1 - c * d0) / det);
    out = comms::cVec3(A, B, 1.0f - A - B);
    return true;
}

// The colour comes first because it is written into the maps and cells; the shuffle comes last
// because it needs the finished cells.
void OneCluster::Rasterize(int scaleX, int scaleY, float factorX, float factorY) {
    DrawColour();
    RasterizeCovered(scaleX, scaleY, factorX, factorY);
    ShuffleCells();
}

void OneCluster::DrawColour() {
    const int r = RandomDraw() % 255, g = RandomDraw() % 255, b = RandomDraw() % 255;
    // The top byte is 0xFF, so a drawn colour is never 0, the value that means uncovered in
    // ownerMap and free in Place.
    colour = int32_t(0xFF000000u + (uint32_t(r) << 16) + (uint32_t(g) << 8) + uint32_t(b));
    // PlotTexel recognises marked texels by this one colour, so no island may draw it for itself.
    if (colour == kIslandMarkColour) colour = kIslandMarkSubstitute;
}

// Entries are found by the present value of colour, so that must still be the one the maps were
// written with. It is updated last for the same reason.
void OneCluster::Recolour(int32_t to) {
    if (to == colour) return;
    for (int32_t& o : ownerMap)
        if (o == colour) o = to;
    for (IslandCell& c : cells)
        if (c.colour == colour) c.colour = to;
    colour = to;
}

// Scales the uv to cells, sizes the raster box, draws the triangles and collects the cells. It
// draws no random numbers and writes to its own island, which lets PackAtScale run it for many
// islands at once.
void OneCluster::RasterizeCovered(int scaleX, int scaleY, float factorX, float factorY) {
    // A successful pack leaves this set; if it stayed so, PlotTexel would skip all texels that do
    // not carry the mark colour.
    onlyMarked = false;
    if (vertices.empty()) {
        // A size of -1 is the sign of failure that PackAtScale looks for.
        rasterSize[0] = rasterSize[1] = -1;
        return;
    }

    // The smallest uv over the vertices whose uv is finite.
    minUV[0] = minUV[1] = 0;
    bool any = false;
    for (const IslandVertex& v : vertices) {
        if (!std::isfinite(v.u) || !std::isfinite(v.v)) continue;
        minUV[0] = any ? std::min(minUV[0], v.u) : v.u;
        minUV[1] = any ? std::min(minUV[1], v.v) : v.v;
        any = true;
    }
    // Cells per uv unit: a scale of 1024 with sizeFactor 1 and factor 0.5 gives 512.
    const float kx = float(scaleX) * sizeFactor[0] * factorX, ky = float(scaleY) * sizeFactor[1] * factorY;
    auto rasterPoint = [&](const IslandVertex& v) {
        return comms::cVec3(kx * (v.u - minUV[0]), ky * (v.v - minUV[1]), 0.0f);
    };

    float lo[2] = {0, 0}, hi[2] = {0, 0};
    any = false;
    for (const IslandVertex& v : vertices) {
        const comms::cVec3 p = rasterPoint(v);
        if (!Finite(p)) continue;
        lo[0] = any ? std::min(lo[0], p.x) : p.x, hi[0] = any ? std::max(hi[0], p.x) : p.x;
        lo[1] = any ? std::min(lo[1], p.y) : p.y, hi[1] = any ? std::max(hi[1], p.y) : p.y;
        any = true;
    }
    // Beyond this the truncation to an integer is not defined; such an
    // island is too large anyway.
    const float kLimit = 1.0e9f;
    for (int k = 0; k < 2; ++k) {
        // Written as a negation so that NaN fails as well.
        if (!(std::fabs(lo[k]) < kLimit && std::fabs(hi[k]) < kLimit)) {
            rasterSize[k] = -1;
            continue;
        }
        // Leaves room for the two-cell border that BuildCells adds. An extent of 0 to 10.4 gives
        // -2 to 13 across, 16 cells, and -2 to 12 upwards, 15 cells.
        rasterMin[k] = int32_t(lo[k]) - 2;
        rasterMax[k] = int32_t(hi[k]) + (k == 0 ? 3 : 2);
        rasterSize[k] = rasterMax[k] - rasterMin[k] + 1;
    }
    for (int k = 0; k < 2; ++k)
        if (rasterSize[k] > kMaxIslandRaster || rasterSize[k] < 0) {
            // With the maximum two below the minimum, max - min + 1 is still the stored size of
            // -1, and loops over the box run zero times.
            rasterSize[k] = -1;
            rasterMax[k] = rasterMin[k] - 2;
        }
    if (rasterSize[0] == -1 || rasterSize[1] == -1) return;

    const int w = rasterSize[0], h = rasterSize[1];
    // Placement, fitting and the fingerprint all measure cells from this one. A box 16 wide that
    // starts at -2 has its centre at 6.
    centreCell[0] = w / 2 + rasterMin[0];
    centreCell[1] = h / 2 + rasterMin[1];
    rasterScale[0] = factorX;
    rasterScale[1] = factorY;
    const size_t n = size_t(w) * size_t(h);
    if (ownerMap.empty()) {
        ownerMap.assign(n, 0);
        edgeMap.assign(n, 0);
    }
    // Trial rasters need coverage alone; without these three maps BuildCells leaves the surface
    // data of its cells unset.
    if (!coverageOnly && positionMap.size() != n) {
        positionMap.assign(n, comms::cVec3(0, 0, 0));
        normalMap.assign(n, comms::cVec3(0, 0, 0));
        uvMap.assign(n, comms::cVec3(0, 0, 0));
    }

    const int nv = int(vertices.size());
    for (const IslandTriangle& t : triangles) {
        bool inRange = true;
        for (int k = 0; k < 3; ++k) inRange = inRange && t.Corner[k] >= 0 && t.Corner[k] < nv;
        if (!inRange) continue;
        comms::cVec3 shifted[3];
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            IslandVertex& c = vertices[size_t(t.Corner[k])];
            // PlotTexel reads the corner members for each texel, so they are filled before the
            // triangle is drawn.
            cornerRaster[k] = rasterPoint(c);
            cornerUV[k] = comms::cVec3(c.u, c.v, 0.0f);
            cornerPositions[k] = c.position;
            cornerNormals[k] = c.normal;
            // The triangle is drawn half a cell down so that whole numbers stand for cell centres;
            // PlotTexel adds the half back when it computes weights. Place later turns and moves
            // the shifted rasterX and rasterY.
            shifted[k] = cornerRaster[k] - comms::cVec3(0.5f, 0.5f, 0.5f);
            c.rasterX = shifted[k].x;
            c.rasterY = shifted[k].y;
            const float record[5] = {shifted[k].x, shifted[k].y, shifted[k].z, c.u, c.v};
            std::copy(record, record + 5, cornerRecords[k]);
            finite = finite && Finite(shifted[k]);
        }
        const comms::cVec3 n = comms::cVec3::Cross(cornerPositions[1] - cornerPositions[0], cornerPositions[2] - cornerPositions[0]);
        const float len = n.Length();
        // A triangle without area gets a zero normal, not a division by zero.
        faceNormal = len > 0 ? n / len : comms::cVec3(0, 0, 0);
        triangleTag = -1;
        if (finite) RasterizeTriangle(shifted[0], shifted[1], shifted[2]);
    }
    BuildCells();
}

// Records one covered texel. A trial raster stores the colour and the edge flag and returns before
// any interpolation; otherwise position, normal and uv are interpolated as well. Texels outside
// the raster box are dropped.
void OneCluster::PlotTexel(int x, int y, float) {
    if (coverageOnly && !onlyMarked) {
        const int lx = x - rasterMin[0], ly = y - rasterMin[1];
        if (lx < 0 || ly < 0 || lx >= rasterSize[0] || ly >= rasterSize[1] || ownerMap.empty()) return;
        const size_t q = size_t(lx) + size_t(ly) * size_t(rasterSize[0]);
        ownerMap[q] = colour;
        if (edgePixel) edgeMap[q] = 1;
        return;
    }
    comms::cVec3 w(0, 0, 0);
    const bool valid = Barycentric(w, cornerRaster[0].x, cornerRaster[0].y, cornerRaster[1].x, cornerRaster[1].y,
                                   cornerRaster[2].x, cornerRaster[2].y, double(x) + 0.5, double(y) + 0.5);
    const int lx = x - rasterMin[0], ly = y - rasterMin[1];
    if (lx < 0 || ly < 0 || lx >= rasterSize[0] || ly >= rasterSize[1] || ownerMap.empty()) return;
    const size_t q = size_t(lx) + size_t(ly) * size_t(rasterSize[0]);
    if (positionMap.size() <= q) return;
    const comms::cVec3 uv = valid ? cornerUV[0] * w.x + cornerUV[1] * w.y + cornerUV[2] * w.z : comms::cVec3(0, 0, 0);
    comms::cVec3 position, normal;
    // A texel centre may lie a little outside its triangle, so weights somewhat below 0 or above 1
    // are accepted. Thin triangles can give extreme ones: 3.5, -1.5, -1 would throw the point far
    // off, so position and normal fall back to the corner average.
    const auto inside = [](float t) { return t > -2.0f && t < 3.0f; };
    if (valid && inside(w.x) && inside(w.y) && inside(w.z)) {
        position = cornerPositions[0] * w.x + cornerPositions[1] * w.y + cornerPositions[2] * w.z;
        normal = cornerNormals[0] * w.x + cornerNormals[1] * w.y + cornerNormals[2] * w.z;
    } else {
        position = (cornerPositions[0] + cornerPositions[1] + cornerPositions[2]) / 3.0f;
        normal = (cornerNormals[0] + cornerNormals[1] + cornerNormals[2]) / 3.0f;
    }
    // After a pack, texels that carry the mark colour take new surface data and the rest stay as
    // they are. ownerMap is not written, so the marks last.
    if (onlyMarked) {
        if (ownerMap[q] != kIslandMarkColour) return;
    } else {
        ownerMap[q] = colour;
    }
    positionMap[q] = position;
    normalMap[q] = normal;
    uvMap[q] = uv;
    if (edgePixel) edgeMap[q] = 1;
}

// Makes a cell of each box position with a covered texel within two cells either way, so a lone
// texel yields 25 cells. The first covered entry found supplies the colour and data. The border
// counts as part of the island, so a neighbour cannot be packed into it.
void OneCluster::BuildCells() {
    cells.clear();
    const int w = rasterSize[0], h = rasterSize[1];
    if (w <= 0 || h <= 0 || ownerMap.empty()) return;
    const bool data = positionMap.size() == ownerMap.size();
    for (int x = rasterMin[0]; x <= rasterMax[0]; ++x)
        for (int y = rasterMin[1]; y <= rasterMax[1]; ++y) {
            bool found = false;
            for (int dx = -2; dx <= 2 && !found; ++dx)
                for (int dy = -2; dy <= 2 && !found; ++dy) {
                    const int lx = x + dx - rasterMin[0], ly = y + dy - rasterMin[1];
                    if (lx < 0 || ly < 0 || lx >= w || ly >= h) continue;
                    const size_t q = size_t(lx) + size_t(ly) * size_t(w);
                    if (ownerMap[q] == 0) continue;
                    found = true;
                    IslandCell cell;
                    cell.x = x;
                    cell.y = y;
                    if (data) {
                        cell.position = positionMap[q];
                        cell.normal = normalMap[q];
                        cell.uv = uvMap[q];
                    }
                    cell.colour = ownerMap[q];
                    cell.edge = edgeMap[q] != 0;
                    cells.push_back(cell);
                }
        }
}

// A Fisher-Yates shuffle. Fits stops at the first used cell, so in mixed order it probes the shape
// all over and tends to reject a bad position after few cells.
void OneCluster::ShuffleCells() {
    for (int k = int(cells.size()) - 1; k >= 1; --k) {
        const int j = RandomDraw() % (k + 1);
        if (j != k) std::swap(cells[size_t(k)], cells[size_t(j)]);
    }
}

// ---------------------------------------------------------------------------
// IslandPacker

IslandPacker& GlobalIslandPacker() {
    static IslandPacker packer;
    return packer;
}

// Sets up an empty grid of w by h cells, stored by rows and, for the bits, by columns too, so a
// scan either way reads 64 cells per word.
bool IslandPacker::Allocate(int w, int h) {
    // Multiplied in 64 bits, as 50000 by 50000 would overflow an int. Sizes from 2^30 cells up are
    // refused, which includes 32768 by 32768.
    const int64_t entries = int64_t(w) * int64_t(h);
    if (w < 0 || h < 0 || entries >= (int64_t(1) << 30)) {
        Free();
        return false;
    }
    width = w;
    height = h;
    occupancy.assign(size_t(entries), 0);
    spareGridA.assign(size_t(entries), 0);
    spareGridB.assign(size_t(entries), 0);
    islandGrid.assign(size_t(entries), nullptr);
    // Rounded up: a width of 100 takes two words per row, with 28 bits to spare.
    wordsPerRow = (w + 63) / 64;
    usedBits.assign(size_t(wordsPerRow) * size_t(h), 0);
    wordsPerColumn = (h + 63) / 64;
    usedColumns.assign(size_t(wordsPerColumn) * size_t(w), 0);
    // The open words hold one bit per word of used bits, set while that word still has a free
    // cell. One of them therefore covers 64 words, or 4096 cells.
    openPerRow = (wordsPerRow + 63) / 64;
    openPerColumn = (wordsPerColumn + 63) / 64;
    auto openLines = [](std::vector<uint64_t>& open, int per, int words, int lines) {
        open.assign(size_t(per) * size_t(lines), ~uint64_t(0));
        // Clears the bits of words that do not exist; a row of two words starts with 3.
        if (words % 64)
            for (int l = 0; l < lines; ++l) open[size_t(l) * size_t(per) + size_t(per - 1)] = (uint64_t(1) << (words % 64)) - 1;
    };
    openLines(openRowWords, openPerRow, wordsPerRow, h);
    openLines(openColumnWords, openPerColumn, wordsPerColumn, w);
    // The bits beyond the grid's edge count as used.
    if (w % 64)
        for (int y = 0; y < h; ++y) usedBits[size_t(y) * size_t(wordsPerRow) + size_t(wordsPerRow - 1)] |= ~uint64_t(0) << (w % 64);
    // At a height of 100 this sets bits 36 to 63 of each column's second word, so no search offers
    // y = 100 or above. When the height is a multiple of 64 the shift would be 0 and the whole
    // last word would be marked, hence the test.
    if (h % 64)
        for (int x = 0; x < w; ++x)
            usedColumns[size_t(x) * size_t(wordsPerColumn) + size_t(wordsPerColumn - 1)] |= ~uint64_t(0) << (h % 64);
    return true;
}

// Empty usedBits afterwards mean that there is no grid; Fits and both placement searches test for
// that. Width and height keep their values.
void IslandPacker::Free() {
    occupancy = {};
    spareGridA = {};
    spareGridB = {};
    islandGrid = {};
    usedBits = {};
    usedColumns = {};
    wordsPerRow = wordsPerColumn = 0;
    openRowWords = {};
    openColumnWords = {};
    openPerRow = openPerColumn = 0;
}

// Tests the island with its centre cell at (x, y), its offsets turned by m, and changes nothing.
// With m = {0, 1, -1, 0} the offset (3, 1) becomes (-1, 3).
bool IslandPacker::Fits(const OneCluster& island, int x, int y, const int m[4]) const {
    if (usedBits.empty()) return island.cells.empty();
    const int cx0 = island.centreCell[0], cy0 = island.centreCell[1];
    for (const IslandCell& c : island.cells) {
        const int dx = c.x - cx0, dy = c.y - cy0;
        const int X = x + m[0] * dx + m[2] * dy, Y = y + m[1] * dx + m[3] * dy;
        if (X < 0 || Y < 0 || X >= width || Y >= height) return false;
        if (Used(X, Y)) return false;
    }
    return true;
}

namespace {

// The free bits of a word common to line `line` (whose free bits f are) and
// the lines from `from` to `to` either side of it; column points at the
// word on line 0, stride words apart. Left as soon as none is left.
uint64_t CommonFree(const uint64_t* column, ptrdiff_t stride, int line, int from, int to, uint64_t f) {
    // No bounds are tested here; callers make sure that line - to and line + to lie in the grid.
    for (int d = from; d <= to && f; ++d) f &= ~column[(line - d) * stride] & ~column[(line + d) * stride];
    return f;
}

// The bits of f with `along` (1 to 63) bits free either way, on lines
// line - across .. line + across of which f holds the common free bits.
uint64_t NarrowAlong(const uint64_t* column, ptrdiff_t stride, int words, int line, int w, uint64_t f, int along,
                     int across) {
    // Narrowed within the word first, taking the neighbouring words as
    // free; they are read only when a bit within reach of either end of the
    // word survives. Runs are doubled: after a step of k, a bit stands for
    // 2k bits in a row.
    const int a = along;
    // up keeps the bits with enough free bits above them, down those with enough below. For along
    // = 2 and bits 2 to 6 free, up keeps 2, 3, 4 and down keeps 4, 5, 6, so only bit 4 survives.
    uint64_t up = f, down = f;
    int run = 1;
    for (; 2 * run <= a + 1; run *= 2) {
        up &= up >> run | ~uint64_t(0) << (64 - run);
        down &= down << run | ~uint64_t(0) >> (64 - run);
    }
    // Doubling stops short when a + 1 is not a power of two. For a = 2 the run is 2 bits after one
    // step, and a last shift by 1 makes it 3.
    if (run < a + 1) {
        const int k = a + 1 - run;
        up &= up >> k | ~uint64_t(0) << (64 - k);
        down &= down << k | ~uint64_t(0) >> (64 - k);
    }
    uint64_t e = up & down;
    const uint64_t lowEnd = (uint64_t(1) << a) - 1, highEnd = lowEnd << (64 - a);
    if (e & lowEnd) {
        // Stays 0 in the first word, so nothing beyond the grid's edge counts as free.
        uint64_t left = 0;
        if (w > 0) {
            left = ~uint64_t(0);
            for (int l = line - across; l <= line + across && left; ++l) left &= ~column[l * stride - 1];
        }
        // Step s asks for the bit s places lower, taken from the top of the word before when it
        // falls off this one: at s = 1, bit 0 is checked against bit 63 of left. Bits outside
        // lowEnd are already settled and pass through.
        for (int s = 1; s <= a; ++s) e &= (f << s) | (left >> (64 - s)) | ~lowEnd;
    }
    if (e & highEnd) {
        uint64_t right = 0;
        if (w + 1 < words) {
            right = ~uint64_t(0);
            for (int l = line - across; l <= line + across && right; ++l) right &= ~column[l * stride + 1];
        }
        for (int s = 1; s <= a; ++s) e &= (f >> s) | (right << (64 - s)) | ~highEnd;
    }
    return e;
}

}  // namespace

uint64_t IslandPacker::FreeRects(const std::vector<uint64_t>& bits, int words, int lines, int line, int w, int along,
                                 int across) const {
    // A rectangle that sticks out across the lines has no free centre on this line.
    if (line - across < 0 || line + across >= lines) return 0;
    const uint64_t* column = bits.data() + w;
    // Most words of a filling grid are used on the middle line already, so
    // that line is read first.
    const uint64_t f = CommonFree(column, words, line, 1, across, ~column[ptrdiff_t(line) * words]);
    // NarrowAlong must not see a reach of 0, which would make it shift by 64 bits. The upper limit
    // of 63 is kept by FootprintOf.
    return !f || along == 0 ? f : NarrowAlong(column, words, words, line, w, f, along, across);
}

// A bit of the result stands for a word that has some free cell on each line from line - r to line
// + r. The free cells need not line up, so this rules words out and proves no fit.
uint64_t IslandPacker::OpenWords(const std::vector<uint64_t>& open, int per, int lines, int line, int e, int r) const {
    if (line - r < 0 || line + r >= lines) return 0;
    const uint64_t* entry = open.data() + e;
    const ptrdiff_t stride = per;
    uint64_t m = entry[line * stride];
    for (int d = 1; d <= r && m; ++d) m &= entry[(line - d) * stride] & entry[(line + d) * stride];
    return m;
}

// Writes the island into the grid and derives the packed position of its vertices. A cell outside
// the grid stops it midway with earlier cells already written, so the searches and the replay call
// Fits first.
bool IslandPacker::Place(OneCluster& island, int x, int y, int m0, int m1, int m2, int m3, const char* text) {
    const int cx0 = island.centreCell[0], cy0 = island.centreCell[1];
    const bool grids = occupancy.size() >= size_t(width) * size_t(height);
    for (IslandCell& c : island.cells) {
        const int dx = c.x - cx0, dy = c.y - cy0;
        const int X = x + m0 * dx + m2 * dy, Y = y + m1 * dx + m3 * dy;
        if (X < 0 || Y < 0 || X >= width || Y >= height || !grids) return false;
        c.placedX = X;
        c.placedY = Y;
        const size_t i = size_t(X) + size_t(Y) * size_t(width);
        // While a layout is being searched for, only the bits matter; PackAtScale places the
        // islands once more with the flag off to fill these grids.
        if (!bitsOnly) {
            occupancy[i] = c.colour;
            islandGrid[i] = &island;
            spareGridA[i] = c.spare[0];
            spareGridB[i] = c.spare[1];
        }
        // For X = 5000 the used bit is bit 8 of word 78, and the open bit is bit 14 of open word
        // 1. Rows and columns hold the same cells and must change together.
        uint64_t& word = usedBits[size_t(Y) * size_t(wordsPerRow) + size_t(X >> 6)];
        uint64_t& column = usedColumns[size_t(X) * size_t(wordsPerColumn) + size_t(Y >> 6)];
        uint64_t& openRow = openRowWords[size_t(Y) * size_t(openPerRow) + size_t(X >> 12)];
        uint64_t& openColumn = openColumnWords[size_t(X) * size_t(openPerColumn) + size_t(Y >> 12)];
        const uint64_t rowWord = uint64_t(1) << ((X >> 6) & 63), columnWord = uint64_t(1) << ((Y >> 6) & 63);
        if (c.colour != 0) {
            word |= uint64_t(1) << (X & 63);
            column |= uint64_t(1) << (Y & 63);
            // The open bit goes only when the word is completely full. Freeing one cell always
            // brings it back.
            if (word == ~uint64_t(0)) openRow &= ~rowWord;
            if (column == ~uint64_t(0)) openColumn &= ~columnWord;
        } else {
            word &= ~(uint64_t(1) << (X & 63));
            column &= ~(uint64_t(1) << (Y & 63));
            openRow |= rowWord;
            openColumn |= columnWord;
        }
        ++placedCells;
    }
    // Vertices take the same turn about the same centre cell as the cells do, in floating point,
    // so the packed coordinates are in grid cells.
    for (IslandVertex& v : island.vertices) {
        const float dx = v.rasterX - float(cx0), dy = v.rasterY - float(cy0);
        v.packedX = float(x) + float(m0) * dx + float(m2) * dy;
        v.packedY = float(y) + float(m1) * dx + float(m3) * dy;
    }
    if (text && *text) paint::ShowProgress(placedCells, totalCells, text);
    // Kept so that the final pass, or a replay of this layout, can repeat the placement without a
    // search.
    const int32_t p[6] = {x, y, m0, m1, m2, m3};
    std::copy(p, p + 6, island.placement);
    return true;
}

// Works out what the searches need to know about an island's shape: its reach per orientation, and
// a square and a rectangle of solid cells about the centre. They shift with the raster, so
// PlaceAll computes them anew for each try.
IslandPacker::Footprint IslandPacker::FootprintOf(const OneCluster& island) const {
    Footprint f;
    f.orientations = PackOrientationCount > 1 ? 4 : 1;
    f.table = PackOrientationCount > 1 ? kFourOrientations : kOneOrientation;
    // Per orientation, the reach of the cells about the centre cell: a
    // candidate whose box leaves the grid cannot fit.
    for (int k = 0; k < f.orientations; ++k) {
        const int* m = f.table[k];
        int lo[2] = {0, 0}, hi[2] = {0, 0};
        for (const IslandCell& c : island.cells) {
            const int dx = c.x - island.centreCell[0], dy = c.y - island.centreCell[1];
            const int ox = m[0] * dx + m[2] * dy, oy = m[1] * dx + m[3] * dy;
            lo[0] = std::min(lo[0], ox), hi[0] = std::max(hi[0], ox);
            lo[1] = std::min(lo[1], oy), hi[1] = std::max(hi[1], oy);
        }
        f.reach[k][0] = lo[0], f.reach[k][1] = hi[0], f.reach[k][2] = lo[1], f.reach[k][3] = hi[1];
    }
    // The largest square about the centre cell that lies wholly among the
    // island's cells (it maps onto itself in every orientation): a
    // candidate whose square is not free cannot fit, which rules out most
    // narrow gaps a word of cells at a time.
    f.square = 0;
    f.half[0] = f.half[1] = 0;
    if (!island.cells.empty()) {
        const int w = island.rasterSize[0] > 0 ? island.rasterSize[0] : 0;
        const int h = island.rasterSize[1] > 0 ? island.rasterSize[1] : 0;
        std::vector<uint8_t> isCell(size_t(w) * size_t(h), 0);
        for (const IslandCell& c : island.cells) {
            const int lx = c.x - island.rasterMin[0], ly = c.y - island.rasterMin[1];
            if (lx >= 0 && ly >= 0 && lx < w && ly < h) isCell[size_t(lx) + size_t(ly) * size_t(w)] = 1;
        }
        auto cellAt = [&](int dx, int dy) {
            const int lx = island.centreCell[0] + dx - island.rasterMin[0];
            const int ly = island.centreCell[1] + dy - island.rasterMin[1];
            return lx >= 0 && ly >= 0 && lx < w && ly < h && isCell[size_t(lx) + size_t(ly) * size_t(w)];
        };
        for (int r = 1; r <= 16; ++r) {
            bool ring = true;
            // Only the outline of square r is tested, as the smaller ones have passed already; the
            // first gap ends the growth.
            for (int t = -r; t <= r && ring; ++t)
                ring = cellAt(t, -r) && cellAt(t, r) && cellAt(-r, t) && cellAt(r, t);
            if (!ring || !cellAt(0, 0)) break;
            f.square = r;
        }
        // The square grown to the largest rectangle about the centre cell
        // among the cells, half sides up to 63: a filled chart is ruled out
        // wherever it does not fit before a single cell is tested.
        int bestArea = (2 * f.square + 1) * (2 * f.square + 1), across = 63;
        f.half[0] = f.half[1] = f.square;
        for (int hy = 0; hy <= 63 && cellAt(0, -hy) && cellAt(0, hy); ++hy) {
            // across can only shrink, since the rectangle must fit on all lines from -hy to hy. A
            // reach of 10 up to hy = 3 covers 21 * 7 = 147 cells and beats a reach of 4 at hy = 6,
            // which covers 9 * 13 = 117.
            for (int d : {-hy, hy})
                for (int t = 1; t <= across; ++t)
                    if (!cellAt(-t, d) || !cellAt(t, d)) {
                        across = t - 1;
                        break;
                    }
            const int area = (2 * across + 1) * (2 * hy + 1);
            if (hy >= f.square && across >= f.square && area > bestArea) bestArea = area, f.half[0] = across, f.half[1] = hy;
        }
    }
    return f;
}

// Returns, for the 64 cells of word w on the line, those whose surroundings are free for the
// upright and for the turned rectangle. They are candidates only; Fits has the final say.
IslandPacker::Candidates IslandPacker::FreeCandidates(const Footprint& f, bool rows, int line, int w) const {
    // Along a row the unturned rectangle reaches half[0] cells and half[1]
    // lines; down a column, and turned a quarter, the other way round.
    const std::vector<uint64_t>& bits = rows ? usedBits : usedColumns;
    const int words = rows ? wordsPerRow : wordsPerColumn, lines = rows ? height : width;
    const int a = rows ? f.half[0] : f.half[1], b = rows ? f.half[1] : f.half[0];
    Candidates c;
    // A square looks the same after a quarter turn, so one read serves both.
    if (f.orientations == 1 || a == b) {
        c.straight = FreeRects(bits, words, lines, line, w, a, b);
        c.turned = f.orientations == 1 ? 0 : c.straight;
        return c;
    }
    // The lines of the shorter reach across are read once for both.
    const int fewer = std::min(a, b), more = std::max(a, b);
    if (line - fewer < 0 || line + fewer >= lines) return c;
    const uint64_t* column = bits.data() + w;
    const uint64_t near = CommonFree(column, words, line, 1, fewer, ~column[ptrdiff_t(line) * words]);
    if (!near) return c;
    // The longer reach may leave the grid where the shorter does not, so this can be 0 while near
    // still holds candidates.
    const uint64_t far = line - more < 0 || line + more >= lines ? 0 : CommonFree(column, words, line, fewer + 1, more, near);
    // With a = 10 and b = 3, the straight rectangle needs 3 lines either side and takes near,
    // while the turned one needs 10 and takes far.
    const uint64_t straight = b == more ? far : near, turned = a == more ? far : near;
    c.straight = !straight || a == 0 ? straight : NarrowAlong(column, words, words, line, w, straight, a, b);
    c.turned = !turned || b == 0 ? turned : NarrowAlong(column, words, words, line, w, turned, b, a);
    return c;
}

bool IslandPacker::PlaceIsland(OneCluster& island) { return PlaceIsland(island, FootprintOf(island)); }

// Walks square shells outward from the origin, shell p being the cells whose larger coordinate is
// p, and places the island in the first shell that has a fit. Within the shell the smallest x * x
// + y * y wins.
bool IslandPacker::PlaceIsland(OneCluster& island, const Footprint& f) {
    const int n = std::max(width, height);
    const int orientations = f.orientations, across = std::min(f.half[0], f.half[1]);
    const int (*table)[4] = f.table;
    const int (*reach)[4] = f.reach;
    int64_t best = 100000000;
    int bx = 0, by = 0, bk = -1;
    auto consider = [&](int x, int y, const Candidates& c, uint64_t bit) {
        for (int k = 0; k < orientations; ++k) {
            // A table row whose first entry is 0 is a quarter turn, so the turned candidates
            // apply.
            if (!((table[k][0] == 0 ? c.turned : c.straight) & bit)) continue;
            const int* r = reach[k];
            if (x + r[0] < 0 || x + r[1] >= width || y + r[2] < 0 || y + r[3] >= height) continue;
            const int64_t d = int64_t(x) * x + int64_t(y) * y;
            // The distance is compared first because Fits walks the island's cells. On a tie the
            // position found earlier stays.
            if (d >= best || !Fits(island, x, y, table[k])) continue;
            best = d, bx = x, by = y, bk = k;
        }
    };
    if (usedBits.empty()) return false;
    for (int p = 0; p < n; ++p) {
        // The free cells of column x = p for y = 0 .. p, rising, then of row
        // y = p for x = p - 1 down to 0, read 64 at a time from the bits;
        // words full on some line of the rectangle are skipped.
        if (p < width) {
            const int last = std::min(p, height - 1), lastWord = last >> 6;
            for (int e = 0; e <= (lastWord >> 6); ++e) {
                uint64_t open = OpenWords(openColumnWords, openPerColumn, width, p, e, across);
                const int top = lastWord - (e << 6);
                // Keeps bits 0 to top, and leaves the word whole when top is 63 or more, where the
                // shift could be too long. With last = 100 the open mask is 3, and word 1 below
                // keeps its bits 0 to 36.
                if (top < 63) open &= (uint64_t(2) << top) - 1;
                while (open) {
                    const int w = (e << 6) + __builtin_ctzll(open);
                    open &= open - 1;
                    const Candidates c = FreeCandidates(f, false, p, w);
                    uint64_t free = c.straight | c.turned;
                    const int topBit = last - (w << 6);
                    if (topBit < 63) free &= (uint64_t(2) << topBit) - 1;
                    while (free) {
                        const int b = __builtin_ctzll(free);
                        free &= free - 1;
                        consider(p, (w << 6) + b, c, uint64_t(1) << b);
                    }
                }
            }
        }
        // The corner (p, p) was covered by the column, so the row starts at p - 1 and shell 0 has
        // no row part.
        if (p < height && p > 0) {
            const int last = std::min(p - 1, width - 1), lastWord = last >> 6;
            for (int e = lastWord >> 6; e >= 0; --e) {
                uint64_t open = OpenWords(openRowWords, openPerRow, height, p, e, across);
                const int top = lastWord - (e << 6);
                if (top < 63) open &= (uint64_t(2) << top) - 1;
                while (open) {
                    // Takes the highest bit first, as this part runs from the corner back towards
                    // x = 0.
                    const int wb = 63 - __builtin_clzll(open);
                    open &= ~(uint64_t(1) << wb);
                    const int w = (e << 6) + wb;
                    const Candidates c = FreeCandidates(f, true, p, w);
                    uint64_t free = c.straight | c.turned;
                    const int topBit = last - (w << 6);
                    if (topBit < 63) free &= (uint64_t(2) << topBit) - 1;
                    while (free) {
                        const int b = 63 - __builtin_clzll(free);
                        free &= ~(uint64_t(1) << b);
                        consider((w << 6) + b, p, c, uint64_t(1) << b);
                    }
                }
            }
        }
        // The first shell with a fit decides, even if a later one holds a nearer cell: a fit at
        // (5, 5), distance 50, is taken without a look at (6, 0), distance 36.
        if (bk < 0) continue;
        char text[512];
        std::snprintf(text, sizeof text, "%s%.5f", ui::GetLocalizedText("AttemptToScale"),
                      double(island.rasterScale[0]));
        const int* m = table[bk];
        return Place(island, bx, by, m[0], m[1], m[2], m[3], text);
    }
    return false;
}

bool IslandPacker::PlaceInRows(OneCluster& island) { return PlaceInRows(island, FootprintOf(island)); }

bool IslandPacker::PlaceInRows(OneCluster& island, const Footprint& f) {
    if (usedBits.empty()) return false;
    const int across = std::min(f.half[0], f.half[1]);
    int lowestTop = 1 << 30;
    // The smallest upward reach of any orientation gives a lower bound for the top edge on a row.
    for (int k = 0; k < f.orientations; ++k) lowestTop = std::min(lowestTop, f.reach[k][3]);
    // The lowest top edge wins, then the leftmost right edge: charts sit on
    // the bottom edge side by side until a row is full, then start the next.
    int64_t best = INT64_MAX;
    int bx = 0, by = 0, bk = -1;
    for (int y = 0; y < height; ++y) {
        // A score on this row or a later one is at least (y + lowestTop) * width, so nothing
        // further can win. Until a fit is found best is INT64_MAX and all rows are searched.
        if (int64_t(y + lowestTop) * width >= best) break;
        for (int e = 0; e < openPerRow; ++e) {
            // No mask for the end of the row is needed, because Allocate marked the cells past the
            // edge as used.
            for (uint64_t open = OpenWords(openRowWords, openPerRow, height, y, e, across); open; open &= open - 1) {
                const int w = (e << 6) + __builtin_ctzll(open);
                const Candidates c = FreeCandidates(f, true, y, w);
                for (uint64_t free = c.straight | c.turned; free; free &= free - 1) {
                    const int b = __builtin_ctzll(free), x = (w << 6) + b;
                    for (int k = 0; k < f.orientations; ++k) {
                        if (!((f.table[k][0] == 0 ? c.turned : c.straight) >> b & 1)) continue;
                        const int* r = f.reach[k];
                        if (x + r[0] < 0 || x + r[1] >= width || y + r[2] < 0 || y + r[3] >= height) continue;
                        // The right edge is below width, so it only decides between equal tops. At
                        // width 1000, top 20 with right edge 300 scores 20300 and beats top 21
                        // with right edge 10, at 21010.
                        const int64_t score = int64_t(y + r[3]) * width + (x + r[1]);
                        if (score >= best || !Fits(island, x, y, f.table[k])) continue;
                        best = score, bx = x, by = y, bk = k;
                    }
                }
            }
        }
    }
    if (bk < 0) return false;
    char text[512];
    std::snprintf(text, sizeof text, "%s%.5f", ui::GetLocalizedText("AttemptToScale"), double(island.rasterScale[0]));
    const int* m = f.table[bk];
    return Place(island, bx, by, m[0], m[1], m[2], m[3], text);
}

bool IslandPacker::PlaceAll(std::vector<OneCluster*>& islands) {
    // The searches read the bits alone, and the final pass writes every
    // placed cell into the grids: until then only the bits are kept.
    struct BitsOnly {
        bool& flag;
        explicit BitsOnly(bool& f) : flag(f) { flag = true; }
        // Runs on each return path, so the later Place calls in PackAtScale fill the full grids
        // again.
        ~BitsOnly() { flag = false; }
    } bitsOnlyWhilePlacing(bitsOnly);
    if (replay) {
        placedCells = 0;
        size_t k = 0;
        bool placed = true;
        for (OneCluster* island : islands) {
            if (!island->active) continue;
            // A layout holds six numbers per active island, in island order; running out early
            // means that it belongs to another set.
            if (k + 6 > replay->size()) {
                placed = false;
                break;
            }
            const int32_t* p = replay->data() + k;
            k += 6;
            char text[512];
            std::snprintf(text, sizeof text, "%s%.5f", ui::GetLocalizedText("AttemptToScale"),
                          double(island->rasterScale[0]));
            // Tested cell by cell even in a replay, because equal fingerprints do not prove equal
            // cells.
            if (!Fits(*island, p[0], p[1], p + 2) || !Place(*island, p[0], p[1], p[2], p[3], p[4], p[5], text)) {
                placed = false;
                break;
            }
        }
        if (placed && k == replay->size()) return true;
        // Not the cells it was recorded for: packed afresh.
        if (!Allocate(width, height)) return false;
    }
    // Each island's footprint is worked out once for both passes.
    std::vector<Footprint> footprints(islands.size());
    std::vector<uint8_t> known(islands.size(), 0);
    auto pass = [&](bool rows) {
        // The progress count starts again with each pass.
        placedCells = 0;
        for (size_t i = 0; i < islands.size(); ++i) {
            OneCluster& island = *islands[i];
            if (!island.active) continue;
            if (!known[i]) footprints[i] = FootprintOf(island), known[i] = 1;
            if (!(rows ? PlaceInRows(island, footprints[i]) : PlaceIsland(island, footprints[i]))) return false;
        }
        return true;
    };
    // Nearest the origin alone set rounded charts corner to corner along
    // the diagonal and ran out of room with a third of the square empty;
    // rows from the bottom edge hold them at larger scales, and the shell
    // search still packs whatever it packed before.
    if (pass(true)) return true;
    // The failed row pass has left islands in the grid, so it is cleared before the shell search.
    return Allocate(width, height) && pass(false);
}

namespace {

// Spreads the input bits over the whole word, so that the plain sum of many mixed cells seldom
// agrees for different shapes.
uint64_t Mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The same for the same cells about the same centre cells, whatever their
// shuffled order.
uint64_t CellsFingerprint(const std::vector<OneCluster*>& islands) {
    uint64_t h = 0;
    for (const OneCluster* island : islands) {
        if (!island->active) continue;
        // Adding the cells makes their order irrelevant, while h chains the islands, so their
        // order does count. Offsets go through uint32_t so that a negative y does not spill into
        // the half that holds x.
        uint64_t sum = 0;
        for (const IslandCell& c : island->cells)
            sum += Mix((uint64_t(uint32_t(c.x - island->centreCell[0])) << 32) | uint32_t(c.y - island->centreCell[1]));
        h = Mix(h ^ sum) ^ Mix(uint64_t(island->cells.size()));
    }
    return h;
}

}  // namespace

// Returns 1 if all active islands were placed, 0 if they did not fit, and -1 if an island could
// not be rasterised, the cells outnumber the grid or the grid could not be set up. Once the cells
// are counted, scale no longer holds the scale asked for but the share of the grid they fill.
int IslandPacker::PackAtScale(std::vector<OneCluster*>& islands, float& scale) {
    // Saved before scale is overwritten; SearchScale reads it for its final pack.
    lastAsked = scale;
    if (searching)
        for (const Outcome& o : outcomes)
            if (o.result == -1 && o.scale == scale) {
                PackFailedIsland = o.failedIsland;
                return -1;
            }
    const float asked = scale;
    auto remember = [&](uint64_t cells, int result) {
        if (!searching) return;
        Outcome o;
        o.scale = asked;
        o.cells = cells;
        o.result = result;
        o.failedIsland = PackFailedIsland;
        if (result == 1)
            for (const OneCluster* island : islands)
                if (island->active) o.placements.insert(o.placements.end(), island->placement, island->placement + 6);
        outcomes.push_back(std::move(o));
    };
    placedCells = 0;
    totalCells = 0;
    // Counted in 64 bits, as many large islands together can exceed an int.
    int64_t total = 0;
    const int64_t gridCells = int64_t(width) * int64_t(height);
    FILE* log = ui::OpenFile("clusters.log", "w");
    if (log) std::fprintf(log, "clusters: %d\n", int(islands.size()));
    // The islands rasterise side by side (each into its own maps), in a
    // stand-in colour; the colours and shuffles are then drawn island by
    // island in order, so the random sequence and the layout stay those of
    // one island after another.
    constexpr int32_t kStandInColour = int32_t(0xFF000001u);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, islands.size(), 1), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i != r.end(); ++i) {
            OneCluster& island = *islands[i];
            if (!island.active) continue;
            // Turning cannot undo a mirror image, so all islands are brought to one winding before
            // they are turned.
            if (PackOrientationCount > 1) island.FixWinding();
            island.FreeMaps();
            island.coverageOnly = searching && trialRasters;
            island.colour = kStandInColour;
            // The width is passed for both axes so that charts keep their shape in a grid that is
            // not square; the height limits placement alone.
            island.RasterizeCovered(width, width, scale, scale);
        }
    });
    for (size_t i = 0; i < islands.size(); ++i) {
        OneCluster& island = *islands[i];
        if (!island.active) continue;
        island.colour = kStandInColour;
        const int32_t standIn = island.colour;
        island.DrawColour();
        const int32_t drawn = island.colour;
        island.colour = standIn;
        island.Recolour(drawn);
        island.ShuffleCells();
        total += int64_t(island.cells.size());
        // More cells than the grid has can never fit, so the try ends before any placement search.
        if (island.rasterSize[0] == -1 || island.rasterSize[1] == -1 || total > gridCells) {
            PackFailedIsland = int(i);
            if (log) ui::CloseFile(log);
            // The fingerprint can be 0 here because a result of -1 is looked up by scale, not by
            // cells.
            remember(0, -1);
            return -1;
        }
        if (log) std::fprintf(log, "%.5d  %.5d\n", int(island.cells.size()), int(island.triangles.size()));
    }
    if (log) ui::CloseFile(log);
    // With nothing to place the try succeeds at once and leaves the grid and scale as they were.
    if (total == 0) return 1;
    // 500000 cells in a grid of 1000 by 1000 give 0.5.
    scale = float(double(total) / double(width) / double(height));
    totalCells = int32_t(total);

    uint64_t cells = 0;
    replay = nullptr;
    if (searching) {
        cells = CellsFingerprint(islands);
        // Close scales often cover the same cells. A failure is then returned directly, and a
        // success has its recorded positions replayed instead of searched for.
        for (const Outcome& o : outcomes)
            if (o.result != -1 && o.cells == cells) {
                if (o.result == 0) return 0;
                replay = &o.placements;
                break;
            }
    }
    // Allocate zeroes the grids where they are: each try reuses the memory
    // of the one before.
    if (!Allocate(width, height)) return -1;
    // replay points into outcomes, and adding an entry there may move it, so it is cleared before
    // anything is remembered.
    const bool fresh = replay == nullptr;
    const bool placed = PlaceAll(islands);
    replay = nullptr;
    if (fresh) remember(cells, placed ? 1 : 0);
    if (!placed) return 0;

    // Places everything a second time at the recorded positions, now with the full grids on. The
    // cells get the non-zero colour -1, so their bits stay used.
    placedCells = 0;
    for (OneCluster* island : islands) {
        if (!island->active) continue;
        // From here on PlotTexel fills in only the texels that carry the mark colour.
        island->onlyMarked = true;
        for (IslandCell& c : island->cells) {
            const float len = c.normal.Length();
            if (len > 0) c.normal = c.normal / len;
            c.colour = -1;
        }
        const int32_t* p = island->placement;
        Place(*island, p[0], p[1], p[2], p[3], p[4], p[5], "");
    }
    return 1;
}

// Finds a large scale at which the set packs: it walks up after a fit and down after a failure
// with a shrinking step, halves the gap that is left, then packs once more with full surface data.
// On failure the packed positions are put back.
bool IslandPacker::SearchScale(std::vector<OneCluster*>& islands) {
    struct Remembering {
        IslandPacker& packer;
        explicit Remembering(IslandPacker& p) : packer(p) {
            packer.searching = true;
            packer.trialRasters = true;
            packer.outcomes.clear();
        }
        // Clears the flags and remembered outcomes on each way out; the outcomes hold for this
        // search's islands only.
        ~Remembering() {
            packer.searching = false;
            packer.trialRasters = false;
            packer.outcomes = {};
        }
    } remembering(*this);
    // The packed positions before the search, for a search that gives up.
    std::vector<std::pair<float, float>> before;
    // giveUp reads this back by position, so neither the islands nor their vertices may be
    // reordered or resized during the search.
    for (const OneCluster* island : islands)
        for (const IslandVertex& v : island->vertices) before.emplace_back(v.packedX, v.packedY);

    float s = width != height ? 0.8f : 1.0f, step = 0.3f, tolerance = 0.02f;
    int direction = 1;
    bool previous = false, lowFill = false;
    float smallestFailing = 1e9f;
    int attempts = 0;
    std::vector<float> fitted, failed;
    auto giveUp = [&] {
        for (OneCluster* island : islands) island->coverageOnly = false;
        size_t k = 0;
        for (OneCluster* island : islands)
            for (IslandVertex& v : island->vertices) {
                v.packedX = before[k].first;
                v.packedY = before[k].second;
                ++k;
            }
        if (PackFailedIsland < 0) PackFailedIsland = 0;
        return false;
    };
    do {
        if (attempts++ >= kMaxScaleAttempts || !(s > 0.0f) || !std::isfinite(s)) return giveUp();
        // PackAtScale overwrites its argument with the fill, so it gets a copy and s stays the
        // scale.
        float f = s;
        const bool ok = PackAtScale(islands, f) == 1;
        (ok ? fitted : failed).push_back(s);
        if (!ok && smallestFailing > s) smallestFailing = s;
        if (f < 0.4f && !ok) lowFill = true;
        // While little of the grid is filled the scale doubles, provided no failure lies at or
        // below s / f. At s = 1 with a fill of 0.2, a failure at 5 or less prevents it. A failure
        // at a fill under 0.4 ends the doubling for good.
        if (!lowFill && f < 0.4f && ok && f > 0 && smallestFailing > s / f) {
            s *= 2;
            step *= 2;
            tolerance *= 2;
        }
        if (ok && direction < 0) direction = 1;
        if (!ok && direction > 0) direction = -1;
        // The step halves when the outcome changes. previous starts as false, so a first fit
        // halves it too: from 1.0 with a fill of 0.6 the step is 0.15 and the next scale 1.15; if
        // that fails, the step is 0.075 and the next scale 1.075.
        if (ok != previous) step *= 0.5f;
        previous = ok;
        // Keeps a downward step from taking the scale to zero or below.
        step = std::min(step, s / 2);
        s += float(direction) * step;
        // A step of an eighth of the scale left up to a quarter of the
        // square unused (six equal charts stood in a ragged corner): the
        // search goes on to the finer precision whatever the global asks.
        tolerance = s / std::max(PackScalePrecision, 64.0f) + 1e-8f;
    } while (step > tolerance || !previous);

    // The walk stops up to a sixty-fourth of the scale short of the largest
    // that fits, some hundredths of the square: the gap between the last
    // scale that fitted and the least larger one that did not is halved
    // down to a two-hundred-and-fifty-sixth of the scale.
    float low = fitted.back(), high = 1e9f;
    // The loop above ends on a fit, so low always has a value. If no larger scale failed, high
    // stays at 1e9 and the halving is skipped.
    for (float t : failed)
        if (t > low) high = std::min(high, t);
    bool last = true;
    // Shares its limit on attempts with the walk above. A gap from 1.0 to 1.02 shrinks to 0.01,
    // 0.005 and 0.0025, which takes three packs.
    while (high < 1e9f && high - low > low / 256.0f && attempts++ < kMaxScaleAttempts) {
        const float mid = 0.5f * (low + high);
        float f = mid;
        last = PackAtScale(islands, f) == 1;
        (last ? low : high) = mid;
    }
    // The trial packs placed cells without their surface data: the layout
    // found is rasterised again in full, and its cells go where they went.
    // A pack that did not fit leaves some islands where it put them.
    trialRasters = false;
    // If the last probe fitted, lastAsked is that scale, the same as low. The grid then holds its
    // cells and the recorded placements can be replayed.
    float f = last ? lastAsked : low;
    // If the last probe failed and low does not pack now, the last fit of the walk gets one more
    // chance. f is assigned anew because the first call left the fill in it.
    if (PackAtScale(islands, f) != 1 && (last || (f = fitted.back(), PackAtScale(islands, f) != 1))) return giveUp();
    // A successful last pack leaves PackFailedIsland as the failures before
    // it set it; the set packed, so nothing failed.
    PackFailedIsland = -1;
    return true;
}

// ---------------------------------------------------------------------------
// IslandSet

void IslandSet::Clear() {
    // The set owns its islands, so pointers to them, duplicateOf included, end here.
    for (OneCluster* island : islands) delete island;
    islands.clear();
    width = height = 0;
}

namespace {

using CellLookup = std::unordered_map<uint64_t, std::vector<IslandVertex*>>;

// The casts keep a negative y from spreading into the upper half.
uint64_t CellKey(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

int UVCell(float t) { return scene::CellOf(t); }

}  // namespace

// Looks for an entered vertex within 0.0001 in uv, held in cells of 1/1024. That distance is under
// half a cell, so the four cells around the shifted point suffice: 10.2 looks in cells 9 and 10.
static IslandVertex* FindEqualVertex(const IslandVertex& vertex, const CellLookup& lookup, int island) {
    if (DuplicateSearchOff) return nullptr;
    if (!std::isfinite(vertex.u) || !std::isfinite(vertex.v)) return nullptr;
    const float fu = vertex.u * 1024.0f, fv = vertex.v * 1024.0f;
    // Keeps the conversion to an integer cell in range.
    if (!(std::fabs(fu) < 1e9f && std::fabs(fv) < 1e9f)) return nullptr;
    const int x0 = UVCell(fu - 0.5f), y0 = UVCell(fv - 0.5f);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const auto it = lookup.find(CellKey(x0 + i, y0 + j));
            if (it == lookup.end()) continue;
            // The newest entry heads the bucket.
            for (auto v = it->second.rbegin(); v != it->second.rend(); ++v) {
                const float du = (*v)->u - vertex.u, dv = (*v)->v - vertex.v;
                if (du * du + dv * dv > 1e-8f) continue;
                // With -1 any island will do; otherwise the match must belong to the given one.
                if (island == -1 || (*v)->islandIndex == island) return *v;
            }
        }
    return nullptr;
}

// Stores pointers into the island's vertex array, so that array must not be resized while the
// lookup is in use.
static void AddVertexToCellHash(IslandVertex* vertex, CellLookup& lookup) {
    const float fu = vertex->u * 1024.0f, fv = vertex->v * 1024.0f;
    if (!(std::fabs(fu) < 1e9f && std::fabs(fv) < 1e9f)) return;
    lookup[CellKey(UVCell(fu), UVCell(fv))].push_back(vertex);
}

// Sets duplicates aside, orders the islands by size, searches for the scale, then gives the
// duplicates the layout of their twins. Islands without triangles are deleted on the way, so the
// caller's pointers to them do not survive.
bool IslandSet::Pack(bool allowRotation) {
    PackOrientationCount = allowRotation ? 4 : 1;
    IslandPacker& packer = GlobalIslandPacker();
    packer.Free();
    if (!packer.Allocate(width, height)) {
        // No atlas of that size: nothing is packed.
        PackOrientationCount = 4;
        if (PackFailedIsland < 0) PackFailedIsland = 0;
        return false;
    }
    packer.caption = captionText;

    size_t vertexTotal = 0;
    // Matching compares these indices, so they are set for all islands first. They refer to the
    // order before sorting.
    for (size_t i = 0; i < islands.size(); ++i) {
        std::vector<IslandVertex>& verts = islands[i]->vertices;
        for (size_t k = 0; k < verts.size(); ++k) {
            verts[k].islandIndex = int(i);
            verts[k].ownIndex = int(k);
        }
        vertexTotal += verts.size();
    }
    CellLookup lookup(vertexTotal ? vertexTotal : 32);
    // The first vertex picks an owner and the rest must match within that same island. Triangles
    // and vertex counts are not compared. An island without vertices has no owner and is no
    // duplicate.
    for (OneCluster* island : islands) {
        int owner = -1;
        bool all = true;
        for (IslandVertex& v : island->vertices) {
            const IslandVertex* match = FindEqualVertex(v, lookup, owner);
            if (!match) {
                all = false;
                break;
            }
            if (owner == -1) owner = match->islandIndex;
            v.matchIndex = match->ownIndex;
        }
        if (all && owner != -1) {
            island->duplicateOf = islands[size_t(owner)];
            // Keeps it out of the packing; its place is copied from the twin afterwards.
            island->active = false;
        } else {
            island->duplicateOf = nullptr;
            // Only islands that are no duplicates are entered, so duplicateOf never leads to
            // another duplicate.
            for (IslandVertex& v : island->vertices) AddVertexToCellHash(&v, lookup);
        }
    }

    // Sizing and ordering; islands without triangles leave the set.
    std::vector<OneCluster*> sized, dropped;
    std::vector<int> sizes;
    for (OneCluster* island : islands) {
        if (island->triangles.empty()) {
            // Deletion waits until the duplicates have been checked against this list.
            dropped.push_back(island);
            continue;
        }
        island->FreeMaps();
        // Half size at half scale on 128 gives 32 cells per uv unit, enough to compare sizes; the
        // factor goes back to 1 before the real packing.
        island->sizeFactor[0] = island->sizeFactor[1] = 0.5f;
        island->Rasterize(128, 128, 0.5f, 0.5f);
        sized.push_back(island);
        sizes.push_back(int(island->cells.size()));
    }
    const size_t n = sized.size();
    // Puts the largest islands first, while the grid has most room. This exchange sort does not
    // keep equal sizes in order: A 5, B 5, C 9 becomes C, B, A, so the stable sort below can order
    // ties differently.
    if (n <= 20000) {
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (sizes[i] < sizes[j]) {
                    std::swap(sizes[i], sizes[j]);
                    std::swap(sized[i], sized[j]);
                }
    } else {
        // The exchange sort's quadratic cost is out of reach here.
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
        std::vector<OneCluster*> sorted(n);
        for (size_t i = 0; i < n; ++i) sorted[i] = sized[order[i]];
        sized.swap(sorted);
    }
    for (OneCluster* island : sized) {
        island->sizeFactor[0] = island->sizeFactor[1] = 1.0f;
        // A twin that left the set leaves its duplicate to be packed alone.
        if (island->duplicateOf &&
            std::find(dropped.begin(), dropped.end(), island->duplicateOf) != dropped.end()) {
            island->duplicateOf = nullptr;
            // Being a duplicate had switched it off, so it gets back the state the caller wanted.
            island->active = island->wanted;
        }
    }
    for (OneCluster* island : dropped) delete island;
    islands.swap(sized);

    packer.note = noteText;
    const bool packed = packer.SearchScale(islands);

    if (packed)
        for (OneCluster* island : islands) {
            if (!island->duplicateOf || !island->wanted) continue;
            island->active = true;
            // The uv is copied along with the position because FixWinding may have swapped u and v
            // in the twin, while the inactive duplicate was passed over.
            const std::vector<IslandVertex>& twin = island->duplicateOf->vertices;
            for (IslandVertex& v : island->vertices) {
                if (v.matchIndex < 0 || size_t(v.matchIndex) >= twin.size()) continue;
                const IslandVertex& t = twin[size_t(v.matchIndex)];
                v.u = t.u, v.v = t.v;
                v.sourceU = t.sourceU, v.sourceV = t.sourceV;
                v.packedX = t.packedX, v.packedY = t.packedY;
            }
        }
    resultText = packer.message;
    // The other exit above restores this too, so the setting does not outlive the call.
    PackOrientationCount = 4;
    return packed;
}

}  // namespace retopo
