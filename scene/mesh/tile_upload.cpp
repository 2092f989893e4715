// The update pass of a texel store: the changed tiles are recomposited where
// their layers changed, the margin texels take the values of their sources
// (across seams with the normals turned into the margin side's frame), and
// the tiles are drawn into the store's three textures through three staging
// pictures of 8 x 8 tile slots, 64 tiles to a batch.
#include <cmath>
#include <cstring>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/services/screenshot_upload.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"
#include "scene/mesh/surface_frames.h"
#include "scene/mesh/tangent_raster.h"
#include "scene/mesh/tile_jobs.h"
#include "ui/options/draw2d.h"

namespace scene {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;
using comms::cVec3;

namespace {

constexpr int kStagingSide = 128;
constexpr int kSlotsPerRow = kStagingSide / kTileSide;  // 8
constexpr int kBatchTiles = kSlotsPerRow * kSlotsPerRow;  // 64
// Colour operation of the tangent-space normal layers.
constexpr int kNormalMapOp = 26;
constexpr int kVirtualKeyF1 = 112;
// Above this many keys the work list gives its memory back.
constexpr int kKeepWorkListUpTo = 10000;

// The process-wide pieces of the pass: the staging pictures (colour,
// relief, specular colour), the copy shader and the zero sampler state.
struct Uploader {
    comms::cImage colour, relief, specular;
    bool imagesMade = false;
    int copyShader = -2;  // -2 not asked yet
    int zeroSampler = -2;
    uint32_t generation = 0;  // the renderer the two handles came from
    DynArray<UniKey2> work;
};

Uploader& Shared() {
    static Uploader uploader;
    return uploader;
}

UniKey2 Key(int tx, int ty) { return UniKey2(uint32_t(tx), uint32_t(ty)); }

uint8_t Byte(uint32_t word, int k) { return uint8_t(word >> (8 * k)); }

bool IsExtLayer(const OneLayerInfo* layer) { return layer && std::strstr(layer->Name.c_str(), "[ext]"); }

// The texel (x, y) of the grid in its tile, or null.
struct TexelRef {
    MicroVertexTile* tile = nullptr;
    int index = 0;
    int tx = 0, ty = 0;
};
TexelRef Locate(const MicroVertexGrid& grid, int x, int y) {
    TexelRef r;
    if (grid.Width <= 0 || grid.Height <= 0) return r;
    x = PositiveMod(x, grid.Width);
    y = PositiveMod(y, grid.Height);
    r.tx = x >> 4, r.ty = y >> 4;
    r.tile = grid.TileAt(r.tx, r.ty);
    r.index = (y & 15) * kTileSide + (x & 15);
    return r;
}

// v (a row vector) times the 3 x 3 matrix given row by row.
cVec3 Rotate(const cVec3& v, const float m[9]) {
    return cVec3(v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
                 v.x * m[2] + v.y * m[5] + v.z * m[8]);
}

float Clamp127(float v) { return v < -127.0f ? -127.0f : v > 127.0f ? 127.0f : v; }

// A tangent-space normal colour turned by the link's matrix.
uint32_t RotateNormalColour(uint32_t colour, const float m[9]) {
    const float x = 128.0f - float(Byte(colour, 2)), y = float(Byte(colour, 1)) - 128.0f;
    cVec3 n(x, y, std::sqrt(std::fmax(0.0f, 16129.0f - x * x - y * y)));
    n.Normalize();
    n = Rotate(n, m) * 127.0f;
    const uint32_t r = uint32_t(int(128.0f - Clamp127(n.x))) & 0xFF;
    const uint32_t g = uint32_t(int(Clamp127(n.y) + 128.0f)) & 0xFF;
    const uint32_t b = uint32_t(int(Clamp127(n.z) + 128.0f)) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The depth-normal bytes of the source turned into the margin side.
void RotateDepthNormal(const GridTexel& source, GridTexel& margin, const float m[9]) {
    const float x = float(source.DepthNormalX) - 128.0f, y = float(source.DepthNormalY) - 128.0f;
    cVec3 n(x, y, std::sqrt(std::fmax(0.0f, 16129.0f - x * x - y * y)));
    n.Normalize();
    n = Rotate(n, m) * 127.0f;
    margin.DepthNormalX = uint8_t(int(Clamp127(n.x) + 128.0f));
    margin.DepthNormalY = uint8_t(int(Clamp127(n.y) + 128.0f));
}

// The frame of a record as the colour conversions take it.
SurfaceFrame FrameOf(const FrameRecord& r) {
    SurfaceFrame f;
    f.T = cVec3(r.Tangent[0], r.Tangent[1], r.Tangent[2]);
    f.B = cVec3(r.Bitangent[0], r.Bitangent[1], r.Bitangent[2]);
    f.N = cVec3(r.Normal[0], r.Normal[1], r.Normal[2]);
    return f;
}

class UploadPass {
public:
    UploadPass(MicroVertexGrid& grid, PaintScene& scene) : grid_(grid), scene_(scene) {}

    void Run();

private:
    void Touch(const TexelRef& r) {
        if (r.tile) touched_.Replace(Key(r.tx, r.ty), 1);
    }
    // Case "[ext]": the neighbour links of one tile.
    void CopyExtLinks(MicroVertexTile& tile, int layerId);
    // The seam links of one tile for one layer; withTexels copies the
    // composited values and turns the depth normals too.
    void CopySeamLinks(MicroVertexTile& tile, OneLayerInfo& layer, bool withTexels);
    // The composite (when asked) and normal jobs over the tiles of a set.
    template <class Set>
    void RunJobsOver(const Set& set, bool composite);
    void DrawBatch(const DynArray<UniKey2>& batch, bool allPasses);
    void PackSlot(const MicroVertexTile& tile, int slot);
    void DumpTextures();

    MicroVertexGrid& grid_;
    PaintScene& scene_;
    UniHash<UniKey2, int> touched_{257};
    // Tiles whose margin texels took normal-map colours: the relief pass
    // has to read them again.
    UniHash<UniKey2, int> reliefStale_{257};
};

void UploadPass::CopyExtLinks(MicroVertexTile& tile, int layerId) {
    for (const GridLink& link : tile.NearLinks) {
        const TexelRef margin = Locate(grid_, link.X, link.Y), source = Locate(grid_, link.SourceX, link.SourceY);
        if (!margin.tile || !source.tile || !margin.tile->FrameRecords || !source.tile->FrameRecords) continue;
        FrameRecord& from = source.tile->FrameRecords[source.index];
        FrameRecord& to = margin.tile->FrameRecords[margin.index];
        if (!(from.Flags & 1) && !(to.Flags & 1)) continue;
        TileLayerEntry* sourceEntry = source.tile->EntryOf(layerId);
        TileLayerEntry* marginEntry = margin.tile->EntryOf(layerId);
        if (sourceEntry && marginEntry) {
            uint32_t& colour = marginEntry->Texels[margin.index].Colour;
            colour = sourceEntry->Texels[source.index].Colour;
            const GridTexel& t = margin.tile->Texels[margin.index];
            if (t.Kind() == kTexelMargin) {
                const TexelRef linked = Locate(grid_, StateSourceX(t.State), StateSourceY(t.State));
                if (linked.tile && linked.tile->FrameRecords) {
                    const FrameRecord& l = linked.tile->FrameRecords[linked.index];
                    colour = ObjectToFrameColour(FrameOf(from),
                                                 cVec3(l.MappedNormal[0], l.MappedNormal[1], l.MappedNormal[2]));
                }
            }
        }
        to = from;
        from.Flags &= ~1;
        to.Flags &= ~1;
    }
}

void UploadPass::CopySeamLinks(MicroVertexTile& tile, OneLayerInfo& layer, bool withTexels) {
    const bool normalMap = layer.ColorOp == kNormalMapOp;
    for (const GridLink& link : tile.SourceLinks) {
        const TexelRef margin = Locate(grid_, link.X, link.Y), source = Locate(grid_, link.SourceX, link.SourceY);
        if (!margin.tile || !source.tile) continue;
        TileLayerEntry* sourceEntry = source.tile->EntryOf(layer.LayerID);
        TileLayerEntry* marginEntry = margin.tile->EntryOf(layer.LayerID);
        // A margin texel in a tile without the layer (the tile holds margins
        // only, or the island's faces painted there) takes the sample all
        // the same: the next composite of its tile would otherwise give it
        // the layers below, a line of another colour along the border.
        if (sourceEntry && !marginEntry) {
            const TileLayerTexel& sample = sourceEntry->Texels[source.index];
            if (normalMap ? sample.Colour != 0 : !sample.IsEmpty())
                marginEntry = margin.tile->FindLayer(scene_, &layer, true);
        }
        if (normalMap) {
            if (!sourceEntry || !marginEntry) continue;
            uint32_t& colour = sourceEntry->Texels[source.index].Colour;
            colour |= 0xFF000000u;
            marginEntry->Texels[margin.index].Colour = RotateNormalColour(colour, link.Matrix);
            Touch(margin);
            reliefStale_.Replace(Key(margin.tx, margin.ty), 1);
            continue;
        }
        if (sourceEntry && marginEntry) marginEntry->Texels[margin.index] = sourceEntry->Texels[source.index];
        if (withTexels) {
            const GridTexel& from = source.tile->Texels[source.index];
            GridTexel& to = margin.tile->Texels[margin.index];
            std::memcpy(&to, &from, offsetof(GridTexel, DepthNormalX));
            RotateDepthNormal(from, to, link.Matrix);
        }
        if ((sourceEntry && marginEntry) || withTexels) Touch(margin);
    }
}

template <class Set>
void UploadPass::RunJobsOver(const Set& set, bool composite) {
    TileJobInputs& in = SharedTileJobs();
    in.Grid = &grid_;
    in.Tiles.NValues = 0;
    typename Set::Iterator it;
    set.Begin(it);
    while (const auto* node = set.NextNode(it)) in.Tiles.Add(node->key);
    if (composite) RunTileJobs(CompositeTileJob);
    RunTileJobs(TileNormalsJob);
}

void UploadPass::PackSlot(const MicroVertexTile& tile, int slot) {
    Uploader& up = Shared();
    const int x0 = kTileSide * (slot % kSlotsPerRow), y0 = kTileSide * (slot / kSlotsPerRow);
    for (int j = 0; j < kTileSide; ++j)
        for (int k = 0; k < kTileSide; ++k) {
            const GridTexel& t = tile.Texels[j * kTileSide + k];
            const size_t at = (size_t(y0 + j) * kStagingSide + size_t(x0 + k)) * 4;
            uint8_t* a = up.colour.data + at;
            uint8_t* b = up.relief.data + at;
            uint8_t* c = up.specular.data + at;
            a[0] = Byte(t.Colour, 2), a[1] = Byte(t.Colour, 1), a[2] = Byte(t.Colour, 0), a[3] = Byte(t.Colour, 3);
            int rx = int(t.DepthNormalX) + int(t.MapNormalX) - 128;
            int ry = int(t.DepthNormalY) + int(t.MapNormalY) - 128;
            ClampToDisc126(rx, ry);
            b[0] = uint8_t(rx), b[1] = uint8_t(ry), b[2] = uint8_t(t.Freeze >> 8), b[3] = uint8_t(t.Specular);
            const uint32_t s = t.SpecularColour;
            c[0] = Byte(s, 2), c[1] = Byte(s, 1), c[2] = Byte(s, 0), c[3] = Byte(s, 3);
        }
}

void UploadPass::DrawBatch(const DynArray<UniKey2>& batch, bool allPasses) {
    Uploader& up = Shared();
    R::PushBlendState();
    R::SetBlendState(-1);
    // Texels are written whatever the winding of their quads (the view's
    // back-face culling may still be set).
    R::SetCullMode(comms::CullNone);
    const int passes = allPasses ? 3 : 1;
    const int targets[3] = {grid_.NormalTexture, grid_.ColourTexture, grid_.SpecularTexture};
    const comms::cImage* images[3] = {&up.relief, &up.colour, &up.specular};
    const float slotSize = float(kTileSide) / float(kStagingSide);
    for (int pass = 0; pass < passes; ++pass) {
        int target = targets[pass];
        if (target == -1) continue;
        R::PushRenderTargets(&target, 1, -1, nullptr, false);
        const int texture = R::CreateTextureFromImageWithSampler(images[pass], up.zeroSampler);
        RS::SetShaderOverride(up.copyShader);
        RS::SetTexture(0, texture);
        for (int s = 0; s < batch.NValues; ++s) {
            const float rect[4] = {float(kTileSide * int(batch[s].k1)),
                                   float(grid_.Height - kTileSide * int(batch[s].k2)), float(kTileSide),
                                   -float(kTileSide)};
            const float uv[4] = {float(kTileSide * (s % kSlotsPerRow)) / float(kStagingSide),
                                 float(kTileSide * (s / kSlotsPerRow)) / float(kStagingSide), slotSize, slotSize};
            ui::FillRectWithUV(rect, uv, 0.0f, 0xFFFFFFFFu);
        }
        RS::Flush(true, true, true, true);
        RS::ResetShaderOverride();
        RS::DeleteTexture(texture);
        R::PopRenderTargets();
    }
    R::PopBlendState();
}

void UploadPass::DumpTextures() {
    const struct {
        int texture;
        const char* file;
    } dumps[2] = {{grid_.NormalTexture, "Temp/rtn.bmp"}, {grid_.ColourTexture, "Temp/rtc.bmp"}};
    for (const auto& d : dumps) {
        if (d.texture == -1) continue;
        comms::cImage image;
        if (R::ReadRenderTarget(d.texture, &image)) app::SaveImageFile(app::UserDataPath(d.file).c_str(), image);
    }
}

void UploadPass::Run() {
    Uploader& up = Shared();
    DynArray<UniKey2>& work = up.work;

    // 1. Collect: tiles that changed, or every listed tile after a build.
    work.NValues = 0;
    bool composite = false;
    {
        decltype(grid_.ChangedTiles)::Iterator it;
        grid_.ChangedTiles.Begin(it);
        while (const auto* node = grid_.ChangedTiles.NextNode(it)) {
            MicroVertexTile* tile = grid_.TileAt(int(node->key.k1), int(node->key.k2));
            if (!tile || (tile->Changed == 0 && !grid_.Rebuilt)) continue;
            tile->UploadPending = true;
            if (tile->Changed == 1) composite = true;
            tile->Changed = 0;
            work.Add(node->key);
        }
    }
    grid_.ChangedTiles.Reset();
    for (const UniKey2& key : work) grid_.ChangedTiles.Replace(key, 1);
    if (composite) RunJobsOver(grid_.ChangedTiles, true);

    // 2. The staging pictures.
    if (!up.imagesMade) {
        for (comms::cImage* image : {&up.colour, &up.relief, &up.specular}) {
            image->Create(comms::cImage::Rgba8, kStagingSide, kStagingSide, 1, 1);
            std::memset(image->data, 0, size_t(kStagingSide) * kStagingSide * 4);
        }
        up.imagesMade = true;
    }

    // 3. The margin texels of the current layer from their sources.
    OneLayerInfo* current = scene_.GetLayerById(scene_.CurrentLayerId);
    if (current) {
        const bool ext = IsExtLayer(current);
        decltype(grid_.ChangedTiles)::Iterator it;
        grid_.ChangedTiles.Begin(it);
        while (const auto* node = grid_.ChangedTiles.NextNode(it)) {
            MicroVertexTile* tile = grid_.TileAt(int(node->key.k1), int(node->key.k2));
            if (!tile) continue;
            if (ext) CopyExtLinks(*tile, current->LayerID);
            else CopySeamLinks(*tile, *current, current->ColorOp != kNormalMapOp);
        }
    }

    // 4. Written tiles outside the changed set show their new values.
    if (composite) {
        UniHash<UniKey2, int> outside(257);
        decltype(touched_)::Iterator it;
        touched_.Begin(it);
        while (const auto* node = touched_.NextNode(it))
            if (!grid_.ChangedTiles.Get(node->key)) outside.Replace(node->key, 1);
        if (outside.NodesInUse()) RunJobsOver(outside, true);
    }

    // 5. After a build, the margin texels of the other layers too.
    if (grid_.Rebuilt) {
        grid_.Rebuilt = false;
        for (int l = 0; l < scene_.Layers.NValues; ++l) {
            OneLayerInfo* layer = scene_.Layers[l];
            if (!layer || layer == current || IsExtLayer(layer)) continue;
            grid_.ForEachTile([&](int, int, MicroVertexTile* tile) { CopySeamLinks(*tile, *layer, false); });
        }
        if (composite) RunJobsOver(grid_.ChangedTiles, false);
    }

    // 5b. The relief of margin texels that took normal-map colours after the
    // relief pass of their tile: the pass reads the normal-map layers, and
    // without it the margins kept the relief they had before (flat after a
    // build), a line along every island border of a baked normal map.
    if (reliefStale_.NodesInUse()) RunJobsOver(reliefStale_, false);

    // 6.
    {
        decltype(touched_)::Iterator it;
        touched_.Begin(it);
        while (const auto* node = touched_.NextNode(it)) grid_.ChangedTiles.Replace(node->key, 1);
    }

    // 7. Upload in batches of 64 tiles.
    const int keys = grid_.ChangedTiles.NodesInUse();
    if (keys > 0 && R::GetRenderer()) {
        if (up.generation != comms::cRender::RendererGeneration()) {
            up.generation = comms::cRender::RendererGeneration();
            up.copyShader = up.zeroSampler = -2;
        }
        if (up.copyShader == -2) up.copyShader = RS::GetScreenShader("rt_copy");
        if (up.zeroSampler == -2) up.zeroSampler = R::CreateSamplerState(0, 0, 0, 0);
        RS::SetDepthTest(false);
        DynArray<UniKey2> batch;
        int seen = 0;
        decltype(grid_.ChangedTiles)::Iterator it;
        grid_.ChangedTiles.Begin(it);
        while (const auto* node = grid_.ChangedTiles.NextNode(it)) {
            ++seen;
            const MicroVertexTile* tile = grid_.TileAt(int(node->key.k1), int(node->key.k2));
            if (tile) {
                PackSlot(*tile, batch.NValues);
                batch.Add(node->key);
            }
            if (batch.NValues == kBatchTiles || (seen == keys && batch.NValues > 0)) {
                DrawBatch(batch, composite);
                batch.NValues = 0;
            }
        }
        // 8.
        if (app::IsCtrlPressed() && app::IsShiftPressed() && app::IsKeyPressed(kVirtualKeyF1)) DumpTextures();
    }

    // 9.
    grid_.ChangedTiles.Reset();
    if (work.NValues > kKeepWorkListUpTo) work.Free();
    work.NValues = 0;
}

}  // namespace

void MicroVertexGrid::UploadChangedTiles() {
    if (ChangedTiles.NodesInUse() == 0 || !Scene) return;
    UploadPass pass(*this, *Scene);
    pass.Run();
}

void MicroVertexGrid::CompositeChangedTiles() {
    if (ChangedTiles.NodesInUse() == 0 || !Scene) return;
    TileJobInputs& in = SharedTileJobs();
    in.Grid = this;
    in.Tiles.NValues = 0;
    decltype(ChangedTiles)::Iterator it;
    ChangedTiles.Begin(it);
    while (const auto* node = ChangedTiles.NextNode(it)) {
        MicroVertexTile* tile = TileAt(int(node->key.k1), int(node->key.k2));
        if (!tile || tile->Changed != 1) continue;
        in.Tiles.Add(node->key);
    }
    if (in.Tiles.NValues == 0) return;
    RunTileJobs(CompositeTileJob);
    RunTileJobs(TileNormalsJob);
    for (const UniKey2& key : in.Tiles)
        if (MicroVertexTile* tile = TileAt(int(key.k1), int(key.k2))) tile->Changed = 2;  // upload only
}

void UploadChangedTiles(MicroVertexGrid& grid) { grid.UploadChangedTiles(); }

}  // namespace scene
