/*
 * Smooths a paint layer by blending each element with the average of its four direct neighbours.
 * Faces, texel stores and the live preview find those neighbours in different ways, but all blend
 * by Degree, reduced by the freeze weight unless frozen areas are included. The face path relies
 * on the caller to set the current layer and to provide the data from before the pass. Voxel
 * volumes are passed to the volume's own colour smoothing instead.
 */
#include "paint/layers/layer_smoothing.h"

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "scene/draw/patch_texel.h"

namespace paint {

namespace {

// Read in pairs by the same index: (-1, 0), (1, 0), (0, 1) and (0, -1).
constexpr int kNeighbourX[4] = {-1, 1, 0, 0};
constexpr int kNeighbourY[4] = {0, 0, 1, -1};

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

}  // namespace

// Runs in parallel for different faces, so it writes only to p.Current and reads neighbours
// through the copies from before the pass.
void LayerOpSmooth::AdjustFaceMicroVertex(PaintTarget& p) {
    if (!p.Current || !p.MicroVertex) return;
    scene::PaintScene& s = scene::AppScene;
    const float f = p.MicroVertex->Freeze;
    // At full freeze the blend weight would be zero, so the neighbour search is skipped.
    if (f >= 1.0f && !ApplyToFrozenAreas) return;
    const int layerId = s.CurrentLayerId;
    float sum[3] = {0, 0, 0}, specular = 0, opacity = 0;
    int count = 0;
    // The layer data of a face as it was before the pass, else as it is.
    auto dataOf = [&](int face) -> const scene::LayerMicroVertex* {
        if (const scene::LayerMicroVertex* backup = PassBackup(face)) return backup;
        const scene::FaceLayerBlock* b = GetFaceLayerData(s, face, layerId, false);
        return b ? b->Data : nullptr;
    };
    const scene::FacePatch* own = p.Face >= 0 && p.Face < s.Faces.NValues ? &s.Faces[p.Face] : nullptr;
    const scene::LayerMicroVertex* ownData = nullptr;
    bool ownLooked = false;
    for (int k = 0; k < 4; ++k) {
        const int x = p.Column + kNeighbourX[k], y = p.Row + kNeighbourY[k];
        const scene::LayerMicroVertex* data;
        int index;
        if (own && own->MicroVertices && x >= 0 && y >= 0 && x < own->Width && y < own->Height) {
            // Inside the face: no walk across edges needed.
            if (!ownLooked) ownData = dataOf(p.Face), ownLooked = true;
            data = ownData;
            index = y * own->Width + x;
        } else {
            // The position lies outside the patch, so it is resolved to a texel of an adjoining
            // face. The index then has to use that face's width, not the width of this one.
            const scene::PatchTexelRef ref = s.ResolvePatchTexel(p.Face, x, y, nullptr, true);
            if (!ref.Point || ref.Face < 0 || ref.Width <= 0) continue;
            data = dataOf(ref.Face);
            index = ref.Row * ref.Width + ref.Column;
        }
        // A neighbour without data of the layer is not counted, so it does not pull the averages
        // towards zero.
        if (!data) continue;
        const scene::LayerMicroVertex& n = data[index];
        float c[4];
        UnpackColor(n.Color, c);
        // Colour is weighted by opacity, so a transparent neighbour does not tint the result.
        // Values of 200 at opacity 1 and 0 at opacity 0 average to 200, with a mean opacity of
        // 0.5.
        for (int i = 0; i < 3; ++i) sum[i] += c[i] * n.Opacity;
        specular += c[3];
        opacity += n.Opacity;
        ++count;
    }
    // Nothing around it to average with: the micro-vertex stays as it is.
    if (count == 0) return;
    float average[4];
    float opacityAverage;
    // Guards the division: with almost no opacity around, there is no meaningful colour and a
    // middle grey is taken.
    if (opacity > 0.00001f) {
        for (int i = 0; i < 3; ++i) average[i] = sum[i] / opacity;
        opacityAverage = opacity / float(count);
    } else {
        average[0] = average[1] = average[2] = 128.0f;
        opacityAverage = opacity;
    }
    average[3] = specular / float(count);
    // With Degree 0.8 and a freeze of 0.25 the weight is 0.6, so 60 percent of the result comes
    // from the neighbours.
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

namespace {

// The neighbours of a texel addressed by its grid position: covered texels,
// or the covered texel a margin texel borrows from, weighted by opacity.
// False when none contributes.
bool AverageGridNeighbours(scene::MicroVertexGrid& grid, int layerId, const TexelTarget& t, float S[4], float& specular) {
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        scene::TileCursor c(layerId);
        // A position that yields no tile, or a tile without this layer, contributes nothing and is
        // left out of the count.
        if (!grid.GetTile(c, t.PixelX + kNeighbourX[k], t.PixelY + kNeighbourY[k], false, false, false) || !c.Entry)
            continue;
        if (!c.Texel().IsCovered()) {
            // A margin texel stands for the covered one it borrows from; an
            // uncovered texel of no kind borrows from none.
            if (!c.Texel().IsCoveredOrMargin()) continue;
            // The state of a margin texel packs the grid position it borrows from: x in the low 14
            // bits, y in the next 14. A value of 49157 is 3 * 16384 + 5, which means x 5, y 3.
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
        // The fourth channel is the opacity here and weights the other three.
        for (int i = 0; i < 3; ++i) S[i] += v[i] * v[3];
        S[3] += v[3];
        specular += float(n.Specular);
        ++count;
    }
    if (count == 0) return false;
    // Dividing by the count gives the mean opacity; dividing the colours by that mean then yields
    // the opacity-weighted colour. Colour 200 at opacity 255 beside a fully transparent texel
    // gives 25500 / 127.5 = 200.
    for (int i = 0; i < 4; ++i) S[i] /= float(count);
    if (S[3] > 0.0f)
        for (int i = 0; i < 3; ++i) S[i] /= S[3];
    specular /= float(count);
    return true;
}

// The neighbours of a texel addressed by texture position (the live
// preview): the current layer's samples one texel away, unweighted.
bool AverageUVNeighbours(scene::MicroVertexGrid& grid, const TexelTarget& t, float S[4], float& specular) {
    // The size is the divisor of the one-texel step below, so an empty grid is refused.
    if (grid.Width <= 0 || grid.Height <= 0) return false;
    const int current = scene::AppScene.CurrentLayerId;
    for (int k = 0; k < 4; ++k) {
        scene::TileLayerTexel n{};
        grid.SampleUV(t.U + float(kNeighbourX[k]) / float(grid.Width), t.V + float(kNeighbourY[k]) / float(grid.Height),
                      current, &n, false);
        float v[4];
        UnpackColor(n.Colour, v);
        for (int i = 0; i < 4; ++i) S[i] += v[i];
        specular += float(n.Specular);
    }
    // All four samples count, hence the fixed divisor.
    for (int i = 0; i < 4; ++i) S[i] /= 4.0f;
    specular /= 4.0f;
    return true;
}

}  // namespace

void LayerOpSmooth::AdjustTexel(TexelTarget& t) {
    // Volume vertices arrive without a grid and are left unchanged here; SmoothVolumeLayer handles
    // them.
    if (!t.Current || !t.Grid) return;
    const float a = ApplyToFrozenAreas || !t.Tile ? 0.0f : float(t.Tile->Freeze) / 65535.0f;
    if (a >= 1.0f) return;
    scene::MicroVertexGrid& grid = *t.Grid;
    float S[4] = {0, 0, 0, 0}, specular = 0;
    const int layerId = t.Layer ? t.Layer->LayerID : scene::AppScene.CurrentLayerId;
    // A negative PixelX marks a target that has only a texture position. Targets from the tile
    // loop carry grid positions of their own.
    const bool found = t.PixelX < 0 ? AverageUVNeighbours(grid, t, S, specular)
                                    : AverageGridNeighbours(grid, layerId, t, S, specular);
    if (!found) return;
    const float w = ApplyToFrozenAreas ? Degree : (1.0f - a) * Degree;
    float own[4];
    UnpackColor(t.Current->Colour, own);
    for (int i = 0; i < 4; ++i) own[i] = own[i] * (1.0f - w) + S[i] * w;
    ClampColor255(own);
    t.Current->Colour = PackColor(own);
    // The fraction is cut off, not rounded: 40 and 101 at weight 0.5 give 70.5, stored as 70.
    float sp = float(int(float(t.Current->Specular) * (1.0f - w) + specular * w));
    sp = sp < 0.0f ? 0.0f : (sp > 255.0f ? 255.0f : sp);
    t.Current->Specular = uint8_t(sp);
}

void LayerOpSmooth::SmoothVolumeLayer(voxel::VoxTreeBranch* branch, int layerId) {
    if (!branch || !branch->volume) return;
    // The volume smoothing works on the current layer.
    scene::PaintScene& s = scene::AppScene;
    // The layer id is lent for the calls and put back afterwards, so the user's choice of layer
    // survives.
    const int current = s.CurrentLayerId;
    s.CurrentLayerId = layerId;
    // Repeats are made here, because the caller asks only once per layer. Each round smooths the
    // result of the one before.
    for (int i = 0; i < RepeatCount; ++i) branch->volume->SmoothColors(0, 0, 0, 10000, Degree);
    s.CurrentLayerId = current;
}

void LayerOpSmooth::AddSmoothingMembers() {
    AddSliderMember(&Degree, "Degree", 0, 1, 1);
    GetTypeHandler<CtrlISlider>();
    // The slider starts at 1, so a run from the dialog makes at least one round.
    AddMember<CtrlISlider>(&RepeatCount, "RepeatCount", "int", sizeof(int), new IntSliderRange{1, 10, 1});
    AddCommonMembers();
}

// Both tools register the same members, in the order own settings first, then the common ones.
QUIL_MEMBERS(LayerOpSmooth)
AddSmoothingMembers();
QUIL_MEMBERS_END

QUIL_MEMBERS(LayerOpSharpen)
AddSmoothingMembers();
QUIL_MEMBERS_END

}  // namespace paint
