#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "tests/ClassEngine/test_classes.h"
#include "tests/support/recording_hooks.h"

namespace {

// A class whose type name is spelled as the type information spells it.
class CurveList : public BaseClass {
public:
    const char* GetClassName() const override { return "class ClassArray<class One2DCurve>"; }
    BaseClass* CreateInstance() override { return new CurveList(); }
};

// Masks 1, 2, 4, 5, -1, 2 in table order; the class shows mask 5.
class Masked : public BaseClass {
    QUIL_REFLECTED(Masked)
    int GetMemberMask() override { return 5; }
    int m0 = 0, m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0;
};
QUIL_MEMBERS(Masked)
QUIL_MEMBER_MASKED(_int, m0, 1);
QUIL_MEMBER_MASKED(_int, m1, 2);
QUIL_MEMBER_MASKED(_int, m2, 4);
QUIL_MEMBER_MASKED(_int, m3, 5);
QUIL_MEMBER_MASKED(_int, m4, -1);
QUIL_MEMBER_MASKED(_int, m5, 2);
QUIL_MEMBERS_END

// Forty members, the odd ones hidden by the mask; counts the mask queries.
class CountedMask : public BaseClass {
    QUIL_REFLECTED(CountedMask)
    int GetMemberMask() override {
        ++maskQueries;
        return 1;
    }

public:
    int maskQueries = 0;
    int v[40] = {};
};
QUIL_MEMBERS(CountedMask)
for (int k = 0; k < 40; ++k) {
    static char names[40][8];
    std::snprintf(names[k], sizeof names[k], "v%d", k);
    AddMember<_int>(&v[k], names[k], MemberTypeName<int>(), sizeof(int), nullptr, k % 2 ? 2 : 1);
}
QUIL_MEMBERS_END

// Forty members; the mask shows the even ones (mode 1) or the odd ones
// (mode 2), and the class counts the names asked of it.
class CountedNames : public BaseClass {
    QUIL_REFLECTED(CountedNames)
    int GetMemberMask() override { return mode; }
    const char* GetMemberName(int i) override {
        ++nameReads;
        return BaseClass::GetMemberName(i);
    }

public:
    int mode = 1;
    int nameReads = 0;
    int v[40] = {};
};
QUIL_MEMBERS(CountedNames)
for (int k = 0; k < 40; ++k) {
    static char names[40][8];
    std::snprintf(names[k], sizeof names[k], "v%d", k);
    AddMember<_int>(&v[k], names[k], MemberTypeName<int>(), sizeof(int), nullptr, k % 2 ? 2 : 1);
}
QUIL_MEMBERS_END

// The names of CountedNames in the other order, each at the element of its
// number, then names longer than a short string holds.
class ReversedNames : public BaseClass {
    QUIL_REFLECTED(ReversedNames)

public:
    int w[40] = {};
    int tail[4] = {};
};
QUIL_MEMBERS(ReversedNames)
for (int k = 39; k >= 0; --k) {
    static char names[40][8];
    std::snprintf(names[k], sizeof names[k], "v%d", k);
    AddMember<_int>(&w[k], names[k], MemberTypeName<int>(), sizeof(int));
}
for (int k = 0; k < 4; ++k) {
    static char names[4][48];
    std::snprintf(names[k], sizeof names[k], "AMemberNameLongerThanAShortString%d", k);
    AddMember<_int>(&tail[k], names[k], MemberTypeName<int>(), sizeof(int));
}
QUIL_MEMBERS_END

// A mode member that decides which of the later members show: mode 1
// shows `a`, mode 0 shows `c`; `b` always shows.
class ModeShift : public BaseClass {
    QUIL_REFLECTED(ModeShift)
    int GetMemberMask() override { return mode ? 2 : 1; }

public:
    int mode = 1, a = 7, b = 8, c = 9;
};
QUIL_MEMBERS(ModeShift)
QUIL_MEMBER_MASKED(_int, mode, -1);
QUIL_MEMBER_MASKED(_int, a, 2);
QUIL_MEMBER_MASKED(_int, b, -1);
QUIL_MEMBER_MASKED(_int, c, 1);
QUIL_MEMBERS_END

// The same member name registered twice.
class Twice : public BaseClass {
    QUIL_REFLECTED(Twice)
    int first = 1;
    int second = 2;
};
QUIL_MEMBERS(Twice)
AddMember<_int>(&first, "value", "int", sizeof first);
AddMember<_int>(&second, "value", "int", sizeof second);
QUIL_MEMBERS_END

// Registrations that break the rules: reported, kept.
int g_staticCounter = 0;
class Faulty : public BaseClass {
    QUIL_REFLECTED(Faulty)
    int plain = 0;
    int wrongType = 0;
    bool wrongSize = false;
};
QUIL_MEMBERS(Faulty)
SetPendingStatic();
RegisterMember(this, GetTypeHandler<_int>(), reinterpret_cast<void*>(uintptr_t{4096}), "lowStatic", nullptr,
               GetClassName(), 0, -1);
RegisterMember(this, GetTypeHandler<_int>(), reinterpret_cast<char*>(this) + 2000000, "farPlain", nullptr,
               GetClassName(), 0, -1);
SetPendingStatic();
RegisterMember(this, GetTypeHandler<_int>(), &g_staticCounter, "goodStatic", nullptr, GetClassName(), 0, -1);
QUIL_MEMBER(_int, plain);
QUIL_MEMBER(_float, wrongType);
QUIL_MEMBER(_int, wrongSize);
QUIL_MEMBERS_END

// The list flag raised for one member only.
class Listing : public BaseClass {
    QUIL_REFLECTED(Listing)
    int listed = 0;
    int plain = 0;
};
QUIL_MEMBERS(Listing)
SetPendingListFlag();
QUIL_MEMBER(_int, listed);
QUIL_MEMBER(_int, plain);
QUIL_MEMBERS_END

class LateClass : public BaseClass {
    QUIL_REFLECTED(LateClass)
    int v = 0;
};
QUIL_MEMBERS(LateClass)
QUIL_MEMBER(_int, v);
QUIL_MEMBERS_END

}  // namespace

