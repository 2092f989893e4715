// Whole channels between the texel store and flat images of its size: the
// composited values and one layer's samples out, one layer's samples in.
// Texel (x, y) goes to pixel (x, height - 1 - y) where rows are flipped.
// Pixels of texels outside the named set, and of missing tiles, keep what
// the caller put there.
#include <cmath>

#include "comms/core/log.h"
#include "comms/io/sample_image.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/picture_sampling.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

// Spreads the low byte over red, green and blue with full alpha: 0x40 becomes 0xFF404040. Higher
// bits of g are dropped, so a value that may exceed 255 has to go through ClampByte first.
uint32_t OpaqueGrey(uint32_t g) { return 0xFF000000u + (g & 0xFF) * 0x010101u; }
// Limits a signed value to 0..255, so -5 gives 0 and 300 gives 255. The packing code relies on
// this, because a larger value would spill into the neighbouring channel when shifted.
uint32_t ClampByte(int32_t v) { return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
// The marker of a covered texel whose layer depth is 0: never 0 itself.
constexpr float kCoveredMarker = 1e-20f;

// Which texels a pass may touch, judged by the composited texel even when the value comes from a
// layer entry. All ignores coverage altogether.
enum class TexelSet { Covered, CoveredOrMargin, All };

bool InSet(const GridTexel& t, TexelSet set) {
    switch (set) {
        case TexelSet::Covered: return t.IsCovered();
        case TexelSet::CoveredOrMargin: return t.IsCoveredOrMargin();
        default: return true;
    }
}

// Calls f(x, y, index) for every texel of a tile that lies inside the grid.
template <class F>
void ForEachTexel(const MicroVertexGrid& grid, int tx, int ty, F&& f) {
    // A tile position the grid does not hold yields no calls.
    if (!grid.HoldsTile(tx, ty)) return;
    for (int i = 0; i < kTileTexels; ++i) {
        // The low four bits of the index are the column and the rest is the row, which ties this
        // loop to tiles 16 texels wide. Index 35 in tile (2, 1) is column 3, row 2, hence texel
        // (35, 18). The check below drops the part of an edge tile that sticks out when the grid
        // size is no multiple of 16.
        const int x = tx * kTileSide + (i & 15), y = ty * kTileSide + (i >> 4);
        if (x < grid.Width && y < grid.Height) f(x, y, i);
    }
}

// Writes pixel(texel) of every texel of the set into the image.
template <class P, class F>
void ExportTexels(const MicroVertexGrid& grid, P* image, TexelSet set, bool flipped, F&& pixel) {
    grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        ForEachTexel(grid, tx, ty, [&](int x, int y, int i) {
            const GridTexel& t = tile->Texels[i];
            if (!InSet(t, set)) return;
            const int row = flipped ? grid.Height - 1 - y : y;
            image[size_t(row) * size_t(grid.Width) + size_t(x)] = pixel(t);
        });
    });
}

// Writes pixel(texel, sample) for every texel of the set in the tiles that
// hold an entry of the layer.
template <class P, class F>
void ExportLayerTexels(const MicroVertexGrid& grid, P* image, int layerId, TexelSet set, F&& pixel) {
    // Rows are always flipped here, unlike in ExportTexels, where the caller chooses. Tiles
    // without an entry are skipped whole, so their pixels keep the caller's background.
    grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        const TileLayerEntry* entry = tile->EntryOf(layerId);
        if (!entry) return;
        ForEachTexel(grid, tx, ty, [&](int x, int y, int i) {
            if (!InSet(tile->Texels[i], set)) return;
            image[size_t(grid.Height - 1 - y) * size_t(grid.Width) + size_t(x)] = pixel(entry->Texels[i]);
        });
    });
}

// The import frame: per tile, whether it needs an entry (needs(x, y, i) true
// for some named texel); the entry (created on need); every named texel's
// sample written; the tile marked changed. A tile that has no paint of the
// layer and gets none is left alone.
template <class N, class W>
void ImportTexels(MicroVertexGrid& grid, PaintScene& scene, OneLayerInfo* layer, TexelSet set, N&& needs,
                  W&& write) {
    // Runs in two passes because one non-zero texel is enough to require an entry, and that has to
    // be known before anything is written. Input that is empty over a tile therefore costs no
    // memory there.
    grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        bool need = false;
        ForEachTexel(grid, tx, ty, [&](int x, int y, int i) {
            if (!need && InSet(tile->Texels[i], set) && needs(x, y, i)) need = true;
        });
        // An entry that already exists is used even when need is false, so empty input still
        // overwrites the layer's old samples in that tile instead of leaving them behind.
        TileLayerEntry* entry = tile->FindLayer(scene, layer, need);
        if (!entry) return;
        ForEachTexel(grid, tx, ty, [&](int x, int y, int i) {
            if (InSet(tile->Texels[i], set)) write(x, y, entry->Texels[i]);
        });
        grid.MarkTileChanged(tx, ty, *tile);
    });
}

}  // namespace

