// The voxeliser's columns, its three-axis rasterising, the raster fill of a
// volume, the cube faces of a cell and corner-weighted normals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "app/services/threader.h"
#include "comms/io/polymesh.h"
#include "voxel/core/volume.h"
#include "voxel/layers/voxeliser.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel {
namespace {

using testing::VoxelScene;

// Follows triangles through the voxeliser: rasterising stores crossings in one table per axis,
// ResolveDepthColumns turns a table into spans per column, and VolumeRaster fills a volume's cells
// from such tables. A crossing is a depth with a flag, 1 for entering and 0 for leaving. Where two
// ways must agree, such as the queued batch and single triangles or one worker and eight, the
// tests demand exact equality; crossings are sorted first, as tables may hand them out in another
// order. The last tests take cube faces and normals on their own, without the tables.
struct Crossing {
    float depth;
    int flags;
};

// Sends one column, key (3, 4), through the resolver and gives back its entries, or an empty
// vector when no span is left. TwoPointSpans is a global switch, so it goes back to 0 at once for
// later calls. The table must come out empty, as resolving uses up its entries.
std::vector<Crossing> Resolve(const std::vector<Crossing>& in, bool twoPoint = false) {
    DepthEntryTable table(64);
    for (const Crossing& c : in) table.Add(UniKey2(3, 4), DepthEntry{c.depth, uint16_t(c.flags), 0});
    AxisOutput out;
    TwoPointSpans = twoPoint ? 1 : 0;
    ResolveDepthColumns(out, table, 2);
    TwoPointSpans = 0;
    EXPECT_EQ(table.NodesInUse(), 0);
    std::vector<Crossing> result;
    if (const DepthColumn* col = out.columns.Get(UniKey2(3, 4)))
        for (int i = 0; i < col->count; ++i) result.push_back({col->entries[i].depth, col->entries[i].flags});
    return result;
}

// Crossings are sorted by depth, swapped flags are set right, and a nearly coincident pair with
// opposite flags vanishes. A column with an odd number left yields nothing: of 1, 1.005, 3 and 4
// the close repeat goes, three remain, and the column is dropped. A flag of 255 at the start of a
// span comes out as 3.
TEST(Voxeliser, ColumnsResolveIntoAlternatingSpans) {
    struct Case {
        const char* what;
        std::vector<Crossing> in, out;
    } cases[] = {
        {"plain span", {{2, 1}, {5, 0}}, {{2, 1}, {5, 0}}},
        {"unsorted", {{5, 0}, {2, 1}}, {{2, 1}, {5, 0}}},
        {"inverted span repaired", {{2, 0}, {5, 1}}, {{2, 1}, {5, 0}}},
        {"coincident pair cancels", {{2, 1}, {2.0000005f, 0}}, {}},
        {"odd count skipped", {{1, 1}, {2, 0}, {3, 1}}, {}},
        {"nested pair dropped", {{1, 1}, {1.005f, 1}, {4, 0}, {9, 0}}, {{1, 1}, {9, 0}}},
        {"duplicate front leaves an odd sum", {{1, 1}, {1.005f, 1}, {3, 1}, {4, 0}}, {}},
        {"two spans", {{1, 1}, {2, 0}, {5, 1}, {7, 0}}, {{1, 1}, {2, 0}, {5, 1}, {7, 0}}},
        {"unknown direction", {{1, 255}, {3, 0}}, {{1, 3}, {3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Crossing> got = Resolve(c.in);
        ASSERT_EQ(got.size(), c.out.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].depth, c.out[i].depth);
            EXPECT_EQ(got[i].flags, c.out[i].flags);
        }
    }
    // With the switch on, the inner crossings at 2 and 5 go, so the column becomes one span from 1
    // to 7.
    const std::vector<Crossing> ends = Resolve({{1, 1}, {2, 0}, {5, 1}, {7, 0}}, true);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FLOAT_EQ(ends[0].depth, 1);
    EXPECT_FLOAT_EQ(ends[1].depth, 7);
}

TEST(Voxeliser, ColumnsFillBlocksOf8192) {
    DepthEntryTable table(4096);
    // 5000 columns of two crossings: 10000 entries in two blocks.
    for (int i = 0; i < 5000; ++i) {
        table.Add(UniKey2(uint32_t(i), 0), DepthEntry{1, 1, 0});
        table.Add(UniKey2(uint32_t(i), 0), DepthEntry{3, 0, 0});
    }
    AxisOutput out;
    ResolveDepthColumns(out, table, 2);
    EXPECT_EQ(out.blocks.Count(), 2);
    EXPECT_EQ(out.columns.NodesInUse(), 5000);
    // The entries of a column lie in the blocks, so both have to be cleared together; a column
    // kept alone would point at released memory.
    ClearAxisOutput(out);
    EXPECT_EQ(out.blocks.Count(), 0);
    EXPECT_EQ(out.columns.Get(UniKey2(0, 0)), nullptr);
}

// Entries per column of one table.
int CountEntries(const DepthEntryTable& t) { return t.NodesInUse(); }

// Counts whole points with x and y above 0 and x + y below legs. For 11.301 the sum may reach 11,
// which gives 10 + 9 + ... + 1 = 55 points.
int LatticePointsInRightTriangle(float legs) {
    int n = 0;
    for (int x = 0; x <= int(legs); ++x)
        for (int y = 0; y <= int(legs); ++y)
            if (x + y < legs && x > 0 && y > 0) ++n;
    return n;
}

TEST(Voxeliser, LargeTrianglesAreCutWithoutGapsOrDoubles) {
    for (float legs : {11.3f, 11.67f, 40.5f}) {  // longest edges 16, 16.5 and 57 units
        SCOPED_TRACE(legs);
        Voxeliser v;
        // The shift of 0.001 puts the lattice lines x = 0 and y = 0 just outside the triangle, so
        // the count does not depend on a rule for points on an edge. A gap between pieces would
        // then lose an entry, and a point met by two pieces would add one.
        const float t[9] = {0.001f, 0.001f, 3.25f, legs + 0.001f, 0.001f, 3.25f, 0.001f, legs + 0.001f, 3.25f};
        v.RasterizeTriangle3Axes(t);
        // Every lattice point strictly inside is met once, at depth 3.25.
        EXPECT_EQ(CountEntries(v.tables[0]), LatticePointsInRightTriangle(legs + 0.001f));
        DepthEntryTable::Iterator it;
        v.tables[0].Begin(it);
        while (const DepthEntry* e = v.tables[0].NextValue(it)) EXPECT_NEAR(e->depth, 3.25f, 1e-4f);
        // Seen edge-on from the other two axes.
        EXPECT_EQ(CountEntries(v.tables[1]), 0);
        EXPECT_EQ(CountEntries(v.tables[2]), 0);
    }
}

// Counter-clockwise seen from +z gives flag 1 in the first table; the flip byte turns it into 0.
TEST(Voxeliser, FacingFollowsTheWindingAndTheFlipByte) {
    const float ccw[9] = {0.5f, 0.5f, 1, 6.5f, 0.5f, 1, 0.5f, 6.5f, 1};
    for (int flip = 0; flip < 2; ++flip) {
        Voxeliser v;
        v.raster.invertFacing = uint8_t(flip);
        v.RasterizeTriangle3Axes(ccw);
        ASSERT_GT(CountEntries(v.tables[0]), 0);
        DepthEntryTable::Iterator it;
        v.tables[0].Begin(it);
        while (const DepthEntry* e = v.tables[0].NextValue(it)) EXPECT_EQ(e->flags, flip ? 0 : 1);
    }
    // A non-finite corner draws nothing.
    Voxeliser v;
    const float bad[9] = {0, 0, 0, NAN, 5, 0, 0, 5, 5};
    v.RasterizeTriangle3Axes(bad);
    for (const DepthEntryTable& t : v.tables) EXPECT_EQ(CountEntries(t), 0);
}

// A closed box [lo, hi] with faces wound counter-clockwise seen from outside.
void AddBox(comms::PolyMesh& m, comms::cVec3 lo, comms::cVec3 hi, int object = 0) {
    const int base = m.positions.count;
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5 is
    // (hi.x, lo.y, hi.z). The face table relies on this numbering.
    for (int i = 0; i < 8; ++i)
        m.positions.Add(comms::cVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        m.AddHeader(4, 0, object);
        for (int k : f) m.AddCorner(base + k);
    }
}

// Every crossing of the three tables, sorted: (table, column, depth, flags).
struct AxisCrossing {
    int table;
    uint32_t k1, k2;
    float depth;
    int flags;
    bool operator<(const AxisCrossing& o) const {
        return std::tie(table, k1, k2, depth, flags) < std::tie(o.table, o.k1, o.k2, o.depth, o.flags);
    }
    bool operator==(const AxisCrossing& o) const {
        return table == o.table && k1 == o.k1 && k2 == o.k2 && depth == o.depth && flags == o.flags;
    }
};
// Sorting takes out the order in which a table hands out its nodes. Duplicates stay, so a crossing
// stored twice is told apart from one stored once.
std::vector<AxisCrossing> AxisCrossings(const Voxeliser& v) {
    std::vector<AxisCrossing> out;
    for (int a = 0; a < 3; ++a) {
        DepthEntryTable::Iterator it;
        v.tables[a].Begin(it);
        while (const DepthEntryTable::Node* n = v.tables[a].NextNode(it))
            out.push_back({a, n->key.k1, n->key.k2, n->value.depth, int(n->value.flags)});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Test meshes as triangle lists (9 floats each), in lattice units.
std::vector<float> CubeTriangles(float lo, float hi) {
    comms::PolyMesh m;
    AddBox(m, comms::cVec3(lo, lo + 0.3f, lo + 0.6f), comms::cVec3(hi, hi + 0.3f, hi + 0.6f));
    std::vector<float> t;
    // The polygon list is one run of records: a header with the corner count, then that many
    // corners with vertex indices. A quad takes 5 records, hence the step of 1 + n to the next
    // header.
    for (int at = 0; at < m.polygons.count;) {
        const int n = m.polygons[at].a;
        const comms::RawPolyRecord* c = &m.polygons[at + 1];
        // Fans a quad into (2, 1, 0) and (3, 2, 0), the reverse of the polygon's own winding. Both
        // sides of a comparison get the same list, so the tests are not affected.
        for (int k = 2; k < n; ++k)
            for (int i : {k, k - 1, 0}) {
                const comms::cVec3& p = m.positions[c[i].a];
                t.insert(t.end(), {p.x, p.y, p.z});
            }
        at += 1 + n;
    }
    return t;
}
// The offsets shift the centre off the lattice. At the poles a ring shrinks to a point, so the
// input also holds triangles with practically no area.
std::vector<float> SphereTriangles(float r, int rings, int segments) {
    auto at = [&](int i, int j) {
        const float th = float(M_PI) * float(i) / float(rings), ph = 2 * float(M_PI) * float(j) / float(segments);
        return comms::cVec3(r * std::sin(th) * std::cos(ph) + 0.37f, r * std::sin(th) * std::sin(ph) + 0.21f,
                            r * std::cos(th) + 0.13f);
    };
    std::vector<float> t;
    auto tri = [&](comms::cVec3 a, comms::cVec3 b, comms::cVec3 c) {
        for (const comms::cVec3& p : {a, b, c}) t.insert(t.end(), {p.x, p.y, p.z});
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return t;
}
std::vector<float> SheetTriangles() {
    // An open, wavy sheet of 6 x 6 quads, 7 units each (some edges above 16
    // units after the diagonal: 9.9), plus one long sliver of 60 units.
    std::vector<float> t;
    auto h = [](int i, int j) { return 2.5f + 0.7f * std::sin(float(i)) + 0.4f * std::cos(float(j)); };
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const float x0 = 7.0f * float(i) + 0.1f, y0 = 7.0f * float(j) + 0.2f, x1 = x0 + 7, y1 = y0 + 7;
            t.insert(t.end(), {x0, y0, h(i, j), x1, y0, h(i + 1, j), x1, y1, h(i + 1, j + 1)});
            t.insert(t.end(), {x0, y0, h(i, j), x1, y1, h(i + 1, j + 1), x0, y1, h(i, j + 1)});
        }
    t.insert(t.end(), {-10.1f, 1.3f, -4.0f, 50.2f, 3.7f, 9.0f, -9.6f, 30.4f, 20.5f});
    return t;
}

// The queued batch (the three-axis job) gives exactly the crossings that the
// triangles give one by one along the three axes, for a cube, a sphere and
// an open sheet, with and without the flip byte and with tags.
TEST(Voxeliser, QueuedBatchGivesTheCrossingsOfTheTrianglesOneByOne) {
    const struct {
        const char* name;
        std::vector<float> triangles;
    } meshes[] = {
        {"cube", CubeTriangles(-20.5f, 21.25f)},
        {"sphere", SphereTriangles(23.0f, 12, 24)},
        {"sheet", SheetTriangles()},
    };
    for (const auto& m : meshes)
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(m.name) + " mode " + std::to_string(mode));
            const int n = int(m.triangles.size() / 9);
            Voxeliser queued, single;
            queued.raster.invertFacing = single.raster.invertFacing = uint8_t(mode == 1);
            for (int t = 0; t < n; ++t) {
                const float* q = &m.triangles[9 * t];
                // Tags, in mode 2: a cap tag on every third triangle; the
                // tag list ends two triangles early, and those keep the last.
                const int tag = t % 3 == 0 ? 256 : t % 3 == 1 ? 255 : 7;
                if (mode == 2 && t < n - 2)
                    queued.AddTaggedTriangle(q, q + 3, q + 6, tag);
                else
                    queued.AddTriangle(q, q + 3, q + 6);
                if (mode == 2) {
                    // Tagging stops before triangle n - 2, so the last tag given is that of n - 3.
                    // For the cube n = 12, and 9 % 3 = 0 gives 256; for the sheet n = 73, and 70 %
                    // 3 = 1 gives 255. The single path sets this facing by hand for the two
                    // triangles left over.
                    const int last = (n - 3) % 3 == 0 ? 256 : (n - 3) % 3 == 1 ? 255 : 7;
                    single.raster.facingGiven = 1;
                    single.raster.facing = t < n - 2 ? tag : last;
                }
                single.RasterizeTriangle3Axes(q);
            }
            queued.RasterizeQueued();
            const std::vector<AxisCrossing> a = AxisCrossings(queued), b = AxisCrossings(single);
            EXPECT_GT(b.size(), 100u);
            ASSERT_EQ(a.size(), b.size());
            EXPECT_TRUE(a == b);
            // The batch has to empty both queues; leftovers would be drawn again with the next
            // batch, and old tags would land on new triangles.
            EXPECT_EQ(queued.points.Count(), 0);
            EXPECT_EQ(queued.tags.Count(), 0);
        }
}

// The raster job on its own, with its axes on the voxeliser's tables, gives
// the crossings of the triangles one by one, long triangles included (they
// are cut into pieces either way).
TEST(Voxeliser, RasterJobGivesTheCrossingsOfTheTrianglesOneByOne) {
    for (const std::vector<float>& triangles : {SheetTriangles(), CubeTriangles(-30.25f, 31.5f)}) {
        Voxeliser viaJob, single;
        TriangleRasterJob job;
        // Targets 1 and 2 are crossed over because the job's axis order differs from that of the
        // voxeliser's tables; pairing them straight would put crossings in the wrong table.
        job.targets[0] = &viaJob.tables[0];
        job.targets[1] = &viaJob.tables[2];
        job.targets[2] = &viaJob.tables[1];
        for (size_t t = 0; t + 9 <= triangles.size(); t += 9) {
            const float* q = &triangles[t];
            job.AddPlain(comms::cVec3(q[0], q[1], q[2]), comms::cVec3(q[3], q[4], q[5]), comms::cVec3(q[6], q[7], q[8]));
            single.RasterizeTriangle3Axes(q);
        }
        job.RunThreeAxes();
        EXPECT_EQ(job.PlainCount(), 0);
        const std::vector<AxisCrossing> a = AxisCrossings(viaJob), b = AxisCrossings(single);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b);
    }
}

TEST(Voxeliser, PolyMeshByObjectAndBadPolygons) {
    comms::PolyMesh m;
    AddBox(m, {1.5f, 1.5f, 1.5f}, {9.5f, 9.5f, 9.5f});
    m.AddHeader(3, 0, 0);  // names a vertex past the list: skipped
    m.AddCorner(0), m.AddCorner(1), m.AddCorner(99);
    m.AddHeader(2, 0, 0);  // a line: nothing
    m.AddCorner(0), m.AddCorner(1);
    Voxeliser none;
    none.RasterizePolyMesh3Axes(m, 7);
    for (const DepthEntryTable& t : none.tables) EXPECT_EQ(CountEntries(t), 0);
    Voxeliser all;
    all.updateBox = 1;
    // Between 1.5 and 9.5 lie the lattice points 2 to 9, eight per axis. The two bad polygons must
    // add nothing to the counts they give.
    all.RasterizePolyMesh3Axes(m, -1);
    // 8 x 8 columns per axis, two crossings each.
    for (const DepthEntryTable& t : all.tables) EXPECT_EQ(CountEntries(t), 128);
    EXPECT_FLOAT_EQ(all.box[0], 1.5f);
    EXPECT_FLOAT_EQ(all.box[5], 9.5f);
}

class RasterFill : public VoxelScene {
protected:
    void TearDown() override {
        app::WorkerCount = savedWorkers;
        VoxelScene::TearDown();
    }
    int savedWorkers = app::WorkerCount;
};

std::vector<uint16_t> AllSamples(VolumeObject* v, int lo, int hi) {
    std::vector<uint16_t> s;
    for (int z = lo; z <= hi; ++z)
        for (int y = lo; y <= hi; ++y)
            for (int x = lo; x <= hi; ++x) {
                // Cells step by 8 lattice points while the index strides by 9 samples, so local 0
                // to 7 reads a point from the cell that starts at or before it. Shift and mask
                // also suit negative coordinates: x = -4 gives cell -1 and local index 4. A
                // missing cell reads as 0.
                const VoxelCell* c = v->FindCell(x >> 3, y >> 3, z >> 3);
                s.push_back(c ? c->SampleAt((x & 7) + 9 * (y & 7) + 81 * (z & 7)) : 0);
            }
    return s;
}

TEST_F(RasterFill, OneAndEightWorkersGiveTheSameSolid) {
    comms::PolyMesh m;
    AddBox(m, {3.3f, 2.7f, 5.1f}, {37.6f, 29.2f, 44.9f});
    std::vector<uint16_t> results[2];
    for (int w = 0; w < 2; ++w) {
        app::WorkerCount = w ? 8 : 1;
        VolumeObject* v = NewVolume();
        v->MergePolyMesh(m, 0, -1, 0, false);
        results[w] = AllSamples(v, -4, 52);
        // Deep inside full, far outside empty, the surface between.
        EXPECT_EQ(v->FindCell(2, 2, 3)->SampleAt(0), 65535);
        EXPECT_LT(v->FindCell(0, 0, 0)->SampleAt(0), 32768);
        // Cell (4, 2, 2) begins at (32, 16, 16), so the local point (5, 4, 3) is (37, 20, 19). The
        // face at x = 37.6 lies between it and the next point, hence values on either side of
        // 32768.
        const VoxelCell* c = v->FindCell(4, 2, 2);
        EXPECT_GE(c->SampleAt(81 * 3 + 9 * 4 + 5), 32768);  // x = 37, inside
        EXPECT_LT(c->SampleAt(81 * 3 + 9 * 4 + 6), 32768);  // x = 38, outside
        EXPECT_NE(c->flags & kCellChanged, 0);
    }
    EXPECT_EQ(results[0], results[1]);
}

// The z range grows from column to column. Column (4, 4) spans depths 4 to 12, cells 0 to 1, and a
// margin of one cell takes it to cell 2. Column (100, 4) has 40 to 44 but is filled from the first
// one's start, so cell (12, 0, 2) exists. This rests on the columns being met in that order.
TEST_F(RasterFill, RunningZRangeWidensLaterColumns) {
    VolumeObject* v = NewVolume();
    VolumeRaster r;
    r.tables[0].Add(UniKey2(4, 4), DepthEntry{4, 1, 0});
    r.tables[0].Add(UniKey2(4, 4), DepthEntry{12, 0, 0});
    r.tables[0].Add(UniKey2(100, 4), DepthEntry{40, 1, 0});
    r.tables[0].Add(UniKey2(100, 4), DepthEntry{44, 0, 0});
    r.FillVolume(v, 0, false);
    EXPECT_NE(v->FindCell(12, 0, 2), nullptr);  // from the first column's range
    EXPECT_EQ(v->FindCell(0, 0, 4), nullptr);   // the first keeps its own
    // The box includes the margin: 0 - 1 = -1, 100 / 8 = 12 plus 1 is 13, and 44 / 8 = 5 plus 1 is
    // 6.
    EXPECT_EQ(r.cellBox[0], -1);
    EXPECT_EQ(r.cellBox[3], 13);
    EXPECT_EQ(r.cellBox[5], 6);
}

TEST_F(RasterFill, ReplaceEmptiesUncoveredCellsAndKeepsTheirBackups) {
    VolumeObject* v = NewVolume();
    VoxelCell* far = v->GetCell(20, 20, 20, true);
    far->uniform = 65535;
    far->flags = kCellInside;
    comms::PolyMesh m;
    AddBox(m, {2.5f, 2.5f, 2.5f}, {13.5f, 13.5f, 13.5f});
    VolumeRaster r;
    r.raster.invertFacing = 1;
    r.RasterizePolyMesh3Axes(m, -1);
    // The mesh ends at 13.5, while cell 20 starts at 160. That cell is emptied rather than
    // removed, so its backup can still hold the old value of 65535.
    r.FillVolume(v, 2, true);
    far = v->FindCell(20, 20, 20);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->uniform, 0);
    EXPECT_EQ(far->samples, nullptr);
    EXPECT_EQ(far->flags & kCellInside, 0);
    ASSERT_NE(far->backup, nullptr);
    EXPECT_EQ(far->backup->uniform, 65535);
    EXPECT_NE(v->FindCell(1, 1, 1)->backup, nullptr);
}

