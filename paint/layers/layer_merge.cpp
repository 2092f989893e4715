// Merging layers: a layer into the visible layer below it, all visible
// layers into one, and the baking of a layer's mask and blending into its
// own paint.
#include <algorithm>
#include <cmath>

#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_state.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/layers/volume_layers.h"

namespace paint {

using comms::cVec3;
using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::MicroVertexGrid;
using scene::MicroVertexTile;
using scene::OneLayerInfo;
using scene::PaintScene;
using scene::PatchMicroVertex;

namespace {

int TexelCount(const FacePatch& f) { return f.MicroVertices && f.Width > 0 && f.Height > 0 ? f.Width * f.Height : 0; }

// Tiles whose entries a grid operation backed up go into the next surface
// undo step.
void KeepTileBackups(PaintScene& s) {
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = s.GetRenderTargetGrid(i))
            grid->ForEachTile([&](int, int, MicroVertexTile* tile) {
                if (tile->Backups.NValues > 0) grid->SnapshotTaken = true;
            });
}

// The merge of one micro-vertex u of the upper layer y into b of the layer
// below, c the face's composite there (y's blending already baked).
void MergeMicroVertex(const OneLayerInfo& y, const LayerMicroVertex& u, LayerMicroVertex& b,
                      const PatchMicroVertex& c) {
    b.Displacement += u.Displacement * y.DepthTransparency;
    b.Displacement += c.Normal * u.Emboss;
    const float a = u.Opacity * y.ColorTransparency;
    float L[4], C[4];
    UnpackColor(b.Color, L);
    UnpackColor(u.Color, C);
    for (int k = 0; k < 3; ++k) C[k] = (C[k] - 128.0f) * (y.Contrast + 1.0f) + 128.0f + y.Brightness;
    const float f = std::min(std::max(u.Opacity, C[3] / 64.0f), 1.0f);
    C[3] = C[3] * y.SpecularMod + y.SpecBrightness * f;
    for (int k = 0; k < 3; ++k) C[k] = std::clamp(C[k], 0.0f, 255.0f);
    const float o = (1.0f - a) * b.Opacity + a;
    L[3] = std::min(L[3] + C[3], 255.0f);
    if (o > 0.0f) {
        for (int k = 0; k < 3; ++k) L[k] = (L[k] * (1.0f - a) * b.Opacity + C[k] * a) / o;
        b.Opacity = o;
    }
    L[3] = std::clamp(L[3], 0.0f, 255.0f);
    b.Color = PackColor(L);
}

}  // namespace

