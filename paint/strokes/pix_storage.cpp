/*
 * Holds what the current view or texture shows as texels in tiles of 32 x 32 pixels, each with
 * colour, height, specular, opacity and depth. SetView picks screen or texture space, and in
 * screen space IndexFaces then files faces and voxel cells under the tiles they cover. A tile's
 * texels are read from the scene when GetCapturedTexel first needs it or CaptureRegion names it;
 * OnPixel writes them with a depth test. With AllLayers on, slots 1 and up hold one layer each and
 * CompositeSlots builds slot 0 from them. The capture methods pass their source to OnPixel through
 * members such as LayerSlot, GridSource and VoxelSource, so those must be set before and reset
 * after drawing.
 */
#include "paint/strokes/pix_storage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/spinlock.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/fill/fill_preview.h"
#include "paint/layers/layer_accumulator.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/patch_texel.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/panels/panels.h"
#include "ui/panels/texture_editor.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"

namespace paint {

using comms::cVec3;
using comms::cVec4;

namespace {

// Shared by both stores: the tile lock and the record lock are taken inside
// the capture lock, in that order.
std::atomic<uint8_t> TileLock{0};
// Guards the allocation of a tile's texels and the layer list that goes with it.
std::atomic<uint8_t> RecordLock{0};
// GetCapturedTexel holds this during the whole lookup, because a capture works through shared
// members (ClipRect, LayerSlot, the corner values) that two captures at once would overwrite.
std::atomic<uint8_t> CaptureLock{0};

// Sits above the 24 bits of the tile count in the stream header and tells the loader that a layer
// list precedes each tile's texels.
constexpr uint32_t kLayerListFlag = 0x1000000u;
// Records go to the stream as raw bytes, so a change to the layout of CapturedTexel changes the
// stored format as well.
constexpr int kRecordBytes = int(sizeof(CapturedTexel));
constexpr int kFacesPerCall = 500;
constexpr int kFilingBudgetMs = 5;
// Tiles are filed for indices 0 to 256, which reaches pixel 8223.
constexpr int kMaxTileIndex = 256;

UniKey2 TileKey(int tx, int ty) { return UniKey2(uint32_t(tx), uint32_t(ty)); }

// Must round down to agree with the `& 31` used for the place inside a tile: -1 gives tile -1 and
// offset 31, whereas a division would give tile 0.
int TileOf(int v) { return v >> 5; }  // arithmetic: floor(v / 32)

// The scene's bottom-to-top visible layers from `first`, by id.
void VisibleLayers(const scene::PaintScene& s, int first, DynArray<int32_t>& out) {
    out.NValues = 0;
    for (int i = std::max(0, first); i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->Visible) out.Add(s.Layers[i]->LayerID);
}

// b1 and b2 are the weights of corners 1 and 2; corner 0 gets the rest.
float Lerp3(const float v[3], float b1, float b2) { return v[0] + (v[1] - v[0]) * b1 + (v[2] - v[0]) * b2; }

// a and b are the upper pair, c and d the pair one step on in y. At fx = fy = 1 the sum reduces to
// d.
float Bilerp(float a, float b, float c, float d, float fx, float fy) {
    return a + (b - a) * fx + (c - a) * fy + (a + d - b - c) * fx * fy;
}

// The corners of a face, in face order, without the closing repeat.
void FaceCorners(const scene::PaintScene& s, int f, std::vector<int>& out) {
    out.clear();
    UniHash<int, int>::Iterator it;
    const_cast<scene::PaintScene&>(s).FaceCorners.BeginKey(f, it);
    while (const int* c = const_cast<scene::PaintScene&>(s).FaceCorners.NextValue(it)) out.push_back(*c);
    // A face stored as a, b, c, a comes out as a, b, c, so callers can count real corners.
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
}

// Such faces are read from the render target's grid; the others go through their micro vertices.
// The two capture paths rely on this test to stay apart.
bool PerPixelFace(const scene::PaintScene& s, const scene::FacePatch& f) {
    return !f.MicroVertices && f.RenderTarget >= 0 && s.GetRenderTargetGrid(f.RenderTarget) != nullptr;
}

// P(s, t) = P0 + (P1 - P0) s + (P3 - P0) t + (P2 - P3 - P1 + P0) s t, depth 0.
cVec3 TexturePoint(const cVec3 P[4], float s, float t) {
    // The corners run round the quad: s = t = 1 gives P[2], not P[3].
    const cVec3 p = P[0] + (P[1] - P[0]) * s + (P[3] - P[0]) * t + (P[2] - P[3] - P[1] + P[0]) * (s * t);
    return cVec3(p.x, p.y, 0);
}

int64_t NowMs() {
    using namespace std::chrono;
    // A steady clock keeps the time budget right when the system time is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool AnyRenderTargetHasGrid(const scene::PaintScene& s) {
    for (int r = 0; r < s.RenderTargets.NValues; ++r)
        if (s.GetRenderTargetGrid(r)) return true;
    return false;
}

PixStorage::PixStorage() {
    // Without a grid the bottom layer, index 0, is left out of the visible layers.
    FirstLayerIndex = AnyRenderTargetHasGrid(scene::AppScene) ? 0 : 1;
}

PixStorage::~PixStorage() { Clear(); }

// Drops the tiles along with what was filed under them, so IndexedCount returns to 0 and the next
// IndexFaces starts from the first face. AllLayers is switched off too; a caller that wants to
// keep it must save it first, as IndexFaces does.
void PixStorage::Clear() {
    decltype(Tiles)::Iterator it;
    Tiles.Begin(it);
    while (auto* node = Tiles.NextNode(it)) delete node->value;
    Tiles.Clear();
    CapturedSet.Clear();
    CapturedCells.Clear();
    IndexedCount = 0;
    AllLayers = false;
}

// Keeps the tiles and their lists of faces and cells, so that the same view can be captured again
// without filing. The captured marks have to go as well, otherwise FaceCaptured would skip the
// faces and the new texels would stay blank.
void PixStorage::DropTexels() {
    decltype(Tiles)::Iterator it;
    Tiles.Begin(it);
    while (auto* node = Tiles.NextNode(it)) {
        node->value->Captured = false;
        delete[] node->value->Texels;
        node->value->Texels = nullptr;
    }
    CapturedSet.Clear();
    CapturedCells.Clear();
}

PixTile* PixStorage::FindTile(int tx, int ty) {
    PixTile** t = Tiles.Get(TileKey(tx, ty));
    return t ? *t : nullptr;
}

// The lookup is repeated under the lock because another thread may have added the tile in between;
// adding it twice would split its contents. Returns null when the tile is absent and not to be
// created, or cannot be allocated.
PixTile* PixStorage::TileAt(int tx, int ty, bool create) {
    if (PixTile* t = FindTile(tx, ty)) return t;
    if (!create) return nullptr;
    SpinLock::Scoped hold(&TileLock);
    if (PixTile* t = FindTile(tx, ty)) return t;
    auto* tile = new (std::nothrow) PixTile();
    if (tile) Tiles.Add(TileKey(tx, ty), tile);
    return tile;
}

void PixStorage::CapturedLayers(DynArray<int32_t>& out) const {
    const scene::PaintScene& s = CaptureScene ? *CaptureScene : scene::AppScene;
    if (AllLayers) {
        VisibleLayers(s, FirstLayerIndex, out);
    } else {
        out.NValues = 0;
        out.Add(s.CurrentLayerId);
    }
}

// Allocates one slot of texels plus one per visible layer when AllLayers is on. The layer list is
// fixed at this moment: slot j + 1 belongs to LayerIds[j] for as long as these texels live,
// whatever happens to the scene's layers later.
bool PixStorage::EnsureTexels(PixTile& tile) {
    if (tile.Texels) return true;
    SpinLock::Scoped hold(&RecordLock);
    if (tile.Texels) return true;
    tile.LayerIds.NValues = 0;
    if (AllLayers) VisibleLayers(CaptureScene ? *CaptureScene : scene::AppScene, FirstLayerIndex, tile.LayerIds);
    const uint64_t count = (uint64_t(tile.LayerIds.NValues) + 1) * kPixTileTexels;
    // The byte count must fit an int, since SaveToStream hands it to the stream as one.
    if (count > uint64_t(INT32_MAX) / kRecordBytes) return false;
    CapturedTexel* texels = new (std::nothrow) CapturedTexel[size_t(count)];
    if (!texels) return false;
    // Set last, after the list is filled, because the test at the top runs without the lock.
    tile.Texels = texels;
    return true;
}

// Creates the tile and its texels where needed but captures nothing, so the capture code can write
// through it. A LayerSlot outside the tile's list falls back to slot 0.
CapturedTexel* PixStorage::GetTexel(uint32_t x, uint32_t y) {
    PixTile* tile = TileAt(TileOf(int(x)), TileOf(int(y)), true);
    if (!tile || !EnsureTexels(*tile)) return nullptr;
    const int slot = AllLayers && LayerSlot >= 0 && LayerSlot <= tile->LayerIds.NValues ? LayerSlot : 0;
    // Pixel (37, 66) lies in tile (1, 2) at offset 5 + 32 * 2 = 69 of the slot.
    return &tile->Texels[size_t(slot) * kPixTileTexels + (x & 31) + 32 * (y & 31)];
}

// Captures the tile on its first use. Tiles without texels and slots outside the list give Empty
// or null as the caller asked. The pointer leads into the tile, so it is good only until Clear or
// DropTexels.
const CapturedTexel* PixStorage::GetCapturedTexel(int x, int y, bool wantEmpty) {
    SpinLock::Scoped hold(&CaptureLock);
    const int tx = TileOf(x), ty = TileOf(y);
    PixTile* tile = TileAt(tx, ty, true);
    if (tile && !tile->Captured) CaptureTile(tx, ty);
    // Unlike GetTexel, a wrong slot is reported here rather than replaced by slot 0.
    const bool badSlot = AllLayers && tile && (LayerSlot < 0 || LayerSlot > tile->LayerIds.NValues);
    if (!tile || !tile->Texels || badSlot) return wantEmpty ? &Empty : nullptr;
    const int slot = AllLayers ? LayerSlot : 0;
    return &tile->Texels[size_t(slot) * kPixTileTexels + (x & 31) + 32 * (y & 31)];
}

void PixStorage::SampleBilinear(float x, float y, CapturedTexel* out) {
    if (!TextureMode) {
        SampleStorePixel(x * CaptureScale, y * CaptureScale, out);
        return;
    }
    // The texture view as it was when the capture was set up: the view may
    // have been panned or zoomed since. The pan and zoom go into a copy of the
    // view's transform, not into the view, as samples run on several threads.
    const ui::TextureEditorView& view = ui::TextureEditor();
    if (view.Rect[2] > 0 && view.Rect[3] > 0 && RenderTargetWidth > 0 && RenderTargetHeight > 0) {
        ui::TextureViewTransform t = ui::CurrentTextureViewTransform();
        t.panU = ViewPanU, t.panV = ViewPanV;
        if (ViewZoom > 0) t.zoom = ViewZoom;
        float u = 0, vDown = 0;
        t.ViewToTexture(x - view.OriginX, y - view.OriginY, &u, &vDown);
        const float v = 1 - vDown;
        // The texture repeats: u = 1.25 reads at a quarter of the width, and u = -0.25 at three
        // quarters.
        x = (u - std::floor(u)) * float(RenderTargetWidth);
        y = (v - std::floor(v)) * float(RenderTargetHeight);
    }
    SampleStorePixel(x, y, out);
}

// Blends the four store pixels around (x, y). The neighbours are asked for with wantEmpty, so none
// of the pointers is null and the edge of the capture fades into Empty.
void PixStorage::SampleStorePixel(float x, float y, CapturedTexel* out) {
    const int ix = scene::CellOf(x), iy = scene::CellOf(y);
    const float fx = x - float(ix), fy = y - float(iy);
    const CapturedTexel* a = GetCapturedTexel(ix, iy, true);
    const CapturedTexel* b = GetCapturedTexel(ix + 1, iy, true);
    const CapturedTexel* c = GetCapturedTexel(ix, iy + 1, true);
    const CapturedTexel* d = GetCapturedTexel(ix + 1, iy + 1, true);
    CapturedTexel r;
    r.Opacity = Bilerp(a->Opacity, b->Opacity, c->Opacity, d->Opacity, fx, fy);
    r.Height = Bilerp(a->Height, b->Height, c->Height, d->Height, fx, fy);
    r.Depth = Bilerp(a->Depth, b->Depth, c->Depth, d->Depth, fx, fy);
    r.Specular = Bilerp(a->Specular, b->Specular, c->Specular, d->Specular, fx, fy);
    for (int k = 0; k < 3; ++k) {
        // Colours are weighted by opacity so that empty neighbours do not darken them: halfway
        // between 200 at opacity 1 and a texel of opacity 0, the sum is 100 and the opacity 0.5,
        // which gives 200 again.
        float v = Bilerp(a->Colour[k] * a->Opacity, b->Colour[k] * b->Opacity, c->Colour[k] * c->Opacity,
                         d->Colour[k] * d->Opacity, fx, fy);
        if (r.Opacity > 0) v /= r.Opacity;
        r.Colour[k] = std::clamp(v, 0.0f, 255.0f);
    }
    *out = r;
}

// Writes one pixel of the current triangle into the slot chosen by LayerSlot; b1 and b2 weigh its
// second and third corner. VoxelSource is tested before GridSource, and with neither set the patch
// corner values are used.
void PixStorage::OnPixel(int x, int y, float z, float b1, float b2) {
    if (x < ClipRect[0] || x >= ClipRect[2] || y < ClipRect[1] || y >= ClipRect[3]) return;
    CapturedTexel* r = GetTexel(uint32_t(x), uint32_t(y));
    // The smaller z wins and an equal one overwrites. In texture space z is 0 everywhere, so there
    // the later triangle wins.
    if (!r || r->Depth < z) return;
    r->Depth = z;
    if (VoxelSource) {
        float p[3][3], w[3];
        // The fourth corner value is a weight from 0 to 255. Colours are multiplied by it,
        // interpolated and divided by the interpolated weight, so a corner of weight 0 lends no
        // colour.
        for (int i = 0; i < 3; ++i) {
            w[i] = VoxelCorner[i][3];
            for (int k = 0; k < 3; ++k) p[i][k] = VoxelCorner[i][k] * w[i];
        }
        const float weight = Lerp3(w, b1, b2);
        for (int k = 0; k < 3; ++k) {
            const float v[3] = {p[0][k], p[1][k], p[2][k]};
            const float c = weight > 0 ? Lerp3(v, b1, b2) / weight : p[0][k];
            r->Colour[k] = std::clamp(c, 0.0f, 255.0f);
        }
        r->Specular = 0;
        r->Opacity = weight / 255.0f;
        return;
    }
    if (GridSource) {
        // The corner weights give the texture position, and the texel is read from the grid there,
        // so the grid's detail inside the triangle is kept instead of being interpolated from the
        // corners.
        const cVec3 uv = TextureOrigin + TextureEdge1 * b1 + TextureEdge2 * b2;
        scene::TileLayerTexel sample{};
        GridSource->SampleUV(uv.x, uv.y, GridLayerId, &sample, false);
        float c[4];
        UnpackColor(sample.Colour, c);
        r->Height = sample.Depth;
        r->Colour[0] = c[0], r->Colour[1] = c[1], r->Colour[2] = c[2];
        r->Specular = float(sample.Specular);
        r->Opacity = c[3] / 255.0f;
        return;
    }
    r->Height = Lerp3(CornerHeight, b1, b2);
    r->Opacity = Lerp3(CornerOpacity, b1, b2);
    for (int k = 0; k < 3; ++k) {
        const float v[3] = {CornerColour[0][k], CornerColour[1][k], CornerColour[2][k]};
        r->Colour[k] = Lerp3(v, b1, b2);
    }
    const float s[3] = {CornerColour[0][3], CornerColour[1][3], CornerColour[2][3]};
    r->Specular = Lerp3(s, b1, b2);
}

// ---- the store file part

void PixStorage::SaveToStream(BinStream& out) {
    // The tiles are collected first because their count goes ahead of them; tiles that were filed
    // but have no texels are left out.
    std::vector<std::pair<UniKey2, PixTile*>> tiles;
    decltype(Tiles)::Iterator it;
    Tiles.Begin(it);
    while (auto* node = Tiles.NextNode(it))
        if (node->value->Texels) tiles.emplace_back(node->key, node->value);
    out.WriteDWORD(int(uint32_t(tiles.size()) | kLayerListFlag));
    // Heights are stored in this scale; the loader converts them when its own scale differs.
    const float scale = LayerDepthScale(scene::AppScene);
    out.Write(&scale, 4);
    for (const auto& [key, tile] : tiles) {
        out.WriteDWORD(int(key.k1));
        out.WriteDWORD(int(key.k2));
        out.WriteDWORD(tile->LayerIds.NValues);
        for (int i = 0; i < tile->LayerIds.NValues; ++i) out.WriteDWORD(tile->LayerIds[i]);
        out.Write(tile->Texels, (tile->LayerIds.NValues + 1) * kPixTileTexels * kRecordBytes);
    }
}

// Replaces the store's contents. Each failure goes through refuse, which clears again, so a
// damaged stream leaves an empty store rather than half of one. Sizes are compared with the bytes
// left before anything is allocated from them.
bool PixStorage::LoadFromStream(BinStream& in) {
    Clear();
    LayerSlot = 0;
    auto left = [&]() { return int64_t(in.Size()) - int64_t(in.ReadPos()); };
    auto refuse = [&](const char* why) {
        hooks::Log("Captured texels: %s; the capture is dropped", why);
        Clear();
        return false;
    };
    if (left() < 8) return refuse("the part is cut off");
    const uint32_t header = uint32_t(in.ReadDWORD());
    const uint32_t count = header & 0xFFFFFFu, flags = header >> 24;
    float saved = 1.0f;
    in.Read(&saved, 4);
    const float current = LayerDepthScale(scene::AppScene);
    // Saved at scale 2 and loaded at scale 4, heights are multiplied by 0.5. If either scale is
    // unusable they stay as stored.
    const float k = std::isfinite(saved) && saved > 0 && current > 0 ? saved / current : 1.0f;
    // The least a tile can take: two key words, the layer count when lists are present, and one
    // slot of texels. It lets an impossible tile count be refused before the loop.
    const int64_t smallest = 8 + (flags >= 1 ? 4 : 0) + int64_t(kPixTileTexels) * kRecordBytes;
    if (int64_t(count) * smallest > left()) return refuse("more tiles than the part holds");
    for (uint32_t t = 0; t < count; ++t) {
        if (left() < 8) return refuse("a tile is cut off");
        const int tx = int32_t(in.ReadDWORD()), ty = int32_t(in.ReadDWORD());
        uint32_t n = 0;
        std::vector<int32_t> ids;
        // Without the flag there is no list; n stays 0 and the tile has a single slot.
        if (flags >= 1) {
            if (left() < 4) return refuse("a tile is cut off");
            n = uint32_t(in.ReadDWORD());
            if (n > kMaxPixTileLayers || int64_t(n) * 4 > left()) return refuse("a layer list is damaged");
            ids.resize(n);
            if (n) in.Read(ids.data(), int(n * 4));
        }
        // One more slot than layers, as slot 0 holds the composite or the single captured layer.
        const int64_t records = (int64_t(n) + 1) * kPixTileTexels;
        if (records * kRecordBytes > left()) return refuse("a tile's texels are cut off");
        auto* tile = new (std::nothrow) PixTile();
        CapturedTexel* texels = tile ? new (std::nothrow) CapturedTexel[size_t(records)] : nullptr;
        if (!texels) {
            delete tile;
            return refuse("the texels cannot be held");
        }
        tile->Texels = texels;
        if (in.Read(texels, int(records * kRecordBytes)) != int(records * kRecordBytes)) {
            delete tile;
            return refuse("a tile's texels are cut off");
        }
        for (int64_t i = 0; i < records; ++i) texels[i].Height *= k;
        for (int32_t id : ids) tile->LayerIds.Add(id);
        // Clear switched this off; a single tile with a layer list is enough to switch it on for
        // the store.
        if (n > 0) AllLayers = true;
        // Keeps GetCapturedTexel from capturing the scene over the loaded texels.
        tile->Captured = true;
        if (PixTile* old = FindTile(tx, ty)) {
            // A repeated key replaces the earlier tile.
            delete old;
            Tiles.Replace(TileKey(tx, ty), tile);
        } else {
            Tiles.Add(TileKey(tx, ty), tile);
        }
    }
    return true;
}

// ---- capture

void PixStorage::SetView(const comms::cMat4& viewProjection, int viewportWidth, int viewportHeight) {
    if (ui::TextureViewIsPaintReceiver()) {
        SetTextureView();
        return;
    }
    TextureMode = false;
    // Only stored here. IndexFaces compares it with the view of the last filing and drops the
    // capture when the two differ.
    ViewMatrix = viewProjection;
    ViewportWidth = viewportWidth;
    ViewportHeight = viewportHeight;
    CaptureScale = 1.0f;
    FirstLayerIndex = AnyRenderTargetHasGrid(scene::AppScene) ? 0 : 1;
}

void PixStorage::SetTextureView() {
    TextureMode = true;
    CaptureScale = 1.0f;
    // Pan and zoom are remembered so that SampleBilinear can map window positions as they were at
    // this moment.
    ViewPanU = ui::TextureEditor().PanU;
    ViewPanV = ui::TextureEditor().PanV;
    ViewZoom = ui::TextureEditor().Zoom;
    const scene::PaintScene& s = CaptureScene ? *CaptureScene : scene::AppScene;
    RenderTarget = s.ActiveTextureSet;
    // The size stays 0 when there is no active texture set; CaptureTextureTile then does nothing
    // and SampleBilinear leaves its position unmapped.
    RenderTargetWidth = RenderTargetHeight = 0;
    if (RenderTarget >= 0 && RenderTarget < s.RenderTargets.NValues && s.RenderTargets[RenderTarget]) {
        RenderTargetWidth = s.RenderTargets[RenderTarget]->rtSizeX;
        RenderTargetHeight = s.RenderTargets[RenderTarget]->rtSizeY;
    }
}

void PixStorage::SetFirstLayer(bool allowBottom) {
    FirstLayerIndex = allowBottom && AnyRenderTargetHasGrid(scene::AppScene) ? 0 : 1;
}

cVec3 PixStorage::ToScreen(const cVec3& world) const {
    const cVec4 p = cVec4(world.x, world.y, world.z, 1.0f) * ViewMatrix;
    // Avoids the division by zero for a point in the plane of the eye.
    if (p.w == 0) return cVec3(0, 0, p.z);
    // Maps -1..1 to the viewport with y turned downwards: in a view 800 wide, 0 lands on pixel
    // 400. z is not divided by w, and IndexFaces tests its sign.
    return cVec3((p.x / p.w + 1.0f) * float(ViewportWidth) * 0.5f, (1.0f - p.y / p.w) * float(ViewportHeight) * 0.5f,
                 p.z);
}

// Files the faces in portions, so that a large model does not stall a frame, and resumes at
// IndexedCount on the next call. The count runs over the faces first and the voxel cells after
// them. Of 1200 faces, three calls file 500, 500 and 200 when time allows, and a fourth files the
// cells. With complete set, the remaining faces go in one call.
void PixStorage::IndexFaces(scene::PaintScene& s, bool complete) {
    CaptureScene = &s;
    if (!HasFilingView || !SameTransformOnProbes(ViewMatrix, FilingView)) {
        // Clear resets AllLayers, so it is carried across.
        const bool all = AllLayers;
        HasFilingView = true;
        FilingView = ViewMatrix;
        Clear();
        AllLayers = all;
    }
    int64_t cellTotal = 0;
    for (int o = 0; o < voxel::VolumeList.Count(); ++o)
        if (voxel::VolumeList[o]) cellTotal += voxel::VolumeList[o]->cells.NodesInUse();
    const int facesLeft = s.Faces.NValues - IndexedCount;
    if (facesLeft <= 0) {
        // IndexCells files the cells in one go; adding the whole remainder makes later calls
        // return at once until faces or cells are added.
        const int64_t totalLeft = int64_t(s.Faces.NValues) + cellTotal - IndexedCount;
        if (totalLeft > 0) {
            IndexCells();
            IndexedCount += int(totalLeft);
        }
        return;
    }
    const int n = complete ? facesLeft : std::min(facesLeft, kFacesPerCall);
    const int64_t start = NowMs();
    std::vector<int> corners;
    int handled = 0;
    for (int i = 0; i < n; ++i) {
        const int f = IndexedCount + i;
        // Hidden and rejected faces count as handled too, otherwise the next call would meet them
        // again.
        handled = i + 1;
        const scene::FacePatch& face = s.Faces[f];
        bool keep = face.Visible != 0;
        // The box starts inside out, so the first corner sets both ends.
        float lo[2] = {1e7f, 1e7f}, hi[2] = {-1e7f, -1e7f};
        if (keep) {
            FaceCorners(s, f, corners);
            for (int c : corners) {
                const cVec3 p = ToScreen(s.Vertices[int(s.Corners[c].VertexIndex)].Position * s.DisplayScale) *
                                CaptureScale;
                if (!(p.z > 0)) {
                    keep = false;  // a corner behind the camera
                    break;
                }
                lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
                hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
            }
            keep = keep && !corners.empty();
        }
        if (keep) {
            int tx0 = TileOf(int(lo[0])), ty0 = TileOf(int(lo[1])), tx1 = TileOf(int(hi[0])), ty1 = TileOf(int(hi[1]));
            // Tested before the limits are applied: a face that spans 512 tiles or more in a
            // direction is left out rather than filed along the whole edge.
            if (tx1 - tx0 < 512 && ty1 - ty0 < 512) {
                // A box from -40 to 100 covers tiles -2 to 3 and is filed under 0 to 3. One wholly
                // off the screen to the left ends up with tx1 below tx0 and is filed nowhere.
                tx0 = std::max(tx0, 0), ty0 = std::max(ty0, 0);
                tx1 = std::min(tx1, kMaxTileIndex), ty1 = std::min(ty1, kMaxTileIndex);
                for (int ty = ty0; ty <= ty1; ++ty)
                    for (int tx = tx0; tx <= tx1; ++tx)
                        if (PixTile* t = TileAt(tx, ty, true)) t->Faces.Add(f);
            }
        }
        // The clock is read after every sixteenth face only, so a call may overrun the budget by
        // up to sixteen faces.
        if (!complete && i % 16 == 15 && NowMs() - start > kFilingBudgetMs) break;
    }
    IndexedCount += handled;
}

// Files each cell by the screen box of its mesh bounds, which is coarser than its triangles but
// needs only eight projected points.
void PixStorage::IndexCells() {
    for (int o = 0; o < voxel::VolumeList.Count(); ++o) {
        voxel::VolumeObject* v = voxel::VolumeList[o];
        if (!v) continue;
        voxel::VolumeObject::CellTable::Iterator it;
        v->cells.Begin(it);
        while (auto* node = v->cells.NextNode(it)) {
            const voxel::VoxelCell* cell = node->value;
            if (!cell || !cell->mesh || cell->mesh->vertices.Count() == 0) continue;
            const voxel::VolumeBox& b = cell->mesh->bounds;
            // The negated form skips inverted boxes and those with NaN bounds.
            if (!(b.min[0] <= b.max[0] && b.min[1] <= b.max[1])) continue;
            float lo[2] = {1e4f, 1e4f}, hi[2] = {-1e4f, -1e4f};
            // The bits of c choose the corner: c = 5 takes max x, min y and max z.
            for (int c = 0; c < 8; ++c) {
                const cVec4 w = cVec4(c & 1 ? b.max[0] : b.min[0], c & 2 ? b.max[1] : b.min[1],
                                      c & 4 ? b.max[2] : b.min[2], 1.0f) * v->volumeToWorld;
                const cVec3 p = ToScreen(cVec3(w.x, w.y, w.z)) * CaptureScale;
                lo[0] = std::min(lo[0], std::floor(p.x)), lo[1] = std::min(lo[1], std::floor(p.y));
                hi[0] = std::max(hi[0], std::floor(p.x)), hi[1] = std::max(hi[1], std::floor(p.y));
            }
            int tx0 = TileOf(int(lo[0])), ty0 = TileOf(int(lo[1])), tx1 = TileOf(int(hi[0])), ty1 = TileOf(int(hi[1]));
            if (tx1 < tx0 || ty1 < ty0 || tx1 - tx0 >= 128 || ty1 - ty0 >= 128) continue;
            tx0 = std::clamp(tx0, 0, kMaxTileIndex), ty0 = std::clamp(ty0, 0, kMaxTileIndex);
            tx1 = std::clamp(tx1, 0, kMaxTileIndex), ty1 = std::clamp(ty1, 0, kMaxTileIndex);
            // Four words make one entry: the three parts of the cell's key and the volume's index.
            // CaptureTile reads the list in steps of four, so they must be added together and in
            // this order.
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx)
                    if (PixTile* t = TileAt(tx, ty, true))
                        for (int32_t word : {int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), o})
                            t->VoxelCells.Add(word);
        }
    }
}

