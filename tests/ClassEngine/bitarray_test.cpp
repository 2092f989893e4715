/*
 * Exercises BitArray, which packs 32 bits into each word of items and counts words, not bits.
 * Writes grow the array, even when they clear a bit, while reads beyond the end answer false.
 * ByteStream stands in for the file in the save and load cases, and RecordingHooks counts the log
 * lines of refused loads.
 */
#include <gtest/gtest.h>

#include "ClassEngine/bitarray.h"
#include "tests/ClassEngine/byte_stream.h"
#include "tests/support/recording_hooks.h"

using testing_support::ByteStream;
using testing_support::RecordingHooks;

TEST(BitArray, SetAndTest) {
    BitArray a;
    EXPECT_FALSE(a.Test(-1));
    a.Set(-1, true);
    EXPECT_TRUE(a.IsEmpty());

    // Bit 40 falls in word 40 / 32 = 1 at position 40 % 32 = 8, so one call makes two words, and
    // the skipped word 0 must come out zeroed.
    a.Set(40, true);
    ASSERT_EQ(a.count, 2);
    EXPECT_EQ(a.items[0], 0u);
    EXPECT_EQ(a.items[1], 1u << 8);
    EXPECT_TRUE(a.Test(40));
    EXPECT_FALSE(a.Test(39));
    EXPECT_FALSE(a.Test(64));
    EXPECT_EQ(a.count, 2);  // testing beyond the end does not grow
    a.Set(40, false);
    EXPECT_FALSE(BitArrayTest(a, 40));
    // Empty means having no words: both words are zero by now, yet the array still has them.
    EXPECT_FALSE(BitArrayIsEmpty(a));

    BitArray b;
    BitArraySet(b, 100, false);  // clearing beyond the end grows too
    EXPECT_EQ(b.count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.items[i], 0u);
    b.Set(31, true);
    b.Set(0, true);
    EXPECT_EQ(b.items[0], 0x80000001u);

    // Reset drops the words but keeps their storage for reuse; Free gives up the storage as well.
    int cap = b.capacity;
    b.Reset();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.capacity, cap);
    b.Free();
    EXPECT_EQ(b.capacity, 0);
}

TEST(BitArray, SaveLoadRoundTrip) {
    BitArray empty;
    ByteStream s0;
    empty.Save(s0);
    EXPECT_EQ(s0.bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
    BitArray loaded;
    // A bit set beforehand shows that loading a zero count replaces the old content.
    loaded.Set(3, true);
    ASSERT_TRUE(loaded.Load(s0));
    EXPECT_TRUE(loaded.IsEmpty());

    BitArray a;
    a.Set(0, true);
    a.Set(33, true);
    a.Set(95, false);  // trailing zero word is kept
    ByteStream s;
    a.Save(s);
    // A 4-byte count and three 4-byte words make 16 bytes; bit 33 is bit 1 of word 1, hence the 2
    // at byte 8.
    ASSERT_EQ(s.bytes.size(), 16u);
    EXPECT_EQ(s.bytes[0], 3);
    EXPECT_EQ(s.bytes[4], 1);
    EXPECT_EQ(s.bytes[8], 2);
    BitArray b;
    ASSERT_TRUE(b.Load(s));
    ASSERT_EQ(b.count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.items[i], a.items[i]);
}

TEST(BitArray, LoadRefusesBadCounts) {
    struct Case {
        const char* what;
        int n;
        int words;
        int claimedSize;
    } cases[] = {
        {"negative", -2, 2, -1},
        {"more than the stream holds", 3, 2, -1},
        {"huge", 0x40000001, 2, -1},
        {"short read", 3, 2, 16},
        {"no count", 0, -1, -1},
    };
    // The huge count times 4 wraps to 4 in 32 bits, which would seem to fit the stream. The short
    // read claims 4 + 3 * 4 = 16 bytes, so its count looks right and only the reading itself can
    // fail.
    for (const auto& c : cases) {
        RecordingHooks rec;
        ByteStream s;
        if (c.words >= 0) {
            s.WriteDWORD(c.n);
            for (int i = 0; i < c.words; ++i) s.WriteDWORD(-1);
        }
        s.claimedSize = c.claimedSize;
        BitArray a;
        a.Set(70, true);
        EXPECT_FALSE(a.Load(s)) << c.what;
        EXPECT_TRUE(a.IsEmpty()) << c.what;
        EXPECT_FALSE(a.Test(70)) << c.what;
        EXPECT_EQ(rec.logLines.size(), 1u) << c.what;
    }
}
