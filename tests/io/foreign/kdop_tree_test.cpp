// The k-DOP tree: creation limits, the small trees, and nearest searches
// that must equal a brute-force search for every branching and DOP.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "io/foreign/kdop_tree.h"

namespace {

using io::KdopNearest;
using io::KdopTree;

TEST(KdopTree, CreationLimits) {
    // Branching is accepted from 2 to 32, with 1 and 33 as the nearest refused values. The k
    // values 10 and 0 are refused even with a valid branching.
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
    // With no leaves the search returns -1 and the record still holds index -1 and the largest
    // float.
    EXPECT_EQ(empty->FindNearest(q, &nearest), -1);
    EXPECT_EQ(nearest.index, -1);
    EXPECT_EQ(nearest.distSq, 3.4028235e38f);

    auto one = KdopTree::Create(1, 0, 2, 6);
    const float p[3] = {4, 2, 3};
    EXPECT_EQ(one->Insert(17, p, 1), 1);
    one->Balance();
    // Even a single leaf hangs below a branch, so the root is not itself the leaf.
    EXPECT_EQ(one->Root()->childCount, 1);
    // The record is reused from the empty search. That works because it still holds the largest
    // distance; a record left by a successful search would limit this one.
    EXPECT_EQ(one->FindNearest(q, &nearest), 17);
    // The points differ by 3 along x alone, hence 9. The tolerance leaves room for the slight
    // widening of the leaf's box.
    EXPECT_NEAR(nearest.distSq, 9.0f, 1e-4f);
    // Insert after balancing is refused; so is a leaf beyond the room.
    EXPECT_EQ(one->Insert(18, q, 1), 0);
    EXPECT_EQ(one->LeafCount(), 1);
    // The room is fixed at creation, so the second insert fails here even though the tree has not
    // been balanced yet.
    auto full = KdopTree::Create(1, 0, 2, 6);
    EXPECT_EQ(full->Insert(1, p, 1), 1);
    EXPECT_EQ(full->Insert(2, p, 1), 0);
}

TEST(KdopTree, SevenPointsInABinaryTree) {
    auto tree = KdopTree::Create(7, 0, 2, 6);
    std::vector<float> pts;
    for (int i = 0; i < 7; ++i) {
        // x repeats (0, 1, 4, 4, 1, 0, 1) but y differs for all seven points, so a query at a
        // point has exactly one right answer.
        const float p[3] = {float(i * i % 5), float(i), float(3 - i)};
        pts.insert(pts.end(), p, p + 3);
        tree->Insert(100 + i, p, 1);
    }
    tree->Balance();
    // Joining seven leaves two at a time takes 7 - 1 = 6 branches.
    EXPECT_EQ(tree->BranchCount(), 6);
    for (int i = 0; i < 7; ++i) {
        KdopNearest nearest;
        EXPECT_EQ(tree->FindNearest(&pts[3 * i], &nearest), 100 + i);
        EXPECT_LT(nearest.distSq, 1e-9f);
    }
}

// Every leaf is reachable exactly once from the root.
void CollectLeaves(const KdopTree::Node* node, std::multiset<int>& out) {
    // A node without children is a leaf. The multiset keeps duplicates, so a leaf hung in two
    // places would show as a count of 2.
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
                // The leaf index equals the point's position in pts, which lets the result of a
                // search index the coordinates directly.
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
                    // Distances are compared rather than indices, since two points may be almost
                    // equally near. The tolerance covers the difference between measuring to the
                    // point and to its widened box.
                    EXPECT_NEAR(dx * dx + dy * dy + dz * dz, best, 1e-3f);
                    EXPECT_NEAR(nearest.distSq, best, 1e-3f);
                }
            }
}

