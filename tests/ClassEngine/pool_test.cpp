#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/array_shelf.h"
#include "ClassEngine/pool.h"

TEST(FourCC, Values) {
    struct Case {
        const char* text;
        uint32_t tag;
    } cases[] = {
        {"MESH", 0x4D455348u}, {"FOOD", 0x464F4F44u}, {"BAAD", 0x42414144u}, {"BOOK", 0x424F4F4Bu},
        {"GLUK", 0x474C554Bu}, {"AB", 0x41420000u},   {"", 0u},             {nullptr, 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeFourCC(c.text), c.tag) << (c.text ? c.text : "null");
    static_assert(MakeFourCC("MESH") == 0x4D455348u);
    // Stored little-endian: the letters lie reversed in memory and in files.
    uint32_t tag = MakeFourCC("MESH");
    EXPECT_EQ(std::memcmp(&tag, "HSEM", 4), 0);
}

TEST(BlockPool, AllocHandsOutFromTheTopAndMarks) {
    BlockPool pool;
    pool.Init(12);
    EXPECT_EQ(pool.elementsPerBlock, 256);
    uint8_t* a = static_cast<uint8_t*>(pool.Alloc());
    ASSERT_EQ(pool.blocks.NValues, 1);
    EXPECT_EQ(a, pool.blocks[0] + 255 * 12);
    EXPECT_EQ(BlockPool::Mark(a), MakeFourCC("FOOD"));
    uint8_t* b = static_cast<uint8_t*>(pool.Alloc());
    EXPECT_EQ(b, a - 12);
    pool.Free(b);
    EXPECT_EQ(BlockPool::Mark(b), MakeFourCC("BAAD"));
    EXPECT_EQ(pool.Alloc(), b);  // last in, first out
    pool.Free(nullptr);
    EXPECT_EQ(pool.freeList.NValues, 254);
    EXPECT_EQ(pool.MemoryUsed(), 256 * 12 + (pool.blocks.MaxValues + pool.freeList.MaxValues) * int(sizeof(void*)));
}

TEST(BlockPool, CompactFreesOnlyUnusedBlocks) {
    BlockPool pool;
    pool.Init(16);
    std::vector<void*> all;
    for (int i = 0; i < 256; ++i) all.push_back(pool.Alloc());
    for (void* p : all) pool.Free(p);
    pool.Compact();
    EXPECT_EQ(pool.blocks.NValues, 0);
    EXPECT_EQ(pool.freeList.NValues, 0);
    EXPECT_EQ(pool.blocks.MaxValues, 0);
    EXPECT_EQ(pool.freeList.MaxValues, 0);

    all.clear();
    for (int i = 0; i < 256; ++i) all.push_back(pool.Alloc());
    for (int i = 1; i < 256; ++i) pool.Free(all[i]);
    pool.Compact();
    EXPECT_EQ(pool.blocks.NValues, 1);
    EXPECT_EQ(pool.freeList.NValues, 255);
}

TEST(BlockPool, CompactSeesUsedElementsThatLookLikeProbes) {
    for (const char* word : {"BOOK", "GLUK", "BAAD"}) {
        BlockPool pool;
        pool.Init(8);
        std::vector<void*> first, second;
        for (int i = 0; i < 256; ++i) first.push_back(pool.Alloc());
        for (int i = 0; i < 256; ++i) second.push_back(pool.Alloc());
        // Block 0 keeps one used element whose first word reads like a mark.
        void* kept = first[17];
        for (void* p : first)
            if (p != kept) pool.Free(p);
        for (void* p : second) pool.Free(p);
        BlockPool::SetMark(kept, MakeFourCC(word));
        std::memcpy(static_cast<uint8_t*>(kept) + 4, "tail", 4);

        pool.Compact();
        ASSERT_EQ(pool.blocks.NValues, 1) << word;
        EXPECT_EQ(pool.freeList.NValues, 255) << word;
        EXPECT_LE(pool.freeList.MaxValues, 510) << word;
        EXPECT_EQ(BlockPool::Mark(kept), MakeFourCC(word)) << word;
        EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(kept) + 4, "tail", 4), 0) << word;
        for (uint8_t* e : pool.freeList) {
            EXPECT_NE(e, kept);
            EXPECT_EQ(BlockPool::Mark(e), MakeFourCC("BAAD"));
        }
        // Still a working pool: the free elements come back, then a new block.
        for (int i = 0; i < 256; ++i) pool.Alloc();
        EXPECT_EQ(pool.blocks.NValues, 2) << word;
    }
}

TEST(BlockPool, InitIfEmptyKeepsAUsedPool) {
    BlockPool pool;
    pool.InitIfEmpty(32);
    EXPECT_EQ(pool.elementSize, 32);
    void* p = pool.Alloc();
    pool.InitIfEmpty(64);
    EXPECT_EQ(pool.elementSize, 32);
    EXPECT_EQ(pool.blocks.NValues, 1);
    pool.Free(p);
    pool.Clear();
    EXPECT_EQ(pool.elementSize, 32);
    EXPECT_EQ(pool.blocks.NValues, 0);
    pool.InitIfEmpty(64);
    EXPECT_EQ(pool.elementSize, 64);
}

