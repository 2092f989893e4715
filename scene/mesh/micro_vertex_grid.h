#pragma once
// The texel store of a render target painted per texel: width x height texels
// kept sparsely in tiles of 16 x 16. Only tiles that a face covers or that
// painting touched exist. Every texel has its record (GridTexel) with the
// values composited from all layers; each layer that has paint in a tile has
// one entry there (TileLayerEntry) with one sample per texel.
//
// Texel coordinates wrap: every operation that takes a texel position first
// moves it into 0..width-1 and 0..height-1. Row 0 is v = 0.
//
// Threads: GetTile, TexelAt, the entry operations and everything that walks
// the tiles run on the main thread or in a job that owns the whole grid.
// GetTileLocked and the *Locked entry operations serve jobs that run in
// parallel on one grid (each tile's texels and entries written by one job at
// a time). The locks are one-byte spin locks, taken one at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/unihash.h"

namespace comms {
class SampleImage;
class cVec3;
}
namespace paint {
class PatternImage;
}

namespace scene {

class PaintScene;
class OneLayerInfo;
class MRenderTarget;
struct FrameRecord;        // per-texel tangent frame, 72 bytes
// The stroke's per-texel work record: one per texel of a tile, or one per
// micro-vertex of a face's stroke work area, zeroed when made.
struct StrokeAccumulator {
    float Depth;
    float Weight;
    uint32_t Colour;
};
static_assert(sizeof(StrokeAccumulator) == 12);

constexpr int kTileSide = 16;
constexpr int kTileTexels = 256;
// Grid sizes: the state word holds 14-bit source coordinates.
constexpr int kMaxGridSide = 16384;
// The most texels a store may hold: every size up to kMaxGridSide a side,
// unless lowered. The fuzz targets lower it: a store of 4096 x 4096 and more
// takes gigabytes there, more than their memory limits hold.
int64_t LargestStoreTexels();
void SetLargestStoreTexels(int64_t texels);

// a mod b moved into 0..b-1 (b > 0).
inline int PositiveMod(int a, int b) {
    const int r = a % b;
    return r < 0 ? r + b : r;
}

// Texel kinds, bits 28-31 of the state word.
constexpr uint32_t kTexelEmpty = 0;
constexpr uint32_t kTexelCovered = 1;
constexpr uint32_t kTexelMargin = 2;

inline uint32_t TexelKindOf(uint32_t state) { return state >> 28; }
// A margin texel taking its values from texel (sourceX, sourceY).
inline uint32_t MarginState(int sourceX, int sourceY) {
    return (kTexelMargin << 28) | (uint32_t(sourceY & 0x3FFF) << 14) | uint32_t(sourceX & 0x3FFF);
}
inline int StateSourceX(uint32_t state) { return int(state & 0x3FFF); }
inline int StateSourceY(uint32_t state) { return int((state >> 14) & 0x3FFF); }

// The frame a texel holds while the grid is built, in the place of its
// composited values: unit tangent and bitangent times 32767 (truncated), and
// 1 when tangent x bitangent points to the side of the texel's normal.
struct TexelBuildFrame {
    int16_t Tangent[3];
    int16_t Bitangent[3];
    uint8_t Handedness;
    uint8_t Unused[3];
};
static_assert(sizeof(TexelBuildFrame) == 16);

// One texel of a tile.
struct GridTexel {
    float LengthU;  // length of the interpolated tangent: the texel's size along u
    float LengthV;  // the same for the bitangent
    // Bytes 8-23: the composited values, or the build frame while building.
    float Depth;
    uint32_t Colour;          // red 16-23, green 8-15, blue 0-7, opacity x 255 in 24-31
    int32_t Specular;         // 0..255
    uint32_t SpecularColour;  // specular-colour layers (grey 128 where none), emissive in 24-31
    uint16_t Freeze;          // 0 free .. 65535 protected from painting
    uint8_t DepthNormalX, DepthNormalY;  // 128 + 127 x the depth normal; (128, 128) flat
    uint8_t MapNormalX, MapNormalY;      // the normal-map layers, same encoding
    uint8_t SubObject;                   // low byte of the covering face's sub-object
    uint8_t Material;                    // low byte of its material
    uint32_t State;  // kind in bits 28-31; a margin texel's source in 0-13 (x), 14-27 (y)

