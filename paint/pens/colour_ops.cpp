/*
 * Changes a colour, held as blue, green, red and alpha on a 0..255 scale, by one operation picked
 * by index. ShadeColor checks the index, wraps the caller's texel in a temporary ColorShader as
 * context and calls Shade on the shared object in ColorShaderList. The hue and saturation
 * operations go through RgbToHsv and HsvToRgb, while sharpen and smooth use the context to average
 * neighbouring texels of the current layer. The operations edit the caller's array in place and
 * return it. HueShift and the pen colours are globals read at the time of the call.
 */
#include "paint/pens/colour_ops.h"

#include <algorithm>
#include <cmath>

#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/surface_ops.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/patch_texel.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace paint {

// In degrees; the two hue operations add or subtract it.
float HueShift = 64.0f;

namespace {

// Brings a hue into 0 up to but not including 360: -30 becomes 330, and a value that is not finite
// becomes 0. The second test is needed because a tiny negative hue plus 360 rounds to exactly 360
// in float.
float WrapDegrees(float h) {
    if (!std::isfinite(h)) return 0.0f;
    h = std::fmod(h, 360.0f);
    if (h < 0) h += 360.0f;
    if (h >= 360.0f) h -= 360.0f;
    return h;
}

// The hue of (R, G, B) from its maximum m and the spread d (0 when d is 0):
// red first, then green, then blue, a later maximum only when strictly larger.
float HueOf(float R, float G, float B, float& maximum, float& minimum) {
    int which = 0;
    maximum = R;
    if (G > maximum) maximum = G, which = 1;
    if (B > maximum) maximum = B, which = 2;
    minimum = std::min(R, std::min(G, B));
    const float d = maximum - minimum;
    // Greys leave here, before the division by d.
    if (!(d > 0)) return 0.0f;
    // Red 200, green 100, blue 50 has red as maximum and d = 150, so the hue is 60 * 50 / 150 =
    // 20. Red with more blue than green comes out negative and is turned up by 360 below.
    float h = which == 0 ? 60 * ((G - B) / d) : which == 1 ? 60 * ((B - R) / d + 2) : 60 * ((R - G) / d + 4);
    if (h < 0) h += 360;
    return h;
}

// Needs H from 0 to below 360; outside that no sector matches and the colour is black. H = 20, S =
// 0.75, V = 200 falls in sector 0 with p = 50 and t = 100, giving blue 50, green 100, red 200.
void HsvTriple(const float hsv[3], float colour[3]) {
    const float H = hsv[0], S = hsv[1], V = hsv[2];
    const float h = H / 60;
    const int i = int(std::floor(h));
    const float f = h - float(i);
    const float p = (1 - S) * V, q = (1 - S * f) * V, t = (1 - (1 - f) * S) * V;
    float b = 0, g = 0, r = 0;
    switch (i) {
        case 0: b = p, g = t, r = V; break;
        case 1: b = p, g = V, r = q; break;
        case 2: b = t, g = V, r = p; break;
        case 3: b = V, g = q, r = p; break;
        case 4: b = V, g = p, r = t; break;
        case 5: b = q, g = p, r = V; break;
        default: break;
    }
    colour[0] = b;
    colour[1] = g;
    colour[2] = r;
}

void Cap255(float c[4], int n) {
    for (int i = 0; i < n; ++i) c[i] = std::min(c[i], 255.0f);
}

// The pen colour's hue and saturation (components x, y, z as blue, green, red).
void PenHsv(float hsv[3]) {
    // A copy, because RgbToHsv swaps blue and red in the array it is given and would alter the pen
    // itself.
    float c[3] = {ui::opt::GeneralPen.Color[0], ui::opt::GeneralPen.Color[1], ui::opt::GeneralPen.Color[2]};
    RgbToHsv(c, hsv);
}

// The grid texel wins over the face texel; with neither, or without a context, the colour stays as
// it is. The clamp is needed because a negative w pushes values away from the average and can
// leave 0..255.
void NeighbourBlend(ColorShader* context, float w, float c[4]) {
    if (context && context->GridTexel) {
        GridNeighbourBlend(*context->GridTexel, w, c);
        ClampColor255(c);
    } else if (context && context->FaceTexel) {
        FaceNeighbourBlend(*context->FaceTexel, w, c);
        ClampColor255(c);
    }
}

// The hue of c turned by shift degrees.
void TurnHue(float c[4], float shift) {
    float copy[3] = {c[0], c[1], c[2]}, hsv[3];
    RgbToHsv(copy, hsv);
    hsv[0] += shift;
    if (hsv[0] > 360) hsv[0] -= 360;
    if (hsv[0] < 0) hsv[0] += 360;
    HsvToRgb(hsv, c);
}

void Saturate(float c[4]) {
    float copy[3] = {c[0], c[1], c[2]}, hsv[3];
    RgbToHsv(copy, hsv);
    // The largest component stays and the others drop: blue 50, green 100, red 200 at saturation
    // 0.75 goes to 1 and becomes about 0, 67, 200.
    hsv[1] = std::min(2 * hsv[1], 1.0f);
    HsvToRgb(hsv, c);
    Cap255(c, 3);
}

class ColorShaderDesaturate final : public ColorShader {
public:
    float* Shade(float c[4], bool invert, ColorShader*) override {
        if (invert) {
            Saturate(c);
        } else {
            const float g = (3 * c[0] + 5 * c[1] + 2 * c[2]) / 10;
            c[0] = c[1] = c[2] = g;
        }
        return c;
    }
    int IconIndex() override { return 31; }
    const char* HintKey() override { return "COLOROP_DESATURATE_HINT"; }
    const char* NameKey() override { return "COLOROP_DESATURATE"; }
};

class ColorShaderColorize final : public ColorShader {
public:
    float* Shade(float c[4], bool invert, ColorShader*) override {
        if (invert) {
            const float g = (4 * c[0] + 5 * c[1] + 3 * c[2]) / 12;
            c[0] = c[1] = c[2] = g;
        } else {
            Saturate(c);
        }
        return c;
    }
    int IconIndex() override { return 32; }
    const char* HintKey() override { return "COLOROP_COLORIZE_HINT"; }
    const char* NameKey() override { return "COLOROP_COLORIZE"; }
};

// Goes straight to black and keeps alpha, so a later Lighten, which multiplies, cannot bring the
// colour back.
void Darken(float c[4]) { c[0] = c[1] = c[2] = 0; }
void Lighten(float c[4]) {
    for (int i = 0; i < 4; ++i) c[i] *= 1.5f;
    Cap255(c, 3);
}

class ColorShaderDarken final : public ColorShader {
public:
    float* Shade(float c[4], bool invert, ColorShader*) override {
        invert ? Lighten(c) : Darken(c);
        return c;
    }
    int IconIndex() override { return 33; }
    const char* HintKey() override { return "COLOROP_DARKEN_HINT"; }
    const char* NameKey() override { return "COLOROP_DARKEN"; }
};

class ColorShaderLighten final : public ColorShader {
public:
    float* Shade(float c[4], bool invert, ColorShader*) override {
        invert ? Darken(c) : Lighten(c);
        return c;
    }
    int IconIndex() override { return 34; }
    const char* HintKey() override { return "COLOROP_LIGHTEN_HINT"; }
    const char* NameKey() override { return "COLOROP_LIGHTEN"; }
};

class ColorShaderSharpen final : public ColorShader {
public:
    float* Shade(float c[4], bool invert, ColorShader* context) override {
        // A weight of -0.5 moves the colour away from its neighbours by half the difference: 100
        // against an average of 80 becomes 110. A weight of 1 takes the average itself.
        NeighbourBlend(context, invert ? 1.0f : -0.5f, c);
        return c;
    }
    const char* HintKey() override { return "COLOROP_SHARPEN_HINT"; }
    const char* NameKey() override { return "COLOROP_SHARPEN"; }
};

class ColorShaderSmooth final : public ColorShader {
public:
    float* Shade(float c[4], bool invert, ColorShader* context) override {
        NeighbourBlend(context, invert ? -0.5f : 1.0f, c);
        return c;
    }
    const char* HintKey() override { return "COLOROP_SMOOTH_HINT"; }
    const char* NameKey() override { return "COLOROP_SMOOTH"; }
};

class ColorShaderIncHue final : public ColorShader {
public:
    float* Shade(float c[4], bool invert, ColorShader*) override {
        TurnHue(c, invert ? -HueShift : HueShift);
        return c;
    }
    const char* HintKey() override { return "COLOROP_INC_HUE_HINT"; }
    const char* NameKey() override { return "COLOROP_INC_HUE"; }
};

class ColorShaderDecHue final : public ColorShader {
public:
    float* Shade(float c[4], bool invert, ColorShader*) override {
        TurnHue(c, invert ? HueShift : -HueShift);
        return c;
    }
    const char* HintKey() override { return "COLOROP_DEC_HUE_HINT"; }
    const char* NameKey() override { return "COLOROP_DEC_HUE"; }
};

class ColorShaderSubstHue final : public ColorShader {
public:
    // invert is ignored. Saturation and value are kept, so a grey stays grey; a grey pen counts as
    // hue 0.
    float* Shade(float c[4], bool, ColorShader*) override {
        float copy[3] = {c[0], c[1], c[2]}, hsv[3], pen[3];
        RgbToHsv(copy, hsv);
        PenHsv(pen);
        hsv[0] = pen[0];
        HsvToRgb(hsv, c);
        return c;
    }
    const char* HintKey() override { return "COLOROP_SUBST_HUE_HINT"; }
    const char* NameKey() override { return "COLOROP_SUBST_HUE"; }
};

class ColorShaderSubstHueSat final : public ColorShader {
public:
    // Only the value of the old colour survives, so a grey pen turns it grey.
    float* Shade(float c[4], bool, ColorShader*) override {
        float copy[3] = {c[0], c[1], c[2]}, hsv[3], pen[3];
        RgbToHsv(copy, hsv);
        PenHsv(pen);
        hsv[0] = pen[0];
        hsv[1] = pen[1];
        HsvToRgb(hsv, c);
        return c;
    }
    const char* HintKey() override { return "COLOROP_SUBST_HUESAT_HINT"; }
    const char* NameKey() override { return "COLOROP_SUBST_HUESAT"; }
};

// Single shared instances for all callers; what differs from call to call must travel through the
// arguments and the context.
ColorShader g_default;
ColorShaderDesaturate g_desaturate;
ColorShaderColorize g_colorize;
ColorShaderDarken g_darken;
ColorShaderLighten g_lighten;
ColorShaderSharpen g_sharpen;
ColorShaderSmooth g_smooth;
ColorShaderIncHue g_incHue;
ColorShaderDecHue g_decHue;
ColorShaderSubstHue g_substHue;
ColorShaderSubstHueSat g_substHueSat;

}  // namespace

