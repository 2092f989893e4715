/*
 * Checks how uv islands are built, rasterized and placed on a cell grid, and how a whole set is
 * packed into one atlas. Small islands made by hand go through Rasterize, which fills their cells,
 * and then to an IslandPacker, which finds a free place and orientation and writes both back into
 * the island. Slow walks over every position serve as a reference for the faster searches. The
 * IslandSet tests run the same path through Pack and read the result from the islands and the
 * grids. Several settings are globals, so tests that change them put them back for the next one.
 */
#include "retopo/uv/islands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "retopo/uv/uv_globals.h"
#include "tests/app/app_fixture.h"

namespace retopo {
namespace {

// An island of uv triangles given as corner triples of uv points; every
// point becomes its own vertex unless an earlier one has the same uv.
std::unique_ptr<OneCluster> Island(const std::vector<std::vector<comms::cVec2>>& triangles) {
    auto island = std::make_unique<OneCluster>();
    for (const auto& t : triangles) {
        IslandTriangle tri;
        for (int k = 0; k < 3; ++k) {
            int index = -1;
            // The float comparison is exact, which works because a shared corner is written with
            // the same expression in both triangles. A point with a known uv is never added again,
            // so at most one vertex matches and the loop needs no early exit.
            for (size_t i = 0; i < island->vertices.size(); ++i)
                if (island->vertices[i].u == t[size_t(k)].x && island->vertices[i].v == t[size_t(k)].y) index = int(i);
            if (index < 0) {
                IslandVertex v;
                v.u = v.sourceU = v.packedX = t[size_t(k)].x;
                v.v = v.sourceV = v.packedY = t[size_t(k)].y;
                // Both numbers are read before AddVertex, while the vertex count is still the
                // index that the new vertex is about to get.
                v.sourceVertex = int(island->vertices.size());
                index = int(island->vertices.size());
                island->AddVertex(v);
            }
            tri.Corner[k] = index;
        }
        tri.SourceFace = 0;
        island->AddTriangle(tri);
    }
    return island;
}

// A square of two triangles from (u, v) with side d.
std::unique_ptr<OneCluster> Square(float u, float v, float d) {
    using comms::cVec2;
    // The vertices come out in the order (u, v), (u + d, v), (u + d, v + d), (u, v + d), the
    // diagonal being shared. Both triangles have a positive signed area, so FixWinding has no
    // reason to mirror a square.
    return Island({{cVec2(u, v), cVec2(u + d, v), cVec2(u + d, v + d)}, {cVec2(u, v), cVec2(u + d, v + d), cVec2(u, v + d)}});
}

TEST(OneCluster, BarycentricWeights) {
    struct Case {
        double px, py;
        bool valid;
        float a, b, c;
    };
    // Corners (0, 0), (4, 0), (0, 4).
    const Case cases[] = {{0, 0, true, 1, 0, 0}, {4, 0, true, 0, 1, 0}, {0, 4, true, 0, 0, 1}, {1, 1, true, 0.5f, 0.25f, 0.25f}};
    // At (1, 1) the second and third weights are 1/4 each, the point's share of each leg of length
    // 4, and the first corner gets the remaining 1/2. At a corner one weight is 1 and the others
    // are 0.
    for (const Case& c : cases) {
        comms::cVec3 w;
        ASSERT_EQ(OneCluster::Barycentric(w, 0, 0, 4, 0, 0, 4, c.px, c.py), c.valid);
        EXPECT_NEAR(w.x, c.a, 1e-6) << c.px << "," << c.py;
        EXPECT_NEAR(w.y, c.b, 1e-6);
        EXPECT_NEAR(w.z, c.c, 1e-6);
    }
    comms::cVec3 w;
    EXPECT_FALSE(OneCluster::Barycentric(w, 0, 0, 1, 1, 2, 2, 0.5, 0.5));  // collinear
}

// Mirroring means exchanging u and v. The second case has the signed area 0 * 0 - 1 * 1 = -1
// before halving and is swapped; the collinear third has area 0 and must stay as it is.
TEST(OneCluster, FixWindingMirrorsOnlyANegativeLayout) {
    using comms::cVec2;
    struct Case {
        std::vector<cVec2> corners;
        bool swapped;
    };
    const Case cases[] = {{{cVec2(0, 0), cVec2(1, 0), cVec2(0, 1)}, false},
                          {{cVec2(0, 0), cVec2(0, 1), cVec2(1, 0)}, true},
                          {{cVec2(0, 0), cVec2(1, 1), cVec2(2, 2)}, false}};
    for (const Case& c : cases) {
        auto island = Island({c.corners});
        // Two different values show whether the packed pair was swapped too. The collinear case
        // depends on them, since its middle corner is (1, 1) and looks the same either way.
        island->vertices[1].packedX = 7, island->vertices[1].packedY = 9;
        island->FixWinding();
        const IslandVertex& v = island->vertices[1];
        EXPECT_EQ(v.u, c.swapped ? c.corners[1].y : c.corners[1].x);
        EXPECT_EQ(v.sourceU, c.swapped ? c.corners[1].y : c.corners[1].x);
        EXPECT_EQ(v.packedX, c.swapped ? 9.0f : 7.0f);
    }
}

TEST(OneCluster, ASingleTexelGrowsToTwentyFiveCellsOfItsData) {
    using comms::cVec2;
    // On a raster of 10 cells per unit the triangle spans only a hundredth of a cell, from 5 to
    // 5.01 on each axis.
    auto island = Island({{cVec2(0.5f, 0.5f), cVec2(0.501f, 0.5f), cVec2(0.5f, 0.501f)}});
    IslandVertex origin;  // widens the raster so that the grown block lies inside it
    // The extra vertex belongs to no triangle, so it stretches the bounds without adding cells of
    // its own.
    island->AddVertex(origin);
    island->Rasterize(10, 10, 1, 1);
    ASSERT_EQ(island->cells.size(), 25u);
    EXPECT_NE(island->colour, kIslandMarkColour);
    int lo[2] = {1000, 1000}, hi[2] = {-1000, -1000};
    for (const IslandCell& c : island->cells) {
        lo[0] = std::min(lo[0], c.x), hi[0] = std::max(hi[0], c.x);
        lo[1] = std::min(lo[1], c.y), hi[1] = std::max(hi[1], c.y);
        EXPECT_EQ(c.colour, island->colour);
        // The grown cells copy the data of the one texel instead of sampling uvs of their own, so
        // the whole block compares equal to its first cell.
        EXPECT_EQ(c.uv, island->cells[0].uv);
        EXPECT_TRUE(c.edge);
    }
    // A difference of 4 between the outermost cells means five cells across, so the 25 cells lie
    // within a 5 by 5 block.
    EXPECT_EQ(hi[0] - lo[0], 4);
    EXPECT_EQ(hi[1] - lo[1], 4);
}

TEST(OneCluster, AnIslandBeyondTheRasterLimitGetsNoRaster) {
    auto island = Square(0, 0, 1);
    // The unit square asks for 2048 cells across and 16 down. Just the axis that is too long is
    // marked with -1, so a caller has to look at both sizes before it reads the raster.
    island->Rasterize(2048, 16, 1, 1);
    EXPECT_EQ(island->rasterSize[0], -1);
    EXPECT_GT(island->rasterSize[1], 0);
    EXPECT_TRUE(island->cells.empty());
    EXPECT_TRUE(island->ownerMap.empty());
}

TEST(IslandPacker, OneIslandLandsInTheFirstFittingShellNearestTheOrigin) {
    for (int orientations : {1, 4}) {
        PackOrientationCount = orientations;
        using comms::cVec2;
        // The three sides have different lengths, so each flip or turn gives a different outline
        // and no two orientations can be mistaken for each other.
        auto island = Island({{cVec2(0, 0), cVec2(1, 0), cVec2(0.2f, 0.6f)}});
        island->Rasterize(20, 20, 1, 1);
        IslandPacker packer;
        ASSERT_TRUE(packer.Allocate(64, 64));
        ASSERT_TRUE(packer.PlaceIsland(*island));
        int lo[2] = {1000, 1000};
        for (const IslandCell& c : island->cells) lo[0] = std::min(lo[0], c.placedX), lo[1] = std::min(lo[1], c.placedY);
        // Nothing fits nearer than the cells touching both grid borders.
        EXPECT_EQ(lo[0], 0) << orientations;
        EXPECT_EQ(lo[1], 0) << orientations;
        // The placement holds the cell of the island's centre in entries 0 and 1 and a 2 by 2
        // matrix after it. The matrix sends (dx, dy) to (m[0] * dx + m[2] * dy, m[1] * dx + m[3] *
        // dy), and a determinant of -1 means the island is mirrored.
        const int* m = island->placement + 2;
        const int det = m[0] * m[3] - m[1] * m[2];
        if (orientations == 1) {
            EXPECT_EQ(det, 1);
            EXPECT_EQ(m[0], 1);
            EXPECT_EQ(m[3], 1);
            // Unturned: packed offsets are the raster offsets.
            const IslandVertex &a = island->vertices[0], &b = island->vertices[1];
            EXPECT_FLOAT_EQ(b.packedX - a.packedX, b.rasterX - a.rasterX);
            EXPECT_FLOAT_EQ(b.packedY - a.packedY, b.rasterY - a.rasterY);
        } else {
            EXPECT_EQ(det, -1);  // every one of the four flips
        }
        // The shell of the placement is max(x, y); no free position of a
        // smaller shell fits.
        const int x = island->placement[0], y = island->placement[1];
        // The first grid now holds the island itself, so the smaller shells have to be tried on an
        // unused grid of the same size.
        IslandPacker empty;
        ASSERT_TRUE(empty.Allocate(64, 64));
        // Each pair is tried both ways round to cover a whole shell. Shell 2 gives (2, 0), (0, 2),
        // (2, 1), (1, 2) and (2, 2), the last one twice, which does no harm.
        for (int p = 0; p < std::max(x, y); ++p)
            for (int q = 0; q <= p; ++q)
                for (int k = 0; k < orientations; ++k) {
                    const int* t = orientations == 1 ? kOneOrientation[0] : kFourOrientations[k];
                    EXPECT_FALSE(empty.Fits(*island, p, q, t));
                    EXPECT_FALSE(empty.Fits(*island, q, p, t));
                }
    }
    // The orientation count is a global, and later tests expect to find 4 in it.
    PackOrientationCount = 4;
}

// The plain shell walk: every free cell of shell 0, 1, ... in order, every
// orientation, the least x^2 + y^2 of the first shell with a fit.
bool PlainShellWalk(const IslandPacker& packer, const OneCluster& island, int orientations, int out[3]) {
    int64_t best = 100000000;
    bool found = false;
    auto consider = [&](int x, int y) {
        // Shells run up to the longer side of the grid, so on a grid of 150 by 97 many of their
        // cells lie outside. The bounds are tested first because the occupancy index would
        // otherwise be wrong.
        if (x >= packer.width || y >= packer.height || packer.occupancy[size_t(x + y * packer.width)] != 0) return;
        for (int k = 0; k < orientations; ++k) {
            const int* m = orientations == 1 ? kOneOrientation[0] : kFourOrientations[k];
            const int64_t d = int64_t(x) * x + int64_t(y) * y;
            // The strict comparison keeps the first of equal distances: (3, 2) and (2, 3) both
            // give 13, and (3, 2) wins because its side of the shell is walked first. Among
            // orientations at one cell the lowest index wins in the same way.
            if (packer.Fits(island, x, y, m) && d < best) best = d, out[0] = x, out[1] = y, out[2] = k, found = true;
        }
    };
    // A shell is finished even after a fit, since a later cell of it may be nearer, and the walk
    // stops before the next one. A fit at (5, 5) with distance 50 therefore beats one at (6, 0)
    // with 36.
    for (int p = 0; p < std::max(packer.width, packer.height) && !found; ++p) {
        for (int y = 0; y <= p; ++y) consider(p, y);
        // The corner (p, p) was already visited by the loop above, so this side starts one cell
        // before it.
        for (int x = p - 1; x >= 0; --x) consider(x, p);
    }
    return found;
}

// The plain row walk: every free cell, every orientation, the lowest top
// edge of the cells, then the leftmost right edge; the first such in rising
// y, then x, then orientation.
bool PlainRowWalk(const IslandPacker& packer, const OneCluster& island, int orientations, int out[3]) {
    int64_t best = INT64_MAX;
    for (int y = 0; y < packer.height; ++y)
        for (int x = 0; x < packer.width; ++x) {
            if (packer.occupancy[size_t(x + y * packer.width)] != 0) continue;
            for (int k = 0; k < orientations; ++k) {
                const int* m = orientations == 1 ? kOneOrientation[0] : kFourOrientations[k];
                if (!packer.Fits(island, x, y, m)) continue;
                int top = 0, right = 0;
                for (const IslandCell& c : island.cells) {
                    // Cells are turned about the island's centre cell, so that cell lands exactly
                    // on (x, y) in every orientation.
                    const int dx = c.x - island.centreCell[0], dy = c.y - island.centreCell[1];
                    right = std::max(right, x + m[0] * dx + m[2] * dy);
                    top = std::max(top, y + m[1] * dx + m[3] * dy);
                }
                // Both keys are put into one number. The right edge stays below the width for an
                // island inside the grid, so the top edge decides first: at width 150, top 10 with
                // right 149 gives 1649, still less than the 1650 of top 11 with right 0.
                const int64_t score = int64_t(top) * packer.width + right;
                if (score < best) best = score, out[0] = x, out[1] = y, out[2] = k;
            }
        }
    return best != INT64_MAX;
}

TEST(IslandPacker, ShellAndRowSearchesPlaceWhereThePlainWalksDo) {
    using comms::cVec2;
    // Runs 0 and 1 test the shell search, runs 2 and 3 the row search; the odd runs allow four
    // orientations and the even ones a single one.
    for (int run = 0; run < 4; ++run) {
        const bool rows = run >= 2;
        const int orientations = run % 2 ? 4 : 1;
        PackOrientationCount = orientations;
        IslandPacker packer;
        ASSERT_TRUE(packer.Allocate(150, 97));  // neither side a multiple of 64
        std::vector<std::unique_ptr<OneCluster>> owned;
        for (int i = 0; i < 40; ++i) {
            // The remainders step through the sizes in a mixed order, so small islands meet gaps
            // left by large ones. For i = 1 the width is 0.05 + 0.07 = 0.12, which is 18 cells at
            // 150 per unit.
            const float w = 0.05f + 0.01f * float((i * 7) % 13), h = 0.03f + 0.01f * float((i * 5) % 11);
            auto island = i % 3 == 0 ? Island({{cVec2(0, 0), cVec2(w, 0), cVec2(0, h)}})
                                     : Square(0, 0, w);  // triangles and squares
            island->Rasterize(150, 150, 1, 1);
            int expected[3] = {-1, -1, -1};
            // The reference walk has to run before the packer places the island, because the
            // placement changes the occupancy that both of them search.
            const bool fits = rows ? PlainRowWalk(packer, *island, orientations, expected)
                                   : PlainShellWalk(packer, *island, orientations, expected);
            ASSERT_EQ(rows ? packer.PlaceInRows(*island) : packer.PlaceIsland(*island), fits) << i;
            // An island without a place ends nothing: the packer must agree that it does not fit,
            // and a later, smaller island may still find room.
            if (!fits) continue;
            EXPECT_EQ(island->placement[0], expected[0]) << i;
            EXPECT_EQ(island->placement[1], expected[1]) << i;
            const int* m = orientations == 1 ? kOneOrientation[0] : kFourOrientations[expected[2]];
            EXPECT_TRUE(std::equal(m, m + 4, island->placement + 2)) << i;
            owned.push_back(std::move(island));
        }
        // Without enough placed islands the comparison would pass while hardly testing a filled
        // grid.
        EXPECT_GT(owned.size(), 10u);
    }
    PackOrientationCount = 4;
}

TEST(IslandPacker, AllocationRefusesAGridOfTwoToTheThirtyEntries) {
    IslandPacker packer;
    // Each side is 2^15, so the product is 2^30 entries. After the refusal the packer holds no
    // grid but can still be given a smaller one.
    EXPECT_FALSE(packer.Allocate(1 << 15, 1 << 15));
    EXPECT_TRUE(packer.occupancy.empty());
    EXPECT_TRUE(packer.Allocate(16, 8));
    EXPECT_EQ(packer.occupancy.size(), 128u);
}

class PackLog : public app_testing::TempFolders {};

TEST_F(PackLog, ASuccessfulPackWritesTheIslandAndCellCounts) {
    UseWriteFolder();
    std::vector<std::unique_ptr<OneCluster>> owned;
    owned.push_back(Square(0, 0, 0.2f));
    owned.push_back(Square(0.5f, 0.5f, 0.1f));
    std::vector<OneCluster*> islands = {owned[0].get(), owned[1].get()};
    IslandPacker packer;
    packer.width = packer.height = 128;
    // The scale is read as the trial scale and overwritten with the share of the grid that was
    // filled, so a caller that needs the scale later must keep a copy.
    float scale = 1;
    ASSERT_EQ(packer.PackAtScale(islands, scale), 1);
    EXPECT_GT(scale, 0.0f);
    EXPECT_LT(scale, 1.0f);  // the fill ratio
    std::ifstream in(user + "/clusters.log");
    ASSERT_TRUE(in.good());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "clusters: 2");
    for (OneCluster* island : islands) {
        std::getline(in, line);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%05d  %05d", int(island->cells.size()), 2);
        EXPECT_EQ(line, expected);
        // The format pads to five digits but does not cut longer numbers, so the pattern also
        // checks that the line has exactly this width.
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]{5}  [0-9]{5}")));
    }
    // The final pass marks every used grid cell -1.
    int used = 0;
    for (int32_t o : packer.occupancy) {
        EXPECT_TRUE(o == 0 || o == -1);
        used += o == -1;
    }
    EXPECT_GT(used, 0);
}

