#include "app/services/small_services.h"

#include <sys/statvfs.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace app {

namespace {

inline uint32_t Channel(uint32_t c, int k) { return (c >> (8 * k)) & 0xFFu; }

inline uint32_t ClampFloatChannel(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    return uint32_t(v);
}

}  // namespace

uint32_t ScaleColour(uint32_t c, int f) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int64_t p = int64_t(Channel(c, k)) * f;
        const uint32_t v = p < 0 ? 0 : (p < 65536 ? uint32_t(p >> 8) : 255u);
        out |= v << (8 * k);
    }
    return out;
}

uint32_t ModulateColour2x(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t p = (Channel(a, k) * Channel(b, k)) >> 7;
        out |= (p >= 256 ? 255u : p) << (8 * k);
    }
    return out;
}

uint32_t ModulateColour(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= ((Channel(a, k) * Channel(b, k)) / 256) << (8 * k);
    return out;
}

uint32_t ScaleColourChannels(uint32_t c, float f0, float f1, float f2, float f3, float fc, float fa) {
    const float factors[4] = {f0 * fc, f1 * fc, f2 * fc, f3 * fa};
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= ClampFloatChannel(float(Channel(c, k)) * factors[k]) << (8 * k);
    return out;
}

uint32_t BlendColours(uint32_t a, uint32_t b, int wa, int wb) {
    wa = wa < 0 ? 0 : (wa > 255 ? 255 : wa);
    wb = wb < 0 ? 0 : (wb > 255 ? 255 : wb);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t p = uint32_t((wa + wb) / 2) + uint32_t(wa) * Channel(a, k) + uint32_t(wb) * Channel(b, k);
        out |= (p < 65536 ? p >> 8 : 255u) << (8 * k);
    }
    return out;
}

uint64_t GetDiskFreeSpace(const char* path) {
    std::string p = path && *path ? path : ".";
    // Ask for the nearest existing ancestor, so a file about to be written
    // is answered for the disk it will land on.
    for (;;) {
        struct statvfs st;
        if (statvfs(p.c_str(), &st) == 0) return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
        const size_t slash = p.find_last_of('/');
        if (slash == std::string::npos) {
            if (p == ".") return 0;
            p = ".";
        } else if (slash == 0) {
            if (p == "/") return 0;
            p = "/";
        } else {
            p.resize(slash);
        }
    }
}

const char* GetUpperExtension(const char* path) {
    static char buffer[256];
    buffer[0] = 0;
    if (!path) return buffer;
    const char* dot = nullptr;
    for (const char* s = path; *s; ++s) {
        if (*s == '/' || *s == '\\' || *s == ':') dot = nullptr;
        else if (*s == '.') dot = s;
    }
    if (!dot) return buffer;
    size_t n = 0;
    for (; dot[n] && n < sizeof(buffer) - 1; ++n) buffer[n] = char(std::toupper((unsigned char)dot[n]));
    buffer[n] = 0;
    return buffer;
}

bool IsNoneHandle(const int32_t* handle) { return *handle == -1; }

void Perpendicular2D(float* out, float x, float y) {
    out[0] = y;
    out[1] = -x;
}

void Barycentric2D(float* out, const float* a, const float* b, const float* c, const float* p) {
    const float ex = b[0] - c[0], ey = b[1] - c[1];
    const float fx = a[0] - c[0], fy = a[1] - c[1];
    const float gx = p[0] - c[0], gy = p[1] - c[1];
    const float dee = ex * ex + ey * ey, dfe = fx * ex + fy * ey, dff = fx * fx + fy * fy;
    const float deg = ex * gx + ey * gy, dfg = fx * gx + fy * gy;
    const float det = dff * dee - dfe * dfe;
    const float r = 1.0f / det;
    const float wa = (dee * dfg - dfe * deg) * r, wb = (dff * deg - dfe * dfg) * r;
    // A collinear (or point) triangle has no area to weigh by.
    if (det == 0.0f || !std::isfinite(r) || !std::isfinite(wa) || !std::isfinite(wb)) {
        out[0] = 1.0f;
        out[1] = 0.0f;
        out[2] = 0.0f;
        return;
    }
    out[0] = wa;
    out[1] = wb;
    out[2] = 1.0f - wa - wb;
}

}  // namespace app
