// Operations of the texel store on one layer's samples in every tile: the
// grid side of the layer content commands.
#include <cmath>

#include "paint/strokes/packed_colour.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"

namespace scene {

namespace {

// Calls f(sample) for every sample of the layer's entry in every tile that
// holds one (created in every tile with create), after backing the entry up;
// then drops the entry when dropEmpty and it became empty, and marks the
// tile changed. Every operation backs up and marks what it changes (the
// colour inversion and the specular-from-colour too), so that the command's
// undo step restores each tile and the next update shows the new values.
template <class F>
void ForEachLayerSample(MicroVertexGrid& grid, int layerId, bool create, bool dropEmpty, F&& f) {
    // A grid without a scene has no layers to look up, so the operation does nothing.
    if (!grid.Scene) return;
    OneLayerInfo* layer = grid.Scene->GetLayerById(layerId);
    grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        TileLayerEntry* e = tile->FindLayer(*grid.Scene, layer, create);
        if (!e) return;
        // The backup has to come before the first write, because it must hold the values the undo
        // step brings back.
        tile->BackupLayer(layerId, true);
        grid.SnapshotTaken = true;
        for (TileLayerTexel& t : e->Texels) f(t);
        // Dropping comes after the loop because it can remove the entry that e points to; e is not
        // used past this point.
        if (dropEmpty) tile->DropLayerIfEmpty(layerId);
        grid.MarkTileChanged(tx, ty, *tile);
    });
}

// Clamps to 0..255 and then cuts the fraction off instead of rounding, so 254.9 gives 254.
uint8_t TruncByte(float v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(v); }

}  // namespace

void MicroVertexGrid::ClearLayerDepth(int layerId) {
    // Tiles without an entry have no depth to clear, so none is created; an entry left with
    // nothing in it is dropped.
    ForEachLayerSample(*this, layerId, false, true, [](TileLayerTexel& t) { t.Depth = 0.0f; });
}

void MicroVertexGrid::ClearLayerColour(int layerId) {
    // Only the alpha in the top byte is cleared. The three colour bytes stay as they were under
    // zero alpha.
    ForEachLayerSample(*this, layerId, false, true, [](TileLayerTexel& t) { t.Colour &= 0x00FFFFFFu; });
}

void MicroVertexGrid::ClearLayerSpecular(int layerId) {
    ForEachLayerSample(*this, layerId, false, true, [](TileLayerTexel& t) { t.Specular = 0; });
}

void MicroVertexGrid::InvertLayerSpecular(int layerId) {
    // Entries are created in every tile, because a place with no entry reads as specular 0 in the
    // samplers and has to take part in the inversion too. 255 becomes 0, so an entry may end up
    // empty and be dropped.
    ForEachLayerSample(*this, layerId, true, true, [](TileLayerTexel& t) { t.Specular = uint8_t(255 - t.Specular); });
}

void MicroVertexGrid::InvertLayerColour(int layerId) {
    // The exclusive or flips the three colour bytes and leaves alpha alone, so running it twice
    // restores the colour. No entry is created: a tile without one has no colour to invert.
    ForEachLayerSample(*this, layerId, false, false, [](TileLayerTexel& t) { t.Colour ^= 0x00FFFFFFu; });
}

// The new specular is the plain mean of the three colour bytes scaled by alpha. Bytes 30, 60 and
// 90 with alpha 128 give mean 60 and 128 * 60 / 255 = 30. The old specular is overwritten.
void MicroVertexGrid::SpecularFromColour(int layerId) {
    ForEachLayerSample(*this, layerId, false, false, [](TileLayerTexel& t) {
        const uint32_t c = t.Colour;
        const uint32_t mean = ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3;
        t.Specular = uint8_t((c >> 24) * mean / 255);
    });
}

