#pragma once
// Component-wise comparison of 3-vectors within a tolerance.

#include <gtest/gtest.h>

#include "comms/core/math.h"

namespace testing_support {

inline void ExpectNear(const comms::cVec3& a, const comms::cVec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace testing_support
