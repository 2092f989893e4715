// Large bucket arrays handed from a table that lets go of them to the next
// table of the same bucket count.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/unihash.h"

namespace {

using Big = UniHash<uint32_t, int, 512>;

// A count no other table in this process uses, so arrays on the shelf are
// this file's own.
constexpr uint32_t kCount = 70001;
constexpr size_t kArrayBytes = sizeof(void*) * kCount;

// Starts and ends each test with an empty shelf at the usual bound.
class UniHashShelf : public testing::Test {
protected:
    void SetUp() override {
        unihash_shelf::SetLimitBytes(0);
        unihash_shelf::SetLimitBytes(unihash_shelf::kDefaultLimitBytes);
    }
    void TearDown() override { SetUp(); }
};

// The serialised entries (key, value) in bucket order and chain order.
std::vector<std::pair<uint32_t, int>> Entries(Big& h) {
    void* block = nullptr;
    const int size = h.Serialize(block);
    std::vector<std::pair<uint32_t, int>> out;
    uint32_t count = 0;
    std::memcpy(&count, block, 4);
    EXPECT_EQ(size_t(size), 4 + size_t(count) * 8);
    const uint8_t* p = static_cast<const uint8_t*>(block) + 4;
    for (uint32_t i = 0; i < count; ++i, p += 8) {
        uint32_t k;
        int v;
        std::memcpy(&k, p, 4);
        std::memcpy(&v, p + 4, 4);
        out.emplace_back(k, v);
    }
    Big::FreeBlock(block);
    return out;
}

// Fills with `n` keys 3i (i < n), each under bucket 3i, plus key
// 3i + kCount sharing the bucket for every tenth i, values from `salt`.
void Fill(Big& h, int n, int salt) {
    for (int i = 0; i < n; ++i) {
        h.Add(uint32_t(3 * i), salt + i);
        if (i % 10 == 0) h.Add(uint32_t(3 * i) + kCount, salt - i);
    }
}

// What Fill(n, salt) must give in bucket and chain order, worked out from
// the keys: bucket 3i holds key 3i then key 3i + kCount.
std::vector<std::pair<uint32_t, int>> Expected(int n, int salt) {
    std::vector<std::pair<uint32_t, int>> out;
    for (int i = 0; i < n; ++i) {
        if (3 * i >= int(kCount)) break;
        out.emplace_back(uint32_t(3 * i), salt + i);
        if (i % 10 == 0) out.emplace_back(uint32_t(3 * i) + kCount, salt - i);
    }
    return out;
}

}  // namespace

