#pragma once
// One-character decoders of interface texts and the interface encoding mode.

#include <cstdint>

namespace app {

// How the bytes of interface texts are decoded, set from the language file's
// "ENCODING" text.
enum EncodingModes : int {
    kEncodingPlain = 0,     // every byte is its own code
    kEncodingGB2312 = 1,    // code page 936
    kEncodingUtf8 = 2,
    kEncodingShiftJis = 3,  // code page 932
    kEncodingRus = 4,       // Cyrillic letters of Windows-1251
    kEncodingPolish = 5,    // ISO 8859-2
    kEncodingWin1250 = 6,
    kEncodingCP949 = 7,     // Unified Hangul Code
};

extern int EncodingMode;

// "GB2312" 1, "UTF8" 2, "Shift_JIS" 3, "RUS" 4, "POLISH" 5, "Win1250" 6,
// "CP949" 7, compared exactly; anything else, null included, 0.
int EncodingModeFromText(const char* text);

// One UTF-8 character of at most `available` bytes: the bytes used, 0 for
// null bytes, -1 when they are no valid character. Sequences of up to six
// bytes are taken; a code point above U+FFFF keeps its low 16 bits.
int DecodeUtf8Char(uint16_t* out, const uint8_t* bytes, int available);

// One character of code page 932 / 936 / 949: 2 when the first two bytes
// make exactly one UTF-16 unit, else the first byte's value and 1. Fewer
// than two bytes available always take the one-byte path.
int DecodeShiftJisChar(uint16_t* out, const uint8_t* bytes, int available = 2);
int DecodeGbkChar(uint16_t* out, const uint8_t* bytes, int available = 2);
int DecodeCp949Char(uint16_t* out, const uint8_t* bytes, int available = 2);

// The character of one byte in a single-byte mode (ISO 8859-2 for
// kEncodingPolish, Windows-1250, the Cyrillic letters of kEncodingRus); other
// modes give the byte itself.
uint16_t DecodeSingleByte(int mode, uint8_t byte);
// False for the five bytes Windows-1250 leaves undefined (0x81, 0x83, 0x88,
// 0x90, 0x98).
bool IsDefinedWin1250Byte(uint8_t byte);

// The code of the interface character at p (a zero-terminated text) in the
// current encoding mode, with the bytes it occupies (at least 1) in
// *consumed. Bytes that are no valid character decode as themselves; 0x85 is
// never combined with the next byte; without loaded font pages every byte is
// its own character. Never reads past the terminating zero.
uint16_t DecodeInterfaceChar(const char* p, int* consumed);

}  // namespace app
