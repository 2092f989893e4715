/*
 * Pins the growth, clamping and aliasing rules of several array kinds: plain, one-pointer,
 * inline-buffered, paged and fixed-size. Most growing kinds follow one pattern, needed count plus
 * half the old capacity plus a constant, but differ in the constant, in how the first block is
 * sized and in whether emptying frees it. Many cases pass an element of the array to its own
 * append, since growth can replace the block that the argument refers to. The stream tests feed
 * counts that do not match the data and expect an empty array afterwards.
 */
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/dynarray.h"
#include "tests/ClassEngine/byte_stream.h"
#include "tests/support/recording_hooks.h"

using testing_support::ByteStream;
using testing_support::RecordingHooks;

namespace {

std::vector<int> Elements(const DynArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// Element i holds i * 10, so a value shows which index it came from. Adding one at a time also
// gives the capacities the tests count on: 16 for 15 elements, 39 for 16.
DynArray<int> Filled(int n) {
    DynArray<int> a;
    for (int i = 0; i < n; ++i) a.Add(i * 10);
    return a;
}

}  // namespace

TEST(DynArray, GrowthTable) {
    DynArray<int> a;
    EXPECT_EQ(a.MaxValues, 0);
    EXPECT_EQ(a.Values, nullptr);
    EXPECT_EQ(a.Add(7), 0);
    // The rule is n + capacity / 2 + 15, applied once the needed count n reaches the capacity. The
    // first Add gives 1 + 0 + 15 = 16, and the 16th gives 16 + 8 + 15 = 39.
    EXPECT_EQ(a.MaxValues, 16);
    for (int i = 1; i < 15; ++i) a.Add(i);
    EXPECT_EQ(a.MaxValues, 16);
    a.Add(15);  // the 16th element: needed count reaches the capacity
    EXPECT_EQ(a.NValues, 16);
    EXPECT_EQ(a.MaxValues, 39);

    DynArray<int> b;
    b.Reserve(16);
    EXPECT_EQ(b.MaxValues, 31);
    b.Reserve(31);  // equal to the capacity still grows
    EXPECT_EQ(b.MaxValues, 31 + 15 + 15);
    b.Reserve(10);
    EXPECT_EQ(b.MaxValues, 61);
}

TEST(DynArray, AddCopiesAndReserveExact) {
    DynArray<int> a;
    // The return value is the index of the last element, so adding nothing to an empty array gives
    // -1. The reservation still runs and allocates 0 + 0 + 15 = 15 slots.
    EXPECT_EQ(a.AddCopies(5, 0), -1);
    EXPECT_EQ(a.MaxValues, 15);
    EXPECT_NE(a.Values, nullptr);
    EXPECT_EQ(a.AddCopies(5, 3), 2);
    EXPECT_EQ(Elements(a), (std::vector<int>{5, 5, 5}));

    a.ReserveExact(100);
    EXPECT_EQ(a.MaxValues, 100);
    a.ReserveExact(50);
    EXPECT_EQ(a.MaxValues, 100);
    EXPECT_EQ(Elements(a), (std::vector<int>{5, 5, 5}));
}

TEST(DynArray, SelfAppendWhenFull) {
    DynArray<int> a = Filled(15);  // next Add grows
    ASSERT_EQ(a.MaxValues, 16);
    // This Add needs 16 slots and so replaces the block while its argument still refers to the old
    // one. The value must be copied out, or the old block kept, until the new element is written.
    a.Add(a[0]);
    a.Add(a[3]);
    EXPECT_EQ(a[15], 0);
    EXPECT_EQ(a[16], 30);

    DynArray<int> b = Filled(16);
    ASSERT_EQ(b.MaxValues, 39);
    // Fills up to 38 elements, one short of growth, so that the five copies (43 needed, 39
    // available) force a new block.
    for (int i = 16; i < 38; ++i) b.Add(1);
    b.AddCopies(b[2], 5);  // grows while copying from the old block
    for (int i = 38; i < 43; ++i) EXPECT_EQ(b[i], 20);
    // The argument refers to the last element, which the insertion itself moves up by one.
    b.Insert(0, b[b.NValues - 1]);
    EXPECT_EQ(b[0], 20);
    EXPECT_EQ(b[1], 0);
}

TEST(DynArray, Insert) {
    DynArray<int> a = Filled(3);
    // An index equal to the count is valid and appends; one beyond it is refused and leaves the
    // array as it was.
    EXPECT_TRUE(a.Insert(3, 99));
    EXPECT_TRUE(a.Insert(1, 5));
    EXPECT_EQ(Elements(a), (std::vector<int>{0, 5, 10, 20, 99}));
    EXPECT_FALSE(a.Insert(-1, 1));
    EXPECT_FALSE(a.Insert(a.NValues + 1, 1));
    EXPECT_EQ(a.NValues, 5);
}

TEST(DynArray, RemoveRangeClamps) {
    struct Case {
        int start, n;
        std::vector<int> left;
    } cases[] = {
        {-2, 5, {30, 40}},
        {3, 100, {0, 10, 20}},
        {5, 1, {0, 10, 20, 30, 40}},
        {1, 2, {0, 30, 40}},
        {0, 0, {0, 10, 20, 30, 40}},
        {-6, 5, {0, 10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        DynArray<int> a = Filled(5);
        int cap = a.MaxValues;
        a.RemoveRange(c.start, c.n);
        EXPECT_EQ(Elements(a), c.left) << c.start << "," << c.n;
        EXPECT_EQ(a.MaxValues, cap);
    }
}

TEST(DynArray, PopLastIndexOf) {
    DynArray<int> a;
    a.Add(4);
    a.Add(8);
    a.Add(4);
    EXPECT_EQ(a.IndexOf(4), 0);
    EXPECT_EQ(a.IndexOf(8), 1);
    EXPECT_EQ(a.IndexOf(5), -1);
    EXPECT_EQ(*a.Last(), 4);
    EXPECT_EQ(a.Pop(), 4);
    EXPECT_EQ(a.Pop(), 8);
    EXPECT_EQ(a.NValues, 1);
}

TEST(DynArray, EmptyLastAndPopReportAndStayInside) {
    RecordingHooks rec;
    DynArray<int> a;
    EXPECT_EQ(a.Last(), nullptr);
    EXPECT_EQ(a.Pop(), 0);
    a.Add(3);
    a.Pop();
    // The count must stay at 0 here; if it dropped to -1, the next Add would write before the
    // block. Together with Last and the first Pop, this makes three reports.
    EXPECT_EQ(a.Pop(), 0);
    EXPECT_EQ(a.NValues, 0);
    ASSERT_EQ(rec.assertions.size(), 3u);
    for (const auto& r : rec.assertions) {
        EXPECT_EQ(r.file, "ClassEngine/dynarray");
        EXPECT_EQ(r.expr, "NValues!=0");
    }
    EXPECT_EQ(rec.assertions[0].line, 219);  // the line the log names Last's check by
}

TEST(DynArray, PointerListsArePointerSized) {
    int x = 1, y = 2;
    DynArray<int*> a;
    a.Add(&x);
    a.Add(&y);
    EXPECT_EQ(a[1], &y);
    // The search compares addresses, not the integers they point to.
    EXPECT_EQ(a.IndexOf(&y), 1);
    static_assert(sizeof(a.Values[0]) == sizeof(void*));
}

TEST(DynArray, ReadRaw) {
    struct Pair {
        int32_t a, b;
    };
    ByteStream s;
    // Six 4-byte values make three 8-byte pairs, so the last pair holds 5 and 6.
    for (int i = 0; i < 6; ++i) s.WriteDWORD(i + 1);

    DynArray<Pair> a;
    ASSERT_TRUE(a.ReadRaw(s, 3));
    ASSERT_EQ(a.NValues, 3);
    EXPECT_EQ(a[2].a, 5);
    EXPECT_EQ(a[2].b, 6);

    s.readPos = 0;
    // Reading zero elements succeeds and leaves an empty array with a block of 0 + 0 + 15 slots.
    ASSERT_TRUE(a.ReadRaw(s, 0));
    EXPECT_EQ(a.NValues, 0);
    EXPECT_EQ(a.MaxValues, 15);
}

// The plain array's ReadRaw and the one-pointer array's ReadFrom take their
// counts from files: a count the stream cannot hold is refused.
TEST(Arrays, ReadsRefuseBadCounts) {
    struct Case {
        const char* what;
        int n;
        int claimedSize;
        const char* logged;
    } cases[] = {
        {"negative", -1, -1, "refused"},
        {"more than the stream holds", 4, -1, "refused"},
        {"huge", 0x7fffffff, -1, "refused"},
        {"short read", 4, 32, "short read"},
    };
    for (const auto& c : cases) {
        RecordingHooks rec;
        ByteStream s;
        for (int i = 0; i < 6; ++i) s.WriteDWORD(i);
        s.claimedSize = c.claimedSize;
        DynArray<int64_t> a;
        // An element present beforehand shows that a failed read also drops the old contents and
        // their block.
        a.Add(1);
        EXPECT_FALSE(a.ReadRaw(s, c.n)) << c.what;
        EXPECT_EQ(a.NValues, 0) << c.what;
        EXPECT_EQ(a.Values, nullptr) << c.what;
        EXPECT_TRUE(rec.Logged(c.logged)) << c.what;

        // A second recorder keeps the plain array's message from satisfying the check on the
        // one-pointer array.
        RecordingHooks again;
        s.readPos = 0;
        PtrDynArray<int64_t> p;
        p.Add(1);
        EXPECT_FALSE(p.ReadFrom(s, c.n)) << c.what;
        EXPECT_EQ(p.Count(), 0) << c.what;
        EXPECT_EQ(p.Data(), nullptr) << c.what;
        EXPECT_TRUE(again.Logged(c.logged)) << c.what;
    }
}

TEST(PtrDynArray, GrowthAndSelfAppend) {
    struct Rec {
        int v[7];
    };
    static_assert(sizeof(Rec) == 28);
    PtrDynArray<Rec> a;
    EXPECT_EQ(a.Grow(0), nullptr);
    EXPECT_EQ(a.Count(), 0);
    Rec r{{1, 2, 3, 4, 5, 6, 7}};
    EXPECT_EQ(a.AddValues(r, 2), 1);
    // A first block is sized exactly, with no headroom; the extra 15 comes only with later growth.
    EXPECT_EQ(a.Capacity(), 2);
    r.v[0] = 9;
    EXPECT_EQ(a.AddValues(a[0], 3), 4);  // grows; source is in the old block
    EXPECT_EQ(a.Capacity(), 5 + 1 + 15);
    // The array holds copies, so changing r above left element 0 at 1, and that is the value
    // appended from it.
    EXPECT_EQ(a[4].v[0], 1);
    EXPECT_EQ(a[4].v[6], 7);
}

// A copy holds the source's elements in the target's block when it is large
// enough, else in a block reserved for the count; copying an empty list frees
// the target.
TEST(PtrDynArray, CopyTo) {
    PtrDynArray<int> a, b, fresh;
    a.AddValues(7, 3);
    b.AddValues(1, 40);
    const int* kept = b.Data();
    a.CopyTo(b);
    ASSERT_EQ(b.Count(), 3);
    EXPECT_EQ(b.Capacity(), 40);
    EXPECT_EQ(b.Data(), kept);
    EXPECT_EQ(b[2], 7);
    a.CopyTo(fresh);
    EXPECT_EQ(fresh.Count(), 3);
    EXPECT_EQ(fresh.Capacity(), 3);
    EXPECT_NE(fresh.Data(), a.Data());
    PtrDynArray<int> empty;
    empty.CopyTo(b);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.Data(), nullptr);
}

TEST(PtrDynArray, TruncateAndRemoveAt) {
    PtrDynArray<int> a;
    a.Truncate(3);  // no block: nothing happens
    a.RemoveAt(0);
    EXPECT_EQ(a.Count(), 0);
    for (int i = 0; i < 5; ++i) a.AddValues(i, 1);
    a.RemoveAt(1);
    a.RemoveAt(9);
    a.RemoveAt(-1);
    ASSERT_EQ(a.Count(), 4);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[3], 4);
    const int capacity = a.Capacity();
    a.Truncate(6);  // longer than the list: unchanged
    EXPECT_EQ(a.Count(), 4);
    a.Truncate(2);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Capacity(), capacity);
    // A negative length counts as zero. Truncating to nothing keeps the block, whereas assigning
    // zero values below frees it.
    a.Truncate(-4);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_NE(a.Data(), nullptr);