TEST(ClassRegistry, NormalisesTypeNames) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"class ClassArray<class One2DCurve>", "ClassArray.One2DCurve"},
        {"struct Pair<int,class A>", "Pair.int.A"},
        {"Plain", "Plain"},
    };
    for (const auto& c : cases) {
        DString s(c.in);
        ClassRegistry::NormaliseClassName(s);
        EXPECT_STREQ(s.TextOr(""), c.out);
    }
}

TEST(ClassRegistry, DottedNamesOnlyThroughRegisterPrototype) {
    CurveList list;
    ClassRegistry::RegisterWithText(&list, "curves");
    EXPECT_EQ(ClassRegistry::FindPrototype("ClassArray.One2DCurve"), nullptr);
    BaseClass::RegisterPrototype(&list, "curves");
    BaseClass* p = ClassRegistry::FindPrototype("class ClassArray<class One2DCurve>");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, &list);  // a fresh instance, never the object passed in
    EXPECT_STREQ(ClassRegistry::GetOrCreateRecord("ClassArray.One2DCurve")->text, "curves");
}

TEST(ClassRegistry, UnknownLookupLeavesAnEmptyRecordLaterFilled) {
    EXPECT_EQ(ClassRegistry::FindPrototype("LateClass"), nullptr);
    ClassRecord* before = ClassRegistry::GetOrCreateRecord("LateClass");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->prototype, nullptr);
    LateClass late;
    BaseClass::RegisterPrototype(&late, nullptr);
    EXPECT_EQ(ClassRegistry::GetOrCreateRecord("LateClass"), before);
    EXPECT_NE(before->prototype, nullptr);
    EXPECT_EQ(ClassRegistry::FindPrototype("LateClass"), before->prototype);
    EXPECT_EQ(before->MemberCount(), 1);  // filled by the prototype's registration
    EXPECT_EQ(late.GetClassRecord(), before);
}

