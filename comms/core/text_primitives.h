#pragma once
// UTF-8 decoding step and path comparison.

#include <cstdint>

namespace comms {

// UTF-8 decoder states.
constexpr uint32_t kUtf8Accept = 0;
constexpr uint32_t kUtf8Reject = 12;

// One step of the table-driven UTF-8 decoder: feeds one byte. Returns true when
// a whole code point is ready in *codePoint. Start with *state = 0; a state of
// kUtf8Reject means the input is not valid UTF-8.
bool Utf8DecodeStep(uint32_t* state, uint32_t* codePoint, uint8_t byte);

// Path order: letters compare without case, '/' equals '\', and an entry that
// continues into a subfolder sorts before a sibling that ends ("dir/x" before
// "dir2"). Returns -1, 0 or 1.
int ComparePaths(const char* a, const char* b);
// The same over at most n characters (0 when the first n match).
int ComparePathsN(const char* a, const char* b, int n);

}  // namespace comms
