/*
 * Covers copying between reflected objects and the binding of objects to link records. CopyMembers
 * matches members by name and type and works across classes, while CopyTo demands equal class
 * names and can reset the destination first. The link cases share one global registry, in which a
 * record is found by link name and class, then addressed by an integer handle.
 */
#include <gtest/gtest.h>

#include "ClassEngine/links.h"
#include "ClassEngine/members.h"
#include "tests/ClassEngine/test_classes.h"
#include "tests/support/recording_hooks.h"

TEST(Copying, AcrossClassesByNameAndType) {
    Sample s;
    s.count = 8;
    s.ratio = 3.5f;
    s.name.Set("copied");
    Other o;
    o.ratio = 99;
    o.own = 5;
    EXPECT_TRUE(s.CopyMembers(&s, nullptr, &o, &o, nullptr, nullptr));
    EXPECT_EQ(o.count, 8);
    EXPECT_STREQ(o.name.c_str(), "copied");
    EXPECT_EQ(o.ratio, 99);  // _float into _int: left alone
    EXPECT_EQ(o.own, 5);

    // Through the prototype as the source's handler.
    Other o2;
    BaseClass::RegisterPrototype(&s, nullptr);
    BaseClass* proto = ClassRegistry::FindPrototype("Sample");
    ASSERT_NE(proto, nullptr);
    // The handler and the data are separate arguments: the prototype describes the members, and
    // the values come from s, hence the 8.
    EXPECT_TRUE(proto->CopyMembers(&s, nullptr, &o2, &o2, nullptr, nullptr));
    EXPECT_EQ(o2.count, 8);
}

TEST(Copying, CopyToNeedsEqualClassNames) {
    Sample s;
    s.count = 4;
    Other o;
    o.count = 1;
    // The refusal leaves the destination untouched, although CopyMembers does copy count between
    // these two classes.
    EXPECT_FALSE(s.CopyTo(&o, true));
    EXPECT_EQ(o.count, 1);
    EXPECT_FALSE(GetTypeHandler<_int>()->CopyTo(&o, true));  // no members

    Sample d;
    d.flag = true;
    d.inner.level = 0;
    s.inner.level = 6;
    s.inner.label.Set("deep");
    EXPECT_TRUE(s.CopyTo(&d, true));
    EXPECT_EQ(d.count, 4);
    EXPECT_FALSE(d.flag);  // copied from the source
    EXPECT_EQ(d.inner.level, 6);
    EXPECT_STREQ(d.inner.label.c_str(), "deep");
}

TEST(Copying, KeepFalseResetsFirst) {
    Moded src;
    src.modeSwitch = 0;  // shows a and c only
    src.a = 1;
    src.b = 2;
    src.c = 3;
    Moded dst;
    dst.modeSwitch = 1;  // shows a, b and c
    dst.b = 50;
    EXPECT_TRUE(src.CopyTo(&dst, false));
    EXPECT_EQ(dst.a, 1);
    EXPECT_EQ(dst.b, 0);  // reset, and the source does not show it
    EXPECT_EQ(dst.c, 3);
    EXPECT_EQ(dst.modeSwitch, 0);

    Moded kept;
    kept.modeSwitch = 1;
    kept.b = 50;
    // Without the reset, a member the source does not show keeps its old value: b stays 50 and
    // becomes neither 0 nor the source's 2.
    EXPECT_TRUE(src.CopyTo(&kept, true));
    EXPECT_EQ(kept.b, 50);
}

TEST(Copying, OntoItselfChangesNothing) {
    Sample s;
    s.count = 3;
    s.name.Set("same");
    // The false asks for a reset first, which here would wipe the source too, so copying onto
    // itself has to leave the object alone.
    EXPECT_TRUE(s.CopyTo(&s, false));
    EXPECT_EQ(s.count, 3);
    EXPECT_STREQ(s.name.c_str(), "same");
    EXPECT_TRUE(s.CopyMembers(&s, nullptr, &s, &s, nullptr, nullptr));
}