    uint32_t Kind() const { return TexelKindOf(State); }
    bool IsCovered() const { return Kind() == kTexelCovered; }
    bool IsCoveredOrMargin() const { return State > 0x0FFFFFFF; }
    TexelBuildFrame BuildFrame() const;
    void SetBuildFrame(const TexelBuildFrame& frame);
};
static_assert(sizeof(GridTexel) == 36);

// One layer's sample at one texel.
struct TileLayerTexel {
    float Depth;
    uint32_t Colour;  // red 16-23, green 8-15, blue 0-7, coverage 24-31
    uint8_t Reserved8;  // not interpreted here
    uint8_t Specular;
    uint8_t Reserved10[2];  // not interpreted here

    // Depth 0 (-0 too), specular 0 and alpha 0.
    bool IsEmpty() const { return Depth == 0.0f && Specular == 0 && (Colour >> 24) == 0; }
};
static_assert(sizeof(TileLayerTexel) == 12);

// One layer's samples in one tile. In undo steps it is stored as its image:
// layer id, four zero bytes, the 256 samples (kEntryImageBytes).
struct TileLayerEntry {
    int LayerID;
    OneLayerInfo* Layer;  // without meaning in a stored copy
    TileLayerTexel Texels[kTileTexels];

    bool IsEmpty() const;
};
constexpr int kEntryImageBytes = 3080;
// Writes the stored image of an entry (kEntryImageBytes bytes).
void WriteEntryImage(const TileLayerEntry& entry, uint8_t* out);
// Reads a stored image into an entry; its layer pointer becomes null for the
// caller to relink by id.
void ReadEntryImage(TileLayerEntry& entry, const uint8_t* in);

// A margin texel and the texel its value comes from, with the rotation from
// the source's tangent frame into the frame of the margin texel's side; stored
// as it is in the scene file.
struct GridLink {
    int16_t X, Y;
    int16_t SourceX, SourceY;
    float Matrix[9];  // row by row
};
static_assert(sizeof(GridLink) == 44);

struct MicroVertexTile;

// The state callers keep while they walk over texels.
struct TileCursor {
    MicroVertexTile* Tile = nullptr;  // null when the texel's tile does not exist
    TileLayerEntry* Entry = nullptr;  // the entry of LayerId in Tile, or null
    int TileX = -1, TileY = -1;
    int LocalX = 0, LocalY = 0;
    int Index = 0;     // LocalY * 16 + LocalX
    int LayerId = -1;  // the layer whose entry the cursor tracks; -1 none

    TileCursor() = default;
    explicit TileCursor(int layerId) : LayerId(layerId) {}
    GridTexel& Texel() const;
    // The cursor's sample in Entry; Entry must be set.
    TileLayerTexel& Sample() const;
};

// One tile: taken from the shared tile pool, zeroed, every normal byte 128.
struct MicroVertexTile {
    GridTexel Texels[kTileTexels];
    StrokeAccumulator* StrokeBuffer = nullptr;  // 256 records (::operator new) during a stroke
    DynArray<TileLayerEntry*> Entries;  // in layer order
    DynArray<GridLink> SourceLinks;     // margin texels whose source lies in this tile
    DynArray<GridLink> NearLinks;       // this tile's margin texels and their nearest covered texel
    TileLayerEntry* Current = nullptr;  // the entry of the grid's current layer, or null
    TileLayerEntry* StrokeSnapshot = nullptr;  // copy of Current at the start of a stroke; owned
    TileLayerEntry* WorkingCopy = nullptr;     // second copy of Current made on demand; owned
    FrameRecord* FrameRecords = nullptr;       // 256 records (::operator new); owned
    FrameRecord* FrameRecords2 = nullptr;      // the same for the other frame modes
    DynArray<TileLayerEntry*> Backups;  // untouched copies before a layer operation
    uint16_t* FreezeSnapshot = nullptr;  // 256 freeze values at the start of a stroke; owned
    // 0 clean, 1 recomposite and upload, 2 upload only.
    uint8_t Changed = 0;
    bool UploadPending = false;

    // Changed 1: recomposite and upload.
    void MarkChanged() { Changed = 1; }
    // Upload only, never lowering a pending recomposite.
    void MarkForUpload() {
        if (Changed != 1) Changed = 2;
    }

