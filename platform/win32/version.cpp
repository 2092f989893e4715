#include "platform/win32/version.h"

namespace win32 {

bool GetVersionEx(OsVersionInfo* info) {
    if (!info) return false;
    *info = OsVersionInfo{10, 0, 19045};
    return true;
}

}  // namespace win32
