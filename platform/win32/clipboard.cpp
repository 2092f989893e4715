/*
 * Converts text between code page 1252 and the UTF-8 of SDL's clipboard, and keeps one bitmap in
 * process memory. The two exclude each other: text set here drops the bitmap, and a new bitmap
 * replaces SDL's text. While a bitmap is held, reading text fails.
 */
#include "platform/win32/clipboard.h"

#include <SDL.h>

#include <mutex>

namespace win32 {

namespace {
// Guards bitmap and hasBitmap, which change together; SDL calls are made outside it.
std::mutex bitmapLock;
std::vector<unsigned char> bitmap;
bool hasBitmap = false;

// Code page 1252 at 0x80-0x9F (0 where the code page has no character); the
// other bytes are their own code points.
const unsigned short kHigh1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178,
};

// Three bytes suffice, as the largest code point in the table is 0x2122. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The table read backwards: 0x201C sits at index 19 and gives 0x93. Code points 0x80-0x9F
// themselves have no ANSI byte and become '?'.
char AnsiOf(unsigned cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] && kHigh1252[i] == cp) return char(0x80 + i);
    return '?';
}
}  // namespace

std::string AnsiToUtf8(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        unsigned cp = *p;
        if (cp >= 0x80 && cp < 0xA0) cp = kHigh1252[cp - 0x80] ? kHigh1252[cp - 0x80] : '?';
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToAnsi(const char* text) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        const unsigned char c = *p;
        // Counts the continuation bytes the lead byte announces; -1 marks a byte that cannot lead.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) {
            out += '?';
            ++p;
            continue;
        }
        // Keeps the lead byte's payload: for E2, extra is 2, the mask 0x0F and the result 2.
        unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
        int n = 1;
        for (; n <= extra; ++n) {
            // The terminating zero is no continuation byte, so a sequence cut off by the end of
            // the text is not read past it.
            if ((p[n] & 0xC0) != 0x80) break;
            cp = (cp << 6) | (p[n] & 0x3F);
        }
        if (n <= extra) {  // cut short: one replacement for the lead byte
            out += '?';
            ++p;
            continue;
        }
        out += AnsiOf(cp);
        p += extra + 1;
    }
    return out;
}

bool SetClipboardText(const char* text) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    if (SDL_SetClipboardText(AnsiToUtf8(text).c_str()) != 0) return false;
    // Reached only after SDL took the text, so a failure leaves the bitmap in place.
    std::lock_guard<std::mutex> g(bitmapLock);
    hasBitmap = false;
    bitmap.clear();
    return true;
}

bool GetClipboardText(std::string* out) {
    if (out) out->clear();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    {
        std::lock_guard<std::mutex> g(bitmapLock);
        if (hasBitmap) return false;
    }
    if (!SDL_HasClipboardText()) return false;
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    if (out) *out = Utf8ToAnsi(t);
    SDL_free(t);
    return true;
}

bool SetClipboardBitmap(const void* data, size_t size) {
    if (!data || size == 0) return false;
    // Only this step needs the video subsystem; the bitmap is stored without it too.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText("");
    std::lock_guard<std::mutex> g(bitmapLock);
    auto* p = static_cast<const unsigned char*>(data);
    bitmap.assign(p, p + size);
    hasBitmap = true;
    return true;
}

bool GetClipboardBitmap(std::vector<unsigned char>* out) {
    std::lock_guard<std::mutex> g(bitmapLock);
    if (!hasBitmap) return false;
    if (out) *out = bitmap;
    return true;
}

}  // namespace win32
