/*
 * Pins down how the owning containers ClassArray and ClassPtr, and the method wrapper _method,
 * behave as reflected members. Small classes defined here are registered through the member
 * macros, then put into containers that are moved, copied, filled by class name and sent through
 * XML. Creation by name depends on the global class registry, so the tests call GetTypeHandler for
 * a class before asking for it. The later cases check the flags and addresses of registered
 * members and the removal of owned widgets through the hook table.
 */
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "tests/ClassEngine/test_classes.h"
#include "tests/support/recording_hooks.h"

namespace {

class Item : public BaseClass {
    QUIL_REFLECTED(Item)
    int id = 0;
    _str label;
};

// Keeps the class name of BaseClass, as the profiler's items do.
class Plain : public BaseClass {};

// Stands outside the BaseClass tree and counts its pokes, so a test can see whether a _method
// really called it.
class Target {
public:
    virtual ~Target() = default;
    void Poke() { ++pokes; }
    bool Check(int a, int b) {
        got = a * 10 + b;
        return a > b;
    }
    void Store(int a) { got = a; }
    int pokes = 0;
    int got = 0;
};

// Returns a heap object that the tests hand straight to Add or Adopt and never delete themselves.
Item* MakeItem(int id) {
    Item* i = new Item;
    i->id = id;
    return i;
}

// An empty slot shows as -1, so a null element that was kept by mistake would appear in the
// compared list.
std::vector<int> Ids(ClassArray<Item>& a) {
    std::vector<int> v;
    for (int i = 0; i < a.Count(); ++i) v.push_back(a[i] ? a[i]->id : -1);
    return v;
}

}  // namespace

QUIL_MEMBERS(Item)
QUIL_MEMBER(_int, id);
QUIL_STR_MEMBER(label);
QUIL_MEMBERS_END

TEST(Containers, NamesAndKinds) {
    ClassArray<_str> strings;
    ClonesArray<_str> clones;
    EXPECT_STREQ(strings.GetClassName(), "ClassArray._str");
    EXPECT_STREQ(clones.GetClassName(), "ClassArray._str");
    // Both containers report the same class name, so only the kind tells them apart.
    EXPECT_EQ(strings.GetContainerKind(), 2);
    EXPECT_EQ(clones.GetContainerKind(), 1);
    // Plain does not override the class name, so the container's name is built from the inherited
    // one.
    ClassArray<Plain> plain;
    EXPECT_STREQ(plain.GetClassName(), "ClassArray.BaseClass");
    ClassPtr<Plain> ptr;
    EXPECT_STREQ(ptr.GetClassName(), "ClassPtr.BaseClass");
    EXPECT_EQ(ptr.GetContainerKind(), 14);
    EXPECT_TRUE(ptr.IsShownFlat());
    _method<Target> m;
    EXPECT_STREQ(m.GetClassName(), "_method");
    EXPECT_TRUE(m.IsMethod());
    EXPECT_STREQ(strings.GetElementClassName(), "_str");
}

TEST(Containers, MoveAndRemoveMembers) {
    // A step past the end stops at the last slot: index 0 by 5 turns {1, 2, 3} into {2, 3, 1}. A
    // step before slot 0 is refused and leaves the order alone, as with index 0 by -1.
    struct Case {
        int index, step;
        bool result;
        std::vector<int> after;
    } cases[] = {
        {0, 5, true, {2, 3, 1}},  {0, 0, true, {1, 2, 3}},  {0, -1, false, {1, 2, 3}},
        {2, -2, true, {3, 1, 2}}, {1, 255, true, {2, 1, 3}},  // a step is a signed byte: 255 is -1
    };
    for (const Case& c : cases) {
        ClassArray<Item> a;
        for (int id : {1, 2, 3}) a.Add(MakeItem(id));
        EXPECT_EQ(a.MoveMember(c.index, c.step), c.result) << c.index << " by " << c.step;
        EXPECT_EQ(Ids(a), c.after) << c.index << " by " << c.step;
    }
    ClassArray<Item> a;
    for (int id : {1, 2, 3}) a.Add(MakeItem(id));
    EXPECT_FALSE(a.RemoveMember(3));
    EXPECT_FALSE(a.RemoveMember(-1));
    EXPECT_TRUE(a.RemoveMember(1));
    EXPECT_EQ(Ids(a), (std::vector<int>{1, 3}));
    // A null element is a member like the others: it takes index 2 after the removal, is counted,
    // and answers to the name "NULL".
    a.Add(nullptr);
    EXPECT_STREQ(a.GetMemberName(2), "NULL");
    EXPECT_STREQ(a.GetMemberName(0), "Item");
    EXPECT_EQ(a.GetMemberCount(), 3);
    EXPECT_EQ(a[0]->parent, &a);
}

