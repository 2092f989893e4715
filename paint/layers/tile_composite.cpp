// Compositing a texel-store tile's layer entries into its texels, and the
// operations that rewrite one layer's samples in every tile: baking its
// blending or its mask, flattening the visible result into one layer,
// merging a layer into the one below.

#include <cmath>

#include "paint/layers/blend_modes.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {

using paint::Clamp255;
using paint::PackColor;
using paint::UnpackColor;

namespace {

// Folds a tile's entries, in index order, into one colour, depth, specular and emissive result per
// texel. GatherTileMasks finds the entries' masks once per tile; then, texel by texel, BlendEntry
// updates a TileTexelState and FinishTexel packs it. Baking replays the same blend up to one layer
// and writes that layer's own share back into its samples. Merging builds on this: it takes undo
// backups, bakes the upper layer, then the lower, and lays one over the other. Flattening does not
// blend at all, but copies the texels that Composite left in the tile.
constexpr int kMaxEntries = 1024;

bool Composited(const OneLayerInfo* y) { return y && y->Visible && y->ColorOp != paint::kBlendNormalMap; }
bool Maskable(const OneLayerInfo* y) { return y && y->Visible && y->ColorOp < paint::kBlendNormalMap; }

// masks[i] = the samples of the last visible entry of entry i's linked
// layer, or null; answers the number of entries considered.
int GatherTileMasks(const MicroVertexTile& tile, const TileLayerTexel** masks) {
    // Callers pass arrays of kMaxEntries pointers, so entries past that count take no part in the
    // blend. The inner search still runs over the whole list, so a mask may come from beyond the
    // limit.
    const int m = tile.Entries.NValues < kMaxEntries ? tile.Entries.NValues : kMaxEntries;
    for (int i = 0; i < m; ++i) {
        masks[i] = nullptr;
        const TileLayerEntry* e = tile.Entries[i];
        // A null slot can mean no link or a link with nothing to read in this tile. TileMaskFactor
        // tells the two apart by testing LinkedLayer first.
        if (!e || !Maskable(e->Layer) || e->Layer->LinkedLayer == -1) continue;
        for (int j = 0; j < tile.Entries.NValues; ++j) {
            const TileLayerEntry* other = tile.Entries[j];
            if (other && other->Layer && other->Layer->Visible && other->LayerID == e->Layer->LinkedLayer)
                masks[i] = other->Texels;
        }
    }
    return m;
}

float TileMaskFactor(const OneLayerInfo& y, const TileLayerTexel* mask, int k) {
    if (y.LinkedLayer == -1) return 1.0f;
    if (!mask) return y.InverseLinkage ? 1.0f : 0.0f;
    const float h = float(mask[k].Colour >> 24) / 255.0f;
    return y.InverseLinkage ? 1.0f - h : h;
}

// The running result for one texel. Begin() must run before the first entry of every texel, since
// BlendEntry only updates what it finds here.
struct TileTexelState {
    float Depth;
    // Colour so far on 0..255, kept already divided by D, so blend functions can read it directly.
    float U[4];
    // Coverage so far. It weighs U against the next entry and becomes the texel's opacity in
    // FinishTexel.
    float D;
    float S;
    // Specular colour, a weighted mean with its own weight Sw, independent of U and D.
    float SE[3];
    float Sw;
    float E;