// The exports and the specular and colour imports index the caller's image with the store's own
// dimensions, so the sizes must agree exactly. An empty store refuses every size, 0 x 0 included.
bool MicroVertexGrid::SizeMatches(int w, int h, const char* what) const {
    if (Width > 0 && Height > 0 && w == Width && h == Height) return true;
    comms::LogMessage("Texel store: %s of %d x %d refused for a store of %d x %d\n", what, w, h, Width, Height);
    return false;
}

// ---------------------------------------------------------------- composited values

bool MicroVertexGrid::ExportDepth(float* image, int w, int h) {
    if (!image || !SizeMatches(w, h, "depth export")) return false;
    // Depth rows stay in texel order, row 0 first, while the colour exports below flip theirs. A
    // caller that combines the two images has to allow for this.
    ExportTexels(*this, image, TexelSet::CoveredOrMargin, false, [](const GridTexel& t) { return t.Depth; });
    return true;
}

bool MicroVertexGrid::ExportColour(uint32_t* image, int w, int h) {
    if (!image || !SizeMatches(w, h, "colour export")) return false;
    ExportTexels(*this, image, TexelSet::CoveredOrMargin, true, [](const GridTexel& t) { return t.Colour; });
    return true;
}

bool MicroVertexGrid::ExportColourWithEmissiveAlpha(uint32_t* image, int w, int h) {
    if (!image || !SizeMatches(w, h, "colour export")) return false;
    ExportTexels(*this, image, TexelSet::CoveredOrMargin, true, [](const GridTexel& t) {
        // Colour's own alpha is dropped; the top byte of SpecularColour takes its place, the same
        // byte ExportEmissive shows as grey.
        return (t.Colour & 0x00FFFFFFu) | (t.SpecularColour & 0xFF000000u);
    });
    return true;
}

bool MicroVertexGrid::ExportEmissive(uint32_t* image, int w, int h) {
    if (!image || !SizeMatches(w, h, "emissive export")) return false;
    ExportTexels(*this, image, TexelSet::CoveredOrMargin, true,
                 [](const GridTexel& t) { return OpaqueGrey(t.SpecularColour >> 24); });
    return true;
}

bool MicroVertexGrid::ExportSpecular(uint32_t* image, int w, int h) {
    if (!image || !SizeMatches(w, h, "specular export")) return false;
    ExportTexels(*this, image, TexelSet::CoveredOrMargin, true,
                 [](const GridTexel& t) { return OpaqueGrey(ClampByte(t.Specular)); });
    return true;
}

bool MicroVertexGrid::ExportSpecularColour(uint32_t* image, int w, int h) {
    if (!image || !SizeMatches(w, h, "specular colour export")) return false;
    ExportTexels(*this, image, TexelSet::CoveredOrMargin, true, [](const GridTexel& t) {
        // The clamp keeps Specular within the eight bits that are left once it is shifted into
        // alpha.
        return (t.SpecularColour & 0x00FFFFFFu) | (ClampByte(t.Specular) << 24);
    });
    return true;
}

bool MicroVertexGrid::ExportTangentNormals(uint32_t* image, int w, int h, bool flipGreen) {
    if (!image || !SizeMatches(w, h, "normal map export")) return false;
    // Fills the entire image first, so here, unlike in the other exports, nothing the caller put
    // there survives. It has to come before the tile pass, which writes over it.
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) image[i] = 0x17171717u;
    ExportTexels(*this, image, TexelSet::CoveredOrMargin, true, [flipGreen](const GridTexel& t) {
        // Both normals are stored around 128, so one 128 is taken off the sum to keep the centre:
        // 138 and 148, offsets of 10 and 20, give 158.
        int x = int(t.DepthNormalX) + int(t.MapNormalX) - 128;
        int y = int(t.DepthNormalY) + int(t.MapNormalY) - 128;
        ClampToDisc126(x, y);
        // Rebuilds z from x and y on a sphere of radius 128, 16384 being 128 squared. For x = 158
        // and y = 128, d is 15484 and z is 252. A flat normal gives 256, which is why z is capped
        // at 255 below.
        int d = 16384 - (x - 128) * (x - 128) - (y - 128) * (y - 128);
        if (d < 0) d = 0;
        int z = int(std::sqrt(float(d)) + 128.0f);
        if (z > 255) z = 255;
        if (flipGreen) y = 256 - y;
        // Red is mirrored about 128 in every case, green only on request. Mirroring a 0 would give
        // 256, and ClampByte keeps that bit out of the next channel.
        const uint32_t red = ClampByte(256 - x), green = ClampByte(y);
        return 0xFF000000u | (red << 16) | (green << 8) | uint32_t(z);
    });
    return true;
}

