#include "scene/raster_op.h"

#include <cmath>

namespace scene {

namespace {

bool AcceptVertex(const comms::cVec3& c) {
    for (int i = 0; i < 3; ++i) {
        const float v = c[i];
        if (!std::isfinite(v) || v < -100000.0f || v > 100000.0f) return false;
    }
    return true;
}

struct Corner {
    float x, y;
    float a[3];  // b1, b2, z
};

}  // namespace

void RasterOp::OnPixel(int, int, float, float, float) {}

void RasterOp::RasterizeTriangle(comms::cVec3 c0, comms::cVec3 c1, comms::cVec3 c2) {
    if (!AcceptVertex(c0) || !AcceptVertex(c1) || !AcceptVertex(c2)) return;
    if (pointMode) {
        OnPixel(int(std::floor(c0.x)), int(std::floor(c0.y)), c0.z, 0.0f, 0.0f);
        OnPixel(int(std::floor(c1.x)), int(std::floor(c1.y)), c1.z, 1.0f, 0.0f);
        OnPixel(int(std::floor(c2.x)), int(std::floor(c2.y)), c2.z, 0.0f, 1.0f);
        return;
    }
    const int f0 = int(std::floor(c0.y)), f1 = int(std::floor(c1.y)), f2 = int(std::floor(c2.y));
    int yStart = std::min(f0, std::min(f1, f2));
    int yEnd = std::max(f0, std::max(f1, f2));
    if (yEnd - yStart > 16000) return;
    int xLo = -1000000, xHi = 1000000;
    if (clip) {
        const float top = clipRect[1], bottom = clipRect[1] + clipRect[3];
        if (float(yStart) < top && float(yEnd) < top) return;
        if (float(yStart) > bottom && float(yEnd) > bottom) return;
        if (float(yStart) < top) yStart = int(std::trunc(top));
        if (float(yEnd) > bottom) yEnd = int(std::trunc(bottom));
        xLo = int(std::trunc(clipRect[0]));
        xHi = int(std::trunc(clipRect[0] + clipRect[2]));
    }
    const Corner corners[3] = {{c0.x, c0.y, {0.0f, 0.0f, c0.z}},
                               {c1.x, c1.y, {1.0f, 0.0f, c1.z}},
                               {c2.x, c2.y, {0.0f, 1.0f, c2.z}}};
    for (int y = yStart; y <= yEnd; ++y) {
        const float w = float(y) + 0.5001f;
        float left = 1000000.0f, right = -1000000.0f;
        float la[3] = {0, 0, 0}, ra[3] = {0, 0, 0};
        for (int e = 0; e < 3; ++e) {
            const Corner& a = corners[e];
            const Corner& b = corners[(e + 1) % 3];
            if (!((a.y <= w && w < b.y) || (b.y < w && w <= a.y))) continue;
            const float t = (w - a.y) / (b.y - a.y);
            const float x = a.x + (b.x - a.x) * t;
            float at[3];
            for (int k = 0; k < 3; ++k) at[k] = a.a[k] + (b.a[k] - a.a[k]) * t;
            if (x < left) {
                left = x;
                for (int k = 0; k < 3; ++k) la[k] = at[k];
            }
            if (x > right) {
                right = x;
                for (int k = 0; k < 3; ++k) ra[k] = at[k];
            }
        }
        if (!(right > left)) continue;
        int xStart = int(std::floor(left + 0.4999f));
        int xEnd = int(std::floor(right + 0.4999f));
        if (clip) {
            xStart = std::min(std::max(xStart, xLo), xHi);
            xEnd = std::min(std::max(xEnd, xLo), xHi);
        }
        const float span = right - left;
        for (int x = xStart; x < xEnd; ++x) {
            const float s = ((float(x) + 0.5f) - left) / span;
            const float b1 = la[0] + s * (ra[0] - la[0]);
            const float b2 = la[1] + s * (ra[1] - la[1]);
            const float z = la[2] + s * (ra[2] - la[2]);
            OnPixel(x, y, z, b1, b2);
        }
    }
}

}  // namespace scene