    void Begin() {
        Depth = 0.0f;
        U[0] = U[1] = U[2] = 255.0f;
        U[3] = 0.001f;
        // Tiny but not zero, so the division by D in BlendEntry is defined even if the first entry
        // has no weight, while the white start colour hardly shows through.
        D = 0.0001f;
        S = 0.0f;
        SE[0] = SE[1] = SE[2] = 128.0f;
        Sw = 1.0f;
        E = 0.0f;
    }
};

// What an entry's steps 1 to 6 left, for baking.
struct TileBaked {
    float Depth;     // the change made to the accumulated depth
    float L[3];      // the blended, faded and clamped colour
    float Specular;  // the adjusted specular, clamped, times the mask
    float Opacity;   // opacity byte
};

// Applies one entry to the state: depth first, then colour adjustments and the blend function
// against the colour beneath, then the weighted accumulation. h is the mask factor from
// TileMaskFactor. When baked is given, it receives this entry's contribution before that is mixed
// into the state.
void BlendEntry(TileTexelState& st, const TileLayerTexel& t, const OneLayerInfo& y, float h, float depthScale,
              TileBaked* baked) {
    float a = float(t.Colour >> 24) / 255.0f * y.ColorTransparency;
    const paint::LayerBlendFunc f = paint::BlendFuncOf(y.ColorOp);

    // The mask and the layer's depth weight scale the sample before the depth operation sees it,
    // so a fully masked texel offers no painted depth.
    float m = y.DepthTransparency * h * t.Depth;
    if (y.EmbossPower != 0.0f) m += y.EmbossPower * a * 2.0f / depthScale;
    // Kept so that baking can record the change in depth, whatever the depth operation was.
    const float before = st.Depth;
    paint::ApplyDepthOpScalar(y.DepthOp, st.Depth, m, depthScale);

    float w = h;
    float L[4];
    UnpackColor(t.Colour, L);
    float s = float(t.Specular);
    if (y.Contrast != 0.0f || y.Brightness != 0.0f) paint::ApplyContrastBrightness(L, y.Contrast, y.Brightness);
    if (y.SpecularMod != 1.0f || y.SpecBrightness != 0.0f) s = paint::AdjustSpecular(s, a, y.SpecularMod, y.SpecBrightness);

    bool dissolveKept = false;
    if (f) {
        // Keeps the layer's colour and opacity from before the blend function, because
        // FadeTowardsLayer needs both the blended and the unblended values, with the coverage
        // beneath.
        const float L0[4] = {L[0], L[1], L[2], L[3]};
        const float a0 = a;
        f(L, st.U, a);
        paint::FadeTowardsLayer(L, L0, 4, a, a0, st.D);
        w *= a;
    } else if (y.ColorOp == paint::kBlendDissolve) {
        // Dissolve turns opacity into a weight of its own. For baking, only a weight of exactly 1
        // counts as kept, so a baked texel is either fully opaque or fully clear.
        w = paint::DissolveWeight(w * a, L, st.U);
        dissolveKept = w == 1.0f;
    } else {
        w *= a;
    }
    for (int c = 0; c < 4; ++c) L[c] = Clamp255(L[c]);
    if (baked) {
        baked->Depth = st.Depth - before;
        for (int c = 0; c < 3; ++c) baked->L[c] = L[c];
        baked->Specular = Clamp255(s) * h;
        baked->Opacity = y.ColorOp == paint::kBlendDissolve ? (dissolveKept ? 255.0f : 0.0f) : a * 255.0f * h;
    }

    // This mode colours the highlights only: it updates SE, Sw and S and returns before U and D
    // are touched. With Sw = 1, SE = 128, w = 0.25 and L = 255, sw is 1 and SE becomes 128 * 0.75
    // + 255 * 0.25 = 159.75.
    if (y.ColorOp == paint::kBlendColorSpecular) {
        const float sw = (1.0f - w) * st.Sw + w;
        if (sw > 0.0f) {
            for (int c = 0; c < 3; ++c) st.SE[c] = (st.SE[c] * st.Sw * (1.0f - w) + L[c] * w) / sw;
            st.Sw = sw;
        }
        st.S += s;
        return;
    }
    if (y.ColorOp == paint::kBlendHighlight) {
        // The brightest channel scales the weight: a maximum of 102 at w = 0.5 adds a weight of
        // 0.2 to E.
        const float mx = L[0] > L[1] ? (L[0] > L[2] ? L[0] : L[2]) : (L[1] > L[2] ? L[1] : L[2]);
        w = mx / 255.0f * w;
        st.E = (1.0f - w) * st.E + w;
        // With no weight left, the accumulation below gives back U and D unchanged, so a highlight
        // entry adds only to E and to the specular sum.
        w = 0.0f;
    } else if (y.ColorOp == paint::kBlendEmissive) {
        st.E = (1.0f - w) * st.E + w;
    }
    // The old colour keeps (1 - w) of its coverage, and dividing by the new D makes U a true mean
    // again. On a fresh texel with w = 0.5 and L = 100, k is 0.00005 and D 0.50005, so U comes to
    // about 100.02: the white start is all but gone.
    const float k = (1.0f - w) * st.D;
    for (int c = 0; c < 3; ++c) st.U[c] *= k, L[c] *= w;
    s *= h;
    st.D = k + w;
    for (int c = 0; c < 4; ++c) st.U[c] += L[c];
    if (st.D > 0.0f)
        for (int c = 0; c < 4; ++c) st.U[c] /= st.D;
    st.S += s;
}

// Packs the state for display. Specular is a plain sum over the entries, so it is clamped only
// here.
void FinishTexel(TileTexelState& st, GridTexel& out) {
    out.Depth = st.Depth;
    out.Specular = int32_t(Clamp255(st.S));
    const float d = st.D < 1.0f ? st.D : 1.0f;
    // Opacity comes from D and not from U[3]. E travels as the fourth component of the specular
    // colour.
    const float U[4] = {st.U[0], st.U[1], st.U[2], d * 255.0f};
    out.Colour = PackColor(U);
    out.SpecularColour = PackColor(Clamp255(st.SE[0]), Clamp255(st.SE[1]), Clamp255(st.SE[2]), Clamp255(st.E * 255.0f));
}

uint8_t Byte(float v) { return uint8_t(Clamp255(v)); }

}  // namespace