TEST(Copying, DerivedToBaseCopiesSharedMembers) {
    DerivedSample d;
    d.count = 21;
    d.extra = 4;
    Sample s;
    EXPECT_TRUE(d.CopyMembers(&d, nullptr, &s, &s, nullptr, nullptr));
    EXPECT_EQ(s.count, 21);
}

// A class without a member table copies through its XML form.
class Opaque : public BaseClass {
public:
    static constexpr const char* kClassName = "Opaque";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new Opaque(); }
};

TEST(Copying, ValueTypesCopyTheirStorage) {
    float a = 1.25f, b = 0;
    EXPECT_TRUE(GetTypeHandler<_float>()->CopyMembers(&a, nullptr, GetTypeHandler<_float>(), &b, nullptr, nullptr));
    EXPECT_EQ(b, 1.25f);
    uint8_t x = 1, y = 0;
    // Value handlers work on the address of the raw storage, and this one copies even with no
    // destination handler given.
    GetTypeHandler<_bool>()->CopyMembers(&x, nullptr, nullptr, &y, nullptr, nullptr);
    EXPECT_EQ(y, 1);
    Opaque o1, o2;
    EXPECT_TRUE(o1.CopyMembers(&o1, nullptr, &o2, &o2, nullptr, nullptr));
}

TEST(Links, NoLinkNamesNoHandles) {
    Sample s;
    EXPECT_EQ(TryToLinkClass(&s), -1);
    LinkHandleList list;
    CollectLinkHandles(&s, list);
    EXPECT_EQ(list.Count(), 0);
    list.Free();
    // Each character is weighted by its position, counted from 1, so order matters: "AB" gives 65
    // + 132 = 197, while "BA" would give 66 + 130 = 196.
    EXPECT_EQ(LinkRegistry::Checksum("AB"), (65 * 1 + 66 * 2) & 0xFF);
    EXPECT_EQ(LinkRegistry::Checksum(""), 0);
}

// An object with a link name binds to the first matching record.
class Linked : public BaseClass {
    QUIL_REFLECTED(Linked)
    _str* GetLinkName() override { return &link; }
    int GetLinkHandle() override { return handle; }
    void SetLinkHandle(int h) override { handle = h; }
    _str link;
    int handle = -1;
};
QUIL_MEMBERS(Linked)
QUIL_STR_MEMBER(link);
QUIL_MEMBERS_END

TEST(Links, BindingByNameAndClass) {
    // The registry is global, and a record left in it could shift the index expected in the handle
    // below.
    LinkRegistry::Clear();
    Linked obj;
    obj.link.Set("target");
    LinkRecord* other = LinkRegistry::AddRecord("elsewhere", "Linked");
    LinkRecord* match = LinkRegistry::AddRecord("target", "Linked");
    EXPECT_EQ(TryToLinkClass(&obj), -1);  // answers -1 whatever happens
    EXPECT_EQ(match->object, &obj);
    EXPECT_EQ(other->object, nullptr);
    const int table = LinkRegistry::Checksum("Linked");
    // The top byte of a handle is the class name's checksum and the rest is the record's index.
    // "Linked" sums to 2149, which leaves 101 in the low byte, and the matching record was added
    // second, so its index is 1.
    EXPECT_EQ(obj.handle, (table << 24) + 1);
    EXPECT_EQ(LinkRegistry::Find(obj.handle), match);
    LinkHandleList list;
    CollectLinkHandles(&obj, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Values[0], obj.handle);
    list.Free();
    // Two things hold the record, the bound object and this reference; it is cleared once Unbind
    // and Release have taken both away.
    LinkRegistry::AddRef(obj.handle);
    LinkRegistry::Unbind(&obj);
    EXPECT_EQ(match->object, nullptr);
    LinkRegistry::Release(obj.handle);
    EXPECT_EQ(match->name.length, 0);  // unreferenced and unbound: cleared
    LinkRegistry::Clear();
}
