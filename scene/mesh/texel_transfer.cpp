// Carrying the paint of a texel store into a rebuilt one: by texture
// position when only the size changed (one parallel job per target tile), or
// through the fan triangles recorded before a UV change, each texel of a
// face finding the triangle of its face that holds it in the new UVs and
// reading the old grid at the same point of that triangle's old UVs.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/model/face_loop.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/surface_frames.h"

namespace scene {

using comms::cVec2;

namespace {

struct TransferTile {
    int tx, ty;
    MicroVertexTile* tile;
};

// The layer's depth at texel (x, y) of the source as the model shows it: a
// covered texel's own, a margin texel's source's (0 where the layer has no
// entry: it adds no depth there). False for texels off the model, whose
// entries hold nothing a stroke put there. covered tells which of the two
// it was.
bool ShownDepth(MicroVertexGrid& source, int layerId, int x, int y, float& out, bool& covered) {
    TileCursor cursor(layerId);
    if (!source.GetTile(cursor, x, y, false, false, false)) return false;
    const GridTexel& t = cursor.Texel();
    covered = t.IsCovered();
    if (t.Kind() == kTexelMargin) {
        if (!source.GetTile(cursor, StateSourceX(t.State), StateSourceY(t.State), false, false, false)) return false;
        if (!cursor.Texel().IsCovered()) return false;
    } else if (!covered) {
        return false;
    }
    out = cursor.Entry ? cursor.Entry->Texels[cursor.Index].Depth : 0.0f;
    return true;
}

// The uniform cubic B-spline over four values at t in 0..1 of the middle
// span: its slope is continuous, so a relief computed from it has no step.
float CubicBSpline(const float p[4], float t) {
    const float s = 1.0f - t, t2 = t * t, t3 = t2 * t;
    return (s * s * s * p[0] + (3.0f * t3 - 6.0f * t2 + 4.0f) * p[1] + (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * p[2] +
            t3 * p[3]) /
           6.0f;
}

// The layer's depth at (u, v) of the source, read from the texels on the
// model only: a cubic B-spline over the 4 x 4 texels around the point where
// all of them are covered, else (beside an island's edge, where the two
// sides of a seam must keep the same values) the bilinear blend of those of
// the nearest four that are covered or margin texels, these read at their
// sources.
// The bilinear blend of SampleUV alone leaves the relief of an enlarged
// texture with a slope that jumps at every old texel (the normal map drawn
// in steps, one per old texel), and blends the texels beside an island's
// edge with the empty ones off the model, whose depth 0 dug a groove along
// every UV seam. False when none of the four nearest texels is on the model.
bool ShownDepthAt(MicroVertexGrid& source, int layerId, float u, float v, float& out) {
    const float sx = float(source.Width) * u - 0.5f, sy = float(source.Height) * v - 0.5f;
    const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
    const float fx = sx - float(x0), fy = sy - float(y0);
    float d[4][4];
    bool have[4][4];
    bool all = true;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            bool covered = false;
            have[j][i] = ShownDepth(source, layerId, x0 - 1 + i, y0 - 1 + j, d[j][i], covered);
            all = all && have[j][i] && covered;
        }
    if (all) {
        float rows[4];
        for (int j = 0; j < 4; ++j) rows[j] = CubicBSpline(d[j], fx);
        out = CubicBSpline(rows, fy);
        return true;
    }
    const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const int at[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    float sum = 0.0f, weight = 0.0f;
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        if (!have[at[k][0]][at[k][1]]) continue;
        any = true;
        sum += w[k] * d[at[k][0]][at[k][1]];
        weight += w[k];
    }
    if (!any) return false;
    if (weight > 0.0f) {
        out = sum / weight;
    } else {  // the point lies on a missing texel's centre: the nearest one that is there
        for (int k = 0; k < 4; ++k)
            if (have[at[k][0]][at[k][1]]) {
                out = d[at[k][0]][at[k][1]];
                break;
            }
    }
    return true;
}

// One target tile: every layer that the source holds under its texels.
void ResampleTileLayers(PaintScene& scene, MicroVertexGrid& source, const MicroVertexGrid& target,
                        const TransferTile& item) {
    for (int l = 0; l < scene.Layers.NValues; ++l) {
        OneLayerInfo* layer = scene.Layers[l];
        if (!layer) continue;
        TileLayerEntry* entry = nullptr;
        for (int j = 0; j < kTileSide; ++j)
            for (int k = 0; k < kTileSide; ++k) {
                const float u = (float(kTileSide * item.tx + k) + 0.5f) / float(target.Width);
                const float v = (float(kTileSide * item.ty + j) + 0.5f) / float(target.Height);
                if (!source.HasLayerDataAt(u, v, layer->LayerID, false)) continue;
                if (!entry) entry = item.tile->FindLayerEntryLocked(scene, layer, true);
                if (!entry) continue;
                TileLayerTexel& texel = entry->Texels[j * kTileSide + k];
                source.SampleUV(u, v, layer->LayerID, &texel, false);
                float depth = 0.0f;
                if (ShownDepthAt(source, layer->LayerID, u, v, depth)) texel.Depth = depth;
            }
    }
    item.tile->MarkChanged();
}

struct KeptTriangle {
    const OldUVTriangle* record;
    cVec2 now[3];  // the corners' current UVs: first, previous, current
};

// Triangle mode, one face of the target.
void TransferFaceLayers(PaintScene& scene, MicroVertexGrid& target, int face) {
    const FacePatch& patch = scene.Faces[face];
    if (patch.RenderTarget < 0 || !patch.TexelList) return;
    MicroVertexGrid* grid = scene.GetRenderTargetGrid(patch.RenderTarget);
    if (!grid || grid != &target) return;

    DynArray<int> corners;
    ForEachFaceCorner(scene, face, [&](int, int corner) {
        corners.Add(corner);
        return true;
    });
    std::vector<KeptTriangle> kept;
    MicroVertexGrid* oldGrid = nullptr;
    for (int i = 2; i < corners.NValues; ++i) {
        const int c[3] = {corners[0], corners[i - 1], corners[i]};
        bool valid = true;
        for (int k : c) valid = valid && k >= 0 && k < scene.Corners.NValues;
        if (!valid) continue;
        const FaceCorner *a = &scene.Corners[c[0]], *b = &scene.Corners[c[1]], *d = &scene.Corners[c[2]];
        const OldUVTriangle* record = oldUVTriangles.Get(UniKey3(a->VertexIndex, b->VertexIndex, d->VertexIndex));
        if (!record) continue;
        kept.push_back({record, {cVec2(a->U, a->V), cVec2(b->U, b->V), cVec2(d->U, d->V)}});
        oldGrid = record->Grid;
    }
    if (kept.empty() || !oldGrid) return;

    const FaceTexelList* list = patch.TexelList;
    const FaceTexel* texels = list->Texels();
    TileCursor cursor;
    for (int i = 0; i < list->Count; ++i) {
        const int x = texels[i].X, y = texels[i].Y;
        const cVec2 p((float(x) + 0.5f) / float(target.Width), (float(y) + 0.5f) / float(target.Height));
        const KeptTriangle* best = nullptr;
        UVWeights bestWeights{0, 0, 0};
        for (const KeptTriangle& t : kept) {
            const UVWeights w = UVTriangleWeights(p, t.now[0], t.now[1], t.now[2]);
            if (!best || w.outside < bestWeights.outside) best = &t, bestWeights = w;
        }
        if (!best || !(bestWeights.outside < 1e30f)) continue;
        if (!target.GetTile(cursor, x, y, true, true, false)) continue;
        const float(*old)[2] = best->record->UV;
        const float qu = old[0][0] + bestWeights.s * (old[1][0] - old[0][0]) + bestWeights.t * (old[2][0] - old[0][0]);
        const float qv = old[0][1] + bestWeights.s * (old[1][1] - old[0][1]) + bestWeights.t * (old[2][1] - old[0][1]);
        MicroVertexGrid& from = *best->record->Grid;
        for (int l = 0; l < scene.Layers.NValues; ++l) {
            OneLayerInfo* layer = scene.Layers[l];
            if (!layer || !from.HasLayerDataAt(qu, qv, layer->LayerID, false)) continue;
            TileLayerEntry* entry = cursor.Tile->FindLayer(scene, layer, true);
            if (entry) from.SampleUV(qu, qv, layer->LayerID, &entry->Texels[cursor.Index], false);
        }
    }
}

}  // namespace

void MicroVertexGrid::TransferLayersTo(MicroVertexGrid& target) {
    PaintScene* scene = Scene ? Scene : target.Scene;
    if (!scene || target.Width <= 0 || target.Height <= 0) return;
    if (oldUVTriangles.NodesInUse() == 0) {
        if (Width <= 0 || Height <= 0) return;
        std::vector<TransferTile> work;
        target.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            work.push_back({tx, ty, tile});
            target.ChangedTiles.Replace(UniKey2(uint32_t(tx), uint32_t(ty)), 1);
        });
        tbb::parallel_for(tbb::blocked_range<size_t>(0, work.size()), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i != range.end(); ++i) ResampleTileLayers(*scene, *this, target, work[i]);
        });
        return;
    }
    for (int f = 0; f < scene->Faces.NValues; ++f) TransferFaceLayers(*scene, target, f);
    target.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) { target.MarkTileChanged(tx, ty, *tile); });
}

}  // namespace scene
