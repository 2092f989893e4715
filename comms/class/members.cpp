/*
 * Converts single values between memory and the text of an XML node. Each handler is given an
 * untyped address, casts it to the type it stands for, and resets, writes, reads or copies the
 * value there. Floats are written through SetFloats and FormatFixed3, and vectors are read through
 * ParseNumbers. When a number fails to parse, the handler stores a fallback, reports the error and
 * returns false, so the value is defined either way. IsCompatibleType tells which declared type
 * names and sizes a handler accepts.
 */
#include "comms/class/members.h"

#include <cmath>
#include <cstring>

#include "comms/class/enum.h"

namespace comms {

namespace {

// Returns true even when nothing is copied: a null pointer on either side and a copy onto itself
// are both skipped without an error.
template <class V>
bool CopyBytes(void* source, void* target) {
    if (source != target && source && target) std::memcpy(target, source, sizeof(V));
    return true;
}

bool Is(const char* a, const char* b) { return a && StrCmp(a, b) == 0; }

// Writes the "%.3f" text of a float and returns its length (at most 63). The
// float times 1000 is exact in a double, so rounding it to the nearest integer
// (ties to even) gives printf's digits; very large values and non-finite ones
// go through printf itself.
int FormatFixed3(float value, char* out) {
    const double scaled = double(value) * 1000.0;
    // Written as a negated comparison so that NaN, which fails every comparison, takes this path
    // too. The limit lies just below 2^53, up to which a double holds each integer exactly.
    if (!(std::fabs(scaled) < 9.0e15)) {
        cStr text = cStr::FromFloat(value, 3);
        int n = text.length < 63 ? text.length : 63;
        std::memcpy(out, text.text, size_t(n));
        out[n] = 0;
        return n;
    }
    // A tie goes to the even digit: 0.0625 scales to 62.5, rounds to 62 and is written as "0.062".
    uint64_t r = uint64_t(std::nearbyint(std::fabs(scaled)));
    // Digits are collected lowest first. At least four are produced so that one always stands
    // before the point: 0.5 gives r = 500, the digits 0, 0, 5, 0 and the text "0.500".
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + r % 10);
        r /= 10;
    } while (r > 0 || n < 4);
    int length = 0;
    // The sign bit is tested instead of value < 0, so negative zero and small negatives keep their
    // minus as in printf: -0.0001 becomes "-0.000".
    if (std::signbit(value)) out[length++] = '-';
    for (int i = n - 1; i >= 3; --i) out[length++] = digits[i];
    out[length++] = '.';
    for (int i = 2; i >= 0; --i) out[length++] = digits[i];
    out[length] = 0;
    return length;
}

// Splits text at runs of blanks, commas, semicolons and tabs and parses every
// piece (as an integer or a number with a fraction) into out, at most maxCount
// values; false when a piece fails. The count of pieces goes to *count.
bool ParseNumbers(const char* text, bool integer, void* out, int maxCount, int* count) {
    *count = 0;
    const char* p = text;
    auto isSeparator = [](char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; };
    for (;;) {
        while (*p && isSeparator(*p)) ++p;
        // Reaching the end is a success, also for empty or blank text, which leaves the count at
        // 0. Callers therefore have to check the count as well.
        if (!*p) return true;
        const char* start = p;
        while (*p && !isSeparator(*p)) ++p;
        const int length = int(p - start);
        char local[64];
        cStr large;
        const char* piece = local;
        // Pieces of up to 63 characters are terminated in the stack buffer; only longer ones need
        // a string of their own.
        if (length < int(sizeof local)) {
            std::memcpy(local, start, size_t(length));
            local[length] = 0;
        } else {
            large.AssignRange(start, 0, length);
            piece = large.text;
        }
        bool ok;
        if (integer) {
            int v = 0;
            ok = cStr::ParseInt(piece, &v);
            // Numbers beyond maxCount are parsed and counted but not stored, so the caller can
            // tell that there were too many, and a bad piece after the last wanted number still
            // fails the whole text.
            if (ok && *count < maxCount) static_cast<int32_t*>(out)[*count] = v;
        } else {
            float v = 0;
            ok = cStr::ParseFloat(piece, &v);
            if (ok && *count < maxCount) static_cast<float*>(out)[*count] = v;
        }
        if (!ok) return false;
        ++*count;
    }
}

void SetFloats(cXmlNode* node, const float* values, int count) {
    // Holds four values of at most 63 characters, three blanks and the final zero: 4 * 63 + 3 + 1
    // = 256 bytes. The callers pass at most four values; more would need a larger buffer.
    char text[4 * 64 + 4];
    int length = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text[length++] = ' ';
        // The zero that ends each number is overwritten by the next blank, since the length does
        // not include it.
        length += FormatFixed3(values[i], text + length);
    }
    node->value.AssignRange(text, 0, length);
}

}  // namespace

// _cBool --------------------------------------------------------------------------

void _cBool::ResetToDefaults(void* address) { *static_cast<uint8_t*>(address) = 0; }

