#pragma once
// The layer blend modes: 30 colour modes (a layer's ColorOp) and 5 depth
// modes (its DepthOp), with the per-layer colour, contrast and specular
// rules that every compositor shares. Colours are four floats 0..255 in the
// packed order: blue, green, red, and a fourth channel (specular or opacity).

#include "comms/core/math.h"

namespace paint {

// Colour modes the compositors handle themselves.
inline constexpr int kBlendStandard = 0;
inline constexpr int kBlendDissolve = 1;
inline constexpr int kBlendNormalMap = 26;
inline constexpr int kBlendColorSpecular = 27;
inline constexpr int kBlendEmissive = 28;
inline constexpr int kBlendHighlight = 29;
inline constexpr int kColorOpCount = 30;

// A colour mode: L (the layer's colour) is replaced by the result, U is the
// colour underneath, a the layer's opacity (some modes change it).
using LayerBlendFunc = void (*)(float L[4], const float U[4], float& a);
// Indexed by ColorOp; entries 0, 1 and 26..29 are null.
extern const LayerBlendFunc ColorBlendTable[kColorOpCount];
// The table's entry, null for modes without one and for values outside 0..29.
inline LayerBlendFunc BlendFuncOf(int colorOp) {
    return colorOp >= 0 && colorOp < kColorOpCount ? ColorBlendTable[colorOp] : nullptr;
}
// The language keys that name the colour and depth modes in the layer panel.
extern const char* const ColorOpKeys[kColorOpCount];
extern const char* const DepthOpKeys[5];

// The depth modes on a displacement vector: acc is what lies below, d the
// layer's weighted displacement, n the normal, depthScale the scene's depth
// scale. Values outside 0..4 leave acc unchanged.
void ApplyDepthOp(int depthOp, comms::cVec3& acc, const comms::cVec3& d, const comms::cVec3& n, float depthScale);
// The same on a depth along the normal.
void ApplyDepthOpScalar(int depthOp, float& acc, const float& d, float depthScale);

// The layer's contrast and brightness on the three colour channels:
// (c - 128) (contrast + 1) + 128 + brightness.
inline void ApplyContrastBrightness(float L[4], float contrast, float brightness) {
    for (int i = 0; i < 3; ++i) L[i] = (L[i] - 128.0f) * (contrast + 1.0f) + 128.0f + brightness;
}
// The specular rule: with F = max(opacity, specular / 64) at most 1, the
// specular becomes specular x specularMod + specBrightness x F.
inline float AdjustSpecular(float specular, float opacity, float specularMod, float specBrightness) {
    float f = opacity > specular / 64.0f ? opacity : specular / 64.0f;
    if (f > 1.0f) f = 1.0f;
    return specular * specularMod + specBrightness * f;
}
inline float Clamp255(float v) { return v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f; }

// "Dissolve" at weight w: an integer drawn from 0..32768 (a float from 0..1
// with floatDraw) above w x 32768 drops the layer here (L = U, weight 0);
// otherwise it is kept whole (weight 1). Answers the new weight.
inline float DissolveWeight(float w, float L[4], const float U[4], bool floatDraw = false) {
    const bool drop = floatDraw ? comms::RandomFloat() > w : float(comms::RandomIntInRange(0, 32768)) > w * 32768.0f;
    if (!drop) return 1.0f;
    for (int c = 0; c < 4; ++c) L[c] = U[c];
    return 0.0f;
}
// Where little lies underneath (opacity D below 1), a blend result moves back
// towards the layer's own colour L0 and opacity a0, in the first `channels`
// channels.
inline void FadeTowardsLayer(float L[4], const float L0[4], int channels, float& a, float a0, float D) {
    if (!(D < 1.0f)) return;
    for (int c = 0; c < channels; ++c) L[c] = L[c] * D + L0[c] * (1.0f - D);
    a = a * D + a0 * (1.0f - D);
}

// Colour conversions between blue, green, red (0..1 for HcyToRgb) and hue
// (degrees), chroma (largest minus smallest channel) and luma (0.30 red +
// 0.59 green + 0.11 blue), in the scale of the input.
void RgbToHcy(const float colour[3], float hcy[3]);
// Hue wrapped into 0..360 (in place), chroma limited so that the colour at
// that luma stays inside the unit cube.
void HcyToRgb(float hcy[3], float colour[3]);
void RgbToHcyInPlace(float c[3]);
// Limits the chroma to 0..1 first.
void HcyToRgbInPlace(float c[3]);

}  // namespace paint