// Bigger sets, where the search scans whole buckets of leaves: random points,
// points on a coarse grid (many at the same distance from a grid query),
// repeated points and small boxes. The leaf found must be as near as the
// nearest by brute force, measured as the search measures (to the leaf's
// box), and the record must hold that leaf's distance and box point. Among
// equally near leaves it must be the one the callback walk (leaf by leaf, in
// the tree's own order) settles on.
TEST(KdopTree, LargeSetsWithTiesAgreeWithBruteForce) {
    struct Case {
        const char* name;
        int n, pointsPerLeaf;
        float grid;  // coordinates rounded to this step (0: none)
        int repeats; // each point inserted this many times
    } cases[] = {
        {"random", 5000, 1, 0, 1},  {"grid", 4000, 1, 1.0f, 1}, {"half grid", 3000, 1, 0.5f, 1},
        {"repeated", 3000, 1, 0, 4}, {"boxes", 2000, 2, 0, 1},    {"grid boxes", 2000, 3, 1.0f, 1},
    };
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> coord(-6, 6);
    auto round = [](float v, float step) { return step > 0 ? std::round(v / step) * step : v; };
    for (const Case& c : cases)
        for (int treeType : {2, 3, 5})
            for (int k : {6, 26}) {
                SCOPED_TRACE(testing::Message() << c.name << " tree " << treeType << " k " << k);
                std::vector<float> pts;
                // Dividing by the repeats keeps the leaf total at n: the repeated case draws 750
                // base points and inserts each four times, giving 3000 leaves.
                for (int i = 0; i < c.n / c.repeats; ++i) {
                    float base[3];
                    for (float& v : base) v = round(coord(rng), c.grid);
                    for (int r = 0; r < c.repeats; ++r)
                        for (int j = 0; j < c.pointsPerLeaf; ++j)
                            for (float v : base) pts.push_back(j ? v + round(coord(rng) * 0.05f, c.grid) : v);
                }
                // pts counts floats, three to a point: in the boxes case 12000 floats at two
                // points per leaf make 2000 leaves.
                const int leaves = int(pts.size()) / (3 * c.pointsPerLeaf);
                auto tree = KdopTree::Create(leaves, 0, treeType, k);
                ASSERT_TRUE(tree);
                for (int i = 0; i < leaves; ++i)
                    ASSERT_EQ(tree->Insert(i, &pts[size_t(i) * 3 * size_t(c.pointsPerLeaf)], c.pointsPerLeaf), 1);
                tree->Balance();
                // The x, y, z box of every leaf, as the tree widens it.
                const float eps = 1.1920929e-7f;
                // Six floats per leaf, the three minima first and then the three maxima. The
                // tree's own bv is laid out differently, with the minimum and maximum of a
                // direction side by side.
                std::vector<float> box(size_t(leaves) * 6);
                for (int i = 0; i < leaves; ++i) {
                    float* b = &box[size_t(i) * 6];
                    for (int d = 0; d < 3; ++d) b[d] = FLT_MAX, b[3 + d] = -FLT_MAX;
                    for (int j = 0; j < c.pointsPerLeaf; ++j)
                        for (int d = 0; d < 3; ++d) {
                            const float v = pts[(size_t(i) * size_t(c.pointsPerLeaf) + size_t(j)) * 3 + size_t(d)];
                            b[d] = std::min(b[d], v), b[3 + d] = std::max(b[3 + d], v);
                        }
                    // The widening must follow the tree's float arithmetic, because the distances
                    // below are compared exactly. At 0.5 the step moves the bound, while at 5 it
                    // is under half a float step and rounds away.
                    for (int d = 0; d < 3; ++d) b[d] -= eps, b[3 + d] += eps;
                }
                // Clamps the query to the leaf's box, writes that point to co and returns the
                // squared distance to it. Against a span of 1 to 2, a query at 4 gives 2 and adds
                // 4; inside the span it adds 0. The order of the sum matters, as another grouping
                // could round differently and fail the exact comparison.
                auto measure = [&](int i, const float* q, float* co) {
                    const float* b = &box[size_t(i) * 6];
                    float e[3];
                    for (int d = 0; d < 3; ++d) {
                        co[d] = q[d] < b[d] ? b[d] : (q[d] > b[3 + d] ? b[3 + d] : q[d]);
                        e[d] = co[d] - q[d];
                    }
                    return (e[0] * e[0] + e[1] * e[1]) + e[2] * e[2];
                };
                for (int q = 0; q < 200; ++q) {
                    float p[3];
                    // The factor 1.1 lets queries reach 6.6, a little outside the cube that the
                    // base points are drawn from.
                    for (float& v : p) v = round(coord(rng) * 1.1f, c.grid);
                    float best = FLT_MAX, co[3];
                    for (int i = 0; i < leaves; ++i) best = std::min(best, measure(i, p, co));
                    KdopNearest nearest;
                    const int found = tree->FindNearest(p, &nearest);
                    ASSERT_GE(found, 0);
                    ASSERT_LT(found, leaves);
                    // This call also refills co with the found leaf's box point, which the loop
                    // over nearest.co needs; the brute-force loop left the point of the last leaf
                    // there.
                    EXPECT_EQ(measure(found, p, co), best);
                    EXPECT_EQ(nearest.index, found);
                    EXPECT_EQ(nearest.distSq, best);
                    for (int d = 0; d < 3; ++d) EXPECT_EQ(nearest.co[d], co[d]);
                    // The callback captures nothing, so the measuring lambda reaches it through
                    // the user pointer, wrapped in this struct.
                    struct Walk {
                        decltype(measure)* by;
                    } walk{&measure};
                    auto byLeaf = [](void* user, int index, const float* point, KdopNearest* record) {
                        float at[3];
                        const float d = (*static_cast<Walk*>(user)->by)(index, point, at);
                        // The strict comparison keeps the first leaf visited among equally near
                        // ones. That makes the result depend on the walk's order, which the plain
                        // search has to reproduce.
                        if (d < record->distSq) record->index = index, record->distSq = d;
                    };
                    EXPECT_EQ(tree->FindNearest(p, nullptr, byLeaf, &walk), found);
                }
            }
}

