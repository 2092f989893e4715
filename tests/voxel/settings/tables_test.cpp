// The hash-table kinds of the voxel code on the shared template: the cases
// their owners rely on, with the voxel key kinds, block sizes and bucket
// counts.
#include "voxel/settings/tables.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace voxel {
namespace {

template <class Table, class Key>
std::vector<uint32_t> ValuesOf(const Table& t, const Key& key) {
    std::vector<uint32_t> out;
    typename Table::Iterator it;
    t.BeginKey(key, it);
    for (const uint32_t* v = t.NextValue(it); v; v = t.NextValue(it)) out.push_back(*v);
    return out;
}

TEST(VoxelTables, GetWithInsertAppendsAnotherNodeOfTheKey) {
    CellKeyTable t(kTableBuckets);
    t.defaultValue = 9;
    const UniCellKey key(4, -5, 6);
    t.Add(key, 1);
    uint32_t* second = t.Get(key, 1, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, 9u);
    EXPECT_EQ(t.Count(key), 2);
    EXPECT_EQ(ValuesOf(t, key), (std::vector<uint32_t>{1, 9}));
    EXPECT_EQ(t.Get(UniCellKey(4, -5, 7), 0, false), nullptr);
    EXPECT_EQ(t.Count(UniCellKey(4, -5, 7)), 0);
}

TEST(VoxelTables, RemovingEveryNodeOfAKeyKeepsTheOthersInOrder) {
    CellWordTable t(1);  // one chain for every key
    const UniKey3 a(1, 0, 0), b(2, 0, 0);
    t.Add(b, 1);
    t.Add(a, 10);
    t.Add(b, 2);
    t.Add(a, 11);
    t.Add(a, 12);
    t.Add(b, 3);
    EXPECT_TRUE(t.RemoveNth(a, -1));
    EXPECT_EQ(t.Count(a), 0);
    EXPECT_EQ(ValuesOf(t, b), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(t.RemoveNth(a, -1));
    EXPECT_EQ(t.NodesInUse(), 3);
}

TEST(VoxelTables, KeyModeIterationEndsAfterTheLastNodeOfTheKey) {
    CellWordTable t(1);
    const UniKey3 a(7, 7, 7);
    t.Add(a, 1);
    t.Add(UniKey3(8, 0, 0), 2);
    t.Add(a, 3);
    t.Add(UniKey3(9, 0, 0), 4);
    t.Add(UniKey3(10, 0, 0), 5);
    CellWordTable::Iterator it;
    t.BeginKey(a, it);
    EXPECT_EQ(t.NextIndex(it), 0);
    EXPECT_EQ(t.NextIndex(it), 2);
    EXPECT_EQ(t.NextIndex(it), -1);
    EXPECT_EQ(t.NextIndex(it), -1);
}

TEST(VoxelTables, ClearHandsOutIndexZeroFirst) {
    ChangedCellTable t(kChangedCellBuckets);
    for (uint32_t i = 0; i < 3000; ++i) t.Add(UniKey3(i, 1, 2), i);
    t.Clear();
    EXPECT_EQ(t.BlockCount(), 3);
    EXPECT_EQ(t.GetIndex(UniKey3(5, 5, 5), 0, true), 0);
    EXPECT_EQ(t.GetIndex(UniKey3(6, 5, 5), 0, true), 1);
}

// Reset frees the table from 5120 nodes on: ten blocks of 512, five of 1024.
TEST(VoxelTables, ResetReleasesFromTenBlocksOf512AndFiveOf1024) {
    CellWordTable ten(kTableBuckets);
    for (uint32_t i = 0; i < 10 * 512; ++i) ten.Add(UniKey3(i, 0, 0), i);
    ASSERT_EQ(ten.BlockCount(), 10);
    ten.Reset();
    EXPECT_EQ(ten.BlockCount(), 0);
    EXPECT_FALSE(ten.HasBuckets());
    EXPECT_EQ(ten.BucketCount(), kTableBuckets);

    // Two blocks, three nodes left: only their buckets are emptied, the
    // blocks stay and the next node is index 0.
    CellWordTable two(kTableBuckets);
    for (uint32_t i = 0; i < 600; ++i) two.Add(UniKey3(i, 0, 0), i);
    for (uint32_t i = 3; i < 600; ++i) two.RemoveNth(UniKey3(i, 0, 0), 0);
    ASSERT_EQ(two.NodesInUse(), 3);
    two.Reset();
    EXPECT_EQ(two.BlockCount(), 2);
    EXPECT_TRUE(two.HasBuckets());
    EXPECT_EQ(two.NodesInUse(), 0);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(two.Get(UniKey3(i, 0, 0)), nullptr);
    EXPECT_EQ(two.GetIndex(UniKey3(1, 0, 0), 0, true), 0);

    ChangedCellTable five(kChangedCellBuckets), four(kChangedCellBuckets);
    for (uint32_t i = 0; i < 5 * 1024; ++i) five.Add(UniKey3(i, 0, 0), i);
    for (uint32_t i = 0; i < 4 * 1024; ++i) four.Add(UniKey3(i, 0, 0), i);
    ASSERT_EQ(five.BlockCount(), 5);
    ASSERT_EQ(four.BlockCount(), 4);
    five.Reset();
    four.Reset();
    EXPECT_EQ(five.BlockCount(), 0);
    EXPECT_EQ(four.BlockCount(), 4);
    EXPECT_EQ(four.NodesInUse(), 0);
}

TEST(VoxelTables, RehashAndCrowding) {
    CellWordTable t(kTableBuckets);
    for (uint32_t i = 0; i < 100; ++i) t.Add(UniKey3(i, i, 0), i);
    t.Rehash(0);
    EXPECT_EQ(t.BucketCount(), 57u);
    for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(*t.Get(UniKey3(i, i, 0)), i);

    CellWordTable lazy(kTableBuckets);
    lazy.Rehash(0);  // nothing live, no bucket array: only the count changes
    EXPECT_EQ(lazy.BucketCount(), 7u);
    EXPECT_FALSE(lazy.HasBuckets());

    CellKeyTable1024 crowded(kTableBuckets);
    for (int32_t i = 0; i < 3 * 3517; ++i) crowded.Add(UniCellKey(i, 0, 0), uint32_t(i));
    crowded.GrowIfLoaded();
    EXPECT_EQ(crowded.BucketCount(), kTableBuckets);  // 10551 live: not crowded yet
    crowded.Add(UniCellKey(-1, 0, 0), 0);
    crowded.GrowIfLoaded();
    EXPECT_EQ(crowded.BucketCount(), 10552u / 2 + 7);
    EXPECT_EQ(*crowded.Get(UniCellKey(777, 0, 0)), 777u);
}

// The voxel undo record stores the tool's table as a u32 count and 16-byte
// entries a, b, c, value.
TEST(VoxelTables, UndoRecordFormOfTheThreeKeyTable) {
    CellWordTable empty(kTableBuckets);
    void* block = nullptr;
    ASSERT_EQ(empty.Serialize(block), 4);
    uint32_t count = 99;
    std::memcpy(&count, block, 4);
    EXPECT_EQ(count, 0u);
    CellWordTable back(kTableBuckets);
    back.Add(UniKey3(1, 1, 1), 1);
    EXPECT_EQ(back.Deserialize(block, 4), 4);
    EXPECT_EQ(back.NodesInUse(), 0);
    CellWordTable::FreeBlock(block);

    CellWordTable t(kTableBuckets);
    t.Add(UniKey3(uint32_t(-3), 4, 5), 0xAABBCCDDu);
    t.Add(UniKey3(uint32_t(-3), 4, 5), 7);
    ASSERT_EQ(t.Serialize(block), 4 + 2 * 16);
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    int32_t first[4];
    std::memcpy(first, bytes + 4, 16);
    EXPECT_EQ(first[0], -3);
    EXPECT_EQ(first[2], 5);
    EXPECT_EQ(uint32_t(first[3]), 0xAABBCCDDu);
    EXPECT_EQ(back.Deserialize(block, 4 + 2 * 16), 36);
    EXPECT_EQ(ValuesOf(back, UniKey3(uint32_t(-3), 4, 5)), (std::vector<uint32_t>{0xAABBCCDDu, 7}));
    CellWordTable::FreeBlock(block);
}

// Set of the packed-key table of four floats: an equal value rewrites its
// node, any other (and NaN, never equal) appends one.
TEST(VoxelTables, PackedPointSetKeepsOneNodePerEqualValue) {
    PackedPointTable t(kTableBuckets);
    const UniPackedKey key(1, -2, 3, 0);
    comms::cVec4* a = t.AddUnique(key, comms::cVec4(1, 2, 3, 4));
    EXPECT_EQ(t.AddUnique(key, comms::cVec4(1, 2, 3, 4)), a);
    EXPECT_NE(t.AddUnique(key, comms::cVec4(1, 2, 3, 5)), a);
    const comms::cVec4 nan(std::nanf(""), 0, 0, 0);
    t.AddUnique(key, nan);
    t.AddUnique(key, nan);
    EXPECT_EQ(t.Count(key), 4);
    EXPECT_EQ(t.Count(UniPackedKey(1, -2, 3, 1)), 0);
}

TEST(VoxelTables, CellMaskBitsAlongX) {
    CellMask mask;
    EXPECT_EQ(mask.words.BucketCount(), kCellMaskBuckets);
    EXPECT_FALSE(mask.words.HasBuckets());
    EXPECT_FALSE(mask.Test(0, 0, 0));
    mask.Set(-1, 2, 3, true);  // word -1, bit 31
    mask.Set(31, 2, 3, true);  // word 0, bit 31
    mask.Set(32, 2, 3, true);  // word 1, bit 0
    EXPECT_TRUE(mask.Test(-1, 2, 3));
    EXPECT_TRUE(mask.Test(31, 2, 3));
    EXPECT_FALSE(mask.Test(-33, 2, 3));
    EXPECT_FALSE(mask.Test(0, 2, 3));
    EXPECT_FALSE(mask.Test(31, 2, 4));
    EXPECT_EQ(mask.words.NodesInUse(), 3);
    EXPECT_EQ(*mask.words.Get(UniKey3Shifted(uint32_t(-1), 2, 3)), 0x80000000u);
    mask.Set(31, 2, 3, false);
    EXPECT_FALSE(mask.Test(31, 2, 3));
    mask.Set(5, 9, 9, false);  // clearing makes the word all the same
    EXPECT_EQ(mask.words.NodesInUse(), 4);
    mask.Free();
    EXPECT_FALSE(mask.Test(-1, 2, 3));
    EXPECT_EQ(mask.words.BucketCount(), kCellMaskBuckets);
}

}  // namespace
}  // namespace voxel