// Both ends of the tile range are included: x = 30 with w = 10 touches tiles 0 and 1. Tiles that
// do not exist are passed over by CaptureTile, so in screen space the faces must be filed first.
void PixStorage::CaptureRegion(float x, float y, float w, float h) {
    const float s = CaptureScale;
    const int x0 = int(std::max(0.0f, x * s)), y0 = int(std::max(0.0f, y * s));
    const int x1 = int((x + w) * s), y1 = int((y + h) * s);
    for (int ty = TileOf(y0); ty <= TileOf(y1); ++ty)
        for (int tx = TileOf(x0); tx <= TileOf(x1); ++tx) CaptureTile(tx, ty);
}

void PixStorage::CaptureTile(int tx, int ty) {
    PixTile* tile = FindTile(tx, ty);
    if (!tile) return;
    // Set before any work, so a tile that turns out to be empty is not tried again at each lookup.
    tile->Captured = true;
    if (TextureMode) {
        CaptureTextureTile(*tile, tx, ty);
        return;
    }
    // The clip covers the view, not the tile: a face is drawn into the tiles it reaches in one
    // pass, and FaceCaptured then skips it when those tiles have their turn.
    ClipRect[0] = ClipRect[1] = 0;
    ClipRect[2] = int(float(ViewportWidth) * CaptureScale);
    ClipRect[3] = int(float(ViewportHeight) * CaptureScale);
    if (tile->Faces.NValues == 0 && tile->VoxelCells.NValues == 0) return;
    if (!EnsureTexels(*tile)) return;
    scene::PaintScene& s = CaptureScene ? *CaptureScene : scene::AppScene;
    for (int i = 0; i < tile->Faces.NValues; ++i) {
        const int f = tile->Faces[i];
        if (f < 0 || f >= s.Faces.NValues) continue;  // the model changed since the filing
        if (PerPixelFace(s, s.Faces[f])) CaptureGridFace(s, f);
        else CapturePatchFace(s, f);
    }
    for (int i = 0; i + 3 < tile->VoxelCells.NValues; i += 4) {
        const int32_t* e = &tile->VoxelCells[i];
        if (e[3] < 0 || e[3] >= voxel::VolumeList.Count() || !voxel::VolumeList[e[3]]) continue;
        voxel::VolumeObject& v = *voxel::VolumeList[e[3]];
        // The cell is looked up again by its key, since it may have been removed after the filing.
        const voxel::VoxelCell* cell = v.FindCell(e[0], e[1], e[2]);
        if (cell && cell->mesh) CaptureVoxelCell(*cell, e[0], e[1], e[2], e[3], v.volumeToWorld, s);
    }
    if (AllLayers) {
        // CompositeSlots takes its masks from a single face for the whole tile: the last one filed
        // here, or face 0 when the tile holds only voxel cells.
        const int prime = tile->Faces.NValues > 0 ? tile->Faces[tile->Faces.NValues - 1] : 0;
        if (prime >= 0 && prime < s.Faces.NValues) CompositeSlots(s, *tile, prime);
    }
}