void _cBool::WriteXml(cXmlNode* node, void* address, void*) {
    node->SetValue(*static_cast<uint8_t*>(address) ? "true" : "false");
}

bool _cBool::ReadXml(cXmlNode* node, void* address, cXmlErrors*, void*) {
    // Skips leading blanks and compares four characters, case-sensitively: "  true" reads as true,
    // while "True", "1" and an empty value read as false. No text is reported as an error.
    const char* p = node->GetValue();
    while (*p == ' ') ++p;
    *static_cast<uint8_t*>(address) = std::strncmp(p, "true", 4) == 0 ? 1 : 0;
    return true;
}

bool _cBool::CopyValue(void* s, void*, cClass*, void* t, void*) { return CopyBytes<uint8_t>(s, t); }

bool _cBool::IsCompatibleType(const char*, int size) { return size == 1; }

// _cInt ---------------------------------------------------------------------------

void _cInt::ResetToDefaults(void* address) { *static_cast<int32_t*>(address) = 0; }

void _cInt::WriteXml(cXmlNode* node, void* address, void*) { node->SetInt(*static_cast<int32_t*>(address)); }

bool _cInt::ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void*) {
    int v = 0;
    bool ok = cStr::ParseInt(node->GetValue(), &v);
    *static_cast<int32_t*>(address) = ok ? v : 0;
    if (!ok) ReportXmlError(errors, node, "unable to read dword from XML: %s\n", node->GetValue());
    return ok;
}

bool _cInt::CopyValue(void* s, void*, cClass*, void* t, void*) { return CopyBytes<int32_t>(s, t); }

// Accepts a four-byte type whatever its name, unlike _cBind, which also wants the name "int".
bool _cInt::IsCompatibleType(const char*, int size) { return size == 4; }

// _cIndex -------------------------------------------------------------------------

void _cIndex::ResetToDefaults(void* address) { *static_cast<int32_t*>(address) = 0; }

// Writes the name of the first item that has the value. A value without an item is written as
// empty text, which ReadXml turns into the enum's first value. Without an enum the node is left
// alone.
void _cIndex::WriteXml(cXmlNode* node, void* address, void* extra) {
    cEnum* e = static_cast<cEnum*>(extra);
    if (!e) return;
    node->SetValue(e->GetNameByValue(*static_cast<int32_t*>(address)).text);
}

bool _cIndex::ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) {
    cEnum* e = static_cast<cEnum*>(extra);
    // Without an enum the text has no meaning, so the member keeps its old value.
    if (!e) {
        ReportXmlError(errors, node, "cEnum not assigned for type \"_cIndex\" for variable %s\n", node->GetTag());
        return false;
    }
    const char* text = node->GetValue();
    // The name is looked up first because the -1 that FindValue returns for a missing name could
    // also be an item's value. An empty or unknown name takes the first item's value, or 0 for an
    // enum without items, and still counts as a success.
    if (*text && e->Items.Find(text) >= 0)
        *static_cast<int32_t*>(address) = e->FindValue(text);
    else
        *static_cast<int32_t*>(address) = e->GetFirstValue();
    return true;
}

bool _cIndex::CopyValue(void* s, void*, cClass*, void* t, void*) { return CopyBytes<int32_t>(s, t); }

bool _cIndex::IsCompatibleType(const char*, int size) { return size == 4; }

// _cBind --------------------------------------------------------------------------

void _cBind::ResetToDefaults(void* address) { *static_cast<int32_t*>(address) = -1; }

void _cBind::WriteXml(cXmlNode* node, void* address, void*) { node->SetInt(*static_cast<int32_t*>(address)); }

// Falls back to -1, the same value that a reset gives, where _cInt falls back to 0.
bool _cBind::ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void*) {
    int v = 0;
    bool ok = cStr::ParseInt(node->GetValue(), &v);
    *static_cast<int32_t*>(address) = ok ? v : -1;
    if (!ok) ReportXmlError(errors, node, "Parsing error during \"int\" read from XML: %s\n", node->GetValue());
    return ok;
}

bool _cBind::CopyValue(void* s, void*, cClass*, void* t, void*) { return CopyBytes<int32_t>(s, t); }

bool _cBind::IsCompatibleType(const char* typeName, int size) { return Is(typeName, "int") && size == 4; }

// _cImageID -----------------------------------------------------------------------

void _cImageID::ResetToDefaults(void* address) { *static_cast<int32_t*>(address) = -1; }

// The value is kept out of XML: nothing is written, and reading sets -1 whatever the node holds.
// CopyValue does carry it from one object to another.
void _cImageID::WriteXml(cXmlNode*, void*, void*) {}

bool _cImageID::ReadXml(cXmlNode*, void* address, cXmlErrors*, void*) {
    *static_cast<int32_t*>(address) = -1;
    return true;
}

bool _cImageID::CopyValue(void* s, void*, cClass*, void* t, void*) { return CopyBytes<int32_t>(s, t); }

bool _cImageID::IsCompatibleType(const char* typeName, int size) { return Is(typeName, "int") && size == 4; }

// _cFloat -------------------------------------------------------------------------

