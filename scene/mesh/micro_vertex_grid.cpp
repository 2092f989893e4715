/*
 * Stores painted texels sparsely: a hash table maps tile coordinates to 16 by 16 texel tiles, and
 * each tile holds a list of per-layer entries sorted by layer order. A TileCursor is moved to a
 * texel by GetTile or GetTileLocked, which find or create the tile, note it in ChangedTiles, make
 * sure the current layer has an entry and take the stroke snapshots. Tiles and entries come from
 * two pools shared by all grids, so allocation is guarded by global spin locks even when the grids
 * differ. The pools are set up by the grid constructor, so a grid must exist before a tile or
 * entry is allocated. Layer list changes reach the tiles through SyncLayerEntries, which matches
 * entries to layers by id.
 */
#include "scene/mesh/micro_vertex_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ClassEngine/spinlock.h"
#include "comms/core/log.h"
#include "comms/render/render.h"
#include "paint/layers/layers.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"

namespace scene {

// Each lock is one byte, 0 when free; the release store of 0 makes the writes done under it
// visible to the next holder. Where locks nest, the order is TileTableLock then TilePoolLock, and
// EntryCreateLock then EntryPoolLock. Keep that order, or two threads can wait for each other.
std::atomic<uint8_t> TileTableLock{0};
std::atomic<uint8_t> ChangedSetLock{0};
std::atomic<uint8_t> EntryCreateLock{0};
std::atomic<uint8_t> EntryInsertLock{0};
std::atomic<uint8_t> LinkListLock{0};
std::atomic<uint8_t> TilePoolLock{0};
std::atomic<uint8_t> EntryPoolLock{0};

namespace {

// Texture format 1 of the facade: the four-channel render texture with
// linear filtering.
constexpr bool kGridTexturesLinear = true;

// Tile coordinates are expected to be wrapped into the grid already, so the cast to unsigned loses
// nothing and can be undone when the keys are read back.
UniKey2 TileKey(int tx, int ty) { return UniKey2(uint32_t(tx), uint32_t(ty)); }

// The position of a layer id in the layer list plus one; 0 for no layer
// (an id outside LayerIndex, or an entry below 1).
int LayerOrder(const PaintScene& scene, int layerId) {
    if (layerId < 0 || layerId >= scene.LayerIndex.NValues) return 0;
    const int order = scene.LayerIndex[layerId];
    return order >= 1 ? order : 0;
}

// Where a new entry of `order` goes: before the first entry of a greater
// order, else at the end.
int InsertPosition(const PaintScene& scene, const DynArray<TileLayerEntry*>& entries, int order) {
    // The strict comparison puts a new entry behind those of equal order: with orders 1, 3, 3, a 2
    // goes to index 1 and a 3 to index 3. An entry with no layer has order 0 and lands ahead of
    // the ordered ones.
    for (int i = 0; i < entries.NValues; ++i)
        if (LayerOrder(scene, entries[i]->LayerID) > order) return i;
    return entries.NValues;
}

// A null source yields a blank entry. The copy is a byte copy that shares the Layer pointer, and
// the caller owns it and must give it back through FreeLayerEntry.
TileLayerEntry* CopyOfEntry(const TileLayerEntry* source) {
    TileLayerEntry* copy = AllocLayerEntry();
    if (source) std::memcpy(static_cast<void*>(copy), source, sizeof(TileLayerEntry));
    return copy;
}

// Render targets without a grid are skipped, so f can rely on a valid reference.
template <class F>
void ForEachAppGrid(F&& f) {
    for (int i = 0; i < AppScene.RenderTargets.NValues; ++i)
        if (MicroVertexGrid* grid = AppScene.GetRenderTargetGrid(i)) f(*grid);
}

}  // namespace

// ---------------------------------------------------------------- records

TexelBuildFrame GridTexel::BuildFrame() const {
    TexelBuildFrame frame;
    // The frame is taken as one run of bytes starting at Depth, so the fields of TexelBuildFrame
    // must follow the order and sizes of the GridTexel fields from Depth on. Adding or moving a
    // field in one means changing the other.
    std::memcpy(&frame, reinterpret_cast<const unsigned char*>(this) + offsetof(GridTexel, Depth), sizeof frame);
    return frame;
}

void GridTexel::SetBuildFrame(const TexelBuildFrame& frame) {
    std::memcpy(reinterpret_cast<unsigned char*>(this) + offsetof(GridTexel, Depth), &frame, sizeof frame);
}
// Pins the field offsets that the two byte copies above depend on; a changed layout stops the
// build instead of scrambling texels.
static_assert(offsetof(GridTexel, Depth) == 8 && offsetof(GridTexel, Specular) == 16 &&
              offsetof(GridTexel, Freeze) == 24 && offsetof(GridTexel, State) == 32);

bool TileLayerEntry::IsEmpty() const {
    for (const TileLayerTexel& t : Texels)
        if (!t.IsEmpty()) return false;
    return true;
}

// Layout of the image: bytes 0 to 3 the layer id, 4 to 7 zero, the samples from 8 on. The Layer
// pointer is left out because it means nothing once the entry is gone from memory; out must have
// room for kEntryImageBytes.
void WriteEntryImage(const TileLayerEntry& entry, uint8_t* out) {
    const int32_t id = entry.LayerID;
    std::memcpy(out, &id, 4);
    std::memset(out + 4, 0, 4);
    // The samples hold no pointers and no padding: their bytes are the image.
    std::memcpy(out + 8, entry.Texels, sizeof entry.Texels);
}
static_assert(8 + sizeof(TileLayerEntry::Texels) == kEntryImageBytes);

void ReadEntryImage(TileLayerEntry& entry, const uint8_t* in) {
    int32_t id;
    std::memcpy(&id, in, 4);
    entry.LayerID = id;
    // Only the id survives in an image. Until Layer is set again, FindLayer, which compares
    // pointers, does not match this entry, while EntryOf, which compares ids, does.
    // SyncLayerEntries restores the pointer for entries in a tile's list.
    entry.Layer = nullptr;
    std::memcpy(static_cast<void*>(entry.Texels), in + 8, sizeof entry.Texels);
}

// Valid only after a successful move of the cursor; Tile is null otherwise. Sample also needs
// Entry, which is null when the cursor has no LayerId or the tile has no entry for it.
GridTexel& TileCursor::Texel() const { return Tile->Texels[Index]; }
TileLayerTexel& TileCursor::Sample() const { return Entry->Texels[Index]; }

// ---------------------------------------------------------------- pools

BlockPool& TilePool() {
    // Held by a pointer that is never deleted, so a grid destroyed during program exit can still
    // hand its tiles back.
    static BlockPool* pool = new BlockPool();  // shared by every grid, never destroyed
    return *pool;
}

BlockPool& EntryPool() {
    static BlockPool* pool = new BlockPool();
    return *pool;
}

MicroVertexTile* AllocTile() {
    void* memory;
    {
        SpinLock::Scoped lock(&TilePoolLock);
        memory = TilePool().Alloc();
    }
    // Construction happens outside the lock, since the block already belongs to this thread; this
    // keeps the spin lock short.
    auto* tile = new (memory) MicroVertexTile();  // zeroed
    // The normals rest at 128, the same centre ClampToDisc126 works around, so the zero left by
    // construction would read as a strong tilt.
    for (GridTexel& t : tile->Texels) t.DepthNormalX = t.DepthNormalY = t.MapNormalX = t.MapNormalY = 128;
    return tile;
}

void FreeTile(MicroVertexTile* tile) {
    if (!tile) return;
    // Release runs before TilePoolLock is taken because it returns entries under EntryPoolLock;
    // the two pool locks are therefore not held together.
    tile->Release();
    tile->~MicroVertexTile();
    SpinLock::Scoped lock(&TilePoolLock);
    TilePool().Free(tile);
}

TileLayerEntry* AllocLayerEntry() {
    void* memory;
    {
        SpinLock::Scoped lock(&EntryPoolLock);
        memory = EntryPool().Alloc();
    }
    return new (memory) TileLayerEntry();  // zeroed
}

// No destructor is run, and CopyOfEntry copies entries as bytes, so TileLayerEntry must not gain
// members that own memory.
void FreeLayerEntry(TileLayerEntry* entry) {
    if (!entry) return;
    SpinLock::Scoped lock(&EntryPoolLock);
    EntryPool().Free(entry);
}

// ---------------------------------------------------------------- tile

TileLayerEntry* MicroVertexTile::EntryOf(int layerId) const {
    for (TileLayerEntry* e : Entries)
        if (e->LayerID == layerId) return e;
    return nullptr;
}

// Matches by layer pointer, so entries whose Layer is not set are passed over. With create, a
// missing entry is added at its place in the layer order.
TileLayerEntry* MicroVertexTile::FindLayer(PaintScene& scene, OneLayerInfo* layer, bool create) {
    if (!layer) return nullptr;
    for (TileLayerEntry* e : Entries)
        if (e->Layer == layer) return e;
    return create ? AddLayerEntry(scene, layer) : nullptr;
}

TileLayerEntry* MicroVertexTile::AddLayerEntry(PaintScene& scene, OneLayerInfo* layer) {
    return AddEntry(scene, layer, nullptr);
}

TileLayerEntry* MicroVertexTile::FindLayerEntryLocked(PaintScene& scene, OneLayerInfo* layer, bool create) {
    if (!layer) return nullptr;
    for (TileLayerEntry* e : Entries)
        if (e->Layer == layer) return e;
    return create ? AddLayerEntryLocked(scene, layer) : nullptr;
}

TileLayerEntry* MicroVertexTile::AddLayerEntryLocked(PaintScene& scene, OneLayerInfo* layer) {
    return AddEntry(scene, layer, &EntryInsertLock);
}

// Returns the existing entry if the layer has one, so a tile does not collect duplicates.
// insertLock covers only the change of the list, not the search before it; callers that pass null
// must either hold a lock of their own, as MoveCursor does with EntryCreateLock, or be the only
// user of the tile.
TileLayerEntry* MicroVertexTile::AddEntry(PaintScene& scene, OneLayerInfo* layer, std::atomic<uint8_t>* insertLock) {
    if (!layer) return nullptr;
    for (TileLayerEntry* e : Entries)
        if (e->Layer == layer) return e;
    TileLayerEntry* e = AllocLayerEntry();
    e->Layer = layer;
    e->LayerID = layer->LayerID;
    if (insertLock) SpinLock::Lock(insertLock);
    // The scene's current layer decides this, not the grid's own CurrentLayerId. For another layer
    // Current stays as it was, and a caller that wants it changed assigns the result itself.
    if (e->LayerID == scene.CurrentLayerId) Current = e;
    Entries.Insert(InsertPosition(scene, Entries, LayerOrder(scene, e->LayerID)), e);
    if (insertLock) insertLock->store(0, std::memory_order_release);
    return e;
}

// The first backup of a layer wins, so later calls in the same stroke cannot overwrite the earlier
// state. False means the layer had neither a backup nor an entry here, even if create has just
// added a blank one; the next call finds that blank and returns true.
bool MicroVertexTile::BackupLayer(int layerId, bool create) {
    for (TileLayerEntry* b : Backups)
        if (b->LayerID == layerId) return true;
    if (TileLayerEntry* e = EntryOf(layerId)) {
        Backups.Add(CopyOfEntry(e));
        return true;
    }
    if (create) {
        TileLayerEntry* empty = AllocLayerEntry();
        empty->LayerID = layerId;  // the layer had no paint in this tile
        Backups.Add(empty);
    }
    return false;
}

TileLayerEntry* MicroVertexTile::GetWorkingCopy() {
    // Made once from Current, or blank if there is none. Later calls return the same copy even if
    // Current has changed since.
    if (!WorkingCopy) WorkingCopy = CopyOfEntry(Current);
    return WorkingCopy;
}

void MicroVertexTile::DropLayerIfEmpty(int layerId) {
    for (int i = 0; i < Entries.NValues; ++i) {
        TileLayerEntry* e = Entries[i];
        if (e->LayerID != layerId) continue;
        // An entry that still has paint stays, and the search ends at the first entry with this
        // id.
        if (!e->IsEmpty()) return;
        // Current points into Entries without owning, so it must be cleared before the entry goes
        // back to the pool.
        if (Current == e) Current = nullptr;
        Entries.RemoveRange(i, 1);
        FreeLayerEntry(e);
        return;
    }
}

void MicroVertexTile::DropEmptyEntries() {
    // Compacts the list in place: kept never passes i, so a slot is overwritten only after it has
    // been read, and the order of the surviving entries is unchanged.
    int kept = 0;
    for (int i = 0; i < Entries.NValues; ++i) {
        TileLayerEntry* e = Entries[i];
        if (e->IsEmpty()) {
            if (Current == e) Current = nullptr;
            FreeLayerEntry(e);
        } else {
            Entries[kept++] = e;
        }
    }
    Entries.NValues = kept;
}

// True means a snapshot exists, whether taken now or earlier; only a tile without a current entry
// gives false. An existing snapshot is kept because it holds the state before the stroke.
bool MicroVertexTile::TakeStrokeSnapshot() {
    if (!Current) return false;
    if (!StrokeSnapshot) StrokeSnapshot = CopyOfEntry(Current);
    return true;
}

void MicroVertexTile::TakeFreezeSnapshot() {
    if (FreezeSnapshot) return;
    // Raw storage for one 16-bit value per texel, owned by the tile and freed in Release with the
    // matching ::operator delete.
    FreezeSnapshot = static_cast<uint16_t*>(::operator new(kTileTexels * sizeof(uint16_t)));
    for (int i = 0; i < kTileTexels; ++i) FreezeSnapshot[i] = Texels[i].Freeze;
}

void MicroVertexTile::Release() {
    for (TileLayerEntry* e : Entries) FreeLayerEntry(e);
    // The undo store frees the backups and the stroke buffer at the end of a
    // stroke; those still held when the tile goes have no one left to free them.
    for (TileLayerEntry* e : Backups) FreeLayerEntry(e);
    FreeLayerEntry(StrokeSnapshot);
    FreeLayerEntry(WorkingCopy);
    ::operator delete(FreezeSnapshot);
    ::operator delete(FrameRecords);
    ::operator delete(FrameRecords2);
    ::operator delete(StrokeBuffer);
    // Current is only cleared, not freed: it pointed at one of the entries freed above. Clearing
    // every pointer also makes a second Release harmless.
    Current = StrokeSnapshot = WorkingCopy = nullptr;
    FreezeSnapshot = nullptr;
    FrameRecords = FrameRecords2 = nullptr;
    StrokeBuffer = nullptr;
    Entries.Free();
    SourceLinks.Free();
    NearLinks.Free();
    Backups.Free();
}

// ---------------------------------------------------------------- grid

FaceTexelList* FaceTexelList::Alloc(int count) {
    // Header and items share one block, so a single delete frees both. The items are left
    // uninitialised for the caller to fill, and a negative count is treated as an empty list.
    if (count < 0) count = 0;
    void* block = ::operator new(sizeof(FaceTexelList) + size_t(count) * sizeof(FaceTexel));
    auto* list = static_cast<FaceTexelList*>(block);
    list->Count = count;
    // Free tests Groups, so it must not hold leftover bytes.
    list->Groups = nullptr;
    return list;
}

TexelClusterList* AllocTexelClusters(int count) {
    if (count < 0) count = 0;
    // The 4 bytes are the Count header, with the clusters directly behind it and uninitialised.
    void* block = ::operator new(4 + size_t(count) * sizeof(TexelCluster));
    auto* list = static_cast<TexelClusterList*>(block);
    list->Count = count;
    return list;
}

void FaceTexelList::Free(FaceTexelList* list) {
    if (!list) return;
    if (list->Groups) ::operator delete(list->Groups);
    ::operator delete(list);
}

void ReleaseTexture(int handle) {
    if (handle != -1) comms::cRender::DeleteTexture(handle);
}

MicroVertexGrid::MicroVertexGrid() {
    {
        SpinLock::Scoped lock(&TilePoolLock);
        // Needed before the first Alloc; once another grid has set up the shared pool, the call
        // leaves it as it is.
        TilePool().InitIfEmpty(int(sizeof(MicroVertexTile)));
    }
    SpinLock::Scoped lock(&EntryPoolLock);
    EntryPool().InitIfEmpty(int(sizeof(TileLayerEntry)));
}

MicroVertexGrid::~MicroVertexGrid() {
    ReleaseTexture(ColourTexture);
    ReleaseTexture(NormalTexture);
    ReleaseTexture(SpecularTexture);
    ColourTexture = NormalTexture = SpecularTexture = -1;
    // Frees the tiles but leaves their dangling pointers in the table until Tiles.Free below, so
    // nothing may look up a tile in between.
    ForEachTile([](int, int, MicroVertexTile* tile) { FreeTile(tile); });
    {
        SpinLock::Scoped lock(&TilePoolLock);
        // Compacting comes after the tiles have gone back, when the pool has the most unused
        // blocks to give up.
        TilePool().Compact();
    }
    {
        SpinLock::Scoped lock(&EntryPoolLock);
        EntryPool().Compact();
    }
    Tiles.Free();
    ChangedTiles.Free();
}

namespace {
int64_t g_largestStoreTexels = int64_t(kMaxGridSide) * kMaxGridSide;
}  // namespace

int64_t LargestStoreTexels() { return g_largestStoreTexels; }
void SetLargestStoreTexels(int64_t texels) { g_largestStoreTexels = texels; }

// A refused size returns before anything is touched, so the old size and textures stay in use.
// Without a renderer the store still works and the texture handles stay -1.
bool MicroVertexGrid::Init(int width, int height) {
    if (width < 1 || width > kMaxGridSide || height < 1 || height > kMaxGridSide) {
        comms::LogMessage("Texel store: size %d x %d refused (1..%d)\n", width, height, kMaxGridSide);
        return false;
    }
    // The product is taken in 64 bits, as two large sides could overflow an int.
    if (int64_t(width) * height > g_largestStoreTexels) {
        comms::LogMessage("Texel store: size %d x %d refused (at most %lld texels)\n", width, height,
                          (long long)g_largestStoreTexels);
        return false;
    }
    Width = width;
    Height = height;
    ReleaseTexture(ColourTexture);
    ReleaseTexture(NormalTexture);
    ReleaseTexture(SpecularTexture);
    // Reset before creation, so the handles do not name deleted textures when there is no
    // renderer.
    ColourTexture = NormalTexture = SpecularTexture = -1;
    if (!comms::cRender::GetRenderer()) return true;
    int* made[3] = {&ColourTexture, &NormalTexture, &SpecularTexture};
    for (int* handle : made) {
        *handle = CreateRenderTargetTexture(width, height, kGridTexturesLinear);
        if (*handle != -1) ClearRenderTexture(*handle);
    }
    // Tiles that exist already are uploaded whole after a build.
    return true;
}

MicroVertexTile* MicroVertexGrid::TileAt(int tx, int ty) const {
    MicroVertexTile* const* slot = const_cast<decltype(Tiles)&>(Tiles).Get(TileKey(tx, ty));
    return slot ? *slot : nullptr;
}

// Coordinates wrap around the edges: with a width of 1024, x = -1 becomes 1023, which is tile 63,
// local column 15. Null means an empty grid or a tile that was never created.
GridTexel* MicroVertexGrid::TexelAt(int x, int y) const {
    if (Width <= 0 || Height <= 0) return nullptr;
    // As unsigned, a negative x becomes a huge number, so one comparison catches both sides and
    // the modulo is skipped for coordinates already inside.
    if (unsigned(x) >= unsigned(Width)) x = PositiveMod(x, Width);
    if (unsigned(y) >= unsigned(Height)) y = PositiveMod(y, Height);
    MicroVertexTile* tile = TileAt(x >> 4, y >> 4);
    return tile ? &tile->Texels[(y & 15) * kTileSide + (x & 15)] : nullptr;
}

// Locked selects at compile time whether the shared structures are guarded; the unlocked form is
// for callers that have the grid to themselves. The result tells whether the cursor stands on a
// tile. If not, Entry is null or must not be used.
template <bool Locked>
bool MicroVertexGrid::MoveCursor(TileCursor& c, int x, int y, bool create, bool markChanged, bool snapshot) {
    if (Width <= 0 || Height <= 0) {
        c.Tile = nullptr;
        c.Entry = nullptr;
        return false;
    }
    if (unsigned(x) >= unsigned(Width)) x = PositiveMod(x, Width);
    if (unsigned(y) >= unsigned(Height)) y = PositiveMod(y, Height);
    const int tx = x >> 4, ty = y >> 4;
    c.LocalX = x & 15;
    c.LocalY = y & 15;
    // For x = 37, y = 18 the tile is (2, 1), the local position (5, 2) and the index 2 * 16 + 5 =
    // 37.
    c.Index = c.LocalY * kTileSide + c.LocalX;
    // The cursor's own tile: no lookup, the flags have no effect. A missing
    // tile that is to be created is looked up again.
    if (tx == c.TileX && ty == c.TileY && (c.Tile || !create)) return c.Tile != nullptr;

    const UniKey2 key = TileKey(tx, ty);
    MicroVertexTile* tile;
    {
        // Lookup and insertion share one locked section; otherwise two threads could both miss the
        // tile and each add one, losing the texels written to the other.
        if constexpr (Locked) SpinLock::Lock(&TileTableLock);
        MicroVertexTile** slot = Tiles.Get(key);
        tile = slot ? *slot : nullptr;
        if (!tile && create) {
            tile = AllocTile();
            Tiles.Add(key, tile);
        }
        if constexpr (Locked) TileTableLock.store(0, std::memory_order_release);
    }
    c.Tile = tile;
    c.TileX = tx;
    c.TileY = ty;
    c.Entry = nullptr;
    if (!tile) return false;

    if (markChanged) {
        if constexpr (Locked) SpinLock::Lock(&ChangedSetLock);
        ChangedTiles.Replace(key, 1);
        if constexpr (Locked) ChangedSetLock.store(0, std::memory_order_release);
    }
    // Parallel jobs may meet in one tile: its entry list is read and grown
    // under EntryCreateLock.
    if (create && Scene && Scene->CurrentLayerId >= 0) {
        if constexpr (Locked) SpinLock::Lock(&EntryCreateLock);
        // Runs before the snapshot below, which needs Current to copy from. The variant without
        // EntryInsertLock is enough because EntryCreateLock is already held.
        if (!tile->Current) tile->AddLayerEntry(*Scene, Scene->GetLayerById(Scene->CurrentLayerId));
        if constexpr (Locked) EntryCreateLock.store(0, std::memory_order_release);
    }
    if (snapshot) {
        if (tile->TakeStrokeSnapshot()) SnapshotTaken = true;
        tile->TakeFreezeSnapshot();
    }
    if (c.LayerId != -1) {
        if constexpr (Locked) SpinLock::Lock(&EntryCreateLock);
        c.Entry = tile->EntryOf(c.LayerId);
        if constexpr (Locked)
            if (!c.Entry && Scene) c.Entry = tile->AddLayerEntry(*Scene, Scene->GetLayerById(c.LayerId));
        if constexpr (Locked) EntryCreateLock.store(0, std::memory_order_release);
    }
    return true;
}

bool MicroVertexGrid::GetTile(TileCursor& c, int x, int y, bool create, bool markChanged, bool snapshot) {
    return MoveCursor<false>(c, x, y, create, markChanged, snapshot);
}

bool MicroVertexGrid::GetTileLocked(TileCursor& c, int x, int y, bool create, bool markChanged, bool snapshot) {
    return MoveCursor<true>(c, x, y, create, markChanged, snapshot);
}

void MicroVertexGrid::SetCurrentLayer(int layerId) {
    // Without a scene, or while the scene has no current layer, the grid keeps its previous
    // selection.
    if (!Scene || Scene->CurrentLayerId == -1) return;
    CurrentLayerId = layerId;
    OneLayerInfo* layer = Scene->GetLayerById(layerId);
    // Tiles without an entry for the layer get a null Current; no entry is made until a tile is
    // visited with create, which keeps unpainted tiles small.
    ForEachTile([&](int, int, MicroVertexTile* tile) { tile->Current = tile->FindLayer(*Scene, layer, false); });
}

void MicroVertexGrid::SelectLayerInChangedTiles(int layerId, bool snapshot) {
    if (!Scene) return;
    OneLayerInfo* layer = Scene->GetLayerById(layerId);
    if (!layer) return;
    decltype(ChangedTiles)::Iterator it;
    ChangedTiles.Begin(it);
    while (const auto* node = ChangedTiles.NextNode(it)) {
        MicroVertexTile* tile = TileAt(int(node->key.k1), int(node->key.k2));
        if (!tile) continue;
        if (tile->Current && tile->Current->LayerID == layerId) continue;
        // AddLayerEntry sets Current only for the scene's current layer, so the result is assigned
        // explicitly. It returns the existing entry when the tile already has one.
        tile->Current = nullptr;
        tile->Current = tile->AddLayerEntry(*Scene, layer);
        if (tile->Current && snapshot && !tile->StrokeSnapshot) {
            tile->TakeStrokeSnapshot();
            SnapshotTaken = true;
        }
    }
}

void MicroVertexGrid::MarkTileChanged(int tx, int ty, MicroVertexTile& tile) {
    tile.MarkChanged();
    // ChangedTiles serves as a set: the key matters and the value 1 is a filler.
    ChangedTiles.Replace(TileKey(tx, ty), 1);
}

void MicroVertexGrid::MarkAllChanged() {
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) { MarkTileChanged(tx, ty, *tile); });
}