// Islands placed by one pack never share a grid cell.
void ExpectNoSharedCells(const IslandSet& set) {
    std::vector<std::pair<int, int>> seen;
    for (const OneCluster* island : set.islands) {
        // A duplicate lies on its twin's cells on purpose, so counting it would report an overlap
        // that is intended.
        if (!island->active || island->duplicateOf) continue;
        for (const IslandCell& c : island->cells) seen.emplace_back(c.placedX, c.placedY);
    }
    // Sorting puts equal cells next to each other, which is what adjacent_find needs to find a
    // repeat.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(IslandSet, ADuplicateFollowsItsTwinExactlyUnlessTheSearchIsOff) {
    for (bool searchOff : {false, true}) {
        DuplicateSearchOff = searchOff;
        IslandSet set;
        set.width = set.height = 64;
        // The set works with plain pointers, so the islands are released to it and the test does
        // not delete them.
        OneCluster* first = Square(0.1f, 0.1f, 0.3f).release();
        OneCluster* twin = Square(0.1f, 0.1f, 0.3f).release();
        OneCluster* partly = Square(0.1f, 0.1f, 0.2f).release();  // shares one uv only
        OneCluster* empty = new OneCluster();
        empty->AddVertex(IslandVertex());
        for (OneCluster* i : {first, twin, partly, empty}) i->wanted = true;
        set.islands = {first, twin, partly, empty};
        ASSERT_TRUE(set.Pack(false));
        // The switch is a global, so it goes back right after the pack, ahead of the checks.
        DuplicateSearchOff = false;
        EXPECT_EQ(set.islands.size(), 3u);  // the island without triangles left
        EXPECT_EQ(PackOrientationCount, 4);
        EXPECT_EQ(partly->duplicateOf, nullptr);
        EXPECT_TRUE(twin->active);
        if (!searchOff) {
            ASSERT_EQ(twin->duplicateOf, first);
            for (size_t k = 0; k < twin->vertices.size(); ++k) {
                // The twin's vertices need not be in the same order as those of the first island;
                // matchIndex names the vertex each one takes its packed position from.
                const IslandVertex& t = first->vertices[size_t(twin->vertices[k].matchIndex)];
                EXPECT_EQ(twin->vertices[k].packedX, t.packedX);
                EXPECT_EQ(twin->vertices[k].packedY, t.packedY);
            }
        } else {
            EXPECT_EQ(twin->duplicateOf, nullptr);
            // The grid is 64 cells wide, so x * 1000 + y gives every cell its own number, as (3,
            // 5) gives 3005, and one comparison covers both coordinates.
            EXPECT_NE(twin->placement[0] * 1000 + twin->placement[1], first->placement[0] * 1000 + first->placement[1]);
        }
        ExpectNoSharedCells(set);
        for (const OneCluster* island : set.islands)
            for (const IslandVertex& v : island->vertices) {
                EXPECT_GE(v.packedX, 0.0f);
                EXPECT_LE(v.packedX, 64.0f);
            }
    }
}