TEST(SmallBlockAllocator, SizeClasses) {
    SmallBlockAllocator a;
    EXPECT_EQ(a.Alloc(0), nullptr);
    struct Case {
        int size, sizeClass;
    } cases[] = {{1, 0}, {8, 0}, {9, 1}, {16, 1}, {17, 2}, {33, 3}, {64, 3}, {65, 4}, {128, 4}, {129, -1}};
    for (const auto& c : cases) EXPECT_EQ(SmallBlockAllocator::SizeClass(c.size), c.sizeClass) << c.size;

    void* p = a.Alloc(9);
    EXPECT_EQ(a.Pool(1).blocks.NValues, 1);
    EXPECT_EQ(a.Pool(1).elementSize, 16);
    void* big = a.Alloc(129);
    for (int i = 0; i < SmallBlockAllocator::NumPools; ++i)
        EXPECT_EQ(a.Pool(i).blocks.NValues, i == 1 ? 1 : 0) << i;
    std::memset(big, 0xAB, 129);
    a.Free(big, 129);
    a.Free(p, 16);
    EXPECT_EQ(a.Pool(1).freeList.NValues, 256);
    a.Free(nullptr, 100);
    void* tiny = a.Alloc(3);
    a.Free(tiny, 0);  // zero goes to the 8-byte pool
    EXPECT_EQ(a.Pool(0).freeList.NValues, 256);
    a.Compact();
    EXPECT_EQ(a.Pool(0).blocks.NValues, 0);
    EXPECT_EQ(a.Pool(1).blocks.NValues, 0);
}

TEST(SmallBlockAllocator, Realloc) {
    SmallBlockAllocator a;
    char* p = static_cast<char*>(a.Alloc(20));
    for (int i = 0; i < 20; ++i) p[i] = char('a' + i);
    EXPECT_EQ(a.Realloc(p, 20, 30), p);
    for (int i = 20; i < 30; ++i) p[i] = char('a' + i);
    char* q = static_cast<char*>(a.Realloc(p, 30, 40));
    ASSERT_NE(q, p);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(q[i], char('a' + i));
    char* r = static_cast<char*>(a.Realloc(q, 40, 300));  // to the heap
    for (int i = 0; i < 30; ++i) EXPECT_EQ(r[i], char('a' + i));
    char* s = static_cast<char*>(a.Realloc(r, 300, 500));  // heap to heap moves too
    EXPECT_EQ(s[29], char('a' + 29));
    EXPECT_EQ(a.Realloc(s, 500, 0), nullptr);

    void* fresh = a.Realloc(nullptr, 0, 10);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(a.Pool(1).freeList.NValues, 255);
    a.Free(fresh, 10);
}

TEST(SmallBlockAllocator, SharedInstance) {
    SmallBlockAllocator& a = GetSmallBlockAllocator();
    EXPECT_EQ(&a, &GetSmallBlockAllocator());
    void* p = a.Alloc(40);
    ASSERT_NE(p, nullptr);
    a.Free(p, 40);
}

// A pool whose free list is as long as its blocks' elements gives every
// block back, whatever the order of release; a list that long is not enough
// when one entry is there twice (a double release) or points outside the
// blocks or inside an element: the block of the element still in use
// stays, its bytes untouched.
TEST(BlockPool, CompactTellsAnEmptyPoolFromAFullLookingFreeList) {
    struct Case {
        const char* what;
        int blocks;
        int twice;     // an element released twice (-1: none)
        bool foreign;  // one entry replaced by a pointer outside the blocks
        bool allFree;
        bool offStart = false;  // one entry replaced by a pointer inside a block, off an element's start
    } cases[] = {
        {"one block, every element released", 1, -1, false, true},
        {"three blocks, released out of order", 3, -1, false, true},
        {"one released twice, one in use", 1, 40, false, false},
        {"two blocks, one released twice, one in use", 2, 300, false, false},
        {"a foreign pointer in place of one in use", 1, -1, true, false},
        {"a pointer inside an element in place of one in use", 2, -1, false, false, true},
    };
    for (const Case& c : cases) {
        BlockPool pool;
        pool.Init(24);
        std::vector<void*> all;
        for (int i = 0; i < 256 * c.blocks; ++i) all.push_back(pool.Alloc());
        // The element kept in use when the list is made to look full anyway.
        void* used = c.twice >= 0 || c.foreign || c.offStart ? all[7] : nullptr;
        if (used) std::memcpy(static_cast<uint8_t*>(used) + 4, "kept", 4);
        uint8_t outside[24] = {};
        for (int i = 0; i < int(all.size()); ++i) {
            const int k = (i * 97) % int(all.size());  // a shuffled order of release
            if (all[size_t(k)] != used) pool.Free(all[size_t(k)]);
        }
        if (c.twice >= 0) pool.freeList.Add(static_cast<uint8_t*>(all[size_t(c.twice)]));
        if (c.foreign) pool.freeList.Add(outside);
        if (c.offStart) pool.freeList.Add(static_cast<uint8_t*>(used) + 12);  // past the bytes checked below
        ASSERT_EQ(pool.freeList.NValues, 256 * c.blocks) << c.what;
        pool.Compact();
        if (c.allFree) {
            EXPECT_EQ(pool.blocks.NValues, 0) << c.what;
            EXPECT_EQ(pool.freeList.NValues, 0) << c.what;
            EXPECT_EQ(pool.MemoryUsed(), 0) << c.what;
            // Still a working pool, of the same element size.
            uint8_t* a = static_cast<uint8_t*>(pool.Alloc());
            ASSERT_EQ(pool.blocks.NValues, 1) << c.what;
            EXPECT_EQ(a, pool.blocks[0] + 255 * 24) << c.what;
            EXPECT_EQ(BlockPool::Mark(a), MakeFourCC("FOOD")) << c.what;
        } else {
            EXPECT_GE(pool.blocks.NValues, 1) << c.what;
            EXPECT_EQ(BlockPool::Mark(used), MakeFourCC("FOOD")) << c.what;
            EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(used) + 4, "kept", 4), 0) << c.what;
            for (uint8_t* e : pool.freeList) EXPECT_NE(e, used) << c.what;
        }
    }
}

