/*
 * Checks the binary form of reflected objects byte for byte, and how reading copes with damaged
 * input. The small classes register their members, and the order of registration supplies the
 * index bytes in the expected records. A record is a member count, then an index and a value for
 * each member written; members at their reset value are left out, and reading sets them back. The
 * fixture's Write and Read carry objects to and from byte vectors through a memory stream, so a
 * test can compare or forge a record.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "tests/ClassEngine/test_classes.h"
#include "tests/support/recording_hooks.h"

namespace {

class Leaf : public BaseClass {
    QUIL_REFLECTED(Leaf)
    int value = 0;
    _str tag;
};

// Gives containers of Leaf something derived to hold: a read has to build the class named in the
// record, not the declared element class.
class LeafPlus : public Leaf {
    QUIL_REFLECTED(LeafPlus)
    float weight = 0;
};

// The registration order further down fixes the indices used in the raw bytes: n 0, text 1, items
// 2, single 3, nested 4, on 5. Moving or inserting a member breaks the hand-written records.
class Holder : public BaseClass {
    QUIL_REFLECTED(Holder)
    int n = 4;  // a constructor default that is not the reset value
    _str text;
    ClassArray<Leaf> items;
    ClassPtr<Leaf> single;
    Leaf nested;
    bool on = false;
};

class Text : public BaseClass {
    QUIL_REFLECTED(Text)
    _str s;
};

class Chain : public BaseClass {
    QUIL_REFLECTED(Chain)
    int depth = 0;
    ClassPtr<Chain> next;
};

// More members than an index byte can name.
class Wide : public BaseClass {
    QUIL_REFLECTED(Wide)
    int v[300] = {};
};

}  // namespace

QUIL_MEMBERS(Leaf)
QUIL_MEMBER(_int, value);
QUIL_STR_MEMBER(tag);
QUIL_MEMBERS_END

QUIL_MEMBERS_DERIVED(LeafPlus, Leaf)
QUIL_MEMBER(_float, weight);
QUIL_MEMBERS_END

QUIL_MEMBERS(Holder)
QUIL_MEMBER(_int, n);
QUIL_STR_MEMBER(text);
QUIL_OBJECT_MEMBER(items);
QUIL_OBJECT_MEMBER(single);
QUIL_OBJECT_MEMBER(nested);
QUIL_MEMBER(_bool, on);
QUIL_MEMBERS_END

QUIL_MEMBERS(Text)
QUIL_STR_MEMBER(s);
QUIL_MEMBERS_END

QUIL_MEMBERS(Chain)
QUIL_MEMBER(_int, depth);
QUIL_OBJECT_MEMBER(next);
QUIL_MEMBERS_END

QUIL_MEMBERS(Wide)
static std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 300; ++i) {
        std::string name = "v";
        name += std::to_string(i);
        v.push_back(name);
    }
    return v;
}();
// The vector is static so that the c_str() pointers handed over stay valid after this body has
// run.
for (int i = 0; i < 300; ++i) AddMember<_int>(&v[i], names[static_cast<size_t>(i)].c_str(), "int", 4);
QUIL_MEMBERS_END

namespace {

using Bytes = std::vector<uint8_t>;

struct BinaryRecord : ::testing::Test {
    // Records name contained objects by class, so the handlers of such classes are requested
    // before anything is read. Text and Wide serve just as outermost objects, whose records carry
    // no class name.
    void SetUp() override {
        GetTypeHandler<Leaf>();
        GetTypeHandler<LeafPlus>();
        GetTypeHandler<Holder>();
        GetTypeHandler<Chain>();
    }
    template <class T>
    static Bytes Write(T& obj, Enumerator* dictionary = nullptr, Enumerator* exclusions = nullptr) {
        MemoryBinStream m;
        obj.WriteBinary(&obj, nullptr, &m, dictionary, exclusions);
        return Bytes(m.Data(), m.Data() + m.Size());
    }
    // The stream keeps separate read and write positions, so reading starts at the first byte put
    // in. Failure is not returned; tests ask BinaryReadFailed() afterwards.
    template <class T>
    static void Read(T& obj, const Bytes& bytes, Enumerator* dictionary = nullptr) {
        MemoryBinStream m;
        m.Write(bytes.data(), static_cast<int>(bytes.size()));
        obj.ReadBinary(&obj, nullptr, &m, dictionary);
    }
    // Holds for fewer than 254 characters, since 0xFE and 0xFF in the length byte announce other
    // forms.
    static Bytes Str(const char* text) {
        const size_t n = std::strlen(text);
        Bytes b(n + 1);
        b[0] = static_cast<uint8_t>(n);
        std::memcpy(b.data() + 1, text, n);
        return b;
    }
    static Bytes Cat(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    testing_support::RecordingHooks rec;
};

}  // namespace

// n starts at 4 in a new Holder, so reading the lone count byte 00 has to set it to 0 actively;
// otherwise a written 0 would come back as 4.
TEST_F(BinaryRecord, ResetMembersWriteOneByteAndConstructorDefaultsAreNotKept) {
    Holder h;
    h.n = 0;
    EXPECT_EQ(Write(h), Bytes{0x00});
    Holder fresh;  // n is 4 after construction
    Read(fresh, Bytes{0x00});
    EXPECT_EQ(fresh.n, 0);
    h.n = 4;
    EXPECT_EQ(Write(h), (Bytes{0x01, 0x00, 0x04, 0x00, 0x00, 0x00}));
}

// Up to 253 characters the length takes one byte. From 254 on, 0xFE is followed by a 16-bit
// little-endian length: 300 is 0x012C, hence FE 2C 01.
TEST_F(BinaryRecord, StringFormsByteForByte) {
    struct Case {
        size_t length;
        Bytes head;
    } cases[] = {{0, {}}, {1, {0x01}}, {253, {0xFD}}, {254, {0xFE, 0xFE, 0x00}}, {300, {0xFE, 0x2C, 0x01}}};
    for (const Case& c : cases) {
        Text t;
        std::string s(c.length, 'q');
        t.s.Set(s.c_str());
        Bytes expect = c.length == 0 ? Bytes{0x00} : Cat({{0x01, 0x00}, c.head, Bytes(s.begin(), s.end())});
        EXPECT_EQ(Write(t), expect) << c.length;
        Text back;
        Read(back, expect);
        EXPECT_EQ(std::string(back.s.c_str()), s);
        EXPECT_EQ(back.s.string.text ? back.s.string.length : 0, static_cast<int>(c.length));
    }
    // Longer than 65535 bytes: cut there, so that the length matches the bytes.
    Text longer;
    std::string huge(70000, 'z');
    longer.s.Set(huge.c_str());
    Bytes bytes = Write(longer);
    // Member count and index take 2 bytes, the marker and its 16-bit length 3, then come the
    // characters kept.
    ASSERT_EQ(bytes.size(), 2u + 3u + 65535u);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[4], 0xFF);
    Text back;
    Read(back, bytes);
    EXPECT_EQ(back.s.string.length, 65535);
}

// 0xFF in place of a length means that a 16-bit dictionary index follows. Entries count from 0, so
// "fifth", the sixth name added, is 05 00.
TEST_F(BinaryRecord, DictionaryEntries) {
    Enumerator dict;
    for (const char* n : {"a", "b", "c", "d", "e", "fifth"}) dict.AddName(n);
    Text t;
    t.s.Set("fifth");
    Bytes bytes = Write(t, &dict);
    EXPECT_EQ(bytes, (Bytes{0x01, 0x00, 0xFF, 0x05, 0x00}));
    Text back;
    Read(back, bytes, &dict);
    EXPECT_STREQ(back.s.c_str(), "fifth");
    // Index 0xFFFF lies outside the six entries. The old text is there to show that the read
    // clears the member instead of leaving it alone.
    back.s.Set("x");
    Read(back, Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF}, &dict);
    EXPECT_STREQ(back.s.c_str(), "");
    back.s.Set("x");
    Read(back, bytes);  // no dictionary: the empty text
    EXPECT_STREQ(back.s.c_str(), "");
    t.s.Set("absent");
    EXPECT_EQ(Write(t, &dict), Cat({{0x01, 0x00}, Str("absent")}));
}

TEST_F(BinaryRecord, ContainersWriteCountClassNameAndRecord) {
    Holder h;
    h.n = 0;
    Leaf* a = new Leaf;
    a->value = 1;
    h.items.Add(a);
    h.items.Add(new Leaf);
    // Index 2, a 32-bit count of 2, then a class name and a nested record per element. The second
    // Leaf has nothing but reset values, so its record is the single byte 00.
    Bytes items = Cat({{0x02, 0x02, 0x00, 0x00, 0x00},
                       Str("Leaf"),
                       {0x01, 0x00, 0x01, 0x00, 0x00, 0x00},
                       Str("Leaf"),
                       {0x00}});
    EXPECT_EQ(Write(h), Cat({{0x01}, items}));

    LeafPlus* p = new LeafPlus;
    p->weight = 1.0f;
    h.single.Adopt(p);
    h.nested.value = 7;
    h.on = true;
    h.text.Set("hi");
    Bytes all = Write(h);
    Holder back;
    back.items.Add(new Leaf);  // replaced by the read
    Read(back, all);
    ASSERT_EQ(back.items.Count(), 2);
    EXPECT_EQ(back.items[0]->value, 1);
    EXPECT_EQ(back.items[1]->value, 0);
    EXPECT_EQ(back.items[0]->parent, &back.items);
    ASSERT_NE(back.single.Get(), nullptr);
    EXPECT_STREQ(back.single.Get()->GetClassName(), "LeafPlus");
    EXPECT_EQ(static_cast<LeafPlus*>(back.single.Get())->weight, 1.0f);
    EXPECT_EQ(back.nested.value, 7);
    EXPECT_TRUE(back.on);
    EXPECT_STREQ(back.text.c_str(), "hi");
    EXPECT_EQ(Write(back), all);
    EXPECT_FALSE(BinaryReadFailed());
}

// The excluded name reaches the Leaf objects below the Holder too: 3 and 9 were set but come back
// as 0, while n and tag are not listed and survive.
TEST_F(BinaryRecord, ExclusionsApplyAtEveryDepth) {
    Holder h;
    h.n = 5;
    h.nested.value = 3;
    Leaf* a = new Leaf;
    a->value = 9;
    a->tag.Set("t");
    h.items.Add(a);
    Enumerator exclusions;
    exclusions.Add("value", 1);
    Holder back;
    Read(back, Write(h, nullptr, &exclusions));
    EXPECT_EQ(back.n, 5);
    EXPECT_EQ(back.nested.value, 0);
    ASSERT_EQ(back.items.Count(), 1);
    EXPECT_EQ(back.items[0]->value, 0);
    EXPECT_STREQ(back.items[0]->tag.c_str(), "t");
}

// The count byte is 2 for a and c. Reading turns c from 8 to 3, but the hidden b keeps its 7,
// where a visible member absent from the record would have become 0.
TEST_F(BinaryRecord, MaskedMembersAreNeitherWrittenNorReset) {
    Moded m;  // mask 1: a and c visible, b not
    m.a = 1;
    m.b = 2;
    m.c = 3;
    Bytes bytes = Write(m);
    EXPECT_EQ(bytes[0], 2);
    Moded back;
    back.b = 7;
    back.c = 8;
    Read(back, bytes);
    EXPECT_EQ(back.a, 1);
    EXPECT_EQ(back.b, 7);
    EXPECT_EQ(back.c, 3);
}

// The count is one byte as well, so at most 255 members go out, indices 0 to 254. That makes
// v[254] the last one to survive the trip, and dropping the rest is no read failure.
TEST_F(BinaryRecord, IndicesBeyondAByteAreNotWritten) {
    Wide w;
    w.v[0] = 1;
    w.v[299] = 1;
    Wide back;
    Read(back, Write(w));
    EXPECT_EQ(back.v[0], 1);
    EXPECT_EQ(back.v[299], 0);
    for (int& x : w.v) x = 2;
    Bytes all = Write(w);
    EXPECT_EQ(all[0], 255);
    Read(back, all);
    EXPECT_EQ(back.v[254], 2);
    EXPECT_EQ(back.v[255], 0);
    EXPECT_FALSE(BinaryReadFailed());
}

// FF FF FF 7F promises 2147483647 elements, FE 00 10 promises 4096 characters with one present,
// and 03 promises three members but supplies one. Holder is a known class but not a Leaf, so items
// must refuse it.
TEST_F(BinaryRecord, HostileRecordsStopTheWholeReadWithOneLogLine) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"unknown element class",
         Cat({{0x02, 0x02, 0x01, 0x00, 0x00, 0x00}, Str("NoSuchClass"), {0x00, 0x05, 0x01}})},
        {"element of another class", Cat({{0x01, 0x02, 0x01, 0x00, 0x00, 0x00}, Str("Holder"), {0x00}})},
        {"index outside the table", Bytes{0x02, 0x09, 0x00, 0x05, 0x01}},
        {"count beyond the bytes", Bytes{0x01, 0x02, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"string beyond the bytes", Bytes{0x01, 0x01, 0xFE, 0x00, 0x10, 'a'}},
        {"record cut short", Bytes{0x03, 0x00, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        rec.logLines.clear();
        Holder back;
        back.on = false;
        Read(back, c.bytes);
        EXPECT_TRUE(BinaryReadFailed()) << c.what;
        EXPECT_EQ(rec.logLines.size(), 1u) << c.what;
        EXPECT_FALSE(back.on) << c.what << ": nothing after the failure is read";
    }
    // A good read afterwards starts afresh.
    Holder ok;
    Read(ok, Bytes{0x01, 0x05, 0x01});
    EXPECT_FALSE(BinaryReadFailed());
    EXPECT_TRUE(ok.on);
}

// One level is nine bytes: one member, index 1 for next, a 01 byte, then the length and letters of
// the class name. The final loop counts the objects really built, as the record asks for 200.
TEST_F(BinaryRecord, NestingIsBounded) {
    Bytes deep;
    for (int i = 0; i < 200; ++i) deep.insert(deep.end(), {0x01, 0x01, 0x01, 0x05, 'C', 'h', 'a', 'i', 'n'});
    deep.push_back(0x00);
    Chain c;
    Read(c, deep);
    EXPECT_TRUE(BinaryReadFailed());
    int depth = 0;
    for (Chain* p = &c; p->next.Get(); p = p->next.Get()) ++depth;
    EXPECT_LE(depth, kMaxBinaryNesting);
}

TEST_F(BinaryRecord, MutatedRecordsNeverCrash) {
    Holder h;
    h.n = 3;
    h.text.Set("some text here");
    for (int i = 0; i < 3; ++i) {
        Leaf* l = i == 1 ? new LeafPlus : new Leaf;
        l->value = i;
        l->tag.Set("leaf");
        h.items.Add(l);
    }
    h.single.Adopt(new Leaf);
    const Bytes good = Write(h);
    // The fixed seed yields the same damaged records on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % b.size();
            switch (rng() % 3) {
                case 0: b[at] = static_cast<uint8_t>(rng()); break;
                case 1: b.resize(at); break;
                default: b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
            }
            // A cut at 0 empties the vector, and the next rng() % b.size() would divide by zero.
            if (b.empty()) b.push_back(0);
        }
        Holder back;
        Read(back, b);
        // Whether the read succeeded is left open; even one that failed halfway must not leave a
        // null element in the array.
        for (int i = 0; i < back.items.Count(); ++i) EXPECT_EQ(back.items[i] == nullptr, false);
    }
}