// ---------------------------------------------------------------- one layer

bool MicroVertexGrid::ExportLayerDepth(float* image, int w, int h, int layerId) {
    if (!image || !SizeMatches(w, h, "layer depth export")) return false;
    // Does not use ExportLayerTexels, because covered texels must be marked even in tiles where
    // the layer has no entry. Given a zeroed image, the caller can then tell a covered texel of
    // depth 0 from one that was not written. Rows are not flipped.
    ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
        const TileLayerEntry* entry = tile->EntryOf(layerId);
        ForEachTexel(*this, tx, ty, [&](int x, int y, int i) {
            if (!tile->Texels[i].IsCovered()) return;
            const float depth = entry ? entry->Texels[i].Depth : 0.0f;
            image[size_t(y) * size_t(Width) + size_t(x)] = depth == 0.0f ? kCoveredMarker : depth;
        });
    });
    return true;
}

bool MicroVertexGrid::ExportLayerColour(uint32_t* image, int w, int h, int layerId) {
    if (!image || !SizeMatches(w, h, "layer colour export")) return false;
    // Only an alpha of exactly 0 in layer 0 is raised to 1, so 0x00123456 leaves as 0x01123456;
    // other layers go out unchanged.
    ExportLayerTexels(*this, image, layerId, TexelSet::Covered, [layerId](const TileLayerTexel& s) {
        // The base layer's transparent samples still mark painted texels.
        return layerId == 0 && (s.Colour >> 24) == 0 ? s.Colour | 0x01000000u : s.Colour;
    });
    return true;
}

bool MicroVertexGrid::ExportLayerSpecular(uint32_t* image, int w, int h, int layerId, bool asAlpha) {
    if (!image || !SizeMatches(w, h, "layer specular export")) return false;
    ExportLayerTexels(*this, image, layerId, TexelSet::CoveredOrMargin, [asAlpha](const TileLayerTexel& s) {
        // With asAlpha the value goes into alpha over white, so 0x80 gives 0x80FFFFFF; otherwise
        // it becomes an opaque grey.
        return asAlpha ? (uint32_t(s.Specular) << 24) + 0x00FFFFFFu : OpaqueGrey(s.Specular);
    });
    return true;
}

// ---------------------------------------------------------------- import

namespace {

// Null without a Scene. Each import checks the result before it touches a tile, and that check is
// also what allows *Scene to be dereferenced afterwards.
OneLayerInfo* ImportLayer(MicroVertexGrid& grid, int layerId) {
    return grid.Scene ? grid.Scene->GetLayerById(layerId) : nullptr;
}

}  // namespace

bool MicroVertexGrid::ImportLayerDepthFromPicture(const paint::PatternImage& picture, int layerId, float scale,
                                                  float offset) {
    // No size check against the store: the picture is sampled at relative coordinates, so it is
    // stretched over the grid whatever its resolution.
    OneLayerInfo* layer = ImportLayer(*this, layerId);
    if (!layer || Width <= 0 || Height <= 0) return false;
    const float none[4] = {0, 0, 0, 0};
    // Samples at the texel centre with the row flipped: in a store 4 high, y = 0 reads at 0.875.
    // The second channel is scaled and then offset, so with scale 2 and offset -1 a sample of 0.5
    // means no displacement, while black means -1.
    auto depthAt = [&](int x, int y) {
        float c[4];
        paint::SampleTextureBilinear(picture, (float(x) + 0.5f) / float(Width),
                                     (float(Height - 1 - y) + 0.5f) / float(Height), true, false, none, c);
        return c[1] * scale + offset;
    };
    // The need test looks at the final depth, after scale and offset. A tile gets a new entry only
    // if some covered texel exceeds 1e-8 in magnitude; depthAt runs again for the write.
    ImportTexels(
        *this, *Scene, layer, TexelSet::Covered,
        [&](int x, int y, int) { return std::fabs(depthAt(x, y)) > 1e-8f; },
        [&](int x, int y, TileLayerTexel& s) { s.Depth = depthAt(x, y); });
    return true;
}