TEST(Containers, CopyKeepsDestinationElementsInFront) {
    GetTypeHandler<Item>();
    ClassArray<Item> src, dst;
    src.Add(MakeItem(1));
    src.Add(nullptr);
    src.Add(MakeItem(2));
    src[2]->label.Set("b");
    dst.Add(MakeItem(9));
    // The null in the source is skipped, and the other two arrive as new objects behind the
    // existing 9, parented to the destination.
    EXPECT_TRUE(src.CopyMembers(&src, nullptr, &dst, &dst, nullptr, nullptr));
    EXPECT_EQ(Ids(dst), (std::vector<int>{9, 1, 2}));
    EXPECT_STREQ(dst[2]->label.c_str(), "b");
    EXPECT_NE(dst[1], src[0]);
    EXPECT_EQ(dst[1]->parent, &dst);

    // Arrays of other element classes that share the class name take no strangers.
    ClassArray<Plain> plainSrc;
    plainSrc.Add(new Plain);
    ClassArray<Sample> samples;
    EXPECT_STREQ(ClassArray<Plain>().GetClassName(), "ClassArray.BaseClass");
    plainSrc.CopyMembers(&plainSrc, nullptr, &samples, &samples, nullptr, nullptr);
    EXPECT_EQ(samples.Count(), 0);

    ClassPtr<Item> p, q;
    p.Adopt(MakeItem(5));
    q.Adopt(MakeItem(6));
    // Unlike an array, a pointer has room for one object, so the copy takes the place of the 6
    // held before.
    EXPECT_TRUE(p.CopyMembers(&p, nullptr, &q, &q, nullptr, nullptr));
    ASSERT_NE(q.Get(), nullptr);
    EXPECT_EQ(q.Get()->id, 5);
    EXPECT_NE(q.Get(), p.Get());
}

TEST(Containers, ClassPtrMembers) {
    GetTypeHandler<Item>();
    ClassPtr<Item> p;
    EXPECT_EQ(p.GetMemberCount(), 0);
    // The element class name is given while the pointer is empty; once it holds an object, the
    // same call answers null.
    EXPECT_STREQ(p.GetElementClassName(), "Item");
    EXPECT_STREQ(p.GetMemberName(0), "NULL");
    EXPECT_EQ(p.CreateMemberByClassName("Item", &p), 0);
    EXPECT_EQ(p.GetMemberCount(), 1);
    EXPECT_EQ(p.GetElementClassName(), nullptr);
    EXPECT_EQ(p.Get()->parent, &p);
    // A failed creation is not neutral: the Item made above is gone afterwards and the pointer is
    // left null.
    EXPECT_EQ(p.CreateMemberByClassName("NoSuchClass", &p), -1);
    EXPECT_EQ(p.Get(), nullptr);
    GetTypeHandler<Sample>();
    EXPECT_EQ(p.CreateMemberByClassName("Sample", &p), -1);  // not an Item
    EXPECT_TRUE(p.RemoveMember(0));
}

TEST(Containers, CreatedElementsMustBeOfTheElementClass) {
    // Both classes are registered first, so the refusal of Sample comes from its type and not from
    // an unknown name.
    GetTypeHandler<Item>();
    GetTypeHandler<Sample>();
    ClassArray<Item> a;
    EXPECT_EQ(a.CreateMemberByClassName("Item", &a), 0);
    EXPECT_EQ(a.CreateMemberByClassName("Sample", &a), -1);
    EXPECT_EQ(a.CreateMemberByClassName("Unregistered", &a), -1);
    EXPECT_EQ(a.Count(), 1);
}

TEST(Containers, MethodInvokesOnItsTarget) {
    // The wrapper holds only the member function; the object comes with each Invoke. A null object
    // is passed over, so two calls leave one poke.
    _method<Target> m(nullptr, &Target::Poke);
    Target t;
    m.Invoke(&t, nullptr);
    m.Invoke(nullptr, nullptr);
    EXPECT_EQ(t.pokes, 1);
    _method<Target> copy;
    copy.InitFromPrototype(&m);
    copy.Invoke(&t, nullptr);
    EXPECT_EQ(t.pokes, 2);
}