// The min and max over a branch's leaves, slot by slot, against its volume.
void UniteLeaves(const KdopTree::Node* node, int floats, std::vector<float>& out) {
    // Adds the leaves under a node to out, where even slots hold minima and odd slots maxima. The
    // caller must first fill out with FLT_MAX and -FLT_MAX, or the old values would take part in
    // the union.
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
    // The union is rebuilt from the leaves at every branch and not from the children's volumes, so
    // a wrong child volume cannot hide an error in its parent.
    UniteLeaves(node, floats, want);
    // Exact equality holds because min and max pick existing values and round nothing. A failed
    // ASSERT leaves just this call; the callers further up go on with their other children.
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
                    // Moves the second and third corners to within 0.25 of the first along each
                    // axis. p[j % 3] reads the first corner, which this loop does not change.
                    for (int j = 3; j < 9; ++j) p[j] = p[j % 3] + p[j] * 0.05f;
                    tree->Insert(i, p, 3);
                }
                tree->Balance();
                // k is also the number of floats in a volume: 14 means seven directions with two
                // bounds each.
                ExpectVolumesUniteTheirLeaves(tree->Root(), k);
            }
}

// The upper bounds along a branch's main axis of the leaves under a node.
void UpperBounds(const KdopTree::Node* node, int axis, std::vector<float>& out) {
    if (node->childCount == 0) {
        // The upper bound follows the lower one, so axis 1 is read from slot 3.
        out.push_back(node->bv[2 * axis + 1]);
        return;
    }
    for (int i = 0; i < node->childCount; ++i) UpperBounds(node->children[i], axis, out);
}

// Every branch splits its leaves at the median of their upper bounds along
// its main axis: no leaf of a child lies above any leaf of a later child.
// Many leaves share their bounds, and the ranges are large enough for the
// split's block-wise pairing.
TEST(KdopTree, BranchesSplitTheirLeavesInOrderAlongTheirMainAxis) {
    std::mt19937 rng(11);
    // With 41 possible values per axis, 6000 leaves must share many bounds, so splits will often
    // fall among equal values.
    std::uniform_int_distribution<int> cell(-20, 20);
    for (int treeType : {2, 5}) {
        SCOPED_TRACE(treeType);
        const int n = 6000;
        auto tree = KdopTree::Create(n, 0, treeType, 6);
        ASSERT_TRUE(tree);
        for (int i = 0; i < n; ++i) {
            const float p[3] = {float(cell(rng)) * 0.25f, float(cell(rng)) * 0.5f, float(cell(rng))};
            tree->Insert(i, p, 1);
        }
        tree->Balance();
        // An explicit stack replaces recursion. The order of visits does not matter, as each
        // branch is checked on its own.
        std::vector<const KdopTree::Node*> todo{tree->Root()};
        int leaves = 0;
        while (!todo.empty()) {
            const KdopTree::Node* node = todo.back();
            todo.pop_back();
            if (node->childCount == 0) {
                ++leaves;
                continue;
            }
            // Starts afresh for each branch, since the order is promised among the children of one
            // branch.
            float below = -FLT_MAX;
            for (int i = 0; i < node->childCount; ++i) {
                std::vector<float> bounds;
                UpperBounds(node->children[i], node->mainAxis, bounds);
                const auto [low, high] = std::minmax_element(bounds.begin(), bounds.end());
                // Equal bounds are allowed, because leaves sharing the median value may land on
                // both sides of a split.
                ASSERT_GE(*low, below) << "child " << i;
                below = *high;
                todo.push_back(node->children[i]);
            }
        }
        EXPECT_EQ(leaves, n);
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
    // The squared distances from x = 4 are 16, 1 and 36, all above the starting 0.5, so nothing is
    // found and the record keeps its limit.
    EXPECT_EQ(tree->FindNearest(q, &limited), -1);
    EXPECT_EQ(limited.distSq, 0.5f);

    // A callback that takes only even indices.
    struct Seen {
        int calls = 0;
    } seen;
    auto evenOnly = [](void* user, int index, const float* point, KdopNearest* nearest) {
        static_cast<Seen*>(user)->calls++;
        // Returning without touching the record rejects the leaf and leaves the search limit as it
        // was, so the walk goes on to farther leaves.
        if (index % 2) return;
        const float d = (float(index) * 5 - point[0]) * (float(index) * 5 - point[0]);
        if (d < nearest->distSq) {
            nearest->index = index;
            nearest->distSq = d;
        }
    };
    KdopNearest nearest;
    // Leaf 1 is nearest at distance 1 but gets rejected, so leaf 0 wins with 16 against 36 for
    // leaf 2.
    EXPECT_EQ(tree->FindNearest(q, &nearest, evenOnly, &seen), 0);
    // Leaf 0 has to be offered in order to win, and leaf 1 lies nearer than any distance the
    // callback accepts, so it cannot be skipped. Leaf 2 may be, once 16 is recorded.
    EXPECT_GE(seen.calls, 2);
}

}  // namespace
