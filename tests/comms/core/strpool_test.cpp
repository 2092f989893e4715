/*
 * Checks the pool that hands out small strings by size class: how a size picks its class, how a
 * freed element is reused, how a new block is carved, and what threads see. Most tests go through
 * StrPoolAlloc and StrPoolFree, whose pools outlive a single test, so they compare pointers or
 * contents and not counts. The carving test builds a pool of its own and calls Take directly, so
 * its counts start from zero.
 */
#include "comms/core/strpool.h"

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using comms::SizeClassPool;
using comms::StrPoolAlloc;
using comms::StrPoolFree;

TEST(StrPool, NothingForEmptySizesAndNullIsIgnored) {
    EXPECT_EQ(StrPoolAlloc(0), nullptr);
    EXPECT_EQ(StrPoolAlloc(-5), nullptr);
    StrPoolFree(nullptr, 32);
    StrPoolFree(nullptr, 500);
}

// Sizes on both sides of a class edge are tried: 32 still fits the 32-byte class while 33 moves up
// to 64. 129 is past the largest class and gets no pool.
TEST(StrPool, SizesPickTheSmallestClassThatHoldsThem) {
    const struct {
        int size;
        int element;
    } cases[] = {{1, 8}, {8, 8}, {9, 16}, {32, 32}, {33, 64}, {96, 128}, {128, 128}};
    for (const auto& c : cases) {
        SizeClassPool* pool = SizeClassPool::ForSize(c.size);
        ASSERT_NE(pool, nullptr) << c.size;
        EXPECT_EQ(pool->elementSize, c.element) << c.size;
        EXPECT_EQ(pool->perBlock, 512);
    }
    EXPECT_EQ(SizeClassPool::ForSize(129), nullptr);
}

TEST(StrPool, FreedBlockIsTheNextOneOfItsClass) {
    void* a = StrPoolAlloc(24);
    StrPoolFree(a, 24);
    // 24 and 30 both round up to 32, so the element just freed comes straight back.
    void* b = StrPoolAlloc(30);  // same 32-byte class
    EXPECT_EQ(a, b);
    StrPoolFree(b, 30);
}

TEST(StrPool, FreshBlockHandsOutItsHighestElementFirst) {
    SizeClassPool pool;
    pool.elementSize = 16;
    char* first = pool.Take();
    ASSERT_EQ(pool.blocks.count, 1);
    char* block = pool.blocks[0];
    EXPECT_EQ(first, block + 511 * 16);
    EXPECT_EQ(pool.Take(), block + 510 * 16);
    EXPECT_EQ(pool.freeList.count, 510);
    // Two of the 512 elements are already out, so 510 more empty the free list without carving
    // again.
    for (int i = 0; i < 510; ++i) pool.Take();
    EXPECT_EQ(pool.freeList.count, 0);
    pool.Take();  // the 513th element carves a second block
    EXPECT_EQ(pool.blocks.count, 2);
    for (char* b : pool.blocks) delete[] b;
}

TEST(StrPool, LargeBlocksComeFromTheHeap) {
    char* p = static_cast<char*>(StrPoolAlloc(1000));
    ASSERT_NE(p, nullptr);
    std::memset(p, 'x', 1000);
    StrPoolFree(p, 1000);
}

// Eight threads take and return blocks of every class at once; no block may
// be handed to two holders.
TEST(StrPool, EightThreadsNeverShareABlock) {
    constexpr int kThreads = 8, kRounds = 4000, kHeld = 16;
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            uint8_t* held[kHeld] = {};
            int sizes[kHeld] = {};
            for (int r = 0; r < kRounds; ++r) {
                const int slot = r % kHeld;
                if (held[slot]) {
                    // The holder filled the block with its thread number, so a different byte
                    // means someone else wrote to it.
                    for (int i = 0; i < sizes[slot]; ++i)
                        if (held[slot][i] != uint8_t(t)) ++failures[t];
                    StrPoolFree(held[slot], sizes[slot]);
                }
                // Sizes run from 1 to 160, which mixes pooled and heap blocks: for thread 0, round
                // 0 asks for 1 byte and round 4 for 149.
                sizes[slot] = 1 + (r * 37 + t * 11) % 160;
                held[slot] = static_cast<uint8_t*>(StrPoolAlloc(sizes[slot]));
                std::memset(held[slot], t, size_t(sizes[slot]));
            }
            for (int s = 0; s < kHeld; ++s) StrPoolFree(held[s], sizes[s]);
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
}

}  // namespace
