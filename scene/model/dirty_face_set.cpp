// Which faces changed since the last redraw, the cells around a moved face,
// and the per-face copies of the current layer taken before an edit.
#include <algorithm>
#include <cstring>

#include "ClassEngine/spinlock.h"
#include "comms/core/log.h"
#include "scene/model/cell_bounds.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/paint_scene.h"
#include "paint/layers/layers.h"

namespace scene {

std::atomic<uint8_t> FaceLayerDataLock{0};

namespace {

// Division rounding towards minus infinity.
int FloorDiv8(int v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); }

// The dirty set and the snapshot table start small and must hold anything up
// to every face: they grow with their load, though never while a face pass
// runs, whose bodies walk them without the lock.
template <class Table>
void GrowWhenLoaded(Table& table) {
    if (!PaintScene::FacePassRunning()) table.GrowIfLoaded();
}

UniKey3 CellKey(int x, int y, int z) {
    return UniKey3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z));
}

}  // namespace

void PaintScene::SetFaceDirty(int face) {
    if (face < 0 || face >= Faces.NValues || !Faces[face].MicroVertices) return;
    DirtyFaces.AddIfMissing(face, face);
    GrowWhenLoaded(DirtyFaces);
}

void PaintScene::SetAllDirty() {
    // The set does not grow by itself: a million faces in the buckets of a
    // small set would make every insert walk a long chain.
    if (int64_t(DirtyFaces.BucketCount()) * 2 < Faces.NValues) DirtyFaces.Rehash(Faces.NValues / 2 + 7);
    for (int f = 0; f < Faces.NValues; ++f) SetFaceDirty(f);
}

MicroVertexGrid* PaintScene::GetRenderTargetGrid(int i) const {
    if (i < 0 || i >= RenderTargets.NValues) return nullptr;
    const MRenderTarget* rt = RenderTargets[i];
    return rt ? rt->Grid : nullptr;
}

void PaintScene::InvalidateFaceCells(int face) {
    if (face < 0 || face >= Faces.NValues) return;
    const int* c = Faces[face].Cell;
    decltype(CellBounds)::Iterator it;
    CellBounds.BeginKey(CellKey(c[0], c[1], c[2]), it);
    while (CellBoundsRecord* r = CellBounds.NextValue(it)) r->Valid = 0;
    CellBoundsStale = true;
    const UniKey3 coarse = CellKey(FloorDiv8(c[0]), FloorDiv8(c[1]), FloorDiv8(c[2]));
    CoarseCellBounds.BeginKey(coarse, it);
    while (CellBoundsRecord* r = CoarseCellBounds.NextValue(it)) r->Valid = 0;
    decltype(CellDrawEntries)::Iterator mit;
    CellDrawEntries.BeginKey(coarse, mit);
    while (CellDrawEntry** e = CellDrawEntries.NextValue(mit)) {
        if (!*e) continue;
        (*e)->Built = 0;
        (*e)->Changed = 1;
    }
}

void PaintScene::EnsureFaceLayerData(int face) {
    SpinLock::Scoped lock(&FaceLayerDataLock);
    const UniKey2 key(static_cast<uint32_t>(face), static_cast<uint32_t>(CurrentLayerId));
    FaceLayerSnapshot** first = FaceLayerData.Get(key);
    if (first && !*first) return;  // the face had no patch when first asked
    if (!first || (*first)->written) {
        decltype(FaceLayerData)::Iterator it;
        FaceLayerData.BeginKey(key, it);
        while (FaceLayerSnapshot** v = FaceLayerData.NextValue(it))
            if (*v && !(*v)->written) return;
        auto* snapshot = new FaceLayerSnapshot();
        CaptureFaceLayerSnapshot(face, *snapshot, false);
        FaceLayerData.Add(key, snapshot);
        GrowWhenLoaded(FaceLayerData);
    }
    if (LayerListXml.c_str()[0] == '\0') paint::SaveLayerListXml(*this, LayerListXml);
}

void PaintScene::EnsureFaceLayerDataIfPainted(int face) {
    const UniKey2 key(static_cast<uint32_t>(face), static_cast<uint32_t>(CurrentLayerId));
    FaceLayerSnapshot** first = FaceLayerData.Get(key);
    if (first && !*first) return;
    if (!first || (*first)->written) {
        decltype(FaceLayerData)::Iterator it;
        FaceLayerData.BeginKey(key, it);
        while (FaceLayerSnapshot** v = FaceLayerData.NextValue(it))
            if (*v && !(*v)->written) return;
        if (face >= 0 && face < Faces.NValues && Faces[face].MicroVertices) {
            auto* snapshot = new FaceLayerSnapshot();
            CaptureFaceLayerSnapshot(face, *snapshot, true);
            FaceLayerData.Add(key, snapshot);
        } else {
            FaceLayerData.Add(key, nullptr);
        }
        GrowWhenLoaded(FaceLayerData);
    }
    if (LayerListXml.c_str()[0] == '\0') paint::SaveLayerListXml(*this, LayerListXml);
}

