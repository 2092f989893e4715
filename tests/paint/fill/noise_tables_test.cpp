// The noise lattice, the fractal height table and the two helpers beside them.

#include "paint/fill/noise_tables.h"

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/paint/program_folder.h"

namespace {

using comms::cVec3;
using paint::NoiseLattice;

TEST(NoiseLattice, GetAndSetWrapEveryCoordinate) {
    NoiseLattice lattice;
    lattice.Init(8);
    ASSERT_FALSE(lattice.IsEmpty());
    EXPECT_EQ(lattice.resolution, 8);
    for (int i = 0; i < 8; ++i) lattice.Set(i, 2, 5, float(i + 1));
    struct Case {
        int given, read;
    } cases[] = {{-1, 7}, {8, 0}, {2 * 8 + 3, 3}, {-9, 7}, {5, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(lattice.Get(c.given, 2, 5), float(c.read + 1)) << c.given;
        EXPECT_EQ(lattice.Get(c.read, 2 + 8, 5 - 16), float(c.read + 1)) << c.given;
    }
    lattice.Set(-1, -6, 13, 42.0f);  // the point (7, 2, 5)
    EXPECT_EQ(lattice.Get(7, 2, 5), 42.0f);
    EXPECT_EQ(lattice.values[7 + 2 * 8 + 5 * 64], 42.0f);
}

TEST(NoiseLattice, SampleRepeatsWithPeriodOneAndMeetsTheLatticePoints) {
    NoiseLattice lattice;
    lattice.Init(16);
    lattice.Generate();
    for (const cVec3 p : {cVec3(0.25f, 0, 0), cVec3(0.1f, 0.7f, 0.33f), cVec3(0.99f, 0.01f, 0.5f)}) {
        const float v = lattice.Sample(p.x, p.y, p.z);
        EXPECT_NEAR(lattice.Sample(p.x + 1, p.y, p.z), v, 1e-5f);
        EXPECT_NEAR(lattice.Sample(p.x - 1, p.y + 2, p.z - 3), v, 1e-5f);
    }
    // At a lattice point the sample is the stored value; halfway along x it
    // is the mean of the two neighbours (also across the wrap at the border).
    EXPECT_NEAR(lattice.Sample(3 / 16.0f, 5 / 16.0f, 7 / 16.0f), lattice.Get(3, 5, 7), 1e-6f);
    EXPECT_NEAR(lattice.Sample(3.5f / 16, 5 / 16.0f, 7 / 16.0f), (lattice.Get(3, 5, 7) + lattice.Get(4, 5, 7)) / 2,
                1e-6f);
    EXPECT_NEAR(lattice.Sample(15.5f / 16, 0, 0), (lattice.Get(15, 0, 0) + lattice.Get(0, 0, 0)) / 2, 1e-6f);
}

// Every first value is r / 32768 for an integer r in 0..32768; the midpoint
// passes write means plus offsets, which are not.
bool KeepsFirstDraws(const NoiseLattice& lattice) {
    const int count = lattice.edge * lattice.edge * lattice.edge;
    for (int i = 0; i < count; ++i) {
        const float r = lattice.values[i] * 32768.0f;
        if (r != std::floor(r) || r < 0 || r > 32768) return false;
    }
    return true;
}

TEST(NoiseLattice, AnEdgeBelowSixteenGetsNoMidpointPasses) {
    NoiseLattice small;
    small.Init(15);
    small.Generate();
    EXPECT_TRUE(KeepsFirstDraws(small));
    NoiseLattice refined;
    refined.Init(16);
    refined.Generate();
    EXPECT_FALSE(KeepsFirstDraws(refined));
}

TEST(NoiseLattice, AnImpossibleSizeLeavesAnEmptyLatticeThatReadsZero) {
    NoiseLattice lattice;
    lattice.Init(1024);  // 2^30 values
    EXPECT_TRUE(lattice.IsEmpty());
    lattice.Generate();
    EXPECT_TRUE(lattice.IsEmpty());
    EXPECT_EQ(lattice.Sample(0.3f, 0.2f, 0.1f), 0.0f);
    EXPECT_EQ(lattice.Fractal(0.3f, 0.2f, 0.1f), 0.0f - 0.5f * 0.5f - 0.5f * 0.25f - 0.5f * 0.125f);
    lattice.Set(1, 1, 1, 3.0f);
    EXPECT_EQ(lattice.Get(1, 1, 1), 0.0f);
    lattice.Init(0);
    EXPECT_TRUE(lattice.IsEmpty());
}

TEST(NoiseLattice, TheSharedVolumeIsBuiltOnceWhicheverThreadAsksFirst) {
    std::vector<NoiseLattice*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = &paint::NoiseVolume(); });
    for (std::thread& t : threads) t.join();
    for (NoiseLattice* l : seen) EXPECT_EQ(l, seen[0]);
    ASSERT_FALSE(seen[0]->IsEmpty());
    EXPECT_EQ(seen[0]->edge, 64);
    EXPECT_EQ(seen[0]->resolution, 64);
}

