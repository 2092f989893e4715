/*
 * Checks the tree of integer boxes against a brute-force search, and the flat index against the
 * tree. The boxes come from small generators with fixed seeds, so a list can be made again at
 * will. A build may reorder the entries it is given, which is why some tests keep a second list
 * for comparison. The larger tests repeat their work with one worker and with eight and expect the
 * same results in the same order, not merely the same sets.
 */
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <set>
#include <vector>

#include "voxel/extensions/int_box_tree.h"

namespace {

// The box grows from empty to hold both corners, so the corners may come in any order and both
// belong to the box.
BoxEntry Entry(int x0, int y0, int z0, int x1, int y1, int z1, int value) {
    BoxEntry e;
    e.Box.Extend(IntVec3(x0, y0, z0));
    e.Box.Extend(IntVec3(x1, y1, z1));
    e.Value = value;
    return e;
}

// Counts the nodes that carry an item; -1 in Leaf means none. maxDepth is only ever raised, so the
// caller starts it at 0, and missing children return before they can affect it.
int Leaves(const voxel::IntBoxNode* n, int depth, int& maxDepth) {
    if (!n) return 0;
    maxDepth = std::max(maxDepth, depth);
    return (n->Leaf != -1 ? 1 : 0) + Leaves(n->Children[0], depth + 1, maxDepth) +
           Leaves(n->Children[1], depth + 1, maxDepth);
}

// All centres coincide, so no splitting plane can separate the items. Halving the list by position
// still ends after ten levels, since 2^10 = 1024 covers 1000 items.
TEST(IntBoxTree, EqualBoxesAreHalvedByPosition) {
    BoxEntryArray items;
    for (int i = 0; i < 1000; ++i) items.Add(Entry(5, 5, 5, 9, 9, 9, i));
    voxel::IntBoxTree tree;
    tree.Build(&tree.Root, items.begin(), items.NValues, 0);
    int depth = 0;
    EXPECT_EQ(Leaves(&tree.Root, 0, depth), 1000);
    EXPECT_LE(depth, 10);  // balanced: ceil(log2 1000)
    DynArray<int> found;
    // The items end at 9 and the query begins there: bounds are inclusive, so one shared corner is
    // an overlap.
    voxel::IntBoxTree::Query(&tree.Root, Entry(9, 9, 9, 20, 20, 20, 0).Box, found, 0);  // touching
    EXPECT_EQ(found.NValues, 1000);
    // One unit further in x nothing is touched. The array still held 1000 results, so a count of 0
    // also shows that Query empties it first.
    voxel::IntBoxTree::Query(&tree.Root, Entry(10, 0, 0, 20, 20, 20, 0).Box, found, 0);
    EXPECT_EQ(found.NValues, 0);
}

// Near the origin and millions of units away from it (the mesh boolean's
// grid reaches 2^28 units).
TEST(IntBoxTree, QueriesAndPairsMatchABruteForceSearch) {
    // At 300 million neighbouring floats are 32 apart, while these boxes are at most 11 units
    // wide. Bounds kept as floats would run together there and give wrong answers.
    for (const int far : {0, 5000000, -300000000}) {
        BoxEntryArray a, b;
        unsigned seed = 7;
        // Unsigned arithmetic wraps by definition, and the shift leaves 16 bits, so the int is not
        // negative and the remainder lies in 0..n-1.
        auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
        for (int i = 0; i < 300; ++i) {
            const int x = far + next(200) - 100, y = next(200) - 100, z = next(4);
            a.Add(Entry(x, y, z, x + next(12), y + next(12), z, i));
            const int u = far + next(200) - 100, v = next(200) - 100;
            // Spans z 0..3, the whole range of A's flat boxes, so x and y alone decide which pairs
            // overlap. Values from 1000 up keep B's items distinct from A's.
            b.Add(Entry(u, v, 0, u + next(6), v + next(6), 3, 1000 + i));
        }
        // Copied before the build, so the brute-force search does not depend on what the build
        // does to the list.
        const BoxEntryArray originalA = [&] {
            BoxEntryArray c;
            for (const BoxEntry& e : a) c.Add(e);
            return c;
        }();
        voxel::IntBoxTree ta, tb;
        ta.Build(&ta.Root, a.begin(), a.NValues, 0);
        tb.Build(&tb.Root, b.begin(), b.NValues, 0);
        for (int q = 0; q < 50; ++q) {
            const int x = far + next(220) - 110, y = next(220) - 110;
            const IntBox3 box = Entry(x, y, 0, x + next(20), y + next(20), 0, 0).Box;
            DynArray<int> found;
            voxel::IntBoxTree::Query(&ta.Root, box, found, 0);
            std::set<int> got(found.begin(), found.end()), want;
            for (const BoxEntry& e : originalA)
                if (voxel::BoxesOverlap(e.Box, box)) want.insert(e.Value);
            EXPECT_EQ(got, want) << far;
            // A set hides repeats, so the count is compared too: an item reported twice fails
            // here.
            EXPECT_EQ(size_t(found.NValues), got.size()) << far;
        }
        DynArray<voxel::BoxItemPair> pairs;
        voxel::IntBoxTree::CollectPairs(&ta.Root, &tb.Root, pairs);
        std::set<std::pair<int, int>> got, want;
        for (const voxel::BoxItemPair& p : pairs) got.insert({p.First, p.Second});
        for (const BoxEntry& x : a)
            for (const BoxEntry& y : b)
                if (voxel::BoxesOverlap(x.Box, y.Box)) want.insert({x.Value, y.Value});
        EXPECT_EQ(got, want) << far;
        EXPECT_EQ(size_t(pairs.NValues), got.size()) << far;
        // Guards against a pass in which both sides are empty.
        EXPECT_FALSE(want.empty());
    }
}

// The shape of a tree in descent order: per node its box, item and which
// children it has.
void Shape(const voxel::IntBoxNode* n, std::vector<int>& out) {
    // A missing child is written out as well, otherwise a node with only a left child would look
    // like one with only a right child.
    if (!n) {
        out.push_back(-2);
        return;
    }
    for (int v : {n->Box.Min.x, n->Box.Min.y, n->Box.Min.z, n->Box.Max.x, n->Box.Max.y, n->Box.Max.z, n->Leaf})
        out.push_back(v);
    Shape(n->Children[0], out);
    Shape(n->Children[1], out);
}

TEST(IntBoxTree, TreesAndPairsDoNotDependOnTheWorkerCount) {
    // Large enough for the build and the pair search to split into tasks,
    // with many equal centres; every other box of B lies far off.
    auto make = [](unsigned seed, int n, int farOff) {
        BoxEntryArray list;
        auto next = [&seed](int m) { return int((seed = seed * 1103515245u + 12345u) >> 8) % m; };
        for (int i = 0; i < n; ++i) {
            // Every seventh box starts at x = 500. With farOff = 999000 the odd boxes of B lie far
            // beyond A, whose y stays below 4040, so the pair search can discard them early.
            const int x = (i % 7 == 0) ? 500 : next(4000), y = next(4000) + (i % 2 ? farOff : 0), z = next(50);
            list.Add(Entry(x, y, z, x + next(40), y + next(40), z + next(3), i));
        }
        return list;
    };
    struct Result {
        std::vector<int> shapeA, shapeB, order;
        std::vector<std::pair<int, int>> pairs;
    };
    auto run = [&](int workers) {
        Result r;
        // The arena caps the number of threads, and all the work runs inside execute so that its
        // tasks stay under that cap.
        tbb::task_arena arena(workers);
        arena.execute([&] {
            BoxEntryArray a = make(11, 30000, 0), b = make(29, 20000, 999000);
            BoxEntry* items[2] = {a.begin(), b.begin()};
            const int counts[2] = {a.NValues, b.NValues};
            voxel::IntBoxTree trees[2];
            voxel::IntBoxTree::BuildMany(trees, items, counts, 2);
            Shape(&trees[0].Root, r.shapeA);
            Shape(&trees[1].Root, r.shapeB);
            // Read after the build, this records the order in which it left the entries; that must
            // not depend on the workers either.
            for (const BoxEntry& e : a) r.order.push_back(e.Value);
            DynArray<voxel::BoxItemPair> pairs;
            voxel::IntBoxTree::CollectPairs(&trees[0].Root, &trees[1].Root, pairs);
            for (const voxel::BoxItemPair& p : pairs) r.pairs.emplace_back(p.First, p.Second);
        });
        return r;
    };
    const Result one = run(1), many = run(8);
    EXPECT_FALSE(one.pairs.empty());
    EXPECT_EQ(one.shapeA, many.shapeA);
    EXPECT_EQ(one.shapeB, many.shapeB);
    EXPECT_EQ(one.order, many.order);
    // Vectors compare element by element, so the pairs must also come in the same sequence.
    EXPECT_EQ(one.pairs, many.pairs);
}

// The index answers what the tree answers over the same items, item for
// item and in the same order (its callers keep the first of equally near
// items), whatever the worker count: items in clusters of equal centres,
// boxes of every size, both few items (one bucket) and enough for tasks.
TEST(IntBoxIndex, AnswersTheTreesQueriesInTheTreesOrder) {
    auto make = [](unsigned seed, int n) {
        BoxEntryArray list;
        auto next = [&seed](int m) { return int((seed = seed * 1103515245u + 12345u) >> 8) % m; };
        for (int i = 0; i < n; ++i) {
            const bool clustered = i % 5 == 0;
            const int x = clustered ? 700 : next(3000), y = clustered ? 900 : next(3000), z = next(3);
            const int w = clustered ? 6 : next(i % 3 ? 8 : 90);
            // Every eleventh item has the value -1, which in a tree node means no item; the index
            // must answer for these just as the tree does.
            list.Add(Entry(x, y, z, x + w, y + next(8), z, i % 11 == 0 ? -1 : 100000 + i));
        }
        return list;
    };
    for (const int n : {0, 1, 13, 70000}) {
        std::vector<std::vector<int>> answers[2];
        int found = 0;
        for (int run = 0; run < 2; ++run) {
            tbb::task_arena arena(run ? 8 : 1);
            arena.execute([&] {
                // Three equal lists from one seed: one for the index, one the tree may reorder,
                // and one left alone to compare the first with.
                BoxEntryArray items = make(3 + unsigned(n), n), copy = make(3 + unsigned(n), n),
                              original = make(3 + unsigned(n), n);
                voxel::IntBoxIndex index;
                index.Build(items.begin(), items.NValues);
                voxel::IntBoxTree tree;
                tree.Build(&tree.Root, copy.begin(), copy.NValues, 0);
                // The index leaves its list as it was.
                for (int i = 0; i < n; ++i) ASSERT_EQ(items[i].Value, original[i].Value);
                unsigned seed = 5;
                auto next = [&seed](int m) { return int((seed = seed * 1103515245u + 12345u) >> 8) % m; };
                DynArray<int> a, b;
                for (int q = 0; q < 400; ++q) {
                    // The first twenty queries step along the edge of the cluster at (700, 900),
                    // reaching y = 900 only when next(6) gives 5. The rest are spread over the
                    // whole field, and every fourth query may be up to 199 wide.
                    const int x = q < 20 ? 695 + q : next(3100) - 50, y = q < 20 ? 895 : next(3100) - 50;
                    const IntBox3 box = Entry(x, y, 0, x + next(q % 4 ? 6 : 200), y + next(6), 2, 0).Box;
                    index.Query(box, a);
                    voxel::IntBoxTree::Query(&tree.Root, box, b, 0);
                    // ASSERT returns from this lambda only, so the other run still takes place,
                    // and a run cut short also shows up as unequal answers below.
                    ASSERT_EQ(std::vector<int>(a.begin(), a.end()), std::vector<int>(b.begin(), b.end()))
                        << n << " items, query " << q;
                    answers[run].emplace_back(a.begin(), a.end());
                    found += a.NValues;
                }
            });
        }
        EXPECT_EQ(answers[0], answers[1]) << n;
        // The sum over both runs; it shows that the large case compared real hits and not empty
        // lists.
        if (n > 1000) EXPECT_GT(found, 20000);
    }
}

}  // namespace
