// Compositing a face's layer blocks into its micro-vertices, refreshing
// everything that shows a layer, baking a layer's blending into its face
// data, and the step-by-step compositor.

#include <cmath>

#include "comms/core/math.h"
#include "paint/layers/blend_modes.h"
#include "paint/layers/layer_accumulator.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "voxel/layers/volume_layers.h"

namespace paint {

using comms::cVec3;
using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::OneLayerInfo;
using scene::PaintScene;
using scene::PatchMicroVertex;

// The scale is 1024 divided by the diagonal of the scene's bounding box, so a diagonal of 512
// gives 2. A result of 1 stands in when the box gives no usable size, which keeps later divisions
// by the scale finite.
float LayerDepthScale(const PaintScene& s) {
    const cVec3 size = s.Bounds.max - s.Bounds.min;
    // Written as a negated test so that a NaN extent, for which every comparison is false, also
    // counts as an empty box.
    if (!(size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f)) return 1.0f;  // empty box
    const float diagonal = size.Length();
    return diagonal > 0.0f && std::isfinite(diagonal) ? 1024.0f / diagonal : 1.0f;
}

namespace {

// Tied to the accumulator's limit because GatherMasks fills both the local mask arrays here and
// LayerAccumulator::Masks.
constexpr int kMaxBlocks = LayerAccumulator::kMaxMasks;

// Takes part in colour, depth and specular compositing.
bool Composited(const OneLayerInfo* y) { return y && y->Visible && y->ColorOp != kBlendNormalMap; }
// Can be masked by its linked layer.
bool Maskable(const OneLayerInfo* y) { return y && y->Visible && y->ColorOp < kBlendNormalMap; }

// masks[i] = the records of block i's linked layer in this face, or null.
int GatherMasks(const FacePatch& f, const LayerMicroVertex** masks) {
    // Blocks past the limit get no mask entry. The face compositor and the bake both loop to the
    // returned count, so they leave such blocks out altogether.
    const int m = f.LayerBlocks.NValues < kMaxBlocks ? f.LayerBlocks.NValues : kMaxBlocks;
    for (int i = 0; i < m; ++i) {
        masks[i] = nullptr;
        const OneLayerInfo* y = f.LayerBlocks[i].Layer;
        if (!Maskable(y) || y->LinkedLayer == -1) continue;
        // FindLayerBlock is a const-free lookup that creates nothing.
        const FaceLayerBlock* linked = const_cast<FacePatch&>(f).FindLayerBlock(y->LinkedLayer);
        // A linked layer that is hidden or has no block in this face leaves null, which
        // MaskFactorOf reads as a mask of zero opacity.
        if (linked && linked->Layer && linked->Layer->Visible) masks[i] = linked->Data;
    }
    return m;
}

// The factor is the linked layer's opacity at micro-vertex p, or its complement: an opacity of
// 0.25 gives 0.25, or 0.75 with InverseLinkage. The link is tested before the pointer because an
// unlinked layer also has a null mask but must count fully.
float MaskFactorOf(const OneLayerInfo& y, const LayerMicroVertex* mask, int p) {
    if (y.LinkedLayer == -1) return 1.0f;
    if (!mask) return y.InverseLinkage ? 1.0f : 0.0f;
    const float h = mask[p].Opacity;
    return y.InverseLinkage ? 1.0f - h : h;
}

// The running state of one micro-vertex.
struct FaceTexelState {
    float U[4];
    float D;
    // Base holds the displacement of block 0 alone and Acc that of the blocks above it, so the
    // depth modes of later layers act on Acc without touching the bottom layer. Finish adds the
    // two.
    cVec3 Acc, Base;
    // SE is the specular colour as an average with running weight Sw; E is the emissive strength
    // from 0 to 1.
    float SE[3];
    float Sw;
    float E;