// Reads the tile straight from the texture: first the texels of the render target's grid, then the
// patch faces laid over them. No filing is needed, as the scene's UV cells tell which faces meet
// the tile.
void PixStorage::CaptureTextureTile(PixTile& tile, int tx, int ty) {
    scene::PaintScene& s = CaptureScene ? *CaptureScene : scene::AppScene;
    const int r = RenderTarget, W = RenderTargetWidth, H = RenderTargetHeight;
    if (r < 0 || r >= s.RenderTargets.NValues || W <= 0 || H <= 0) return;
    ClipRect[0] = ClipRect[1] = 0;
    ClipRect[2] = W, ClipRect[3] = H;
    if (!EnsureTexels(tile)) return;
    // The grid's texels of the tile, layer by layer.
    if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(r)) {
        DynArray<int32_t> layers;
        CapturedLayers(layers);
        for (int p = 0; p < layers.NValues; ++p) {
            // Layer p goes to slot p + 1; the tile's own list comes from the same VisibleLayers,
            // so the positions agree.
            LayerSlot = AllLayers ? p + 1 : 0;
            scene::TileCursor cursor(layers[p]);
            for (int y = ty * kPixTileSide; y < (ty + 1) * kPixTileSide && y < H; ++y)
                for (int x = tx * kPixTileSide; x < (tx + 1) * kPixTileSide && x < W; ++x) {
                    if (x < 0 || y < 0) continue;
                    // Where the layer has nothing in the grid, the texel keeps the values it was
                    // created with.
                    if (!grid->GetTile(cursor, x, y, false, false, false) || !cursor.Entry) continue;
                    const scene::TileLayerTexel& t = cursor.Sample();
                    CapturedTexel* out = GetTexel(uint32_t(x), uint32_t(y));
                    if (!out) continue;
                    out->Height = t.Depth;
                    out->Colour[0] = float(t.Colour & 0xFF);
                    out->Colour[1] = float((t.Colour >> 8) & 0xFF);
                    out->Colour[2] = float((t.Colour >> 16) & 0xFF);
                    out->Specular = float(t.Specular);
                    out->Opacity = float(t.Colour >> 24) / 255.0f;
                }
        }
        // GetTexel reads this member, so a leftover slot would send later reads and writes to the
        // wrong layer.
        LayerSlot = 0;
    }
    // The patch faces of the render target whose texture cells the tile meets.
    const int cu0 = int(std::floor(float(tx * kPixTileSide) / float(W) * 64.0f));
    // Measured at the tile's last pixel, so the next cell is not pulled in. With a width of 1024,
    // tile 3 covers pixels 96 to 127 and thus cells 6 and 7 of 64.
    const int cu1 = int(std::floor(float(tx * kPixTileSide + kPixTileSide - 1) / float(W) * 64.0f));
    const int cv0 = int(std::floor(float(ty * kPixTileSide) / float(H) * 64.0f));
    const int cv1 = int(std::floor(float(ty * kPixTileSide + kPixTileSide - 1) / float(H) * 64.0f));
    for (int cv = cv0; cv <= cv1 && cv - cv0 < 64; ++cv)
        for (int cu = cu0; cu <= cu1 && cu - cu0 < 64; ++cu) {
            // Cell numbers wrap round the 64 x 64 grid; the double remainder turns -1 into 63.
            const UniKey2 cell(uint32_t(((cu % 64) + 64) % 64), uint32_t(((cv % 64) + 64) % 64));
            UniHash<UniKey2, int>::Iterator it;
            s.UVGridFaces.BeginKey(cell, it);
            while (const int* f = s.UVGridFaces.NextValue(it)) {
                if (*f < 0 || *f >= s.Faces.NValues) continue;
                const scene::FacePatch& face = s.Faces[*f];
                // Faces that read the grid are already covered by the loop above.
                if (face.RenderTarget != r || PerPixelFace(s, face)) continue;
                CapturePatchFace(s, *f);
            }
        }
    // All layers: slot 0 is built last, so that it covers the patch faces too.
    if (AllLayers && s.Faces.NValues > 0) CompositeSlots(s, tile, 0);
}