// Fills the layer with the pen's colour, and with its specular when that channel is enabled, in
// proportion to how unfrozen each texel is. With paintedOnly no entries are created and fully
// unfrozen texels keep their alpha; otherwise entries are made where needed and such texels become
// opaque.
void MicroVertexGrid::FillLayer(int layerId, bool paintedOnly) {
    if (!Scene) return;
    const float* colour = ui::opt::GeneralPen.Color;  // blue, green, red
    const float fill[4] = {colour[0] * 255.0f, colour[1] * 255.0f, colour[2] * 255.0f, 0.0f};
    const uint32_t packed = paint::PackColor(fill);
    const bool specularOn = ui::opt::EnableChannels[3];
    const int specValue = TruncByte(ui::opt::GeneralPen.SpecularDegree * 255.0f);
    OneLayerInfo* layer = Scene->GetLayerById(layerId);
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        bool open = false;
        // A tile counts as open when at least one texel has a freeze below 65500. Otherwise it is
        // skipped before an entry is created or backed up.
        for (const GridTexel& t : tile->Texels) open |= t.Freeze < 65500;
        if (!open) return;
        TileLayerEntry* e = tile->FindLayer(*Scene, layer, !paintedOnly);
        if (!e) return;
        tile->BackupLayer(layerId, true);
        SnapshotTaken = true;
        for (int i = 0; i < kTileTexels; ++i) {
            TileLayerTexel& s = e->Texels[i];
            // Weight of the fill: 1 for an unfrozen texel, 0 for a fully frozen one.
            const float w = float(65535 - tile->Texels[i].Freeze) / 65535.0f;
            const uint32_t alpha = s.Colour >> 24;
            // Only a freeze of exactly 0 gives 1, and then the old colour has no share, so the
            // bytes are set directly without blending.
            if (w == 1.0f) {
                const int t = paintedOnly ? int(alpha) : 255;
                if (specularOn) s.Specular = uint8_t(specValue * t / 255);
                s.Colour = (packed & 0x00FFFFFFu) | ((paintedOnly ? alpha : 255u) << 24);
                continue;
            }
            float c[4];
            paint::UnpackColor(s.Colour, c);
            const float a = c[3];
            // Weight of the old colour: its frozen share times its alpha. A transparent texel gets
            // v = 0 and so takes the fill's colour unmixed, while an opaque one at w = 0.5 mixes
            // 200 and 100 to 150.
            const float v = (1.0f - w) * a / 255.0f;
            // Both weights are zero for a fully frozen, fully transparent texel. It is left alone,
            // which also avoids a division by zero.
            if (w + v > 0.0f) {
                const float e4 = paintedOnly ? a : w * 255.0f;
                const float out[4] = {(fill[0] * w + c[0] * v) / (w + v), (fill[1] * w + c[1] * v) / (w + v),
                                      (fill[2] * w + c[2] * v) / (w + v), (e4 * w + a * v) / (w + v)};
                s.Colour = paint::PackColor(out);
                if (specularOn) {
                    const float d = paintedOnly ? float(specValue) * a * v / 255.0f : float(specValue);
                    s.Specular = TruncByte((float(s.Specular) * v + w * d) / (w + v));
                }
            }
        }
        MarkTileChanged(tx, ty, *tile);
    });
}

// Scales the chosen channels by each texel's freeze, so what is unfrozen vanishes and what is
// fully frozen stays. Channels whose flag is false are untouched.
void MicroVertexGrid::KeepFrozenPart(int layerId, bool depth, bool colour, bool specular) {
    if (!Scene) return;
    OneLayerInfo* layer = Scene->GetLayerById(layerId);
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        TileLayerEntry* e = tile->FindLayer(*Scene, layer, false);
        if (!e) return;
        SnapshotTaken = true;
        tile->BackupLayer(layerId, true);
        for (int i = 0; i < kTileTexels; ++i) {
            TileLayerTexel& t = e->Texels[i];
            const float f = float(tile->Texels[i].Freeze) / 65535.0f;
            if (f != 0.0f) {
                if (depth) t.Depth *= f;
                if (specular) t.Specular = uint8_t(float(t.Specular) * f);
                // Only alpha fades; the colour bytes are kept. Alpha 200 at freeze 32768 becomes
                // 100.
                if (colour) t.Colour = (t.Colour & 0x00FFFFFFu) | (uint32_t(float(t.Colour >> 24) * f) << 24);
            } else {
                if (depth) t.Depth = 0.0f;
                if (specular) t.Specular = 0;
                if (colour) t.Colour &= 0x00FFFFFFu;
            }
        }
        // Must follow the loop, since it can remove the entry that e refers to.
        tile->DropLayerIfEmpty(layerId);
        MarkTileChanged(tx, ty, *tile);
    });
}

