// The k-DOP tree: creation limits, the small trees, and nearest searches
// that must equal a brute-force search for every branching and DOP.

#include <algorithm>
#include <cfloat>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "io/foreign/kdop_tree.h"

namespace {

using io::KdopNearest;
using io::KdopTree;

TEST(KdopTree, CreationLimits) {
    struct Case {
        int treeType, k;
        bool made;
    } cases[] = {{2, 6, true},   {32, 26, true}, {4, 8, true},  {3, 14, true}, {2, 18, true},
                 {2, 10, false}, {1, 6, false},  {33, 6, false}, {2, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(KdopTree::Create(10, 0, c.treeType, c.k) != nullptr, c.made) << c.treeType << " " << c.k;
}

TEST(KdopTree, EmptyAndSingleLeafTrees) {
    const float q[3] = {1, 2, 3};
    auto empty = KdopTree::Create(0, 0, 2, 6);
    ASSERT_TRUE(empty);
    empty->Balance();
    KdopNearest nearest;
    EXPECT_EQ(empty->FindNearest(q, &nearest), -1);
    EXPECT_EQ(nearest.index, -1);
    EXPECT_EQ(nearest.distSq, 3.4028235e38f);

    auto one = KdopTree::Create(1, 0, 2, 6);
    const float p[3] = {4, 2, 3};
    EXPECT_EQ(one->Insert(17, p, 1), 1);
    one->Balance();
    EXPECT_EQ(one->Root()->childCount, 1);
    EXPECT_EQ(one->FindNearest(q, &nearest), 17);
    EXPECT_NEAR(nearest.distSq, 9.0f, 1e-4f);
    // Insert after balancing is refused; so is a leaf beyond the room.
    EXPECT_EQ(one->Insert(18, q, 1), 0);
    EXPECT_EQ(one->LeafCount(), 1);
    auto full = KdopTree::Create(1, 0, 2, 6);
    EXPECT_EQ(full->Insert(1, p, 1), 1);
    EXPECT_EQ(full->Insert(2, p, 1), 0);
}

TEST(KdopTree, SevenPointsInABinaryTree) {
    auto tree = KdopTree::Create(7, 0, 2, 6);
    std::vector<float> pts;
    for (int i = 0; i < 7; ++i) {
        const float p[3] = {float(i * i % 5), float(i), float(3 - i)};
        pts.insert(pts.end(), p, p + 3);
        tree->Insert(100 + i, p, 1);
    }
    tree->Balance();
    EXPECT_EQ(tree->BranchCount(), 6);
    for (int i = 0; i < 7; ++i) {
        KdopNearest nearest;
        EXPECT_EQ(tree->FindNearest(&pts[3 * i], &nearest), 100 + i);
        EXPECT_LT(nearest.distSq, 1e-9f);
    }
}

// Every leaf is reachable exactly once from the root.
void CollectLeaves(const KdopTree::Node* node, std::multiset<int>& out) {
    if (node->childCount == 0) {
        out.insert(node->index);
        return;
    }
    for (int i = 0; i < node->childCount; ++i) {
        EXPECT_EQ(node->children[i]->parent, node);
        CollectLeaves(node->children[i], out);
    }
}

TEST(KdopTree, NearestEqualsBruteForce) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-10, 10);
    for (int k : {6, 8, 14, 18, 26})
        for (int treeType : {2, 3, 4, 7, 32})
            for (int n : {2, 3, 5, 9, 33, 200}) {
                SCOPED_TRACE(testing::Message() << "k " << k << " tree " << treeType << " n " << n);
                auto tree = KdopTree::Create(n, 0, treeType, k);
                ASSERT_TRUE(tree);
                std::vector<float> pts(3 * size_t(n));
                for (float& v : pts) v = coord(rng);
                for (int i = 0; i < n; ++i) ASSERT_EQ(tree->Insert(i, &pts[3 * i], 1), 1);
                tree->Balance();
                std::multiset<int> leaves;
                CollectLeaves(tree->Root(), leaves);
                ASSERT_EQ(int(leaves.size()), n);
                for (int i = 0; i < n; ++i) EXPECT_EQ(leaves.count(i), 1u);
                for (int q = 0; q < 20; ++q) {
                    const float p[3] = {coord(rng), coord(rng), coord(rng)};
                    float best = FLT_MAX;
                    for (int i = 0; i < n; ++i) {
                        const float dx = pts[3 * i] - p[0], dy = pts[3 * i + 1] - p[1], dz = pts[3 * i + 2] - p[2];
                        best = std::min(best, dx * dx + dy * dy + dz * dz);
                    }
                    KdopNearest nearest;
                    const int found = tree->FindNearest(p, &nearest);
                    ASSERT_GE(found, 0);
                    const float* f = &pts[3 * found];
                    const float dx = f[0] - p[0], dy = f[1] - p[1], dz = f[2] - p[2];
                    EXPECT_NEAR(dx * dx + dy * dy + dz * dz, best, 1e-3f);
                    EXPECT_NEAR(nearest.distSq, best, 1e-3f);
                }
            }
}

// The min and max over a branch's leaves, slot by slot, against its volume.
void UniteLeaves(const KdopTree::Node* node, int floats, std::vector<float>& out) {
    if (node->childCount == 0) {
        for (int s = 0; s < floats; s += 2) {
            out[size_t(s)] = std::min(out[size_t(s)], node->bv[s]);
            out[size_t(s) + 1] = std::max(out[size_t(s) + 1], node->bv[s + 1]);
        }
        return;
    }
    for (int i = 0; i < node->childCount; ++i) UniteLeaves(node->children[i], floats, out);
}

void ExpectVolumesUniteTheirLeaves(const KdopTree::Node* node, int floats) {
    if (node->childCount == 0) return;
    std::vector<float> want(static_cast<size_t>(floats));
    for (int s = 0; s < floats; s += 2) want[size_t(s)] = FLT_MAX, want[size_t(s) + 1] = -FLT_MAX;
    UniteLeaves(node, floats, want);
    for (int s = 0; s < floats; ++s) ASSERT_EQ(node->bv[s], want[size_t(s)]) << "slot " << s;
    for (int i = 0; i < node->childCount; ++i) ExpectVolumesUniteTheirLeaves(node->children[i], floats);
}

TEST(KdopTree, EveryBranchVolumeIsTheUnionOfItsLeavesAlongEveryDirection) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-5, 5);
    for (int k : {6, 14, 26})
        for (int treeType : {2, 3, 8})
            for (int n : {2, 7, 64, 301}) {
                SCOPED_TRACE(testing::Message() << "k " << k << " tree " << treeType << " n " << n);
                auto tree = KdopTree::Create(n, 0, treeType, k);
                ASSERT_TRUE(tree);
                for (int i = 0; i < n; ++i) {
                    // Small triangles, so that every direction has an extent.
                    float p[9];
                    for (float& v : p) v = coord(rng);
                    for (int j = 3; j < 9; ++j) p[j] = p[j % 3] + p[j] * 0.05f;
                    tree->Insert(i, p, 3);
                }
                tree->Balance();
                ExpectVolumesUniteTheirLeaves(tree->Root(), k);
            }
}

TEST(KdopTree, StartingRecordLimitsTheSearchAndCallbacksDecide) {
    auto tree = KdopTree::Create(3, 0, 2, 6);
    const float pts[3][3] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
    for (int i = 0; i < 3; ++i) tree->Insert(i, pts[i], 1);
    tree->Balance();
    const float q[3] = {4, 0, 0};
    KdopNearest limited;
    limited.distSq = 0.5f;  // nothing is that close
    EXPECT_EQ(tree->FindNearest(q, &limited), -1);
    EXPECT_EQ(limited.distSq, 0.5f);

    // A callback that takes only even indices.
    struct Seen {
        int calls = 0;
    } seen;
    auto evenOnly = [](void* user, int index, const float* point, KdopNearest* nearest) {
        static_cast<Seen*>(user)->calls++;
        if (index % 2) return;
        const float d = (float(index) * 5 - point[0]) * (float(index) * 5 - point[0]);
        if (d < nearest->distSq) {
            nearest->index = index;
            nearest->distSq = d;
        }
    };
    KdopNearest nearest;
    EXPECT_EQ(tree->FindNearest(q, &nearest, evenOnly, &seen), 0);
    EXPECT_GE(seen.calls, 2);
}

}  // namespace