    const int values[3] = {5, 6, 7};
    a.Assign(values, 3);
    ASSERT_EQ(a.Count(), 3);
    // The block had grown to 17 slots by the second append (2 + 0 + 15). Assign replaces it with
    // one of exactly 3, while CopyTo keeps a block that is large enough.
    EXPECT_EQ(a.Capacity(), 3);
    EXPECT_EQ(a[2], 7);
    a.Assign(values, 0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(SmallArray, GrowthTable) {
    SmallArray64 a;
    for (int i = 0; i < 63; ++i) a.Add(i);
    EXPECT_TRUE(a.IsInline());
    EXPECT_EQ(a.Capacity(), 64);
    // The 64th entry makes the count reach the inline capacity, giving 64 + 32 + 64 = 160 on the
    // heap. The argument lies in the inline buffer being left.
    a.Add(a[10]);  // the 64th entry moves to the heap
    EXPECT_FALSE(a.IsInline());
    EXPECT_EQ(a.Capacity(), 160);
    EXPECT_EQ(a[63], 10);
    EXPECT_EQ(a[0], 0);
    a.Reset();
    EXPECT_TRUE(a.IsInline());
    EXPECT_EQ(a.Capacity(), 64);
    EXPECT_EQ(a.Count(), 0);

    SmallArray16 b;
    for (int i = 0; i < 16; ++i) b.Add(i);
    EXPECT_EQ(b.Capacity(), 40);
    // The range covers -1 to 1, so two entries go and the old index 2 comes first.
    b.RemoveRange(-1, 3);
    EXPECT_EQ(b.Count(), 14);
    EXPECT_EQ(b[0], 2);
}

TEST(SmallArray, HoldsPointers) {
    // An entry must be as wide as a pointer, or the address stored below would be cut short and
    // could not be cast back.
    static_assert(sizeof(SmallArray16::Entry) == sizeof(void*));
    SmallArray16 a;
    int x = 0;
    a.Add(&x);
    EXPECT_EQ(reinterpret_cast<int*>(a[0]), &x);
}

TEST(DynArray, FirstAppendToARecordArrayGivesSixteen) {
    struct Record28 {
        int32_t w[7];
    };
    static_assert(sizeof(Record28) == 28);
    DynArray<Record28> a;
    a.Add(Record28{{1, 2, 3, 4, 5, 6, 7}});
    EXPECT_EQ(a.MaxValues, 16);
    for (int i = 1; i < 16; ++i) a.Add(a[0]);
    // Capacity counts elements, not bytes, so 28-byte records grow just like ints.
    EXPECT_EQ(a.MaxValues, 16 + 8 + 15);  // n + cap/2 + 15
    EXPECT_EQ(a[15].w[6], 7);
}

TEST(InlineArray, RecordsGrowByTheirInlineCountAndFreeBackToIt) {
    struct Record12 {
        int32_t a, b, c;
    };
    InlineArray<Record12, 32> a;
    EXPECT_TRUE(a.IsInline());
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 32);
    for (int i = 0; i < 32; ++i) a.Add(Record12{i, 2 * i, 3 * i});
    EXPECT_FALSE(a.IsInline());
    // The inline count takes the place of the constant 15: the 32nd record brings 32 + 16 + 32 =
    // 80 slots. Reserve(100) then gives 100 + 40 + 32 = 172.
    EXPECT_EQ(a.Capacity(), 32 + 16 + 32);
    a.Add(a[31]);  // from the heap block that grows
    a.Reserve(100);
    EXPECT_EQ(a.Capacity(), 100 + 40 + 32);
    EXPECT_EQ(a[32].c, 93);
    EXPECT_EQ(a[0].b, 0);
    a.Free();
    EXPECT_TRUE(a.IsInline());
    EXPECT_EQ(a.Capacity(), 32);
    EXPECT_EQ(a.Count(), 0);

    InlineArray<int32_t, 16> small;
    EXPECT_EQ(small.Capacity(), 16);
    InlineArray<int64_t, 16> pairs;
    pairs.Reserve(16);
    EXPECT_EQ(pairs.Capacity(), 16 + 8 + 16);
}

TEST(PagedArray, StableAddresses) {
    struct V3 {
        float x, y, z;
    };
    PagedArray<V3> a;
    a.Add(V3{1, 2, 3});
    EXPECT_EQ(a.PageSlots(), 512);
    EXPECT_EQ(a.Capacity(), 1024);
    V3* first = a.At(0);
    // 600 pages of 1024 elements exceed the 512 slots of the first page table. The table grows to
    // 1024 slots, but the pages stay in place, so the pointer taken above remains valid.
    for (int i = 1; i < 600 * 1024; ++i) a.Add(V3{float(i), 0, 0});
    EXPECT_EQ(a.At(0), first);
    EXPECT_EQ(a.PageSlots(), 1024);
    EXPECT_EQ(a.At(1024)->x, 1024.0f);
    EXPECT_EQ(a[1].x, 1.0f);
    EXPECT_EQ(first->z, 3.0f);
    a.Add(a[5]);
    EXPECT_EQ(a[a.Count() - 1].x, 5.0f);
    a.Free();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.PageSlots(), 0);
}

