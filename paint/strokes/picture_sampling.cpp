// Reading pattern pictures at texture coordinates: bilinear with wrapping and
// alpha weighting, clamped, by whole texel, and blended between the two cube
// projections. Nothing here allocates, locks or changes a picture, so the
// parallel per-point passes call these freely.
#include "paint/strokes/picture_sampling.h"

#include <cmath>

#include <emmintrin.h>

#include "paint/strokes/packed_colour.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/pens/texel_paint.h"

namespace paint {

namespace {

// Corrected pixels win over distorted ones, and those over the raw ones. Whichever is chosen is
// indexed with the picture's Width and Height, so the replacements must have the raw picture's
// size. The callers test Pixels before they come here.
const uint32_t* ColourSource(const PatternImage& p) {
    if (p.CorrectedPixels) return p.CorrectedPixels;
    if (p.DistortedPixels) return p.DistortedPixels;
    return p.Pixels;
}

// Exactly 0 and exactly 1 count as inside. While CubeMapping is on the answer is false, so the
// pattern repeats there even with TileControl set.
bool OutsideTheTile(float u, float v) {
    return TileControl && !CubeMapping && (u < 0 || u > 1 || v < 0 || v > 1);
}

void Copy4(const float in[4], float out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = in[k];
}

// floor(x), exact; inline below 2^23 in magnitude (the samplers' range).
inline float FloorOf(float x) {
    // Written as a negation so that NaN takes this branch too; converting NaN or a huge float to
    // int is undefined.
    if (!(std::fabs(x) < 8388608.0f)) return std::floor(x);
    const float t = float(int(x));
    // The cast truncates towards zero, so negative fractions need the step down: -1.25 becomes -1,
    // which is greater than x, and the result is -2.
    return t > x ? t - 1.0f : t;
}

// The four texels around (fu, fv) of a wrapped position, and their weights;
// false when a corner falls outside the picture.
struct Corners {
    int x0, y0, x1, y1;
    float fx, fy;
};
// Wraps u and v into one tile, then splits them into a texel and a fraction. With width 4 and u =
// -0.125, u wraps to 0.875, fu is 3.5, x0 is 3, fx is 0.5 and x1 goes round to column 0, so the
// blend runs across the seam.
[[gnu::always_inline]] inline bool FindCorners(int width, int height, float u, float v, Corners& c) {
    u -= FloorOf(u);
    v -= FloorOf(v);
    const float fu = float(width) * u, fv = float(height) * v;
    const float x0 = FloorOf(fu), y0 = FloorOf(fv);
    // NaN fails these comparisons. A tiny negative u can also round to exactly 1 after the wrap,
    // which makes x0 equal to width; this test keeps such a column from being indexed.
    if (!(x0 >= 0 && x0 < float(width) && y0 >= 0 && y0 < float(height))) return false;
    c.x0 = int(x0), c.y0 = int(y0);
    c.x1 = c.x0 + 1 == width ? 0 : c.x0 + 1;
    c.y1 = c.y0 + 1 == height ? 0 : c.y0 + 1;
    c.fx = fu - x0, c.fy = fv - y0;
    return true;
}

// c10 is the neighbour in x, c01 the one in y. At fx = fy = 1 the terms cancel down to c11.
[[gnu::always_inline]] inline void Bilinear(const float c00[4], const float c10[4], const float c01[4],
                                            const float c11[4], float fx, float fy, float out[4]) {
    for (int k = 0; k < 4; ++k)
        out[k] = c00[k] + (c10[k] - c00[k]) * fx + (c01[k] - c00[k]) * fy + (c11[k] - c10[k] - c01[k] + c00[k]) * fx * fy;
}

// A packed colour as four floats (byte i in lane i).
[[gnu::always_inline]] inline __m128 UnpackLanes(uint32_t colour) {
    // Interleaving with zero bytes widens the values without sign: 0xFF804020 gives the lanes 32,
    // 64, 128, 255.
    const __m128i zero = _mm_setzero_si128();
    __m128i x = _mm_cvtsi32_si128(int(colour));
    x = _mm_unpacklo_epi8(x, zero);
    x = _mm_unpacklo_epi16(x, zero);
    return _mm_cvtepi32_ps(x);
}

// Colour components multiplied by alpha, alpha kept.
[[gnu::always_inline]] inline __m128 WeightByAlpha(__m128 c) {
    // Alpha is spread over all lanes, then lane 3 is replaced by 1, so the multiplication leaves
    // alpha itself as it was.
    __m128 a = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    a = _mm_or_ps(_mm_and_ps(keep, a), _mm_andnot_ps(keep, _mm_set1_ps(1.0f)));
    return _mm_mul_ps(c, a);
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
        // Texel centres lie at half positions: u = 0.5 / w must return texel 0 unmixed, hence the
        // shift by half a texel before the corners are sought.
        if (!FindCorners(w, h, u - 0.5f / float(w), v - 0.5f / float(h), c)) {
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        }
        // Four lanes at once, in the same order of operations per component
        // as the scalar form of Bilinear.
        const size_t r0 = size_t(c.y0) * size_t(w), r1 = size_t(c.y1) * size_t(w);
        __m128 s00 = UnpackLanes(src[r0 + size_t(c.x0)]), s10 = UnpackLanes(src[r0 + size_t(c.x1)]);
        __m128 s01 = UnpackLanes(src[r1 + size_t(c.x0)]), s11 = UnpackLanes(src[r1 + size_t(c.x1)]);
        if (alphaWeighted) {
            s00 = WeightByAlpha(s00), s10 = WeightByAlpha(s10);
            s01 = WeightByAlpha(s01), s11 = WeightByAlpha(s11);
        }
        const __m128 fx = _mm_set1_ps(c.fx), fy = _mm_set1_ps(c.fy);
        __m128 r = _mm_add_ps(s00, _mm_mul_ps(_mm_sub_ps(s10, s00), fx));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(s01, s00), fy));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_sub_ps(_mm_sub_ps(s11, s10), s01), s00), fx), fy));
        if (alphaWeighted) {
            const float a = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 3, 3)));
            // Dividing by the blended alpha undoes the weighting. Halfway between an opaque 200
            // and a transparent texel the weighted sum is 25500 and alpha 127.5, so the colour
            // stays 200. With alpha 0 the division is skipped.
            if (a > 0) {
                const float k = 1.0f / a;
                r = _mm_mul_ps(r, _mm_set_ps(1.0f, k, k, k));
            }
        }
        _mm_storeu_ps(out, r);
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
        out[3] = 255;
        return;
    }
    out[0] = out[1] = out[2] = out[3] = 1;
}

