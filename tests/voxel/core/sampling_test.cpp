#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "voxel/core/volume.h"

namespace voxel {
namespace {

int Index(int i, int j, int k) { return i + 9 * (j + 9 * k); }

class Sampling : public ::testing::Test {
protected:
    void TearDown() override { BackedUpVolume = nullptr; }

    // Cell (0, 0, 0) with sample (i, j, k) = 100*i + 10*j + k.
    VoxelCell* Ramp() {
        VoxelCell* c = v.GetCell(0, 0, 0, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        for (int k = 0; k < 9; ++k)
            for (int j = 0; j < 9; ++j)
                for (int i = 0; i < 9; ++i) c->samples[Index(i, j, k)] = uint16_t(100 * i + 10 * j + k);
        return c;
    }

    VolumeObject v;
};

TEST_F(Sampling, TrilinearReads) {
    Ramp();
    SampleCache cache;
    EXPECT_EQ(v.SampleTrilinear(3, 4, 5, false), 345.0f);  // exact lattice point
    EXPECT_EQ(v.SampleTrilinearCached(3, 4, 5, false, cache), 345.0f);
    // The ramp is linear, so interpolation is exact.
    EXPECT_FLOAT_EQ(v.SampleTrilinear(3.5f, 4.25f, 5.75f, false), 350 + 42.5f + 5.75f);
    EXPECT_FLOAT_EQ(v.SampleTrilinearCached(7.5f, 0.5f, 0.5f, false, cache), 750 + 5 + 0.5f);
    EXPECT_EQ(v.SampleTrilinear(-0.5f, 1, 1, false), 0.0f);  // missing cell
    EXPECT_EQ(v.SampleTrilinearCached(20, 1, 1, false, cache), 0.0f);
    // A uniform cell reads its value everywhere.
    v.GetCell(1, 0, 0, true)->uniform = 0xC000;
    EXPECT_EQ(v.SampleTrilinear(9.3f, 2.2f, 1.1f, false), float(0xC000));
    // Points that name no cell read as missing.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (float b : bad) {
        EXPECT_EQ(v.SampleTrilinear(b, 1, 1, false), 0.0f) << b;
        EXPECT_EQ(v.SampleTrilinearCached(1, b, 1, false, cache), 0.0f) << b;
        EXPECT_EQ(v.SampleAxisLine(1, 1, b, cache), 0.0f) << b;
    }
}

TEST_F(Sampling, PointJustBelowACellBorderReadsTheBorder) {
    // Cell -1 holds the lattice points -8..0; for x just below 0, x/8 + 1
    // rounds to 1 and t becomes 8 on that axis.
    VoxelCell* c = v.GetCell(-1, 0, 0, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int j = 0; j < 9; ++j)
        for (int k = 0; k < 9; ++k) {
            c->samples[Index(8, j, k)] = 5000;
            c->samples[Index(7, j, k)] = 1000;
        }
    const float x = -1e-7f;
    ASSERT_EQ(x / 8 - std::floor(x / 8), 1.0f);
    EXPECT_FLOAT_EQ(v.SampleTrilinear(x, 2.5f, 3.25f, false), 5000.0f);
    SampleCache cache;
    EXPECT_FLOAT_EQ(v.SampleTrilinearCached(x, 2.5f, 3, false, cache), 5000.0f);
    EXPECT_EQ(v.SampleAxisLine(x, 2, 3.5f, cache), 5000.0f);
}

TEST_F(Sampling, AxisLineReads) {
    Ramp();
    SampleCache cache;
    EXPECT_EQ(v.SampleAxisLine(2, 3, 4, cache), 234.0f);
    EXPECT_EQ(v.SampleAxisLine(2.0009f, 3, 4, cache), 234.0f);  // below 0.001: snapped
    EXPECT_EQ(v.SampleAxisLine(2, 2.9995f, 4, cache), 234.0f);  // just below the point too
    EXPECT_EQ(v.SampleAxisLine(2.5f, 3.5f, 4, cache), 0.0f);    // two fractional axes
    EXPECT_EQ(v.SampleAxisLine(2.5f, 3.5f, 4.5f, cache), 0.0f);
    // Along y with weights (1 - fy) and fy; the same as the trilinear read.
    const float y = 3.25f;
    EXPECT_FLOAT_EQ(v.SampleAxisLine(2, y, 4, cache), 0.75f * 234 + 0.25f * 244);
    EXPECT_FLOAT_EQ(v.SampleAxisLine(2, y, 4, cache), v.SampleTrilinear(2, y, 4, false));
    EXPECT_FLOAT_EQ(v.SampleAxisLine(2, 3, 7.5f, cache), 237.5f);
    EXPECT_FLOAT_EQ(v.SampleAxisLine(6.75f, 3, 4, cache), 675 + 34.0f);

    // A missing cell reads from the fallback volume while one is set.
    VolumeObject source;
    source.GetCell(3, 0, 0, true)->uniform = 777;
    SampleCache other;
    EXPECT_EQ(v.SampleAxisLine(25, 1, 1, other), 0.0f);
    v.fallbackVolume = &source;
    other = SampleCache{};
    EXPECT_EQ(v.SampleAxisLine(25, 1, 1, other), 777.0f);
    v.fallbackVolume = nullptr;
}

TEST_F(Sampling, ReadsBeforeTheEdit) {
    VoxelCell* c = Ramp();
    v.BackupCell(0, 0, 0);
    c->samples[Index(1, 1, 1)] = 9999;
    SampleCache a, b;
    EXPECT_EQ(v.GetLatticeSample(1, 1, 1, a, false), 9999);
    EXPECT_EQ(v.GetLatticeSample(1, 1, 1, b, true), 111);
    EXPECT_EQ(v.SampleTrilinear(1, 1, 1, true), 111.0f);
    SampleCache t;
    EXPECT_EQ(v.SampleTrilinearCached(1, 1, 1, true, t), 111.0f);
}

TEST_F(Sampling, LatticeReadAndNegativeCoordinates) {
    VoxelCell* c = v.GetCell(-1, 0, 0, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    c->samples[Index(7, 2, 3)] = 4321;
    SampleCache cache;
    EXPECT_EQ(v.GetLatticeSample(-1, 2, 3, cache, false), 4321);  // cell -1, local 7
    EXPECT_EQ(cache.cx, -1);
    EXPECT_EQ(cache.cell, c);
    EXPECT_EQ(v.GetLatticeSample(0, 2, 3, cache, false), 0);  // cell 0 is missing
    v.GetCell(0, 1, 0, true)->uniform = 12;
    EXPECT_EQ(v.GetLatticeSample(3, 8, 3, cache, false), 12);
}

TEST_F(Sampling, SetLatticeSampleWritesSharedBorders) {
    SampleCache cache;
    v.SetLatticeSample(0, 0, 0, 0xABCD, cache);
    // The owner at local (0, 0, 0) and the seven lower neighbours at index 8
    // on the shared axes.
    int cells = 0;
    for (int dz = 0; dz < 2; ++dz)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                VoxelCell* n = v.GetCell(-dx, -dy, -dz);
                ASSERT_NE(n, nullptr);
                ASSERT_NE(n->samples, nullptr);
                EXPECT_EQ(n->samples[Index(8 * dx, 8 * dy, 8 * dz)], 0xABCD) << dx << dy << dz;
                EXPECT_NE(n->backup, nullptr);
                EXPECT_NE(v.cellDirty.Get(KeyOf(-dx, -dy, -dz)), nullptr);
                ++cells;
            }
    EXPECT_EQ(cells, 8);
    EXPECT_EQ(v.cells.NodesInUse(), 8);

    // A point with two zero coordinates lies on one edge shared by four cells.
    v.SetLatticeSample(9, 16, 24, 77, cache);
    EXPECT_EQ(v.GetCell(1, 2, 3)->samples[Index(1, 0, 0)], 77);
    EXPECT_EQ(v.GetCell(1, 1, 3)->samples[Index(1, 8, 0)], 77);
    EXPECT_EQ(v.GetCell(1, 2, 2)->samples[Index(1, 0, 8)], 77);
    EXPECT_EQ(v.GetCell(1, 1, 2)->samples[Index(1, 8, 8)], 77);
    EXPECT_EQ(v.GetCell(0, 2, 3), nullptr);

    // Sample (8, j, k) of a cell equals (0, j, k) of its +x neighbour after
    // writes through SetLatticeSample.
    for (int j = 0; j <= 8; ++j)
        for (int k = 0; k <= 8; ++k) v.SetLatticeSample(40, 40 + j, 40 + k, uint16_t(j * 9 + k), cache);
    for (int j = 0; j <= 8; ++j)
        for (int k = 0; k <= 8; ++k)
            EXPECT_EQ(v.GetCell(4, 5, 5)->samples[Index(8, j, k)], v.GetCell(5, 5, 5)->samples[Index(0, j, k)]);
}

TEST_F(Sampling, WriteAccessMarksOnMissesOnly) {
    SampleCache cache;
    uint16_t* p = v.GetLatticeSampleForWrite(-9, 0, 0, cache);  // cell -2, local 7
    *p = 55;
    VoxelCell* c = v.GetCell(-2, 0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->samples[Index(7, 0, 0)], 55);
    EXPECT_EQ(c->backup, nullptr);  // no backup on this path
    EXPECT_EQ(*v.cellDirty.Get(KeyOf(-2, 0, 0)), 1u);
    v.cellDirty.Clear();
    *v.GetLatticeSampleForWrite(-10, 1, 1, cache) = 56;  // same cell: a hit
    EXPECT_EQ(v.cellDirty.NodesInUse(), 0);
    EXPECT_EQ(v.GetCell(-1, 0, 0), nullptr);  // the lower border copy is not kept

    // A read cache that found nothing is no hit for a write.
    SampleCache shared;
    EXPECT_EQ(v.GetLatticeSample(100, 0, 0, shared, false), 0);
    *v.GetLatticeSampleForWrite(100, 0, 0, shared) = 3;
    EXPECT_EQ(v.GetLatticeSample(100, 0, 0, shared, false), 3);
}

TEST_F(Sampling, SyncHighBorderCopiesFacesEdgesAndCorner) {
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->uniform = 0x1111;
    // +x neighbour with a ramp, +y neighbour uniform, corner only in `other`.
    VoxelCell* px = v.GetCell(1, 0, 0, true);
    px->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 9; ++j) px->samples[Index(0, j, k)] = uint16_t(1000 + 10 * j + k);
    v.GetCell(0, 1, 0, true)->uniform = 0x2222;
    VolumeObject other;
    other.GetCell(1, 1, 1, true)->uniform = 0x3333;
    v.cellDirty.Clear();