TEST_F(RasterFill, SharedBuffersKeptUpTo10000Cells) {
    VolumeObject* v = NewVolume();
    // 18 x 18 x 23 covered cells dilate to 20 x 20 x 25 = 10,000.
    comms::PolyMesh m;
    // Whole points 1 to 143 fall in cells 0 to 17 (143 / 8 = 17), and 1 to 183 in cells 0 to 22; a
    // margin cell on each side adds 2.
    AddBox(m, {0.5f, 0.5f, 0.5f}, {143.5f, 143.5f, 183.5f});
    v->MergePolyMesh(m, 0, -1, 0, false);
    EXPECT_NE(RasterResults.Values, nullptr);
    // One cell more along x: 20 x 21 x 25 is above 10,000, so both go.
    comms::PolyMesh wider;
    AddBox(wider, {0.5f, 0.5f, 0.5f}, {151.5f, 143.5f, 183.5f});
    v->MergePolyMesh(wider, 0, -1, 0, false);
    EXPECT_EQ(RasterResults.Values, nullptr);
    EXPECT_EQ(RasterWorkList.Values, nullptr);
}

TEST(CubeFaces, OneInsideSampleGivesACube) {
    VoxelCell cell{};
    uint16_t samples[729] = {};
    cell.samples = samples;
    cell.flags = kCellOutside | kCellInside;
    CubeFaceMesh out;
    CellCubeFaces(nullptr, 0, 0, 0, &cell, out);
    EXPECT_EQ(out.quads.Count(), 0);  // all outside
    // The sample at (4, 4, 4), index 4 + 36 + 324 = 364, becomes the single inside point. Its cube
    // has 6 faces of 4 indices, which makes 24, and 8 shared corners of 3 floats, also 24.
    samples[4 + 9 * 4 + 81 * 4] = 0xFFFF;
    CellCubeFaces(nullptr, 0, 0, 0, &cell, out);
    EXPECT_EQ(out.quads.Count(), 24);
    EXPECT_EQ(out.vertices.Count(), 24);  // 8 corners
    // Faces lie halfway between the lattice points.
    EXPECT_FLOAT_EQ(out.vertices[0], 3.5f);
    // -32768 counts as outside.
    CubeFaceMesh none;
    // Read as signed 16-bit numbers, 0xFFFF above is -1 and 0x8000 is -32768.
    samples[4 + 9 * 4 + 81 * 4] = 0x8000;
    CellCubeFaces(nullptr, 0, 0, 0, &cell, none);
    EXPECT_EQ(none.quads.Count(), 0);
}

// The top bits of an index have to be masked off: 0x10000001 stands for vertex 1, and taken whole
// it would point far past the 3 positions. The legs of 2 and 3 give a cross product of length 6,
// yet the normals must come out with length 1.
TEST(CubeFaces, CornerWeightedNormalsOfARightTriangle) {
    IndexedTriangles t;
    t.positions.Add(comms::cVec3(0, 0, 0));
    t.positions.Add(comms::cVec3(2, 0, 0));
    t.positions.Add(comms::cVec3(0, 3, 0));
    for (uint32_t i : {0u, 0x10000001u, 2u}) t.indices.Add(i);  // flags in the top bits
    CornerWeightedNormals(t);
    ASSERT_EQ(t.normals.Count(), 3);
    for (const comms::cVec3& n : t.normals) {
        EXPECT_NEAR(n.x, 0, 1e-6f);
        EXPECT_NEAR(n.y, 0, 1e-6f);
        EXPECT_NEAR(n.z, 1, 1e-6f);
    }
}

}  // namespace
}  // namespace voxel
