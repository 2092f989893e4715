#include "scene/uv_overlap.h"

#include <cstring>

namespace scene {

RastUvIntrs::RastUvIntrs() {
    counters = new uint8_t[size_t(width) * size_t(height)];
    std::memset(counters, 0, size_t(width) * size_t(height));
}

RastUvIntrs::~RastUvIntrs() { delete[] counters; }

void RastUvIntrs::OnPixel(int x, int y, float, float, float) {
    x %= width;
    if (x < 0) x += width;
    y %= height;
    if (y < 0) y += height;
    uint8_t& c = counters[x + y * width];
    c = uint8_t(c + 1);
    if (c > 1) ++overlaps;
}

}  // namespace scene