// A table filled sparsely or densely, then let go of by Free, the
// destructor or Rehash, and a new table of the same count filled with other
// keys: the new table takes the very array, and nothing of the first one
// shows through.
TEST_F(UniHashShelf, NextTableTakesTheEmptiedArray) {
    enum class How { Free, Destroy, Rehash };
    struct Case {
        const char* name;
        How how;
        int nodes;  // 500: sparse, emptied bucket by bucket; 20000: wiped whole
    };
    const Case cases[] = {
        {"free sparse", How::Free, 500},    {"free full", How::Free, 20000},
        {"destroy sparse", How::Destroy, 500}, {"destroy full", How::Destroy, 20000},
        {"rehash sparse", How::Rehash, 500},  {"rehash full", How::Rehash, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const void* first = nullptr;
        {
            Big a(kCount);
            Fill(a, c.nodes, 1000);
            first = a.BucketArray();
            ASSERT_NE(first, nullptr);
            if (c.how == How::Free) a.Free();
            if (c.how == How::Rehash) {
                a.Rehash(65536 + 7);
                EXPECT_NE(a.BucketArray(), first);
                EXPECT_EQ(a.NodesInUse(), c.nodes + (c.nodes + 9) / 10);
                EXPECT_EQ(*a.Get(3), 1001);
            }
            if (c.how != How::Destroy) {
                EXPECT_EQ(unihash_shelf::HeldBytes(), kArrayBytes);
                Big b(kCount);
                b.Add(7, 7);
                EXPECT_EQ(b.BucketArray(), first);
                EXPECT_EQ(unihash_shelf::HeldBytes(), 0u);
                EXPECT_EQ(Entries(b), (std::vector<std::pair<uint32_t, int>>{{7, 7}}));
            }
        }
        // The second table: filled with the keys shifted by one.
        Big b(kCount);
        for (int i = 0; i < 300; ++i) b.Add(uint32_t(3 * i + 1), -i);
        if (c.how == How::Destroy) EXPECT_EQ(b.BucketArray(), first);
        for (int i = 0; i < 300; ++i) {
            EXPECT_EQ(b.Get(uint32_t(3 * i)), nullptr);
            ASSERT_NE(b.Get(uint32_t(3 * i + 1)), nullptr);
            EXPECT_EQ(*b.Get(uint32_t(3 * i + 1)), -i);
            EXPECT_EQ(b.Count(uint32_t(3 * i) + kCount), 0);
        }
        std::vector<std::pair<uint32_t, int>> want;
        for (int i = 0; i < 300; ++i) want.emplace_back(uint32_t(3 * i + 1), -i);
        EXPECT_EQ(Entries(b), want);
        Big::Iterator it;
        b.Begin(it);
        int n = 0;
        for (int idx = b.NextIndex(it); idx >= 0; idx = b.NextIndex(it)) EXPECT_EQ(idx, n++);
        EXPECT_EQ(n, 300);
    }
}

// A refilled table answers as a table never shelved: same entries as
// worked out from the keys, same counts and figures.
TEST_F(UniHashShelf, ReusedArrayGivesWhatAFreshOneGives) {
    size_t freshBytes = 0;
    {
        Big fresh(kCount);
        Fill(fresh, 4000, 5);
        EXPECT_EQ(Entries(fresh), Expected(4000, 5));
        freshBytes = fresh.MemoryBytes();
        Fill(fresh, 4000, 9);  // crowded, so the wipe path empties it
    }
    Big again(kCount);
    Fill(again, 4000, 5);
    EXPECT_EQ(Entries(again), Expected(4000, 5));
    EXPECT_EQ(again.MemoryBytes(), freshBytes);
    EXPECT_EQ(again.BucketCount(), kCount);
    EXPECT_EQ(again.Count(3), 1);
    EXPECT_EQ(again.Count(kCount), 1);
    EXPECT_EQ(*again.Get(kCount), 5);
}

// Tables under the threshold, and tables whose array was never allocated,
// leave nothing on the shelf.
TEST_F(UniHashShelf, SmallTablesAndTablesWithoutBucketsAreNotShelved) {
    {
        UniHash<uint32_t, int> small(unihash_shelf::MinBuckets() - 1);
        small.Add(1, 1);
        UniHash<uint32_t, int> unused(kCount);
    }
    EXPECT_EQ(unihash_shelf::HeldBytes(), 0u);
    {
        UniHash<uint32_t, int> atThreshold(unihash_shelf::MinBuckets());
        atThreshold.Add(1, 1);
    }
    EXPECT_EQ(unihash_shelf::HeldBytes(), sizeof(void*) * unihash_shelf::MinBuckets());
}

// Past the bound, arrays go back to the system; lowering the bound frees
// what lies beyond it.
TEST_F(UniHashShelf, BoundLimitsWhatIsKept) {
    unihash_shelf::SetLimitBytes(2 * kArrayBytes + 100);
    {
        Big t[3] = {Big(kCount), Big(kCount), Big(kCount)};
        for (Big& h : t) h.Add(1, 1);
    }
    EXPECT_EQ(unihash_shelf::HeldBytes(), 2 * kArrayBytes);
    unihash_shelf::SetLimitBytes(kArrayBytes);
    EXPECT_EQ(unihash_shelf::HeldBytes(), kArrayBytes);
    Big a(kCount), b(kCount);
    a.Add(1, 1);
    EXPECT_EQ(unihash_shelf::HeldBytes(), 0u);
    b.Add(2, 2);  // nothing left: a fresh array
    EXPECT_NE(b.BucketArray(), a.BucketArray());
    EXPECT_EQ(b.Count(1), 0);
}

// Tables freed and made on two threads at once each see their own entries
// only.
TEST_F(UniHashShelf, TwoThreadsTakeAndGiveAtOnce) {
    std::atomic<int> wrong{0};
    auto work = [&wrong](uint32_t base) {
        for (int round = 0; round < 60; ++round) {
            Big h(kCount);
            for (uint32_t i = 0; i < 200; ++i) h.Add(base + 7 * i, int(base + i));
            for (uint32_t i = 0; i < 200; ++i) {
                const int* v = h.Get(base + 7 * i);
                if (!v || *v != int(base + i)) ++wrong;
            }
            if (h.Get(base ^ 1u) != nullptr) ++wrong;
            void* block = nullptr;
            h.Serialize(block);
            uint32_t count = 0;
            std::memcpy(&count, block, 4);
            Big::FreeBlock(block);
            if (count != 200) ++wrong;
        }
    };
    std::thread t1(work, 2u), t2(work, 5u);
    t1.join();
    t2.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(unihash_shelf::HeldBytes(), 2 * kArrayBytes);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHELF_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(SHELF_TEST_ASAN)
#define SHELF_TEST_ASAN 1
#endif

#ifdef SHELF_TEST_ASAN
// A pointer kept into a table that let go of its buckets is still caught
// while the array lies on the shelf.
TEST_F(UniHashShelf, ShelvedArrayIsPoisoned) {
    const void* const volatile* stale = nullptr;
    {
        Big a(kCount);
        a.Add(1, 1);
        stale = static_cast<const void* const volatile*>(a.BucketArray());
    }
    EXPECT_DEATH({ (void)stale[1]; }, "use-after-poison");
}
#endif
