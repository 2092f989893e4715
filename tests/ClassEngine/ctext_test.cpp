// ctext::ParseFloat reads numbers as strtof does in the "C" locale, over the
// grammar it accepts.

#include "ClassEngine/ctext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sys/mman.h>
#include <unistd.h>
#include <random>
#include <string>

namespace {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// strtof in the "C" locale of the number text, with a decimal comma read as a
// point.
float Strtof(std::string text) {
    if (size_t comma = text.find(','); comma != std::string::npos) text[comma] = '.';
    return strtof_l(text.c_str(), nullptr, CLocale());
}

uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

}  // namespace

TEST(CtextParseFloat, TableOfFormsAgainstStrtof) {
    // Each text, and the part of it that is the number (nullptr: none, so 0
    // and not ok).
    struct Case {
        const char* text;
        const char* number;
    } cases[] = {
        // As the files hold them ("%f"), with blanks, signs and trailing text.
        {"0.500000", "0.500000"},
        {"-123.456001", "-123.456001"},
        {"   42.000000", "42.000000"},
        {"\t\r\n\v\f7.25", "7.25"},
        {"+3.5", "3.5"},
        {"-0.000000", "-0.000000"},
        {"1.5 2.5", "1.5"},
        {"12abc", "12"},
        {"1.2.3", "1.2"},
        {"0.1f", "0.1"},
        // Points, commas and exponents; how much of each is read.
        {".5", ".5"},
        {"5.", "5."},
        {"-.25", "-.25"},
        {"1,5", "1,5"},
        {"-,75", "-,75"},
        {"1,5,3", "1,5"},
        {"1.5,3", "1.5"},
        {"1e5,3", "1e5"},
        {"2,5e2", "2,5e2"},
        {"1e5", "1e5"},
        {"1E-5", "1E-5"},
        {"1.e3", "1.e3"},
        {"1e+", "1"},
        {"1e", "1"},
        {"1e-x", "1"},
        {"1e005", "1e005"},
        {"7e0000000000000000000000001", "7e0000000000000000000000001"},
        {"0x10", "0"},
        // Rounding, range and long texts.
        {"0.1", "0.1"},
        {"16777217", "16777217"},
        {"3.4028235e38", "3.4028235e38"},
        {"3.5e38", "3.5e38"},
        {"-1e39", "-1e39"},
        {"1e-45", "1e-45"},
        {"1e-46", "1e-46"},
        {"-1e-50", "-1e-50"},
        {"1.17549435e-38", "1.17549435e-38"},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000123e70",
         "0.000000000000000000000000000000000000000000000000000000000000000000000000000123e70"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890"},
        // Exactly halfway between two floats (ties to the even one), and just
        // either side of halfway.
        {"8388608.5", "8388608.5"},
        {"8388609.5", "8388609.5"},
        {"16777219", "16777219"},
        {"33554434", "33554434"},
        {"1.5e-45", "1.5e-45"},
        {"0.5000000298023223876953125", "0.5000000298023223876953125"},
        {"0.50000002980232238769531250000000001", "0.50000002980232238769531250000000001"},
        {"0.50000002980232238769531249999999999", "0.50000002980232238769531249999999999"},
        // 19 and 20 significant digits, and leading zeros that do not count.
        {"1234567890123456789", "1234567890123456789"},
        {"9999999999999999999", "9999999999999999999"},
        {"12345678901234567890", "12345678901234567890"},
        {"99999999999999999999e-20", "99999999999999999999e-20"},
        {"0.000000000000000000000000001234567890123456789", "0.000000000000000000000000001234567890123456789"},
        {"00000000000000000000000000000000000001.5", "00000000000000000000000000000000000001.5"},
        // Subnormals, the edge of zero and of the largest float.
        {"1.401298464324817e-45", "1.401298464324817e-45"},
        {"7.006492321624085e-46", "7.006492321624085e-46"},
        {"7.006492321624087e-46", "7.006492321624087e-46"},
        {"1.1754942e-38", "1.1754942e-38"},
        {"-2.3509885615147286e-38", "-2.3509885615147286e-38"},
        {"340282356779733661637539395458142568447", "340282356779733661637539395458142568447"},
        {"340282356779733661637539395458142568448", "340282356779733661637539395458142568448"},
        {"3.4028235677973366e38", "3.4028235677973366e38"},
        {"-0e999", "-0e999"},
        {"1e-99999999999999999999999", "1e-99999999999999999999999"},
        {"1e99999999999999999999999", "1e99999999999999999999999"},
        // Longer than any field of the files: every digit counts.
        {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000e-125",
         "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000e-125"},
        // No number: nothing is read.
        {"", nullptr},
        {"   ", nullptr},
        {"abc", nullptr},
        {"-", nullptr},
        {"+", nullptr},
        {".", nullptr},
        {",", nullptr},
        {"+-1", nullptr},
        {"-+1", nullptr},
        {"--1", nullptr},
        {"e5", nullptr},
        {".e5", nullptr},
        {"inf", nullptr},
        {"-inf", nullptr},
        {"nan", nullptr},
        {"infinity", nullptr},
    };
    for (const Case& c : cases) {
        bool ok = true;
        const float got = ctext::ParseFloat(c.text, &ok);
        EXPECT_EQ(ok, c.number != nullptr) << '"' << c.text << '"';
        const float want = c.number ? Strtof(c.number) : 0.0f;
        EXPECT_EQ(Bits(got), Bits(want)) << '"' << c.text << "\": " << got << " != " << want;
    }
    bool ok = true;
    EXPECT_EQ(ctext::ParseFloat(nullptr, &ok), 0.0f);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ctext::ParseFloat("2.5"), 2.5f);
    EXPECT_TRUE(std::isinf(ctext::ParseFloat("1e40")));
}

