/*
 * Implements a growable byte string that keeps short text in a buffer inside the object and longer
 * text in blocks from the string pool. `text` points at one or the other, `length` leaves out the
 * terminator, and `capacity` is the size handed back to the pool with a block. Assigning and
 * appending text keep the old block alive until the source has been copied, so a string can be fed
 * a part of itself. Searches and replacements clamp their ranges with one helper, and the
 * comparison functions share one loop. Number parsing and formatting, joining, splitting, UTF-16
 * conversion and path editing are built on these storage methods.
 */
#include "comms/core/str.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ClassEngine/hooks.h"
#include "comms/core/strpool.h"
#include "comms/core/text_primitives.h"

namespace comms {

namespace {

constexpr int kFormatBuffer = 9999;  // the work buffer of Format, terminator included
constexpr const char* kListSeparators = " ,;\t";

// Null counts as length 0, which lets the callers below accept null as empty text.
int Len(const char* s) { return s ? int(std::strlen(s)) : 0; }

bool IsSep(char c) { return c == '/' || c == '\\'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The test for 0 is needed because strchr also finds the terminator of the set.
bool InSet(const char* set, char c) { return c != 0 && set && std::strchr(set, c) != nullptr; }

// Folds ASCII letters only and ignores the locale, so bytes of multi-byte UTF-8 sequences stay as
// they are.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Both ends are included, so a pointer to the terminator at `text + length` counts as inside. The
// addresses are compared as integers because ordering pointers into unrelated objects is not
// defined.
bool Inside(const char* p, const char* begin, const char* end) {
    auto a = reinterpret_cast<uintptr_t>(p);
    return a >= reinterpret_cast<uintptr_t>(begin) && a <= reinterpret_cast<uintptr_t>(end);
}

// A byte count rounded up to a multiple of 32, at least 32.
int RoundUp32(int n) {
    // Worked in 64 bits so that adding 31 cannot overflow: 33 gives 64, and 32 stays 32. The cap
    // 0x7FFFFFE0 is the largest multiple of 32 an int can hold.
    int64_t v = n < 1 ? 1 : n;
    v = (v + 31) & ~int64_t(31);
    return v > 0x7FFFFFE0 ? 0x7FFFFFE0 : int(v);
}

// Clamps a range start .. start + count - 1 to 0 .. last; false when empty.
bool ClampRange(int start, int count, int last, int* lo, int* hi) {
    if (count <= 0) return false;
    // 64 bits let a caller pass a huge count to mean "to the end". Start -2 with count 5 ends at
    // 2, so 0 .. 2 remains: the part before 0 uses up count.
    int64_t end = int64_t(start) + count - 1;
    *lo = start < 0 ? 0 : start;
    *hi = end > last ? last : int(end);
    // An empty text gives last = -1, hence hi < lo and an empty range.
    return *lo <= *hi;
}

// n < 0 compares without a bound.
int Compare(const char* a, const char* b, int n, bool fold) {
    // Null compares equal to an empty string.
    if (!a) a = "";
    if (!b) b = "";
    for (int i = 0; n < 0 || i < n; ++i) {
        // Bytes are ordered as signed values, so those from 0x80 up sort before ASCII.
        signed char ca = static_cast<signed char>(fold ? Fold(a[i]) : a[i]);
        signed char cb = static_cast<signed char>(fold ? Fold(b[i]) : b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both characters are equal here, so a 0 means both strings end together; this also stops
        // the unbounded loop.
        if (ca == 0) return 0;
    }
    return 0;
}

// Calls piece(start, length) for every run of characters outside `separators`,
// in order, until it answers false; returns false then.
template <class Piece>
bool ForEachPiece(const char* text, const char* separators, Piece piece) {
    const char* p = text;
    while (*p) {
        while (InSet(separators, *p)) ++p;
        // Trailing separators end the walk here, and runs of separators are skipped whole, so no
        // empty piece is reported.
        if (!*p) break;
        const char* start = p;
        while (*p && !InSet(separators, *p)) ++p;
        if (!piece(start, int(p - start))) return false;
    }
    return true;
}

// Parses every piece of text with parse(pieceText, &value) into list.
template <class T, class Parse>
bool ParseList(const char* text, cList<T>& list, Parse parse) {
    // Null text gives an empty list and success. When a piece fails to parse, the values before it
    // stay in the list and the answer is false.
    list.Reset();
    if (!text) return true;
    // One string serves all pieces, so its storage is reused. It gives the parser a terminated
    // text, which the range inside `text` is not.
    cStr piece;
    return ForEachPiece(text, kListSeparators, [&](const char* start, int n) {
        piece.AssignRange(start, 0, n);
        T value;
        if (!parse(piece.text, &value)) return false;
        list.Add(value);
        return true;
    });
}

// 10 to the power e by repeated squaring, in single precision.
float PowerOfTen(int e) {
    // Each set bit of e multiplies in its own power: 13 is 8 + 4 + 1, so the result is 10 * 1e4 *
    // 1e8. e must not be negative; powers too large for a float become infinity.
    float result = 1.0f, base = 10.0f;
    for (unsigned u = unsigned(e); u; u >>= 1) {
        if (u & 1) result *= base;
        base *= base;
    }
    return result;
}

}  // namespace

// ---- life cycle and storage -------------------------------------------------

cStr::cStr(const char* src) : cStr() { AssignRange(src, 0, Len(src)); }

// The default constructor runs first because AssignRange reads text, length and capacity.
cStr::cStr(const cStr& other) : cStr() { AssignRange(other.text, 0, other.length); }

cStr::cStr(cStr&& other) noexcept : cStr() { StealFrom(other); }

cStr::~cStr() {
    if (text != buffer) StrPoolFree(text, capacity);
}

// Assigning a string to itself needs no test: AssignRange sees the source inside the own text and
// moves it onto itself.
cStr& cStr::operator=(const cStr& other) {
    AssignRange(other.text, 0, other.length);
    return *this;
}

cStr& cStr::operator=(cStr&& other) noexcept {
    if (this != &other) {
        // The own block must go back to the pool first, since StealFrom overwrites the pointer
        // without freeing it. The self test above keeps this from emptying the source.
        Free();
        StealFrom(other);
    }
    return *this;
}

cStr& cStr::operator=(const char* src) {
    Set(src);
    return *this;
}

// Expects this string to be in its inline state. Afterwards `other` is a valid empty string that
// owns no block, so its destructor frees nothing.
void cStr::StealFrom(cStr& other) {
    if (other.text == other.buffer) {
        // Inline text has to be copied, terminator included, because the pointer leads into the
        // other object; a pool block just changes owner.
        std::memcpy(buffer, other.buffer, size_t(other.length) + 1);
    } else {
        text = other.text;
        capacity = other.capacity;
    }
    length = other.length;
    other.text = other.buffer;
    other.length = 0;
    other.capacity = kInline;
    other.buffer[0] = 0;
}

void cStr::Free() {
    if (text != buffer) StrPoolFree(text, capacity);
    text = buffer;
    length = 0;
    capacity = kInline;
    buffer[0] = 0;
}

// Keeps the block for reuse, unlike Free, which returns it to the pool.
void cStr::Clear() {
    text[0] = 0;
    length = 0;
}

// Moves the text to a new pool block even when the present one is large enough, so it can also
// shrink and cut the text. With keep false the length stays but the characters below it are not
// set: the caller must write them.
void cStr::SetCapacity(int n, bool keep) {
    const int size = RoundUp32(n);
    char* block = static_cast<char*>(StrPoolAlloc(size));
    if (length > size - 1) length = size - 1;  // never run past the new block
    if (keep) std::memcpy(block, text, size_t(length));
    block[length] = 0;
    // Freed only after the copy above has read it.
    if (text != buffer) StrPoolFree(text, capacity);
    text = block;
    capacity = size;
}

void cStr::Reserve(int n, bool keep) {
    if (capacity < n) SetCapacity(n, keep);
}

// Makes room for `needed` bytes, terminator included, and returns the replaced pool block without
// freeing it. A source pointer into that block stays readable until the caller passes it to
// Release. Null means that nothing moved or that the old text was inline.
char* cStr::Grow(int needed, int* oldCapacity) {
    *oldCapacity = 0;
    if (capacity >= needed) return nullptr;
    const int size = RoundUp32(needed);
    char* block = static_cast<char*>(StrPoolAlloc(size));
    // Copies the terminator too, so the text is complete before the caller changes it.
    std::memcpy(block, text, size_t(length) + 1);
    char* old = text == buffer ? nullptr : text;
    *oldCapacity = capacity;
    text = block;
    capacity = size;
    return old;
}

void cStr::Release(char* block, int blockCapacity) {
    if (block) StrPoolFree(block, blockCapacity);
}

// ---- assignment -------------------------------------------------------------

void cStr::AssignRange(const char* src, int start, int count) {
    if (!src) {
        Clear();
        return;
    }
    // A negative count assigns empty text.
    if (count < 0) count = 0;
    const char* from = src + start;
    if (Inside(from, text, text + length)) {
        // A part of the own text: moved down in place.
        const int available = int(text + length - from);
        // Cuts the count at the end of the own text, so a range reaching past it cannot pick up
        // stale bytes.
        if (count > available) count = available;
        std::memmove(text, from, size_t(count));
    } else {
        int oldCapacity;
        char* old = Grow(count + 1, &oldCapacity);
        std::memmove(text, from, size_t(count));
        Release(old, oldCapacity);
    }
    // Written after the move, as the terminator may land on characters that were part of the
    // source.
    text[count] = 0;
    length = count;
}

void cStr::Set(const char* src) { AssignRange(src, 0, Len(src)); }

void cStr::SetRepeated(int count, char ch) {
    if (count <= 0) {
        // Zero or fewer characters also give the block back, where Clear would keep it.
        Free();
        return;
    }
    // The old characters need not be kept, since memset overwrites the whole new length.
    Reserve(count + 1, false);
    std::memset(text, ch, size_t(count));
    text[count] = 0;
    length = count;
}

// ---- appending --------------------------------------------------------------

void cStr::AppendText(const char* src, int start, int count) {
    // The count is not checked against the end of the source: start and count must lie within it.
    if (!src || count <= 0) return;
    int oldCapacity;
    char* old = Grow(length + count + 1, &oldCapacity);
    std::memmove(text + length, src + start, size_t(count));  // src may lie in `old`
    length += count;
    text[length] = 0;
    Release(old, oldCapacity);
}

void cStr::Append(const char* src) { AppendText(src, 0, Len(src)); }

void cStr::AppendSub(const cStr& other, int start, int count) { AppendText(other.text, start, count); }

void cStr::AppendChars(char ch, int count) {
    if (count <= 0) return;
    int oldCapacity;
    char* old = Grow(length + count + 1, &oldCapacity);
    std::memset(text + length, ch, size_t(count));
    length += count;
    text[length] = 0;
    Release(old, oldCapacity);
}

void cStr::AppendInt(int value) {
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    Append(digits);
}

// Fixed at two decimals: 1.5 is appended as 1.50. The temporary string lives until Append has
// returned.
void cStr::AppendFloat(float value) { Append(FromFloat(value, 2).text); }

// Joins with exactly one backslash at the seam if each side has at most one separator there, and
// turns slashes in the part into backslashes: "a\b" and "/c/d" give "a\b\c\d". A leading separator
// of the part is dropped even when the own text is empty.
void cStr::AppendPath(const char* part) {
    if (!part || !*part) return;
    int n = Len(part);
    int oldCapacity;
    // Two bytes beyond both lengths: one for the separator, one for the terminator.
    char* old = Grow(length + n + 2, &oldCapacity);
    // `part` may lie in the own text: it is read below the old length only,
    // while everything is written from there on.
    if (length > 0 && !IsSep(text[length - 1])) text[length++] = '\\';
    if (IsSep(*part)) {
        ++part;
        --n;
    }
    // Bounded by n and not by a terminator, because the separator written above may have replaced
    // the one that ended `part`.
    for (int i = 0; i < n; ++i) text[length++] = part[i] == '/' ? '\\' : part[i];
    text[length] = 0;
    Release(old, oldCapacity);
}

// Empty text stays empty, so it does not turn into a path of a lone backslash.
void cStr::EnsureTrailingSlash() {
    if (length > 0 && !IsSep(text[length - 1])) AppendChars('\\', 1);
}

// ---- inserting --------------------------------------------------------------

char* cStr::OpenGap(int index, int count) {
    if (index < 0) index = 0;
    if (index > length) index = length;
    int oldCapacity;
    char* old = Grow(length + count + 1, &oldCapacity);
    std::memmove(text + index + count, text + index, size_t(length - index) + 1);
    length += count;
    Release(old, oldCapacity);
    return text + index;
}

void cStr::InsertChars(int index, char ch, int count) {
    if (count <= 0) return;
    // The returned pointer is needed because OpenGap may have moved the text to another block.
    std::memset(OpenGap(index, count), ch, size_t(count));
}

void cStr::InsertText(int index, const char* src, int start, int count) {
    if (!src || count <= 0) return;
    const char* from = src + start;
    if (Inside(from, text, text + capacity)) {
        // A part of the own text would move under the shift, or go with the
        // old block: insert a copy of it.
        const int available = int(text + length - from);
        cStr copy;
        copy.AssignRange(from, 0, count < available ? count : (available > 0 ? available : 0));
        // Recurses only once: the copy has its own storage, so the test above fails for it.
        InsertText(index, copy.text, 0, copy.length);
        return;
    }
    std::memcpy(OpenGap(index, count), from, size_t(count));
}

void cStr::InsertSub(int index, const cStr& other, int start, int count) {
    InsertText(index, other.text, start, count);
}

// ---- removing ---------------------------------------------------------------

void cStr::Erase(int pos, int count) {
    if (count <= 0) return;
    // A negative position becomes 0 without shortening the count: Erase(-2, 3) removes the first
    // three characters.
    if (pos < 0) pos = 0;
    if (pos >= length) return;
    if (count > length - pos) count = length - pos;
    // The extra byte brings the terminator down with the tail.
    std::memmove(text + pos, text + pos + count, size_t(length - pos - count) + 1);
    length -= count;
}

// Only shortens: a position at or past the end changes nothing, and a negative one empties the
// text.
void cStr::Truncate(int pos) {
    if (pos < 0) pos = 0;
    if (pos < length) {
        length = pos;
        text[pos] = 0;
    }
}

void cStr::TrimLeft(const char* set) {
    int n = 0;
    while (n < length && InSet(set, text[n])) ++n;
    // The leading characters are counted first and removed in one move, not shifted one by one.
    Erase(0, n);
}

void cStr::TrimRight(const char* set) {
    while (length > 0 && InSet(set, text[length - 1])) text[--length] = 0;
}

// ---- searching --------------------------------------------------------------

int cStr::Find(const char* sub, int start, int count, bool ignoreCase) const {
    if (!sub) return -1;
    const int n = Len(sub);
    // An empty search text matches at `start` as given, without clamping.
    if (n == 0) return count >= 1 ? start : -1;
    int lo, hi;
    // The count limits where a match may start, not where it ends: in "abcabc", a search for "abc"
    // from 1 with count 3 tries 1 .. 3 and finds 3.
    if (!ClampRange(start, count, length - n, &lo, &hi)) return -1;
    for (int j = lo; j <= hi; ++j)
        if ((ignoreCase ? StrNICmp(text + j, sub, n) : StrNCmp(text + j, sub, n)) == 0) return j;
    return -1;
}

int cStr::FindChar(char ch, int start, int count) const {
    int lo, hi;
    if (!ClampRange(start, count, length - 1, &lo, &hi)) return -1;
    for (int j = lo; j <= hi; ++j)
        if (text[j] == ch) return j;
    return -1;
}

int cStr::FindFirstOf(const char* set, int start, int count) const {
    int lo, hi;
    if (!set || !*set || !ClampRange(start, count, length - 1, &lo, &hi)) return -1;
    for (int j = lo; j <= hi; ++j)
        if (text[j] && std::strchr(set, text[j])) return j;
    return -1;
}

// Searches backwards over the `count` positions that end at `from`: from 9 with count 4 looks at
// 9, 8, 7 and 6.
int cStr::FindCharReverse(char ch, int from, int count) const {
    if (length == 0) return -1;
    int lo, hi;
    if (!ClampRange(from - count + 1, count, length - 1, &lo, &hi)) return -1;
    for (int j = hi; j >= lo; --j)
        if (text[j] == ch) return j;
    return -1;
}

bool cStr::StartsWith(const char* sub, bool ignoreCase) const {
    if (!sub) return false;
    const int n = Len(sub);
    // The length test comes first; an empty prefix then matches any text.
    return n <= length && Compare(text, sub, n, ignoreCase) == 0;
}

bool cStr::EndsWith(const char* sub, bool ignoreCase) const {
    if (!sub) return false;
    const int n = Len(sub);
    // Needs no bound, since the tail and `sub` must reach their terminators together to be equal.
    return length >= n && Compare(text + length - n, sub, -1, ignoreCase) == 0;
}

// ---- substrings -------------------------------------------------------------

cStr cStr::Substring(int start, int count) const {
    // A negative start becomes 0 and the count is kept; a negative count ends as empty text in
    // AssignRange.
    if (start < 0) start = 0;
    if (start > length) start = length;
    if (count > length - start) count = length - start;
    cStr result;
    result.AssignRange(text, start, count);
    return result;
}

cStr cStr::Concat(const char* a, const char* b) {
    cStr result(a);
    result.Append(b);
    return result;
}

cStr operator+(const cStr& a, const cStr& b) {
    cStr result(a);
    result.AppendSub(b, 0, b.length);
    return result;
}

cStr operator+(const cStr& a, const char* b) {
    cStr result(a);
    result.Append(b);
    return result;
}

cStr operator+(const char* a, const cStr& b) {
    cStr result(a);
    result.AppendSub(b, 0, b.length);
    return result;
}

// Stops at the first 0 byte and treats null as empty, whereas the comparison of two strings below
// covers the full length, zeros included.
bool operator==(const cStr& a, const char* b) { return StrCmp(a.text, b) == 0; }

bool operator==(const cStr& a, const cStr& b) {
    return a.length == b.length && std::memcmp(a.text, b.text, size_t(a.length)) == 0;
}

// ---- replacing and case -----------------------------------------------------

int cStr::Replace(const char* from, const char* to, int start, int count, bool ignoreCase) {
    const int n = Len(from);
    if (n == 0) return 0;
    int lo, hi;
    if (!ClampRange(start, count, length - n, &lo, &hi)) return 0;
    int matches = 0;
    for (int j = lo; j <= hi;) {
        if (Compare(text + j, from, n, ignoreCase) == 0) {
            ++matches;
            j += n;
        } else {
            ++j;
        }
    }
    if (matches == 0) return 0;
    // Built into a new string: `from` and `to` may lie in the own text.
    const int toLength = Len(to);
    cStr result;
    // Replacing "." by "--" in "a.b.c" reserves 5 + (2 - 1) * 2 + 1 = 8 bytes: seven characters
    // and the terminator.
    result.Reserve(length + (toLength - n) * matches + 1, false);
    int copied = 0;
    // Must step exactly like the counting loop, or the reserved size would not fit the matches.
    for (int j = lo; j <= hi;) {
        if (Compare(text + j, from, n, ignoreCase) == 0) {
            result.AppendText(text, copied, j - copied);
            result.AppendText(to, 0, toLength);
            j += n;
            copied = j;
        } else {
            ++j;
        }
    }
    // Adds what follows the last match, including text beyond the searched range.
    result.AppendText(text, copied, length - copied);
    *this = std::move(result);
    return matches;
}

void cStr::ReplaceChar(char from, char to, int start, int count) {
    int lo, hi;
    if (!ClampRange(start, count, length - 1, &lo, &hi)) return;
    for (int j = lo; j <= hi; ++j)
        if (text[j] == from) text[j] = to;
}

void cStr::ReplaceChars(const char* set, char to, int start, int count) {
    int lo, hi;
    if (!ClampRange(start, count, length - 1, &lo, &hi)) return;
    for (int j = lo; j <= hi; ++j)
        if (InSet(set, text[j])) text[j] = to;
}

void cStr::ToForwardSlashes() { ReplaceChar('\\', '/'); }

void cStr::ToBackSlashes() { ReplaceChar('/', '\\'); }

void cStr::ToLower() {
    for (int j = 0; j < length; ++j) text[j] = Fold(text[j]);
}

cStr cStr::ToLowerCopy() const {
    cStr copy(*this);
    copy.ToLower();
    return copy;
}

// ---- formatting and numbers -------------------------------------------------

cStr cStr::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    cStr result = FormatV(format, args);
    va_end(args);
    return result;
}

// Output longer than the work buffer is cut to 9998 characters. A formatting error or a null
// format gives an empty string.
cStr cStr::FormatV(const char* format, va_list args) {
    if (!format) return cStr();
    char work[kFormatBuffer];
    if (std::vsnprintf(work, sizeof work, format, args) < 0) work[0] = 0;
    return cStr(work);
}

// Returns the digits as a new string and assigns nothing to an existing one.
cStr cStr::SetInt(int value) { return Format("%d", value); }

cStr cStr::FromFloat(float value, int decimals) {
    char format[16];
    // Builds the format first: 2 decimals give "%.2f". Even a ten-digit count fits in the 16
    // bytes.
    std::snprintf(format, sizeof format, "%%.%df", decimals < 0 ? 0 : decimals);
    char work[kFormatBuffer];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(work, sizeof work, format, double(value));
#pragma GCC diagnostic pop
    return cStr(work);
}

// Reads blanks, a sign and digits, then stops: "12abc" gives 12. Without a digit the answer is
// false and `out` holds 0.
bool cStr::ParseInt(const char* text, int* out) {
    if (out) *out = 0;
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return false;
    // The wrap means 4294967297 reads as 1 and still succeeds.
    uint32_t value = 0;  // unsigned: an overflow wraps instead of being undefined
    while (IsDigit(*p)) value = value * 10u + uint32_t(*p++ - '0');
    // Negated while unsigned, so -2147483648 comes out right although its positive counterpart
    // does not fit an int.
    if (negative) value = 0u - value;
    if (out) *out = int32_t(value);
    return true;
}

bool cStr::ParseFloat(const char* text, float* out) {
    if (out) *out = 0;
    if (!text) return false;
    constexpr int kBig = 1000000;  // saturation of the digit counters
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Digits past 1e30 in the mantissa carry nothing single precision can
    // hold: they only raise the exponent (integer digits) or are dropped
    // (fraction digits). So a large value written with its decimals, such
    // as "%.3f" of 5e37, reads back instead of overflowing the mantissa.
    // Such a value is then taken from a double mantissa of every digit.
    constexpr float kMantissaLimit = 1e30f;
    // Two mantissas are collected side by side: the float one serves ordinary values, the double
    // one those whose digits run past the limit.
    float mantissa = 0;
    constexpr double kWideLimit = 1e300;
    double wide = 0;
    int digits = 0, fraction = 0, dropped = 0, wideShift = 0, wideFraction = 0;
    while (IsDigit(*p)) {
        if (mantissa < kMantissaLimit) mantissa = mantissa * 10 + float(*p - '0');
        else if (dropped < kBig) ++dropped;
        if (wide < kWideLimit) wide = wide * 10 + double(*p - '0');
        else if (wideShift < kBig) ++wideShift;
        ++p;
        ++digits;
    }
    // A comma also starts the decimals. In ParseFloatList it never gets here, because it separates
    // the pieces there.
    if (*p == '.' || *p == ',') {
        ++p;
        while (IsDigit(*p)) {
            if (mantissa < kMantissaLimit) {
                mantissa = mantissa * 10 + float(*p - '0');
                if (fraction < kBig) ++fraction;
            }
            if (wide < kWideLimit) {
                wide = wide * 10 + double(*p - '0');
                ++wideFraction;
            }
            ++p;
            ++digits;
        }
    }
    // A sign or a point alone is no number, while "5." and ".5" are.
    if (digits == 0) return false;
    int exponent = 0;
    // D is accepted as an exponent letter like E. A letter without digits after it leaves the
    // exponent at 0.
    if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd') {
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-') negativeExponent = *p++ == '-';
        while (IsDigit(*p)) {
            exponent = exponent * 10 + (*p++ - '0');
            // Held at the limit so that a long run of digits cannot overflow the int.
            if (exponent > kBig) exponent = kBig;
        }
        if (negativeExponent) exponent = -exponent;
    }
    const int explicitExponent = exponent;
    // Turns the digit counts into one power of ten: 12.5 has mantissa 125 and one fraction digit,
    // so the exponent is -1 and the result 125 / 10.
    exponent += dropped - fraction;
    // Applies to a zero mantissa too, so "0e200" is refused.
    if (exponent < -125 || exponent > 128) return false;
    if (negative) mantissa = -mantissa;
    float value = mantissa;
    // A zero mantissa stays zero even where the power overflows.
    if (mantissa != 0 && dropped > 0) {
        // The value lies beyond 1e30: scaled in double, so that what a float
        // holds (up to its largest value) is not lost to a rounded power.
        const double scaled = wide * std::pow(10.0, explicitExponent + wideShift - wideFraction);
        value = float(negative ? -scaled : scaled);  // infinity beyond the largest float
    } else if (mantissa != 0) {
        // Divides by the positive power instead of multiplying by a fraction such as 0.1, which a
        // float cannot hold exactly.
        value = exponent >= 0 ? mantissa * PowerOfTen(exponent) : mantissa / PowerOfTen(-exponent);
    }
    // Too large a value fails, and `out` keeps the 0 set at the start.
    if (std::isinf(value)) return false;
    if (out) *out = value;
    return true;
}

bool cStr::ParseFloatList(const char* text, cList<float>& list) { return ParseList(text, list, ParseFloat); }

bool cStr::ParseIntList(const char* text, cList<int>& list) { return ParseList(text, list, ParseInt); }

cStr cStr::Join(const char* separator, const cList<cStr>& list, int first, int count) {
    cStr result;
    if (first < 0) first = 0;
    // A count reaching past the list is cut to the items left after `first`.
    if (count > list.count - first) count = list.count - first;
    if (count <= 0) return result;
    const int separatorLength = Len(separator);
    // Summed in 64 bits, as the lengths together may exceed an int. "ab", "c" and "d" joined with
    // ", " give 2 * 2 + 4 = 8, so 9 bytes are reserved.
    int64_t total = int64_t(separatorLength) * (count - 1);
    for (int i = first; i < first + count; ++i) total += list[i].length;
    // The reservation only saves repeated growth, so it can be skipped for a total that is too
    // large.
    if (total < 0x7FFFFFE0) result.Reserve(int(total) + 1, false);
    for (int i = first; i < first + count; ++i) {
        if (i > first) result.AppendText(separator, 0, separatorLength);
        result.AppendSub(list[i], 0, list[i].length);
    }
    return result;
}

cStr cStr::Join(const char* separator, const cList<cStr>& list) { return Join(separator, list, 0, list.count); }

cStr cStr::JoinFloats(const float* values, int count, int decimals, const char* separator) {
    cStr result;
    for (int i = 0; i < count; ++i) {
        if (i > 0) result.Append(separator);
        result.Append(FromFloat(values[i], decimals).text);
    }
    return result;
}

cStr cStr::JoinInts(const int* values, int count, const char* separator) {
    cStr result;
    for (int i = 0; i < count; ++i) {
        if (i > 0) result.Append(separator);
        result.AppendInt(values[i]);
    }
    return result;
}

// Empty pieces are left out, so "a//b" split at "/" gives two strings. Null or empty text gives an
// empty list; without separators the whole text becomes one item.
void cStr::Split(const char* text, cList<cStr>& list, const char* separators) {
    list.Reset();
    if (!text || !*text) return;
    const cStr source(text);  // the text may be one of the list's own strings
    auto add = [&list](const char* start, int n) {
        // Room is made before the count goes up, because the slot is written directly and not
        // through Add.
        list.GrowIfNeeded(list.count + 1);
        list.items[list.count++].AssignRange(start, 0, n);  // reuses a kept slot's block
        return true;
    };
    if (!separators || !*separators)
        add(source.text, source.length);
    else
        ForEachPiece(source.text, separators, add);
}

// Fails on malformed UTF-8; the units decoded before the bad byte then remain in the list.
bool cStr::ToUtf16(cList<uint16_t>& list) const {
    list.Reset();
    uint32_t state = kUtf8Accept, point = 0;
    for (int i = 0; i < length; ++i) {
        if (!Utf8DecodeStep(&state, &point, uint8_t(text[i]))) {
            if (state == kUtf8Reject) return false;  // the invalid state is never left
            continue;
        }
        if (point <= 0xFFFF) {
            list.Add(uint16_t(point));
        } else {
            // Surrogate pair: 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in
            // the same step. U+1F600 gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 | 0x200 = 0xDE00.
            list.Add(uint16_t(0xD7C0 + (point >> 10)));
            list.Add(uint16_t(0xDC00 | (point & 0x3FF)));
        }
    }
    // Text that ends in the middle of a sequence fails here.
    return state == kUtf8Accept;
}

void cStr::FilterToFont(int fontIndex) {
    cStr kept;
    // The result is never longer than the source, so the loop can write into the storage without
    // further growth checks.
    kept.Reserve(length + 1, false);
    for (int i = 0; i < length; ++i) {
        // The byte widened as a signed character, as the glyph table is keyed.
        const auto code = static_cast<unsigned short>(static_cast<signed char>(text[i]));
        const int has = hooks::UiFontHasGlyph(fontIndex, code);
        if (has < 0) return;  // no such font: unchanged
        if (has) kept.text[kept.length++] = text[i];
    }
    // The direct writes above set no terminator, so it is added once at the end.
    kept.text[kept.length] = 0;
    *this = std::move(kept);
}

// ---- paths ------------------------------------------------------------------

namespace {

// Last separator in lo .. hi, or -1.
int LastSeparator(const cStr& s, int lo, int hi) {
    for (int j = hi; j >= lo; --j)
        if (IsSep(s.text[j])) return j;
    return -1;
}

// The dot that starts the extension of the last component, or -1.
int ExtensionDot(const cStr& s) {
    // The search is confined to the last component, so the dot in "a.b/c" does not count. With no
    // separator, -1 + 1 makes the component start at 0.
    const int componentStart = LastSeparator(s, 0, s.length - 1) + 1;
    return s.FindCharReverse('.', s.length - 1, s.length - componentStart);
}

}  // namespace

// Keeps the final separator: "a/b" gives "a/". Without a separator the folder is empty.
cStr cStr::GetFolder() const {
    const int sep = LastSeparator(*this, 0, length - 1);
    return sep < 0 ? cStr() : Substring(0, sep + 1);
}

cStr cStr::GetFileName() const {
    // Starts before the last character so that a trailing separator is not taken as the split:
    // "a/b/" gives "b/".
    const int sep = LastSeparator(*this, 0, length - 2);
    return sep < 0 ? *this : Mid(sep + 1);
}

cStr cStr::GetBaseName() const {
    cStr name = GetFileName();
    // Cuts at the first dot, while GetExtension takes the last: "x.tar.gz" has base name "x" and
    // extension "gz".
    const int dot = name.FindChar('.');
    if (dot >= 0) name.Truncate(dot);
    return name;
}

cStr cStr::GetExtension() const {
    const int dot = ExtensionDot(*this);
    return dot < 0 ? cStr() : Mid(dot + 1);
}

void cStr::RemoveFileName() {
    // Starts at 1, so a separator in first place is not found and "/a" becomes empty. The
    // separator itself is removed as well: "a/b" leaves "a".
    const int sep = LastSeparator(*this, 1, length - 1);
    Truncate(sep < 0 ? 0 : sep);
}

void cStr::RemoveFolder() {
    const int sep = LastSeparator(*this, 0, length - 1);
    if (sep >= 0) Erase(0, sep + 1);
}

void cStr::RemoveExtension() {
    const int dot = ExtensionDot(*this);
    if (dot >= 0) Truncate(dot);
}

void cStr::SetExtension(const char* ext) {
    RemoveExtension();
    // The extension may be given with or without its dot.
    if (!ext || *ext != '.') AppendChars('.', 1);
    Append(ext);
}

void cStr::AddExtensionIfMissing(const char* ext) {
    // A name that ends in a dot counts as having an extension.
    if (ExtensionDot(*this) >= 0) return;
    if (!ext || *ext != '.') AppendChars('.', 1);
    Append(ext);
}

void cStr::PrependFolderIfBare(const char* base) {
    if (LastSeparator(*this, 0, length - 1) >= 0) return;
    // Built apart from the own text, which AppendPath still has to read. An empty base leaves the
    // name as it is.
    cStr joined(base);
    joined.AppendPath(text);
    *this = std::move(joined);
}

void cStr::MakeRelative(const char* base) {
    if (!base) return;
    // Case is ignored. When the base is found at the very start, cutting it off is enough.
    if (Find(base, 0, length, true) == 0) {
        Erase(0, Len(base));
        if (length > 0 && IsSep(text[0])) Erase(0, 1);
        return;
    }
    cList<cStr> path, from;
    Split(text, path, "\\/");
    Split(base, from, "\\/");
    // Paths whose first components differ, such as two drives, have no common root, so the text is
    // left unchanged.
    if (path.count == 0 || from.count == 0 || StrICmp(path[0].text, from[0].text) != 0) return;
    int same = 0;
    while (same < path.count && same < from.count && StrICmp(path[same].text, from[same].text) == 0) ++same;
    cStr relative;
    // One ".." for each base component that is not shared, then the rest of the path: "c:\a\x\f"
    // relative to "c:\a\y" shares two components and becomes "..\x\f".
    for (int i = same; i < from.count; ++i) relative.AppendPath("..");
    for (int i = same; i < path.count; ++i) relative.AppendPath(path[i].text);
    *this = std::move(relative);
}

// ---- comparisons ------------------------------------------------------------

int StrCmp(const char* a, const char* b) { return Compare(a, b, -1, false); }

// The test for n <= 0 is needed because Compare takes a negative n as no bound at all.
int StrNCmp(const char* a, const char* b, int n) { return n <= 0 ? 0 : Compare(a, b, n, false); }

int StrICmp(const char* a, const char* b) { return Compare(a, b, -1, true); }

int StrNICmp(const char* a, const char* b, int n) { return n <= 0 ? 0 : Compare(a, b, n, true); }

}  // namespace comms
