/*
 * Checks path comparison and the byte-at-a-time UTF-8 decoder. The path table runs both the
 * unlimited and the length-limited compare through one loop. The decoder tests go from a single
 * sequence, through a table of valid and malformed input, to a round trip over the whole code
 * point range. The last two share the Decode helper, which carries state and the partial code
 * point from byte to byte.
 */
#include "comms/core/text_primitives.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
    const char* a;
    const char* b;
    int n;  // -1: ComparePaths
    int expected;
};

TEST(ComparePaths, Table) {
    // Case and slash direction are folded before comparing. Raw '\\' (0x5C) sorts after '2' (0x32)
    // but '/' (0x2F) sorts before it, so "dir\\x" comes before "dir2" only because of the folding.
    // Results must be exactly -1, 0 or 1. A limit past the end, such as 10 for "abc", stops at the
    // terminator.
    const PathCase cases[] = {
        {"C:/Data/x", "c:\\data\\x", -1, 0},
        {"c:\\data\\x", "C:/Data/x", -1, 0},
        {"dir/x", "dir2", -1, -1},
        {"dir2", "dir/x", -1, 1},
        {"dir\\x", "dir2", -1, -1},
        {"abc", "abd", -1, -1},
        {"abd", "abc", -1, 1},
        {"B", "a", -1, 1},
        {"a", "B", -1, -1},
        {"ab", "abc", -1, -1},
        {"abc", "ab", -1, 1},
        {"", "", -1, 0},
        {"ABC", "abc", -1, 0},
        {"abcX", "abcY", 3, 0},
        {"abcX", "abcY", 4, -1},
        {"abc", "abc", 10, 0},
        {"x", "y", 0, 0},
    };
    for (const auto& c : cases) {
        int got = c.n < 0 ? comms::ComparePaths(c.a, c.b) : comms::ComparePathsN(c.a, c.b, c.n);
        EXPECT_EQ(got, c.expected) << c.a << " vs " << c.b << " n=" << c.n;
    }
}

// Decodes a whole byte string; returns the code points, or "reject".
std::u32string Decode(const std::string& bytes, bool* rejected) {
    std::u32string out;
    uint32_t state = 0, cp = 0;
    *rejected = false;
    for (unsigned char b : bytes) {
        // A true result means this byte completed a code point, and only then is cp taken.
        if (comms::Utf8DecodeStep(&state, &cp, b)) out.push_back(cp);
        if (state == comms::kUtf8Reject) {
            *rejected = true;
            return out;
        }
    }
    // A state other than 0 after the last byte means a sequence was left open, as with E2 82.
    if (state != 0) *rejected = true;
    return out;
}

TEST(Utf8DecodeStep, EuroSignStepByStep) {
    uint32_t state = 0, cp = 0;
    EXPECT_FALSE(comms::Utf8DecodeStep(&state, &cp, 0xE2));
    EXPECT_FALSE(comms::Utf8DecodeStep(&state, &cp, 0x82));
    // The payload bits join as 0x2000 + 0x80 + 0x2C = 0x20AC.
    EXPECT_TRUE(comms::Utf8DecodeStep(&state, &cp, 0xAC));
    EXPECT_EQ(cp, 0x20ACu);
    state = 0;
    // A continuation byte cannot start a sequence, so it rejects at once.
    EXPECT_FALSE(comms::Utf8DecodeStep(&state, &cp, 0x80));
    EXPECT_EQ(state, comms::kUtf8Reject);
}

TEST(Utf8DecodeStep, Table) {
    struct Case {
        std::string bytes;
        bool rejected;
        std::u32string cps;
    };
    // The valid rows include range edges: 7F is the last one-byte value, U+D7FF the last before
    // the surrogates and U+10FFFF the last of all.
    const Case cases[] = {
        {"A", false, U"A"},
        {"\x7F", false, U"\x7F"},
        {"\xC2\xA9", false, U"\u00A9"},
        {"\xED\x9F\xBF", false, U"\uD7FF"},
        {"\xEF\xBF\xBD", false, U"\uFFFD"},
        {"\xF0\x9F\x98\x80", false, U"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", false, U"\U0010FFFF"},
        {"\xC0\x80", true, U""},          // overlong
        {"\xE0\x80\xAF", true, U""},      // overlong
        {"\xED\xA0\x80", true, U""},      // surrogate
        {"\xF4\x90\x80\x80", true, U""},  // above U+10FFFF
        {"\xF5", true, U""},
        {"\xFF", true, U""},
        {"\xE2\x82", true, U""},  // cut short
    };
    for (const auto& c : cases) {
        bool rejected = false;
        auto got = Decode(c.bytes, &rejected);
        EXPECT_EQ(rejected, c.rejected) << c.bytes.size() << " bytes";
        if (!c.rejected) {
            EXPECT_EQ(got, c.cps);
        }
    }
}

TEST(Utf8DecodeStep, EveryScalarValueRoundTrips) {
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates have no valid UTF-8 form, and the table above expects them to be rejected.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string s;
        if (cp < 0x80) {
            s += char(cp);
        } else if (cp < 0x800) {
            s += char(0xC0 | (cp >> 6));
            s += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += char(0xE0 | (cp >> 12));
            s += char(0x80 | ((cp >> 6) & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        } else {
            // U+1F600 becomes F0 9F 98 80: the top bits are 0, then come 0x1F, 0x18 and 0.
            s += char(0xF0 | (cp >> 18));
            s += char(0x80 | ((cp >> 12) & 0x3F));
            s += char(0x80 | ((cp >> 6) & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        }
        bool rejected = false;
        auto got = Decode(s, &rejected);
        ASSERT_FALSE(rejected) << std::hex << cp;
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0], cp);
    }
}

}  // namespace