using FractalTableTest = paint_testing::ProgramFolderTest;

TEST_F(FractalTableTest, BuildNormalisesIntoZeroToOneAndWritesThePicture) {
    namespace ft = paint::FractalTable;
    ft::Sample(0, 0);  // the first sample builds the table once
    ft::Build(4);      // and nothing builds it again behind this one
    float lo = 10, hi = -10;
    for (int y = 0; y < ft::kSize; ++y)
        for (int x = 0; x < ft::kSize; ++x) {
            lo = std::fmin(lo, ft::Get(x, y));
            hi = std::fmax(hi, ft::Get(x, y));
        }
    // The extremes are truncated to integers before the division.
    EXPECT_GE(lo, -1e-3f);
    EXPECT_LE(hi, 1.0f + 1e-3f);
    EXPECT_LT(lo, 0.3f);
    EXPECT_GT(hi, 0.7f);
    EXPECT_TRUE(testing_support::PathExists(dir + "/fr.bmp"));

    // Get wraps, Set refuses coordinates outside the table.
    EXPECT_EQ(ft::Get(-1, 0), ft::Get(511, 0));
    EXPECT_EQ(ft::Get(3, 512 + 7), ft::Get(3, 7));
    const float before = ft::Get(0, 0);
    ft::Set(512, 0, before + 5);
    ft::Set(-1, 0, before + 5);
    EXPECT_EQ(ft::Get(0, 0), before);
    EXPECT_EQ(ft::Get(511, 0), ft::Get(-1, 0));

    // Sampling: the stored value at a table point, wrapping in u and v.
    EXPECT_NEAR(ft::Sample(10 / 512.0f, 20 / 512.0f), ft::Get(10, 20), 1e-6f);
    EXPECT_NEAR(ft::Sample(1 + 10 / 512.0f, -1 + 20 / 512.0f), ft::Get(10, 20), 1e-5f);
    EXPECT_NEAR(ft::Sample(511.5f / 512, 0), (ft::Get(511, 0) + ft::Get(0, 0)) / 2, 1e-6f);
    const cVec3 v = ft::Vector(0.2f, 0.4f, 0.6f);
    EXPECT_NEAR(v.x, ft::Sample(0.2f, 0.6f) - 0.5f, 1e-6f);
}

TEST(NoiseHelpers, RandomOffsetStaysWithinItsBounds) {
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(paint::RandomOffset(0), 0);
    for (int a : {1, 7, 8192}) {
        int lo = a, hi = -a;
        for (int i = 0; i < 20000; ++i) {
            const int r = paint::RandomOffset(a);
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        EXPECT_GE(lo, -a) << a;
        EXPECT_LE(hi, a) << a;
        EXPECT_LT(lo, 0) << a;
        EXPECT_GE(hi, 0) << a;
    }
}

TEST(NoiseHelpers, SegmentDistance) {
    struct Case {
        cVec3 a, b, p;
        float distance;
    } cases[] = {
        {{1, 1, 1}, {1, 1, 1}, {4, 5, 1}, 5.0f},   // a = b: the distance to the point
        {{0, 0, 0}, {10, 0, 0}, {4, 3, 0}, 3.0f},  // beside the segment
        {{0, 0, 0}, {10, 0, 0}, {-3, 4, 0}, 5.0f}, // before a
        {{0, 0, 0}, {10, 0, 0}, {13, 0, 4}, 5.0f}, // beyond b
    };
    for (const Case& c : cases) EXPECT_NEAR(paint::SegmentDistance(c.a, c.b, c.p), c.distance, 1e-5f);
}

}  // namespace