// Moves each freeze value towards the mean of its four direct neighbours by amount. It works in
// place, so within a tile a texel meets left and upper neighbours that are already blurred.
void MicroVertexGrid::BlurFreeze(float amount) {
    if (Width <= 0 || Height <= 0) return;
    // Every tile marked changed with its freeze (and stroke) snapshot.
    ForEachTile([&](int tx, int ty, MicroVertexTile*) {
        TileCursor c;
        GetTile(c, tx * kTileSide, ty * kTileSide, false, true, true);
    });
    static const int kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        for (int i = 0; i < kTileTexels; ++i) {
            // Texels are stored row by row, 16 to a row: i = 35 is column 3, row 2 of the tile.
            const int x = tx * kTileSide + (i & 15), y = ty * kTileSide + (i >> 4);
            int sum = 0, count = 0;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                // Positions past the right or bottom edge wrap round, but negative ones are
                // skipped, so texels in column 0 or row 0 never reach four neighbours and keep
                // their freeze.
                if (nx < 0 || ny < 0) continue;
                const int wx = nx % Width, wy = ny % Height;
                const MicroVertexTile* n = TileAt(wx >> 4, wy >> 4);
                if (!n || !n->FreezeSnapshot) continue;
                sum += n->Texels[(wy & 15) * kTileSide + (wx & 15)].Freeze;
                ++count;
            }
            if (count != 4) continue;
            // With a neighbour mean of 40000, an own value of 20000 and amount 0.25 the result is
            // 25000. The clamp below keeps an amount outside 0..1 from overflowing the 16 bits.
            const float v = float(sum / 4) * amount + float(tile->Texels[i].Freeze) * (1.0f - amount);
            tile->Texels[i].Freeze = uint16_t(v <= 0.0f ? 0.0f : (v >= 65535.0f ? 65535.0f : v));
        }
    });
}

// Copies one layer's entries to another layer in every render target's grid. Tiles where the
// source has no entry are passed over, so what the destination holds there remains. With
// clearValues the destination gets entries with zeroed samples.
void CopyLayerEntries(PaintScene& scene, int fromLayerId, int toLayerId, bool clearValues) {
    if (fromLayerId == -1 || toLayerId == -1) return;
    OneLayerInfo* to = scene.GetLayerById(toLayerId);
    for (int r = 0; r < scene.RenderTargets.Count(); ++r) {
        MicroVertexGrid* grid = scene.GetRenderTargetGrid(r);
        if (!grid) continue;
        grid->ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            const TileLayerEntry* src = tile->EntryOf(fromLayerId);
            if (!src) return;
            TileLayerEntry* dst = tile->FindLayer(scene, to, true);
            // Equal ids find the same entry, which must not be cleared by copying it onto itself.
            if (!dst || dst == src) return;
            *dst = *src;
            if (clearValues)
                for (TileLayerTexel& t : dst->Texels) {
                    t.Depth = 0.0f;
                    t.Colour = 0;
                    t.Specular = 0;
                }
            // The whole-entry copy also brought the source's id and layer pointer, so both are set
            // back to the destination's.
            dst->LayerID = toLayerId;
            dst->Layer = to;
            grid->MarkTileChanged(tx, ty, *tile);
        });
    }
}

}  // namespace scene
