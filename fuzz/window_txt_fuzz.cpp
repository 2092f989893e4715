// Feeds arbitrary bytes to the reader of "window.txt" (the saved main window
// rectangle): it must answer usable or not and never crash; a usable answer
// is a rectangle of positive size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/startup/app_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);  // terminated copy
    int left = 0, top = 0, right = 0, bottom = 0;
    if (app::ParseWindowPlacement(text.c_str(), left, top, right, bottom)) {
        const int64_t b = bottom < 0 ? -int64_t(bottom) : bottom;  // a maximized window negates it
        if (!(right > left && b > top)) std::abort();
    }
    return 0;
}