void _cFloat::ResetToDefaults(void* address) { *static_cast<float*>(address) = 0.0f; }

void _cFloat::WriteXml(cXmlNode* node, void* address, void*) {
    SetFloats(node, static_cast<float*>(address), 1);
}

bool _cFloat::ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void*) {
    float v = 0;
    bool ok = cStr::ParseFloat(node->GetValue(), &v);
    *static_cast<float*>(address) = ok ? v : 0.0f;
    if (!ok) ReportXmlError(errors, node, "unable to read float from XML: %s\n", node->GetValue());
    return ok;
}

bool _cFloat::CopyValue(void* s, void*, cClass*, void* t, void*) { return CopyBytes<float>(s, t); }

bool _cFloat::IsCompatibleType(const char* typeName, int) { return Is(typeName, "float"); }

// Vectors -------------------------------------------------------------------------

void cVectorMember::WriteDefault(void* address) const { std::memset(address, 0, size_t(4 * Components())); }

// Goes through the virtual WriteDefault, so a subclass with another starting value overrides only
// that.
void cVectorMember::ResetToDefaults(void* address) { WriteDefault(address); }

void cVectorMember::WriteXml(cXmlNode* node, void* address, void*) {
    if (Integer())
        node->SetValue(cStr::JoinInts(static_cast<int*>(address), Components(), " ").text);
    else
        SetFloats(node, static_cast<float*>(address), Components());
}

bool cVectorMember::ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void*) {
    const int n = Components();
    // Cleared before parsing, so a failed read leaves zeros in each component.
    std::memset(address, 0, size_t(4 * n));
    // Parsing goes into a local buffer, so a text that fails halfway never reaches the target: "1
    // 2 x" stores 1 and 2 here only. Four entries are the most a vector may have.
    union {
        int32_t i[4];
        float f[4];
    } values = {{0, 0, 0, 0}};
    int count = 0;
    bool ok = ParseNumbers(node->GetValue(), Integer(), Integer() ? static_cast<void*>(values.i) : values.f, n, &count);
    // With two components, "1 2 3" gives the float vector (1, 2) but is an error for the integer
    // one.
    ok = ok && (Integer() ? count == n : count >= n);
    if (ok) std::memcpy(address, Integer() ? static_cast<void*>(values.i) : values.f, size_t(4 * n));
    if (!ok) ReportXmlError(errors, node, "Parsing error during \"%s\" read from XML: %s\n", ReadName(), node->GetValue());
    return ok;
}

bool cVectorMember::CopyValue(void* s, void*, cClass*, void* t, void*) {
    if (s != t && s && t) std::memcpy(t, s, size_t(4 * Components()));
    return true;
}

bool cVectorMember::IsCompatibleType(const char* typeName, int size) {
    return AcceptsName(typeName) && size == 4 * Components();
}

bool _cFloat2::AcceptsName(const char* n) const { return Is(n, "cVec2"); }
bool _cFloat3::AcceptsName(const char* n) const { return Is(n, "cVec3") || Is(n, "cAngles"); }
bool _cFloat4::AcceptsName(const char* n) const { return Is(n, "cVec4"); }
bool _cColor::AcceptsName(const char* n) const { return Is(n, "cColor"); }
bool _cVec2i::AcceptsName(const char* n) const { return Is(n, "cVec.int.2"); }
bool _cVec3i::AcceptsName(const char* n) const { return Is(n, "cVec.int.3"); }

void _cSliderRangedF::WriteDefault(void* address) const {
    float* v = static_cast<float*>(address);
    v[0] = 0.0f;
    v[1] = 0.0f;
    v[2] = 1.0f;
}

void _cSliderRangedI::WriteDefault(void* address) const {
    int32_t* v = static_cast<int32_t*>(address);
    v[0] = 0;
    v[1] = 0;
    v[2] = 1;
}

// Strings -------------------------------------------------------------------------

void _cStr::ResetToDefaults(void* address) { static_cast<cStr*>(address)->Clear(); }

// The text is handed over whole, without parsing or trimming, so reading cannot fail.
void _cStr::WriteXml(cXmlNode* node, void* address, void*) { node->value = *static_cast<cStr*>(address); }

bool _cStr::ReadXml(cXmlNode* node, void* address, cXmlErrors*, void*) {
    *static_cast<cStr*>(address) = node->value;
    return true;
}

// Uses the assignment of cStr, because a string object cannot be copied as raw bytes the way the
// numbers are.
bool _cStr::CopyValue(void* s, void*, cClass*, void* t, void*) {
    if (s != t && s && t) *static_cast<cStr*>(t) = *static_cast<cStr*>(s);
    return true;
}

// Neither name nor size is checked, so whoever registers the member must make sure that a cStr
// lies at the address.
bool _cStr::IsCompatibleType(const char*, int) { return true; }

void _cLabel::WriteXml(cXmlNode*, void*, void*) {}

bool _cLabel::ReadXml(cXmlNode*, void* address, cXmlErrors*, void*) {
    static_cast<cStr*>(address)->Clear();
    return true;
}

}  // namespace comms