void PaintScene::EnsureFaceLayerDataOfLayer(int layerId, int face, bool withNeighbours) {
    if (face < 0 || face >= Faces.NValues) return;
    // The list is captured with the current layer it has, not the one lent.
    if (LayerListXml.c_str()[0] == '\0') paint::SaveLayerListXml(*this, LayerListXml);
    const int current = CurrentLayerId;
    CurrentLayerId = layerId;
    EnsureFaceLayerData(face);
    if (withNeighbours) {
        const FacePatch& f = Faces[face];
        for (int n : {f.NeighbourBelow, f.NeighbourAbove, f.NeighbourLeft, f.NeighbourRight})
            if (n >= 0 && n < Faces.NValues) EnsureFaceLayerData(n);
    }
    CurrentLayerId = current;
}

void* PaintScene::FindFaceLayerData(int face, float** scratchOut) const {
    const UniKey2 key(static_cast<uint32_t>(face), static_cast<uint32_t>(CurrentLayerId));
    decltype(FaceLayerData)::Iterator it;
    FaceLayerData.BeginKey(key, it);
    FaceLayerSnapshot** v = FaceLayerData.NextValue(it);
    if (!v || !*v) return nullptr;
    if (scratchOut) *scratchOut = static_cast<float*>((*v)->scratch);
    return (*v)->layerTexels;
}

void* PaintScene::GetCachedFaceLayerData(int face) {
    if (face < 0 || face >= Faces.NValues) return nullptr;
    // Disc averages of parallel face loops also fill the cache of the
    // neighbouring faces: they store the same pointer, one word at a time.
    std::atomic_ref<FaceLayerSnapshot*> cached(Faces[face].CachedSnapshot);
    if (FaceLayerSnapshot* c = cached.load(std::memory_order_relaxed)) return c->layerTexels;
    const UniKey2 key(static_cast<uint32_t>(face), static_cast<uint32_t>(CurrentLayerId));
    FaceLayerSnapshot** v = FaceLayerData.Get(key);
    FaceLayerSnapshot* found = v ? *v : nullptr;
    cached.store(found, std::memory_order_relaxed);
    return found ? found->layerTexels : nullptr;
}

void PaintScene::RemoveFaceLayerBlock(int face, int layerId) {
    if (face < 0 || face >= Faces.NValues) return;
    DynArray<FaceLayerBlock>& blocks = Faces[face].LayerBlocks;
    for (int i = 0; i < blocks.NValues; ++i) {
        if (blocks[i].LayerID != layerId) continue;
        if (blocks[i].Data) ::operator delete(blocks[i].Data);
        blocks.RemoveRange(i, 1);
        return;
    }
}

void PaintScene::RebuildLayerIndex() {
    // An id out of range (a hostile layer list) would size the index by
    // itself: such layers are left out of it.
    auto inRange = [](int id) { return id >= 0 && id <= kMaxLayerId; };
    int m = 0;
    for (int i = 0; i < Layers.NValues; ++i) {
        if (!Layers[i]) continue;
        const int id = Layers[i]->LayerID;
        if (inRange(id)) m = std::max(m, id);
        else comms::LogMessage("Layer %d: id %d outside 0..%d, not indexed\n", i, id, kMaxLayerId);
    }
    // Sized once and filled in one pass: the ids of a damaged file reach
    // kMaxLayerId, and the index is made again for every layer a load adds.
    LayerIndex.Free();
    LayerIndex.ReserveExact(m + 1);
    std::memset(LayerIndex.Values, 0xFF, size_t(m + 1) * sizeof(int));  // every entry -1
    LayerIndex.NValues = m + 1;
    for (int i = 0; i < Layers.NValues; ++i)
        if (Layers[i] && inRange(Layers[i]->LayerID)) LayerIndex[Layers[i]->LayerID] = i + 1;
}

void PaintScene::UpdateFreezeState(int face) {
    PaintScene& s = CurrentPaintScene ? *CurrentPaintScene : *this;
    if (face < 0 || face >= s.Faces.NValues) return;
    FacePatch& f = s.Faces[face];
    if (!f.MicroVertices) return;
    const int n = std::max(0, int(f.Width)) * std::max(0, int(f.Height));
    int freeCount = 0, frozen = 0;
    for (int i = 0; i < n; ++i) {
        const float w = f.MicroVertices[i].Freeze;
        if (w < 0.001f) ++freeCount;
        else if (w > 0.999f) ++frozen;
    }
    f.FreezeState = freeCount == n ? 0 : (frozen == n ? 2 : 1);
}

void PaintScene::NotifyVertexMoved(int) {}

}  // namespace scene
