#include "paint/layer_smoothing.h"

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "paint/layers.h"
#include "paint/packed_colour.h"
#include "scene/micro_vertex_grid.h"
#include "scene/paint_scene.h"
#include "scene/patch_micro_vertex.h"
#include "scene/patch_texel.h"

namespace paint {

namespace {

constexpr int kNeighbourX[4] = {-1, 1, 0, 0};
constexpr int kNeighbourY[4] = {0, 0, 1, -1};

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

}  // namespace

void LayerOpSmooth::AdjustFaceMicroVertex(PaintTarget& p) {
    if (!p.Current || !p.MicroVertex) return;
    scene::PaintScene& s = scene::AppScene;
    const float f = p.MicroVertex->Freeze;
    if (f >= 1.0f && !ApplyToFrozenAreas) return;
    const int layerId = s.CurrentLayerId;
    float sum[3] = {0, 0, 0}, specular = 0, opacity = 0;
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        const scene::PatchTexelRef ref =
            s.ResolvePatchTexel(p.Face, p.Column + kNeighbourX[k], p.Row + kNeighbourY[k], nullptr, true);
        if (!ref.Point || ref.Face < 0 || ref.Width <= 0) continue;
        const scene::LayerMicroVertex* data = PassBackup(ref.Face);
        if (!data) {
            const scene::FaceLayerBlock* b = GetFaceLayerData(s, ref.Face, layerId, false);
            data = b ? b->Data : nullptr;
        }
        if (!data) continue;
        const scene::LayerMicroVertex& n = data[ref.Row * ref.Width + ref.Column];
        float c[4];
        UnpackColor(n.Color, c);
        for (int i = 0; i < 3; ++i) sum[i] += c[i] * n.Opacity;
        specular += c[3];
        opacity += n.Opacity;
        ++count;
    }
    // Nothing around it to average with: the micro-vertex stays as it is.
    if (count == 0) return;
    float average[4];
    float opacityAverage;
    if (opacity > 0.00001f) {
        for (int i = 0; i < 3; ++i) average[i] = sum[i] / opacity;
        opacityAverage = opacity / float(count);
    } else {
        average[0] = average[1] = average[2] = 128.0f;
        opacityAverage = opacity;
    }
    average[3] = specular / float(count);
    const float w = ApplyToFrozenAreas ? Degree : (1.0f - f) * Degree;
    float c[4];
    if (w < 1.0f) {
        float own[4];
        UnpackColor(p.Current->Color, own);
        for (int i = 0; i < 4; ++i) c[i] = average[i] * w + own[i] * (1.0f - w);
        ClampColor255(c);
    } else {
        for (int i = 0; i < 4; ++i) c[i] = average[i];
    }
    p.Current->Color = PackColor(c);
    const float e = Clamp01((1.0f - w) * p.Current->Opacity + opacityAverage * w);
    p.Current->Opacity = p.Current->Opacity * f + (1.0f - f) * e;
}

void LayerOpSmooth::AdjustTexel(TexelTarget& t) {
    if (!t.Current || !t.Grid) return;
    const float a = ApplyToFrozenAreas || !t.Tile ? 0.0f : float(t.Tile->Freeze) / 65535.0f;
    if (a >= 1.0f) return;
    scene::MicroVertexGrid& grid = *t.Grid;
    float S[4] = {0, 0, 0, 0}, specular = 0;
    int count = 0;
    const int layerId = t.Layer ? t.Layer->LayerID : scene::AppScene.CurrentLayerId;
    // Texels are addressed by their position in the grid.
    if (t.PixelX < 0) return;
    for (int k = 0; k < 4; ++k) {
        scene::TileCursor c(layerId);
        if (!grid.GetTile(c, t.PixelX + kNeighbourX[k], t.PixelY + kNeighbourY[k], false, false, false) || !c.Entry)
            continue;
        if (!c.Texel().IsCovered()) {
            // A margin texel stands for the covered one it borrows from; an
            // uncovered texel of no kind borrows from none.
            if (!c.Texel().IsCoveredOrMargin()) continue;
            const uint32_t state = c.Texel().State;
            scene::TileCursor b(layerId);
            if (!grid.GetTile(b, int(state & 0x3FFF), int((state >> 14) & 0x3FFF), false, false, false) || !b.Entry ||
                !b.Texel().IsCovered())
                continue;
            c = b;
        }
        const scene::TileLayerTexel& n = c.Sample();
        float v[4];
        UnpackColor(n.Colour, v);
        for (int i = 0; i < 3; ++i) S[i] += v[i] * v[3];
        S[3] += v[3];
        specular += float(n.Specular);
        ++count;
    }
    if (count == 0) return;
    for (float& v : S) v /= float(count);
    if (S[3] > 0.0f)
        for (int i = 0; i < 3; ++i) S[i] /= S[3];
    specular /= float(count);
    const float w = ApplyToFrozenAreas ? Degree : (1.0f - a) * Degree;
    float own[4];
    UnpackColor(t.Current->Colour, own);
    for (int i = 0; i < 4; ++i) own[i] = own[i] * (1.0f - w) + S[i] * w;
    ClampColor255(own);
    t.Current->Colour = PackColor(own);
    float sp = float(int(float(t.Current->Specular) * (1.0f - w) + specular * w));
    sp = sp < 0.0f ? 0.0f : (sp > 255.0f ? 255.0f : sp);
    t.Current->Specular = uint8_t(sp);
}

void LayerOpSmooth::AddSmoothingMembers() {
    AddSliderMember(&Degree, "Degree", 0, 1, 1);
    GetTypeHandler<CtrlISlider>();
    AddMember<CtrlISlider>(&RepeatCount, "RepeatCount", "int", sizeof(int), new IntSliderRange{1, 10, 1});
    AddCommonMembers();
}

QUIL_MEMBERS(LayerOpSmooth)
AddSmoothingMembers();
QUIL_MEMBERS_END

QUIL_MEMBERS(LayerOpSharpen)
AddSmoothingMembers();
QUIL_MEMBERS_END

}  // namespace paint
