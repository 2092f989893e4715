#pragma once
// The screen-space preview of a fill: one sample record per screen pixel that
// a visible triangle of the paint model covers, the nearest surface winning.
// FillPreviewGrid holds the samples of a screen rectangle; RastFPreview is
// the raster operation that writes them. Many workers may rasterise into one
// grid at once: every accepted pixel update runs under one global spin lock.

#include <atomic>
#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "scene/mesh/raster_op.h"

namespace scene {
class MicroVertexGrid;
class PaintScene;
}  // namespace scene

namespace paint {

// One screen sample.
struct FillPreviewSample {
    int16_t x, y;          // screen pixel (raster pixel plus the raster's offset)
    int16_t column, row;   // micro-vertex of the face patch the pixel shows
    int32_t face;          // -1 for a surface without face (voxel surfaces)
    comms::cVec3 position;
    comms::cVec3 normal;
    comms::cVec3 position2;  // captured equal to position; clients may displace it
    uint32_t outputColour;   // what the preview shows (captured as the base colour)
    uint32_t baseColour;     // the surface colour, coverage in the top byte
    uint32_t normalColour;   // packed detail normal with the coverage on top
    float depth;             // nearest so far; 10,000,000 before the first hit
    uint8_t coverage;        // 255 opaque
    uint8_t mask;            // the current layer's opacity when the grid's layer flag is set
    float u, v;              // texture coordinates in the face's render target
};
static_assert(sizeof(FillPreviewSample) == 76);

// One 64 x 64 texture tile of the drawn preview.
struct PreviewTile {
    int colourTexture = -1;  // renderer handles, -1 none
    int normalTexture = -1;
    int x = 0, y = 0;        // screen pixel of the tile's first pixel
    int width = 64, height = 64;
};
static_assert(sizeof(PreviewTile) == 24);

constexpr float kPreviewEmptyDepth = 10000000.0f;

class FillPreviewGrid {
public:
    FillPreviewGrid() { Init(); }
    FillPreviewGrid(const FillPreviewGrid&) = delete;
    FillPreviewGrid& operator=(const FillPreviewGrid&) = delete;
    ~FillPreviewGrid() { Clear(); }

    int minX = 0, minY = 0, maxX = 0, maxY = 0;  // bounding box of the samples, screen pixels
    // When set, voxel surfaces are not captured and each sample's mask takes
    // the current layer's opacity at its point.
    uint8_t layerFlag = 0;
    DynArray<FillPreviewSample> samples;
    DynArray<PreviewTile> tiles;
    int objectFilter = -1;    // -1 every sub-object
    int materialFilter = -1;  // -1 every material
    // Per pixel of the rectangle, row by row: the index of its sample, -1
    // where no surface was captured. Indices rather than addresses, so the
    // table stays right while the sample array grows.
    DynArray<int32_t> pixelTable;
    int originX = 0, originY = 0, width = 0, height = 0;
    int shadedCount = 0;

    // Everything empty, both filters -1, the layer flag clear.
    void Init();
    // Frees the samples, the tiles (deleting their textures) and the pixel
    // table; the filters and the layer flag stay.
    void Clear();
    // The start of a capture of the rectangle: Clear, then a pixel table of
    // width x height empty entries (sizes truncated toward zero; a rectangle
    // without area captures nothing) and the bounding box (1000000, 1000000,
    // 0, 0).
    void BeginCapture(float x, float y, float width, float height);
    // The sample shown at a screen pixel, or null.
    FillPreviewSample* SampleAt(int x, int y);

