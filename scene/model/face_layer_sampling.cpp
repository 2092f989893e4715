// Sampling one layer of a face painted on micro-vertices between its records.
#include <algorithm>
#include <cmath>

#include "scene/model/paint_scene.h"

namespace scene {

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
    auto axis = [](float p, int n, int& i0, int& i1, float& f) {
        float x = std::clamp(std::isfinite(p) ? p : 0.0f, 0.0f, 1.0f) * (float(n) - 0.5f);
        i0 = std::clamp(int(std::floor(x)), 0, n - 1);
        i1 = std::min(i0 + 1, n - 1);
        f = std::clamp(x - float(i0), 0.0f, 1.0f);
    };
    int x0, x1, y0, y1;
    float fx, fy;
    axis(s, w, x0, x1, fx);
    axis(t, h, y0, y1, fy);
    const LayerMicroVertex* q[4] = {&data[y0 * w + x0], &data[y0 * w + x1], &data[y1 * w + x0], &data[y1 * w + x1]};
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
    for (int c = 0; c < 4; ++c) r.Color |= uint32_t(std::clamp(std::lround(channel[c]), 0L, 255L)) << (8 * c);
    out = r;
    return true;
}

}  // namespace scene