TEST(Containers, AddByClassNameAppendsTheRegisteredClassOnly) {
    GetTypeHandler<Item>();
    GetTypeHandler<Sample>();
    ClassArray<Item> a;
    a.Add(MakeItem(1));
    ClassArrayBase* base = &a;  // as the class dialogs reach it
    EXPECT_EQ(base->AddByClassName("Item", &a), 1);
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[1]->parent, &a);
    EXPECT_EQ(base->AddByClassName("class Item", &a), 2);  // names are normalised
    EXPECT_EQ(base->AddByClassName("ItemNeverRegistered", &a), -1);
    EXPECT_EQ(ClassRegistry::GetOrCreateRecord("ItemNeverRegistered")->prototype, nullptr);
    EXPECT_EQ(base->AddByClassName("Sample", &a), -1);  // not an Item: refused, nothing kept
    EXPECT_EQ(a.Count(), 3);

    // Appended to the target, parented to the array asked.
    ClassArray<Item> other;
    // The 0 is the index in the empty target; the array asked already holds three elements.
    EXPECT_EQ(a.AddByClassName("Item", &other), 0);
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(other[0]->parent, &a);
}

// The names come from files: asking for classes no one registered, file after
// file, must not make the registry grow.
TEST(Containers, AddByClassNameOfUnknownNamesKeepsNothing) {
    GetTypeHandler<Item>();
    ClassArray<Item> a;
    ClassArrayBase* base = &a;
    // Adds the bytes in use in the heap arenas to those in separately mapped blocks, so a large
    // allocation is not missed. The sum is signed because the difference taken later can be
    // negative.
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return int64_t(m.uordblks + m.hblkhd);
    };
    // With 4000 names the allowance below is 64,000 bytes in all, while 64 bytes kept for each
    // name would come to 256,000.
    constexpr int kNames = 4000;
    // The names are built before the first measurement, so their own memory does not count as
    // growth.
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back("NoSuchItemClass" + std::to_string(i));
    const int64_t before = inUse();
    for (const std::string& n : names) ASSERT_EQ(base->AddByClassName(n.c_str(), &a), -1);
    EXPECT_EQ(a.Count(), 0);
    // A record and its name held for each would be well above 64 bytes a name.
    EXPECT_LT(inUse() - before, int64_t(kNames) * 16);
    EXPECT_EQ(base->AddByClassName("Item", &a), 0);  // the registered class still comes
}

TEST(Containers, MethodMakeStoresTheHandlerAndLoadsNothing) {
    std::unique_ptr<_method<Target>> m(_method<Target>::Make(&Target::Poke));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->function, &Target::Poke);
    Target t;
    m->Invoke(&t, nullptr);
    EXPECT_EQ(t.pokes, 1);
    XmlNode node;
    node.SetTag("Poke");
    node.SetValue("anything");
    // Loading reports success, yet it neither replaces the handler nor calls it, so pokes stays at
    // 1.
    EXPECT_TRUE(m->LoadFromXml(&node, &t, nullptr, nullptr));
    EXPECT_EQ(m->function, &Target::Poke);
    EXPECT_EQ(t.pokes, 1);
    // A new instance starts without a handler, even when made from a wrapper that has one;
    // InitFromPrototype is what carries it over.
    std::unique_ptr<BaseClass> fresh(m->CreateInstance());
    EXPECT_EQ(static_cast<_method<Target>*>(fresh.get())->function, nullptr);
}

namespace {

// A record registered by the data-member registration of another class; its
// own registration clears the pending flags on the way.
class FreshRecord : public BaseClass {
    QUIL_REFLECTED(FreshRecord)
    int value = 0;
};

// A single global object, registered below as a static member, so its address does not depend on
// which ArrayHolder is asked.
FreshRecord g_sharedFresh;

class ArrayHolder : public BaseClass {
    QUIL_REFLECTED(ArrayHolder)
    ClassArray<Item> items;
    ClassPtr<Item> one;
};

}  // namespace

QUIL_MEMBERS(FreshRecord)
QUIL_MEMBER(_int, value);
QUIL_MEMBERS_END

