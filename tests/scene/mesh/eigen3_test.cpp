/*
 * Checks the numeric helpers for 3x3 symmetric matrices on inputs whose answers are known by hand,
 * and on random ones through residuals. Matrices are row-major arrays of nine floats; eigenvector
 * j is column j of V and belongs to d[j], with d ascending. A shared checker tests any
 * decomposition without fixing signs, since an eigenvector and its negative are equally valid. The
 * cubic and hypotenuse tests stand on their own.
 */
#include "scene/mesh/eigen3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using app::EigenSymmetric3;

// |A v - lambda v| for each column, and |V^T V - I|.
void ExpectDecomposition(const float A[9], const float V[9], const float d[3], float tol) {
    for (int j = 0; j < 3; ++j) {
        for (int r = 0; r < 3; ++r) {
            // Row r of A times column j of V, whose entries lie three apart at V[j], V[3 + j] and
            // V[6 + j].
            float av = A[3 * r] * V[j] + A[3 * r + 1] * V[3 + j] + A[3 * r + 2] * V[6 + j];
            EXPECT_NEAR(av, d[j] * V[3 * r + j], tol) << "column " << j << " row " << r;
        }
        for (int k = 0; k < 3; ++k) {
            float dot = V[j] * V[k] + V[3 + j] * V[3 + k] + V[6 + j] * V[6 + k];
            EXPECT_NEAR(dot, j == k ? 1.0f : 0.0f, tol);
        }
    }
    EXPECT_LE(d[0], d[1]);
    EXPECT_LE(d[1], d[2]);
}

TEST(EigenSymmetric3, DiagonalComesOutAscendingWithItsAxes) {
    const float A[9] = {3, 0, 0, 0, 1, 0, 0, 0, 2};
    float V[9], d[3];
    EigenSymmetric3(A, V, d);
    EXPECT_FLOAT_EQ(d[0], 1);
    EXPECT_FLOAT_EQ(d[1], 2);
    EXPECT_FLOAT_EQ(d[2], 3);
    // Columns (0,1,0), (0,0,1), (1,0,0) up to sign.
    EXPECT_FLOAT_EQ(std::fabs(V[3 * 1 + 0]), 1);
    EXPECT_FLOAT_EQ(std::fabs(V[3 * 2 + 1]), 1);
    EXPECT_FLOAT_EQ(std::fabs(V[3 * 0 + 2]), 1);
}

TEST(EigenSymmetric3, RepeatedEigenvalueGivesOrthonormalVectors) {
    // Eigenvalues 1, 1, 4: 2I + ... built as I + 3 n n^T with n = (1,1,1)/sqrt 3.
    const float A[9] = {2, 1, 1, 1, 2, 1, 1, 1, 2};
    float V[9], d[3];
    EigenSymmetric3(A, V, d);
    EXPECT_NEAR(d[0], 1, 1e-5f);
    EXPECT_NEAR(d[1], 1, 1e-5f);
    EXPECT_NEAR(d[2], 4, 1e-5f);
    // The two vectors for eigenvalue 1 may be any orthonormal pair in the plane perpendicular to
    // n, so only the residuals can be checked, not the vectors themselves.
    ExpectDecomposition(A, V, d, 1e-5f);
}

TEST(EigenSymmetric3, RandomMatricesHaveSmallResiduals) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-10, 10);
    for (int n = 0; n < 200; ++n) {
        float a = u(rng), b = u(rng), c = u(rng), e = u(rng), f = u(rng), g = u(rng);
        const float A[9] = {a, b, c, b, e, f, c, f, g};
        float V[9], d[3];
        EigenSymmetric3(A, V, d);
        // Entries reach 10 and eigenvalues can reach 30 in magnitude, so rounding errors are
        // larger than in the small matrices above and the tolerance is wider.
        ExpectDecomposition(A, V, d, 2e-3f);
    }
}

TEST(EigenSymmetric3, ZeroMatrixGivesIdentity) {
    const float A[9] = {};
    float V[9], d[3];
    EigenSymmetric3(A, V, d);
    // Indices 0, 4 and 8 are the diagonal. The comparison is exact because no rounding is expected
    // here.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(V[i], (i % 4 == 0) ? 1.0f : 0.0f);
    for (float v : d) EXPECT_EQ(v, 0.0f);
}

TEST(EigenSymmetric3, NonFiniteInputTerminates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The last case is finite, but a product such as 1e38 * 1e38 is beyond the float range, so
    // infinities can arise during the computation.
    const float cases[][9] = {
        {nan, 1, 0, 1, 2, 0, 0, 0, 3},
        {1, nan, 2, nan, 1, 3, 2, 3, 1},
        {inf, 1, 1, 1, -inf, 1, 1, 1, 0},
        {1e38f, 1e38f, 1e38f, 1e38f, -1e38f, 1e38f, 1e38f, 1e38f, 1e-38f},
    };
    for (const auto& A : cases) {
        float V[9], d[3];
        EigenSymmetric3(A, V, d);  // returns; the values are unspecified
    }
    SUCCEED();
}

TEST(PrincipalAxes3, UnitAxesAlongTheEigenvectors) {
    // The upper 2x2 block has eigenvalues 4 - 1 = 3 along (1, -1) and 4 + 1 = 5 along (1, 1); the
    // z axis stands apart with 1.
    const float A[9] = {4, 1, 0, 1, 4, 0, 0, 0, 1};
    comms::cVec3 axes[3];
    float d[3];
    app::PrincipalAxes3(A, axes, d);
    EXPECT_NEAR(d[0], 1, 1e-5f);
    EXPECT_NEAR(d[1], 3, 1e-5f);
    EXPECT_NEAR(d[2], 5, 1e-5f);
    EXPECT_NEAR(std::fabs(axes[0].z), 1, 1e-5f);
    EXPECT_NEAR(std::fabs(axes[2].x), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(axes[2].x, axes[2].y, 1e-5f);
    for (auto& v : axes) EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1, 1e-5f);
}

TEST(SolveCubic, ThreeRootsInAngleOrder) {
    float r[3];
    // The arguments are the coefficients after a leading 1: x^3 - 6x^2 + 11x - 6 = (x - 1)(x -
    // 2)(x - 3). The roots are not sorted: 3 comes before 2.
    ASSERT_EQ(app::SolveCubic(r, -6, 11, -6), 3);
    EXPECT_NEAR(r[0], 1, 1e-5f);
    EXPECT_NEAR(r[1], 3, 1e-5f);
    EXPECT_NEAR(r[2], 2, 1e-5f);
}

TEST(SolveCubic, OneRealRoot) {
    // The -7 is a marker that shows which slots the solver leaves untouched.
    float r[3] = {-7, -7, -7};
    ASSERT_EQ(app::SolveCubic(r, 0, 0, -8), 1);
    EXPECT_NEAR(r[0], 2, 1e-5f);
    EXPECT_EQ(r[1], -7);  // not written
    ASSERT_EQ(app::SolveCubic(r, 3, 3, 1), 1);  // (x + 1)^3: Q = R = 0 gives -a/3
    EXPECT_FLOAT_EQ(r[0], -1);
}

TEST(Hypot2, DoesNotOverflowInTheMiddle) {
    EXPECT_FLOAT_EQ(app::Hypot2(3, 4), 5);
    // Squaring 3e30 directly would give 9e60, far above the float maximum of about 3.4e38.
    EXPECT_FLOAT_EQ(app::Hypot2(3e30f, 4e30f), 5e30f);
}

}  // namespace