void SampleTextureClamped(const PatternImage& p, float u, float v, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    const int w = p.Width, h = p.Height;
    if (!p.Pixels || w <= 0 || h <= 0) return;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    Corners c;
    // NaN passes through both clamps above and is refused here, which leaves the zeros set at the
    // start.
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
    // The remainder keeps the sign of x, so -1 in a picture 4 wide gives -1 and is lifted to
    // column 3 below.
    x %= Width, y %= Height;
    if (x < 0) x += Width;
    if (y < 0) y += Height;
    UnpackColor(ColourSource(*this)[size_t(y) * size_t(Width) + size_t(x)], out);
}

void SampleTextureBlended(const PatternImage& p, const PatternCoords& at, bool defaultOutside,
                          const float defaultColour[4], float out[4]) {
    // The primary pair alone decides whether the default colour is given.
    if (defaultOutside && OutsideTheTile(at.uv[0], at.uv[1])) {
        Copy4(defaultColour, out);
        return;
    }
    static const float kNone[4] = {0, 0, 0, 0};
    // The tile test is already done, so it is switched off for both reads and kNone is not looked
    // at.
    SampleTextureBilinear(p, at.uv[0], at.uv[1], true, false, kNone, out);
    if (!(at.weight > 0)) return;
    float second[4];
    SampleTextureBilinear(p, at.uv2[0], at.uv2[1], true, false, kNone, second);
    // Alpha is mixed like the colours; a weight of 0.25 takes three quarters of the first sample.
    for (int k = 0; k < 4; ++k) out[k] = out[k] * (1.0f - at.weight) + second[k] * at.weight;
}

}  // namespace paint
