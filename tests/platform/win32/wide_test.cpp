#include "platform/win32/wide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WideTexts, WellFormedUtf8BecomesUtf16AndAnythingElseIsRefused) {
    std::u16string out;
    const std::string good = "a\xC3\x9C\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, U+00DC, U+20AC, U+1F600
    ASSERT_TRUE(win32::Utf8ToUtf16(good.data(), good.size(), &out));
    EXPECT_EQ(out, (std::u16string{u'a', 0xDC, 0x20AC, 0xD83D, 0xDE00}));
    const std::string bad[] = {
        "\xFF",              // no such lead byte
        "\x80",              // a continuation alone
        "\xC3",              // cut short
        "\xE2\x82",          // cut short
        "\xC0\xAF",          // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        std::string("a\0b", 3),
    };
    for (const std::string& b : bad) {
        out.assign(1, u'x');
        EXPECT_FALSE(win32::Utf8ToUtf16(b.data(), b.size(), &out)) << b;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