    // Starts from white at an opacity of 0.0001. A first layer of weight 1 replaces it entirely,
    // one of weight 0.5 leaves a trace too small to see, and a micro-vertex no layer touches ends
    // white with that tiny weight.
    void Begin() {
        U[0] = U[1] = U[2] = 255.0f;
        U[3] = 0.0001f;
        D = 0.0001f;
        Acc = Base = cVec3(0.0f, 0.0f, 0.0f);
        SE[0] = SE[1] = SE[2] = 128.0f;
        Sw = 1.0f;
        E = 0.0f;
    }
};

// What a layer's step left, for baking it into the layer's own data.
struct BakedRecord {
    // The displacement this layer added, not the total, so that it can be added back later with
    // depth mode 0.
    cVec3 Displacement;
    float Colour[4];
    float Opacity;
};

// A layer's settings as one block's steps use them.
struct PreparedLayer {
    const OneLayerInfo* Y;
    LayerBlendFunc F;
    int ColorOp, DepthOp;
    float DepthTransparency, ColorTransparency, Emboss, Contrast, Brightness, SpecularMod, SpecBrightness;
    bool EmbossOn, ContrastOn, SpecularOn;

    // Works out what stays constant over a run. The three flags are false at neutral settings,
    // letting AddBlock skip those steps. Emboss already includes the division by the depth scale:
    // power 1 at scale 2 gives 1, which AddBlock then multiplies by the record's opacity.
    PreparedLayer(const OneLayerInfo& y, float depthScale)
        : Y(&y),
          F(BlendFuncOf(y.ColorOp)),
          ColorOp(y.ColorOp),
          DepthOp(y.DepthOp),
          DepthTransparency(y.DepthTransparency),
          ColorTransparency(y.ColorTransparency),
          Emboss(y.EmbossPower * 2.0f / depthScale),
          Contrast(y.Contrast),
          Brightness(y.Brightness),
          SpecularMod(y.SpecularMod),
          SpecBrightness(y.SpecBrightness),
          EmbossOn(y.EmbossPower != 0.0f),
          ContrastOn(y.Contrast != 0.0f || y.Brightness != 0.0f),
          SpecularOn(y.SpecularMod != 1.0f || y.SpecBrightness != 0.0f) {}
};

// One block's step at one micro-vertex (the colour modes, masks, emboss,
// specular colour and emissive). Writes the record's emboss field.
inline void AddBlock(FaceTexelState& st, LayerMicroVertex& t, const PreparedLayer& y, float h, bool first,
                     const cVec3& normal, float depthScale, BakedRecord* baked) {
    const LayerBlendFunc f = y.F;

    // Depth transparency and mask scale only the stored displacement; the emboss offset along the
    // normal is added afterwards and depends on opacity alone.
    cVec3 d = t.Displacement * (y.DepthTransparency * h);
    if (!y.EmbossOn) {
        t.Emboss = 0.0f;
    } else {
        t.Emboss = y.Emboss * t.Opacity;
        d += normal * t.Emboss;
    }
    if (first) {
        st.Base = d;
        if (baked) baked->Displacement = d;
    } else if (y.DepthOp == 0 && !baked) {
        st.Acc += d;
    } else {
        // A bake takes this path even for depth mode 0, because it needs the difference the step
        // makes to Acc.
        const cVec3 before = st.Acc;
        ApplyDepthOp(y.DepthOp, st.Acc, d, normal, depthScale);
        if (baked) baked->Displacement = st.Acc - before;
    }

    float w = y.ColorTransparency * h;
    float L[4];
    UnpackColor(t.Color, L);
    if (y.ContrastOn) ApplyContrastBrightness(L, y.Contrast, y.Brightness);
    // Uses the record's own opacity, before a blend function can change the working copy in a.
    if (y.SpecularOn) L[3] = AdjustSpecular(L[3], t.Opacity, y.SpecularMod, y.SpecBrightness);

    float a = t.Opacity;
    bool dropped = false;
    if (f) {
        // The blend function works in place on L and a, so the layer's own values are saved for
        // FadeTowardsLayer, which also receives the opacity beneath. Specular is put back at once:
        // on faces the blend function affects only the three colours.
        const float L0[4] = {L[0], L[1], L[2], L[3]};
        const float a0 = a;
        f(L, st.U, a);
        L[3] = L0[3];
        FadeTowardsLayer(L, L0, 3, a, a0, st.D);
        w *= a;
    } else if (y.ColorOp == kBlendDissolve) {
        // Dissolve settles the weight per micro-vertex; a weight of 0 means the layer is dropped
        // here, which the bake records as opacity 0, and otherwise as 1.
        w = DissolveWeight(w * a, L, st.U);
        dropped = w == 0.0f;
    } else {
        w *= a;
    }
    for (int c = 0; c < 3; ++c) L[c] = Clamp255(L[c]);
    if (baked) {
        for (int c = 0; c < 3; ++c) baked->Colour[c] = L[c];
        baked->Colour[3] = Clamp255(L[3]);
        // Includes ColorTransparency, since the bake later resets it to 1, but not the mask
        // factor, since the layer keeps its link. Opacity 0.5 with transparency 0.8 bakes to 0.4.
        baked->Opacity = y.ColorOp == kBlendDissolve ? (dropped ? 0.0f : 1.0f) : a * y.ColorTransparency;
    }

    if (y.ColorOp >= kBlendColorSpecular) {
        if (y.ColorOp == kBlendColorSpecular) {
            // Averages into the specular colour and returns before the colour and opacity are
            // touched. With SE 128, Sw 1, a layer value of 200 and weight 0.5, the result is 164.
            const float sw = (1.0f - w) * st.Sw + w;
            if (sw > 0.0f) {
                for (int c = 0; c < 3; ++c) st.SE[c] = (st.SE[c] * st.Sw * (1.0f - w) + L[c] * w) / sw;
                st.Sw = sw;
            }
            st.U[3] += L[3];
            return;
        }
        if (y.ColorOp == kBlendHighlight) {
            // The brightest channel scales the weight: 51 of 255 at weight 0.5 adds 0.1 of
            // emissive. The weight is then zeroed so that the colour step below leaves colour and
            // opacity as they were.
            const float m = L[0] > L[1] ? (L[0] > L[2] ? L[0] : L[2]) : (L[1] > L[2] ? L[1] : L[2]);
            w = m / 255.0f * w;
            st.E = (1.0f - w) * st.E + w;
            w = 0.0f;
        } else if (y.ColorOp == kBlendEmissive) {
            st.E = (1.0f - w) * st.E + w;
        }
    }

    // Ordinary "over" blending, divided by the new opacity so that U stays unpremultiplied. With
    // 100 at opacity 0.5 under 200 at weight 0.5, k is 0.25, D becomes 0.75 and the colour about
    // 166.7.
    const float k = (1.0f - w) * st.D;
    for (int c = 0; c < 3; ++c) st.U[c] = st.U[c] * k + L[c] * w;
    st.U[3] += L[3] * h;
    st.D = k + w;
    if (st.D > 0.0f) {
        const float inverse = 1.0f / st.D;
        for (int c = 0; c < 3; ++c) st.U[c] *= inverse;
    }
}

// Specular is a sum over the layers and can pass 255, hence the clamp before packing. Color2
// carries the specular colour together with the emissive strength scaled to a byte.
void Finish(const FaceTexelState& st, PatchMicroVertex& c) {
    const float U[4] = {st.U[0], st.U[1], st.U[2], Clamp255(st.U[3])};
    c.Color = PackColor(U);
    c.Color2 = PackColor(Clamp255(st.SE[0]), Clamp255(st.SE[1]), Clamp255(st.SE[2]), Clamp255(st.E * 255.0f));
    c.Weight = st.D;
    c.Position = st.Acc + st.Base;
}

// The face when it has micro-vertices (n: their number), else null.
FacePatch* PatchedFace(PaintScene& s, int face, int& n) {
    if (face < 0 || face >= s.Faces.NValues) return nullptr;
    FacePatch& f = s.Faces[face];
    if (!f.MicroVertices || f.Width <= 0 || f.Height <= 0) return nullptr;
    // Set only on success; callers must test the returned pointer before using n.
    n = int(f.Width) * int(f.Height);
    return &f;
}

}  // namespace

// Rebuilds the micro-vertices' colours, weights and positions from scratch, block 0 at the bottom.
// The only thing it changes in the layer records is Emboss.
void CompositeFaceLayers(PaintScene& s, int face) {
    int n = 0;
    FacePatch* patched = PatchedFace(s, face, n);
    if (!patched) return;
    FacePatch& f = *patched;
    PatchMicroVertex* mv = f.MicroVertices;
    const LayerMicroVertex* masks[kMaxBlocks];
    const int m = GatherMasks(f, masks);
    const float depthScale = LayerDepthScale(s);
    // Layer by layer over runs of micro-vertices, so that each layer's
    // settings are read once per run.
    constexpr int kRun = 256;
    FaceTexelState st[kRun];
    // 600 micro-vertices make runs of 256, 256 and 88. Going layer by layer gives the same result
    // as going vertex by vertex, because masks read Opacity and AddBlock writes only Emboss.
    for (int start = 0; start < n; start += kRun) {
        const int count = n - start < kRun ? n - start : kRun;
        for (int j = 0; j < count; ++j) st[j].Begin();
        for (int i = 0; i < m; ++i) {
            FaceLayerBlock& b = f.LayerBlocks[i];
            if (!b.Data || !Composited(b.Layer)) continue;
            const OneLayerInfo& y = *b.Layer;
            const PreparedLayer prepared(y, depthScale);
            const LayerMicroVertex* mask = masks[i];
            // Offset to the start of the run, whereas the mask pointer is not, which is why the
            // mask is indexed with start + j and the data with j.
            LayerMicroVertex* data = b.Data + start;
            for (int j = 0; j < count; ++j)
                AddBlock(st[j], data[j], prepared, MaskFactorOf(y, mask, start + j), i == 0, mv[start + j].BaseNormal,
                         depthScale, nullptr);
        }
        for (int j = 0; j < count; ++j) Finish(st[j], mv[start + j]);
    }
}

// Works in passes over the whole list: first mark the corner vertices and composite each face,
// then rebuild the patches, then settle vertices and normals. Rebuilding waits until every listed
// face has its marks and new micro-vertices, since neighbouring faces share vertices.
void RecompositeFaces(PaintScene& s, const DynArray<int>& faces) {
    for (int face : faces) {
        if (face < 0 || face >= s.Faces.NValues) continue;
        scene::ForEachLoopEntry(s, face, [&s](int corner) {
            if (corner >= 0 && corner < s.Corners.NValues) {
                const uint32_t v = s.Corners[corner].VertexIndex;
                // The unsigned comparison also rejects an index of 0xFFFFFFFF, which would turn
                // into -1 in the cast.
                if (v < uint32_t(s.Vertices.NValues)) s.Vertices[int(v)].Mark = 1;
            }
        });
        s.SetFaceDirty(face);
        CompositeFaceLayers(s, face);
        s.InvalidateFaceCells(face);
    }
    for (int face : faces)
        if (face >= 0 && face < s.Faces.NValues) s.BuildFacePatch(face, false);
    for (scene::SceneVertex& v : s.Vertices) {
        v.Mark = 0;
        // Turns a weighted sum into a position; a vertex of weight 0 keeps its position. Resetting
        // the weight to 1 makes a later pass divide by 1 and change nothing.
        if (v.Weight > 0.0f) v.Position = v.Position / v.Weight;
        v.Weight = 1.0f;
    }
    for (cVec3& normal : s.Normals)
        if (normal.LengthSq() > 0.0f) normal.Normalize();
}

// Faces are found by their block of the layer, so the blocks must be in place at the time of the
// call. DeleteLayer, which removes them first, collects its faces itself and calls
// RecompositeFaces.
void RecompositeLayer(PaintScene& s, int layerId) {
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) grid->MarkLayerChanged(layerId);
    DynArray<int> touched;
    for (int face = 0; face < s.Faces.NValues; ++face)
        if (s.Faces[face].FindLayerBlock(layerId)) touched.Add(face);
    RecompositeFaces(s, touched);
    voxel::RecompositeVolumesForLayer(layerId);
}