bool MicroVertexGrid::ImportLayerDepthFromFloatPicture(const comms::SampleImage& picture, int layerId, float scale,
                                                       float offset) {
    OneLayerInfo* layer = ImportLayer(*this, layerId);
    if (!layer || Width <= 0 || Height <= 0) return false;
    // The same centre sampling, row flip and order of scale and offset as in the import from an
    // 8-bit picture, so both kinds of file land on the same texels.
    auto depthAt = [&](int x, int y) {
        return picture.SampleBilinear((float(x) + 0.5f) / float(Width), (float(Height - 1 - y) + 0.5f) / float(Height),
                                      0) * scale + offset;
    };
    ImportTexels(
        *this, *Scene, layer, TexelSet::Covered,
        [&](int x, int y, int) { return std::fabs(depthAt(x, y)) > 1e-8f; },
        [&](int x, int y, TileLayerTexel& s) { s.Depth = depthAt(x, y); });
    return true;
}

bool MicroVertexGrid::ImportLayerDepthFromFloats(const float* values, int w, int h, int layerId, float scale,
                                                 float offset) {
    // The array may differ in size from the store, so only a null pointer or an empty size is
    // refused, before the layer is looked up.
    if (!values || w <= 0 || h <= 0) {
        comms::LogMessage("Texel store: depth import of %d x %d values refused\n", w, h);
        return false;
    }
    OneLayerInfo* layer = ImportLayer(*this, layerId);
    if (!layer || Width <= 0 || Height <= 0) return false;
    auto depthAt = [&](int x, int y) {
        // Neither a half-texel step nor a row flip: the values are in texel order, as
        // ExportLayerDepth writes them. With scale 1 and offset 0 its covered marker of 1e-20
        // stays under the 1e-8 limit and creates no entry.
        return SampleFloatsWrapped(values, w, h, float(x) / float(Width), float(y) / float(Height)) * scale + offset;
    };
    ImportTexels(
        *this, *Scene, layer, TexelSet::Covered,
        [&](int x, int y, int) { return std::fabs(depthAt(x, y)) > 1e-8f; },
        [&](int x, int y, TileLayerTexel& s) { s.Depth = depthAt(x, y); });
    return true;
}

bool MicroVertexGrid::ImportLayerSpecular(const uint32_t* image, int w, int h, int layerId) {
    if (!image || !SizeMatches(w, h, "specular import")) return false;
    OneLayerInfo* layer = ImportLayer(*this, layerId);
    if (!layer) return false;
    // Undoes the row flip of the exports. It indexes the image directly, which is why the size
    // check has to come first.
    auto pixel = [&](int x, int y) { return image[size_t(Height - 1 - y) * size_t(Width) + size_t(x)]; };
    ImportTexels(
        *this, *Scene, layer, TexelSet::Covered, [&](int x, int y, int) { return (pixel(x, y) & 0xFF) != 0; },
        [&](int x, int y, TileLayerTexel& s) {
            const uint32_t p = pixel(x, y);
            // Green weighted by alpha, rounded down: green 200 at alpha 128 gives 100. The product
            // is at most 255 * 255, so the result fits a byte.
            s.Specular = uint8_t(((p >> 8) & 0xFF) * (p >> 24) / 255);
        });
    return true;
}

bool MicroVertexGrid::ImportLayerColour(const uint32_t* image, int w, int h, int layerId, bool allTexels) {
    if (!image || !SizeMatches(w, h, "colour import")) return false;
    OneLayerInfo* layer = ImportLayer(*this, layerId);
    if (!layer) return false;
    auto pixel = [&](int x, int y) { return image[size_t(Height - 1 - y) * size_t(Width) + size_t(x)]; };
    // Alpha alone decides whether a tile needs an entry; colour under zero alpha does not create
    // one. Once there is an entry, transparent pixels are copied too, and with allTexels this
    // reaches texels outside the covered area and its margin.
    ImportTexels(
        *this, *Scene, layer, allTexels ? TexelSet::All : TexelSet::CoveredOrMargin,
        [&](int x, int y, int) { return (pixel(x, y) >> 24) != 0; },
        [&](int x, int y, TileLayerTexel& s) { s.Colour = pixel(x, y); });
    return true;
}

}  // namespace scene