    // The first entry with that layer id, or null.
    TileLayerEntry* EntryOf(int layerId) const;
    // The entry whose layer is `layer`; with create, added when missing.
    TileLayerEntry* FindLayer(PaintScene& scene, OneLayerInfo* layer, bool create);
    // The layer's entry, new (zeroed, in layer order; Current when it is the
    // scene's current layer) when there is none.
    TileLayerEntry* AddLayerEntry(PaintScene& scene, OneLayerInfo* layer);
    // The same for parallel jobs: the insertion runs under EntryInsertLock.
    TileLayerEntry* FindLayerEntryLocked(PaintScene& scene, OneLayerInfo* layer, bool create);
    TileLayerEntry* AddLayerEntryLocked(PaintScene& scene, OneLayerInfo* layer);
    // Keeps an untouched copy of the layer's entry in Backups before a layer
    // operation changes it; true when the layer has one (or had one backed up).
    // With create and no entry, records an empty entry and answers false.
    bool BackupLayer(int layerId, bool create);
    // The working copy, made on first use from Current (zeroed without one).
    TileLayerEntry* GetWorkingCopy();
    // Removes the layer's entry when all its samples are empty.
    void DropLayerIfEmpty(int layerId);
    void DropEmptyEntries();
    // The stroke snapshot of Current (once); false when there is no Current.
    bool TakeStrokeSnapshot();
    // The freeze values of the 256 texels (once).
    void TakeFreezeSnapshot();
    // Composites the visible layers of the entries into the texels: depth,
    // colour, specular (the whole word) and specular colour. Paint layers.
    void Composite(PaintScene& scene);
    // Frees the entries, the snapshots, the working copy, the stroke buffer,
    // the backups, the frame records and the lists' storage.
    void Release();

private:
    TileLayerEntry* AddEntry(PaintScene& scene, OneLayerInfo* layer, std::atomic<uint8_t>* insertLock);
};

// The shared pools (elements of sizeof the records, 256 to a block) and the
// blocks' allocation; pool access is locked.
BlockPool& TilePool();
BlockPool& EntryPool();
MicroVertexTile* AllocTile();
void FreeTile(MicroVertexTile* tile);
TileLayerEntry* AllocLayerEntry();
void FreeLayerEntry(TileLayerEntry* entry);

// The locks of the texel store.
extern std::atomic<uint8_t> TileTableLock;
extern std::atomic<uint8_t> ChangedSetLock;
extern std::atomic<uint8_t> EntryCreateLock;
extern std::atomic<uint8_t> EntryInsertLock;
extern std::atomic<uint8_t> LinkListLock;
extern std::atomic<uint8_t> TilePoolLock;
extern std::atomic<uint8_t> EntryPoolLock;

// The texels of a grid that one face covers: a block of ::operator new that
// starts with this header and continues with Count records of 28 bytes. The
// group list is a block of its own (a count, then 28-byte records), or null.
struct FaceTexel {
    float Position[3];
    float Normal[3];
    int16_t X, Y;  // grid coordinates, wrapped into the grid
};
static_assert(sizeof(FaceTexel) == 28);

// The texels of a large face that lie in one 16 x 16 block of its unwrapped
// raster (they follow one another in the face's list), with the sphere
// around their positions: later passes work and cull per block.
struct TexelCluster {
    int32_t First;  // index of the cluster's first texel in the face's list
    int32_t Count;
    int16_t BlockX, BlockY;  // the block of the unwrapped raster (texel >> 4)
    float Centre[3];         // mean position
    float Radius;            // largest distance of a texel's position from Centre
};
static_assert(sizeof(TexelCluster) == 28);

// A count, then that many clusters (a block of ::operator new).
struct TexelClusterList {
    int32_t Count;

    TexelCluster* Items() { return reinterpret_cast<TexelCluster*>(reinterpret_cast<char*>(this) + 4); }
    const TexelCluster* Items() const {
        return reinterpret_cast<const TexelCluster*>(reinterpret_cast<const char*>(this) + 4);
    }
};

struct FaceTexelList {
    int Count;
    void* Groups;  // a TexelClusterList for faces of more than 256 texels, else null

