#include "ClassEngine/ctext.h"

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <system_error>

namespace ctext {

namespace {

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the "C" locale for the life of the object.
class ScopedCLocale {
public:
    ScopedCLocale() : old_(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
    ~ScopedCLocale() {
        if (old_) uselocale(old_);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t old_;
};

}  // namespace

int FormatV(char* out, size_t size, const char* format, va_list args) {
    ScopedCLocale c;
    return std::vsnprintf(out, size, format, args);
}

int Format(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatV(out, size, format, args);
    va_end(args);
    return n;
}

int Scan(const char* text, const char* format, ...) {
    ScopedCLocale c;
    va_list args;
    va_start(args, format);
    int n = std::vsscanf(text, format, args);
    va_end(args);
    return n;
}

namespace {

inline bool IsDigit(char c) { return unsigned(c - '0') < 10; }

// strtof under the "C" locale of a number text without its terminator.
float StrtofC(const char* first, const char* last) {
    const std::string copy(first, last);
    return CLocale() ? strtof_l(copy.c_str(), nullptr, CLocale()) : std::strtof(copy.c_str(), nullptr);
}

// The float nearest to the number text [first, last) (an optional minus,
// digits with an optional "." and an optional exponent), as strtof rounds it.
float ReadNumber(const char* first, const char* last) {
    float v = 0.0f;
    const std::from_chars_result r = std::from_chars(first, last, v);
    // from_chars leaves the value alone when it overflows or underflows to
    // zero; strtof answers the infinity or the zero, which it gives here.
    if (r.ec == std::errc::result_out_of_range) return StrtofC(first, last);
    return v;
}

// The number's extent by ParseFloat's grammar, read by the library: for the
// few texts that ParseFloat's own routes below cannot round with certainty
// (many digits close to halfway between two floats); answers false when there
// are no digits.
bool ReadSlow(const char* first, float* out) {
    const char* p = first;
    if (*p == '-') ++p;
    bool digits = false;
    while (IsDigit(*p)) ++p, digits = true;
    const char* comma = nullptr;
    if (*p == '.' || *p == ',') {
        if (*p == ',') comma = p;
        ++p;
        while (IsDigit(*p)) ++p, digits = true;
    }
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            p = e;
            while (IsDigit(*p)) ++p;
        }
    }
    if (!comma) {
        *out = ReadNumber(first, p);
    } else {
        // The decimal comma becomes a point in a copy.
        std::string copy(first, p);
        copy[size_t(comma - first)] = '.';
        *out = ReadNumber(copy.data(), copy.data() + copy.size());
    }
    return true;
}

// ParseFloat's own routes. A text's digits become w * 10^q with the first 19
// significant digits in w; most texts then round in one double operation,
// nearly all the rest through a 128-bit product with a power of five.

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 5^q for q in kMinPow10..kMaxPow10 as 128 bits {high word, low word}, scaled
// by a power of two so that the top bit is set. For q >= 0 the value is cut
// (rounded down) to 128 bits. For -27 <= q < 0 it is
// floor(2^(127 + bits(5^-q)) / 5^-q) + 1, a reciprocal exact enough that the
// product with any 64-bit integer has the exact quotient in its top bits; for
// q < -27 it is floor(2^(128 + 2 bits(5^-q)) / 5^-q) + 1 cut to 128 bits.
// Below kMinPow10 every 64-bit w gives zero, above kMaxPow10 an infinity.
constexpr int kMinPow10 = -65;
constexpr int kMaxPow10 = 38;
constexpr uint64_t kPow5[kMaxPow10 - kMinPow10 + 1][2] = {
    {0x86ccbb52ea94baeau, 0x98e947129fc2b4e9u},  // -65
    {0xa87fea27a539e9a5u, 0x3f2398d747b36224u},  // -64
    {0xd29fe4b18e88640eu, 0x8eec7f0d19a03aadu},  // -63
    {0x83a3eeeef9153e89u, 0x1953cf68300424acu},  // -62
    {0xa48ceaaab75a8e2bu, 0x5fa8c3423c052dd7u},  // -61
    {0xcdb02555653131b6u, 0x3792f412cb06794du},  // -60
    {0x808e17555f3ebf11u, 0xe2bbd88bbee40bd0u},  // -59
    {0xa0b19d2ab70e6ed6u, 0x5b6aceaeae9d0ec4u},  // -58
    {0xc8de047564d20a8bu, 0xf245825a5a445275u},  // -57
    {0xfb158592be068d2eu, 0xeed6e2f0f0d56712u},  // -56
    {0x9ced737bb6c4183du, 0x55464dd69685606bu},  // -55
    {0xc428d05aa4751e4cu, 0xaa97e14c3c26b886u},  // -54
    {0xf53304714d9265dfu, 0xd53dd99f4b3066a8u},  // -53
    {0x993fe2c6d07b7fabu, 0xe546a8038efe4029u},  // -52
    {0xbf8fdb78849a5f96u, 0xde98520472bdd033u},  // -51
    {0xef73d256a5c0f77cu, 0x963e66858f6d4440u},  // -50
    {0x95a8637627989aadu, 0xdde7001379a44aa8u},  // -49
    {0xbb127c53b17ec159u, 0x5560c018580d5d52u},  // -48
    {0xe9d71b689dde71afu, 0xaab8f01e6e10b4a6u},  // -47
    {0x9226712162ab070du, 0xcab3961304ca70e8u},  // -46
    {0xb6b00d69bb55c8d1u, 0x3d607b97c5fd0d22u},  // -45
    {0xe45c10c42a2b3b05u, 0x8cb89a7db77c506au},  // -44
    {0x8eb98a7a9a5b04e3u, 0x77f3608e92adb242u},  // -43
    {0xb267ed1940f1c61cu, 0x55f038b237591ed3u},  // -42
    {0xdf01e85f912e37a3u, 0x6b6c46dec52f6688u},  // -41
    {0x8b61313bbabce2c6u, 0x2323ac4b3b3da015u},  // -40
    {0xae397d8aa96c1b77u, 0xabec975e0a0d081au},  // -39
    {0xd9c7dced53c72255u, 0x96e7bd358c904a21u},  // -38
    {0x881cea14545c7575u, 0x7e50d64177da2e54u},  // -37
    {0xaa242499697392d2u, 0xdde50bd1d5d0b9e9u},  // -36
    {0xd4ad2dbfc3d07787u, 0x955e4ec64b44e864u},  // -35
    {0x84ec3c97da624ab4u, 0xbd5af13bef0b113eu},  // -34
    {0xa6274bbdd0fadd61u, 0xecb1ad8aeacdd58eu},  // -33
    {0xcfb11ead453994bau, 0x67de18eda5814af2u},  // -32
    {0x81ceb32c4b43fcf4u, 0x80eacf948770ced7u},  // -31
    {0xa2425ff75e14fc31u, 0xa1258379a94d028du},  // -30
    {0xcad2f7f5359a3b3eu, 0x096ee45813a04330u},  // -29
    {0xfd87b5f28300ca0du, 0x8bca9d6e188853fcu},  // -28
    {0x9e74d1b791e07e48u, 0x775ea264cf55347eu},  // -27
    {0xc612062576589ddau, 0x95364afe032a819eu},  // -26
    {0xf79687aed3eec551u, 0x3a83ddbd83f52205u},  // -25
    {0x9abe14cd44753b52u, 0xc4926a9672793543u},  // -24
    {0xc16d9a0095928a27u, 0x75b7053c0f178294u},  // -23
    {0xf1c90080baf72cb1u, 0x5324c68b12dd6339u},  // -22
    {0x971da05074da7beeu, 0xd3f6fc16ebca5e04u},  // -21
    {0xbce5086492111aeau, 0x88f4bb1ca6bcf585u},  // -20
    {0xec1e4a7db69561a5u, 0x2b31e9e3d06c32e6u},  // -19
    {0x9392ee8e921d5d07u, 0x3aff322e62439fd0u},  // -18
    {0xb877aa3236a4b449u, 0x09befeb9fad487c3u},  // -17
    {0xe69594bec44de15bu, 0x4c2ebe687989a9b4u},  // -16
    {0x901d7cf73ab0acd9u, 0x0f9d37014bf60a11u},  // -15
    {0xb424dc35095cd80fu, 0x538484c19ef38c95u},  // -14
    {0xe12e13424bb40e13u, 0x2865a5f206b06fbau},  // -13
    {0x8cbccc096f5088cbu, 0xf93f87b7442e45d4u},  // -12
    {0xafebff0bcb24aafeu, 0xf78f69a51539d749u},  // -11
    {0xdbe6fecebdedd5beu, 0xb573440e5a884d1cu},  // -10
    {0x89705f4136b4a597u, 0x31680a88f8953031u},  // -9
    {0xabcc77118461cefcu, 0xfdc20d2b36ba7c3eu},  // -8
    {0xd6bf94d5e57a42bcu, 0x3d32907604691b4du},  // -7
    {0x8637bd05af6c69b5u, 0xa63f9a49c2c1b110u},  // -6
    {0xa7c5ac471b478423u, 0x0fcf80dc33721d54u},  // -5
    {0xd1b71758e219652bu, 0xd3c36113404ea4a9u},  // -4
    {0x83126e978d4fdf3bu, 0x645a1cac083126eau},  // -3
    {0xa3d70a3d70a3d70au, 0x3d70a3d70a3d70a4u},  // -2
    {0xccccccccccccccccu, 0xcccccccccccccccdu},  // -1
    {0x8000000000000000u, 0x0000000000000000u},  // 0
    {0xa000000000000000u, 0x0000000000000000u},  // 1
    {0xc800000000000000u, 0x0000000000000000u},  // 2
    {0xfa00000000000000u, 0x0000000000000000u},  // 3
    {0x9c40000000000000u, 0x0000000000000000u},  // 4
    {0xc350000000000000u, 0x0000000000000000u},  // 5
    {0xf424000000000000u, 0x0000000000000000u},  // 6
    {0x9896800000000000u, 0x0000000000000000u},  // 7
    {0xbebc200000000000u, 0x0000000000000000u},  // 8
    {0xee6b280000000000u, 0x0000000000000000u},  // 9
    {0x9502f90000000000u, 0x0000000000000000u},  // 10
    {0xba43b74000000000u, 0x0000000000000000u},  // 11
    {0xe8d4a51000000000u, 0x0000000000000000u},  // 12
    {0x9184e72a00000000u, 0x0000000000000000u},  // 13
    {0xb5e620f480000000u, 0x0000000000000000u},  // 14
    {0xe35fa931a0000000u, 0x0000000000000000u},  // 15
    {0x8e1bc9bf04000000u, 0x0000000000000000u},  // 16
    {0xb1a2bc2ec5000000u, 0x0000000000000000u},  // 17
    {0xde0b6b3a76400000u, 0x0000000000000000u},  // 18
    {0x8ac7230489e80000u, 0x0000000000000000u},  // 19
    {0xad78ebc5ac620000u, 0x0000000000000000u},  // 20
    {0xd8d726b7177a8000u, 0x0000000000000000u},  // 21
    {0x878678326eac9000u, 0x0000000000000000u},  // 22
    {0xa968163f0a57b400u, 0x0000000000000000u},  // 23
    {0xd3c21bcecceda100u, 0x0000000000000000u},  // 24
    {0x84595161401484a0u, 0x0000000000000000u},  // 25
    {0xa56fa5b99019a5c8u, 0x0000000000000000u},  // 26
    {0xcecb8f27f4200f3au, 0x0000000000000000u},  // 27
    {0x813f3978f8940984u, 0x4000000000000000u},  // 28
    {0xa18f07d736b90be5u, 0x5000000000000000u},  // 29
    {0xc9f2c9cd04674edeu, 0xa400000000000000u},  // 30
    {0xfc6f7c4045812296u, 0x4d00000000000000u},  // 31
    {0x9dc5ada82b70b59du, 0xf020000000000000u},  // 32
    {0xc5371912364ce305u, 0x6c28000000000000u},  // 33
    {0xf684df56c3e01bc6u, 0xc732000000000000u},  // 34
    {0x9a130b963a6c115cu, 0x3c7f400000000000u},  // 35
    {0xc097ce7bc90715b3u, 0x4b9f100000000000u},  // 36
    {0xf0bdc21abb48db20u, 0x1e86d40000000000u},  // 37
    {0x96769950b50d88f4u, 0x1314448000000000u},  // 38
};

constexpr uint32_t kInfinityBits = 0x7F800000u;

struct Wide {
    uint64_t high, low;
};

inline Wide Multiply(uint64_t a, uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {uint64_t(p >> 64), uint64_t(p)};
}

// The bits of the float nearest to w * 10^q (w < 2^64, ties to even), or -1
// when the 128-bit product cannot tell.
int64_t NearestFloatBits(uint64_t w, int64_t q) {
    if (w == 0 || q < kMinPow10) return 0;
    if (q > kMaxPow10) return kInfinityBits;
    const int lz = __builtin_clzll(w);
    w <<= lz;
    const uint64_t* t = kPow5[q - kMinPow10];
    Wide p = Multiply(w, t[0]);
    // Below the 25 bits that make the float and its rounding bit, the low
    // word of the power can only matter through a carry.
    constexpr uint64_t kBelow = ~uint64_t(0) >> 26;
    if ((p.high & kBelow) == kBelow) {
        const Wide s = Multiply(w, t[1]);
        p.low += s.high;
        if (p.low < s.high) ++p.high;
        if ((p.high & kBelow) == kBelow && p.low >= ~uint64_t(0) - 1) return -1;
    }
    const int top = int(p.high >> 63);
    const int shift = top + 38;
    uint64_t m = p.high >> shift;  // 24 bits of the float and one to round on
    // 10^q = 5^q * 2^q; the product's binary point sits floor(q log2 10) + 63
    // bits from the top of the table entry; 127 is the float's exponent bias.
    const int64_t log2Pow10 = (q * 217706) >> 16;  // floor(q * log2(10)) on this range
    int64_t e = log2Pow10 + 63 + top - lz + 127;
    if (e <= 0) {
        // Subnormal (or zero); rounding up may make it the smallest normal,
        // which the same bits encode.
        if (1 - e >= 64) return 0;
        m >>= 1 - e;
        m += m & 1;
        return int64_t(m >> 1);
    }
    // Exactly halfway between two floats, which only w * 10^q with q in
    // -17..10 can be: round to the even one.
    if (p.low <= 1 && q >= -17 && q <= 10 && (m & 3) == 1 && (m << shift) == p.high) m &= ~uint64_t(1);
    m += m & 1;
    m >>= 1;
    if (m >= (uint64_t(1) << 24)) {
        m = uint64_t(1) << 23;
        ++e;
    }
    if (e >= 255) return kInfinityBits;
    return int64_t((uint64_t(e) << 23) | (m & ((uint64_t(1) << 23) - 1)));
}

// Up to eight digits at a time. The eight bytes at p may reach past the
// text's terminator; they are read only when they lie on p's memory page,
// which is readable because p is, and no byte after the first non-digit
// counts. (The address checker would see the read past the text's end, so it
// leaves this one load alone.)
[[gnu::no_sanitize_address]] inline bool LoadEight(const char* p, uint64_t* out) {
    if ((reinterpret_cast<uintptr_t>(p) & 4095u) > 4096u - 8u) return false;
    std::memcpy(out, p, 8);
    return true;
}

constexpr uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// How many of the eight bytes x (the first one lowest) are digits before the
// first other byte, and their value.
inline int LeadingDigits(uint64_t x, uint64_t* value) {
    // Each byte less '0': a digit leaves 0..9, any other byte a value with its
    // top bit set, itself or once 0x76 is added. Borrows and carries run only
    // towards later bytes, so up to the first other byte all is exact.
    const uint64_t t = x - 0x3030303030303030u;
    const uint64_t other = (t | (t + 0x7676767676767676u)) & 0x8080808080808080u;
    const int n = other ? __builtin_ctzll(other) >> 3 : 8;
    // The digits to the top bytes, zeros (leading zeros of the number) below;
    // then pairs, fours and eights of digits are combined.
    uint64_t v = n ? t << (64 - 8 * n) : 0;
    v = (v * (10 * 256 + 1)) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
    v = ((v & 0x0000FFFF0000FFFFu) * (10000 * (uint64_t(1) << 32) + 1)) >> 32;
    *value = uint32_t(v);
    return n;
}

// Reads the digits at p into w (w * 10 + digit for each, wrapping past 19
// digits); answers the first byte after them.
inline const char* ReadDigits(const char* p, uint64_t& w) {
    uint64_t x;
    if (LoadEight(p, &x)) {
        uint64_t v;
        const int n = LeadingDigits(x, &v);
        w = w * kPow10Int[n] + v;
        p += n;
        if (n < 8) return p;
    }
    while (IsDigit(*p)) w = w * 10 + unsigned(*p++ - '0');
    return p;
}

inline float FromBits(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Rereads the digits of a number with more than 19 of them: the first 19
// significant ones in *w, *scale the power of ten to scale them by; answers
// true when a dropped digit was not zero.
bool ReadLongDigits(const char* p, uint64_t* w, int64_t* scale) {
    uint64_t v = 0;
    int kept = 0;
    int64_t power = 0;
    bool dropped = false;
    bool fraction = false;
    for (;; ++p) {
        if (*p == '.' || *p == ',') {
            if (fraction) break;
            fraction = true;
            continue;
        }
        if (!IsDigit(*p)) break;
        const unsigned d = unsigned(*p - '0');
        if (kept < 19) {
            v = v * 10 + d;
            if (v != 0) ++kept;
            if (fraction) --power;
        } else {
            if (!fraction) ++power;
            if (d != 0) dropped = true;
        }
    }
    *w = v;
    *scale = power;
    return dropped;
}

// The float of a number whose digits begin at `digits` (after the sign) when
// the one-operation route cannot give it: w holds its digits when there are
// at most 19 of them, `count` is how many there are in all.
[[gnu::noinline]] float ReadRest(const char* digits, bool negative, uint64_t w, int64_t count,
                                 int64_t fractionDigits, int64_t exponent) {
    int64_t bits;
    if (count <= 19) {
        bits = NearestFloatBits(w, exponent - fractionDigits);
    } else {
        // w keeps the first 19 significant digits; when a dropped one is not
        // zero the text lies between w and w + 1 (times the same power), and
        // both must give the same float.
        int64_t scale = 0;
        const bool dropped = ReadLongDigits(digits, &w, &scale);
        const int64_t q = exponent + scale;
        bits = NearestFloatBits(w, q);
        if (dropped && bits >= 0 && NearestFloatBits(w + 1, q) != bits) bits = -1;
    }
    if (bits >= 0) return FromBits(uint32_t(bits) | (negative ? 0x80000000u : 0u));
    float v = 0.0f;
    ReadSlow(negative ? digits - 1 : digits, &v);
    return v;
}

}  // namespace

float ParseFloat(const char* text, bool* ok) {
    if (ok) *ok = false;
    if (!text) return 0.0f;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    const char* digits = p;
    uint64_t w = 0;  // wraps past 19 digits, which are read again
    p = ReadDigits(p, w);
    int64_t count = p - digits;
    int64_t fractionDigits = 0;
    if (*p == '.' || *p == ',') {
        const char* fraction = ++p;
        p = ReadDigits(p, w);
        fractionDigits = p - fraction;
        count += fractionDigits;
    }
    if (count == 0) return 0.0f;
    if (ok) *ok = true;
    int64_t exponent = 0;
    if ((*p | 0x20) == 'e') {
        const char* e = p + 1;
        const bool down = *e == '-';
        if (*e == '+' || *e == '-') ++e;
        for (; IsDigit(*e); ++e)
            if (exponent < 1000000000000000) exponent = exponent * 10 + (*e - '0');
        if (down) exponent = -exponent;
    }
    // At most 15 digits: w and 10^|q| are exact in a double, so one division
    // or product rounds to the double nearest the text, and that rounds to
    // the right float unless it lies exactly halfway between two floats.
    const int64_t q = exponent - fractionDigits;
    if (count <= 15 && q >= -22 && q <= 22) {
        const double d = q < 0 ? double(w) / kExactPow10[-q] : double(w) * kExactPow10[q];
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        if ((b & 0x1FFFFFFFu) != 0x10000000u) {
            // The sign goes in as a bit: a branch on it would be a coin toss.
            const float f = float(d);
            uint32_t fb;
            std::memcpy(&fb, &f, sizeof fb);
            return FromBits(fb | uint32_t(negative) << 31);
        }
    }
    return ReadRest(digits, negative, w, count, fractionDigits, exponent);
}

}  // namespace ctext
