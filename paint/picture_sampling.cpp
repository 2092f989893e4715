// Reading pattern pictures at texture coordinates: bilinear with wrapping and
// alpha weighting, clamped, by whole texel, and blended between the two cube
// projections. Nothing here allocates, locks or changes a picture, so the
// parallel per-point passes call these freely.
#include "paint/picture_sampling.h"

#include <cmath>

#include "paint/packed_colour.h"
#include "paint/pattern_transform.h"
#include "paint/texel_paint.h"

namespace paint {

namespace {

// Turns texture coordinates into four-channel values from a PatternImage. FindCorners wraps the
// position and picks four texels, UnpackColor expands them and Bilinear mixes them;
// SampleTextureBlended runs SampleTextureBilinear once or twice and mixes the results. Corrected
// pixels take precedence over distorted ones and those over the plain ones, yet the callers test
// the plain Pixels pointer first, so the other two are used only when it is set too.
const uint32_t* ColourSource(const PatternImage& p) {
    if (p.CorrectedPixels) return p.CorrectedPixels;
    if (p.DistortedPixels) return p.DistortedPixels;
    return p.Pixels;
}

// Both ends belong to the tile, so u = 1 is still inside. With TileControl off or CubeMapping on,
// no position is outside.
bool OutsideTheTile(float u, float v) {
    return TileControl && !CubeMapping && (u < 0 || u > 1 || v < 0 || v > 1);
}

void Copy4(const float in[4], float out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = in[k];
}

// The four texels around (fu, fv) of a wrapped position, and their weights;
// false when a corner falls outside the picture.
struct Corners {
    int x0, y0, x1, y1;
    float fx, fy;
};
bool FindCorners(int width, int height, float u, float v, Corners& c) {
    // Wraps negative positions as well: -0.25 becomes 0.75.
    u -= std::floor(u);
    v -= std::floor(v);
    const float fu = float(width) * u, fv = float(height) * v;
    const float x0 = std::floor(fu), y0 = std::floor(fv);
    // Stops NaN, and a tiny negative u that rounds up to 1 after wrapping, before either can
    // become an index. Callers answer zeros in that case.
    if (!(x0 >= 0 && x0 < float(width) && y0 >= 0 && y0 < float(height))) return false;
    c.x0 = int(x0), c.y0 = int(y0);
    // The neighbour of the last column is the first: with width 8, x0 = 7 gives x1 = 0.
    c.x1 = (c.x0 + 1) % width, c.y1 = (c.y0 + 1) % height;
    c.fx = fu - x0, c.fy = fv - y0;
    return true;
}

void Bilinear(const float c00[4], const float c10[4], const float c01[4], const float c11[4], float fx, float fy,
              float out[4]) {
    for (int k = 0; k < 4; ++k)
        out[k] = c00[k] + (c10[k] - c00[k]) * fx + (c01[k] - c00[k]) * fy + (c11[k] - c10[k] - c01[k] + c00[k]) * fx * fy;
}

}  // namespace

void SampleTextureBilinear(const PatternImage& p, float u, float v, bool alphaWeighted, bool defaultOutside,
                           const float defaultColour[4], float out[4]) {
    if (defaultOutside && OutsideTheTile(u, v)) {
        Copy4(defaultColour, out);
        return;
    }
    const int w = p.Width, h = p.Height;
    if (p.Pixels && w > 0 && h > 0) {
        const uint32_t* src = ColourSource(p);
        Corners c;
        // The half-texel shift puts texel centres on whole numbers: with w = 4, u = 0.125 reads
        // texel 0 unmixed. The grey branch below samples without this shift.
        if (!FindCorners(w, h, u - 0.5f / float(w), v - 0.5f / float(h), c)) {
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        }
        float s[4][4];
        const int at[4][2] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x0, c.y1}, {c.x1, c.y1}};
        for (int i = 0; i < 4; ++i) {
            UnpackColor(src[size_t(at[i][1]) * size_t(w) + size_t(at[i][0])], s[i]);
            // Colours are weighted by alpha before mixing, so a fully transparent texel adds none
            // of its hidden colour.
            if (alphaWeighted)
                for (int k = 0; k < 3; ++k) s[i][k] *= s[i][3];
        }
        Bilinear(s[0], s[1], s[2], s[3], c.fx, c.fy, out);
        // Divides the weighting out again. At alpha 0 the division is skipped.
        if (alphaWeighted && out[3] > 0)
            for (int k = 0; k < 3; ++k) out[k] *= 1.0f / out[3];
        return;
    }
    if (p.GreyPixels && w > 0 && h > 0) {
        Corners c;
        if (!FindCorners(w, h, u, v, c)) {
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        }
        const uint8_t* g = p.GreyPixels;
        auto at = [&](int x, int y) { return float(g[size_t(y) * size_t(w) + size_t(x)]); };
        const float g00 = at(c.x0, c.y0), g10 = at(c.x1, c.y0), g01 = at(c.x0, c.y1), g11 = at(c.x1, c.y1);
        const float value = g00 + (g10 - g00) * c.fx + (g01 - g00) * c.fy + (g11 - g10 - g01 + g00) * c.fx * c.fy;
        out[0] = out[1] = out[2] = value;
        // Grey values stay in 0..255, and the alpha is full on that same scale.
        out[3] = 255;
        return;
    }
    // A picture with neither kind of pixels reads as 1 in all channels.
    out[0] = out[1] = out[2] = out[3] = 1;
}