TEST(DynArray, AddManyFromItself) {
    DynArray<int> a = Filled(15);  // capacity 16: the append grows
    // The source is the array's own tail, in the block that this call outgrows: 17 elements are
    // needed and 16 slots exist.
    a.AddMany(a.Values + 13, 2);
    ASSERT_EQ(a.NValues, 17);
    EXPECT_EQ(a.MaxValues, 17 + 8 + 15);
    EXPECT_EQ(a[15], 130);
    EXPECT_EQ(a[16], 140);
    a.AddMany(nullptr, 0);
    EXPECT_EQ(a.NValues, 17);
}

// The clamping rule of RemoveRange, shared by the plain, one-pointer and
// small-buffer arrays, on ten elements 0 .. 9.
TEST(Arrays, RemoveRangeClampsInEveryKind) {
    struct Case {
        int start, n;
        std::vector<int> left;
    } cases[] = {
        {-2, 5, {3, 4, 5, 6, 7, 8, 9}},
        {8, 5, {0, 1, 2, 3, 4, 5, 6, 7}},
        {10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {-12, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {4, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        PtrDynArray<int> p;
        // With only 4 inline slots, the ten elements are on the heap when the range is removed.
        InlineArray<int, 4> s;
        for (int i = 0; i < 10; ++i) {
            p.Add(i);
            s.Add(i);
        }
        p.RemoveRange(c.start, c.n);
        s.RemoveRange(c.start, c.n);
        EXPECT_EQ(std::vector<int>(p.Data(), p.Data() + p.Count()), c.left) << c.start << "," << c.n;
        EXPECT_EQ(std::vector<int>(s.Data(), s.Data() + s.Count()), c.left) << c.start << "," << c.n;
    }
    PtrDynArray<int> none;
    none.RemoveRange(0, 3);
    EXPECT_EQ(none.Count(), 0);
}

TEST(PtrDynArray, AppendingOperations) {
    PtrDynArray<int16_t> a;
    a.Reserve(0);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Add(5), 0);  // a first block holds exactly one
    EXPECT_EQ(a.Capacity(), 1);
    EXPECT_EQ(a.Add(6), 1);
    EXPECT_EQ(a.Capacity(), 2 + 0 + 15);
    EXPECT_EQ(a.AddValues(7, 3), 4);  // 2 + 3 copies in a block of 17
    EXPECT_EQ(a.Capacity(), 17);
    EXPECT_EQ(a[2], 7);
    EXPECT_EQ(a[4], 7);
    // This fits in the 17 slots, but the next call needs 20 and grows to 20 + 8 + 15 = 43 while
    // reading its own old block. Index 15 repeats index 5, itself a copy of index 0, hence the
    // value 5.
    a.AddMany(a.Data(), 5);
    a.AddMany(a.Data(), 10);  // from itself, growing
    ASSERT_EQ(a.Count(), 20);
    EXPECT_EQ(a.Capacity(), 20 + 8 + 15);
    EXPECT_EQ(a[15], 5);
    EXPECT_EQ(a[19], 7);
    a.Reserve(42);
    EXPECT_EQ(a.Capacity(), 43);
    a.Reserve(50);
    EXPECT_EQ(a.Capacity(), 50 + 21 + 15);

    PtrDynArray<int> fresh;
    fresh.Reserve(9);
    EXPECT_EQ(fresh.Capacity(), 9);
    EXPECT_EQ(fresh.Count(), 0);
}

TEST(PtrDynArray, ReadFrom) {
    struct Rec12 {
        int32_t a, b, c;
    };
    ByteStream s;
    for (int i = 0; i < 6; ++i) s.WriteDWORD(i + 1);
    PtrDynArray<Rec12> a;
    ASSERT_TRUE(a.ReadFrom(s, 2));
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[1].c, 6);
    s.readPos = 0;
    EXPECT_TRUE(a.ReadFrom(s, 0));
    // For this kind, reading zero elements leaves no block at all, unlike the plain array's 15
    // slots.
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(InlineArray, AddCopiesAndReset) {
    InlineArray<int32_t, 32> a;
    EXPECT_EQ(a.AddCopies(4, 0), -1);
    EXPECT_EQ(a.AddCopies(4, 31), 30);
    EXPECT_TRUE(a.IsInline());
    // 31 + 2 = 33 passes the 32 inline slots, so the block becomes 33 + 16 + 32 = 81. The copied
    // value comes from the inline buffer.
    EXPECT_EQ(a.AddCopies(a[0], 2), 32);  // reaches the capacity: to the heap
    EXPECT_FALSE(a.IsInline());
    EXPECT_EQ(a.Capacity(), 33 + 16 + 32);
    EXPECT_EQ(a[32], 4);
    a.Reset();
    EXPECT_TRUE(a.IsInline());
    EXPECT_EQ(a.Capacity(), 32);
    EXPECT_EQ(a.Count(), 0);
}

TEST(PagedArray, FillingAtAndPageSizes) {
    PagedArray<int32_t> a;
    // Asking for index 5 of an empty array extends it to six elements, each set to 7, and returns
    // the address of the last.
    int32_t* sixth = a.At(5, 7);
    EXPECT_EQ(a.Count(), 6);
    EXPECT_EQ(sixth, a.At(5));
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(*sixth, 7);
    *a.At(2, 9) = 3;  // inside the array: no fill
    EXPECT_EQ(a.Count(), 6);
    EXPECT_EQ(a[2], 3);
    EXPECT_EQ(a.AddCopies(1, 0), 5);
    EXPECT_EQ(a.AddCopies(1, 3), 8);

    // The page table: at least 512 more entries, or n / P + 2 for a larger jump.
    PagedArray<int32_t> b;
    b.Reserve(0);
    EXPECT_EQ(b.PageSlots(), 512);
    EXPECT_EQ(b.Capacity(), 1024);
    PagedArray<int32_t> c;
    // Index 600 * 1024 falls on page 600, so 601 pages are needed. The table gets 600 + 2 = 602
    // slots, as that exceeds the minimum step of 512.
    c.Reserve(600 * 1024);
    EXPECT_EQ(c.PageSlots(), 602);
    EXPECT_EQ(c.Capacity(), 601 * 1024);

    PagedArray<int32_t, 16384> big;
    big.Add(1);
    EXPECT_EQ(big.Capacity(), 16384);
    int32_t* first = big.At(0);
    big.AddCopies(2, 16384);
    EXPECT_EQ(big.Capacity(), 2 * 16384);
    EXPECT_EQ(big.At(0), first);
    EXPECT_EQ(big[16384], 2);
}

TEST(BoundedIntList, TwentyEntriesTheLastOverwritten) {
    BoundedIntList l;
    EXPECT_EQ(l.count, 0);
    // Values 10 to 190 fill slots 0 to 18. From the 20th on, each Add writes slot 19, so 200 is
    // replaced in turn until 250 remains.
    for (int i = 1; i <= 25; ++i) l.Add(i * 10);
    EXPECT_EQ(l.count, 20);
    EXPECT_EQ(l.values[18], 190);
    EXPECT_EQ(l.values[19], 250);
    EXPECT_EQ(l.IndexOf(250), 19);
    EXPECT_EQ(l.IndexOf(200), -1);  // overwritten
    EXPECT_FALSE(l.AddUnique(30));
    BoundedIntList m;
    EXPECT_TRUE(m.AddUnique(5));
    EXPECT_FALSE(m.AddUnique(5));
    EXPECT_EQ(m.count, 1);
}

TEST(SmallValueFunctions, TriplesAndRecords) {
    const int32_t a[3] = {INT32_MAX, -4, 7};
    const int32_t b[3] = {1, 6, -7};
    int32_t out[3];
    // INT32_MAX + 1 has to wrap, which plain signed addition does not guarantee in C++.
    Int3Add(a, b, out);
    EXPECT_EQ(out[0], INT32_MIN);  // wraps
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 0);
    // The output array is also the first operand, so each element must be read before it is
    // written. Subtracting 1 from INT32_MIN wraps back to INT32_MAX and restores a.
    Int3Sub(out, b, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + 3), std::vector<int32_t>(a, a + 3));
    // Sixteen bytes are four of these values; the fifth shows that nothing beyond them is cleared.
    uint32_t record[5] = {1, 2, 3, 4, 5};
    RecordClear16(record);
    EXPECT_EQ(std::vector<uint32_t>(record, record + 5), (std::vector<uint32_t>{0, 0, 0, 0, 5}));
}