// Builds slot 0 from the layer slots, texel by texel: a neutral bottom layer, then the layers in
// the order of LayerIds, each combined by the accumulator with the scene layer's settings. It
// overwrites slot 0, so it has to run after the layers are drawn.
void PixStorage::CompositeSlots(scene::PaintScene& s, PixTile& tile, int primeFace) {
    if (!tile.Texels || s.Layers.NValues == 0) return;
    LayerAccumulator acc;
    const bool prepared = acc.PrepareFace(s, primeFace);
    scene::FacePatch& face = s.Faces[primeFace];
    // The mask entry of a layer: the prime face's block of that layer.
    auto blockOf = [&](int32_t id) {
        // kMaxMasks is handed on when the prime face has no block of that layer.
        for (int b = 0; b < face.LayerBlocks.NValues; ++b)
            if (face.LayerBlocks[b].LayerID == id) return b;
        return LayerAccumulator::kMaxMasks;
    };
    for (int k = 0; k < kPixTileTexels; ++k) {
        if (prepared) acc.BeginTexel(0);
        // One accumulator serves the whole tile, so what the previous texel left must be cleared.
        acc.U[0] = acc.U[1] = acc.U[2] = acc.U[3] = 0;
        acc.Displacement = cVec3(0, 0, 0);
        acc.D = 0;
        acc.FirstLayer = true;
        scene::LayerMicroVertex neutral{cVec3(0, 0, 0), 0x00808080u, 0.0f, 0.0f};
        if (scene::OneLayerInfo* bottom = s.Layers[0]) acc.AddFaceLayer(neutral, *bottom, blockOf(bottom->LayerID), true);
        for (int j = 0; j < tile.LayerIds.NValues; ++j) {
            scene::OneLayerInfo* layer = nullptr;
            // The list holds ids, not positions, so layers may have been moved since; one that no
            // longer exists is skipped.
            for (int i = 0; i < s.Layers.NValues && !layer; ++i)
                if (s.Layers[i] && s.Layers[i]->LayerID == tile.LayerIds[j]) layer = s.Layers[i];
            if (!layer) continue;
            const CapturedTexel& t = tile.Texels[size_t(j + 1) * kPixTileTexels + size_t(k)];
            // The height travels in the x component of the displacement and is read back from
            // there below.
            scene::LayerMicroVertex value{cVec3(t.Height, 0, 0), PackColor(t.Colour[0], t.Colour[1], t.Colour[2], t.Specular),
                                          t.Opacity, 0.0f};
            acc.AddFaceLayer(value, *layer, blockOf(layer->LayerID), true);
        }
        CapturedTexel& out = tile.Texels[size_t(k)];
        out.Colour[0] = acc.U[0], out.Colour[1] = acc.U[1], out.Colour[2] = acc.U[2];
        out.Specular = acc.U[3];
        out.Height = acc.Displacement.x;
        out.Opacity = acc.D;
        // With depth 0, OnPixel refuses later writes to this slot that lie at a positive z.
        out.Depth = 0;
    }
}

