#include "ClassEngine/ctext.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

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

float ParseFloat(const char* text, bool* ok) {
    if (ok) *ok = false;
    if (!text) return 0.0f;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
    // Copy the number's characters, turning the decimal comma into a point.
    char buf[128];
    size_t n = 0;
    auto put = [&](char ch) {
        if (n + 1 < sizeof buf) buf[n++] = ch;
    };
    if (*p == '+' || *p == '-') put(*p++);
    bool digits = false;
    while (*p >= '0' && *p <= '9') put(*p++), digits = true;
    if (*p == '.' || *p == ',') {
        put('.');
        ++p;
        while (*p >= '0' && *p <= '9') put(*p++), digits = true;
    }
    if (!digits) return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            put(*p++);
            if (*p == '+' || *p == '-') put(*p++);
            while (*p >= '0' && *p <= '9') put(*p++);
        }
    }
    buf[n] = 0;
    float v;
    {
        ScopedCLocale c;
        v = std::strtof(buf, nullptr);
    }
    if (ok) *ok = true;
    return v;
}

}  // namespace ctext