TEST(CtextParseFloat, RandomTextsRoundAsStrtof) {
    // Digit strings of every length around the float's precision, with points,
    // commas, exponents and signs; many sit near halfway between two floats.
    std::mt19937 rng(31);
    auto digit = [&] { return char('0' + rng() % 10); };
    for (int i = 0; i < 200000; ++i) {
        std::string number;
        if (rng() % 3 == 0) number += "-+"[rng() % 2];
        const int intDigits = int(rng() % 12), fracDigits = int(rng() % 30);
        for (int k = 0; k < intDigits; ++k) number += digit();
        if (fracDigits > 0 || intDigits == 0) {
            number += rng() % 8 == 0 ? ',' : '.';
            for (int k = 0; k < std::max(fracDigits, intDigits == 0 ? 1 : 0); ++k) number += digit();
        }
        if (rng() % 3 == 0) number += "e" + std::to_string(int(rng() % 100) - 55);
        const std::string text = std::string(rng() % 3, ' ') + number + (rng() % 2 ? "" : " x");
        bool ok = false;
        const float got = ctext::ParseFloat(text.c_str(), &ok);
        ASSERT_TRUE(ok) << text;
        ASSERT_EQ(Bits(got), Bits(Strtof(number))) << '"' << text << '"';
    }
}

TEST(CtextParseFloat, PrintedFloatsReadBackExactly) {
    // Floats of every exponent, subnormals included, printed with 9 and 17
    // significant digits read back as the same bits; doubles printed with 17
    // digits, and the exact midpoints between neighbouring floats, round as
    // strtof rounds them.
    std::mt19937 rng(47);
    char text[96];
    for (int i = 0; i < 300000; ++i) {
        uint32_t bits = uint32_t(rng());
        if ((bits & 0x7F800000u) == 0x7F800000u) bits &= 0xBFFFFFFFu;  // no infinity or NaN
        float f;
        std::memcpy(&f, &bits, 4);
        for (const char* format : {"%.9g", "%.17g"}) {
            std::snprintf(text, sizeof text, format, double(f));
            ASSERT_EQ(Bits(ctext::ParseFloat(text)), bits) << text;
        }
        const float g = std::nextafter(f, f < 0 ? -INFINITY : INFINITY);
        if (!std::isinf(g)) {
            // Exact, and cut to 16 digits: a text whose nearest double is the
            // midpoint, though the text itself lies to one side of it.
            for (const char* format : {"%.60g", "%.16g"}) {
                std::snprintf(text, sizeof text, format, (double(f) + double(g)) / 2);
                ASSERT_EQ(Bits(ctext::ParseFloat(text)), Bits(Strtof(text))) << text;
            }
        }
        uint64_t dbits = (uint64_t(rng()) << 32) | rng();
        double d;
        std::memcpy(&d, &dbits, 8);
        if (std::isfinite(d) && std::fabs(d) < 1e39 && std::fabs(d) > 1e-46) {
            std::snprintf(text, sizeof text, i % 2 ? "%.17g" : "%.12e", d);
            ASSERT_EQ(Bits(ctext::ParseFloat(text)), Bits(Strtof(text))) << text;
        }
    }
}

TEST(CtextParseFloat, TextsEndingAtAnUnreadablePage) {
    // A number that ends right before memory that cannot be read: nothing
    // after the terminator is touched.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* mem = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    char* base = static_cast<char*>(mem);
    ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
    for (const char* number : {"7", "-1.5", "12345.678901", "0,25", "123456789012.5", "1e5", "1234567890123456789012"}) {
        const size_t n = std::strlen(number) + 1;
        char* text = base + page - n;
        std::memcpy(text, number, n);
        bool ok = false;
        EXPECT_EQ(Bits(ctext::ParseFloat(text, &ok)), Bits(Strtof(number))) << number;
        EXPECT_TRUE(ok) << number;
    }
    munmap(mem, 2 * page);
}