// Rebuilds all texels of the tile from its entries. Normal map layers and hidden ones are skipped,
// but a skipped entry still holds its index, which keeps masks[i] in step with Entries[i].
void MicroVertexTile::Composite(PaintScene& scene) {
    const TileLayerTexel* masks[kMaxEntries];
    const int m = GatherTileMasks(*this, masks);
    const float depthScale = paint::LayerDepthScale(scene);
    TileTexelState st;
    for (int k = 0; k < kTileTexels; ++k) {
        st.Begin();
        for (int i = 0; i < m; ++i) {
            const TileLayerEntry* e = Entries[i];
            if (!e || !Composited(e->Layer)) continue;
            const OneLayerInfo& y = *e->Layer;
            BlendEntry(st, e->Texels[k], y, TileMaskFactor(y, masks[i], k), depthScale, nullptr);
        }
        FinishTexel(st, Texels[k]);
    }
}

// Rewrites the layer's samples with the outcome of its blend mode; the layer's settings stay as
// they are. layerId must name a layer of Scene. False means there was nothing to bake, which
// MergeLayerDown uses to decide whether the settings still have to be applied. No undo backup is
// taken here, so a caller that needs one takes it first.
bool MicroVertexGrid::BakeLayerBlending(int layerId) {
    if (!Scene) return false;
    OneLayerInfo* layer = Scene->GetLayerById(layerId);
    if (!layer->HasBlendEffect()) return false;
    // A hidden layer has no visible result to bake, so its samples are left alone.
    if (!layer->Visible) return true;
    const float depthScale = paint::LayerDepthScale(*Scene);
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        const TileLayerTexel* masks[kMaxEntries];
        const int m = GatherTileMasks(*tile, masks);
        int target = -1;
        for (int i = 0; i < m && target < 0; ++i)
            if (tile->Entries[i] && tile->Entries[i]->LayerID == layerId && Maskable(tile->Entries[i]->Layer)) target = i;
        if (target >= 0) {
            TileTexelState st;
            for (int k = 0; k < kTileTexels; ++k) {
                st.Begin();
                // The result of a blend mode depends on what lies beneath, so the entries below
                // the target are replayed for each texel. Those above cannot affect it and are
                // left out.
                for (int i = 0; i <= target; ++i) {
                    TileLayerEntry* e = tile->Entries[i];
                    if (!e || !Maskable(e->Layer)) continue;
                    const OneLayerInfo& y = *e->Layer;
                    const float h = TileMaskFactor(y, masks[i], k);
                    if (i < target) {
                        BlendEntry(st, e->Texels[k], y, h, depthScale, nullptr);
                        continue;
                    }
                    TileBaked baked;
                    BlendEntry(st, e->Texels[k], y, h, depthScale, &baked);
                    TileLayerTexel& t = e->Texels[k];
                    t.Specular = uint8_t(baked.Specular);
                    const float opacity = Clamp255(baked.Opacity);
                    // Stores the difference and not the accumulated depth: if the entry raised it
                    // from 2.0 to 2.5, the sample becomes 0.5.
                    t.Depth = baked.Depth;
                    t.Colour = PackColor(baked.L[0], baked.L[1], baked.L[2], std::trunc(opacity));
                }
            }
        }
        MarkTileChanged(tx, ty, *tile);
    });
    return true;
}

