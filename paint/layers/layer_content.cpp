// Commands that rewrite one layer's paint in place: clearing, inverting and
// converting its channels, filling it with the paint colour, and turning its
// opacity into freeze weights. Each acts on the faces' blocks and on every
// texel store, and is one undo step.
#include <algorithm>
#include <cmath>

#include "paint/tools/basic_tool.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"
#include "voxel/layers/volume_layers.h"

namespace paint {

using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::MicroVertexGrid;
using scene::MicroVertexTile;
using scene::PaintScene;

namespace {

// Gives 0 for a face without micro-vertices or with an empty size, so loops bounded by it do not
// run there.
int TexelCount(const FacePatch& f) { return f.MicroVertices && f.Width > 0 && f.Height > 0 ? f.Width * f.Height : 0; }

template <class F>
void ForEachGrid(PaintScene& s, F&& f) {
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) f(*grid);
}

// Bits of specular above the lowest eight fall out in the shift: 0x20112233 with specular 0x80
// gives 0x80112233.
uint32_t WithSpecular(uint32_t colour, uint32_t specular) { return (colour & 0x00FFFFFFu) | (specular << 24); }

// The shared frame of the six channel commands: the layer is recorded for
// undo, rule(t) runs on every record of its blocks, the grids get their
// counterpart, and the step is written.
template <class Rule, class GridOp>
void ChannelCommand(PaintScene& s, int layerId, bool everyBlock, Rule rule, GridOp gridOp) {
    FreeFaceBufferCache();
    // Has to precede the loop: the rule overwrites records in place, and their old values could
    // not be recorded afterwards.
    BackupLayerForUndo(s, layerId);
    for (FacePatch& f : s.Faces) {
        const int n = TexelCount(f);
        for (FaceLayerBlock& b : f.LayerBlocks) {
            if (b.LayerID != layerId || !b.Data) continue;
            for (int k = 0; k < n; ++k) rule(b.Data[k]);
            // The clearing commands pass false and stop at the layer's first block that has data;
            // the inversions and the conversion pass true and go through all of them.
            if (!everyBlock) break;
        }
    }
    ForEachGrid(s, [&](MicroVertexGrid& grid) { (grid.*gridOp)(layerId); });
    // Follows both the blocks and the grids, so that the composite is made from the new values of
    // each.
    RecompositeLayer(s, layerId);
    scene::PushSurfaceUndo(true);
}

}  // namespace

void ClearLayerDepth(PaintScene& s, int layerId) {
    ChannelCommand(s, layerId, false, [](LayerMicroVertex& t) { t.Displacement = comms::cVec3(0, 0, 0); },
                   &MicroVertexGrid::ClearLayerDepth);
}

void ClearLayerColor(PaintScene& s, int layerId) {
    // Only the opacity goes to zero; the colour bytes and the specular byte stay in the record.
    ChannelCommand(s, layerId, false, [](LayerMicroVertex& t) { t.Opacity = 0.0f; }, &MicroVertexGrid::ClearLayerColour);
}

void ClearLayerSpecular(PaintScene& s, int layerId) {
    ChannelCommand(s, layerId, false, [](LayerMicroVertex& t) { t.Color &= 0x00FFFFFFu; },
                   &MicroVertexGrid::ClearLayerSpecular);
}

void InvertLayerColor(PaintScene& s, int layerId) {
    // The exclusive or turns each colour byte b into 255 - b (0x20 becomes 0xDF) and leaves
    // specular alone. A second run restores the colour exactly.
    ChannelCommand(s, layerId, true, [](LayerMicroVertex& t) { t.Color ^= 0x00FFFFFFu; },
                   &MicroVertexGrid::InvertLayerColour);
}

void InvertLayerSpecular(PaintScene& s, int layerId) {
    ChannelCommand(s, layerId, true, [](LayerMicroVertex& t) { t.Color ^= 0xFF000000u; },
                   &MicroVertexGrid::InvertLayerSpecular);
}

void ColorToSpecular(PaintScene& s, int layerId) {
    ChannelCommand(
        s, layerId, true,
        [](LayerMicroVertex& t) {
            float c[4];
            UnpackColor(t.Color, c);
            // Specular becomes the mean of the colour channels scaled by opacity: 30, 60 and 90 at
            // opacity 0.5 give 60 * 0.5 = 30. The colour itself is kept.
            c[3] = (c[0] + c[1] + c[2]) / 3.0f * t.Opacity;
            t.Color = PackColor(c);
        },
        &MicroVertexGrid::SpecularFromColour);
}

