#include "comms/core/parsefloat.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

namespace comms {

namespace {

// Exponents are saturated here while they are read, far beyond the range
// limits, so that any run of digits keeps the range rules.
constexpr int kExponentClamp = 1000000;
// whole * 10 + 9 stays below 2^24 for every whole below this.
constexpr uint32_t kExactLimit = 1677721;

// 10, squared again and again in double precision: 10^1, 10^2, 10^4 ...
struct Factors {
    double f[8];  // enough for the exponents within the range rules (at most 128)
    constexpr Factors() : f() {
        double v = 10.0;
        for (int i = 0; i < 8; ++i, v *= v) f[i] = v;
    }
};
constexpr Factors kFactorTable;
constexpr const double* kFactors = kFactorTable.f;
constexpr float kExactFactors[4] = {10.0f, 100.0f, 10000.0f, 100000000.0f};

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

float ParseFloat(const char* text) {
    if (!text) {
        errno = ERANGE;
        return 0.0f;
    }
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    // Digits accumulate as an integer while every step is exact in single
    // precision (below 2^24), which gives the same value as float steps.
    uint32_t whole = 0;
    float value = 0.0f;
    bool exact = true;
    int digits = 0;
    int exponent = 0;
    auto step = [&](char c) {
        const uint32_t d = uint32_t(c - '0');
        if (exact && whole < kExactLimit) {
            whole = whole * 10 + d;
            return;
        }
        if (exact) {
            value = float(whole);
            exact = false;
        }
        value = float(value * 10.0f + float(d));
    };
    for (; IsDigit(*p); ++p, ++digits) step(*p);
    if (*p == '.' || *p == ',') {
        ++p;
        for (; IsDigit(*p); ++p, ++digits) {
            step(*p);
            if (exponent > -kExponentClamp) --exponent;
        }
    }
    if (exact) value = float(whole);
    if (digits == 0) {
        errno = ERANGE;
        return 0.0f;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool minus = false;
        if (*p == '+' || *p == '-') minus = *p++ == '-';
        int e = 0;
        for (; IsDigit(*p); ++p)
            if (e < kExponentClamp) e = e * 10 + (*p - '0');
        exponent += minus ? -e : e;
    }
    if (exponent < -125) {
        errno = ERANGE;
        return 0.0f;
    }
    if (exponent > 128) {
        errno = ERANGE;
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (negative) value = -value;
    // Scaling by repeated squaring, one rounding to single precision per set
    // bit. The first four factors are exact in single precision, where a float
    // product or quotient rounds exactly as the double one rounded to float.
    unsigned m = unsigned(exponent < 0 ? -exponent : exponent);
    for (int bit = 0; m; ++bit, m >>= 1) {
        if (!(m & 1)) continue;
        if (bit < 4) {
            const float f = kExactFactors[bit];
            value = exponent < 0 ? value / f : value * f;
        } else {
            const double f = kFactors[bit];
            value = exponent < 0 ? float(double(value) / f) : float(double(value) * f);
        }
    }
    // An overflow of either sign is a range error: reporting only the
    // positive one would hand a caller a negative infinity as a clean
    // number, which it would then store as if it had been read.
    if (std::isinf(value)) errno = ERANGE;
    return value;
}

}  // namespace comms