TEST(ClassRegistry, MaskSelectsVisibleMembers) {
    Masked m;
    EXPECT_EQ(m.GetMemberCount(), 4);  // m0, m2, m3, m4
    const char* expected[] = {"m0", "m2", "m3", "m4"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(m.GetMemberName(i), expected[i]);
    EXPECT_STREQ(m.GetMemberName(kTableIndexBase + 3), "m3");
    EXPECT_STREQ(m.GetMemberName(kTableIndexBase + 1), "m1");  // whatever the mask
    EXPECT_EQ(m.GetRealMemberIndex(1), 2);
    EXPECT_EQ(m.GetMemberAddress(1, &m), &m.m2);
    EXPECT_EQ(m.GetMemberAddress(kTableIndexBase + 5, &m), &m.m5);
    BaseClass* h;
    void* a;
    void* x;
    EXPECT_FALSE(m.FindMemberByName("m1", h, a, x, &m));  // hidden by the mask
    EXPECT_TRUE(m.FindMemberByName("m3", h, a, x, &m));
    EXPECT_EQ(a, &m.m3);
}

TEST(ClassRegistry, NameLookupAsksTheMaskOnce) {
    CountedMask c;
    ASSERT_EQ(c.GetMemberCount(), 20);
    BaseClass* h;
    void* a;
    void* x;
    struct Case {
        const char* name;
        int* address;  // null: hidden or absent
    } cases[] = {{"v0", &c.v[0]}, {"v38", &c.v[38]}, {"v22", &c.v[22]}, {"v37", nullptr}, {"v40", nullptr}};
    for (const Case& k : cases) {
        c.maskQueries = 0;
        EXPECT_EQ(c.FindMemberByName(k.name, h, a, x, &c), k.address != nullptr) << k.name;
        if (k.address) EXPECT_EQ(a, k.address) << k.name;
        // The count of the members and the one walk over them: not one query
        // for every member passed.
        EXPECT_LE(c.maskQueries, 2) << k.name;
    }
    // Outside a lookup the queries go on as they were.
    c.maskQueries = 0;
    EXPECT_EQ(c.GetRealMemberIndex(19), 38);
    EXPECT_EQ(c.maskQueries, 1);
}

// A pass over the members sees the mask as each member's turn comes: the
// reset of `mode` hides `a`, so the member after `mode` is then `b` and `a`
// keeps its value while `c`, shown from then on, is reset. Reading the same
// way, once `mode` reads 0 the element `a` names no member and `c` is read.
TEST(ClassRegistry, AMaskChangedByThePassChangesWhatItReaches) {
    ModeShift reset;
    reset.ResetMembers(&reset);
    EXPECT_EQ(reset.mode, 0);
    EXPECT_EQ(reset.a, 7);
    EXPECT_EQ(reset.b, 0);
    EXPECT_EQ(reset.c, 0);

    struct Case {
        const char* text;
        int mode, a, b, c;
    } cases[] = {
        {"<ModeShift><mode>0</mode><a>5</a><b>6</b><c>4</c></ModeShift>", 0, 7, 6, 4},
        {"<ModeShift><a>5</a><mode>0</mode><a>3</a><c>4</c></ModeShift>", 0, 5, 8, 4},
        {"<ModeShift><c>4</c><a>5</a><b>6</b></ModeShift>", 1, 5, 6, 9},
    };
    for (const Case& k : cases) {
        ModeShift m;
        XmlNode tree;
        ASSERT_GT(tree.Parse(k.text), 0) << k.text;
        ErrorCollector silent;
        m.LoadFromXml(&tree, &m, &silent, nullptr);
        EXPECT_EQ(m.mode, k.mode) << k.text;
        EXPECT_EQ(m.a, k.a) << k.text;
        EXPECT_EQ(m.b, k.b) << k.text;
        EXPECT_EQ(m.c, k.c) << k.text;
    }
}

// A reset asks the mask once for each member it reaches (and once more to
// find the end), not again for the member's handler and address; the
// members the mask shows are reset, the hidden ones keep their values.
TEST(ClassRegistry, AResetAsksTheMaskOncePerMember) {
    CountedMask c;
    for (int k = 0; k < 40; ++k) c.v[k] = 100 + k;
    c.maskQueries = 0;
    c.ResetMembers(&c);
    EXPECT_EQ(c.maskQueries, 21);
    for (int k = 0; k < 40; ++k) EXPECT_EQ(c.v[k], k % 2 ? 100 + k : 0) << k;
}

// Looking up every member in turn, as reading a class's XML does, reads each
// name a bounded number of times rather than once for every member before
// it; a changed mask changes what the lookups find.
TEST(ClassRegistry, LookingUpEveryMemberReadsEachNameAFewTimes) {
    CountedNames c;
    BaseClass* h;
    void* a;
    void* x;
    for (const int mode : {1, 2, 1}) {
        c.mode = mode;
        c.nameReads = 0;
        for (int k = mode - 1; k < 40; k += 2) {
            const std::string name = "v" + std::to_string(k);
            a = nullptr;
            EXPECT_TRUE(c.FindMemberByName(name.c_str(), h, a, x, &c)) << name << " mode " << mode;
            EXPECT_EQ(a, &c.v[k]) << name;
        }
        // The 20 shown names: 210 reads when each lookup walks the names
        // before its own.
        EXPECT_LE(c.nameReads, 3 * 20) << "mode " << mode;
        for (int k = 2 - mode; k < 40; k += 2)
            EXPECT_FALSE(c.FindMemberByName(("v" + std::to_string(k)).c_str(), h, a, x, &c)) << k << " mode " << mode;
        EXPECT_FALSE(c.FindMemberByName("v40", h, a, x, &c));
    }
}

// Lookups in two classes in turn, as reading nested objects does: each
// finds its own class's member of the name; near misses find nothing.
TEST(ClassRegistry, LookupsInTwoClassesInTurnFindEachClasssOwnMember) {
    CountedNames c;
    ReversedNames r;
    BaseClass* h;
    void* a;
    void* x;
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 40; ++k) {
            const std::string name = "v" + std::to_string(k);
            a = nullptr;
            ASSERT_TRUE(r.FindMemberByName(name.c_str(), h, a, x, &r)) << name;
            EXPECT_EQ(a, &r.w[k]) << name;
            a = nullptr;
            EXPECT_EQ(c.FindMemberByName(name.c_str(), h, a, x, &c), k % 2 == 0) << name;  // mode 1: the even ones
            EXPECT_EQ(a, k % 2 == 0 ? static_cast<void*>(&c.v[k]) : nullptr) << name;
        }
        for (int k = 0; k < 4; ++k) {
            const std::string name = "AMemberNameLongerThanAShortString" + std::to_string(k);
            ASSERT_TRUE(r.FindMemberByName(name.c_str(), h, a, x, &r)) << name;
            EXPECT_EQ(a, &r.tail[k]) << name;
            EXPECT_FALSE(c.FindMemberByName(name.c_str(), h, a, x, &c)) << name;
        }
    }
    for (const char* miss : {"", "v", "v40", "V1", "v1 ", " v1", "v01", "w1", "AMemberNameLongerThanAShortString",
                             "AMemberNameLongerThanAShortString4", "aMemberNameLongerThanAShortString0"}) {
        EXPECT_FALSE(r.FindMemberByName(miss, h, a, x, &r)) << "'" << miss << "'";
        EXPECT_FALSE(c.FindMemberByName(miss, h, a, x, &c)) << "'" << miss << "'";
    }
}

