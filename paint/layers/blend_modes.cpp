#include "paint/layers/blend_modes.h"

#include <cmath>

namespace paint {

using comms::cVec3;

namespace {

// A quotient whose divisor may be 0: then 255 for a positive numerator, else
// the colour underneath, so that no NaN or infinity reaches the clamp.
inline float Ratio(float numerator, float divisor, float under) {
    if (divisor == 0.0f) return numerator > 0.0f ? 255.0f : under;
    return numerator / divisor;
}

inline float Min(float a, float b) { return a < b ? a : b; }
constexpr float kInv255 = 1.0f / 255.0f;
inline float Max(float a, float b) { return a > b ? a : b; }

template <float (*Op)(float, float)>
void PerChannel(float L[4], const float U[4], float&) {
    for (int i = 0; i < 4; ++i) L[i] = Op(L[i], U[i]);
}

float Darken(float l, float u) { return Min(l, u); }
float Multiply(float l, float u) { return l * u * kInv255; }
float Lighten(float l, float u) { return Max(l, u); }
float Screen(float l, float u) { return 255.0f - (255.0f - l) * (255.0f - u) * kInv255; }
float LinearDodge(float l, float u) { return Min(l + u, 255.0f); }
float Overlay(float l, float u) {
    return u < 128.0f ? l * 2.0f * u * kInv255 : 255.0f - (255.0f - l) * (255.0f - u) * (1.0f / 128.0f);
}
float SoftLight(float l, float u) {
    if (l <= 128.0f) return (255.0f - 2.0f * l) * u * u / 255.0f / 255.0f + 2.0f * l * u / 255.0f;
    return (2.0f * l - 255.0f) * std::sqrt(Max(u, 0.0f) / 255.0f) + (255.0f - l) * 2.0f * u / 255.0f;
}
float HardLight(float l, float u) {
    return l < 128.0f ? u * 2.0f * l / 255.0f : 255.0f - (255.0f - u) * (255.0f - l) / 128.0f;
}
float VividLight(float l, float u) {
    if (l == 255.0f && u == 0.0f) return 255.0f;
    if (l <= 128.0f) {
        if (2.0f * l + u < 255.0f) return 0.0f;
        return Ratio((u - (255.0f - 2.0f * l)) * 255.0f / 2.0f, l, u);
    }
    const float l2 = (l - 128.0f) * 2.0f;
    if (l2 + u > 255.0f) return 255.0f;
    return Ratio(255.0f * u, 255.0f - l2, u);
}
float LinearLight(float l, float u) { return Clamp255(2.0f * l + u - 255.0f); }
float PinLight(float l, float u) {
    return Clamp255(l > 128.0f ? Max(u, 2.0f * l - 255.0f) : Min(u, 2.0f * l));
}
float HardMix(float l, float u) {
    if (l >= 128.0f) return 255.0f - u < l ? 255.0f : 0.0f;
    return 255.0f - u <= l ? 255.0f : 0.0f;
}
float Difference(float l, float u) { return std::fabs(l - u); }
float Exclusion(float l, float u) { return l + u - 2.0f * l * u / 255.0f; }
float Add(float l, float u) { return Min(l + u, 255.0f); }

void ColorBurn(float L[4], const float U[4], float& a) {
    for (int i = 0; i < 4; ++i) {
        const float lp = L[i] * a + 255.0f * (1.0f - a);
        if (U[i] == 255.0f) L[i] = 255.0f;
        else if (lp + U[i] >= 255.0f) {
            const float q = Ratio(255.0f - U[i], lp, U[i]);
            L[i] = lp == 0.0f ? q : 255.0f * (1.0f - q);
        } else L[i] = 0.0f;
    }
    a = Min(a, 1.0f);
    a = Min(20.0f * a, 1.0f);
}

void LinearBurn(float L[4], const float U[4], float& a) {
    for (int i = 0; i < 4; ++i) L[i] = Max(L[i] + U[i] - 255.0f, 0.0f) * a + U[i] * (1.0f - a);
    a = Min(20.0f * a, 1.0f);
}

void ColorDodge(float L[4], const float U[4], float& a) {
    for (int i = 0; i < 4; ++i) {
        const float lp = L[i] * a;
        const float s = lp + U[i];
        if (s == 0.0f) L[i] = 0.0f;
        else if (s <= 255.0f) L[i] = Ratio(U[i] * 255.0f, 255.0f - lp, U[i]);
        else L[i] = 255.0f;
    }
    a = Min(20.0f * a, 1.0f);
}

void Modulate2x(float L[4], const float U[4], float&) {
    for (int i = 0; i < 3; ++i) L[i] = 2.0f * L[i] * U[i] / 255.0f;
    L[3] = U[3];
}

void Subtract(float L[4], const float U[4], float&) {
    for (int i = 0; i < 3; ++i) L[i] = U[i] - L[i];
    L[3] = L[3] + U[3];
}

// The four hue-chroma-luma modes: both colours on 0..1, the mode picks
// (hue, chroma, luma), the result goes back to 0..255 (the fourth channel
// keeps its value).
enum class HcyMode { Hue, Saturation, Color, Lightness };

template <HcyMode M>
void HcyBlend(float L[4], const float U[4], float&) {
    float l[3], u[3];
    for (int i = 0; i < 3; ++i) l[i] = L[i] / 255.0f, u[i] = U[i] / 255.0f;
    RgbToHcyInPlace(l);
    RgbToHcyInPlace(u);
    float r[3];
    if constexpr (M == HcyMode::Hue) {
        r[0] = l[0], r[1] = l[1] != 0.0f ? u[1] : 0.0f, r[2] = u[2];
    } else if constexpr (M == HcyMode::Saturation) {
        r[0] = u[0], r[1] = u[1] != 0.0f ? l[1] : 0.0f, r[2] = u[2];
    } else if constexpr (M == HcyMode::Color) {
        r[0] = l[0], r[1] = l[1], r[2] = u[2];
    } else {
        r[0] = u[1] != 0.0f ? u[0] : l[0], r[1] = u[1], r[2] = l[2];
    }
    HcyToRgbInPlace(r);
    for (int i = 0; i < 3; ++i) L[i] = r[i] * 255.0f;
    if constexpr (M == HcyMode::Hue) {
        const float top = Max(L[0], Max(L[1], L[2]));
        if (top > 255.0f)
            for (int i = 0; i < 3; ++i) L[i] *= 255.0f / top;
    }
}

// Red first, then green, then blue; a later channel wins only when larger.
int LargestChannel(float r, float g, float b) {
    int k = 0;
    float m = r;
    if (g > m) k = 1, m = g;
    if (b > m) k = 2;
    return k;
}

}  // namespace

const LayerBlendFunc ColorBlendTable[kColorOpCount] = {
    nullptr,                     // 0 standard
    nullptr,                     // 1 dissolve
    PerChannel<Darken>,          // 2
    PerChannel<Multiply>,        // 3
    ColorBurn,                   // 4
    LinearBurn,                  // 5
    PerChannel<Lighten>,         // 6
    PerChannel<Screen>,          // 7
    ColorDodge,                  // 8
    PerChannel<LinearDodge>,     // 9
    PerChannel<Overlay>,         // 10
    PerChannel<SoftLight>,       // 11
    PerChannel<HardLight>,       // 12
    PerChannel<VividLight>,      // 13
    PerChannel<LinearLight>,     // 14
    PerChannel<PinLight>,        // 15
    PerChannel<HardMix>,         // 16
    PerChannel<Difference>,      // 17
    PerChannel<Exclusion>,       // 18
    HcyBlend<HcyMode::Hue>,      // 19
    HcyBlend<HcyMode::Saturation>,  // 20
    HcyBlend<HcyMode::Color>,    // 21
    HcyBlend<HcyMode::Lightness>,   // 22
    Modulate2x,                  // 23
    PerChannel<Add>,             // 24
    Subtract,                    // 25
    nullptr, nullptr, nullptr, nullptr,  // 26..29: handled by the compositors
};

const char* const ColorOpKeys[kColorOpCount] = {
    "LOP_STANDART_BLEND", "Dissolve",    "Darken",     "Multiply",     "ColorBurn",       "LinearBurn",
    "Lighten",            "Screen",      "ColorDodge", "LinearDodge",  "Overlay",         "SoftLight",
    "HardLight",          "VividLight",  "LinearLight", "PinLight",    "HardMix",         "Difference",
    "Exclusion",          "Hue",         "Saturation", "Color",        "Lightness",       "LOP_MODULATE2X",
    "LOP_ADD",            "LOP_SUBTRACT", "LOP_NORMALMAP", "LOP_COLORSPECULAR", "LOP_EMISSIVE", "LOP_HIGHLIGHT",
};
const char* const DepthOpKeys[5] = {"LOP_ADDDEPTH", "LOP_SUBDEPTH", "LOP_MAXDEPTH", "LOP_MAGNIFY", "LOP_MINIFY"};

void ApplyDepthOp(int depthOp, cVec3& acc, const cVec3& d, const cVec3& n, float depthScale) {
    switch (depthOp) {
        case 0: acc += d; break;
        case 1: acc -= d; break;
        case 2:
            if (d.LengthSq() > acc.LengthSq()) acc = d;
            break;
        case 3: acc *= std::exp(n.Dot(d) * depthScale / 5.0f); break;
        case 4: acc *= std::exp(-n.Dot(d) * depthScale / 5.0f); break;
        default: break;
    }
}

void ApplyDepthOpScalar(int depthOp, float& acc, const float& d, float depthScale) {
    switch (depthOp) {
        case 0: acc += d; break;
        case 1: acc -= d; break;
        case 2:
            if (std::fabs(d) > std::fabs(acc)) acc = d;
            break;
        case 3: acc *= std::exp(d * depthScale / 5.0f); break;
        case 4: acc *= std::exp(-d * depthScale / 5.0f); break;
        default: break;
    }
}

void RgbToHcy(const float colour[3], float hcy[3]) {
    const float b = colour[0], g = colour[1], r = colour[2];
    const int k = LargestChannel(r, g, b);
    const float mx = k == 0 ? r : (k == 1 ? g : b);
    const float mn = Min(r, Min(g, b));
    const float c = mx - mn;
    float h = 0.0f;
    if (c != 0.0f) {
        if (k == 0) h = 60.0f * ((g - b) / c);
        else if (k == 1) h = 60.0f * ((b - r) / c + 2.0f);
        else h = 60.0f * ((r - g) / c + 4.0f);
        if (h < 0.0f) h += 360.0f;
    }
    hcy[0] = h;
    hcy[1] = c;
    hcy[2] = 0.3f * r + 0.59f * g + 0.11f * b;
}

void HcyToRgb(float hcy[3], float colour[3]) {
    float hue = hcy[0];
    if (!std::isfinite(hue)) hue = 0.0f;
    hue = std::fmod(hue, 360.0f);
    if (hue < 0.0f) hue += 360.0f;
    hcy[0] = hue;
    const float h = hue / 60.0f;
    const float y = hcy[2];
    float chroma = hcy[1], limit = 1.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        chroma = Min(chroma, limit);
        const float c = pass == 0 ? 1.0f : chroma;
        const float x = (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f)) * c;
        switch (int(std::floor(h))) {
            case 0: r = c, g = x, b = 0; break;
            case 1: r = x, g = c, b = 0; break;
            case 2: r = 0, g = c, b = x; break;
            case 3: r = 0, g = x, b = c; break;
            case 4: r = x, g = 0, b = c; break;
            case 5: r = c, g = 0, b = x; break;
            default: r = g = b = 0; break;
        }
        if (pass == 0) {
            const float y0 = 0.3f * r + 0.59f * g + 0.11f * b;  // 0.11..0.89 for a full hue
            limit = y0 > y ? y / y0 : (1.0f - y) / (1.0f - y0);
        }
    }
    const float m = y - (0.3f * r + 0.59f * g + 0.11f * b);
    colour[0] = b + m;
    colour[1] = g + m;
    colour[2] = r + m;
}

void RgbToHcyInPlace(float c[3]) {
    float out[3];
    RgbToHcy(c, out);
    c[0] = out[0], c[1] = out[1], c[2] = out[2];
}

void HcyToRgbInPlace(float c[3]) {
    float hcy[3] = {c[0], c[1] < 0.0f ? 0.0f : (c[1] > 1.0f ? 1.0f : c[1]), c[2]};
    HcyToRgb(hcy, c);
}

}  // namespace paint