    FaceTexel* Texels() { return reinterpret_cast<FaceTexel*>(this + 1); }
    const FaceTexel* Texels() const { return reinterpret_cast<const FaceTexel*>(this + 1); }
    const TexelClusterList* Clusters() const { return static_cast<const TexelClusterList*>(Groups); }
    // A list of count texels without clusters.
    static FaceTexelList* Alloc(int count);
    // Frees the group list and the block.
    static void Free(FaceTexelList* list);
};
// A cluster list of count clusters with its count set.
TexelClusterList* AllocTexelClusters(int count);

// A tangent frame at a point of the surface: tangent T, bitangent B, normal N.
struct SurfaceFrame;

class MicroVertexGrid {
public:
    MicroVertexGrid();
    MicroVertexGrid(const MicroVertexGrid&) = delete;
    MicroVertexGrid& operator=(const MicroVertexGrid&) = delete;
    // Releases the three textures, frees every tile, compacts the pools and
    // frees the tables.
    ~MicroVertexGrid();

    int Width = 0;
    int Height = 0;
    int CurrentLayerId = -1;
    PaintScene* Scene = nullptr;
    UniHash<UniKey2, MicroVertexTile*, 512> Tiles{31457};
    UniHash<UniKey2, int, 1024> ChangedTiles{57983};
    int ColourTexture = -1;
    int NormalTexture = -1;
    int SpecularTexture = -1;
    bool SnapshotTaken = false;
    // Set by a build, and by whatever writes layers other than the current
    // one in bulk (a bake): the next update fills the margin texels of every
    // layer from their sources and uploads every tile.
    bool Rebuilt = false;
    // A preview took copies of the current entries (kept in StrokeSnapshot).
    bool PreviewTaken = false;

    // Stores the size and creates the colour, normal and specular textures,
    // each cleared. Sizes outside 1..16384, or of more texels than
    // LargestStoreTexels(), are refused with a log line and change nothing
    // (false).
    bool Init(int width, int height);

    // ---- building from the faces (texel_raster.cpp, texel_seams.cpp)
    // Rasterises every face of render target renderTarget of the scene into
    // the grid (texel lists, build frames, covered states), links the margin
    // texels, marks the faces' tiles changed and, with reset, gives the base
    // layer (id 0) its neutral value under the faces. Refused with a log line
    // and false (the grid left as it is) when the grid has no size, more than
    // 2^28 texels or its owner map cannot be had. A face whose UV box spans
    // more than the store once over is left without texels (logged).
    bool Build(PaintScene& scene, int renderTarget, bool reset);
    // One face: its new texel list, the build frames and covered states of
    // its texels, and its index in ownerMap (Width x Height; may be null).
    // Faces may be rasterised on several threads at once.
    void RasterizeFace(PaintScene& scene, int face, int* ownerMap);
    // While set, a texel that two faces cover keeps the higher face (by the
    // owner map), whichever worker comes last; the build sets it for its
    // parallel pass.
    bool HigherFaceKeepsTexel = false;
    // Before painting a face: every tile under it exists, is in the changed
    // set and holds its stroke and freeze snapshots.
    void TouchFaceTiles(int face);
    // The tiles one pass over many faces has touched so far. A second touch
    // of a tile changes nothing, so the pass passes it over instead of
    // looking the tile up again (a dab's faces share a few dozen tiles). Only
    // for a pass in which nothing else changes the tiles between touches.
    struct TouchMemo {
        static constexpr int kSlots = 256;
        const MicroVertexGrid* Grid = nullptr;
        int64_t Keys[kSlots];
        MicroVertexTile* Tiles[kSlots];
        TouchMemo() { Reset(nullptr); }
        void Reset(const MicroVertexGrid* grid) {
            Grid = grid;
            for (int64_t& k : Keys) k = INT64_MIN;
            for (MicroVertexTile*& t : Tiles) t = nullptr;
        }
    };
    // TouchFaceTiles, passing over the tiles the memo holds; it also asks
    // the processor for the touched texels' records (the texel, its current
    // layer's and its stroke-start copy's), which the painting pass reads
    // next.
    void TouchFaceTiles(int face, TouchMemo& memo);
    // Marks the face's tiles to be recomposited, zeroes the freeze of its
    // texels and, with reset, gives them depth 0 and colour 0xFF808080 in the
    // base layer (id 0).
    void ResetFaceTexels(int face, bool reset);
    // ResetFaceTexels for each face of the list in turn, on the workers:
    // the same texels, entries and changed set (its tiles in the order the
    // faces first touch them).
    void ResetTexelsOfFaces(const DynArray<int>& faces, bool reset);
    // Finds the seam edges of the faces of texture set uvSet, links the
    // margin texels through them (ownerMap as Build leaves it) and resets
    // every texel's map normal to (128, 128).
    void BuildSeams(int uvSet, const int* ownerMap);

