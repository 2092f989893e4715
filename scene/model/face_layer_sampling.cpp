// Sampling one layer of a face painted on micro-vertices between its records.
#include <algorithm>
#include <cmath>
#include <vector>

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

// Rounds a channel sum (never negative) half away from zero, as lround does;
// the sum in double is exact, so the result matches for every float.
inline uint32_t RoundChannel(float v) {
    const double r = std::floor(double(v) + 0.5);
    return uint32_t(std::clamp(r, 0.0, 255.0));
}

LayerMicroVertex Blend(const LayerMicroVertex* data, int w, const AxisStep& ax, const AxisStep& ay) {
    const float fx = ax.f, fy = ay.f;
    const LayerMicroVertex* q[4] = {&data[ay.i0 * w + ax.i0], &data[ay.i0 * w + ax.i1], &data[ay.i1 * w + ax.i0],
                                    &data[ay.i1 * w + ax.i1]};
    const float k[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    LayerMicroVertex r{};
    r.Displacement = comms::cVec3(0, 0, 0);
    float channel[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        r.Displacement = r.Displacement + q[i]->Displacement * k[i];
        r.Opacity += q[i]->Opacity * k[i];
        r.Emboss += q[i]->Emboss * k[i];
        for (int c = 0; c < 4; ++c) channel[c] += float((q[i]->Color >> (8 * c)) & 0xFFu) * k[i];
    }
    r.Color = 0;
    for (int c = 0; c < 4; ++c) r.Color |= RoundChannel(channel[c]) << (8 * c);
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