TEST(ClassRegistry, FirstOfDuplicateNamesWins) {
    Twice t;
    EXPECT_EQ(t.GetMemberCount(), 2);
    BaseClass* h = nullptr;
    void* a = nullptr;
    void* x = nullptr;
    ASSERT_TRUE(t.FindMemberByName("value", h, a, x, &t));
    EXPECT_EQ(a, &t.first);
    EXPECT_STREQ(h->GetClassName(), "_int");
    EXPECT_EQ(t.GetMemberEntryByName("value"), t.GetClassRecord()->Member(0));
    EXPECT_FALSE(t.FindMemberByName(nullptr, h, a, x, &t));
    EXPECT_FALSE(t.FindMemberByName("Value", h, a, x, &t));  // case-sensitive
}

TEST(ClassRegistry, BrokenRegistrationsAreReportedAndKept) {
    testing_support::RecordingHooks rec;
    Faulty f;
    EXPECT_EQ(f.GetMemberCount(), 6);
    std::vector<std::string> texts;
    for (const auto& b : rec.boxes) {
        EXPECT_EQ(b.caption, "Class engine error");
        texts.push_back(b.text);
    }
    const std::vector<std::string> expected = {
        "CRITICAL: Non-static member <_int lowStatic> registered like static",
        "CRITICAL: Static member <_int farPlain> registered like non-static",
        "Incompartible type used for int Faulty::wrongType : _float",
        "Incompartible type used for bool Faulty::wrongSize : _int",
    };
    EXPECT_EQ(texts, expected);
    // The static entry keeps its absolute address, pointer-sized.
    BaseClass* h;
    void* a;
    void* x;
    ASSERT_TRUE(f.FindMemberByName("goodStatic", h, a, x, &f));
    EXPECT_EQ(a, &g_staticCounter);
}