void MicroVertexGrid::MarkLayerChanged(int layerId) {
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        if (tile->EntryOf(layerId)) MarkTileChanged(tx, ty, *tile);
    });
}

void MicroVertexGrid::MarkAllForUpload() {
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        // Like MarkAllChanged, but sets the tile's upload mark rather than its changed mark.
        tile->MarkForUpload();
        ChangedTiles.Replace(TileKey(tx, ty), 1);
    });
}

void MicroVertexGrid::SyncLayerEntries() {
    if (!Scene) return;
    PaintScene& scene = *Scene;
    DynArray<int> ids;
    for (int i = 0; i < scene.Layers.NValues; ++i)
        if (scene.Layers[i]) ids.Add(scene.Layers[i]->LayerID);
    // binary_search below needs the ids sorted.
    std::sort(ids.begin(), ids.end());
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        bool changed = false;
        DynArray<TileLayerEntry*>& entries = tile->Entries;
        // Surviving entries slide down over removed ones; the detached entry is not freed here.
        int kept = 0;
        for (int i = 0; i < entries.NValues; ++i) {
            TileLayerEntry* e = entries[i];
            if (std::binary_search(ids.begin(), ids.end(), e->LayerID)) {
                entries[kept++] = e;
                continue;
            }
            if (tile->Current == e) tile->Current = nullptr;
            // Kept aside while an undo is applied: the undo's other steps
            // take their reverse records from it.
            paint::DetachTileEntry(this, tx, ty, e);
            changed = true;
        }
        entries.NValues = kept;
        // Bubble sort, which costs a single pass when the order is already right. The strict
        // comparison leaves equal orders alone; swapping equals would keep the loop running for
        // ever.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = 0; i + 1 < entries.NValues; ++i)
                if (LayerOrder(scene, entries[i]->LayerID) > LayerOrder(scene, entries[i + 1]->LayerID)) {
                    std::swap(entries[i], entries[i + 1]);
                    swapped = changed = true;
                }
        }
        // Layers may have been recreated under the same id, so the pointers are looked up afresh
        // even when the list did not change.
        for (TileLayerEntry* e : entries) e->Layer = scene.GetLayerById(e->LayerID);
        if (changed) MarkTileChanged(tx, ty, *tile);
    });
}