void SampleTextureClamped(const PatternImage& p, float u, float v, float out[4]) {
    // Cleared first, so each early return leaves zeros; a picture with grey pixels alone also ends
    // that way.
    out[0] = out[1] = out[2] = out[3] = 0;
    const int w = p.Width, h = p.Height;
    if (!p.Pixels || w <= 0 || h <= 0) return;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    Corners c;
    if (!FindCorners(w, h, u, v, c)) return;
    const uint32_t* src = ColourSource(p);
    float s[4][4];
    const int at[4][2] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x0, c.y1}, {c.x1, c.y1}};
    for (int i = 0; i < 4; ++i) UnpackColor(src[size_t(at[i][1]) * size_t(w) + size_t(at[i][0])], s[i]);
    Bilinear(s[0], s[1], s[2], s[3], c.fx, c.fy, out);
}

void PatternImage::GetTexel(int x, int y, float out[4]) const {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!Pixels || Width <= 0 || Height <= 0) return;
    // The remainder keeps the sign of x: with Width 8, -1 stays -1 and the next step makes it 7.
    x %= Width, y %= Height;
    if (x < 0) x += Width;
    if (y < 0) y += Height;
    UnpackColor(ColourSource(*this)[size_t(y) * size_t(Width) + size_t(x)], out);
}

void SampleTextureBlended(const PatternImage& p, const PatternCoords& at, bool defaultOutside,
                          const float defaultColour[4], float out[4]) {
    // The tile test looks at the first projection's coordinates alone, and is done here so that
    // both samples below can run with it off.
    if (defaultOutside && OutsideTheTile(at.uv[0], at.uv[1])) {
        Copy4(defaultColour, out);
        return;
    }
    static const float kNone[4] = {0, 0, 0, 0};
    SampleTextureBilinear(p, at.uv[0], at.uv[1], true, false, kNone, out);
    // Skips the second read when it would contribute nothing; a NaN weight also ends here.
    if (!(at.weight > 0)) return;
    float second[4];
    SampleTextureBilinear(p, at.uv2[0], at.uv2[1], true, false, kNone, second);
    // A weight of 0.25 takes three quarters of the first projection and one quarter of the second.
    for (int k = 0; k < 4; ++k) out[k] = out[k] * (1.0f - at.weight) + second[k] * at.weight;
}

}  // namespace paint
