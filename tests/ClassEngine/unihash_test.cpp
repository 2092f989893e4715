#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/unihash.h"
#include "tests/support/recording_hooks.h"

using testing_support::RecordingHooks;

namespace {

// Four buckets: one-word keys 1, 5 and 9 share bucket 1.
using Small = UniHash<uint32_t, int, 128>;

std::vector<int> KeyIndices(Small& h, uint32_t key) {
    std::vector<int> out;
    Small::Iterator it;
    h.BeginKey(key, it);
    for (int i = h.NextIndex(it); i >= 0; i = h.NextIndex(it)) out.push_back(i);
    return out;
}

std::vector<int> PoolIndices(Small& h) {
    std::vector<int> out;
    Small::Iterator it;
    h.Begin(it);
    for (int i = h.NextIndex(it); i >= 0; i = h.NextIndex(it)) out.push_back(i);
    return out;
}

}  // namespace

TEST(UniHash, OccurrencesKeepInsertionOrder) {
    Small h(4);
    EXPECT_EQ(h.Get(1), nullptr);
    EXPECT_EQ(h.Count(1), 0);
    h.Add(1, 10);
    h.Add(5, 50);
    h.Add(1, 11);
    EXPECT_EQ(*h.Get(1, 0), 10);
    EXPECT_EQ(*h.Get(1, 1), 11);
    EXPECT_EQ(h.Get(1, 2), nullptr);
    EXPECT_EQ(h.Count(1), 2);
    EXPECT_EQ(h.GetIndex(5), 1);

    h.defaultValue = 77;
    int* added = h.Get(1, 2, true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(*added, 77);
    EXPECT_EQ(h.Count(1), 3);
    EXPECT_EQ(h.GetIndex(9, 0, true), 4);
    EXPECT_EQ(*h.EntryAt(4), 77);

    h.PushFront(1, 12);
    EXPECT_EQ(*h.Get(1, 0), 12);
    EXPECT_EQ(*h.Get(1, 1), 10);
}

TEST(UniHash, AddUniqueReplaceAddIfMissing) {
    Small h(4);
    int* a = h.AddUnique(1, 7);
    EXPECT_EQ(h.AddUnique(1, 7), a);
    EXPECT_EQ(h.Count(1), 1);
    h.AddUnique(1, 8);
    EXPECT_EQ(h.Count(1), 2);
    EXPECT_EQ(*h.Get(1, 1), 8);

    EXPECT_EQ(*h.Replace(1, 9), 9);
    EXPECT_EQ(*h.Get(1, 0), 9);
    EXPECT_EQ(h.Count(1), 2);
    EXPECT_EQ(*h.Replace(5, 3), 3);
    EXPECT_EQ(*h.AddIfMissing(5, 4), 3);
    EXPECT_EQ(*h.AddIfMissing(9, 4), 4);
    int idx = h.ReplaceGetIndex(9, 6);
    EXPECT_EQ(*h.EntryAt(idx), 6);
    int fresh = h.ReplaceGetIndex(13, 1);
    EXPECT_EQ(fresh, 4);

    EXPECT_TRUE(h.Remove(1, 8));
    EXPECT_FALSE(h.Remove(1, 8));
    EXPECT_EQ(h.Count(1), 1);
}

TEST(UniHash, RemoveNthInASharedBucket) {
    Small h(4);
    h.Add(1, 1);
    h.Add(5, 2);
    h.Add(1, 3);
    h.Add(5, 4);
    h.Add(1, 5);
    EXPECT_TRUE(h.RemoveNth(1, -1));
    EXPECT_EQ(h.Count(1), 0);
    EXPECT_EQ(h.Count(5), 2);
    EXPECT_EQ(*h.Get(5, 0), 2);
    EXPECT_EQ(*h.Get(5, 1), 4);
    EXPECT_FALSE(h.RemoveNth(1, -1));

    h.Add(5, 6);
    EXPECT_TRUE(h.RemoveNth(5, 1));
    EXPECT_EQ(*h.Get(5, 1), 6);
    EXPECT_FALSE(h.RemoveNth(5, 2));
    EXPECT_EQ(h.NodesInUse(), 2);
}

TEST(UniHash, PoolIndicesAreStableAndReused) {
    Small h(4);
    EXPECT_EQ(h.AddGetIndex(1, 0), 0);
    EXPECT_EQ(h.AddGetIndex(2, 0), 1);
    EXPECT_EQ(h.AddGetIndex(3, 0), 2);
    EXPECT_TRUE(h.RemoveNth(2, 0));
    EXPECT_EQ(h.NodeAt(1), nullptr);
    EXPECT_EQ(h.EntryAt(1), nullptr);
    EXPECT_EQ(h.AddGetIndex(4, 0), 1);
    EXPECT_EQ(h.NodeAt(2)->key, 3u);
    EXPECT_EQ(h.NodeAt(1000), nullptr);

    // Freed nodes come back last freed first.
    h.RemoveNth(1, 0);
    h.RemoveNth(3, 0);
    EXPECT_EQ(h.AddGetIndex(9, 0), 2);
    EXPECT_EQ(h.AddGetIndex(9, 0), 0);
    EXPECT_EQ(h.AddGetIndex(9, 0), 3);

    // Filling past one block: indices continue in the second block.
    for (int i = 4; i < 130; ++i) EXPECT_EQ(h.AddGetIndex(100 + i, 0), i);
    EXPECT_EQ(h.BlockCount(), 2);

    h.Clear();
    EXPECT_EQ(h.NodesInUse(), 0);
    EXPECT_EQ(h.Get(9), nullptr);
    EXPECT_EQ(h.AddGetIndex(7, 0), 0);
    EXPECT_EQ(h.AddGetIndex(7, 0), 1);
    EXPECT_EQ(h.BlockCount(), 2);
}

// A table with many more buckets than nodes empties only its used buckets:
// afterwards no key is found, every bucket is empty again and the nodes come
// back from index 0, as after emptying every bucket.
TEST(UniHash, ClearOfASparseTableEmptiesEveryUsedBucket) {
    for (int filled : {3, 100, 1000}) {
        Small h(1024);
        for (int i = 0; i < filled; ++i) h.Add(uint32_t(i * 7919), i);
        h.Clear();
        EXPECT_EQ(h.NodesInUse(), 0) << filled;
        for (int i = 0; i < filled; ++i) EXPECT_EQ(h.Get(uint32_t(i * 7919)), nullptr) << filled;
        Small::Iterator it;
        h.Begin(it);
        EXPECT_LT(h.NextIndex(it), 0) << filled;
        EXPECT_EQ(h.AddGetIndex(5, 0), 0) << filled;
        EXPECT_NE(h.Get(5), nullptr) << filled;
    }
}

TEST(UniHash, Iteration) {
    Small h(4);
    for (uint32_t k : {1u, 5u, 1u, 9u, 1u, 2u}) h.Add(k, int(k));
    EXPECT_EQ(KeyIndices(h, 1), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(KeyIndices(h, 3), std::vector<int>{});

    h.RemoveNth(5, 0);
    h.RemoveNth(1, 2);
    EXPECT_EQ(PoolIndices(h), (std::vector<int>{0, 2, 3, 5}));

    // In key mode the node just returned may be removed.
    Small::Iterator it;
    h.BeginKey(1, it);
    int seen = 0;
    while (int* v = h.NextValue(it)) {
        EXPECT_EQ(*v, 1);
        h.RemoveNth(1, 0);
        ++seen;
    }
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(h.Count(1), 0);

    Small empty;
    empty.BeginKey(1, it);
    EXPECT_EQ(empty.NextValue(it), nullptr);
    empty.Begin(it);
    EXPECT_EQ(empty.NextIndex(it), -1);
}

TEST(UniHash, BucketsAndRehash) {
    UniHash<uint32_t, int> h;  // no bucket count
    EXPECT_FALSE(h.HasBuckets());
    h.Add(3, 3);
    EXPECT_EQ(h.BucketCount(), 32u);

    Small r(4);
    for (uint32_t k = 0; k < 40; ++k) r.Add(k % 10, int(k));
    std::vector<int> before = KeyIndices(r, 3);
    r.Rehash(0);
    EXPECT_EQ(r.BucketCount(), 40u / 2 + 7);
    EXPECT_EQ(KeyIndices(r, 3), before);
    for (uint32_t k = 0; k < 40; ++k) EXPECT_EQ(*r.Get(k % 10, int(k / 10)), int(k));
    r.Rehash(1);
    EXPECT_EQ(KeyIndices(r, 3), before);

    Small g(2);
    for (uint32_t k = 0; k < 7; ++k) g.Add(k, 0);
    g.GrowIfLoaded();
    EXPECT_EQ(g.BucketCount(), 10u);
    g.GrowIfLoaded();
    EXPECT_EQ(g.BucketCount(), 10u);

    Small lazy(4);
    lazy.Rehash(100);
    EXPECT_FALSE(lazy.HasBuckets());
    EXPECT_EQ(lazy.BucketCount(), 100u);
}

TEST(UniHash, Reset) {
    Small big(64);
    for (uint32_t k = 0; k < 40 * 128; ++k) big.Add(k, 0);
    EXPECT_EQ(big.BlockCount(), 40);
    big.Reset();
    EXPECT_EQ(big.BlockCount(), 0);
    EXPECT_FALSE(big.HasBuckets());

    Small sparse(100000);
    sparse.Add(7, 1);
    sparse.Add(99999, 2);
    sparse.Add(7, 3);
    sparse.Reset();
    EXPECT_EQ(sparse.NodesInUse(), 0);
    EXPECT_EQ(sparse.Get(7), nullptr);
    EXPECT_EQ(sparse.Get(99999), nullptr);
    EXPECT_EQ(sparse.AddGetIndex(5, 0), 0);
    EXPECT_EQ(sparse.Count(5), 1);

    Small full(4);
    for (uint32_t k = 0; k < 5; ++k) full.Add(k, 0);
    full.Reset();  // more nodes than half the buckets: plain Clear
    EXPECT_EQ(full.NodesInUse(), 0);
    EXPECT_EQ(full.BlockCount(), 1);
    EXPECT_EQ(full.Count(1), 0);
}

TEST(UniHash, TexelWorkSetFreesFromFiveBlocks) {
    // The rasteriser's pair set: 65535 buckets, nodes in blocks of 1024.
    UniHash<UniKey2, int, 1024> set(65535);
    for (uint32_t k = 0; k < 4 * 1024; ++k) set.Add(UniKey2(k, 1), 1);
    set.Reset();  // four blocks, few nodes for the buckets: the used buckets emptied
    EXPECT_EQ(set.BlockCount(), 4);
    EXPECT_TRUE(set.HasBuckets());
    EXPECT_EQ(set.Get(UniKey2(3, 1)), nullptr);
    for (uint32_t k = 0; k < 4 * 1024 + 1; ++k) set.Add(UniKey2(k, 2), 1);
    set.Reset();
    EXPECT_EQ(set.BlockCount(), 0);
    EXPECT_FALSE(set.HasBuckets());
}

TEST(UniHash, SerializeRoundTrip) {
    UniHash<UniKey2, int> h(8);
    h.Add({1, 2}, 100);
    h.Add({3, 0}, 300);
    h.Add({1, 2}, 101);
    void* block = nullptr;
    int size = h.Serialize(block);
    ASSERT_EQ(size, 4 + 3 * 12);
    // {1,2} hashes to (1 + 2*123761) % 8 = 3, {3,0} to 3 as well: one chain in
    // insertion order.
    const uint32_t expected[] = {3, 1, 2, 100, 3, 0, 300, 1, 2, 101};
    EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0);

    UniHash<UniKey2, int> copy(8);
    copy.Add({9, 9}, 9);
    EXPECT_EQ(copy.Deserialize(block, size_t(size)), size);
    EXPECT_EQ(copy.Get({9, 9}), nullptr);
    EXPECT_EQ(*copy.Get({1, 2}, 1), 101);
    void* again = nullptr;
    ASSERT_EQ(copy.Serialize(again), size);
    EXPECT_EQ(std::memcmp(block, again, size_t(size)), 0);
    decltype(h)::FreeBlock(block);
    decltype(h)::FreeBlock(again);

    UniHash<uint32_t, int> empty(16);
    void* e = nullptr;
    ASSERT_EQ(empty.Serialize(e), 4);
    empty.Add(1, 1);
    EXPECT_EQ(empty.Deserialize(e, 4), 4);
    EXPECT_EQ(empty.NodesInUse(), 0);
    decltype(empty)::FreeBlock(e);
}

TEST(UniHash, SerializeWithWideValues) {
    struct Vmap {
        int32_t v[6];
        bool operator==(const Vmap&) const = default;
    };
    static_assert(sizeof(Vmap) == 24);
    UniHash<uint32_t, Vmap> h(31);
    h.Add(4, Vmap{{1, 2, 3, 4, 5, 6}});
    void* block = nullptr;
    ASSERT_EQ(h.Serialize(block), 4 + 28);
    UniHash<uint32_t, Vmap> back(31);
    ASSERT_EQ(back.Deserialize(block, 32), 32);
    EXPECT_EQ(back.Get(4)->v[5], 6);
    decltype(h)::FreeBlock(block);
}

TEST(UniHash, DeserializeRefusesShortBlocks) {
    UniHash<UniKey2, int> h(8);
    h.Add({1, 2}, 1);
    h.Add({2, 2}, 2);
    void* block = nullptr;
    int size = h.Serialize(block);
    uint32_t huge[2] = {0x40000000u, 0};
    // 2^28 entries of 12 bytes: 3 GiB, more than the int answer can count. The
    // size claims that much so that only the count's own limit refuses it;
    // nothing past the count is read.
    uint32_t beyondInt[2] = {0x10000000u, 0};
    const size_t beyondIntSize = 4 + size_t(0x10000000u) * 12;
    struct Case {
        const char* what;
        const void* data;
        size_t size;
    } cases[] = {
        {"truncated", block, size_t(size) - 1},
        {"no count", block, 3},
        {"null", nullptr, 100},
        {"count beyond the block", huge, sizeof huge},
        {"size beyond INT_MAX", beyondInt, beyondIntSize},
    };
    for (const auto& c : cases) {
        RecordingHooks rec;
        UniHash<UniKey2, int> t(8);
        t.Add({5, 5}, 5);
        EXPECT_EQ(t.Deserialize(c.data, c.size), 0) << c.what;
        EXPECT_EQ(t.NodesInUse(), 0) << c.what;
        EXPECT_EQ(rec.logLines.size(), 1u) << c.what;
    }
    decltype(h)::FreeBlock(block);
}

TEST(UniHash, ChecksReportDamage) {
    RecordingHooks rec;
    Small h(4);
    h.Add(1, 1);
    h.Add(5, 2);
    h.Check();
    EXPECT_TRUE(rec.assertions.empty());

    // A node that links to itself: reported, and the walk ends.
    auto* second = h.NodeAt(1);
    second->next = second;
    h.Add(9, 3);
    ASSERT_EQ(rec.assertions.size(), 1u);
    EXPECT_EQ(rec.assertions[0].file, "ClassEngine/unihash");
    EXPECT_EQ(rec.assertions[0].expr, "el!=el->next");
    EXPECT_EQ(rec.assertions[0].line, 526);  // a node on the way to the end
    EXPECT_EQ(*h.Get(9), 3);

    // A freed node still in a chain.
    h.NodeAt(0)->index = ~0;
    h.Check();
    ASSERT_EQ(rec.assertions.size(), 2u);
    EXPECT_EQ(rec.assertions[1].expr, "ts->index>=0");
    EXPECT_EQ(rec.assertions[1].line, 144);
    h.Free();

    Small longChain(1);
    for (int i = 0; i < 512; ++i) longChain.PushFront(1, i);
    rec.assertions.clear();
    longChain.Check();
    ASSERT_EQ(rec.assertions.size(), 1u);
    EXPECT_EQ(rec.assertions[0].expr, "nn>0");
    EXPECT_EQ(rec.assertions[0].line, 147);
}

// Each damage is named in the log by its file, expression and the line the
// table's checks carry.
TEST(UniHash, DamageReportsCarryTheirLines) {
    RecordingHooks rec;
    Small h(1);
    h.Add(1, 1);
    auto* head = h.NodeAt(0);
    head->next = head;  // the chain's head links to itself
    h.Add(2, 2);
    ASSERT_EQ(rec.assertions.size(), 1u);
    EXPECT_EQ(rec.assertions[0].expr, "el!=el->next");
    EXPECT_EQ(rec.assertions[0].line, 524);
    head->next = nullptr;
    h.Free();

    // A node on the free list that claims to be in use.
    h.Add(1, 1);
    h.Add(2, 2);
    auto* freed = h.NodeAt(1);
    ASSERT_TRUE(h.RemoveNth(2, 0));
    freed->index = ~freed->index;
    rec.assertions.clear();
    h.Add(3, 3);
    ASSERT_EQ(rec.assertions.size(), 1u);
    EXPECT_EQ(rec.assertions[0].file, "ClassEngine/unihash");
    EXPECT_EQ(rec.assertions[0].expr, "fv->index>=0");
    EXPECT_EQ(rec.assertions[0].line, 79);
}

TEST(UniHash, KeyKinds) {
    EXPECT_EQ(UniKey2(1, 2).Hash(), 1u + 2u * 123761u);
    EXPECT_EQ(UniKey3(1, 2, 3).Hash(), 1u + 2u * 123761u + 3u * 1971u);
    EXPECT_EQ(UniKey4(1, 2, 3, 4).Hash(), 1u + 2u * 123761u + 3u * 1971u + 4u * 98641u);
    EXPECT_EQ(UniKey2(0xFFFFFFFFu, 0xFFFFFFFFu).Hash(), 0xFFFFFFFFu + 0xFFFFFFFFu * 123761u);

    UniHash<UniKey3, int> three(31);
    three.Add({1, 2, 3}, 1);
    three.Add({1, 2, 4}, 2);
    EXPECT_EQ(*three.Get({1, 2, 4}), 2);
    UniHash<UniKey4, int> four(31);
    four.Add({1, 2, 3, 4}, 1);
    EXPECT_EQ(four.Get({1, 2, 3, 5}), nullptr);

    UniHash<UniTolerantPointKey, int> tol(64);
    tol.Add({3, 1.0f, 2.0f, 3.0f}, 7);
    EXPECT_EQ(*tol.Get({3, 1.0005f, 2.0f, 3.0f}), 7);
    EXPECT_EQ(tol.Get({3, 1.002f, 2.0f, 3.0f}), nullptr);
    EXPECT_EQ(tol.Get({4, 1.0f, 2.0f, 3.0f}), nullptr);

    UniPointKey p{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(p.Hash(), 0x3F800000u + 0x40000000u + 0x40400000u);
    UniFloatPairKey fp{1.0f, 2.0f, {1, 2, 3}};
    EXPECT_EQ(fp.Hash(), 0x3F800000u ^ 0x40000000u);
    UniFloatPairKey fp2 = fp;
    fp2.w[2] = 4;
    EXPECT_FALSE(fp == fp2);

    const int16_t r1[4] = {1, 2, 3, 4}, r2[4] = {1, 2, -3, 0};
    UniRecordPairKey k = UniRecordPairKey::Make(r1, r2);
    EXPECT_EQ(k.a[2], -3);  // the smaller record first
    EXPECT_TRUE(k == UniRecordPairKey::Make(r2, r1));
    uint32_t h1 = (1u | (2u << 16)) + 3u * 1971u + 4u;
    uint32_t h2 = (1u | (2u << 16)) + uint32_t(-3 * 1971) + 0u;
    EXPECT_EQ(k.Hash(), h1 + h2);

    EXPECT_EQ(UniGridKey::Cell(1.0f), 256);     // 255.5 rounds to even
    EXPECT_EQ(UniGridKey::Cell(0.5f), 128);     // 127.5 -> 128
    EXPECT_EQ(UniGridKey::Cell(0.0f), 0);       // -0.5 -> 0
    EXPECT_EQ(UniGridKey::Cell(0.503f), 128);   // 128.768 - 0.5
    UniGridKey g{0.5f, 1.0f, 2};
    EXPECT_EQ(g.Hash(), 128u + 256u * 256u);

    UniHash<UniPointKey, UniNoValue> set(64);
    set.AddIfMissing(p, {});
    set.AddIfMissing(p, {});
    EXPECT_EQ(set.Count(p), 1);
    EXPECT_NE(set.Get(p), nullptr);
}

TEST(UniHash, BucketOrderFollowsTheHashModuloTheCount) {
    // Serialised entries come in bucket order, so their hashes modulo the count
    // must not decrease, for any 32-bit hash.
    for (uint32_t count : {1u, 7u, 3517u, 1212347u, 1470993u}) {
        UniHash<UniKey2, int> h(count);
        uint32_t x = 2463534242u;
        for (int i = 0; i < 2000; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            h.Add({x, x * 2654435761u}, i);
        }
        h.Add({0xFFFFFFFFu, 0xFFFFFFFFu}, -1);
        void* block = nullptr;
        int size = h.Serialize(block);
        const uint32_t* w = static_cast<const uint32_t*>(block);
        uint32_t last = 0;
        for (uint32_t i = 0; i < w[0]; ++i) {
            uint32_t bucket = UniKey2(w[1 + 3 * i], w[2 + 3 * i]).Hash() % count;
            EXPECT_GE(bucket, last) << count;
            last = bucket;
        }
        EXPECT_EQ(size, 4 + 2001 * 12);
        decltype(h)::FreeBlock(block);
    }
}

TEST(UniHash, CompactMovesCrowdedNodesTogether) {
    // 600 keys over 4 buckets, then every second node removed: 300 live nodes
    // spread over three blocks of 128.
    Small h(4);
    for (uint32_t k = 0; k < 600; ++k) h.Add(k % 10, int(k));
    for (uint32_t k = 0; k < 600; k += 2) ASSERT_TRUE(h.Remove(k % 10, int(k)));
    ASSERT_EQ(h.BlockCount(), 5);
    std::vector<int> chainOf3;
    {
        Small::Iterator it;
        h.BeginKey(3, it);
        while (int* v = h.NextValue(it)) chainOf3.push_back(*v);
    }
    h.Compact();
    EXPECT_EQ(h.BlockCount(), 3);  // 300 nodes fill three blocks of 128
    EXPECT_EQ(h.NodesInUse(), 300);
    EXPECT_EQ(h.BucketCount(), 4u);
    std::vector<int> pool = PoolIndices(h);
    ASSERT_EQ(pool.size(), 300u);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(pool[size_t(i)], i);
    std::vector<int> after;
    Small::Iterator it;
    h.BeginKey(3, it);
    while (int* v = h.NextValue(it)) after.push_back(*v);
    EXPECT_EQ(after, chainOf3);
    // The free tail of the last block is handed out lowest slot first.
    EXPECT_EQ(h.AddGetIndex(11, 0), 300);

    // Three nodes per bucket or fewer: nothing moves.
    Small light(4);
    for (uint32_t k = 0; k < 12; ++k) light.Add(k, 0);
    light.Remove(0, 0);
    light.Compact();
    EXPECT_EQ(PoolIndices(light).front(), 1);
}

TEST(UniHash, VoxelKeyKinds) {
    EXPECT_EQ(UniKey3Shifted(1, 2, 3).Hash(), 1u + 2u * 256u + 3u * 1048576u);
    EXPECT_EQ(UniKey3Shifted(uint32_t(-1), 0, 0).Hash(), 0xFFFFFFFFu);
    EXPECT_FALSE(UniKey3Shifted(1, 2, 3) == UniKey3Shifted(1, 2, 4));

    // y and z of the cell key are sign-extended before they are weighed.
    EXPECT_EQ(UniCellKey(5, 2, 3).Hash(), 5u + 2u * 1971u + 3u);
    EXPECT_EQ(UniCellKey(0, -1, -2).Hash(), uint32_t(-1971 - 2));
    EXPECT_FALSE(UniCellKey(0, 1, 0) == UniCellKey(0, 0, 1));

    EXPECT_EQ(UniPackedKey(1, 2, 3, 4).Hash(), 16u + 2u * 16384u + 3u * 16777216u + 4u);
    EXPECT_EQ(UniPackedKey(-1, 0, 0, -1).Hash(), uint32_t(-16 - 1));
    EXPECT_EQ(UniPackedKey().s[3], 0);
    EXPECT_FALSE(UniPackedKey(1, 2, 3, 4) == UniPackedKey(1, 2, 3, 5));

    // Keys that hash alike stay apart in one chain.
    UniHash<UniCellKey, int, 512> cells(1);
    cells.Add(UniCellKey(1971, 0, 0), 1);
    cells.Add(UniCellKey(0, 1, 0), 2);
    EXPECT_EQ(UniCellKey(1971, 0, 0).Hash(), UniCellKey(0, 1, 0).Hash());
    EXPECT_EQ(*cells.Get(UniCellKey(0, 1, 0)), 2);
    EXPECT_EQ(cells.Count(UniCellKey(1971, 0, 0)), 1);
}

TEST(UniHash, QuantizedPointHash) {
    struct Case {
        float x, y, z;
        uint32_t hash;
    } cases[] = {
        {0.25f, 0, 0, 0},
        {0.5f, 0, 0, 0},  // 0.50000000001 is 0.5 in single precision: rounds to even
        {1.0f, 0, 0, 2},
        {1.5f, 0, 0, 2},
        {-0.25f, 0, 0, uint32_t(-1)},
        {0, 1.0f, 0, 4154},
        {0, 0, 1.0f, 2u * 4032791u},
    };
    for (const Case& c : cases) EXPECT_EQ(QuantizedPointHash(c.x, c.y, c.z), c.hash) << c.x << " " << c.y;
    // Beyond the int range the word is INT_MIN, as the processor converts.
    EXPECT_EQ(QuantizedPointHash(3e9f, 0, 0), 0x80000000u);
    EXPECT_EQ(QuantizedPointHash(std::nanf(""), 0, 0), 0x80000000u);
}

TEST(UniHash, MemoryBytesCountsWhatTheTableHolds) {
    using Table = UniHash<UniKey3, uint32_t, 512>;
    Table t(3517);
    EXPECT_EQ(t.MemoryBytes(), 0u);  // no buckets, no blocks yet
    for (uint32_t i = 0; i < 600; ++i) t.Add(UniKey3(i, 0, 0), i);
    ASSERT_EQ(t.BlockCount(), 2);
    ASSERT_EQ(t.FreeCount(), 424);
    const size_t p = sizeof(void*);
    EXPECT_EQ(Table::BlockBytes, 512 * sizeof(Table::Node));
    EXPECT_EQ(t.MemoryBytes(), p * 3517 + p * 424 + 2 * (Table::BlockBytes + p));
    t.Free();
    EXPECT_EQ(t.MemoryBytes(), 0u);
}

// A vector type whose constructor leaves its members unset, as the engine's
// own vectors do: a lookup that inserts must still give it zeros.
struct UnsetVector {
    float x, y, z;
    UnsetVector() {}
};

TEST(UniHash, InsertingLookupZeroesARecordItsConstructorLeavesUnset) {
    for (int round = 0; round < 2; ++round) {
        // Leave non-zero bytes behind where the next table is likely to live.
        auto* dirty = new UniHash<int, UnsetVector>(7);
        std::memset(static_cast<void*>(&dirty->defaultValue), 0x7f, sizeof(UnsetVector));
        delete dirty;

        UniHash<int, UnsetVector> h(7);
        UnsetVector* v = h.Get(3, 0, true);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->x, 0.0f);
        EXPECT_EQ(v->y, 0.0f);
        EXPECT_EQ(v->z, 0.0f);
    }
}

// Emptying a table that handed out nothing since it was last emptied leaves
// it as one clear does: indices from 0 again, every bucket empty, lookups of
// the old keys missing. A node added, or added and removed, between two
// clears is still emptied by the second.
TEST(UniHash, ClearingTwiceLeavesTheStateOfOneClear) {
    // Keys 1, 5 and 9 share bucket 1 of four; 300 nodes fill three blocks.
    auto fill = [](Small& h) {
        for (uint32_t k = 0; k < 300; ++k) h.Add(k, int(k) * 3);
    };
    struct Case {
        const char* what;
        int between;  // 0 nothing, 1 one node added, 2 one node added and removed, 3 two removed from the fill
        int clears;
    } cases[] = {
        {"one clear", 0, 1},           {"two clears", 0, 2},
        {"three clears", 0, 3},        {"a node added between", 1, 2},
        {"added and removed", 2, 2},   {"removed from the fill", 3, 1},
    };
    for (const Case& c : cases) {
        Small h(4);
        fill(h);
        if (c.between == 3) {
            h.RemoveNth(7, 0);
            h.RemoveNth(200, 0);
        }
        h.Clear();
        if (c.between == 1) {
            EXPECT_EQ(h.AddGetIndex(5, 11), 0) << c.what;
        }
        if (c.between == 2) {
            h.Add(9, 1);
            h.RemoveNth(9, 0);
        }
        for (int i = 1; i < c.clears; ++i) h.Clear();
        EXPECT_EQ(h.NodesInUse(), 0) << c.what;
        EXPECT_EQ(h.FreeCount(), 3 * 128) << c.what;
        EXPECT_EQ(h.BlockCount(), 3) << c.what;
        EXPECT_TRUE(PoolIndices(h).empty()) << c.what;
        for (uint32_t k : {0u, 1u, 5u, 9u, 299u}) EXPECT_EQ(h.Get(k), nullptr) << c.what << " key " << k;
        // Filled again: indices 0, 1, 2 ... in the order of the adds, the
        // shared bucket's chain in the order of its keys.
        for (uint32_t k = 0; k < 300; ++k) ASSERT_EQ(h.AddGetIndex(1000 + k, int(k)), int(k)) << c.what;
        EXPECT_EQ(h.BlockCount(), 3) << c.what;
        EXPECT_EQ(*h.Get(1000 + 299), 299) << c.what;
        EXPECT_EQ(KeyIndices(h, 1001), std::vector<int>({1})) << c.what;
        EXPECT_EQ(h.Get(5), nullptr) << c.what;
        // A node freed after the refill comes back first, then the pool grows.
        h.RemoveNth(1000 + 17, 0);
        EXPECT_EQ(h.AddGetIndex(3, 0), 17) << c.what;
        EXPECT_EQ(h.AddGetIndex(4, 0), 300) << c.what;
    }
}

// A table holding a few nodes of the many it once held: a clear after an
// earlier clear still empties every used bucket, and Compact's tail comes
// back in order after a clear.
TEST(UniHash, ClearAfterRefillAndCompact) {
    Small h(1024);
    for (uint32_t k = 0; k < 1000; ++k) h.Add(k * 7919, 1);
    h.Clear();
    for (uint32_t k = 0; k < 3; ++k) h.Add(k * 13, 2);
    h.Clear();
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(h.Get(k * 13), nullptr) << k;
    for (uint32_t k = 0; k < 1000; ++k) ASSERT_EQ(h.Get(k * 7919), nullptr) << k;
    EXPECT_EQ(h.AddGetIndex(77, 0), 0);

    Small c(2);  // crowded: Compact packs 7 nodes of 130 into one block
    for (uint32_t k = 0; k < 130; ++k) c.Add(k, int(k));
    for (uint32_t k = 0; k < 123; ++k) c.RemoveNth(k, 0);
    c.Compact();
    EXPECT_EQ(c.BlockCount(), 1);
    EXPECT_EQ(c.FreeCount(), 121);
    EXPECT_EQ(c.AddGetIndex(500, 0), 7);
    c.Clear();
    c.Clear();
    EXPECT_EQ(c.FreeCount(), 128);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(c.AddGetIndex(uint32_t(900 + i), 0), i);
    EXPECT_EQ(c.AddGetIndex(5, 0), 128);
    EXPECT_EQ(c.BlockCount(), 2);
}