// ---------------------------------------------------------------- all grids

void SetCurrentLayerAllGrids(int layerId) {
    ForEachAppGrid([&](MicroVertexGrid& grid) {
        // Grids already on this layer are skipped, which saves a walk over all their tiles.
        if (grid.CurrentLayerId != layerId) grid.SetCurrentLayer(layerId);
    });
}

void SyncLayerEntriesAllGrids() {
    ForEachAppGrid([](MicroVertexGrid& grid) { grid.SyncLayerEntries(); });
}

void DropEmptyLayerAllGrids(int layerId) {
    ForEachAppGrid([&](MicroVertexGrid& grid) {
        grid.ForEachTile([&](int, int, MicroVertexTile* tile) { tile->DropLayerIfEmpty(layerId); });
    });
}

void DropEmptyEntriesAllGrids() {
    ForEachAppGrid([](MicroVertexGrid& grid) {
        grid.ForEachTile([](int, int, MicroVertexTile* tile) { tile->DropEmptyEntries(); });
    });
}

// ---------------------------------------------------------------- helpers

float SampleFloatsWrapped(const float* values, int w, int h, float u, float v) {
    // Bilinear sample that repeats in both directions, with value i sitting exactly at u = i / w.
    // With w = 4 and u = -0.125, s is -0.5, so the columns are 3 and 0, blended half and half.
    if (!values || w <= 0 || h <= 0) return 0.0f;
    const float s = float(w) * u, t = float(h) * v;
    // Written as a negated less-than so that NaN is rejected too; the bound keeps the conversion
    // to int below in range.
    if (!(std::fabs(s) < 1e9f) || !(std::fabs(t) < 1e9f)) return 0.0f;
    const float fs = std::floor(s), ft = std::floor(t);
    const int x0 = PositiveMod(int(fs), w), y0 = PositiveMod(int(ft), h);
    const int x1 = (x0 + 1) % w, y1 = (y0 + 1) % h;
    const float fx = s - fs, fy = t - ft;
    const float a00 = values[x0 + w * y0], a10 = values[x1 + w * y0];
    const float a01 = values[x0 + w * y1], a11 = values[x1 + w * y1];
    return a00 + (a10 - a00) * fx + (a01 - a00) * fy + (a11 - a10 - a01 + a00) * fx * fy;
}

void ClampToDisc126(int& x, int& y) {
    const int64_t dx = int64_t(x) - 128, dy = int64_t(y) - 128;
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 <= 126 * 126) return;
    const double length = std::sqrt(double(d2));
    // The conversion cuts toward zero, so rounding cannot push the point back out. For (255, 255)
    // the offset 127 becomes 127 * 126 / 179.6 = 89.1, giving (217, 217).
    x = 128 + int(double(dx) * 126.0 / length);
    y = 128 + int(double(dy) * 126.0 / length);
}

void ClampToDisc126(float& x, float& y) {
    const float dx = x - 128.0f, dy = y - 128.0f;
    const float d2 = dx * dx + dy * dy;
    // 15876 is 126 squared. The negated test also returns early for NaN, leaving the values as
    // they came; (328, 128) is scaled by 0.63 to (254, 128).
    if (!(d2 > 15876.0f)) return;
    const float scale = 126.0f / std::sqrt(d2);
    x = 128.0f + dx * scale;
    y = 128.0f + dy * scale;
}

}  // namespace scene
