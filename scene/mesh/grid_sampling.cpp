// Bilinear samplers of the texel store at texture positions. Positions are
// taken to texel space with the half-texel convention (texel x's centre at
// u = (x + 0.5) / width) unless said otherwise; the four corners wrap.
#include <cmath>

#include "paint/strokes/packed_colour.h"
#include "scene/mesh/micro_vertex_grid.h"

namespace scene {

namespace {

// The cell of a texel-space position: the lower corner and the fractions.
// Non-finite or far positions have no cell (every corner missing).
struct Cell {
    // Lower corner of the cell; it may be negative or lie past the edge, as the position is not
    // wrapped here.
    int x0 = 0, y0 = 0;
    // Position inside the cell, from 0 up to but not including 1.
    float fx = 0, fy = 0;
};

// floor of a value well inside the int range.
int FloorToInt(float s) {
    // The conversion cuts towards zero, so negative fractions need the step down: -0.5 converts to
    // 0, which is greater than -0.5, and gives -1.
    const int i = int(s);
    return float(i) > s ? i - 1 : i;
}

bool CellAt(float s, float t, Cell& c) {
    // The tests are written negated so that NaN, which fails every comparison, is rejected as
    // well. The limit keeps the conversion to int within range.
    if (!(std::fabs(s) < 1e9f) || !(std::fabs(t) < 1e9f)) return false;
    c.x0 = FloorToInt(s);
    c.y0 = FloorToInt(t);
    c.fx = s - float(c.x0);
    c.fy = t - float(c.y0);
    return true;
}

// The size must be positive, which callers test first because it divides here. At width 4, u =
// 0.375 gives s = 1, exactly texel 1; u = 0 gives s = -0.5, so x0 = -1 with fraction 0.5.
bool HalfTexelCell(int w, int h, float u, float v, Cell& c) {
    const float s = float(w) * (u - 0.5f / float(w));
    const float t = float(h) * (v - 0.5f / float(h));
    return CellAt(s, t, c);
}

// Corner k: bit 0 the column offset, bit 1 the row offset.
int CornerX(const Cell& c, int k) { return c.x0 + (k & 1); }
int CornerY(const Cell& c, int k) { return c.y0 + (k >> 1); }

// The corners are ordered as in CornerX and CornerY: origin, next column, next row, diagonal.
// Values 0, 10, 20, 30 at fx = 0.5, fy = 0.25 give 0 + 5 + 5 + 0 = 10.
float Bilinear(const float a[4], float fx, float fy) {
    return a[0] + (a[1] - a[0]) * fx + (a[2] - a[0]) * fy + (a[3] - a[1] - a[2] + a[0]) * fx * fy;
}

// A missing corner takes the corner of its row, else of its column, else
// the diagonal one; a corner filled earlier serves a later one.
template <class P>
void FillCorners(P* corners[4]) {
    // Flipping bit 0 of k gives the other corner of the row, flipping bit 1 the other of the
    // column. If only corner 3 exists, corner 0 takes it diagonally, corner 1 then takes corner 0,
    // and corner 2 takes corner 3. With no corner at all, all four stay null.
    for (int k = 0; k < 4; ++k)
        if (!corners[k]) corners[k] = corners[k ^ 1] ? corners[k ^ 1] : (corners[k ^ 2] ? corners[k ^ 2] : corners[k ^ 3]);
}

// Channel by channel, missing corners (0) contributing (0, 0, 0, 0).
uint32_t BilinearColour(const uint32_t colours[4], float fx, float fy) {
    // The colour is not weighted by alpha here, so a missing or transparent corner pulls the
    // result towards its own colour bytes. SampleUV does its own weighting instead.
    float unpacked[4][4];
    for (int k = 0; k < 4; ++k) paint::UnpackColor(colours[k], unpacked[k]);
    float result[4];
    for (int ch = 0; ch < 4; ++ch) {
        const float a[4] = {unpacked[0][ch], unpacked[1][ch], unpacked[2][ch], unpacked[3][ch]};
        result[ch] = Bilinear(a, fx, fy);
    }
    return paint::PackColor(result);
}

// Writes just colour, depth and specular; the other fields of out keep what the caller had in
// them. Specular loses its fraction. With specularLowByte only the lowest 8 bits of each corner's
// specular count.
void CompositeOf(GridTexel* const corners[4], const Cell& c, GridTexel* out, bool specularLowByte) {
    if (!out) return;
    uint32_t colours[4];
    float depths[4], speculars[4];
    for (int k = 0; k < 4; ++k) {
        const GridTexel* t = corners[k];
        colours[k] = t ? t->Colour : 0;
        depths[k] = t ? t->Depth : 0.0f;
        speculars[k] = t ? float(specularLowByte ? (t->Specular & 0xFF) : t->Specular) : 0.0f;
    }
    out->Colour = BilinearColour(colours, c.fx, c.fy);
    out->Depth = Bilinear(depths, c.fx, c.fy);
    out->Specular = int32_t(Bilinear(speculars, c.fx, c.fy));
}

void ZeroComposite(GridTexel* out) {
    if (!out) return;
    out->Colour = 0;
    out->Depth = 0.0f;
    out->Specular = 0;
}

// Depth and specular of layer samples; missing corners 0.
void LayerDepthAndSpecular(const TileLayerTexel* const corners[4], const Cell& c, TileLayerTexel* out) {
    // Callers must pass a non-null out. Interpolating bytes stays within 0..255, so the narrowing
    // loses only the fraction.
    float depths[4], speculars[4];
    for (int k = 0; k < 4; ++k) {
        depths[k] = corners[k] ? corners[k]->Depth : 0.0f;
        speculars[k] = corners[k] ? float(corners[k]->Specular) : 0.0f;
    }
    out->Depth = Bilinear(depths, c.fx, c.fy);
    out->Specular = uint8_t(int(Bilinear(speculars, c.fx, c.fy)));
}

void ZeroSample(TileLayerTexel* out) {
    if (!out) return;
    out->Depth = 0.0f;
    out->Colour = 0;
    out->Specular = 0;
}

}  // namespace

// Samples the composite using covered texels, with gaps filled from neighbours so that the surface
// does not fade at its border. The size test stands before HalfTexelCell, which divides by it.
void MicroVertexGrid::SampleComposite(float u, float v, GridTexel* out) {
    Cell c;
    if (Width <= 0 || Height <= 0 || !HalfTexelCell(Width, Height, u, v, c)) return ZeroComposite(out);
    GridTexel* corners[4];
    TileCursor cursor;
    for (int k = 0; k < 4; ++k) {
        corners[k] = nullptr;
        if (!GetTile(cursor, CornerX(c, k), CornerY(c, k), false, false, false)) continue;
        GridTexel* t = &cursor.Texel();
        if (t->IsCovered())
            corners[k] = t;
        else if (t->Kind() == kTexelMargin)
            corners[k] = TexelAt(StateSourceX(t->State), StateSourceY(t->State));
    }
    FillCorners(corners);
    CompositeOf(corners, c, out, false);
}

// Takes the stored texels as they are: coverage is not tested, margins are not redirected and
// missing corners count as zero instead of being filled.
void MicroVertexGrid::SampleCompositeRaw(float u, float v, GridTexel* out) {
    Cell c;
    if (Width <= 0 || Height <= 0 || !HalfTexelCell(Width, Height, u, v, c)) return ZeroComposite(out);
    GridTexel* corners[4];
    TileCursor cursor;
    for (int k = 0; k < 4; ++k)
        corners[k] = GetTile(cursor, CornerX(c, k), CornerY(c, k), false, false, false) ? &cursor.Texel() : nullptr;
    CompositeOf(corners, c, out, true);
}

namespace {

// One value of every existing corner texel, interpolated.
template <class F>
float SampleTexelValue(MicroVertexGrid& grid, float u, float v, F value) {
    // The corner is read through value before interpolation, so fields of different types share
    // this path. Corners without a tile count as 0, and so does the whole result when there is no
    // cell.
    Cell c;
    if (grid.Width <= 0 || grid.Height <= 0 || !HalfTexelCell(grid.Width, grid.Height, u, v, c)) return 0.0f;
    float a[4];
    TileCursor cursor;
    for (int k = 0; k < 4; ++k)
        a[k] = grid.GetTile(cursor, CornerX(c, k), CornerY(c, k), false, false, false) ? value(cursor.Texel()) : 0.0f;
    return Bilinear(a, c.fx, c.fy);
}

}  // namespace

float MicroVertexGrid::SampleDepth(float u, float v) {
    return SampleTexelValue(*this, u, v, [](const GridTexel& t) { return t.Depth; });
}

int MicroVertexGrid::SampleFreeze(float u, float v) {
    // Places without a tile count as unfrozen. The fraction is cut off.
    return int(SampleTexelValue(*this, u, v, [](const GridTexel& t) { return float(t.Freeze); }));
}

void MicroVertexGrid::SampleDepthNormal(float u, float v, float out[2]) {
    // A byte of 128 means no tilt and 255 gives 1. The conversion runs per corner, so a missing
    // tile contributes a flat normal instead of the -1 or so that a raw 0 would give.
    out[0] = SampleTexelValue(*this, u, v, [](const GridTexel& t) { return (float(t.DepthNormalX) - 128.0f) / 127.0f; });
    out[1] = SampleTexelValue(*this, u, v, [](const GridTexel& t) { return (float(t.DepthNormalY) - 128.0f) / 127.0f; });
}

void MicroVertexGrid::SampleNormal(float out[2], float u, float v) {
    // The depth normal and the normal-map layers together, as drawn.
    out[0] = SampleTexelValue(*this, u, v, [](const GridTexel& t) {
        // Both bytes are centred on 128, hence the 256. Bytes 192 and 128 give 64 / 127, about
        // 0.5; two bytes of 255 reach 2, so the sum is not limited to 1.
        return (float(t.DepthNormalX) + float(t.MapNormalX) - 256.0f) / 127.0f;
    });
    out[1] = SampleTexelValue(*this, u, v, [](const GridTexel& t) {
        return (float(t.DepthNormalY) + float(t.MapNormalY) - 256.0f) / 127.0f;
    });
}

// Samples one layer. With fromSnapshot the samples come from the tile's stroke snapshot, not from
// the layer's live entry; corners lacking that source count as transparent.
void MicroVertexGrid::SampleUV(float u, float v, int layerId, TileLayerTexel* out, bool fromSnapshot) {
    Cell c;
    if (Width <= 0 || Height <= 0 || !HalfTexelCell(Width, Height, u, v, c)) return ZeroSample(out);
    const TileLayerTexel* corners[4];
    TileCursor cursor(layerId);
    for (int k = 0; k < 4; ++k) {
        corners[k] = nullptr;
        if (!GetTile(cursor, CornerX(c, k), CornerY(c, k), false, false, fromSnapshot)) continue;
        const TileLayerEntry* source = fromSnapshot ? cursor.Tile->StrokeSnapshot : cursor.Entry;
        if (source) corners[k] = &source->Texels[cursor.Index];
    }
    if (!out) return;
    // Premultiplied by alpha, so that transparent texels pull neither towards
    // their colour nor towards black.
    float channels[4][4];
    for (int k = 0; k < 4; ++k) {
        paint::UnpackColor(corners[k] ? corners[k]->Colour : 0, channels[k]);
        for (int ch = 0; ch < 3; ++ch) channels[k][ch] *= channels[k][3];
    }
    float colour[4];
    for (int ch = 0; ch < 4; ++ch) {
        const float a[4] = {channels[0][ch], channels[1][ch], channels[2][ch], channels[3][ch]};
        colour[ch] = Bilinear(a, c.fx, c.fy);
    }
    // Divides the weighting out again. Halfway between an opaque corner of value 255 and a
    // transparent one, the product is 32512.5 and alpha 127.5, which gives 255 back. At zero alpha
    // the products are zero too and the division is skipped.
    if (colour[3] > 0.0f)
        for (int ch = 0; ch < 3; ++ch) colour[ch] /= colour[3];
    paint::ClampColor255(colour);
    out->Colour = paint::PackColor(colour);
    // Depth and specular are interpolated without the alpha weighting.
    LayerDepthAndSpecular(corners, c, out);
}

// Looks at the same four corners as SampleUV and tells whether one of them has a source to read.
// It tests that the entry or snapshot exists, not its values, so true can still go with an
// all-zero sample.
bool MicroVertexGrid::HasLayerDataAt(float u, float v, int layerId, bool fromSnapshot) {
    Cell c;
    if (Width <= 0 || Height <= 0 || !HalfTexelCell(Width, Height, u, v, c)) return false;
    TileCursor cursor(layerId);
    for (int k = 0; k < 4; ++k) {
        if (!GetTile(cursor, CornerX(c, k), CornerY(c, k), false, false, fromSnapshot)) continue;
        if (fromSnapshot ? cursor.Tile->StrokeSnapshot != nullptr : cursor.Entry != nullptr) return true;
    }
    return false;
}

void MicroVertexGrid::SampleLayerCovered(float u, float v, int layerId, TileLayerTexel* out) {
    Cell c;
    // No half-texel shift here: at width 4, u = 0.5 falls exactly on texel 2, where the other
    // samplers land at 1.5.
    if (Width <= 0 || Height <= 0 || !CellAt(float(Width) * u, float(Height) * v, c)) return ZeroSample(out);
    const TileLayerTexel* corners[4];
    TileCursor cursor(layerId);
    for (int k = 0; k < 4; ++k) {
        corners[k] = nullptr;
        if (!GetTile(cursor, CornerX(c, k), CornerY(c, k), false, false, false)) continue;
        // A corner needs both an entry of the layer and a covered texel; the rest are filled from
        // their neighbours below.
        if (cursor.Entry && cursor.Texel().IsCovered()) corners[k] = &cursor.Sample();
    }
    FillCorners(corners);
    if (!out) return;
    uint32_t colours[4];
    for (int k = 0; k < 4; ++k) colours[k] = corners[k] ? corners[k]->Colour : 0;
    out->Colour = BilinearColour(colours, c.fx, c.fy);
    LayerDepthAndSpecular(corners, c, out);
}

}  // namespace scene
