#include "comms/theme/preview_draw.h"

#include <cmath>

#include "platform/win32/gdi.h"

namespace comms {

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The specular term; a light of 0 (or below) has none.
float SpecularFactor(float light, float shininess) { return light > 0.0f ? std::pow(light, shininess) : 0.0f; }

}  // namespace

uint8_t ColorChannelToByte(float value) {
    if (value >= 1.0f) return 255;
    if (!(value > 0.0f)) return 0;
    return uint8_t(int(value * 255.0f + 0.5f));
}

cColor ShadeMaterial(const MaterialPreset& m, float light) {
    const float s = SpecularFactor(light, m.shininess);
    return cColor(Clamp01(m.ambient.r + m.diffuse.r * light + m.specular.r * s),
                  Clamp01(m.ambient.g + m.diffuse.g * light + m.specular.g * s),
                  Clamp01(m.ambient.b + m.diffuse.b * light + m.specular.b * s),
                  Clamp01(m.ambient.a + m.diffuse.a * light + m.specular.a * s));
}

namespace {

PreviewColor ShadedPixel(const MaterialPreset& m, float light) {
    const cColor c = ShadeMaterial(m, light);
    return {ColorChannelToByte(c.r), ColorChannelToByte(c.g), ColorChannelToByte(c.b)};
}

}  // namespace

void FillSpan(PreviewBitmap& bitmap, int xs, int xe, int y, float zs, float ze, float ls, float le,
              const MaterialPreset& material, float* depthBuffer) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (!bitmap.pixels || !depthBuffer || y < 0 || y >= h) return;
    float* depthRow = depthBuffer + size_t(y) * size_t(w);
    if (xs == xe) {
        if (xs < 0 || xs >= w || zs > depthRow[xs]) return;
        bitmap.SetPixelDepth(xs, y, ShadedPixel(material, ls), zs, depthBuffer);
        return;
    }
    const float inv = 1.0f / float(xe - xs);
    const float dz = (ze - zs) * inv, dl = (le - ls) * inv;
    int x0 = xs < xe ? xs : xe, x1 = xs < xe ? xe : xs;
    if (x0 < 0) x0 = 0;
    if (x1 > w) x1 = w;
    if (x0 >= x1) return;
    for (int x = x0; x < x1; ++x) {
        const float t = float(x - xs);
        const float depth = zs + t * dz;
        // The colour is worked out only for pixels that pass the depth test;
        // hidden ones would be discarded anyway.
        if (depth > depthRow[x]) continue;
        bitmap.SetPixelDepth(x, y, ShadedPixel(material, ls + t * dl), depth, depthBuffer);
    }
}

void FillPolygon(PreviewBitmap& bitmap, const PreviewPoint* points, const float* lights, int count,
                 const MaterialPreset& material, float* depthBuffer) {
    if (!points || !lights || count < 2 || !bitmap.pixels) return;
    float lo = points[0].y, hi = points[0].y;
    for (int i = 1; i < count; ++i) {
        lo = std::fmin(lo, points[i].y);
        hi = std::fmax(hi, points[i].y);
    }
    // Rows beyond the bitmap draw nothing, and a point at infinity or NaN
    // gives no rows at all.
    const float h = float(bitmap.Height());
    if (!(lo <= hi) || !(hi >= -1.0f) || !(lo < h + 1.0f)) return;
    int ymin = int(std::fmax(lo, -1.0f)), ymax = int(std::fmin(hi, h));
    for (int y = ymin; y <= ymax; ++y) {
        const float fy = float(y);
        int found = 0;
        int cx[2];
        float cz[2], cl[2];
        for (int k = 0; k < count && found < 2; ++k) {
            const PreviewPoint& a = points[k];
            const PreviewPoint& b = points[k + 1 < count ? k + 1 : 0];
            if (a.y == b.y) continue;
            if (!((a.y <= fy && fy < b.y) || (a.y >= fy && fy > b.y))) continue;
            const float t = (fy - a.y) / (b.y - a.y);
            const float x = a.x + (b.x - a.x) * t;
            cx[found] = std::fabs(x) < 1e9f ? int(x) : (x < 0 ? -1000000000 : 1000000000);
            cz[found] = a.depth + (b.depth - a.depth) * t;
            const float la = lights[k], lb = lights[k + 1 < count ? k + 1 : 0];
            cl[found] = la + (lb - la) * t;
            ++found;
        }
        if (found == 2) FillSpan(bitmap, cx[0], cx[1], y, cz[0], cz[1], cl[0], cl[1], material, depthBuffer);
    }
}

cMat4 PerspectiveMatrix(float fov, float aspect, float n, float f) {
    cMat4 m;
    m.SetZero();
    const float t = std::tan(fov * 3.14159265358979f / 180.0f * 0.5f);
    m.At(0, 0) = 1.0f / (t * aspect);
    m.At(1, 1) = 1.0f / t;
    m.At(2, 2) = (f + n) / (f - n);
    m.At(2, 3) = 1.0f;
    m.At(3, 2) = -2.0f * n * f / (f - n);
    return m;
}

void DrawNoPreviewCross(PreviewBitmap& b) {
    const int W = b.Width(), H = b.Height();
    const float mx = float(W > H ? 20 + (W - H) / 2 : 20), my = float(H > W ? 20 + (H - W) / 2 : 20);
    const float T = 7.0f;
    const win32::COLORREF shadow = win32::GetSysColor(win32::COLOR_BTNSHADOW);
    const PreviewColor c{uint8_t(win32::GetRValue(shadow)), uint8_t(win32::GetGValue(shadow)),
                         uint8_t(win32::GetBValue(shadow))};
    struct P {
        float x, y;
    };
    const P A{mx, my}, B{float(W) - mx, my}, C{float(W) - mx, float(H) - my}, D{mx, float(H) - my};
    auto tri = [&](P p, P q, P r) { b.FillTriangle(p.x, p.y, q.x, q.y, r.x, r.y, c); };
    // From A to C.
    tri(A, {A.x, A.y + T}, {C.x - T, C.y});
    tri(A, {C.x - T, C.y}, C);
    tri(A, C, {C.x, C.y - T});
    tri(A, {C.x, C.y - T}, {A.x + T, A.y});
    // From D to B.
    tri(D, {D.x + T, D.y}, {B.x, B.y + T});
    tri(D, {B.x, B.y + T}, B);
    tri(D, B, {B.x - T, B.y});
    tri(D, {B.x - T, B.y}, {D.x, D.y - T});
}

}  // namespace comms
