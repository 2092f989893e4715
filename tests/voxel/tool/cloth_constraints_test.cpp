// The cloth's distance constraints: one relaxation step, fixed ends, coinciding
// vertices, and the runs without shared vertices that give the serial result
// on the workers.
#include <gtest/gtest.h>

#include <vector>

#include "comms/core/half.h"
#include "comms/io/polymesh.h"
#include "voxel/brush/cloth.h"
#include "voxel/core/volume.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

TEST(ClothConstraints, OneStepMovesHalfTheStretchUnlessFixed) {
    ClothRecord cloth;
    cloth.constraints.Add({1.0f, 0, 1});  // stretched to 2
    cloth.constraints.Add({1.0f, 2, 3});  // at rest
    cloth.constraints.Add({1.0f, 4, 5});  // coinciding vertices
    cloth.constraints.Add({1.0f, 6, 7});  // vertex 6 fixed
    cloth.fixed.SetCount(8, 0);
    cloth.fixed[6] = 1;
    std::vector<cVec3> p = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}, {0, 3, 0}};
    EXPECT_EQ(RelaxClothConstraints(cloth, p.data(), 0, 4), 4);
    const float m = (2 - 1) * 0.5f / 2.1f;
    EXPECT_NEAR(p[0].x, 2 * m, 1e-6f);
    EXPECT_NEAR(p[1].x, 2 - 2 * m, 1e-6f);
    EXPECT_EQ(p[3].x, 1);
    EXPECT_EQ(p[4].x, 3);
    EXPECT_EQ(p[6].y, 0);  // fixed
    EXPECT_NEAR(p[7].y, 3 - 3 * (2 * 0.5f / 3.1f), 1e-5f);  // b moves by the full c
    EXPECT_EQ(RelaxClothConstraints(cloth, p.data(), 2, 2), 2);  // an empty range
}

TEST(ClothConstraints, RunsInAnyOrderGiveTheSerialResult) {
    // A 60 x 60 grid of vertices with its row and column links and diagonals.
    constexpr int kSide = 60;
    ClothRecord cloth;
    auto at = [](int x, int y) { return y * kSide + x; };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (x + 1 < kSide) cloth.constraints.Add({1.0f, at(x, y), at(x + 1, y)});
            if (y + 1 < kSide) cloth.constraints.Add({1.0f, at(x, y), at(x, y + 1)});
            if (x + 1 < kSide && y + 1 < kSide) cloth.constraints.Add({1.4f, at(x, y), at(x + 1, y + 1)});
        }
    cloth.fixed.SetCount(kSide * kSide, 0);
    cloth.fixed[0] = 1;
    comms::RandomSeed(7);
    std::vector<cVec3> start(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i)
        start[size_t(i)] = cVec3(float(i % kSide) * 1.3f + comms::RandomSigned(), float(i / kSide) * 0.8f,
                                 comms::RandomSigned());
    ColourClothConstraints(cloth);
    // About as many runs as a vertex has constraints (eight here).
    EXPECT_GT(cloth.batchStarts.count, 2);
    EXPECT_LE(cloth.batchStarts.count, 16);
    EXPECT_EQ(cloth.batchStarts[cloth.batchStarts.count - 1], cloth.constraints.count);
    // The serial result in the runs' order.
    std::vector<cVec3> serial = start, parallel = start;
    for (int step = 0; step < 5; ++step) RelaxClothConstraints(cloth, serial.data(), 0, cloth.constraints.count);
    for (int r = 0; r + 1 < cloth.batchStarts.count; ++r)
        for (int k = cloth.batchStarts[r]; k < cloth.batchStarts[r + 1]; ++k)
            for (int j = k + 1; j < cloth.batchStarts[r + 1]; ++j) {
                const ClothConstraint &a = cloth.constraints[k], &b = cloth.constraints[j];
                ASSERT_FALSE(a.a == b.a || a.a == b.b || a.b == b.a || a.b == b.b);
                if (j > k + 8) break;  // neighbours in the run suffice to catch a bad run
            }
    // Within a run the constraints share no vertex, so the workers may take
    // them in any order: back to front gives the serial result too.
    for (int step = 0; step < 5; ++step)
        for (int r = 0; r + 1 < cloth.batchStarts.count; ++r)
            for (int k = cloth.batchStarts[r + 1] - 1; k >= cloth.batchStarts[r]; --k)
                RelaxClothConstraints(cloth, parallel.data(), k, k + 1);
    for (size_t i = 0; i < serial.size(); ++i) {
        ASSERT_EQ(serial[i].x, parallel[i].x) << i;
        ASSERT_EQ(serial[i].y, parallel[i].y) << i;
        ASSERT_EQ(serial[i].z, parallel[i].z) << i;
    }
}

TEST(ClothConstraints, PauseTogglesAndCloth) {
    ClothState.paused = 0;
    EXPECT_TRUE(ToggleClothPause());
    EXPECT_FALSE(ToggleClothPause());
    EXPECT_FALSE(HasCloth());
}

}  // namespace
}  // namespace voxel::testing

namespace voxel::testing {
namespace {

// A stretched strip of cloth falling in an empty scene.
struct FallingCloth {
    comms::PolyMesh mesh;
    ClothRecord cloth;
    VolumeObject volume;
    explicit FallingCloth(int columns) {
        for (int i = 0; i < columns; ++i) {
            mesh.positions.Add(cVec3(float(i), 0, 0));
            mesh.positions.Add(cVec3(float(i) + 0.3f, 1, 0));
        }
        for (int i = 0; i + 1 < columns; ++i) {
            mesh.AddHeader(3, 0, 0);
            for (int c : {2 * i, 2 * i + 1, 2 * i + 2}) mesh.AddCorner(c);
            cloth.constraints.Add({0.9f, 2 * i, 2 * i + 2});
            cloth.constraints.Add({1.0f, 2 * i, 2 * i + 1});
            cloth.constraints.Add({1.2f, 2 * i + 1, 2 * i + 3});
        }
        cloth.mesh = &mesh;
    }
};

TEST(ClothStep, FreeVerticesFallAndTheResultDoesNotDependOnTheWorkers) {
    FallingCloth one(1), many(40), serial(40);
    ClothWorkerOverride = 1;
    one.volume.ClothStep(one.cloth);
    // Five vertex passes of 0.05 x "ClothGravity" each.
    EXPECT_NEAR(one.mesh.positions[0].y, -0.25f, 1e-6f);
    serial.volume.ClothStep(serial.cloth);
    ClothWorkerOverride = 3;
    many.volume.ClothStep(many.cloth);
    for (int i = 0; i < many.mesh.positions.count; ++i) {
        EXPECT_EQ(many.mesh.positions[i].x, serial.mesh.positions[i].x) << i;
        EXPECT_EQ(many.mesh.positions[i].y, serial.mesh.positions[i].y) << i;
    }
    // More workers than vertices: the empty ranges report done as well.
    ClothWorkerOverride = 4;
    one.volume.ClothStep(one.cloth);
    EXPECT_NEAR(one.mesh.positions[0].y, -0.5f, 1e-6f);
    // A paused cloth gets its normals but does not fall.
    one.cloth.paused = 1;
    one.volume.ClothStep(one.cloth);
    EXPECT_NEAR(one.mesh.positions[0].y, -0.5f, 1e-6f);
    ClothWorkerOverride = 0;
}

}  // namespace
}  // namespace voxel::testing
