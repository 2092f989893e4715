#pragma once
// Colour operations of the colour tool: each shader turns the colour painted
// at a texel into a target colour, which the tool then blends in with the
// pen's opacity. Also the colour conversions (HSV, hue-chroma-luma, clamps)
// the shaders and the layer blends use, and the pen-colour setter.
//
// Colours are four floats 0..255 in packed-colour order: 0 blue, 1 green,
// 2 red, 3 alpha or specular; the conversions read and write triples in that
// order. Shaders and conversions keep no state and run from parallel passes.

namespace paint {

struct PaintTarget;
struct TexelTarget;

class ColorShader {
public:
    virtual ~ColorShader() = default;
    // The context of the texel being shaded (only smoothing and sharpening
    // read it): a face micro-vertex or a texel-grid texel; null in the list.
    PaintTarget* FaceTexel = nullptr;
    TexelTarget* GridTexel = nullptr;

    // Rewrites colour in place; invert is the tool's invert modifier.
    virtual float* Shade(float colour[4], bool invert, ColorShader* context);
    virtual int IconIndex() { return 30; }
    // The base icon sheet of the interface theme.
    virtual int IconTexture();
    virtual const char* HintKey() { return "COLOROP_DEFAULT_HINT"; }
    virtual const char* NameKey() { return "COLOROP_DEFAULT"; }
};

constexpr int kColorShaderCount = 11;
// In button order: pen colour, desaturate, colorize, darken, lighten,
// sharpen, smooth, hue up, hue down, replace hue, replace hue and saturation.
extern ColorShader* const ColorShaderList[kColorShaderCount];

// Degrees the hue operations turn ("HueShift", -180..180).
extern float HueShift;

// HSV of colour (hue 0..360, saturation 0..1, value in the input's scale).
// Exchanges colour[0] and colour[2] in place first, so the caller's triple is
// left in red, green, blue order.
void RgbToHsv(float colour[3], float hsv[3]);
// Wraps hsv[0] into 0..360 in place and writes the colour (blue, green, red).
void HsvToRgb(float hsv[3], float colour[3]);
void RgbToHsvInPlace(float colour[3]);
void HsvToRgbInPlace(float c[3]);
// The hue-chroma-luma conversions are those of the layer blends
// (paint/layers/blend_modes.h).
void ClampRgb255(float colour[3]);

// Moves colour toward the coverage-weighted mean of the texel's neighbours
// by weight (away from it when negative).
void FaceNeighbourBlend(const PaintTarget& texel, float weight, float colour[4]);
void GridNeighbourBlend(const TexelTarget& texel, float weight, float colour[4]);

// Colour shader index of the list applied to colour with the texel as its
// context (the smoothing shaders read its neighbours; null: none).
void ShadeColor(int index, float colour[4], bool invert, PaintTarget* faceTexel);
void ShadeColor(int index, float colour[4], bool invert, TexelTarget* gridTexel);

// Sets pen colour slot code mod 256 (0 the first, 1 the second) to
// (b, g, r, a), 0..1 in the pen colours' order (blue first, as the texel
// store); codes below 255 also set the colour picker's swatch.
void SetPenColor(int code, float b, float g, float r, float a);

}  // namespace paint
