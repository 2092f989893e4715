// The remeshing passes' level queue and the vector projection.
#include <gtest/gtest.h>

#include <cmath>

#include "voxel/surface/level_queue.h"

namespace voxel {
namespace {

TEST(LogLevelQueue, LevelsAndServingOrder) {
    EXPECT_EQ(LogLevelQueue::Level(1.0f), 0);
    EXPECT_EQ(LogLevelQueue::Level(1.04f), 0);
    EXPECT_EQ(LogLevelQueue::Level(2.0f), 13);
    EXPECT_EQ(LogLevelQueue::Level(0.0f), -200);
    EXPECT_EQ(LogLevelQueue::Level(0.5f), -13);  // truncated toward zero

    LogLevelQueue q;
    q.Push(1, 10, 1.0f);
    q.Push(2, 20, 1.04f);
    q.Push(3, 30, 2.0f);
    q.Push(4, 40, std::exp(50.0f));  // level 1000: never served
    q.Push(5, 50, 0.0f);
    const int order[] = {5, 2, 1, 3};
    for (int expected : order) {
        LogLevelQueue::Entry e = q.Pop();
        EXPECT_EQ(e.first, expected);
        EXPECT_EQ(e.second, expected * 10);
    }
    LogLevelQueue::Entry none = q.Pop();
    EXPECT_EQ(none.first, -1);
    EXPECT_EQ(none.second, -1);
    EXPECT_EQ(q.Count(), 1);  // the e^50 entry stays filed

    // The lowest level is kept after pops: later, higher entries still come out.
    q.Push(6, 60, 1.0f);
    EXPECT_EQ(q.Pop().first, 6);
}

TEST(LogLevelQueue, ProjectOnto) {
    const comms::cVec3 p = ProjectOnto({1, 2, 3}, {0, 0, 2});
    EXPECT_EQ(p, comms::cVec3(0, 0, 3));
    EXPECT_EQ(ProjectOnto({1, 1, 0}, {1, 0, 0}), comms::cVec3(1, 0, 0));
}

}  // namespace
}  // namespace voxel
