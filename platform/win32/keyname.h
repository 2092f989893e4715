#pragma once
// Key names by keyboard scan code, the way GetKeyNameTextA answers them on a
// US layout.

namespace win32 {

// lParam carries the scan code in bits 16 to 23 (bit 24: extended key). Copies
// the key's name, cut to size - 1 characters and terminated, and answers its
// length; 0 (with an empty text) when the scan code has no name.
int GetKeyNameTextA(long lParam, char* buffer, int size);

}  // namespace win32