TEST(IslandSet, TheSearchGivesUpWithMoreIslandsThanTheGridHoldsAndKeepsTheUVs) {
    IslandSet set;
    for (int i = 0; i < 10; ++i) {
        OneCluster* island = Square(float(i), 0, 0.5f).release();
        // The value -3 lies outside any grid, so a failed pack that wrote positions could not
        // leave these values by chance.
        for (IslandVertex& v : island->vertices) v.packedX = 7, v.packedY = -3;
        set.islands.push_back(island);
    }
    for (int side : {10, 1 << 15}) {  // too small for the islands; too large to allocate
        set.width = set.height = side;
        // Starting from -1 shows that this very pack reported the failed island, not the one
        // before it.
        PackFailedIsland = -1;
        EXPECT_FALSE(set.Pack(true)) << side;
        EXPECT_GE(PackFailedIsland, 0);
        EXPECT_EQ(PackOrientationCount, 4);
        for (const OneCluster* island : set.islands)
            for (const IslandVertex& v : island->vertices) {
                EXPECT_EQ(v.packedX, 7.0f);
                EXPECT_EQ(v.packedY, -3.0f);
            }
    }
    PackFailedIsland = -1;
}

// The share of the square that the packed triangles cover.
double PackedShare(const IslandSet& set) {
    double area = 0;
    for (const OneCluster* island : set.islands)
        for (const IslandTriangle& t : island->triangles) {
            const IslandVertex& a = island->vertices[size_t(t.Corner[0])];
            const IslandVertex& b = island->vertices[size_t(t.Corner[1])];
            const IslandVertex& c = island->vertices[size_t(t.Corner[2])];
            // Half the cross product is the triangle's area, and the absolute value lets mirrored
            // islands count as well. A square packed at side 64 on a grid of 256 adds 4096 /
            // 65536, or 0.0625.
            area += std::fabs(double(b.packedX - a.packedX) * double(c.packedY - a.packedY) -
                              double(c.packedX - a.packedX) * double(b.packedY - a.packedY)) / 2;
        }
    return area / (double(set.width) * double(set.height));
}