// Tests and marks in one step: the first call for a face answers false, the next ones true. Call
// it once per attempt, and only when the face will then be drawn.
bool PixStorage::FaceCaptured(int face) {
    if (CapturedSet.Get(face)) return true;
    CapturedSet.Add(face, 1);
    return false;
}

void PixStorage::CapturePatchFace(scene::PaintScene& s, int f) {
    // CaptureGridFace leaves GridSource set, and OnPixel would read the grid instead of the corner
    // values below.
    GridSource = nullptr;
    if (f < 0 || f >= s.Faces.NValues || FaceCaptured(f)) return;
    const scene::FacePatch& face = s.Faces[f];
    if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0) return;
    DynArray<int32_t> layers;
    CapturedLayers(layers);
    const int nx = face.Width, ny = face.Height;
    const float scale = s.DisplayScale;
    // Texture mode: the face's first four corners in texels span it.
    const bool texture = TextureMode;
    cVec3 P[4];
    if (texture) {
        std::vector<int> corners;
        FaceCorners(s, f, corners);
        // The bilinear span of TexturePoint needs four corners; a face with fewer is left out in
        // texture space.
        if (corners.size() < 4) return;
        for (int c = 0; c < 4; ++c) {
            const scene::FaceCorner& fc = s.Corners[corners[size_t(c)]];
            P[c] = cVec3(fc.U * float(RenderTargetWidth), fc.V * float(RenderTargetHeight), 0);
        }
    }
    for (int j = 0; j < layers.NValues; ++j) {
        LayerSlot = AllLayers ? j + 1 : 0;
        // The quads join texel centres, and starting at -1 carries them across the border to the
        // neighbouring faces, so no seam stays open between patches. A 4 x 4 patch gives 5 x 5
        // quads.
        for (int k = -1; k < ny; ++k)
            for (int i = -1; i < nx; ++i) {
                const int at[4][2] = {{i, k}, {i + 1, k}, {i, k + 1}, {i + 1, k + 1}};
                cVec3 p[4];
                float colour[4][4], opacity[4], height[4];
                bool all = true;
                for (int q = 0; q < 4 && all; ++q) {
                    const scene::PatchTexelRef ref = s.ResolvePatchTexel(f, at[q][0], at[q][1], nullptr, true);
                    if (!ref.Point) {
                        // Without a neighbour at the model's edge there is no point to span to,
                        // and the quad is dropped.
                        all = false;
                        break;
                    }
                    p[q] = texture ? TexturePoint(P, (float(at[q][0]) + 0.5f) / float(nx), (float(at[q][1]) + 0.5f) / float(ny))
                                   : ToScreen(ref.Point->Position * scale) * CaptureScale;
                    scene::LayerMicroVertex value{cVec3(0, 0, 0), 0x00808080u, 0.0f, 0.0f};
                    // The data is looked up in ref.Face, which may be the neighbour. A face
                    // without this layer contributes mid grey at opacity 0.
                    if (const scene::FaceLayerBlock* b = GetFaceLayerData(s, ref.Face, layers[j], false))
                        if (b->Data) value = b->Data[ref.Row * ref.Width + ref.Column];
                    UnpackColor(value.Color, colour[q]);
                    opacity[q] = value.Opacity;
                    // The displacement is a vector; only its part along the point's normal is kept
                    // as height.
                    height[q] = ref.Point->Normal.Dot(value.Displacement);
                }
                if (!all) continue;
                // Index 3 is the diagonal neighbour of 0; both triangles share the edge from 1 to
                // 2.
                const int tris[2][3] = {{0, 1, 2}, {3, 1, 2}};
                for (const auto& tri : tris) {
                    for (int c = 0; c < 3; ++c) {
                        // OnPixel interpolates these members, so they must be in the same order as
                        // the points given to RasterizeTriangle.
                        std::memcpy(CornerColour[c], colour[tri[c]], sizeof(CornerColour[c]));
                        CornerOpacity[c] = opacity[tri[c]];
                        CornerHeight[c] = height[tri[c]];
                    }
                    RasterizeTriangle(p[tri[0]], p[tri[1]], p[tri[2]]);
                }
            }
    }
    LayerSlot = 0;
}