// Replays the layers up to the chosen one at each micro-vertex and overwrites that layer's records
// with what its step produced. The layer's settings stay as they are, so the caller must reset
// them or they would apply a second time. Nothing is recomposited here.
void BakeFaceLayerBlending(PaintScene& s, int face, int layerId) {
    int n = 0;
    FacePatch* patched = PatchedFace(s, face, n);
    if (!patched) return;
    FacePatch& f = *patched;
    PatchMicroVertex* mv = f.MicroVertices;
    const LayerMicroVertex* masks[kMaxBlocks];
    const int m = GatherMasks(f, masks);
    int target = -1;
    for (int i = 0; i < m && target < 0; ++i)
        if (f.LayerBlocks[i].LayerID == layerId && f.LayerBlocks[i].Data && Maskable(f.LayerBlocks[i].Layer))
            target = i;
    if (target < 0) return;
    const float depthScale = LayerDepthScale(s);
    FaceTexelState st;
    for (int p = 0; p < n; ++p) {
        const cVec3& normal = mv[p].BaseNormal;
        st.Begin();
        // The target comes last at each micro-vertex, so a lower layer masked by it still reads
        // the opacity from before the bake.
        for (int i = 0; i <= target; ++i) {
            FaceLayerBlock& b = f.LayerBlocks[i];
            if (!b.Data || !Maskable(b.Layer)) continue;
            const OneLayerInfo& y = *b.Layer;
            const float h = MaskFactorOf(y, masks[i], p);
            const PreparedLayer prepared(y, depthScale);
            if (i < target) {
                AddBlock(st, b.Data[p], prepared, h, i == 0, normal, depthScale, nullptr);
                continue;
            }
            BakedRecord baked;
            AddBlock(st, b.Data[p], prepared, h, i == 0, normal, depthScale, &baked);
            LayerMicroVertex& t = b.Data[p];
            t.Displacement = baked.Displacement;
            t.Color = PackColor(baked.Colour);
            t.Opacity = baked.Opacity;
            t.Emboss = 0.0f;
        }
    }
}

