// The voxeliser's columns, its three-axis rasterising, the raster fill of a
// volume, the cube faces of a cell and corner-weighted normals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/services/threader.h"
#include "comms/io/polymesh.h"
#include "voxel/core/volume.h"
#include "voxel/layers/voxeliser.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel {
namespace {

using testing::VoxelScene;

struct Crossing {
    float depth;
    int flags;
};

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
    ClearAxisOutput(out);
    EXPECT_EQ(out.blocks.Count(), 0);
    EXPECT_EQ(out.columns.Get(UniKey2(0, 0)), nullptr);
}

// Entries per column of one table.
int CountEntries(const DepthEntryTable& t) { return t.NodesInUse(); }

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
    for (int i = 0; i < 8; ++i)
        m.positions.Add(comms::cVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        m.AddHeader(4, 0, object);
        for (int k : f) m.AddCorner(base + k);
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
        const VoxelCell* c = v->FindCell(4, 2, 2);
        EXPECT_GE(c->SampleAt(81 * 3 + 9 * 4 + 5), 32768);  // x = 37, inside
        EXPECT_LT(c->SampleAt(81 * 3 + 9 * 4 + 6), 32768);  // x = 38, outside
        EXPECT_NE(c->flags & kCellChanged, 0);
    }
    EXPECT_EQ(results[0], results[1]);
}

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
    samples[4 + 9 * 4 + 81 * 4] = 0xFFFF;
    CellCubeFaces(nullptr, 0, 0, 0, &cell, out);
    EXPECT_EQ(out.quads.Count(), 24);
    EXPECT_EQ(out.vertices.Count(), 24);  // 8 corners
    // Faces lie halfway between the lattice points.
    EXPECT_FLOAT_EQ(out.vertices[0], 3.5f);
    // -32768 counts as outside.
    CubeFaceMesh none;
    samples[4 + 9 * 4 + 81 * 4] = 0x8000;
    CellCubeFaces(nullptr, 0, 0, 0, &cell, none);
    EXPECT_EQ(none.quads.Count(), 0);
}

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
