#include "comms/core/list.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using comms::cList;

// Heap-backed text, so that reading a released element is caught by the
// sanitizer build.
std::string Long(char c) { return std::string(64, c); }

// Counts live instances to check that every slot is constructed once and
// destroyed once.
struct Counted {
    static int live;
    int value = 0;
    Counted() { ++live; }
    Counted(const Counted& o) : value(o.value) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(CListGrowth, FirstAppendGives33ThenThe34thGives82) {
    cList<int> list;
    EXPECT_EQ(list.AddValues(7, 1), 0);
    EXPECT_EQ(list.capacity, 33);
    for (int i = 1; i < 33; ++i) list.Add(i);
    EXPECT_EQ(list.capacity, 33);
    EXPECT_EQ(list.Add(33), 33);
    EXPECT_EQ(list.capacity, 34 + 16 + 32);
    EXPECT_EQ(list[0], 7);
    for (int i = 1; i < 34; ++i) ASSERT_EQ(list[i], i);
}

TEST(CListGrowth, AddValuesOfZeroReturnsLastIndexAndDoesNotGrow) {
    cList<int> empty;
    EXPECT_EQ(empty.AddValues(1, 0), -1);
    EXPECT_EQ(empty.capacity, 0);
    EXPECT_EQ(empty.items, nullptr);

    cList<int> list;
    list.AddValues(5, 3);
    int* storage = list.items;
    EXPECT_EQ(list.AddValues(9, 0), 2);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.items, storage);
}

TEST(CListGrowth, SlotsAreConstructedOnceAndDestroyedOnFree) {
    Counted::live = 0;
    {
        cList<Counted> list;
        Counted c;
        c.value = 4;
        list.AddValues(c, 40);  // 40 + 0 + 32 slots
        EXPECT_EQ(list.capacity, 72);
        EXPECT_EQ(Counted::live, 72 + 1);
        list.Reset();
        EXPECT_EQ(Counted::live, 72 + 1);  // unused slots stay alive
        list.Free();
        EXPECT_EQ(Counted::live, 1);
        list.Add(c);
    }
    EXPECT_EQ(Counted::live, 0);
}

// Appending an element of the list to the same list, across growth: the
// old storage is read before it is released.
TEST(CListSelfAppend, AddValuesOfOwnFirstElementOnFullList) {
    cList<std::string> list;
    list.Add(Long('a'));
    while (list.count < list.capacity) list.Add(Long('b'));
    const int before = list.count;
    list.AddValues(list.items[0], 5);
    ASSERT_EQ(list.count, before + 5);
    for (int i = before; i < before + 5; ++i) EXPECT_EQ(list[i], Long('a'));
}

TEST(CListSelfAppend, AddAndAddArrayAndInsertOfOwnElements) {
    cList<std::string> list;
    list.Add(Long('x'));
    list.Add(Long('y'));
    while (list.count < list.capacity) list.Add(Long('z'));

    list.Add(list[1]);  // grows
    EXPECT_EQ(list[list.count - 1], Long('y'));

    while (list.count < list.capacity) list.Add(Long('z'));
    list.AddArray(list.items, 2);  // grows
    EXPECT_EQ(list[list.count - 2], Long('x'));
    EXPECT_EQ(list[list.count - 1], Long('y'));

    // Insertion with and without growth: the value is the element that moves.
    list.InsertValues(0, list[1], 2);
    EXPECT_EQ(list[0], Long('y'));
    EXPECT_EQ(list[1], Long('y'));
    EXPECT_EQ(list[2], Long('x'));
    while (list.count < list.capacity) list.Add(Long('z'));
    list.InsertValues(1, list[2], 1);
    EXPECT_EQ(list[1], Long('x'));
    EXPECT_EQ(list[3], Long('x'));
}

TEST(CListSelfAppend, ListOfListsAppendsItsOwnElement) {
    cList<cList<int>> outer;
    cList<int> inner;
    inner.AddValues(3, 4);
    outer.Add(inner);
    while (outer.count < outer.capacity) outer.Add(cList<int>());
    outer.Add(outer[0]);
    const cList<int>& last = outer[outer.count - 1];
    ASSERT_EQ(last.count, 4);
    EXPECT_EQ(last[3], 3);
    EXPECT_NE(last.items, outer[0].items);  // copied, never shared
}