    // ---- carrying paint into a rebuilt grid (texel_transfer.cpp)
    // Without recorded old UV triangles: every texel of target takes each
    // layer's value at its own texture position in this grid. With them
    // (called on the target itself): every texel of a face takes the values
    // at the matching point of the face's old UVs in the recorded grids.
    void TransferLayersTo(MicroVertexGrid& target);

    // ---- upload (tile_upload.cpp)
    // Recomposites the changed tiles that need it, fills the margin texels
    // from their sources, and draws the changed tiles into the three
    // textures; empties the changed set. Main thread, renderer current.
    void UploadChangedTiles();
    // Recomposites the changed tiles that need it and their normals, without
    // a renderer, leaving them to be uploaded: what reads the texels (a map
    // export) sees the paint before a frame has run.
    void CompositeChangedTiles();

    // Moves the cursor to texel (x, y) (wrapped): true when its tile exists.
    // create makes a missing tile (and the current layer's entry in a tile
    // without one); markChanged puts the tile into ChangedTiles; snapshot
    // takes the stroke and freeze snapshots once per tile. On the tile the
    // cursor already points at, the flags have no effect.
    bool GetTile(TileCursor& cursor, int x, int y, bool create, bool markChanged, bool snapshot);
    // The same for parallel jobs; it also creates the entry of the cursor's
    // layer where the tile lacks one.
    bool GetTileLocked(TileCursor& cursor, int x, int y, bool create, bool markChanged, bool snapshot);
    // The texel after wrap-around, or null when its tile does not exist.
    GridTexel* TexelAt(int x, int y) const;
    // The tile (tx, ty) (not wrapped), or null.
    MicroVertexTile* TileAt(int tx, int ty) const;
    // Whether tile coordinates lie inside the grid (tiles read from a file
    // may name others).
    bool HoldsTile(int tx, int ty) const {
        return tx >= 0 && ty >= 0 && tx <= (Width - 1) / kTileSide && ty <= (Height - 1) / kTileSide;
    }

    // Makes a layer current in every tile (nothing while the scene has no
    // current layer).
    void SetCurrentLayer(int layerId);
    // For the tiles of the changed set only: the layer's entry becomes
    // current, created where missing; with snapshot, the stroke snapshot of
    // each such tile that has none.
    void SelectLayerInChangedTiles(int layerId, bool snapshot);
    // Every tile (or every tile with an entry of the layer) to be recomposited.
    void MarkAllChanged();
    void MarkLayerChanged(int layerId);
    // Every tile to be uploaded (a pending recomposite stays).
    void MarkAllForUpload();
    // The tile marked to be recomposited and put into the changed set.
    void MarkTileChanged(int tx, int ty, MicroVertexTile& tile);
    // Entries brought in line with the scene's layer list: entries of layers
    // that are gone are freed, the rest sorted by layer order and relinked.
    void SyncLayerEntries();

    // ---- layer baking (paint/layers/tile_composite.cpp)
    // When the layer is visible and has a blend effect, rewrites its samples
    // in every tile holding it so that, composited plainly, it gives what its
    // blending gave; marks every tile changed. Answers whether the layer had
    // a blend effect; its settings are left to the caller.
    bool BakeLayerBlending(int layerId);
    // Multiplies the layer's samples by its mask (its linked layer's
    // opacity, inverted with InverseLinkage), keeping undo copies; nothing
    // without a link.
    void ApplyLayerMask(int layerId);
    // The composite of every tile into the first visible layer above the
    // bottom one (its blending reset; depth relative to layer 0): that
    // layer's id, or -1 when there is none.
    int FlattenIntoFirstLayer();
    // Merges a visible layer into the nearest visible layer below it: that
    // layer's id, or layerId when there is nothing to merge into.
    int MergeLayerDown(int layerId);