TEST(ClassRegistry, TheListFlagGoesToTheNextMemberOnly) {
    Listing l;
    ASSERT_EQ(l.GetMemberCount(), 2);
    ClassRecord* record = l.GetClassRecord();
    ASSERT_TRUE(record && record->Member(0) && record->Member(1));
    EXPECT_EQ(record->Member(0)->listFlag, 1);
    EXPECT_EQ(record->Member(1)->listFlag, 0);
}

TEST(ClassRegistry, TypeHandlersAreRegisteredPrototypes) {
    BaseClass* h = GetTypeHandler<_float>();
    EXPECT_EQ(h, ClassRegistry::FindPrototype("_float"));
    EXPECT_EQ(GetTypeHandler<_float>(), h);
    EXPECT_STREQ(RegisterColorMemberType()->GetClassName(), "_color");
    EXPECT_FALSE(h->HasMembers());
    EXPECT_TRUE(GetTypeHandler<Delimiter>()->IsShownFlat());
    EXPECT_TRUE(GetTypeHandler<_float>()->IsCompatibleType("float", 8));
    EXPECT_FALSE(GetTypeHandler<CtrlFSlider>()->IsCompatibleType("int", 4));
    EXPECT_TRUE(GetTypeHandler<CtrlISlider>()->IsCompatibleType("int", 4));
    EXPECT_TRUE(GetTypeHandler<_bool>()->IsCompatibleType("bool", 1));
    EXPECT_TRUE(GetTypeHandler<_str>()->IsCompatibleType("anything", 99));
}

TEST(ClassRegistry, InheritedMembersAndParents) {
    DerivedSample d;
    EXPECT_EQ(d.GetMemberCount(), Sample().GetMemberCount() + 1);
    EXPECT_STREQ(d.GetMemberName(d.GetMemberCount() - 1), "extra");
    ClassRecord* base = Sample().GetClassRecord();
    ClassRecord* own = d.GetClassRecord();
    ASSERT_EQ(base->derivedClasses.Count(), 1);
    EXPECT_STREQ(base->derivedClasses.Values[0], "DerivedSample");
    ASSERT_EQ(own->baseClasses.Count(), 1);
    EXPECT_STREQ(own->baseClasses.Values[0], "Sample");
    BaseClass* h;
    void* a;
    void* x;
    ASSERT_TRUE(d.FindMemberByName("count", h, a, x, &d));
    EXPECT_EQ(a, &d.count);

    Sample s;
    s.SetParentRecursive(nullptr);
    EXPECT_EQ(s.inner.GetParent(), &s);
    EXPECT_EQ(s.GetParent(), nullptr);
}

TEST(Enumerator, EntriesAndLookups) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("REG_TEST_ENUM");
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("REG_TEST_ENUM"), e);
    EXPECT_STREQ(e->registryName, "REG_TEST_ENUM");
    EXPECT_EQ(e->Add("Low", 10), 0);
    EXPECT_EQ(e->Add("High", 20), 1);
    EXPECT_EQ(e->AddName("Auto"), 2);  // value = entry count
    EXPECT_EQ(e->Add("Low", 11), 0);   // known name: value replaced
    EXPECT_EQ(e->GetCount(), 3);
    EXPECT_EQ(e->GetValueByName("High"), 20);
    EXPECT_EQ(e->GetValueByName("None"), -1);
    EXPECT_EQ(e->IndexOfValue(2), 2);
    EXPECT_STREQ(e->GetNameOfValue(11), "Low");
    EXPECT_STREQ(e->GetNameOfValue(99), "");
    EXPECT_STREQ(e->GetName(7), "");
    EXPECT_EQ(e->GetValue(7), 0);
    EXPECT_EQ(e->GetHint(1), nullptr);
    e->SetHint(1, "upper");
    EXPECT_STREQ(e->GetHint(1), "upper");
    e->Clear();
    EXPECT_EQ(e->GetCount(), 0);
    EXPECT_EQ(e->GetValue(0), 0);
}