int MergeLayerDown(PaintScene& s, int layerId) {
    FreeFaceBufferCache();
    SaveLayerListXml(s, s.LayerListXml);
    // Masks of both layers go into their paint first, everywhere: left linked,
    // the lower layer's mask would also hide what comes down into it, and a
    // mask that the texel stores bake while the faces do not would merge
    // differently on each.
    if (const int at = layerId > 0 ? LayerPosition(s, layerId) : -1; at >= 0 && s.Layers[at]->Visible) {
        OneLayerInfo* lower = nullptr;
        for (int i = at - 1; i >= 0 && !lower; --i)
            if (s.Layers[i] && s.Layers[i]->Visible) lower = s.Layers[i];
        if (lower) {
            // The undo step keeps the list of before the first mask went.
            const _str before = s.LayerListXml;
            const int lowerId = lower->LayerID;
            if (lower->LinkedLayer != -1) ApplyLayerMask(s, lowerId);
            if (s.GetLayerById(layerId)->LinkedLayer != -1) ApplyLayerMask(s, layerId);
            s.LayerListXml = before;
        }
    }
    int result = layerId;
    voxel::MergeLayerDownOnVolumes(layerId);
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) {
            const int t = grid->MergeLayerDown(layerId);
            if (t != layerId) result = t;
        }
    KeepTileBackups(s);
    if (layerId <= 0) return result;
    OneLayerInfo* y = s.GetLayerById(layerId);
    OneLayerInfo* target = nullptr;
    if (y->Visible)
        for (int i = LayerPosition(s, layerId) - 1; i >= 0 && !target; --i)
            if (s.Layers[i] && s.Layers[i]->Visible) target = s.Layers[i];
    if (!target) {
        // Nothing to merge into: the layer goes, undoably.
        DeleteLayer(s, layerId, true);
        return result;
    }
    const int targetId = target->LayerID;
    result = targetId;
    const int current = s.CurrentLayerId;
    // Baking the target's blending rewrites it on every face that holds it:
    // those faces go into the undo step as well.
    const bool targetBaked = target->Visible && target->HasBlendEffect();
    for (int face = 0; face < s.Faces.NValues; ++face) {
        if (!s.Faces[face].FindLayerBlock(layerId)) {
            if (targetBaked && s.Faces[face].FindLayerBlock(targetId)) {
                s.CurrentLayerId = targetId;
                s.EnsureFaceLayerDataIfPainted(face);
                s.CurrentLayerId = current;
                s.InvalidateFaceCells(face);
            }
            continue;
        }
        // A face without paint of the lower layer is recorded as having
        // none, so that undo takes away the block the merge makes there.
        s.CurrentLayerId = targetId;
        s.EnsureFaceLayerDataIfPainted(face);
        s.CurrentLayerId = current;
        s.EnsureFaceLayerDataOfLayer(layerId, face, false);
        s.InvalidateFaceCells(face);
    }
    // Both layers and the list as they were before the merge. A step redo
    // can take: the tiles' part of it always can, and a face part that could
    // not would leave a redo that brings back the tiles alone.
    scene::PushSurfaceUndo(true);
    // The texel stores and the volumes baked both layers in their own merge
    // above: only the faces are baked here.
    BakeLayerBlendingOnFaces(s, layerId, false);
    BakeLayerBlendingOnFaces(s, targetId, false);
    y->Visible = false;
    for (int face = 0; face < s.Faces.NValues; ++face) {
        FacePatch& f = s.Faces[face];
        if (!f.FindLayerBlock(layerId)) continue;
        GetFaceLayerData(s, face, targetId, true);
        OrderFaceBlocks(s, face);  // a block made below the first one
        FaceLayerBlock* upper = GetFaceLayerData(s, face, layerId, false);
        FaceLayerBlock* lower = GetFaceLayerData(s, face, targetId, false);
        s.SetFaceDirty(face);
        s.InvalidateFaceCells(face);
        if (!upper || !lower || !upper->Data || !lower->Data) continue;
        const int n = TexelCount(f);
        for (int k = 0; k < n; ++k) MergeMicroVertex(*y, upper->Data[k], lower->Data[k], f.MicroVertices[k]);
    }
    DeleteLayer(s, layerId, false);
    RecompositeLayer(s, targetId);
    return result;
}

