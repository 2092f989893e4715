/*
 * Checks that a heap-built triangle record starts with -1 in its island and links.
 */
#include "scene/file/uv_island_records.h"

#include <gtest/gtest.h>

namespace scene {
namespace {

TEST(UVIslandRecords, AFreshTriangleSetsOnlyItsConstructionValues) {
    auto* t = new ClusterTriangle();
    EXPECT_EQ(t->Corner[0], 0);
    EXPECT_EQ(t->Corner[2], 0);
    for (int w : t->Spare) EXPECT_EQ(w, -1);
    EXPECT_EQ(t->Island, -1);
    for (const ClusterTriangleEntry& e : t->Entries) EXPECT_EQ(e.Link, -1);
    // Reached even after a failed check, since EXPECT macros do not return.
    delete t;
}

}  // namespace
}  // namespace scene
