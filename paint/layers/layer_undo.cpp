// The layer list's text form on the undo side: the "LR01" step written from
// the pending layer-list text, and the restore of the list from such a text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/xmlnode.h"
#include "paint/layers/layers.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "ui/commands/commands.h"

namespace paint {

using scene::PaintScene;

// Writes the pending layer-list text as an undo chunk and turns such a text back into the live
// list. A restore reloads the list, rebuilds the index, then prunes, relinks and orders the face
// blocks before the texel stores are synced, since each stage reads what the one before it left.
// Paint that loses its layer during an undo or redo waits in two function-local maps, where other
// steps look it up until FreeDetachedLayerData empties them. When the caller wants the changes,
// snapshots of the layers from before and after the reload are compared.
void WriteLayersUndo(PaintScene& s, int layerId) {
    MemoryBinStream step;
    step.WriteDWORD(int(MakeFourCC("LR01")));
    step.WriteDWORD(layerId);
    const char* text = s.LayerListXml.c_str();
    // The length counts the closing zero, so an empty text is still written as length 1 and one
    // byte.
    const int n = int(std::strlen(text)) + 1;
    step.WriteDWORD(n);
    step.Write(text, n);
    scene::PushUndoChunk(step);
    // Emptied last, because text points into this string until the bytes are written.
    s.LayerListXml.Set("");
}

namespace {

// Kept in maps by face and layer, and by store, tile and layer: an undo of
// a large layer looks up every tile of it.
struct TileKey {
    const scene::MicroVertexGrid* grid;
    int tx, ty, layerId;
    bool operator==(const TileKey& o) const {
        return grid == o.grid && tx == o.tx && ty == o.ty && layerId == o.layerId;
    }
};
struct TileKeyHash {
    size_t operator()(const TileKey& k) const {
        // Layer id, ty and tx start at bits 0, 20 and 40: tx 1, ty 2, layer 3 gives 1<<40 | 2<<20
        // | 3. Larger values may overlap, which costs only a collision, since operator== compares
        // the full fields. The grid counts by address alone and is not dereferenced.
        const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.grid)) * 0x9E3779B97F4A7C15ull ^
                           (uint64_t(uint32_t(k.tx)) << 40 | uint64_t(uint32_t(k.ty)) << 20 | uint32_t(k.layerId));
        // Folds the high bits down, so that tx, which starts at bit 40, also reaches bit 11 and
        // up, where it can affect the bucket choice.
        return size_t(h ^ (h >> 29));
    }
};
// Owns the blocks it holds: a pointer in here is released by FreeDetachedLayerData and nowhere
// else.
std::unordered_map<uint64_t, scene::LayerMicroVertex*>& DetachedBlocks() {
    static std::unordered_map<uint64_t, scene::LayerMicroVertex*> blocks;
    return blocks;
}
std::unordered_map<TileKey, scene::TileLayerEntry*, TileKeyHash>& DetachedEntries() {
    static std::unordered_map<TileKey, scene::TileLayerEntry*, TileKeyHash> entries;
    return entries;
}
// Face in the high half, layer in the low: face 2, layer 5 gives 0x0000000200000005. The casts
// through uint32_t keep a negative layer id from spreading its sign bits over the face half.
uint64_t BlockKey(int face, int layerId) { return uint64_t(uint32_t(face)) << 32 | uint32_t(layerId); }
bool ApplyingUndo() { return scene::UndoStore().undoing || scene::UndoStore().redoing; }

}  // namespace

// Takes ownership of data in every case, so the caller must not use the pointer afterwards. The
// memory is released as raw storage without a destructor. When the key is already held, emplace
// leaves the map unchanged and the newcomer is freed.
void DetachFaceBlock(int face, int layerId, scene::LayerMicroVertex* data) {
    if (!data) return;
    if (!ApplyingUndo()) {
        ::operator delete(data);
        return;
    }
    // The first paint taken away in an undo is the state before it.
    if (!DetachedBlocks().emplace(BlockKey(face, layerId), data).second) ::operator delete(data);
}

// Takes ownership like DetachFaceBlock. Outside an undo the test stops before emplace, so the
// entry is freed without entering the map; a duplicate key during one ends the same way.
void DetachTileEntry(const scene::MicroVertexGrid* grid, int tx, int ty, scene::TileLayerEntry* entry) {
    if (!entry) return;
    if (!ApplyingUndo() || !DetachedEntries().emplace(TileKey{grid, tx, ty, entry->LayerID}, entry).second)
        scene::FreeLayerEntry(entry);
}

// The map keeps ownership: the caller may read the block until FreeDetachedLayerData runs, and
// must not free it.
const scene::LayerMicroVertex* DetachedFaceBlock(int face, int layerId) {
    const auto it = DetachedBlocks().find(BlockKey(face, layerId));
    return it == DetachedBlocks().end() ? nullptr : it->second;
}

