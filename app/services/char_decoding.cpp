#include "app/services/char_decoding.h"

#include <iconv.h>

#include <cstring>

#include "app/services/font_pages.h"

namespace app {

int EncodingMode = kEncodingPlain;

int EncodingModeFromText(const char* text) {
    static const struct {
        const char* name;
        int mode;
    } kNames[] = {{"GB2312", kEncodingGB2312}, {"UTF8", kEncodingUtf8},       {"Shift_JIS", kEncodingShiftJis},
                  {"RUS", kEncodingRus},       {"POLISH", kEncodingPolish},   {"Win1250", kEncodingWin1250},
                  {"CP949", kEncodingCP949}};
    if (!text) return kEncodingPlain;
    for (const auto& n : kNames)
        if (std::strcmp(text, n.name) == 0) return n.mode;
    return kEncodingPlain;
}

int DecodeUtf8Char(uint16_t* out, const uint8_t* bytes, int available) {
    static const struct {
        uint32_t leadMask, leadValue, payloadMask, smallest;
    } kRows[] = {{0x80, 0x00, 0x7F, 0},
                 {0xE0, 0xC0, 0x7FF, 0x80},
                 {0xF0, 0xE0, 0xFFFF, 0x800},
                 {0xF8, 0xF0, 0x1FFFFF, 0x10000},
                 {0xFC, 0xF8, 0x3FFFFFF, 0x200000},
                 {0xFE, 0xFC, 0x7FFFFFFF, 0x4000000}};
    if (!bytes) return 0;
    if (available <= 0) return -1;
    const uint32_t lead = bytes[0];
    uint32_t v = lead;
    for (int n = 1; n <= 6; ++n) {
        const auto& row = kRows[n - 1];
        if ((lead & row.leadMask) == row.leadValue) {
            v &= row.payloadMask;
            if (v < row.smallest) return -1;
            *out = uint16_t(v);
            return n;
        }
        if (available <= n) return -1;
        const uint32_t c = uint32_t(bytes[n]) ^ 0x80u;
        if (c & 0xC0u) return -1;
        v = (v << 6) | c;
    }
    return -1;
}

namespace {

// One converter per code page, opened on first use and kept for the run
// (main thread only). A code page the C library lacks stays unavailable.
struct CodePage {
    const char* name;
    iconv_t cd = iconv_t(-1);
    bool tried = false;
};

CodePage gCp932{"CP932"};
CodePage gCp936{"CP936"};
CodePage gCp949{"CP949"};

int DecodeDoubleByte(CodePage& page, uint16_t* out, const uint8_t* bytes, int available) {
    if (!bytes) return 0;
    *out = bytes[0];
    if (available < 2 || bytes[0] < 0x80 || bytes[1] == 0) return 1;
    if (!page.tried) {
        page.tried = true;
        page.cd = iconv_open("UTF-16LE", page.name);
    }
    if (page.cd == iconv_t(-1)) return 1;
    iconv(page.cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {char(bytes[0]), char(bytes[1])};
    char result[8];
    char* inPtr = in;
    char* outPtr = result;
    size_t inLeft = 2, outLeft = sizeof(result);
    const size_t r = iconv(page.cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r == size_t(-1) || inLeft != 0 || sizeof(result) - outLeft != 2) return 1;
    *out = uint16_t(uint8_t(result[0]) | (uint8_t(result[1]) << 8));
    return 2;
}

// ISO 8859-2 from 0xA0 on.
const uint16_t kIso8859_2[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Windows-1250 from 0x80 on; the five undefined bytes decode as themselves.
const uint16_t kWin1250[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

}  // namespace

int DecodeShiftJisChar(uint16_t* out, const uint8_t* bytes, int available) {
    return DecodeDoubleByte(gCp932, out, bytes, available);
}

int DecodeGbkChar(uint16_t* out, const uint8_t* bytes, int available) {
    return DecodeDoubleByte(gCp936, out, bytes, available);
}

int DecodeCp949Char(uint16_t* out, const uint8_t* bytes, int available) {
    return DecodeDoubleByte(gCp949, out, bytes, available);
}

uint16_t DecodeSingleByte(int mode, uint8_t first) {
    switch (mode) {
        case kEncodingRus:
            return first >= 0xC0 ? uint16_t(first + 0x350) : first == 0xA8 ? 0x0401 : first == 0xB8 ? 0x0451 : first;
        case kEncodingPolish: return first >= 0xA0 ? kIso8859_2[first - 0xA0] : first;
        case kEncodingWin1250: return first >= 0x80 ? kWin1250[first - 0x80] : first;
        default: return first;
    }
}

bool IsDefinedWin1250Byte(uint8_t b) { return b != 0x81 && b != 0x83 && b != 0x88 && b != 0x90 && b != 0x98; }

uint16_t DecodeInterfaceChar(const char* p, int* consumed) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
    const uint8_t first = b[0];
    *consumed = 1;
    if (!GlyphTableLoaded() || EncodingMode == kEncodingPlain || first == 0x85 || first == 0) return first;
    // The bytes on offer: at most 4, never past the terminating zero.
    int available = 1;
    while (available < 4 && b[available] != 0) ++available;
    uint16_t unit = first;
    int used = -1;
    switch (EncodingMode) {
        case kEncodingGB2312: used = DecodeGbkChar(&unit, b, available); break;
        case kEncodingUtf8: used = DecodeUtf8Char(&unit, b, available); break;
        case kEncodingShiftJis: used = DecodeShiftJisChar(&unit, b, available); break;
        case kEncodingRus:
        case kEncodingPolish:
        case kEncodingWin1250: return DecodeSingleByte(EncodingMode, first);
        case kEncodingCP949: used = DecodeCp949Char(&unit, b, available); break;
        default: return first;
    }
    if (used <= 0) return first;
    *consumed = used;
    return unit;
}

}  // namespace app