void FillLayer(PaintScene& s, int layerId, bool keepCoverage) {
    FreeFaceBufferCache();
    const float* colour = ui::opt::GeneralPen.Color;  // blue, green, red
    const float fill[4] = {colour[0] * 255.0f, colour[1] * 255.0f, colour[2] * 255.0f,
                           ui::opt::GeneralPen.SpecularDegree * 255.0f};
    const bool colourOn = ui::opt::EnableChannels[1];
    const bool specularOn = ui::opt::EnableChannels[3];
    uint32_t packed = PackColor(fill);
    if (!specularOn) packed &= 0x00FFFFFFu;
    // Captured with the current layer as it is; the faces are recorded
    // while the filled layer is lent as the current one.
    if (s.LayerListXml.c_str()[0] == '\0') SaveLayerListXml(s, s.LayerListXml);
    for (int face = 0; face < s.Faces.NValues; ++face) {
        FacePatch& f = s.Faces[face];
        // Skipped before anything is recorded, so such faces add nothing to the undo step.
        if (!f.Visible || f.FreezeState == 2 || !f.MicroVertices) continue;
        // The face is recorded as it is, a face without paint of the layer as
        // having none: undo then removes the block the fill makes.
        const int current = s.CurrentLayerId;
        s.CurrentLayerId = layerId;
        s.EnsureFaceLayerDataIfPainted(face);
        s.CurrentLayerId = current;
        // With keepCoverage no block is made: a face that has none of this layer yields null and
        // is passed over.
        FaceLayerBlock* block = GetFaceLayerData(s, face, layerId, !keepCoverage);
        if (!block || !block->Data) continue;
        const int n = TexelCount(f);
        bool written = false;
        for (int k = 0; k < n; ++k) {
            LayerMicroVertex& t = block->Data[k];
            uint32_t next = packed;
            if (f.FreezeState == 0) {
                t.Opacity = 1.0f;
            } else {
                // g is the share of the fill that the freeze weight lets through. A fully frozen
                // texel is left untouched, which also keeps the divisor below above zero.
                const float g = 1.0f - f.MicroVertices[k].Freeze;
                if (g <= 0.0f) continue;
                float old[4], mixed[4];
                UnpackColor(t.Color, old);
                const float keep = (1.0f - g) * t.Opacity;
                // Average of fill and old paint, weighted by g and by the old opacity that
                // freezing protects. With freeze 0.25, opacity 0.5, fill 200 and old 100: g is
                // 0.75, keep is 0.125, and the result is 162.5 / 0.875, about 185.7. The opacity
                // then becomes 0.75.
                for (int c = 0; c < 4; ++c) mixed[c] = (fill[c] * g + old[c] * keep) / (keep + g);
                next = PackColor(mixed);
                t.Opacity = std::max(g, t.Opacity);
            }
            // The channel switches choose which bytes are replaced: specular alone, the whole
            // word, or the colour bytes with the old specular kept.
            if (specularOn && !colourOn) t.Color = WithSpecular(t.Color, next >> 24);
            else if (specularOn) t.Color = next;
            else t.Color = (next & 0x00FFFFFFu) | (t.Color & 0xFF000000u);
            written = true;
        }
        if (written) {
            CompositeFaceLayers(s, face);
            s.SetFaceDirty(face);
            s.InvalidateFaceCells(face);
        }
    }
    bool grids = false;
    ForEachGrid(s, [&](MicroVertexGrid& grid) {
        grid.FillLayer(layerId, keepCoverage);
        grids = true;
    });
    // The faces were composited one by one in their loop, so this pass is needed only when a grid
    // was filled.
    if (grids) RecompositeLayer(s, layerId);
    scene::PushSurfaceUndo(true);
}

void FreezeByLayerOpacity(PaintScene& s, int layerId, bool inverse) {
    voxel::FreezeVolumesByLayerOpacity(layerId, inverse);
    // Called for its side effect: a layer record is made when the id has none.
    s.GetLayerById(layerId);
    // Pushed before the loops below write any weight to tiles or faces.
    scene::PushFreezeUndo();
    ForEachGrid(s, [&](MicroVertexGrid& grid) {
        grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            const scene::TileLayerEntry* e = tile->EntryOf(layerId);
            bool changed = false;
            for (int k = 0; k < scene::kTileTexels; ++k) {
                uint16_t& freeze = tile->Texels[k].Freeze;
                if (freeze == 65535) continue;
                uint32_t w = 65535;
                if (e) {
                    // Widens a byte to 16 bits, 255 becoming 65535 and 128 becoming 32896. The
                    // product stays below 2^24, so it cannot overflow.
                    w = (e->Texels[k].Colour >> 24) * 65535u / 255u;
                    if (inverse) w = 65535u - w;
                } else if (!inverse) {
                    // Without an entry the tile has no paint of this layer: its weights stay as
                    // they are, while the inverse freezes them fully.
                    continue;
                }
                if (freeze != w) freeze = uint16_t(w), changed = true;
            }
            if (!changed) return;
            // Read before the tile is marked, so that its earlier state decides: a tile that was
            // already at 1 is not lowered to 2 below.
            const bool recomposite = tile->Changed == 1;
            grid.MarkTileChanged(tx, ty, *tile);
            if (!recomposite) tile->Changed = 2;  // the freeze weights only
        });
    });
    for (int face = 0; face < s.Faces.NValues; ++face) {
        FacePatch& f = s.Faces[face];
        const int n = TexelCount(f);
        if (!n) continue;
        const FaceLayerBlock* block = f.FindLayerBlock(layerId);
        bool changed = false;
        for (int k = 0; k < n; ++k) {
            // A missing block counts as opacity 0, which the inverse turns into full freeze.
            float w = block && block->Data ? block->Data[k].Opacity : 0.0f;
            if (inverse) w = 1.0f - w;
            if (f.MicroVertices[k].Freeze != w) f.MicroVertices[k].Freeze = w, changed = true;
        }
        if (!changed) continue;
        s.SetFaceDirty(face);
        // The face's class follows its weights, so that painting honours them.
        s.UpdateFreezeState(face);
    }
    // Comes last, when the tiles, the face weights and the face classes all agree.
    GetActiveTool()->OnFreezeChanged();
}

}  // namespace paint