// Multiplies the layer's opacity, depth and specular by its linked layer's opacity, for good. The
// link itself is not cleared here. layerId must name a layer of Scene.
void MicroVertexGrid::ApplyLayerMask(int layerId) {
    if (!Scene) return;
    const OneLayerInfo* layer = Scene->GetLayerById(layerId);
    if (layer->LinkedLayer == -1) return;
    const int linkedId = layer->LinkedLayer;
    const bool inverse = layer->InverseLinkage;
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        TileLayerEntry* e = tile->EntryOf(layerId);
        if (!e) return;
        const TileLayerEntry* mask = tile->EntryOf(linkedId);
        tile->BackupLayer(layerId, false);
        bool changed = false;
        for (int k = 0; k < kTileTexels; ++k) {
            // A tile without the mask layer counts as mask opacity 0, as in TileMaskFactor, so an
            // inverse link gives 255 there.
            int c = mask ? int(mask->Texels[k].Colour >> 24) : 0;
            if (inverse) c = 255 - c;
            TileLayerTexel& t = e->Texels[k];
            // Whole-number arithmetic that rounds down: opacity 200 under mask 128 gives 25600 /
            // 255 = 100. The colour bits are kept even where the opacity falls to 0.
            const uint32_t opacity = (t.Colour >> 24) * uint32_t(c) / 255u;
            const float depth = t.Depth * float(c) / 255.0f;
            const uint8_t specular = uint8_t(int(t.Specular) * c / 255);
            const uint32_t colour = (t.Colour & 0x00FFFFFFu) | (opacity << 24);
            if (colour != t.Colour || depth != t.Depth || specular != t.Specular) changed = true;
            t.Colour = colour;
            t.Depth = depth;
            t.Specular = specular;
        }
        if (changed) MarkTileChanged(tx, ty, *tile);
    });
}

// Copies the composited texels into the lowest visible layer above the bottom one and returns its
// id, or -1 if there is none. The tiles must have been composited beforehand, as their Texels are
// the source.
int MicroVertexGrid::FlattenIntoFirstLayer() {
    if (!Scene) return -1;
    OneLayerInfo* into = nullptr;
    for (int i = 1; i < Scene->Layers.NValues && !into; ++i)
        if (Scene->Layers[i] && Scene->Layers[i]->Visible) into = Scene->Layers[i];
    if (!into) return -1;
    // The copied texels already contain every blend effect, so the receiving layer must not apply
    // its own again.
    into->ResetBlendSettings();
    const int bottomId = Scene->Layers[0] ? Scene->Layers[0]->LayerID : -1;
    ForEachTile([&](int, int, MicroVertexTile* tile) {
        TileLayerEntry* e = tile->FindLayer(*Scene, into, true);
        if (!e) return;
        const TileLayerEntry* bottom = bottomId >= 0 ? tile->EntryOf(bottomId) : nullptr;
        for (int k = 0; k < kTileTexels; ++k) {
            const GridTexel& c = tile->Texels[k];
            TileLayerTexel& t = e->Texels[k];
            // The bottom layer's depth is taken out because that layer keeps its samples: a
            // composited depth of 5 over a bottom depth of 2 is stored as 3.
            t.Depth = c.Depth - (bottom && bottom != e ? bottom->Texels[k].Depth : 0.0f);
            t.Colour = c.Colour;
            t.Specular = Byte(float(c.Specular));
        }
    });
    return into->LayerID;
}