// Draws the face as a fan about its first corner, once per layer: four corners give the triangles
// 0-1-2 and 0-2-3. Colours are not prepared here, because OnPixel reads them from GridSource at
// the interpolated texture position.
void PixStorage::CaptureGridFace(scene::PaintScene& s, int f) {
    if (f < 0 || f >= s.Faces.NValues || FaceCaptured(f)) return;
    const scene::FacePatch& face = s.Faces[f];
    if (!PerPixelFace(s, face)) return;
    DynArray<int32_t> layers;
    CapturedLayers(layers);
    GridSource = s.GetRenderTargetGrid(face.RenderTarget);
    std::vector<int> corners;
    FaceCorners(s, f, corners);
    std::vector<cVec3> p, uv;
    for (int c : corners) {
        const scene::FaceCorner& fc = s.Corners[c];
        p.push_back(TextureMode ? cVec3(fc.U * float(RenderTargetWidth), fc.V * float(RenderTargetHeight), 0)
                                : ToScreen(s.Vertices[int(fc.VertexIndex)].Position * s.DisplayScale) * CaptureScale);
        uv.push_back(cVec3(fc.U, fc.V, 0));
    }
    for (int j = 0; j < layers.NValues; ++j) {
        LayerSlot = AllLayers ? j + 1 : 0;
        GridLayerId = layers[j];
        for (size_t c = 2; c < p.size(); ++c) {
            // The edges follow the order of the triangle's points below, so that b1 and b2 lead to
            // the same corner in the texture as on the screen.
            TextureOrigin = uv[0];
            TextureEdge1 = uv[c - 1] - uv[0];
            TextureEdge2 = uv[c] - uv[0];
            RasterizeTriangle(p[0], p[c - 1], p[c]);
        }
    }
    LayerSlot = 0;
}