TEST(IslandSet, SixEqualChartsFillTheSquareInFullRows) {
    // Six equal charts (a cube's faces, as a sphere's unwrap gives them):
    // the scale search goes on until the charts stand in full rows and no
    // quarter of the square is left empty.
    IslandSet set;
    set.width = set.height = 256;
    // The different u offsets keep the charts from being duplicates of each other, which would be
    // stacked on one place and spoil the share.
    for (int i = 0; i < 6; ++i) set.islands.push_back(Square(float(i), 0, 0.25f).release());
    PackFailedIsland = -1;
    ASSERT_TRUE(set.Pack(true));
    const double share = PackedShare(set);
    // Three charts to a row have a side of about 85 cells and cover about 6/9, or 0.67; four to a
    // row would cover only 6/16, or 0.375. The bound lies between the two.
    EXPECT_GT(share, 0.55);
    float top = 0;
    for (const OneCluster* island : set.islands)
        for (const IslandVertex& v : island->vertices) top = std::max(top, std::max(v.packedX, v.packedY));
    EXPECT_GT(top, 0.8f * 256);
    PackFailedIsland = -1;
}

// Every island's placement and its cells' places and data, in place order.
std::vector<std::vector<float>> Layout(const IslandSet& set) {
    std::vector<std::vector<float>> out;
    for (const OneCluster* island : set.islands) {
        std::vector<float> row(island->placement, island->placement + 6);
        std::vector<std::vector<float>> cells;
        for (const IslandCell& c : island->cells)
            cells.push_back({float(c.placedX), float(c.placedY), c.uv.x, c.uv.y, c.position.x, c.normal.z});
        // Sorting makes the result independent of the order in which a raster lists its cells, so
        // two layouts compare equal when the same cells carry the same data.
        std::sort(cells.begin(), cells.end());
        for (const auto& c : cells) row.insert(row.end(), c.begin(), c.end());
        out.push_back(row);
    }
    return out;
}

