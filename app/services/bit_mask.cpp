#include "app/services/bit_mask.h"

#include <cstring>
#include <new>

namespace app {

namespace {
// Masks come from layer files; more than this is refused rather than tried.
constexpr int64_t kMaxBytes = int64_t(1) << 31;
}  // namespace

void BitMask::Init(int w, int h, int f) {
    delete[] bits;
    bits = nullptr;
    width = w;
    height = h;
    fill = f;
    int64_t bytes = -1;
    if (w >= 0 && h >= 0) bytes = int64_t(w) * int64_t(h) / 8 + 1;
    if (bytes > 0 && bytes <= kMaxBytes) bits = new (std::nothrow) uint8_t[size_t(bytes)];
    if (!bits) {
        width = 0;
        height = 0;
        return;
    }
    std::memset(bits, f ? 0xFF : 0, size_t(bytes));
}

}  // namespace app