void PixStorage::CaptureVoxelCell(const voxel::VoxelCell& cell, int32_t x, int32_t y, int32_t z, int object,
                                  const comms::cMat4& m, scene::PaintScene& s) {
    const UniKey4 key{uint32_t(x), uint32_t(y), uint32_t(z), uint32_t(object)};
    // A cell is filed under several tiles but drawn once; the key includes the volume, since two
    // volumes may have cells at the same place.
    if (CapturedCells.Get(key)) return;
    CapturedCells.Add(key, 1);
    const voxel::CellMesh* mesh = cell.mesh;
    if (!mesh || object < 0 || object >= voxel::VolumeList.Count()) return;
    // From here OnPixel takes its colours from VoxelCorner. It has to be null again at the end, or
    // the faces captured next would be written as voxels.
    VoxelSource = voxel::VolumeList[object];
    const int vertexCount = mesh->vertices.Count();
    std::vector<cVec3> p(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const float* q = mesh->vertices[i].position;
        const cVec4 w = cVec4(q[0], q[1], q[2], 1.0f) * m;
        p[size_t(i)] = ToScreen(cVec3(w.x, w.y, w.z)) * CaptureScale;
    }
    auto triangle = [&](int t, bool oneSided) -> bool {
        const int a = mesh->indices[3 * t], b = mesh->indices[3 * t + 1], c = mesh->indices[3 * t + 2];
        // A triangle with an index beyond the vertices is dropped instead of reading past the
        // array.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) return false;
        const cVec3 e1 = p[size_t(b)] - p[size_t(a)], e2 = p[size_t(c)] - p[size_t(a)];
        // Decided by the winding on the screen, y pointing down: e1 = (0, 1) and e2 = (1, 0) give
        // 1 and are drawn. Triangles without area give 0 and are dropped too.
        if (oneSided && !(e2.x * e1.y - e2.y * e1.x > 0)) return false;  // facing away
        RasterizeTriangle(p[size_t(a)], p[size_t(b)], p[size_t(c)]);
        return true;
    };
    const int triangles = mesh->indices.Count() / 3;
    if (mesh->layers.Count() == 0) {
        if (AllLayers || s.CurrentLayerId == 0) {
            // A mesh without layers is shown as opaque mid grey, and without the facing test.
            for (auto& corner : VoxelCorner) corner[0] = corner[1] = corner[2] = 128, corner[3] = 255;
            for (int t = 0; t < triangles; ++t) triangle(t, false);
        }
    } else {
        DynArray<int32_t> visible;
        // Uses the same starting index as EnsureTexels, so that place j in this list means slot j
        // + 1 in the tiles.
        VisibleLayers(s, FirstLayerIndex, visible);
        for (int l = 0; l < mesh->layers.Count(); ++l) {
            const voxel::CellMeshLayer& layer = mesh->layers[l];
            if (!AllLayers && layer.Key != s.CurrentLayerId) continue;
            LayerSlot = 0;
            if (AllLayers)
                for (int j = 0; j < visible.NValues; ++j)
                    if (visible[j] == layer.Key) LayerSlot = j + 1;
            for (int t = 0; t < triangles; ++t) {
                for (int c = 0; c < 3; ++c) {
                    const int v = mesh->indices[3 * t + c];
                    // Vertices past the end of the layer's colours get weight 0 and so add neither
                    // colour nor opacity.
                    if (v < layer.Colors.Count()) UnpackColor(layer.Colors[v], VoxelCorner[c]);
                    else VoxelCorner[c][0] = VoxelCorner[c][1] = VoxelCorner[c][2] = VoxelCorner[c][3] = 0;
                }
                triangle(t, true);
            }
        }
    }
    LayerSlot = 0;
    VoxelSource = nullptr;
}

