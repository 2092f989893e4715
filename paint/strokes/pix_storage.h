#pragma once
// The captured texel store: what the surface looks like under a region of
// the screen (or of one render target's texels), held as CapturedTexel
// records in tiles of 32 x 32 store pixels, read back by texel or by an
// opacity-weighted bilinear sample while a tool paints. A texel that has not
// been captured yet is captured on first read, tile by tile. The smudge tool
// and the rectangle transform tool each keep one store for the whole run.
//
// Capturing: the faces of the paint model are filed into the tiles their
// screen bounds touch (IndexFaces); a tile is captured by rasterising its
// faces with the store's per-pixel operation, which keeps the nearest
// surface at every pixel.
//
// Store file part, little-endian: u32 tile count | 0x1000000 (tiles carry
// layer lists), f32 depth scale of the paint model when saved, then per
// tile: i32 tile x, i32 tile y, u32 n, n i32 layer ids, (n + 1) x 1024
// records of 7 f32 (slot 0 first). A load rescales every height from the
// saved depth scale to the current one.
//
// Threads: GetCapturedTexel and SampleBilinear may run on several threads at
// once (the per-point paint passes); everything else runs on the main thread
// outside those passes.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "paint/strokes/stroke_state.h"
#include "scene/mesh/raster_op.h"

class BinStream;

namespace scene {
class MicroVertexGrid;
class PaintScene;
}  // namespace scene

namespace voxel {
class VolumeObject;
struct VoxelCell;
}  // namespace voxel

namespace paint {

static_assert(sizeof(CapturedTexel) == 28);

constexpr int kPixTileSide = 32;
constexpr int kPixTileTexels = kPixTileSide * kPixTileSide;
// The most layer slots a tile may carry (in a store file too).
constexpr uint32_t kMaxPixTileLayers = 8192;

struct PixTile {
    DynArray<int> Faces;           // faces whose screen bounds touch the tile
    DynArray<int32_t> VoxelCells;  // four words per entry: cell x, y, z, object index
    DynArray<int32_t> LayerIds;    // the layers of slots 1..n in all-layers mode
    bool Captured = false;
    CapturedTexel* Texels = nullptr;  // (1 + n) x 1024 records, null until needed

    ~PixTile() { delete[] Texels; }
};

class PixStorage : public scene::RasterOp {
public:
    PixStorage();
    ~PixStorage();
    PixStorage(const PixStorage&) = delete;
    PixStorage& operator=(const PixStorage&) = delete;

    comms::cMat4 ViewMatrix = comms::cMat4::Identity;
    int ViewportWidth = 0, ViewportHeight = 0;
    float CaptureScale = 1.0f;  // store pixels per screen pixel
    float HeightRange = 2.0f;
    bool AllLayers = false;
    int FirstLayerIndex = 1;
    int LayerSlot = 0;  // the slot read and written in all-layers mode
    int ClipRect[4] = {0, 0, 0, 0};  // min x, min y, max x, max y (exclusive)
    // Texture mode: store pixels are the texels of one render target.
    bool TextureMode = false;
    int RenderTarget = -1;
    int RenderTargetWidth = 0, RenderTargetHeight = 0;
    // The texture view's pan and zoom when the texture view was set.
    float ViewPanU = 0, ViewPanV = 0, ViewZoom = 1;

    // ---- what the per-pixel operation reads while one face or cell is
    // rasterised: a voxel source interpolates the corner colours weighted
    // by their fourth component, a grid source samples the texel grid, and
    // otherwise the corner values are interpolated.
    const voxel::VolumeObject* VoxelSource = nullptr;
    float VoxelCorner[3][4] = {};
    scene::MicroVertexGrid* GridSource = nullptr;
    int GridLayerId = -1;
    comms::cVec3 TextureOrigin{0, 0, 0}, TextureEdge1{0, 0, 0}, TextureEdge2{0, 0, 0};
    float CornerColour[3][4] = {};  // c0, c1, c2, specular
    float CornerOpacity[3] = {0, 0, 0};
    float CornerHeight[3] = {0, 0, 0};

    // Frees every tile and the captured set; the filing starts again. The
    // view, scale, height range and slot stay.
    void Clear();
    // Frees the tiles' texels and marks them uncaptured; the filing stays.
    void DropTexels();