const scene::TileLayerEntry* DetachedTileEntry(const scene::MicroVertexGrid* grid, int tx, int ty, int layerId) {
    const auto it = DetachedEntries().find(TileKey{grid, tx, ty, layerId});
    return it == DetachedEntries().end() ? nullptr : it->second;
}

namespace {
std::string& KeptList() {
    static std::string text;
    return text;
}
bool& ListKept() {
    static bool kept = false;
    return kept;
}
}  // namespace

// Has to run before the first step alters the list. A second call overwrites the kept text with
// the list of that moment.
void KeepListBeforeUndo(PaintScene& s) {
    _str text;
    SaveLayerListXml(s, text);
    KeptList() = text.c_str();
    ListKept() = true;
}

void ListBeforeUndo(PaintScene& s, _str& out) {
    if (ListKept() && ApplyingUndo()) out.Set(KeptList().c_str());
    else SaveLayerListXml(s, out);
}

// Frees the paint first and then clears the maps, so no lookup can return a dead pointer. Calling
// it with nothing kept does no harm, and ListBeforeUndo then goes back to the live list.
void FreeDetachedLayerData() {
    ListKept() = false;
    KeptList().clear();
    for (const auto& b : DetachedBlocks()) ::operator delete(b.second);
    DetachedBlocks().clear();
    for (const auto& e : DetachedEntries()) scene::FreeLayerEntry(e.second);
    DetachedEntries().clear();
}

void ReconcileFaceBlocks(PaintScene& s, DynArray<int>* touched) {
    // Read live: relinking may re-create a layer, which grows the index.
    auto position = [&](int id) { return id >= 0 && id < s.LayerIndex.NValues ? s.LayerIndex[id] : -1; };
    // Every face is pruned before any block is relinked: relinking re-creates
    // a layer that only first blocks still name, and the blocks of that
    // layer elsewhere must go all the same.
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::FacePatch& face = s.Faces[f];
        if (!face.MicroVertices) continue;
        DynArray<scene::FaceLayerBlock>& blocks = face.LayerBlocks;
        // The first block stays whatever it names.
        bool freed = false;
        // Runs backwards, so that removing a block does not shift those still to be visited.
        for (int i = blocks.NValues - 1; i >= 1; --i) {
            // Position 0 fails this test as well as -1: a block beyond the first stays only if its
            // layer lies above the bottom one.
            if (position(blocks[i].LayerID) > 0) continue;
            if (blocks[i].Data) DetachFaceBlock(f, blocks[i].LayerID, blocks[i].Data);
            blocks.RemoveRange(i, 1);
            freed = true;
        }
        if (freed && touched) touched->Add(f);
    }
    DynArray<int> order;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::FacePatch& face = s.Faces[f];
        if (!face.MicroVertices) continue;
        DynArray<scene::FaceLayerBlock>& blocks = face.LayerBlocks;
        // The lookup goes by id, because a reload of the list may have replaced the layer objects
        // that the blocks pointed to.
        for (scene::FaceLayerBlock& b : blocks) b.Layer = s.GetLayerById(b.LayerID);
        if (!touched) {
            OrderFaceBlocks(s, f);
            continue;
        }
        order.NValues = 0;
        for (const scene::FaceLayerBlock& b : blocks) order.Add(b.LayerID);
        OrderFaceBlocks(s, f);
        // Compares the ids with their order before sorting; the first mismatch settles it. Ids 0,
        // 3, 2 sorted to 0, 2, 3 differ at index 1.
        for (int i = 0; i < blocks.NValues; ++i)
            if (blocks[i].LayerID != order[i]) {
                touched->Add(f);
                break;
            }
    }
}

// Sorts all blocks, the first included; an id without a position counts as -1 and moves to the
// front. Positions 0, 3, 1 become 0, 1, 3 in one pass, and a second pass without swaps ends the
// loop.
void OrderFaceBlocks(PaintScene& s, int face) {
    if (face < 0 || face >= s.Faces.NValues) return;
    auto position = [&](int id) { return id >= 0 && id < s.LayerIndex.NValues ? s.LayerIndex[id] : -1; };
    DynArray<scene::FaceLayerBlock>& blocks = s.Faces[face].LayerBlocks;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < blocks.NValues; ++i) {
            // Equal positions must not swap, or two blocks of the same layer would change places
            // for ever.
            if (position(blocks[i].LayerID) <= position(blocks[i + 1].LayerID)) continue;
            std::swap(blocks[i], blocks[i + 1]);
            swapped = true;
        }
    }
}

namespace {

// What compositing reads of a layer, and its place among the layers that
// both lists hold.
struct LayerLook {
    // Rank stays -1 for a layer that only one of the lists holds.
    int Id, Rank;
    bool Visible, InverseLinkage;
    int ColorOp, DepthOp, LinkedLayer, UseAsWeightmap;
    float DepthTransparency, ColorTransparency, EmbossPower, Contrast, Brightness, SpecularMod, SpecBrightness;