// The position in this list is the index ShadeColor takes, so reordering changes which operation
// an index means. Fewer entries than kColorShaderCount would leave null pointers that ShadeColor
// calls.
ColorShader* const ColorShaderList[kColorShaderCount] = {&g_default, &g_desaturate, &g_colorize, &g_darken,
                                                         &g_lighten, &g_sharpen,    &g_smooth,   &g_incHue,
                                                         &g_decHue,  &g_substHue,   &g_substHueSat};

// Discards the incoming colour, alpha included.
float* ColorShader::Shade(float c[4], bool, ColorShader*) {
    for (int i = 0; i < 4; ++i) c[i] = UseCurrentColor ? CurrentColor[i] * 255 : 255.0f;
    return c;
}

int ColorShader::IconTexture() { return GetIconSheetTexture(); }

void RgbToHsv(float colour[3], float hsv[3]) {
    // The swap stays in the caller's array, so callers that still need their colour pass a copy. V
    // keeps the 0..255 scale of the input, while S runs from 0 to 1.
    std::swap(colour[0], colour[2]);
    const float R = colour[0], G = colour[1], B = colour[2];
    float V, m;
    const float H = HueOf(R, G, B, V, m);
    const float S = V != 0 ? (V - m) / V : 0.0f;
    hsv[0] = S == 0 ? 0.0f : H;
    hsv[1] = S;
    hsv[2] = V;
}

