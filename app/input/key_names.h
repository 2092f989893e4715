#pragma once
// The key-name table: key names such as "NUM_PLUS" to virtual-key codes and
// back, searched front to back (the first match wins).

#include <cstdint>

namespace app {

constexpr int kKeyNameCount = 103;

// The code of a name (exact, case counts); 0 when the name is not listed.
uint8_t KeyCodeFromName(const char* name);
// The same look-up under the name the navigation bindings use.
inline uint8_t KeyCodeByName(const char* name) { return KeyCodeFromName(name); }
// The first name of the code's low 16 bits; the empty text when none.
const char* KeyNameFromCode(int code);

}  // namespace app
