/*
 * Decodes UTF-8 one byte at a time through a table and orders paths without regard to case or kind
 * of slash. The decoder keeps nothing between calls: the caller carries the state and the partial
 * code point. Both path comparisons run through Compare, where a negative limit means no limit.
 */
#include "comms/core/text_primitives.h"

namespace comms {

namespace {

// Character classes of the 256 bytes, then the transitions (states are
// multiples of 12: 0 accept, 12 reject).
constexpr uint8_t kUtf8Table[] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,
    7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,
    8,  8,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
    10, 3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4,  3,  3,  11, 6,  6,  6,  5,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,

    0,  12, 24, 36, 60, 96, 84, 12, 12, 12, 48, 72, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 0,  12, 12, 12, 12, 12, 0,  12, 0,  12, 12, 12, 24, 12, 12, 12, 12, 12, 24, 12, 24, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12, 12, 12, 12, 24, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12, 12, 36, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12,
    12, 36, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
};
// 256 class entries, then 9 states of 12 classes. A state is already a row offset, so the lookup
// is 256 + state + type.
static_assert(sizeof(kUtf8Table) == 256 + 108);

bool IsUpper(unsigned c) { return c >= 'A' && c <= 'Z'; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

int Compare(const char* a, const char* b, long limit) {
    for (long i = 0; limit < 0 || i < limit; ++i, ++a, ++b) {
        const unsigned ca = static_cast<unsigned char>(*a);
        const unsigned cb = static_cast<unsigned char>(*b);
        int d = int(ca) - int(cb);
        // Folding happens only while the bytes still differ. 'A' against 'a' starts at -32 and
        // becomes 0; '/' against a backslash starts at -45 and becomes 0.
        if (d != 0 && IsUpper(ca)) d += 32;
        if (d != 0 && ca == '/') d += 45;
        if (d != 0 && IsUpper(cb)) d -= 32;
        if (d != 0 && cb == '/') d -= 45;
        if (d == 0) {
            if (ca == 0) return 0;
            continue;
        }
        // A real mismatch: an entry that goes on into a subfolder sorts first.
        while (*a && !IsSeparator(*a)) ++a;
        while (*b && !IsSeparator(*b)) ++b;
        // For "dir/x" and "dir2" the first walk stays on the slash and the second reaches the end,
        // giving -1 although a backslash sorts above '2'. The walks ignore the limit, so both
        // texts need a terminator even for ComparePathsN.
        if (IsSeparator(*a) && *b == 0) return -1;
        if (*a == 0 && IsSeparator(*b)) return 1;
        return d < 0 ? -1 : 1;
    }
    return 0;
}

}  // namespace

// A lead byte loses its marker bits through the shift by type; a following byte adds six bits: 3
// held, then 0xA9, gives (3 << 6) | 0x29 = 0xE9. Until the result is true, *codePoint is only
// partial. Further bytes do not leave the reject state, so the caller must set it to 0 to start
// again.
bool Utf8DecodeStep(uint32_t* state, uint32_t* codePoint, uint8_t byte) {
    const uint32_t type = kUtf8Table[byte];
    *codePoint = (*state != kUtf8Accept) ? (byte & 0x3Fu) | (*codePoint << 6) : (0xFFu >> type) & byte;
    *state = kUtf8Table[256 + *state + type];
    return *state == kUtf8Accept;
}

int ComparePaths(const char* a, const char* b) { return Compare(a, b, -1); }

// Zero and negative counts must stop here, since Compare would take a negative one as unlimited.
int ComparePathsN(const char* a, const char* b, int n) { return n <= 0 ? 0 : Compare(a, b, n); }

}  // namespace comms