    v.SyncHighBorder(0, 0, 0, &other);
    ASSERT_NE(c->samples, nullptr);
    EXPECT_EQ(c->samples[Index(8, 3, 4)], 1034);  // face +x
    EXPECT_EQ(c->samples[Index(8, 7, 7)], 1077);
    EXPECT_EQ(c->samples[Index(5, 8, 2)], 0x2222);  // face +y
    EXPECT_EQ(c->samples[Index(8, 8, 8)], 0x3333);  // corner, from the other volume, last
    EXPECT_EQ(c->samples[Index(8, 8, 3)], 0x1111);  // edge +x+y: no such neighbour
    EXPECT_EQ(c->samples[Index(4, 4, 8)], 0x1111);  // no +z neighbour
    EXPECT_EQ(c->samples[Index(7, 7, 7)], 0x1111);
    EXPECT_NE(c->backup, nullptr);
    EXPECT_NE(v.cellDirty.Get(KeyOf(0, 0, 0)), nullptr);
    EXPECT_NE(v.cellDirty.Get(KeyOf(1, 0, 0)), nullptr);  // changed the cell
    EXPECT_NE(v.cellDirty.Get(KeyOf(0, 1, 0)), nullptr);
    EXPECT_EQ(other.GetCell(1, 1, 1)->backup, nullptr);  // only read there

    // A uniform cell whose neighbours hold the same value stays uniform.
    VolumeObject w;
    for (int p = 0; p < 8; ++p) w.GetCell(10 + (p & 1), (p >> 1) & 1, (p >> 2) & 1, true)->uniform = 9;
    w.SyncHighBorder(10, 0, 0, nullptr);
    EXPECT_EQ(w.GetCell(10, 0, 0)->samples, nullptr);
    EXPECT_EQ(w.cellDirty.NodesInUse(), 1);  // only the final mark
    // Wrap-safe at the top of the key range.
    w.GetCell(INT_MAX, INT_MAX, INT_MAX, true);
    w.SyncHighBorder(INT_MAX, INT_MAX, INT_MAX, nullptr);
}

}  // namespace
}  // namespace voxel