QUIL_MEMBERS(ArrayHolder)
::RegisterMember<ClassArray<Item>>(this, &items, "items", nullptr, 4);
::RegisterMember<ClassPtr<Item>>(this, &one, "one");
// The pending flags go to the member registered next, so these two lines must stand directly
// before the registration of "shared".
SetPendingStatic();
PendingFlags().hiddenInPanel = 1;
::RegisterMember<FreshRecord>(this, &g_sharedFresh, "shared");
QUIL_MEMBERS_END

TEST(Containers, DataMembersOfContainersAndRecords) {
    ArrayHolder h;
    ClassRecord* record = GetTypeHandler<ArrayHolder>()->GetClassRecord();
    ASSERT_EQ(record->MemberCount(), 3);
    MemberEntry* items = record->Member(0);
    EXPECT_EQ(items->handler, ClassRegistry::FindPrototype("ClassArray.Item"));
    EXPECT_EQ(items->mask, 4);
    // An ordinary member resolves to the field inside the object passed in; the static one below
    // resolves to the global although h is passed as well.
    EXPECT_EQ(items->AddressIn(&h), &h.items);
    EXPECT_EQ(record->Member(1)->handler, ClassRegistry::FindPrototype("ClassPtr.Item"));
    MemberEntry* shared = record->Member(2);
    EXPECT_EQ(shared->handler, ClassRegistry::FindPrototype("FreshRecord"));
    EXPECT_EQ(shared->isStatic, 1);  // survived FreshRecord's own registration
    EXPECT_EQ(shared->hiddenInPanel, 1);
    EXPECT_EQ(shared->AddressIn(&h), &g_sharedFresh);
    // This member was registered without a mask, unlike items with its 4, and then holds -1.
    EXPECT_EQ(shared->mask, -1);
}

namespace {

// The hook lambdas capture nothing, so what they read and record has to live in statics.
struct Keys {
    static inline int code = 0;
    static inline bool ctrl = false, alt = false, shift = false;
    static inline std::vector<std::pair<void*, bool>> removed;
};

struct CallbackHooks : ::testing::Test {
    // The statics outlive a test and are reset here. The fixture's members are constructed before
    // SetUp runs, so rec already exists when the hooks are replaced.
    void SetUp() override {
        Keys::code = 0;
        Keys::ctrl = Keys::alt = Keys::shift = false;
        Keys::removed.clear();
        auto& t = hooks::Get();
        t.currentKeyCode = [] { return Keys::code; };
        t.isCtrlPressed = [] { return Keys::ctrl; };
        t.isAltPressed = [] { return Keys::alt; };
        t.isShiftPressed = [] { return Keys::shift; };
        t.removeWidget = [](void* w, bool del) { Keys::removed.emplace_back(w, del); };
    }
    testing_support::RecordingHooks rec;  // restores the table afterwards
};

}  // namespace

TEST_F(CallbackHooks, OwnedWidgetsAreRemovedWithDeletionOnce) {
    int widget = 0;
    {
        // The inner scope ends before the checks, so both destructors have run: the one without a
        // widget removes nothing, and the released one does not remove its widget a second time.
        OwnedWidget none;
        OwnedWidget owned(&widget);
        owned.Release();
    }
    ASSERT_EQ(Keys::removed.size(), 1u);
    EXPECT_EQ(Keys::removed[0].first, &widget);
    EXPECT_TRUE(Keys::removed[0].second);
}

namespace {

class Shelf : public BaseClass {
    QUIL_REFLECTED(Shelf)
    ClassArray<Item> items;
    ClassPtr<Item> top;
};

}  // namespace

QUIL_MEMBERS(Shelf)
QUIL_OBJECT_MEMBER(items);
QUIL_OBJECT_MEMBER(top);
QUIL_MEMBERS_END

TEST(Containers, XmlRoundTripReplacesTheElements) {
    GetTypeHandler<Item>();
    Shelf s;
    s.items.Add(MakeItem(1));
    s.items.Add(MakeItem(2));
    s.top.Adopt(MakeItem(3));
    XmlNode tree;
    s.SaveToXml(&tree, &s, nullptr);
    Shelf back;
    // This element must disappear: loading replaces an array's content, whereas CopyMembers
    // appends to it.
    back.items.Add(MakeItem(7));
    ErrorCollector errors;
    back.LoadFromXml(&tree, &back, &errors, nullptr);
    EXPECT_EQ(Ids(back.items), (std::vector<int>{1, 2}));
    ASSERT_NE(back.top.Get(), nullptr);
    EXPECT_EQ(back.top.Get()->id, 3);
}
