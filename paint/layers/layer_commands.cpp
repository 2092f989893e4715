// The commands of the layer stack: recording a layer for undo, showing and
// hiding, duplicating, moving and deleting layers. Each keeps the layer list
// and its index, the faces' blocks, the texel stores' entries and the
// volumes' colour layers in step.
#include <cstring>
#include <new>
#include <utility>

#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/panels/layers_panel.h"
#include "scene/file/paint_undo.h"
#include "voxel/layers/volume_layers.h"

namespace paint {

using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::MicroVertexGrid;
using scene::MicroVertexTile;
using scene::OneLayerInfo;
using scene::PaintScene;
using scene::TileLayerEntry;

namespace {

size_t TexelCount(const FacePatch& f) {
    return f.Width > 0 && f.Height > 0 ? size_t(f.Width) * size_t(f.Height) : 0;
}

template <class F>
void ForEachGrid(PaintScene& s, F&& f) {
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) f(*grid);
}

// The first index k > 0 whose id is `id` and whose neighbour at k + step has
// id `other` (step -1 below, +1 above); -1 when there is none.
template <class List, class IdOf>
int NeighbourPair(const List& list, int count, int id, int other, int step, IdOf idOf) {
    for (int k = 0; k < count; ++k) {
        if (idOf(list[k]) != id) continue;
        const int j = k + step;
        if (k == 0 && step < 0) return -1;
        return j >= 0 && j < count && idOf(list[j]) == other ? k : -1;
    }
    return -1;
}

// Exchanges the layer with the one at position i + step in the list, the
// index, every tile and every face, then records the step.
void ExchangeWithNeighbour(PaintScene& s, int layerId, int step) {
    FreeFaceBufferCache();
    SaveLayerListXml(s, s.LayerListXml);
    const int i = LayerPosition(s, layerId);
    const int j = i + step;
    // An unknown id or the end of the list: nothing changes, no step.
    if (i < 0 || j < 0 || j >= s.Layers.NValues) return;
    const int other = s.Layers[j]->LayerID;
    std::swap(s.Layers.Values[i], s.Layers.Values[j]);
    if (layerId < s.LayerIndex.NValues && other < s.LayerIndex.NValues)
        std::swap(s.LayerIndex[layerId], s.LayerIndex[other]);
    ForEachGrid(s, [&](MicroVertexGrid& grid) {
        grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            const int k = NeighbourPair(tile->Entries, tile->Entries.NValues, layerId, other, step,
                                        [](const TileLayerEntry* e) { return e->LayerID; });
            if (k < 0) return;
            std::swap(tile->Entries[k], tile->Entries[k + step]);
            grid.MarkTileChanged(tx, ty, *tile);
        });
    });
    for (FacePatch& f : s.Faces) {
        DynArray<FaceLayerBlock>& blocks = f.LayerBlocks;
        const int k = NeighbourPair(blocks, blocks.NValues, layerId, other, step,
                                    [](const FaceLayerBlock& b) { return b.LayerID; });
        if (k >= 0) std::swap(blocks[k], blocks[k + step]);
    }
    RecompositeLayer(s, layerId);
    WriteLayersUndo(s, layerId);
}

}  // namespace

void BackupLayerForUndo(PaintScene& s, int layerId) {
    SaveLayerListXml(s, s.LayerListXml);
    const int current = s.CurrentLayerId;
    s.CurrentLayerId = layerId;
    // Faces without paint of the layer are left out: none of the commands
    // that record a layer this way creates paint there, so undo has nothing
    // to take back on them.
    for (int f = 0; f < s.Faces.NValues; ++f)
        if (s.Faces[f].FindLayerBlock(layerId)) s.EnsureFaceLayerDataIfPainted(f);
    ForEachGrid(s, [&](MicroVertexGrid& grid) {
        grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            if (!tile->BackupLayer(layerId, false)) return;
            grid.MarkTileChanged(tx, ty, *tile);
            grid.SnapshotTaken = true;
        });
    });
    s.CurrentLayerId = current;
}

void SetLayerVisible(PaintScene& s, int layerId, bool visible) {
    FreeFaceBufferCache();
    s.GetLayerById(layerId)->Visible = visible;
    RecompositeLayer(s, layerId);
}