    // ---- whole-layer operations (grid_layer_ops.cpp). Each works on the
    // tiles that hold the layer, backs up the layer's entry of every tile it
    // writes for the next surface undo step (SnapshotTaken) and marks the
    // tile changed.
    // Depth 0; alpha 0 (colour bytes kept); specular 0. Entries left empty
    // are dropped.
    void ClearLayerDepth(int layerId);
    void ClearLayerColour(int layerId);
    void ClearLayerSpecular(int layerId);
    // Specular s becomes 255 - s in every tile, the entry made where missing.
    void InvertLayerSpecular(int layerId);
    // The three colour bytes inverted, alpha kept.
    void InvertLayerColour(int layerId);
    // Specular = alpha x ((red + green + blue) / 3) / 255, in integers.
    void SpecularFromColour(int layerId);
    // The paint colour into every tile with a texel frozen below 65500:
    // free texels take it fully (alpha 255, or their own with paintedOnly),
    // partly frozen ones by their free share; with the specular switch the
    // specular amount too. paintedOnly makes no entries.
    void FillLayer(int layerId, bool paintedOnly);

    // ---- sampling at texture positions (0..1 covers the texture)
    // Composited depth, colour and specular, following margin texels to their
    // sources and filling missing corners. out may be null.
    void SampleComposite(float u, float v, GridTexel* out);
    // The same from any existing texel, without redirection or fill.
    void SampleCompositeRaw(float u, float v, GridTexel* out);
    float SampleDepth(float u, float v);
    int SampleFreeze(float u, float v);
    // Blurs (amount 1) or sharpens (-0.5) the freeze values of every tile:
    // each texel with four neighbours (none at a negative coordinate; the far
    // edges wrap) takes amount of their mean, in place.
    void BlurFreeze(float amount);
    // Keeps of the layer's chosen channels only what the freeze protects:
    // each value is scaled by its texel's freeze share.
    void KeepFrozenPart(int layerId, bool depth, bool colour, bool specular);
    void SampleDepthNormal(float u, float v, float out[2]);
    // The stored detail normal (the depth normal with the normal-map layers),
    // x and y each (byte - 128) / 127.
    void SampleNormal(float out[2], float u, float v);
    // A layer's sample (colour interpolated premultiplied by alpha); with
    // fromSnapshot from the stroke snapshots (taking them where missing).
    void SampleUV(float u, float v, int layerId, TileLayerTexel* out, bool fromSnapshot);
    // Whether a corner tile has a stroke snapshot (fromSnapshot) or an entry
    // of the layer.
    bool HasLayerDataAt(float u, float v, int layerId, bool fromSnapshot);
    // A layer's sample from covered texels only, whole-texel positions.
    void SampleLayerCovered(float u, float v, int layerId, TileLayerTexel* out);

    // ---- channel export (images of width x height; other sizes are refused)
    // Composited values of covered and margin texels.
    bool ExportDepth(float* image, int imageWidth, int imageHeight);
    bool ExportColour(uint32_t* image, int imageWidth, int imageHeight);
    bool ExportColourWithEmissiveAlpha(uint32_t* image, int imageWidth, int imageHeight);
    bool ExportEmissive(uint32_t* image, int imageWidth, int imageHeight);
    bool ExportSpecular(uint32_t* image, int imageWidth, int imageHeight);
    bool ExportSpecularColour(uint32_t* image, int imageWidth, int imageHeight);
    // Fills the image with 0x17171717, then writes the tangent-space normal of
    // every covered or margin texel.
    bool ExportTangentNormals(uint32_t* image, int imageWidth, int imageHeight, bool flipGreen);
    // One layer's samples.
    bool ExportLayerDepth(float* image, int imageWidth, int imageHeight, int layerId);
    bool ExportLayerColour(uint32_t* image, int imageWidth, int imageHeight, int layerId);
    bool ExportLayerSpecular(uint32_t* image, int imageWidth, int imageHeight, int layerId, bool asAlpha);