int MergeVisibleLayers(PaintScene& s) {
    if (ui::DialogButtonsYesNo.empty()) ui::InitDialogButtonSets();
    if (ui::ShowModalDialog("NOT_UNDOABLE", "DELETE_MATERIAL", ui::DialogButtonsYesNo, 0) != 1) return s.CurrentLayerId;
    voxel::FlattenLayersOnVolumes();
    OneLayerInfo* target = nullptr;
    for (int i = 1; i < s.Layers.NValues && !target; ++i)
        if (s.Layers[i] && s.Layers[i]->Visible) target = s.Layers[i];
    if (!target) return -1;
    target->ResetBlendSettings();
    const int targetId = target->LayerID;
    FreeFaceBufferCache();
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) grid->FlattenIntoFirstLayer();
    for (int face = 0; face < s.Faces.NValues; ++face) {
        FacePatch& f = s.Faces[face];
        if (f.LayerBlocks.NValues <= 1) continue;
        GetFaceLayerData(s, face, targetId, true);
        GetFaceLayerData(s, face, 0, true);
        OrderFaceBlocks(s, face);  // blocks made below the first one
        FaceLayerBlock* into = GetFaceLayerData(s, face, targetId, false);
        FaceLayerBlock* base = GetFaceLayerData(s, face, 0, false);
        if (!into || !base || !into->Data || !base->Data || into == base) continue;
        const int n = TexelCount(f);
        for (int k = 0; k < n; ++k) {
            const PatchMicroVertex& c = f.MicroVertices[k];
            LayerMicroVertex& t = into->Data[k];
            const LayerMicroVertex& z = base->Data[k];
            t.Displacement = c.Position - z.Displacement;
            t.Color = c.Color;
            t.Emboss = 0.0f;
            float cc[4], zc[4];
            UnpackColor(c.Color, cc);
            UnpackColor(z.Color, zc);
            float d = 0.0f;
            for (int ch = 0; ch < 4; ++ch) d += (cc[ch] - zc[ch]) * (cc[ch] - zc[ch]);
            t.Opacity = c.Weight * std::min(d / 64.0f, 1.0f);
        }
    }
    for (int i = s.Layers.NValues - 1; i >= 1; --i) {
        OneLayerInfo* l = i < s.Layers.NValues ? s.Layers[i] : nullptr;
        if (l && l->Visible && l != target) DeleteLayer(s, l->LayerID, false);
    }
    RecompositeLayer(s, targetId);
    scene::ClearUndoStore();
    return targetId;
}

void ApplyLayerMask(PaintScene& s, int layerId) {
    OneLayerInfo* layer = s.GetLayerById(layerId);
    if (layer->LinkedLayer == -1) return;
    SaveLayerListXml(s, s.LayerListXml);
    const int maskId = layer->LinkedLayer;
    const bool inverse = layer->InverseLinkage;
    s.GetLayerById(maskId);  // made when missing
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) grid->ApplyLayerMask(layerId);
    KeepTileBackups(s);
    // The volumes take the mask before the link goes.
    voxel::ApplyLayerMaskOnVolumes(layerId);
    layer = s.GetLayerById(layerId);
    layer->LinkedLayer = -1;
    DynArray<int> cleared;
    for (int face = 0; face < s.Faces.NValues; ++face) {
        FacePatch& f = s.Faces[face];
        const FaceLayerBlock* own = f.FindLayerBlock(layerId);
        if (!own || !own->Data) continue;
        const FaceLayerBlock* mask = f.FindLayerBlock(maskId);
        if (!mask || !mask->Data) {
            if (inverse) continue;
            // The mask hides the layer here completely.
            s.EnsureFaceLayerDataOfLayer(layerId, face, false);
            s.RemoveFaceLayerBlock(face, layerId);
            cleared.Add(face);
            continue;
        }
        s.EnsureFaceLayerDataOfLayer(layerId, face, false);
        FaceLayerBlock* l = f.FindLayerBlock(layerId);
        mask = f.FindLayerBlock(maskId);
        const int n = TexelCount(f);
        for (int k = 0; k < n; ++k) {
            const float m = inverse ? 1.0f - mask->Data[k].Opacity : mask->Data[k].Opacity;
            l->Data[k].Opacity *= m;
            l->Data[k].Displacement = l->Data[k].Displacement * m;
        }
    }
    RecompositeFaces(s, cleared);
    RecompositeLayer(s, layerId);
}

void ApplyLayerBlending(PaintScene& s, int layerId) {
    SaveLayerListXml(s, s.LayerListXml);
    BackupLayerForUndo(s, layerId);
    ApplyLayerMask(s, layerId);
    BakeLayerBlending(s, layerId, true);
    scene::PushSurfaceUndo(true);
    RecompositeLayer(s, layerId);
}

}  // namespace paint
