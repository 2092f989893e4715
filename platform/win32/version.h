#pragma once
// The Windows version the program is told.

#include <cstdint>

namespace win32 {

struct OsVersionInfo {
    uint32_t majorVersion = 0, minorVersion = 0, buildNumber = 0;
};

// This system answers as Windows 10.0: every "Vista or later" check passes.
// False for a null record.
bool GetVersionEx(OsVersionInfo* info);

}  // namespace win32