void HsvToRgb(float hsv[3], float colour[3]) {
    // The wrapped hue is written back into the caller's hsv.
    hsv[0] = WrapDegrees(hsv[0]);
    HsvTriple(hsv, colour);
}

void RgbToHsvInPlace(float colour[3]) {
    float copy[3] = {colour[0], colour[1], colour[2]};
    RgbToHsv(copy, colour);
}

void HsvToRgbInPlace(float c[3]) {
    float copy[3] = {c[0], c[1], c[2]};
    HsvToRgb(copy, c);
}

void ClampRgb255(float colour[3]) {
    for (int i = 0; i < 3; ++i) colour[i] = std::clamp(colour[i], 0.0f, 255.0f);
}

// Averages up to four neighbours weighted by opacity: 100 at opacity 1 and 200 at 0.5 give 133.3.
// Neighbours without a point, face or layer data are left out, and with no opacity at all the
// colour stays.
void FaceNeighbourBlend(const PaintTarget& t, float w, float c[4]) {
    scene::PaintScene& s = scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene;
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    float sum[4] = {0, 0, 0, 0}, weight = 0;
    for (const auto& step : kSteps) {
        const scene::PatchTexelRef ref = s.ResolvePatchTexel(t.Face, t.Column + step[0], t.Row + step[1], nullptr, true);
        if (!ref.Point || ref.Face < 0) continue;
        const scene::FaceLayerBlock* block = GetCurrentLayerData(s, ref.Face, false);
        if (!block || !block->Data) continue;
        const scene::LayerMicroVertex& m = block->Data[ref.Row * ref.Width + ref.Column];
        float n[4];
        UnpackColor(m.Color, n);
        for (int i = 0; i < 4; ++i) sum[i] += n[i] * m.Opacity;
        weight += m.Opacity;
    }
    if (!(weight > 0)) return;
    // The loop below blends all four components, so alpha is saved and put back.
    const float alpha = c[3];
    for (int i = 0; i < 4; ++i) c[i] += w * (sum[i] / weight - c[i]);
    c[3] = alpha;
}