    // Replaces the content with what the paint model (and, with the voxel
    // options on and the layer flag clear, the drawn volumes) shows inside
    // the screen rectangle, one sample per pixel, nearest surface first; then
    // the 64 x 64 tiles that hold samples (without textures yet).
    void Capture(float x, float y, float width, float height);
    // Every sample's normal colour from its neighbours' second positions.
    void ComputeShading();
    // (Re)makes the colour and normal textures of every tile from the
    // samples' output and normal colours.
    void BuildTileTextures();
    // Draws the tiles offset by (dx, dy) with the "preview_fill" shader;
    // returns the tile count.
    int Draw(int dx, int dy);

private:
    void MakeTiles();
};


// True when the two transforms map the six probe points (+-50 on each axis)
// to the same places (none more than 0.001 apart).
bool SameTransformOnProbes(const comms::cMat4& a, const comms::cMat4& b);

// The fill tool's preview grid.
FillPreviewGrid& FillToolPreview();
// Set while a choice dialog of the fill highlights a material or object; the
// fill tool clears it on activation and deactivation.
extern bool FillPreviewHighlighted;

// ---- the fill tool's preview (fill_preview_update.cpp)

class FillTool;

// When the fill preview captures and recomputes: the last view transform and
// rectangle, the time of their last change (ms), the stale and force flags
// and the hash of the settings the samples were last computed with.
struct FillPreviewState {
    comms::cMat4 lastView = comms::cMat4::Zero;
    float lastRect[4] = {0, 0, 0, 0};
    double changeTime = 0;
    bool stale = true;
    bool force = true;
    int hash = 0;
};
FillPreviewState& FillPreview();

// The rectangle of this frame: the whole view (moved by (20, 40) and shrunk
// by (20, 50)) while a choice dialog highlights, else the preview window's,
// else (300, 300, 128, 128).
void FillPreviewRect(const FillTool& tool, float out[4]);
// One frame of the fill preview at the time (ms): notes view and rectangle
// changes, captures once they have rested 100 ms (or when forced), then
// recomputes on a settings change and draws. A rectangle of height 4 or
// less does nothing.
void FillPreviewStep(FillTool& tool, double nowMs);
// The hash of everything the preview shows: the tool's XML text, the pen's
// channel switches, colours and state, the gradient handles.
int FillSettingsHash(FillTool& tool);
// Recomputes every sample when the settings hash changed (then shades and
// uploads the tiles); true when it recomputed.
bool UpdateFillPreview(FillTool& tool);
// Draws the preview grid.
void DrawFillPreview();
// After a whole-area fill: the highlights forgotten, the hash 0, the preview
// stale, the highlight flag clear.
void InvalidateFillPreview();

// The per-frame callbacks of the material and object choice dialogs: a
// changed choice (with "UsePreview" on) is highlighted in the view.
void OnFillMaterialPicked();
void OnFillObjectPicked();
// Sets the fill preview grid's two filters and shows the highlight over the
// whole view, captured anew.
void SetFillPreviewFilters(int material, int object);

// The raster operation of the preview: a flat value, copied per worker; the
// only shared state it touches is the target grid, under the global preview
// lock.
class RastFPreview final : public scene::RasterOp {
public:
    RastFPreview();
    RastFPreview(const RastFPreview&) = default;
    RastFPreview& operator=(const RastFPreview&) = default;
    ~RastFPreview() = default;

    FillPreviewGrid* target = nullptr;
    // The paint model's face whose patch is sampled; -1: the triangle's
    // corner colours.
    int face = -1;
    float patchColumnsF = 0.0f, patchRowsF = 0.0f;  // patch size scaling the face parameters
    int patchColumns = 0, patchRows = 0;            // bounds of the layer data read
    // The second triangle of a four-sided face: the face parameters are
    // 1 - d and 1 - e.
    bool flip = false;
    int offsetX = 0, offsetY = 0;  // added to the pixel before it is stored
    int width = 0, height = 0;     // pixels outside 0..width-1 x 0..height-1 are ignored
    // The texel store of the face's render target, when the face paints into
    // one; colour, detail normal and mask then come from it.
    scene::MicroVertexGrid* texelStore = nullptr;
    // The paint model whose faces and layers are read.
    scene::PaintScene* model = nullptr;
    comms::cVec3 positions[3];
    comms::cVec3 normals[3];
    comms::cVec3 tangents[3];
    comms::cVec3 bitangents[3];
    float extras[3] = {0, 0, 0};  // corner mask values without face and texel store
    float colours[3][4] = {};     // corner colours, components 0..255 in packing order
    float uvs[3][2] = {};         // corner texture coordinates

    // d and e are the weights of corners 1 and 2 (corner 0 has 1 - d - e).
    void OnPixel(int x, int y, float depth, float d, float e) override;
};

// The one lock of every preview pixel update.
std::atomic<uint8_t>& FillPreviewLock();

}  // namespace paint