// ---- the smudge tool's capture of the current view

namespace {

PixStorage& ViewCapture() {
    // Created on first use, as the constructor reads the scene to choose its first layer.
    static auto* store = new PixStorage();  // lives for the whole run
    return *store;
}

}  // namespace

// Sets the view and files the next portion of faces; no texel is read here. That happens tile by
// tile when LookupViewCapture asks. Without a camera a 640 x 480 view is assumed.
void CaptureViewRegion(float) {
    PixStorage& store = ViewCapture();
    const comms::cMat4* params = comms::RenderSystem::GetSceneParams();
    int w = 640, h = 480;
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
        w = int(camera->ViewportWidth());
        h = int(camera->ViewportHeight());
    }
    store.SetView(params ? params[0] : comms::cMat4::Identity, w, h);
    store.IndexFaces(scene::AppScene, false);
}

void PrepareViewCapture(int flag) {
    // Files the faces that the portions of CaptureViewRegion have not reached yet, so that a
    // following lookup does not miss them.
    if (flag == 1) ViewCapture().IndexFaces(scene::AppScene, true);
}

bool LookupViewCapture(float x, float y, CapturedTexel& out) {
    // The smudge tool reads in store pixels: texels in the texture view.
    PixStorage& store = ViewCapture();
    if (store.TextureMode) store.SampleStorePixel(x, y, &out);
    else store.SampleBilinear(x, y, &out);
    // The sample is written to out in either case; the result tells whether anything was there.
    return out.Opacity > 0;
}

bool ViewCaptureStale() { return ViewCapture().HasCapturedFaces(); }

bool ViewCaptureInTextureSpace() { return ViewCapture().TextureMode; }

// The view's texels and its filing both go, so faces must be filed again before the next lookup in
// screen space.
void ClearViewCapture() { ViewCapture().Clear(); }

}  // namespace paint
