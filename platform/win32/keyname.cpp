#include "platform/win32/keyname.h"

#include <cstring>

namespace win32 {

namespace {

// Names of the set-1 scan codes 0x00 to 0x58.
const char* const kScanNames[0x59] = {
    nullptr, "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace", "Tab",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter", "Ctrl", "A", "S",
    "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "Shift", "\\", "Z", "X", "C", "V",
    "B", "N", "M", ",", ".", "/", "Right Shift", "Num *", "Alt", "Space", "Caps Lock", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", "Pause", "Scroll Lock", "Num 7", "Num 8", "Num 9", "Num -", "Num 4",
    "Num 5", "Num 6", "Num +", "Num 1", "Num 2", "Num 3", "Num 0", "Num Del", "Sys Req", nullptr, nullptr, "F11",
    "F12"};

}  // namespace

int GetKeyNameTextA(long lParam, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    unsigned scan = unsigned((lParam >> 16) & 0xFF);
    const char* name = scan < sizeof kScanNames / sizeof kScanNames[0] ? kScanNames[scan] : nullptr;
    if (!name) return 0;
    int n = int(std::strlen(name));
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, name, size_t(n));
    buffer[n] = 0;
    return n;
}

}  // namespace win32
