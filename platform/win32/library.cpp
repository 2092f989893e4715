#include "platform/win32/library.h"

#include <dlfcn.h>

#include <string>

namespace win32 {

void* LoadLibraryA(const char* path) {
    if (!path || !*path) return nullptr;
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(void* library, const char* name) {
    if (!library || !name) return nullptr;
    dlerror();
    return dlsym(library, name);
}

}  // namespace win32
