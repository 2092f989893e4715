#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/khash.h"
#include "tests/support/recording_hooks.h"

using testing_support::RecordingHooks;

namespace {

std::string Name(int i) { return "member_" + std::to_string(i); }

Str_for_hash Key(const char* text) {
    Str_for_hash k;
    k.text = text;
    return k;
}

}  // namespace

TEST(KHash, DenseIndicesAndGrowth) {
    Hash<Str_for_hash, 257, 256> h;
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) names.push_back(Name(i));
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(h.Add(Key(names[i].c_str())), i);
        if (i == 255) {
            EXPECT_EQ(h.Capacity(), 256);
        }
        if (i == 256) {
            EXPECT_EQ(h.Capacity(), 384);
        }
    }
    EXPECT_EQ(h.Capacity(), 864);
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(h.Find(Key(names[i].c_str())), i);
        EXPECT_STREQ(h.GetKey(i), names[i].c_str());
    }
    EXPECT_EQ(h.Add(Key(names[300].c_str())), 300);
    EXPECT_EQ(h.Count(), 600);
    EXPECT_EQ(h.Find(Key("absent")), -1);
    EXPECT_EQ(h.Find(Key("Member_1")), -1);  // case-sensitive
}

TEST(KHash, HighBytesCountNegative) {
    EXPECT_EQ(khash_detail::HashText("\xC3\xA9"), uint32_t(-61 + -87));
    Hash<Str_for_hash, 1027, 1024> h;
    EXPECT_EQ(h.Add(Key("caf\xC3\xA9")), 0);
    EXPECT_EQ(h.Add(Key("\xFF\xFE")), 1);
    EXPECT_EQ(h.Find(Key("caf\xC3\xA9")), 0);
    EXPECT_EQ(h.Find(Key("\xFF\xFE")), 1);
}

TEST(KHash, IndexChecks) {
    RecordingHooks rec;
    Hash<Str_for_hash, 257, 256> h;
    h.Add(Key("a"));
    EXPECT_EQ(h.GetKey(1), nullptr);
    EXPECT_EQ(h.GetKey(-1), nullptr);
    EXPECT_TRUE(rec.assertions.empty());
    h.EntryAt(5);
    ASSERT_EQ(rec.assertions.size(), 1u);
    EXPECT_EQ(rec.assertions[0].file, "classengine\\khash");
    EXPECT_EQ(rec.assertions[0].expr, "idx >= 0 && idx < m_NEntries");
    EXPECT_EQ(rec.assertions[0].line, 73);
}

TEST(NameSet, ListThenHashKeepsIndices) {
    NameSet s;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back(Name(i));
    for (int i = 0; i < 3; ++i) s.Add(names[i].c_str());
    EXPECT_EQ(s.IndexOf(names[1].c_str()), 1);
    EXPECT_FALSE(s.IsHashed());
    for (int i = 3; i < 15; ++i) s.Add(names[i].c_str());
    EXPECT_FALSE(s.IsHashed());
    EXPECT_EQ(s.Count(), 15);
    s.Add(names[15].c_str());  // the 16th name
    EXPECT_TRUE(s.IsHashed());
    EXPECT_EQ(s.IndexOf(names[15].c_str()), 15);
    for (int i = 16; i < 40; ++i) s.Add(names[i].c_str());
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(s.IndexOf(names[i].c_str()), i);
        EXPECT_STREQ(s.GetName(i), names[i].c_str());
    }
    s.Add(names[7].c_str());  // already present in hash mode
    EXPECT_EQ(s.Count(), 40);
    EXPECT_EQ(s.GetName(40), nullptr);
    EXPECT_EQ(s.GetName(-1), nullptr);
    EXPECT_EQ(s.IndexOf(nullptr), -1);
    EXPECT_EQ(s.IndexOf("nothing"), -1);

    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.IsHashed());
    s.Add("again");
    EXPECT_EQ(s.IndexOf("again"), 0);
    EXPECT_FALSE(s.IsHashed());
}

TEST(NameSet, ListModeAppendsDuplicatesAndIgnoresNull) {
    NameSet s;
    EXPECT_EQ(s.IndexOf("x"), -1);
    s.Add(nullptr);
    EXPECT_EQ(s.Count(), 0);
    s.Add("x");
    s.Add("y");
    s.Add("x");
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.IndexOf("x"), 0);
    EXPECT_STREQ(s.GetName(2), "x");
    EXPECT_EQ(s.GetName(3), nullptr);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
}
