// The fractal noise sum of the surface brushes over its bases.
#include <gtest/gtest.h>

#include <cmath>

#include "voxel/extensions/noise.h"

namespace voxel::testing {
namespace {

TEST(NoiseTurbulence, LatticeAtIntegersIsTheMidValueAtAnyDepth) {
    // The lattice basis is taken at the position plus 1, and every octave of
    // an integer position is at integers, where the lattice gives 0.5.
    for (const int depth : {0, 1, 3, 8}) {
        EXPECT_NEAR(NoiseTurbulence(0, 2, -3, 5, depth, false, 0), 0.5f, 1e-6f) << depth;
        // Hard noise turns 0.5 into 0.
        EXPECT_NEAR(NoiseTurbulence(0, 2, -3, 5, depth, true, 0), 0.0f, 1e-6f) << depth;
    }
    // Codes without a basis of their own take the lattice.
    EXPECT_EQ(NoiseTurbulence(0, 0.3f, 0.6f, 0.2f, 2, false, 9), NoiseTurbulence(0, 0.3f, 0.6f, 0.2f, 2, false, 0));
}

TEST(NoiseTurbulence, SizeScalesAndZeroSizeLeavesThePositionAlone) {
    for (const int basis : {0, 1, 2, 3, 8, 14}) {
        EXPECT_EQ(NoiseTurbulence(0, 1.3f, 2.7f, -0.4f, 1, false, basis),
                  NoiseTurbulence(1, 1.3f, 2.7f, -0.4f, 1, false, basis));
        // The lattice takes its shift of 1 before the scaling.
        const float shift = basis == 0 ? 3.0f : 0.0f;
        EXPECT_NEAR(NoiseTurbulence(4, 4 * 1.3f + shift, 4 * 2.7f + shift, 4 * -0.4f + shift, 1, false, basis),
                    NoiseTurbulence(1, 1.3f, 2.7f, -0.4f, 1, false, basis), 1e-4f)
            << basis;
    }
}

TEST(NoiseTurbulence, CellNoiseIsConstantInsideAUnitCube) {
    const float a = NoiseTurbulence(0, 0.1f, 0.2f, 0.3f, 0, false, 14);
    EXPECT_EQ(a, NoiseTurbulence(0, 0.9f, 0.8f, 0.7f, 0, false, 14));
    EXPECT_NE(a, NoiseTurbulence(0, 1.1f, 0.2f, 0.3f, 0, false, 14));
}

TEST(NoiseTurbulence, VoronoiDistancesAscendAndEveryBasisStaysInRange) {
    for (int i = 0; i < 200; ++i) {
        const float x = 0.37f * float(i) - 20, y = 0.91f * float(i % 17) - 3, z = 0.13f * float(i % 29);
        float previous = -1;
        for (int basis = 3; basis <= 6; ++basis) {
            const float f = NoiseTurbulence(0, x, y, z, 0, false, basis);
            EXPECT_GE(f, previous);
            previous = f;
        }
        for (const int basis : {0, 1, 2, 3, 4, 7, 8, 14}) {
            const float v = NoiseTurbulence(2, x, y, z, 3, false, basis);
            ASSERT_TRUE(std::isfinite(v));
            EXPECT_GE(v, -0.01f) << basis;
            EXPECT_LE(v, basis >= 3 && basis <= 4 ? 2.0f : 1.01f) << basis;
        }
    }
}

}  // namespace
}  // namespace voxel::testing