// Returns the id of the layer that now holds the result, or layerId itself when nothing was
// merged: no scene, an id of 0 or less, an unknown or hidden layer, or no visible layer below.
// Hidden layers in between are passed over.
int MicroVertexGrid::MergeLayerDown(int layerId) {
    if (!Scene || layerId <= 0) return layerId;
    const int at = paint::LayerPosition(*Scene, layerId);
    if (at < 0 || !Scene->Layers[at]->Visible) return layerId;
    OneLayerInfo* merged = Scene->Layers[at];
    OneLayerInfo* target = nullptr;
    for (int i = at - 1; i >= 0 && !target; --i)
        if (Scene->Layers[i] && Scene->Layers[i]->Visible) target = Scene->Layers[i];
    if (!target) return layerId;
    const int targetId = target->LayerID;

    // Baking the target's blending rewrites it in every tile that holds it,
    // not only where the merged layer lies: those tiles are kept for undo too.
    const bool targetBaked = target->HasBlendEffect();
    ForEachTile([&](int, int, MicroVertexTile* tile) {
        if (!tile->EntryOf(layerId)) {
            if (targetBaked) tile->BackupLayer(targetId, false);
            return;
        }
        tile->BackupLayer(layerId, false);
        tile->BackupLayer(targetId, true);
    });
    // The target is masked by the very layer being merged. Its mask is applied now, because baking
    // that layer next may rewrite the opacities the mask is read from.
    if (target->LinkedLayer == layerId) ApplyLayerMask(targetId);
    // A layer whose blending was baked holds its opacity, contrast,
    // brightness, specular rule and depth weight in its samples already: the
    // merge takes them as they stand, or the layer's opacity would count
    // twice (a layer at half opacity merged at a quarter).
    struct {
        float ColorTransparency = 1.0f, DepthTransparency = 1.0f, SpecularMod = 1.0f;
        float Contrast = 0.0f, Brightness = 0.0f, SpecBrightness = 0.0f;
    } y;
    if (!BakeLayerBlending(layerId)) {
        y.ColorTransparency = merged->ColorTransparency;
        y.DepthTransparency = merged->DepthTransparency;
        y.SpecularMod = merged->SpecularMod;
        y.Contrast = merged->Contrast;
        y.Brightness = merged->Brightness;
        y.SpecBrightness = merged->SpecBrightness;
    }
    // Must come after the bake of the merged layer, which replays the target with its settings:
    // samples already baked would have the target's blending applied a second time.
    BakeLayerBlending(targetId);

    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        const TileLayerEntry* s = tile->EntryOf(layerId);
        if (!s) return;
        TileLayerEntry* t = tile->FindLayer(*Scene, target, true);
        if (!t) return;
        for (int k = 0; k < kTileTexels; ++k) {
            const TileLayerTexel& src = s->Texels[k];
            TileLayerTexel& dst = t->Texels[k];
            dst.Depth += src.Depth * y.DepthTransparency;
            const float alpha = float(src.Colour >> 24) * y.ColorTransparency / 255.0f;
            float C[4];
            UnpackColor(src.Colour, C);
            if (y.Contrast != 0.0f || y.Brightness != 0.0f) paint::ApplyContrastBrightness(C, y.Contrast, y.Brightness);
            for (int c = 0; c < 3; ++c) C[c] = Clamp255(C[c]);
            // The specular factor takes the opacity on 0..1, as every
            // compositor does.
            const float sigma = Clamp255(paint::AdjustSpecular(float(src.Specular), float(src.Colour >> 24) / 255.0f,
                                                               y.SpecularMod, y.SpecBrightness));
            // Ordinary "over" blending: the target shows through what the source leaves. With
            // alpha 0.5 and a target opacity of 51, beta is 0.5 * 0.2 = 0.1; colours 200 over 100
            // give (100 + 10) / 0.6 = 183.3, at an opacity of 0.6.
            const float beta = (1.0f - alpha) * float(dst.Colour >> 24) / 255.0f;
            // Where both are fully clear there is nothing to divide by, and the target's colour
            // stays. Depth and specular are still added.
            if (alpha + beta > 0.0f) {
                float B[4];
                UnpackColor(dst.Colour, B);
                float out[4];
                for (int c = 0; c < 4; ++c) out[c] = (C[c] * alpha + B[c] * beta) / (alpha + beta);
                const float sum = alpha + beta < 1.0f ? alpha + beta : 1.0f;
                out[3] = std::trunc(sum * 255.0f);
                for (int c = 0; c < 3; ++c) out[c] = Clamp255(out[c]);
                dst.Colour = PackColor(out);
            }
            dst.Specular = Byte(float(dst.Specular) + sigma);
        }
        MarkTileChanged(tx, ty, *tile);
    });
    return targetId;
}

}  // namespace scene