void BakeLayerBlending(PaintScene& s, int layerId, bool force) {
    // Volumes and tiles go first because the face step ends by resetting the layer's settings,
    // after which there would be no blending left to bake.
    voxel::ApplyLayerBlendToVolumes(layerId);
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) grid->BakeLayerBlending(layerId);
    BakeLayerBlendingOnFaces(s, layerId, force);
}

void BakeLayerBlendingOnFaces(PaintScene& s, int layerId, bool force) {
    OneLayerInfo* layer = s.GetLayerById(layerId);
    // A hidden layer is not baked even with force, yet its settings are still reset below. layerId
    // must name an existing layer.
    if (layer->Visible && (layer->HasBlendEffect() || force)) {
        for (int face = 0; face < s.Faces.NValues; ++face)
            if (s.Faces[face].FindLayerBlock(layerId)) BakeFaceLayerBlending(s, face, layerId);
    }
    // Neutral values, matching what the records now contain. The link to a masking layer is not
    // reset.
    layer->ColorTransparency = layer->DepthTransparency = layer->SpecularMod = 1.0f;
    layer->ColorOp = layer->DepthOp = 0;
    layer->Contrast = layer->Brightness = layer->EmbossPower = layer->SpecContrast = layer->SpecBrightness = 0.0f;
}