    // ---- channel import into one layer
    // Each writes the named texels of every tile that holds the layer or gets
    // it (a tile with no paint of the layer that would get none is left
    // alone) and marks those tiles changed; no backups are taken.
    // Depth = the picture's green (0..255) x scale + offset, covered texels.
    bool ImportLayerDepthFromPicture(const paint::PatternImage& picture, int layerId, float scale, float offset);
    // Depth = the float sample x scale + offset, covered texels.
    bool ImportLayerDepthFromFloatPicture(const comms::SampleImage& picture, int layerId, float scale,
                                          float offset);
    // The same from a float array of w x h, without the half-texel shift.
    bool ImportLayerDepthFromFloats(const float* values, int w, int h, int layerId, float scale, float offset);
    // Specular = green x alpha / 255 of the image (rows flipped), covered texels.
    bool ImportLayerSpecular(const uint32_t* image, int imageWidth, int imageHeight, int layerId);
    // Colour = the pixel (rows flipped), covered and margin texels, or every
    // texel of the existing tiles with allTexels.
    bool ImportLayerColour(const uint32_t* image, int imageWidth, int imageHeight, int layerId, bool allTexels);

    // ---- the surface at texture positions (surface_frames.cpp). The
    // triangle lists name corners of the grid's scene, three per triangle;
    // the triangle nearest to (u, v) by its outside value gives the weights.
    // The frame interpolated from the corner normals, tangents and
    // bitangents, orthonormalised as TBN_Normalisation says (other values:
    // the normal only).
    SurfaceFrame FrameAtUV(float u, float v, const int* corners, int count) const;
    // The same over the fan triangles of a face (a corner loop of 1..249
    // entries; other faces give the zero frame).
    SurfaceFrame FaceFrameAtUV(int face, float u, float v) const;
    // The object-space position and the normalised smooth normal.
    void PointAtUV(float u, float v, const int* corners, int count, comms::cVec3& position,
                   comms::cVec3& normal) const;
    // An object-space normal as the tangent-space colour of the frame at
    // (u, v) (blue 128 - 126.5 N.n, green 128 + 126.5 B.n, red 128 - 126.5 T.n).
    uint32_t NormalColourAtUV(float u, float v, const int* corners, int count, const comms::cVec3& normal) const;
    // Fills the image with 0x17171717, then writes for every texel of the
    // texel lists of the grid's faces its object-space normal (rows flipped).
    bool ExportObjectNormals(uint32_t* image, int imageWidth, int imageHeight);
    // Curvature from the shading frame records on ring 2 around (x, y); 0
    // with fewer than three records.
    float CurvatureAt(int x, int y);
    // The fan triangles of a face through RasterTBN into the frame records
    // of the mode (0: FrameRecords, otherwise FrameRecords2).
    void RasterizeFaceFrames(int face, int mode);

    // Calls f(tx, ty, tile pointer) for every tile, in node-pool order.
    template <class F>
    void ForEachTile(F&& f) const {
        typename decltype(Tiles)::Iterator it;
        Tiles.Begin(it);
        while (const auto* node = Tiles.NextNode(it)) f(int(node->key.k1), int(node->key.k2), node->value);
    }

private:
    template <bool Locked>
    bool MoveCursor(TileCursor& cursor, int x, int y, bool create, bool markChanged, bool snapshot);
    bool SizeMatches(int w, int h, const char* what) const;
};

// Copies the tile entries of one layer to another in the grid of every
// render target (made where missing; with clearValues the samples emptied).
// Nothing when either id is -1.
void CopyLayerEntries(PaintScene& scene, int fromLayerId, int toLayerId, bool clearValues);

// The grid of every render target of the application's scene.
void SetCurrentLayerAllGrids(int layerId);  // only grids whose layer differs
void SyncLayerEntriesAllGrids();
void DropEmptyLayerAllGrids(int layerId);
void DropEmptyEntriesAllGrids();

// The float array of w x h bilinearly at (u, v) (texel x at u = x / w), both
// directions wrapping.
float SampleFloatsWrapped(const float* values, int w, int h, float u, float v);
// (x, y) limited to the disc of radius 126 around (128, 128); the integer
// form truncates each moved component.
void ClampToDisc126(int& x, int& y);
void ClampToDisc126(float& x, float& y);

// Deletes a renderer texture unless the handle is -1.
void ReleaseTexture(int handle);

// The render target shows the store's textures at the store's size, and the
// store the scene's current layer.
void FinishTexelStore(MRenderTarget& rt, MicroVertexGrid& grid, PaintScene& scene);

}  // namespace scene
