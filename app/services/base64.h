#pragma once
// Base64 text (RFC 4648 alphabet, "=" padding) for embedding files in pages.

#include <string>

#include "ClassEngine/binstream.h"

namespace app {

// Appends the Base64 text of source's Size() bytes, read from its read
// position, to target. A line feed follows every 45th group (180 characters).
void EncodeBase64(BinStream& target, BinStream& source);
// The same text for a block of bytes; lineFeeds false gives one unbroken line.
// With zeroFill a last group of one or two bytes is completed with zero bytes
// and still gives four characters ("A" in place of "=").
std::string EncodeBase64(const void* data, size_t size, bool lineFeeds = true, bool zeroFill = false);

}  // namespace app
