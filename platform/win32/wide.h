#pragma once
// Wide (UTF-16) texts of the shell calls.

#include <string>

namespace win32 {

// UTF-8 bytes to UTF-16 units (pairs for characters above U+FFFF). False, with
// *out cleared, for bytes that are not well-formed UTF-8 (overlong forms,
// surrogates, values past U+10FFFF, cut sequences) or that hold a zero byte.
bool Utf8ToUtf16(const char* text, size_t length, std::u16string* out);

}  // namespace win32