TEST(IslandSet, TheSearchEndsWithTheLayoutAFreshPackAtItsScaleGives) {
    // The search places cells it has packed before where they went then,
    // and its trial packs leave out the cells' data; its layout and cells
    // are still the ones a pack at the final scale gives afresh.
    IslandSet set;
    set.width = set.height = 128;
    for (int i = 0; i < 30; ++i) {
        const float d = 0.02f + 0.01f * float((i * 7) % 11);
        // The triangles all start at the same uv, but their sizes differ: i = 0, 4 and 8 give the
        // remainders 0, 6 and 1, and none repeats up to 28. Duplicates would share cells and break
        // the count of placed cells below.
        OneCluster* island = i % 4 == 0 ? Island({{comms::cVec2(0, 0), comms::cVec2(d, 0), comms::cVec2(0, 2 * d)}}).release()
                                        : Square(float(i), 0, d).release();
        // Positions taken from the uvs vary from cell to cell, so cells left without their data by
        // a trial pack would show up in the layout.
        for (IslandVertex& v : island->vertices) v.position = comms::cVec3(v.u, v.v, 1), v.normal = comms::cVec3(0, 0, 1);
        set.islands.push_back(island);
    }
    PackFailedIsland = -1;
    ASSERT_TRUE(set.Pack(true));
    ExpectNoSharedCells(set);
    // The grids hold the final atlas: -1 and the island on every placed
    // cell, nothing elsewhere.
    const IslandPacker& packer = GlobalIslandPacker();
    size_t placed = 0;
    for (const OneCluster* island : set.islands)
        for (const IslandCell& c : island->cells) {
            const size_t i = size_t(c.placedX) + size_t(c.placedY) * size_t(packer.width);
            EXPECT_EQ(packer.occupancy[i], -1);
            EXPECT_EQ(packer.islandGrid[i], island);
            ++placed;
        }
    // No two islands share a cell, so the entries with -1 must be exactly as many as the placed
    // cells, and all others must be 0.
    EXPECT_EQ(size_t(std::count(packer.occupancy.begin(), packer.occupancy.end(), -1)), placed);
    EXPECT_EQ(size_t(std::count(packer.occupancy.begin(), packer.occupancy.end(), 0)), packer.occupancy.size() - placed);
    // The layout is copied here because the fresh pack below writes its placements and cells into
    // the same islands.
    const auto searched = Layout(set);
    float scale = set.islands.front()->rasterScale[0];
    IslandPacker fresh;
    ASSERT_TRUE(fresh.Allocate(set.width, set.height));
    ASSERT_EQ(fresh.PackAtScale(set.islands, scale), 1);
    EXPECT_EQ(searched, Layout(set));
    PackFailedIsland = -1;
}

TEST(IslandSet, LargeAndNonFiniteIslandsStillPack) {
    IslandSet set;
    set.width = set.height = 256;
    set.islands.push_back(Square(0, 0, 5000.0f).release());  // far beyond the raster at scale 1
    set.islands.push_back(Square(0, 0, 0.3f).release());
    OneCluster* broken = Square(0, 0, 0.3f).release();
    // A NaN equals nothing, not even itself, and breaks plain minimum and maximum searches. The
    // pack still has to give this island a raster of positive size and some cells.
    broken->vertices[1].u = std::nanf("");
    set.islands.push_back(broken);
    ASSERT_TRUE(set.Pack(true));
    ExpectNoSharedCells(set);
    for (const OneCluster* island : set.islands) {
        EXPECT_GT(island->rasterSize[0], 0);
        EXPECT_FALSE(island->cells.empty());
    }
}

}  // namespace
}  // namespace retopo
