#include "app/parsefloat.h"

#include <cerrno>
#include <cmath>
#include <limits>

namespace {

// Exponents are saturated here while they are read, far beyond the range
// limits, so that any run of digits keeps the range rules.
constexpr int kExponentClamp = 1000000;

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

    float value = 0.0f;
    int digits = 0;
    int exponent = 0;
    for (; IsDigit(*p); ++p, ++digits) value = float(value * 10.0f + float(*p - '0'));
    if (*p == '.' || *p == ',') {
        ++p;
        for (; IsDigit(*p); ++p, ++digits) {
            value = float(value * 10.0f + float(*p - '0'));
            if (exponent > -kExponentClamp) --exponent;
        }
    }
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
    double factor = 10.0;
    for (unsigned m = unsigned(exponent < 0 ? -exponent : exponent); m; m >>= 1, factor *= factor) {
        if (m & 1) value = exponent < 0 ? float(value / factor) : float(value * factor);
    }
    if (std::isinf(value)) errno = ERANGE;
    return value;
}
