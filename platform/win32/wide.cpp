#include "platform/win32/wide.h"

#include <cstdint>

namespace win32 {

namespace {

// One character from p[0..left); its length in bytes, 0 when malformed.
size_t DecodeUtf8(const uint8_t* p, size_t left, uint32_t* cp) {
    const uint8_t b = p[0];
    size_t extra = 0;
    uint32_t min = 0;
    if (b == 0) return 0;
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        *cp = b & 0x1Fu, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        *cp = b & 0x0Fu, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        *cp = b & 0x07u, extra = 3, min = 0x10000;
    } else {
        return 0;
    }
    if (extra >= left) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        *cp = *cp << 6 | (p[k] & 0x3Fu);
    }
    if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp < 0xE000)) return 0;
    return extra + 1;
}

}  // namespace

bool Utf8ToUtf16(const char* text, size_t length, std::u16string* out) {
    out->clear();
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length;) {
        uint32_t cp = 0;
        const size_t n = DecodeUtf8(p + i, length - i, &cp);
        if (n == 0) {
            out->clear();
            return false;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *out += char16_t(0xD800 + (cp >> 10));
            *out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *out += char16_t(cp);
        }
        i += n;
    }
    return true;
}

}  // namespace win32