// ---- LayerAccumulator

bool LayerAccumulator::PrepareFace(PaintScene& scene, int face) {
    // Cleared before the checks, so a failed call leaves no trace of an earlier face and a
    // MaskCount of 0. On success the masks point straight into the blocks' records; prepare again
    // after blocks are added, removed or replaced.
    Scene = &scene;
    Face = nullptr;
    MicroVertices = nullptr;
    Width = Height = Count = BlockCount = MaskCount = 0;
    if (face < 0 || face >= scene.Faces.NValues) return false;
    FacePatch& f = scene.Faces[face];
    if (!f.MicroVertices || f.Width <= 0 || f.Height <= 0) return false;
    Face = &f;
    Width = f.Width;
    Height = f.Height;
    Count = Width * Height;
    BlockCount = f.LayerBlocks.NValues;
    MicroVertices = f.MicroVertices;
    MaskCount = GatherMasks(f, Masks);
    DepthScale = LayerDepthScale(scene);
    return true;
}

// Needed before the first layer of each micro-vertex or texel, as PrepareFace does not reset the
// running values. Unlike the face compositor, it starts from zero opacity.
void LayerAccumulator::BeginTexel(int index) {
    Index = index;
    Displacement = cVec3(0.0f, 0.0f, 0.0f);
    U[0] = U[1] = U[2] = U[3] = 0.0f;
    D = 0.0f;
    FirstLayer = true;
}

float LayerAccumulator::MaskFactor(const OneLayerInfo& layer, int blockIndex) const {
    // With no face prepared MaskCount is 0, so every layer counts as unmasked, even one with a
    // link.
    if (blockIndex < 0 || blockIndex >= MaskCount) return 1.0f;
    return MaskFactorOf(layer, Masks[blockIndex], Index);
}

