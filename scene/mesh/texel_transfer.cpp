// Carrying the paint of a texel store into a rebuilt one: by texture
// position when only the size changed (one parallel job per target tile), or
// through the fan triangles recorded before a UV change, each texel of a
// face finding the triangle of its face that holds it in the new UVs and
// reading the old grid at the same point of that triangle's old UVs.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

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
                source.SampleUV(u, v, layer->LayerID, &entry->Texels[j * kTileSide + k], false);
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