    // The record of (x, y) in the current slot, with its tile and texels
    // made when missing; null when they cannot be had.
    CapturedTexel* GetTexel(uint32_t x, uint32_t y);
    // The record of (x, y), capturing its tile first when it has not been;
    // without texels, or for a slot the tile does not carry, the empty
    // texel when wantEmpty is set, else null.
    const CapturedTexel* GetCapturedTexel(int x, int y, bool wantEmpty);
    // The opacity-weighted bilinear sample at the screen position (x, y):
    // store pixel (x, y) x capture scale, or in texture mode the texel the
    // texture view showed there when the view was set (the texture wraps).
    void SampleBilinear(float x, float y, CapturedTexel* out);
    // The same at store pixel (x, y) itself.
    void SampleStorePixel(float x, float y, CapturedTexel* out);

    // One covered pixel of a rasterised triangle: clipped, depth tested
    // (the nearest wins, equal depth overwrites), then filled from the grid
    // source or the corner values.
    void OnPixel(int x, int y, float z, float b1, float b2) override;

    void SaveToStream(BinStream& out);
    // False, leaving the store empty, when the part is damaged.
    bool LoadFromStream(BinStream& in);

    // ---- capture
    // The view of a capture: the scene camera's view-projection and the
    // viewport; capture scale 1. While the 2D texture view is shown, the
    // texture view instead.
    void SetView(const comms::cMat4& viewProjection, int viewportWidth, int viewportHeight);
    // Texture mode over the paint model's current render target.
    void SetTextureView();
    void SetFirstLayer(bool allowBottom);
    // Window pixels (x, y) and depth of a world point (before the capture scale).
    comms::cVec3 ToScreen(const comms::cVec3& world) const;
    // Files faces into the tiles their projected corners touch: at most 500
    // per call within 5 ms unless complete; then, once per view, the cell
    // meshes of every volume by their boxes. A new view starts again.
    void IndexFaces(scene::PaintScene& scene, bool complete);
    // Captures every filed tile under the screen rectangle.
    void CaptureRegion(float x, float y, float w, float h);
    void CaptureTile(int tx, int ty);
    // Texture mode: the render target's texel grid and its patch faces.
    void CaptureTextureTile(PixTile& tile, int tx, int ty);
    void CapturePatchFace(scene::PaintScene& scene, int face);
    void CaptureGridFace(scene::PaintScene& scene, int face);
    // Rasterises a cell mesh of VolumeList[object] through the object's matrix.
    void CaptureVoxelCell(const voxel::VoxelCell& cell, int32_t x, int32_t y, int32_t z, int object,
                          const comms::cMat4& objectMatrix, scene::PaintScene& scene);

    // ---- exchange of a region with an image editor as a layered PSD file:
    // "Specular", "HeightMap" and "Color", each of the region's size, 8 bits,
    // four channels. Heights are coded g = trunc((h / R + 0.5) x 255) with R
    // = HeightRange, twice the largest height magnitude of the region.
    // False when the file could not be written.
    bool ExportPsd(const char* path, float x, float y, float w, float h);
    // Merges the file into the region at (x, y): heights whose code the
    // editor changed, specular and colour; returns the region filled (the
    // origin with the file's size). A file that cannot be read, is not 8 bits
    // with three or more channels, or is larger than 16384 on a side is
    // refused with a message and changes nothing; (x, y, w, h) comes back.
    void ImportPsd(const char* path, float x, float y, float w, float h, float out[4]);

    int TileCount() const { return Tiles.NodesInUse(); }
    // Some face has been captured since the last Clear or DropTexels.
    bool HasCapturedFaces() const { return CapturedSet.NodesInUse() > 0 || CapturedCells.NodesInUse() > 0; }
    PixTile* FindTile(int tx, int ty);

private:
    PixTile* TileAt(int tx, int ty, bool create);
    void IndexCells();
    // All layers: slot 0 of every texel of the tile becomes the composite of
    // its layer slots over the bottom layer, masked as at the prime face.
    void CompositeSlots(scene::PaintScene& scene, PixTile& tile, int primeFace);
    bool EnsureTexels(PixTile& tile);
    bool FaceCaptured(int face);
    void CapturedLayers(DynArray<int32_t>& out) const;
    // HeightRange from the region's heights (texels made where missing); the
    // given fallback when they are all 0.
    void MeasureHeightRange(int x0, int y0, int w, int h, float fallback);

    UniHash<UniKey2, PixTile*> Tiles{1021};
    UniHash<int, int> CapturedSet{4093};
    UniHash<UniKey4, int> CapturedCells{4093};
    int IndexedCount = 0;
    bool HasFilingView = false;
    comms::cMat4 FilingView = comms::cMat4::Identity;
    CapturedTexel Empty;
    scene::PaintScene* CaptureScene = nullptr;
};

// Any render target of the paint model carries a texel grid.
bool AnyRenderTargetHasGrid(const scene::PaintScene& scene);

}  // namespace paint
