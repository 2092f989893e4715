/*
 * Checks a bucketed priority queue that orders nodes by a key derived from their cost, and a
 * quadric that accumulates triangle normals. A lower cost gives a higher key, and the queue serves
 * the highest occupied bucket first. The nodes belong to the caller and carry their own key and
 * link.
 */
#include "scene/mesh/collapse_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using app::CollapseQueue;
using app::CollapseQueueNode;

// The finite cases fit 1000 - 200 * log2(cost), clamped to 0..15999: cost 2 gives 800, and 2^-80
// would give 17000 but stops at 15999. Zero and negative costs take the top key, NaN the bottom
// one.
TEST(CollapseQueue, KeyTable) {
    struct Case {
        float cost;
        int key;
    } cases[] = {
        {1, 1000},   {2, 800},      {0.5f, 1200}, {32, 0},       {1000, 0},
        {0, 15999},  {-1, 15999},   {std::ldexp(1.0f, -80), 15999},
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::infinity(), 15999},
        {std::numeric_limits<float>::denorm_min(), 15999},
    };
    for (const Case& c : cases) EXPECT_EQ(CollapseQueue::KeyOfCost(c.cost), c.key) << c.cost;
}

struct QueueFixture : ::testing::Test {
    std::unique_ptr<CollapseQueue> q = std::make_unique<CollapseQueue>();
    CollapseQueueNode a, b, c;
};

TEST_F(QueueFixture, CheapestFirstLastInFirstOutWithinABucket) {
    q->Push(&a, 1);
    q->Push(&b, 1);
    q->Push(&c, 4);
    // Top(false) only peeks, while Top(true) also unlinks the node and resets its key to -1.
    EXPECT_EQ(q->Top(false), &b);
    EXPECT_EQ(q->Top(true), &b);
    EXPECT_EQ(b.key, -1);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(q->Top(true), &a);
    EXPECT_EQ(q->Top(true), &c);
    EXPECT_EQ(q->Top(true), nullptr);
}

TEST_F(QueueFixture, RepushMovesAndRemoveOfUnqueuedIsHarmless) {
    q->Push(&a, 1);
    q->Push(&b, 1);
    q->Push(&c, 1);
    q->Push(&b, 8);  // out of the middle of the bucket
    EXPECT_EQ(b.key, 400);
    q->Remove(&b);
    // The second removal finds key -1 and must change nothing.
    q->Remove(&b);
    EXPECT_EQ(b.key, -1);
    EXPECT_EQ(q->Top(true), &c);
    EXPECT_EQ(q->Top(true), &a);
    EXPECT_EQ(q->Top(true), nullptr);
    q->Push(&a, 0);  // bucket 15999, the topmost
    q->Push(&c, 1e6f);  // bucket 0, the lowest
    EXPECT_EQ(q->Top(true), &a);
    EXPECT_EQ(q->Top(true), &c);
    EXPECT_EQ(q->Top(false), nullptr);
}

TEST(NormalQuadric, UnitRightTriangleAddsToZzOnly) {
    app::NormalQuadric quad;
    const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
    // Only the difference is compared, so the result does not depend on what an empty quadric
    // evaluates to.
    float before = quad.Evaluate(0, 0, 2);
    quad.AddTriangle(p0, p1, p2);
    EXPECT_EQ(quad.xx, 0);
    EXPECT_EQ(quad.xy, 0);
    EXPECT_EQ(quad.xz, 0);
    EXPECT_EQ(quad.yy, 0);
    EXPECT_EQ(quad.yz, 0);
    EXPECT_DOUBLE_EQ(quad.zz, 1);
    EXPECT_FLOAT_EQ(quad.Evaluate(0, 0, 2) - before, 4);
    // A degenerate triangle leaves it unchanged.
    quad.AddTriangle(p0, p1, p1);
    EXPECT_DOUBLE_EQ(quad.zz, 1);
    // Twice the area scales the term: a 2x2 right triangle adds 4.
    const float q1[3] = {2, 0, 0}, q2[3] = {0, 2, 0};
    quad.AddTriangle(p0, q1, q2);
    // The cross product has length 4, added once and not squared: 1 + 4 = 5.
    EXPECT_DOUBLE_EQ(quad.zz, 5);
}

}  // namespace
