/*
 * Checks what a newly constructed PaintScene holds before anything is added.
 */
#include "scene/paint_scene.h"

#include <gtest/gtest.h>

namespace scene {
namespace {

TEST(PaintSceneLifetime, FreshSceneIsEmptyWithInvertedBounds) {
    PaintScene s;
    EXPECT_EQ(s.Faces.Count(), 0);
    EXPECT_EQ(s.Bounds.min.x, 1e11f);
    EXPECT_EQ(s.Bounds.max.z, -1e11f);
    // The bucket count is already set although the buckets themselves do not exist yet.
    EXPECT_EQ(s.FaceCorners.BucketCount(), 1470993u);
    EXPECT_FALSE(s.FaceCorners.HasBuckets());
}

}  // namespace
}  // namespace scene