void LayerAccumulator::AddFaceLayer(LayerMicroVertex& t, const OneLayerInfo& y, int blockIndex, bool withDepth) {
    const float h = MaskFactor(y, blockIndex);
    const LayerBlendFunc f = y.ColorOp < kColorOpCount ? BlendFuncOf(y.ColorOp) : nullptr;
    // Without withDepth both Displacement and the record's Emboss stay untouched. Here the first
    // layer goes through its depth mode too, as there is no separate base.
    if (withDepth && MicroVertices && Index >= 0 && Index < Count) {
        const cVec3& normal = MicroVertices[Index].BaseNormal;
        cVec3 d = t.Displacement * (y.DepthTransparency * h);
        if (y.EmbossPower == 0.0f) {
            t.Emboss = 0.0f;
        } else {
            t.Emboss = y.EmbossPower * t.Opacity * 2.0f / DepthScale;
            d += normal * t.Emboss;
        }
        ApplyDepthOp(y.DepthOp, Displacement, d, normal, DepthScale);
    }
    float w = y.ColorTransparency * h;
    float L[4];
    UnpackColor(t.Color, L);
    ApplyContrastBrightness(L, y.Contrast, y.Brightness);
    L[3] = AdjustSpecular(L[3], t.Opacity, y.SpecularMod, y.SpecBrightness);
    float a = t.Opacity;
    if (f) {
        f(L, U, a);
        w *= a;
    } else if (y.ColorOp == kBlendDissolve) {
        w = DissolveWeight(w * a, L, U, true);
    } else {
        w *= a;
    }
    for (int c = 0; c < 4; ++c) L[c] = Clamp255(L[c]);
    if (FirstLayer) {
        for (int c = 0; c < 4; ++c) U[c] = L[c];
        FirstLayer = false;
    }
    // Taken before D changes; k + w then equals the new D. If both are 0 the division below is
    // skipped.
    const float k = (1.0f - w) * D;
    for (int c = 0; c < 3; ++c) U[c] *= k, L[c] *= w;
    L[3] *= h;
    D = (1.0f - w) * D + w;
    for (int c = 0; c < 4; ++c) U[c] += L[c];
    if (k + w > 0.0f)
        for (int c = 0; c < 3; ++c) U[c] /= k + w;
    if (U[3] > 255.0f) U[3] = 255.0f;
}

void LayerAccumulator::AddTileLayer(const scene::TileLayerTexel& t, const OneLayerInfo& y, int blockIndex,
                                    float factor) {
    // Tested before anything is changed, so a normal-map layer leaves the running state exactly as
    // it was.
    if (y.ColorOp == kBlendNormalMap) return;
    const float h = MaskFactor(y, blockIndex) * factor;
    const LayerBlendFunc f = y.ColorOp < kColorOpCount ? BlendFuncOf(y.ColorOp) : nullptr;
    float w = y.ColorTransparency * h;
    float L[4];
    UnpackColor(t.Colour, L);
    L[3] = float(t.Specular);
    // Texels keep opacity in the colour's top byte, so 128 gives about 0.502, and specular in a
    // field of its own, which replaces the unpacked fourth value.
    float a = float(t.Colour >> 24) / 255.0f;
    ApplyContrastBrightness(L, y.Contrast, y.Brightness);
    L[3] = AdjustSpecular(L[3], a, y.SpecularMod, y.SpecBrightness);
    if (f) {
        const float L0[4] = {L[0], L[1], L[2], L[3]};
        const float a0 = a;
        f(L, U, a);
        // Fades four components, specular included, where the face compositor fades three and
        // restores specular.
        FadeTowardsLayer(L, L0, 4, a, a0, D);
        w *= a;
    } else if (y.ColorOp == kBlendDissolve) {
        w = DissolveWeight(w * a, L, U);
    } else {
        w *= a;
    }
    for (int c = 0; c < 4; ++c) L[c] = Clamp255(L[c]);
    const float k = (1.0f - w) * D;
    for (int c = 0; c < 3; ++c) U[c] *= k, L[c] *= w;
    L[3] *= h;
    D = (1.0f - w) * D + w;
    for (int c = 0; c < 4; ++c) U[c] += L[c];
    if (U[3] > 255.0f) U[3] = 255.0f;
    if (k + w > 0.0f)
        for (int c = 0; c < 4; ++c) U[c] /= k + w;
}

}  // namespace paint