    explicit LayerLook(const scene::OneLayerInfo& y)
        : Id(y.LayerID),
          Rank(-1),
          Visible(y.Visible),
          InverseLinkage(y.InverseLinkage),
          ColorOp(y.ColorOp),
          DepthOp(y.DepthOp),
          LinkedLayer(y.LinkedLayer),
          UseAsWeightmap(y.UseAsWeightmap),
          DepthTransparency(y.DepthTransparency),
          ColorTransparency(y.ColorTransparency),
          EmbossPower(y.EmbossPower),
          Contrast(y.Contrast),
          Brightness(y.Brightness),
          SpecularMod(y.SpecularMod),
          SpecBrightness(y.SpecBrightness) {}
    // Id is left out because the caller pairs the two looks by id.
    bool SameLook(const LayerLook& o) const {
        return Rank == o.Rank && Visible == o.Visible && InverseLinkage == o.InverseLinkage && ColorOp == o.ColorOp &&
               DepthOp == o.DepthOp && LinkedLayer == o.LinkedLayer && UseAsWeightmap == o.UseAsWeightmap &&
               DepthTransparency == o.DepthTransparency && ColorTransparency == o.ColorTransparency &&
               EmbossPower == o.EmbossPower && Contrast == o.Contrast && Brightness == o.Brightness &&
               SpecularMod == o.SpecularMod && SpecBrightness == o.SpecBrightness;
    }
};

std::vector<LayerLook> LooksOf(const PaintScene& s) {
    std::vector<LayerLook> looks;
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i]) looks.emplace_back(*s.Layers[i]);
    return looks;
}

// The result points into the vector and is valid only until that vector changes size.
const LayerLook* FindLook(const std::vector<LayerLook>& looks, int id) {
    for (const LayerLook& l : looks)
        if (l.Id == id) return &l;
    return nullptr;
}

// Every layer that differs between the two lists, then every layer masked
// by one of those, into out.
void ChangedLayers(std::vector<LayerLook>& before, std::vector<LayerLook>& after, DynArray<int>& out) {
    // Ranks among the layers both lists hold: a layer inserted or removed
    // below another does not change how that one composites.
    for (std::vector<LayerLook>* list : {&before, &after}) {
        const std::vector<LayerLook>& other = list == &before ? after : before;
        int rank = 0;
        for (LayerLook& l : *list)
            if (FindLook(other, l.Id)) l.Rank = rank++;
    }
    std::set<int> changed;
    for (const LayerLook& a : after) {
        const LayerLook* b = FindLook(before, a.Id);
        if (!b || !b->SameLook(a)) changed.insert(a.Id);
    }
    for (const LayerLook& b : before)
        if (!FindLook(after, b.Id)) changed.insert(b.Id);
    // Repeats because masks can chain: a changed layer adds the one it masks, which may itself
    // mask a layer already passed. Only a new insertion asks for another pass, so even a ring of
    // links ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const LayerLook& a : after)
            if (a.LinkedLayer != -1 && changed.count(a.LinkedLayer) && changed.insert(a.Id).second) grew = true;
    }
    for (int id : changed) out.Add(id);
}

}  // namespace

void RecompositeLayerListChanges(PaintScene& s, const LayerListChanges& changes) {
    // The list also names removed layers, which have no position any more and are skipped; the
    // faces that lost their blocks come through changes.Faces.
    for (int id : changes.Layers)
        if (LayerPosition(s, id) >= 0) RecompositeLayer(s, id);
    RecompositeFaces(s, changes.Faces);
}

void RestoreLayerListXml(PaintScene& s, const char* text, LayerListChanges* changes) {
    if (!text || !*text) return;
    _str present;
    SaveLayerListXml(s, present);
    if (std::strcmp(present.c_str(), text) == 0) return;
    // The number ends at the newline: "3\n" followed by the XML makes layer 3 current.
    s.CurrentLayerId = int(std::strtol(text, nullptr, 10));
    const char* xml = std::strchr(text, '\n');
    if (!xml) return;
    std::vector<LayerLook> before;
    // Copied before the reset below, which discards the old settings.
    if (changes) before = LooksOf(s);
    XmlNode tree;
    tree.Parse(xml + 1);
    s.Layers.ResetMembers(&s.Layers);
    ErrorCollector silent;
    s.Layers.LoadFromXml(&tree, &s.Layers, &silent, nullptr);
    // ReconcileFaceBlocks takes positions from this index, so it must match the new list first.
    s.RebuildLayerIndex();
    ReconcileFaceBlocks(s, changes ? &changes->Faces : nullptr);
    if (changes) {
        // Taken after the reconcile, so a layer re-created while relinking is compared too.
        std::vector<LayerLook> after = LooksOf(s);
        ChangedLayers(before, after, changes->Layers);
    }
    // The texel stores follow the list and show the current layer.
    for (int i = 0; i < s.RenderTargets.Count(); ++i)
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) {
            grid->SyncLayerEntries();
            grid->SetCurrentLayer(s.CurrentLayerId);
        }
    ui::SelectLayer(s.CurrentLayerId);
}

}  // namespace paint