void GridNeighbourBlend(const TexelTarget& t, float w, float c[4]) {
    if (!t.Grid) return;
    const scene::PaintScene& s = scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene;
    static const int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    float sum[4] = {0, 0, 0, 0}, alphaSum = 0;
    int count = 0;
    for (const auto& step : kSteps) {
        scene::TileCursor cursor(s.CurrentLayerId);
        if (!t.Grid->GetTile(cursor, t.PixelX + step[0], t.PixelY + step[1], false, false, false) || !cursor.Entry)
            continue;
        const scene::GridTexel& texel = cursor.Texel();
        if (texel.Kind() == scene::kTexelEmpty) continue;
        if (texel.Kind() == scene::kTexelMargin) {
            // A margin texel holds the coordinates of its source texel in two 14-bit fields of
            // State, column first; the sample is taken from there.
            const int sx = int(texel.State & 0x3FFF), sy = int((texel.State >> 14) & 0x3FFF);
            scene::TileCursor source(s.CurrentLayerId);
            if (!t.Grid->GetTile(source, sx, sy, false, false, false) || !source.Entry) continue;
            cursor = source;
        }
        const scene::TileLayerTexel& sample = cursor.Sample();
        float n[4];
        UnpackColor(sample.Colour, n);
        for (int i = 0; i < 4; ++i) sum[i] += n[i] * n[3];
        alphaSum += n[3];
        ++count;
    }
    if (count == 0 || !(alphaSum > 0)) return;
    float avg[4];
    for (int i = 0; i < 4; ++i) avg[i] = sum[i] / alphaSum;
    // Colours are weighted by alpha, but alpha is the plain mean over the counted neighbours:
    // alphas 255 and 85 give 170. Unlike the face version, this one blends alpha as well.
    avg[3] = alphaSum / float(count);
    for (int i = 0; i < 4; ++i) c[i] += w * (avg[i] - c[i]);
}

void ShadeColor(int index, float colour[4], bool invert, PaintTarget* faceTexel) {
    // An index out of range leaves the colour untouched.
    if (index < 0 || index >= kColorShaderCount) return;
    ColorShader context;
    context.FaceTexel = faceTexel;
    ColorShaderList[index]->Shade(colour, invert, &context);
}

void ShadeColor(int index, float colour[4], bool invert, TexelTarget* gridTexel) {
    if (index < 0 || index >= kColorShaderCount) return;
    ColorShader context;
    context.GridTexel = gridTexel;
    ColorShaderList[index]->Shade(colour, invert, &context);
}

void SetPenColor(int code, float b, float g, float r, float a) {
    // Codes from 255 up skip the picker swatch, but the low byte still picks the slot: 256 sets
    // Color and 257 sets Color2 without touching the picker.
    if (code < 255) ui::SetColorPickerSwatch(code, b, g, r);
    float* slot = nullptr;
    switch (code & 255) {
        case 0: slot = ui::opt::GeneralPen.Color; break;
        case 1: slot = ui::opt::GeneralPen.Color2; break;
        default: return;
    }
    slot[0] = b;
    slot[1] = g;
    slot[2] = r;
    slot[3] = a;
}

}  // namespace paint
