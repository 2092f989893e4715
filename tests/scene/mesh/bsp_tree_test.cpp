/*
 * Checks that a triangle BSP tree can be loaded from a byte stream, flattened into records and
 * released. The tests write nodes into a buffer parent first, rewind it, load a tree and compare
 * what comes back. Loading allocates nodes, so each test ends by releasing its tree through Free
 * or ClearBspRecord, and both must leave a null root.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/mesh/bsp_tree.h"

namespace scene {
namespace {

using comms::cVec3;

// One node in stream form: corners (x, 0, 0), (x + 1, 0, 0), (x, 1, 0).
void PutNode(comms::NamedBuffer& b, float x, int value, uint8_t flags) {
    // Three corners of 12 bytes, a 4-byte value and one flags byte make 41 bytes per node, without
    // padding.
    b.WriteVec3(cVec3(x, 0, 0));
    b.WriteVec3(cVec3(x + 1, 0, 0));
    b.WriteVec3(cVec3(x, 1, 0));
    b.WriteInt(value);
    b.Write(&flags, 1);
}

void Rewind(comms::NamedBuffer& b) { b.position = 0; }

TEST(BspTree, OneNodeWithItsPlanes) {
    comms::NamedBuffer b;
    PutNode(b, 0, 42, 0);
    EXPECT_EQ(b.Size(), 41);
    Rewind(b);
    comms::cBsp tree;
    ASSERT_TRUE(BspTree::Load(tree, b));
    comms::cList<BspTriangleRecord> nodes;
    BspTree::CollectNodes(tree, nodes);
    ASSERT_EQ(nodes.count, 1);
    const BspTriangleRecord& n = nodes[0];
    EXPECT_EQ(n.value, 42);
    EXPECT_EQ(n.b, cVec3(1, 0, 0));
    // The corners run counter-clockwise seen from +z: (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
    EXPECT_NEAR(n.plane.c, 1.0f, 1e-6f);
    // Edge planes face into the triangle: the centroid is in front of all three.
    const cVec3 centroid(1 / 3.0f, 1 / 3.0f, 0);
    for (const comms::cPlane& e : n.edges) EXPECT_GT(e.Normal().Dot(centroid) + e.d, 0.0f);
    // Edge plane i passes through corner i, so the signed distance there is zero.
    for (int i = 0; i < 3; ++i) {
        const cVec3 corner = i == 0 ? n.a : i == 1 ? n.b : n.c;
        EXPECT_NEAR(n.edges[i].Normal().Dot(corner) + n.edges[i].d, 0.0f, 1e-6f);
    }
    BspTree::Free(tree);
    EXPECT_EQ(tree.root, nullptr);
}

TEST(BspTree, FlagsThreeReadsTheFirstSubtreeBeforeTheSecond) {
    // Stream order: 0 (flags 3), 1 (flags 1: first child only), 2 (leaf), then
    // 3 (second child of 0).
    comms::NamedBuffer b;
    PutNode(b, 0, 0, 3);
    PutNode(b, 10, 1, 1);
    PutNode(b, 20, 2, 0);
    PutNode(b, 30, 3, 0);
    Rewind(b);
    comms::cBsp tree;
    ASSERT_TRUE(BspTree::Load(tree, b));
    auto* root = static_cast<BspTriangleNode*>(tree.root);
    ASSERT_TRUE(root->first && root->second);
    EXPECT_EQ(root->first->value, 1);
    EXPECT_EQ(root->first->first->value, 2);
    EXPECT_EQ(root->second->value, 3);
    // Collected in pre-order, second child first; the engine's triangle walk
    // follows that order.
    comms::cList<BspTriangleRecord> nodes;
    BspTree::CollectNodes(tree, nodes);
    ASSERT_EQ(nodes.count, 4);
    const int order[] = {0, 3, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nodes[i].value, order[i]);
    // Set by hand so that the zero expected after ClearBspRecord proves a reset.
    tree.count = 4;
    std::vector<float> xs;
    // The callback keeps c[0], the first corner's x, so 0, 30, 10, 20 stand for nodes 0, 3, 1, 2.
    BspRecordTriangles(
        &tree, [](void* ctx, const float* c) { static_cast<std::vector<float>*>(ctx)->push_back(c[0]); }, &xs);
    EXPECT_EQ(xs, (std::vector<float>{0, 30, 10, 20}));
    ClearBspRecord(&tree);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.count, 0);
}

TEST(BspTree, TruncatedStreamsFailAndCanBeFreed) {
    comms::NamedBuffer full;
    PutNode(full, 0, 7, 3);
    PutNode(full, 10, 8, 0);
    PutNode(full, 20, 9, 0);
    // Cut right after the first node's value, inside the first child, and
    // before the second child.
    for (int size : {40, 41 + 20, 82}) {
        // Size 40 lacks only the root's flags byte, 61 ends 20 bytes into the first child, and 82
        // holds two whole nodes.
        comms::NamedBuffer b;
        b.Set(full.Data(), size, "cut");
        Rewind(b);
        comms::cBsp tree;
        EXPECT_FALSE(DecodeBspRecord(&tree, &b)) << size;
        // A failed load leaves the nodes built so far in the tree, and the caller must free them.
        ASSERT_NE(tree.root, nullptr);
        BspTree::Free(tree);
        EXPECT_EQ(tree.root, nullptr);
    }
}

TEST(BspTree, DeepChainDoesNotExhaustTheStack) {
    // Recursing once per node would nest 100000 calls, in loading, collecting and freeing alike.
    const int depth = 100000;
    comms::NamedBuffer b;
    b.bytes.GrowIfNeeded(41 * depth);
    // Flags 1 on all but the last node gives a single chain of first children.
    for (int i = 0; i < depth; ++i) PutNode(b, float(i), i, i + 1 < depth ? 1 : 0);
    Rewind(b);
    comms::cBsp tree;
    ASSERT_TRUE(BspTree::Load(tree, b));
    comms::cList<BspTriangleRecord> nodes;
    BspTree::CollectNodes(tree, nodes);
    ASSERT_EQ(nodes.count, depth);
    EXPECT_EQ(nodes[depth - 1].value, depth - 1);
    BspTree::Free(tree);
    EXPECT_EQ(tree.root, nullptr);
}

}  // namespace
}  // namespace scene
