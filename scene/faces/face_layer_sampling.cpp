// Sampling one layer of a face painted on micro-vertices between its records.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <emmintrin.h>

#include "scene/model/paint_scene.h"

namespace scene {

namespace {

// The two records around p (0..1) along an axis of n records and the weight of the second.
struct AxisStep {
    int i0, i1;
    float f;
};

AxisStep LayerAxis(float p, int n) {
    AxisStep a;
    const float x = std::clamp(std::isfinite(p) ? p : 0.0f, 0.0f, 1.0f) * (float(n) - 0.5f);
    a.i0 = std::clamp(int(std::floor(x)), 0, n - 1);
    a.i1 = std::min(a.i0 + 1, n - 1);
    a.f = std::clamp(x - float(a.i0), 0.0f, 1.0f);
    return a;
}

// The four records around a point weighted (1 - fx)(1 - fy), fx(1 - fy),
// (1 - fx) fy and fx fy, each field summed in that order from zero; the
// colour channels rounded half away from zero (the sums are never negative)
// and held to 0..255. Four lanes at once: displacement x, y, z (the fourth
// lane unused), opacity and emboss, and the four colour channels.
LayerMicroVertex Blend(const LayerMicroVertex* data, int w, const AxisStep& ax, const AxisStep& ay) {
    static_assert(offsetof(LayerMicroVertex, Color) == 12 && offsetof(LayerMicroVertex, Opacity) == 16 &&
                  offsetof(LayerMicroVertex, Emboss) == 20);
    const float fx = ax.f, fy = ay.f;
    const LayerMicroVertex* q[4] = {&data[ay.i0 * w + ax.i0], &data[ay.i0 * w + ax.i1], &data[ay.i1 * w + ax.i0],
                                    &data[ay.i1 * w + ax.i1]};
    const float k[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const __m128i zero = _mm_setzero_si128();
    // The colour's bits in the fourth lane are dropped before they are weighted.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    __m128 displacement = _mm_setzero_ps(), rest = _mm_setzero_ps(), channel = _mm_setzero_ps();
    for (int i = 0; i < 4; ++i) {
        const __m128 weight = _mm_set1_ps(k[i]);
        const auto* bytes = reinterpret_cast<const char*>(q[i]);
        displacement = _mm_add_ps(displacement, _mm_mul_ps(_mm_and_ps(_mm_loadu_ps(reinterpret_cast<const float*>(bytes)), xyz), weight));
        const __m128 opacityEmboss =
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + offsetof(LayerMicroVertex, Opacity))));
        rest = _mm_add_ps(rest, _mm_mul_ps(opacityEmboss, weight));
        const __m128i colour = _mm_cvtsi32_si128(int(q[i]->Color));
        const __m128 c = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(colour, zero), zero));
        channel = _mm_add_ps(channel, _mm_mul_ps(c, weight));
    }
    // floor(v + 0.5) in double is exact; for v >= 0 it is the truncation.
    const __m128d half = _mm_set1_pd(0.5);
    const __m128i low = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(channel), half));
    const __m128i high = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(channel, channel)), half));
    const __m128i rounded = _mm_unpacklo_epi64(low, high);
    // Saturating packs hold each channel to 0..255.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(rounded, zero), zero);
    alignas(16) float d[4], o[4];
    _mm_store_ps(d, displacement);
    _mm_store_ps(o, rest);
    LayerMicroVertex r{};
    r.Displacement = comms::cVec3(d[0], d[1], d[2]);
    r.Color = uint32_t(_mm_cvtsi128_si32(packed));
    r.Opacity = o[0];
    r.Emboss = o[1];
    return r;
}

}  // namespace

bool PaintScene::MicroVertexLayerAt(int face, float s, float t, int layerId, LayerMicroVertex& out) const {
    if (face < 0 || face >= Faces.NValues) return false;
    const FacePatch& patch = Faces[face];
    const int w = patch.Width, h = patch.Height;
    if (w <= 0 || h <= 0 || !patch.MicroVertices) return false;
    const LayerMicroVertex* data = nullptr;
    for (const FaceLayerBlock& b : patch.LayerBlocks)
        if (b.LayerID == layerId && b.Data) {
            data = b.Data;
            break;
        }
    if (!data) return false;
    out = Blend(data, w, LayerAxis(s, w), LayerAxis(t, h));
    return true;
}

void ResampleLayerGrid(const LayerMicroVertex* data, int w, int h, LayerMicroVertex* out, int nw, int nh) {
    if (nw <= 0 || nh <= 0) return;
    if (!data || w <= 0 || h <= 0) {
        std::fill(out, out + size_t(nw) * size_t(nh), LayerMicroVertex{});
        return;
    }
    std::vector<AxisStep> columns(size_t(nw), AxisStep{});
    for (int x = 0; x < nw; ++x) columns[size_t(x)] = LayerAxis((x + 0.5f) / nw, w);
    for (int y = 0; y < nh; ++y) {
        const AxisStep row = LayerAxis((y + 0.5f) / nh, h);
        LayerMicroVertex* line = out + size_t(y) * size_t(nw);
        for (int x = 0; x < nw; ++x) line[x] = Blend(data, w, columns[size_t(x)], row);
    }
}

}  // namespace scene
