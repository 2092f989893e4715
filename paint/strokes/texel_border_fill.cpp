// Filling the texels of a face's texel list from their covered neighbours in
// the current layer (after a bake that did not reach every texel).

#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace paint {

using scene::GridTexel;
using scene::TileCursor;

// Replaces the colour of each listed texel with the mean of its usable neighbours among the eight
// around it. A face without texels or a grid is left alone.
void FillFaceTexelsFromNeighbours(scene::PaintScene& s, int face) {
    if (face < 0 || face >= s.Faces.NValues) return;
    const scene::FacePatch& f = s.Faces[face];
    const scene::FaceTexelList* list = f.TexelList;
    if (!list || list->Count <= 0) return;
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
    if (!grid) return;
    const int layer = s.CurrentLayerId;
    static constexpr int kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    const scene::FaceTexel* texels = list->Texels();
    for (int i = 0; i < list->Count; ++i) {
        const int x = texels[i].X, y = texels[i].Y;
        TileCursor at(layer);
        // A texel with no entry in the current layer is skipped, not given one.
        if (!grid->GetTile(at, x, y, false, false, false) || !at.Entry) continue;
        float sum[4] = {0, 0, 0, 0};
        int n = 0;
        for (const auto& o : kNeighbours) {
            TileCursor c(layer);
            if (!grid->GetTile(c, x + o[0], y + o[1], false, false, false) || !c.Entry) continue;
            const GridTexel& g = c.Texel();
            if (!g.IsCoveredOrMargin()) continue;
            // A margin texel's state holds the coordinates of another texel, and the colour is
            // read there. If that source has no entry, the neighbour drops out before n counts it.
            if (g.Kind() == scene::kTexelMargin) {
                TileCursor r(layer);
                if (!grid->GetTile(r, scene::StateSourceX(g.State), scene::StateSourceY(g.State), false, false,
                                   false) ||
                    !r.Entry)
                    continue;
                c = r;
            }
            float colour[4];
            UnpackColor(c.Sample().Colour, colour);
            for (int k = 0; k < 4; ++k) sum[k] += colour[k];
            ++n;
        }
        // Without a usable neighbour the texel keeps its colour and its tile is not marked as
        // changed; this also keeps the division below from running with n = 0.
        if (n == 0) continue;
        grid->MarkTileChanged(at.TileX, at.TileY, *at.Tile);
        // All four components are averaged alike: neighbours of 100 and 200 give 150.
        for (float& v : sum) v /= float(n);
        at.Sample().Colour = PackColor(sum);
    }
}

}  // namespace paint