namespace {

// 256 elements of 1 KB: blocks of 256 KB, large enough to be kept.
constexpr int kLargeElement = 1024;
constexpr size_t kLargeBlock = 256 * 1024;

// Starts and ends each test with an empty block shelf at the usual bound.
class BlockPoolShelf : public testing::Test {
protected:
    void SetUp() override {
        pool_shelf::Shelf().SetLimitBytes(0);
        pool_shelf::Shelf().SetLimitBytes(pool_shelf::kDefaultLimitBytes);
    }
    void TearDown() override { SetUp(); }
};

}  // namespace

// A large block let go of by Clear, the destructor or Compact is the next
// pool's first block, handed out as a new block is: from the top, marked.
TEST_F(BlockPoolShelf, NextPoolTakesTheLargeBlock) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        const uint8_t* first = nullptr;
        {
            BlockPool a;
            a.Init(kLargeElement);
            void* e = a.Alloc();
            std::memset(e, 0x5A, kLargeElement);
            first = a.blocks[0];
            if (how == 0) a.Clear();
            if (how == 2) {
                a.Free(e);
                a.Compact();
                EXPECT_EQ(a.blocks.NValues, 0);
            }
        }
        EXPECT_EQ(pool_shelf::Shelf().HeldBytes(), kLargeBlock);
        BlockPool b;
        b.Init(kLargeElement);
        uint8_t* e = static_cast<uint8_t*>(b.Alloc());
        ASSERT_EQ(b.blocks.NValues, 1);
        EXPECT_EQ(b.blocks[0], first);
        EXPECT_EQ(pool_shelf::Shelf().HeldBytes(), 0u);
        EXPECT_EQ(e, b.blocks[0] + 255 * kLargeElement);
        EXPECT_EQ(std::memcmp(e, "DOOF", 4), 0);
        EXPECT_EQ(b.freeList.NValues, 255);
    }
}

// Small blocks go back to the heap; a block in use stays with its pool;
// past the bound blocks go back to the heap too.
TEST_F(BlockPoolShelf, OnlyLargeFreedBlocksWithinTheBoundAreKept) {
    {
        BlockPool small;
        small.Init(64);  // 16 KB blocks
        small.Alloc();
    }
    EXPECT_EQ(pool_shelf::Shelf().HeldBytes(), 0u);

    BlockPool kept;
    kept.Init(kLargeElement);
    std::vector<void*> held;
    for (int i = 0; i < 257; ++i) held.push_back(kept.Alloc());  // two blocks
    for (int i = 0; i < 256; ++i) kept.Free(held[size_t(i)]);    // the first block's elements
    kept.Compact();
    EXPECT_EQ(kept.blocks.NValues, 1);
    EXPECT_EQ(pool_shelf::Shelf().HeldBytes(), kLargeBlock);

    pool_shelf::Shelf().SetLimitBytes(2 * kLargeBlock);
    {
        BlockPool big;
        big.Init(kLargeElement);
        for (int i = 0; i < 3 * 256; ++i) big.Alloc();  // three blocks
    }
    EXPECT_EQ(pool_shelf::Shelf().HeldBytes(), 2 * kLargeBlock);
    pool_shelf::Shelf().SetLimitBytes(kLargeBlock);
    EXPECT_EQ(pool_shelf::Shelf().HeldBytes(), kLargeBlock);
}
