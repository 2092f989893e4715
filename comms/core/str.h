#pragma once
// comms::cStr: the engine library's byte string.
//
// Up to 19 characters live in the inline buffer; a longer text takes a block
// of the string pool whose size is the needed size rounded up to a multiple of
// 32. Strings are never shared: copying copies the characters. Texts are
// plain bytes; only ToUtf16 reads them as UTF-8.
//
// Paths: "/" and backslash both separate where a path is read; the paths the
// string builds use backslashes.

#include <cstdarg>
#include <cstdint>

#include "comms/core/list.h"

namespace comms {

class cStr {
public:
    static constexpr int kInline = 20;  // inline bytes, terminator included

    char* text;    // always zero-terminated; `buffer` or a pooled block
    int length;    // characters before the terminator
    int capacity;  // bytes at `text`: 20 inline, else a multiple of 32
    char buffer[kInline];

    cStr() : text(buffer), length(0), capacity(kInline) { buffer[0] = 0; }
    cStr(const char* src);  // null gives the empty string
    cStr(const cStr& other);
    cStr(cStr&& other) noexcept;
    ~cStr();

    cStr& operator=(const cStr& other);
    cStr& operator=(cStr&& other) noexcept;
    cStr& operator=(const char* src);

    const char* c_str() const { return text; }
    bool IsEmpty() const { return length == 0; }
    char operator[](int i) const { return text[i]; }
    char& operator[](int i) { return text[i]; }

    // Storage.
    void Free();   // back to the empty inline string
    void Clear();  // empty text, the block is kept
    // Moves to a pooled block of n rounded up to a multiple of 32, copying
    // the text when keep is true.
    void SetCapacity(int n, bool keep);
    // SetCapacity(n, keep) only when capacity < n.
    void Reserve(int n, bool keep);

    // Assignment. AssignRange may take a part of the string's own text.
    void AssignRange(const char* src, int start, int count);
    void Set(const char* src);
    void SetRepeated(int count, char ch);  // count <= 0 frees

    // Appending. The source may lie inside the string's own text.
    void AppendText(const char* src, int start, int count);
    void Append(const char* src);
    void AppendSub(const cStr& other, int start, int count);
    void AppendChars(char ch, int count);
    void AppendInt(int value);
    void AppendFloat(float value);  // two decimals
    // Joins with exactly one separator; the appended part gets backslashes.
    void AppendPath(const char* part);
    void EnsureTrailingSlash();

    // Inserting before index (0 .. length).
    void InsertChars(int index, char ch, int count);
    void InsertText(int index, const char* src, int start, int count);
    void InsertSub(int index, const cStr& other, int start, int count);

    // Removing.
    void Erase(int pos, int count);
    void Truncate(int pos);
    void TrimLeft(const char* set);
    void TrimRight(const char* set);

    // Searching; -1 when not found. Only the start of a match is bounded by
    // the range start .. start + count - 1.
    int Find(const char* sub, int start, int count, bool ignoreCase = false) const;
    int Find(const char* sub, bool ignoreCase = false) const { return Find(sub, 0, length, ignoreCase); }
    int FindChar(char ch, int start, int count) const;
    int FindChar(char ch) const { return FindChar(ch, 0, length); }
    int FindCharReverse(char ch, int from, int count) const;
    int FindCharReverse(char ch) const { return FindCharReverse(ch, length - 1, length); }
    // First position in start .. start + count - 1 whose byte is in `set`.
    int FindFirstOf(const char* set, int start, int count) const;
    bool StartsWith(const char* sub, bool ignoreCase = false) const;
    bool EndsWith(const char* sub, bool ignoreCase = false) const;

    // Substrings.
    cStr Substring(int start, int count) const;
    cStr Mid(int start) const { return Substring(start, length - start); }
    static cStr Concat(const char* a, const char* b);

    // Replacing and case, in place over start .. start + count - 1.
    int Replace(const char* from, const char* to, int start, int count, bool ignoreCase = false);
    int Replace(const char* from, const char* to, bool ignoreCase = false) {
        return Replace(from, to, 0, length, ignoreCase);
    }
    void ReplaceChar(char from, char to, int start, int count);
    void ReplaceChar(char from, char to) { ReplaceChar(from, to, 0, length); }
    void ReplaceChars(const char* set, char to, int start, int count);
    void ReplaceChars(const char* set, char to) { ReplaceChars(set, to, 0, length); }
    void ToForwardSlashes();
    void ToBackSlashes();
    void ToLower();  // A-Z only
    cStr ToLowerCopy() const;

    // Formatting: at most 9998 characters, a longer result is cut.
    static cStr Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static cStr FormatV(const char* format, va_list args);
    static cStr SetInt(int value);
    static cStr FromFloat(float value, int decimals);

    // Parsing: false for a text without digits; trailing characters are ignored.
    static bool ParseInt(const char* text, int* out);
    static bool ParseFloat(const char* text, float* out);
    // Pieces separated by runs of " ,;\t"; false at the first bad piece, with
    // the values before it in the list.
    static bool ParseFloatList(const char* text, cList<float>& list);
    static bool ParseIntList(const char* text, cList<int>& list);

    static cStr Join(const char* separator, const cList<cStr>& list, int first, int count);
    static cStr Join(const char* separator, const cList<cStr>& list);
    static cStr JoinFloats(const float* values, int count, int decimals, const char* separator);
    static cStr JoinInts(const int* values, int count, const char* separator);
    // Every character of `separators` separates; runs count as one and no
    // item is empty. An empty separator set gives the whole text as one item.
    static void Split(const char* text, cList<cStr>& list, const char* separators);

    // UTF-8 to UTF-16 units (no terminator); false after an invalid byte or
    // when the text ends inside a sequence.
    bool ToUtf16(cList<uint16_t>& list) const;

    // Keeps the characters that UI font fontIndex has glyphs for; without
    // such a font the string stays unchanged.
    void FilterToFont(int fontIndex);

    // Paths.
    cStr GetFolder() const;     // up to and including the last separator
    cStr GetFileName() const;   // last component ('dir\sub\' gives 'sub\')
    cStr GetBaseName() const;   // that component up to its first dot
    cStr GetExtension() const;  // after the last dot of the last component
    void RemoveFileName();
    void RemoveFolder();
    void RemoveExtension();
    void SetExtension(const char* ext);
    void AddExtensionIfMissing(const char* ext);
    void PrependFolderIfBare(const char* base);
    void MakeRelative(const char* base);

private:
    // Makes room for `needed` bytes keeping the text, and hands back the
    // old pooled block (or null) for the caller to release after it has read
    // its source. Takes `oldCapacity` for the release.
    char* Grow(int needed, int* oldCapacity);
    static void Release(char* block, int blockCapacity);
    // Moves text[index..] up by count (index clamped to 0 .. length) and
    // returns the gap to fill.
    char* OpenGap(int index, int count);
    void StealFrom(cStr& other);
};

cStr operator+(const cStr& a, const cStr& b);
cStr operator+(const cStr& a, const char* b);
cStr operator+(const char* a, const cStr& b);
bool operator==(const cStr& a, const char* b);
bool operator==(const cStr& a, const cStr& b);

// Comparisons on signed bytes returning -1, 0 or 1. The I forms fold A-Z onto
// a-z. The N forms compare at most n bytes and stop after a terminator. A
// null text compares as the empty text.
int StrCmp(const char* a, const char* b);
int StrNCmp(const char* a, const char* b, int n);
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, int n);

}  // namespace comms