TEST(CListCapacity, SetCapacityCutsKeepsAndFrees) {
    cList<int> list;
    for (int i = 0; i < 10; ++i) list.Add(i);
    list.SetCapacity(3, false);
    EXPECT_EQ(list.capacity, 3);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[2], 2);

    int* old = list.SetCapacity(8, true);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old[2], 2);  // handed back intact
    delete[] old;
    EXPECT_EQ(list.SetCapacity(8, true), nullptr);  // same size: nothing

    list.SetCapacity(0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.items, nullptr);
    list.Add(1);
    list.SetCapacity(-1);
    EXPECT_EQ(list.items, nullptr);
}

TEST(CListCapacity, GrowIfNeededOnlyBelowTheAskedSize) {
    cList<int> list;
    list.AddValues(1, 10);  // capacity 42
    EXPECT_EQ(list.GrowIfNeeded(42), nullptr);
    EXPECT_EQ(list.capacity, 42);
    list.GrowIfNeeded(43);
    EXPECT_EQ(list.capacity, 43 + 21 + 32);
    EXPECT_EQ(list.count, 10);
}

TEST(CListCopy, CopyOfEmptyAllocatesNothingAndCopyGrowsByRule) {
    cList<int> a, b;
    a.Copy(b);
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.count, 0);

    for (int i = 0; i < 50; ++i) b.Add(i);
    a.Add(-1);  // capacity 33
    a.Copy(b);
    EXPECT_EQ(a.capacity, 50 + 16 + 32);
    ASSERT_EQ(a.count, 50);
    EXPECT_EQ(a[49], 49);

    cList<int> c(b);
    c[0] = 100;
    EXPECT_EQ(b[0], 0);
    a.Copy(a);
    EXPECT_EQ(a.count, 50);
}

TEST(CListEdit, RemoveRangeMovesTheTailDownAndKeepsTheFreedSlots) {
    cList<int> list;
    for (int i = 0; i < 6; ++i) list.Add(i);
    list.RemoveRange(1, 2);
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 3);
    EXPECT_EQ(list[3], 5);
    EXPECT_EQ(list.items[4], 4);  // unused slots keep old values
    EXPECT_EQ(list.items[5], 5);
}

TEST(CListEdit, InsertValuesShiftsTheTail) {
    cList<int> list;
    for (int i = 0; i < 4; ++i) list.Add(i);
    list.InsertValues(2, 9, 3);
    const int expected[] = {0, 1, 9, 9, 9, 2, 3};
    ASSERT_EQ(list.count, 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list[i], expected[i]);
    list.InsertValues(7, 8, 1);
    EXPECT_EQ(list[7], 8);
}

TEST(CListEdit, SetCountSetsEveryElementAndFillKeepsCount) {
    cList<int> list;
    list.AddValues(1, 5);
    list.SetCount(3, 7);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list[0], 7);
    EXPECT_EQ(list.capacity, 37);
    list.SetCount(40, 2);  // 40 + 18 + 32
    EXPECT_EQ(list.capacity, 90);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[39], 2);
    list.SetCount(100, list[0]);
    EXPECT_EQ(list[99], 2);
    list.Fill(5);
    EXPECT_EQ(list.count, 100);
    EXPECT_EQ(list[50], 5);
}

TEST(CListFind, FindIfSearchesOnlyTheRange) {
    cList<int> list;
    for (int i = 0; i < 10; ++i) list.Add(i % 5);
    auto equal = [](const int* item, int key) { return *item == key; };
    EXPECT_EQ(list.FindIf(3, 0, 10, equal), 3);
    EXPECT_EQ(list.FindIf(3, 4, 6, equal), 8);
    EXPECT_EQ(list.FindIf(3, 4, 4, equal), -1);
    EXPECT_EQ(list.FindIf(0, 0, 0, equal), -1);
    EXPECT_EQ(list.FindIf(0, 0, -2, equal), -1);
}

}  // namespace