int DuplicateLayer(PaintScene& s, int srcId) {
    SaveLayerListXml(s, s.LayerListXml);
    FreeFaceBufferCache();
    const int newId = AddLayer(s, false, -1, -1);
    OneLayerInfo* source = s.GetLayerById(srcId);
    OneLayerInfo* copy = s.GetLayerById(newId);
    // The copy walks down from the top until it lies directly above the source.
    for (int at = LayerPosition(s, newId); at > 0 && s.Layers[at - 1] != source; --at)
        std::swap(s.Layers.Values[at], s.Layers.Values[at - 1]);
    s.RebuildLayerIndex();
    source->CopyTo(copy, false);
    copy->LayerID = newId;
    copy->Name.string.Assign(source->Name.string.TextOr(""));
    copy->Name.string.Append(" copy");
    // The copy's paint goes into a surface step (with no paint of the copy
    // before it): a step of the list alone would give the copy back empty on
    // redo, its paint having gone with the undo.
    const int current = s.CurrentLayerId;
    s.CurrentLayerId = newId;
    for (int face = 0; face < s.Faces.NValues; ++face)
        if (s.Faces[face].FindLayerBlock(srcId)) s.EnsureFaceLayerDataIfPainted(face);
    s.CurrentLayerId = current;
    ForEachGrid(s, [&](MicroVertexGrid& grid) {
        grid.ForEachTile([&](int, int, MicroVertexTile* tile) {
            if (tile->EntryOf(srcId)) tile->BackupLayer(newId, true);
        });
        grid.SnapshotTaken = true;
    });
    for (FacePatch& f : s.Faces) {
        const size_t n = TexelCount(f);
        for (int k = 0; k < f.LayerBlocks.NValues; ++k) {
            if (f.LayerBlocks[k].LayerID != srcId) continue;
            LayerMicroVertex* data = nullptr;
            if (n && f.LayerBlocks[k].Data) {
                data = static_cast<LayerMicroVertex*>(::operator new(n * sizeof(LayerMicroVertex)));
                std::memcpy(data, f.LayerBlocks[k].Data, n * sizeof(LayerMicroVertex));
            }
            f.LayerBlocks.Insert(k + 1, FaceLayerBlock{data, newId, copy});
            break;
        }
    }
    scene::CopyLayerEntries(s, srcId, newId, false);
    voxel::DuplicateLayerOnVolumes(srcId, newId);
    RecompositeLayer(s, newId);
    scene::PushSurfaceUndo(true);
    return newId;
}

void MoveLayerDown(PaintScene& s, int layerId) { ExchangeWithNeighbour(s, layerId, -1); }

void MoveLayerUp(PaintScene& s, int layerId) { ExchangeWithNeighbour(s, layerId, +1); }

void MoveLayerTo(PaintScene& s, int layerId, int targetId, bool above) {
    FreeFaceBufferCache();
    SaveLayerListXml(s, s.LayerListXml);
    const int from = LayerPosition(s, layerId);
    if (from < 0) return;
    OneLayerInfo* layer = s.Layers[from];
    s.Layers.RemoveRange(from, 1);  // taken out, not destroyed
    int to = 0;
    if (targetId != -1) {
        const int j = LayerPosition(s, targetId);
        // An unknown target puts the layer back where it was.
        to = j < 0 ? from : (above ? j + 1 : j);
    }
    s.Layers.Insert(to, layer);
    layer->SetParentRecursive(&s.Layers);
    s.RebuildLayerIndex();
    ReconcileFaceBlocks(s);
    ForEachGrid(s, [](MicroVertexGrid& grid) { grid.SyncLayerEntries(); });
    RecompositeLayer(s, layerId);
    WriteLayersUndo(s, layerId);
}

void DeleteLayer(PaintScene& s, int layerId, bool withUndo) {
    FreeFaceBufferCache();
    if (withUndo) {
        BackupLayerForUndo(s, layerId);
        SetLayerVisible(s, layerId, false);
    }
    DynArray<int> touched;
    for (int face = 0; face < s.Faces.NValues; ++face) {
        DynArray<FaceLayerBlock>& blocks = s.Faces[face].LayerBlocks;
        bool held = false;
        for (int k = blocks.NValues - 1; k >= 0; --k) {
            if (blocks[k].LayerID != layerId) continue;
            if (blocks[k].Data) ::operator delete(blocks[k].Data);
            blocks.RemoveRange(k, 1);
            held = true;
        }
        if (held) touched.Add(face);
    }
    const int at = LayerPosition(s, layerId);
    if (at >= 0) {
        s.Layers.RemoveMember(at);
        // The layer panels' rows point into the record just freed; they are
        // dropped now and built again next frame, before anything draws them.
        ui::ForgetLayerRecords();
    }
    ForEachGrid(s, [&](MicroVertexGrid& grid) {
        grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            bool removed = false;
            for (int k = tile->Entries.NValues - 1; k >= 0; --k) {
                TileLayerEntry* e = tile->Entries[k];
                if (e->LayerID != layerId) continue;
                if (tile->Current == e) tile->Current = nullptr;
                scene::FreeLayerEntry(e);
                tile->Entries.RemoveRange(k, 1);
                removed = true;
            }
            if (removed) grid.MarkTileChanged(tx, ty, *tile);
        });
    });
    s.RebuildLayerIndex();
    voxel::DeleteLayerOnVolumes(layerId, withUndo);
    // The faces that held the layer show the layers left.
    RecompositeFaces(s, touched);
    // Redoable as the tiles' part of the step is: a face part that redo
    // could not take would leave the faces without the deletion the tiles
    // got back.
    if (withUndo) scene::PushSurfaceUndo(true);
}

}  // namespace paint
