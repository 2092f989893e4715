// The layer displacement map in its four encodings and three sample depths.
#include "scene/mesh/displacement_maps.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/services/edge_padding.h"
#include "comms/core/dialogs.h"
#include "comms/core/image.h"
#include "comms/core/patches.h"
#include "comms/io/sample_image.h"
#include "paint/layers/layers.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/packed_colour.h"
#include "paint/tools/progress_box.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/texture_raster.h"
#include "scene/model/elements.h"
#include "scene/model/geometry_passes.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/kit/localized_text.h"
#include "ui/options/texture_files.h"

namespace scene {

// While set, message boxes for coefficients and errors are held back, except for calls that pass
// always.
bool QuietExport = false;

namespace {

// Fills the depth buffers before rasterizing, so a texel that still holds it was reached by no
// face.
constexpr float kNoData = FLT_MAX;
constexpr uint16_t kEmpty16 = 1872;
constexpr uint32_t kEmpty8 = 0xFF000080u;  // dark blue, opaque

std::string UpperExtension(const char* path) {
    if (!path) return "";
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
    // A dot before the last slash belongs to a folder name: "maps.tif/height" has no extension.
    if (!dot || (slash && dot < slash)) return "";
    std::string e(dot);
    // toupper is undefined for negative values, which a plain char of a non-ASCII path can have,
    // hence the cast.
    for (char& c : e) c = char(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

// kNoData is itself a finite float, so the finiteness test alone would let undrawn texels through.
bool HasData(float d) { return d != kNoData && std::isfinite(d); }

// Turns depth d into the stored float; m is the map's largest magnitude and must not be zero,
// which the exporters see to. For d = 0.2 and m = 0.4 the encodings give 0.2, 0.5, 0.7 and,
// grey-based, 0.75. DecodeDisplacementSample undoes each of them when its p equals m.
float Float32(int encoding, float d, float m) {
    switch (encoding) {
        case kZeroBased: return d;
        case kZeroBasedNormalised: return d / m;
        case kZeroBasedAbsolute: return d + 0.5f;
        default: return d / m / 2.0f + 0.5f;
    }
}

// 16-bit and 8-bit values: full = 65535 or 255, half = 32768 or 128.
int Integer(int encoding, float d, float m, float full, float scale, float half) {
    // The zero-based forms cut negative depths to 0 and spread the rest over the full range. With
    // m = 2 in 8 bits, d = 1 gives 127 here, while the grey form below gives 191, keeps 128 for
    // zero depth and reaches 1 at d = -2.
    if (encoding == kZeroBased || encoding == kZeroBasedNormalised)
        return int(std::clamp(std::max(d, 0.0f) * full / m, 0.0f, full));
    return int(std::clamp(d * scale / m + half, 0.0f, full));
}

// A quiet model export shows no box, except where `always` is set: the
// coefficient of an 8-bit layer map is shown whatever the export.
void ShowCoefficient(float coefficient, bool always = false) {
    if (QuietExport && !always) return;
    char text[256];
    std::snprintf(text, sizeof text, ui::GetLocalizedText("EXP_COEF"), double(coefficient));
    comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), text);
}

const OneLayerInfo* LayerRecord(const PaintScene& s, int layerId) {
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == layerId) return s.Layers[i];
    return nullptr;
}

void ShowError(bool always = false) {
    if (!QuietExport || always) comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), ui::GetLocalizedText("EXP_ERROR"));
}

// The scalar map of depth (texture rows, kNoData where nothing was drawn)
// with its largest magnitude m: ".TIF" 16-bit, ".TIFF"/".EXR" floats, else
// an 8-bit grey picture border-filled with eightBitPasses. False, with the
// error box, when the picture cannot be had.
bool WriteScalarMap(const char* path, const std::vector<float>& depth, int w, int h, int encoding, float m,
                    int eightBitPasses, bool eightBitErrorAlways = false) {
    // Texture row r is image row h - 1 - r.
    auto at = [&](int x, int imageRow) { return depth[size_t(x) + size_t(h - 1 - imageRow) * size_t(w)]; };
    // The extension alone decides the sample format, and every caller judges the name by the same
    // function, so the coefficient it reports fits the file written here.
    if (IsHighPrecisionImageName(path)) {
        const int bits = DisplacementBitsForName(path);
        comms::SampleImage image;
        if (!image.Create(w, h, 1, bits)) {
            ShowError();
            return false;
        }
        uint8_t* data = image.GetLayer(0);
        const int stride = image.RowStride();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float d = at(x, y);
                uint8_t* p = data + size_t(y) * size_t(stride);
                if (bits == 16) {
                    const uint16_t v = HasData(d) ? uint16_t(Integer(encoding, d, m, 65535.0f, 32767.0f, 32768.0f))
                                                  : kEmpty16;
                    std::memcpy(p + size_t(x) * 2, &v, 2);
                } else {
                    // The marker for an undrawn texel is a NaN bit pattern, which no finite
                    // encoded depth can share.
                    uint32_t v = 0xFFFFFFFFu;
                    if (HasData(d)) {
                        const float f = Float32(encoding, d, m);
                        std::memcpy(&v, &f, 4);
                    }
                    std::memcpy(p + size_t(x) * 4, &v, 4);
                }
            }
        if (bits == 16) {
            app::FillTextureEdges16(reinterpret_cast<uint16_t*>(data), w, h, stride, kEmpty16, 50, 32768);
        } else {
            // The filler leaves 0 where it ran; a declined fill leaves the marker.
            app::FillTextureEdgesFloat(reinterpret_cast<float*>(data), w, h, stride, 50);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    float& v = *reinterpret_cast<float*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
                    // The comparison is made on the bits because the marker read as a float is a
                    // NaN, which equals nothing, not even itself.
                    uint32_t bitsOf;
                    std::memcpy(&bitsOf, &v, 4);
                    if (bitsOf == 0xFFFFFFFFu) v = 0.5f;
                }
        }
        image.Save(path);
        return true;
    }
    comms::cImage image;
    ui::InitImageRGBA8(image, w, h);
    if (!image.data) {
        ShowError(eightBitErrorAlways);
        return false;
    }
    uint32_t* px = reinterpret_cast<uint32_t*>(image.data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = at(x, y);
            uint32_t v = kEmpty8;
            // The multiplication copies the grey byte into all three colour channels: 191, or
            // 0xBF, becomes 0xFFBFBFBF.
            if (HasData(d)) v = 0xFF000000u + uint32_t(Integer(encoding, d, m, 255.0f, 127.0f, 128.0f)) * 0x010101u;
            px[size_t(y) * size_t(w) + size_t(x)] = v;
        }
    app::FillTextureEdges32(px, w, h, w * 4, kEmpty8, eightBitPasses, kEmpty8);
    const size_t n = size_t(w) * size_t(h);
    // This comes after the edge fill, which looks for kEmpty8 in its unswapped form. Grey pixels
    // have equal channels and are not changed by the swap.
    for (size_t i = 0; i < n; ++i) paint::SwapPixelRedBlue(px[i]);
    ui::SaveImageFile(image, path);
    return true;
}

}  // namespace

// The inverse of Float32, with p as the depth that a full-scale sample stands for. A grey-based
// sample of 0.75 with p = 0.4 gives back 0.2; a sample of 0.5 is zero depth in both the grey-based
// and the absolute form.
float DecodeDisplacementSample(int encoding, float sample, float p) {
    switch (encoding) {
        case kZeroBased: return sample;
        case kZeroBasedNormalised: return sample * p;
        case kZeroBasedAbsolute: return sample - 0.5f;
        default: return (sample - 0.5f) * 2.0f * p;
    }
}

// The search is for a part of the extension, so ".TIF" finds ".tiff" as well. A null path has an
// empty extension and counts as 8-bit.
bool IsHighPrecisionImageName(const char* path) {
    const std::string e = UpperExtension(path);
    return e.find(".TIF") != std::string::npos || e.find(".EXR") != std::string::npos;
}

// Every extension other than ".TIF" gives 32, including those of 8-bit pictures, so the answer
// means something only for names that IsHighPrecisionImageName accepts.
int DisplacementBitsForName(const char* path) { return UpperExtension(path) == ".TIF" ? 16 : 32; }

// Gathers the depth of the current layer, or of no particular layer when there is no record for
// its id, into one float per texel, writes it in the chosen encoding and returns the coefficient:
// the largest magnitude in display units. A caller needs that number to bring a normalised map
// back to scale through ImportDisplacementMap.
float ExportLayerDisplacementMap(PaintScene& s, const char* path, bool restrict, int encoding) {
    s.UpdateExportSize();
    // Later code divides by unit, so a scale that is zero, negative, infinite or NaN is replaced
    // by 1.
    const float unit = s.DisplayScale > 0.0f && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
    const int w = s.TextureWidth, h = s.TextureHeight;
    if (w <= 0 || h <= 0) return unit;
    const size_t n = size_t(w) * size_t(h);
    std::vector<float> depth;
    // A large texture can ask for more memory than there is; this is reported to the user, and the
    // exception does not leave the export.
    try {
        depth.assign(n, kNoData);
    } catch (const std::bad_alloc&) {
        ShowError();
        return unit;
    }
    const OneLayerInfo* layer = s.CurrentLayerId > 0 ? LayerRecord(s, s.CurrentLayerId) : nullptr;
    const float multiplier = layer ? layer->DepthTransparency : 1.0f;
    MicroVertexGrid* grid = s.ActiveTextureSet >= 0 ? s.GetRenderTargetGrid(s.ActiveTextureSet) : nullptr;
    if (grid) {
        if (layer) grid->ExportLayerDepth(depth.data(), w, h, layer->LayerID);
        else grid->ExportDepth(depth.data(), w, h);
    } else {
        RastPN op;
        for (int f = 0; f < s.Faces.NValues; ++f) {
            const FacePatch& face = s.Faces[f];
            // A restricted export drops a face only when both its material and its texture set
            // differ from the active ones; a match in either keeps it.
            if (restrict && face.Material != s.ActiveMaterial && face.TextureSet != s.ActiveTextureSet) continue;
            s.RasterizeFaceLayerDepth(f, depth.data(), layer ? layer->LayerID : 0, op);
            if (f % 4096 == 2047) paint::ShowProgressText("SAVDISP_PROGRESS", f, s.Faces.NValues);
        }
    }
    float m = 0.0f;
    for (float d : depth)
        if (HasData(d)) m = std::max(m, std::fabs(d));
    // A map with no depth at all would make the encoders divide by zero. With 1 / unit the
    // coefficient unit * m comes out as 1.
    if (m == 0.0f) m = 1.0f / unit;
    if (!WriteScalarMap(path, depth, w, h, encoding, m, 64, true)) return unit * m;
    // 8-bit maps carry the layer's depth transparency in their coefficient,
    // and their coefficient box is shown even in a quiet export.
    const bool eightBit = !IsHighPrecisionImageName(path);
    // The picture is already written with the undimmed m, so the transparency enters the
    // coefficient alone: m = 2 with transparency 0.5 and unit 1 reports 1, and reading the map
    // back with it gives half the depth.
    if (eightBit) m *= multiplier;
    ShowCoefficient(unit * m, eightBit);
    return unit * m;
}

namespace {

// Integer samples hold d / max (zero based) or d / max / 2 + 0.5 (grey and
// absolute), so they decode by those forms whatever the float table says.
int IntegerEncoding(int encoding) {
    return encoding == kZeroBased || encoding == kZeroBasedNormalised ? kZeroBasedNormalised : kGreyBased;
}


// The bilinear sample of a picture's channel with texel i at (i + 0.5) /
// size, wrapping round at the picture's edges, v counted from the first row.
float SampleWrapped(const comms::SampleImage& image, float u, float v, int channel) {
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w <= 0 || h <= 0) return 0.0f;
    // For a picture 4 texels wide, u = 0 gives s = -0.5: the left texel is -1, wrapped to 3, the
    // right one is 0 and fx is 0.5, so the sample is the mean of the last and first columns.
    const float s = float(w) * u - 0.5f, t = float(h) * v - 0.5f;
    // Written as negated comparisons so that NaN fails too. The bound also keeps the later
    // conversions to int in range.
    if (!(std::fabs(s) < 1e9f) || !(std::fabs(t) < 1e9f)) return 0.0f;
    const float fs = std::floor(s), ft = std::floor(t);
    auto wrap = [](float i, int n) {
        // fmod keeps the sign of its first argument, so -1 with n = 4 stays -1 and needs n added
        // to become 3.
        const int k = int(std::fmod(i, float(n)));
        return k < 0 ? k + n : k;
    };
    const int x0 = wrap(fs, w), y0 = wrap(ft, h);
    const int x1 = (x0 + 1) % w, y1 = (y0 + 1) % h;
    const float fx = s - fs, fy = t - ft;
    const float a00 = image.GetSample(x0, y0, channel), a10 = image.GetSample(x1, y0, channel);
    const float a01 = image.GetSample(x0, y1, channel), a11 = image.GetSample(x1, y1, channel);
    return a00 + (a10 - a00) * fx + (a01 - a00) * fy + (a11 - a10 - a01 + a00) * fx * fy;
}

// The texture coordinates of a quad's four corners, or false.
bool QuadUVs(const PaintScene& s, int face, float U[4], float V[4]) {
    int loop[6];
    int n = 0;
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(face, it);
    while (const int* c = s.FaceCorners.NextValue(it)) {
        if (n == 6) return false;
        loop[n++] = *c;
    }
    // A face's loop repeats its first corner, so a quad has five entries; triangles, with four,
    // and larger polygons are turned away.
    if (n != 5) return false;
    for (int k = 0; k < 4; ++k) {
        if (loop[k] < 0 || loop[k] >= s.Corners.NValues) return false;
        U[k] = s.Corners[loop[k]].U;
        V[k] = s.Corners[loop[k]].V;
    }
    return true;
}

// Writes into the layer, face by face, the depth that depthAt(u, v,
// nonZero) gives at the texture coordinates of each texel centre, along the
// texel's base normal; a face without a block gets one only where some
// depth is not zero. The layer is recomposited at the end.
template <class DepthAt>
void WriteLayerDepthAtTexelCentres(PaintScene& s, int layerId, bool restrict, DepthAt&& depthAt) {
    std::vector<float> values;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        FacePatch& face = s.Faces[f];
        if (restrict && face.Material != s.ActiveMaterial && face.TextureSet != s.ActiveTextureSet) continue;
        if (f % 1024 == 511) paint::ShowProgressText("LOADDISP_PROGRESS", f, s.Faces.NValues);
        float U[4], V[4];
        if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0 || !QuadUVs(s, f, U, V)) continue;
        const int W = face.Width, H = face.Height;
        // The depths are gathered for the whole face first, because only after the last texel is
        // it known whether the face needs a layer block.
        values.assign(size_t(W) * size_t(H), 0.0f);
        bool any = false;
        for (int j = 0; j < H; ++j)
            for (int k = 0; k < W; ++k) {
                const float a = (float(k) + 0.5f) / float(W), b = (float(j) + 0.5f) / float(H);
                const float u = QuadCornerBlend(U, a, b);
                const float v = QuadCornerBlend(V, a, b);
                bool nonZero = false;
                values[size_t(j) * size_t(W) + size_t(k)] = depthAt(u, v, nonZero);
                any = any || nonZero;
            }
        // A block that exists is overwritten even when every depth is zero, which clears what it
        // held before. Without a block, an all-zero face is left as it is and costs no memory.
        FaceLayerBlock* block = face.FindLayerBlock(layerId);
        if (!block && any) block = paint::GetFaceLayerData(s, f, layerId, true);
        if (!block || !block->Data) continue;
        for (int i = 0; i < W * H; ++i)
            block->Data[i].Displacement = face.MicroVertices[i].BaseNormal * values[size_t(i)];
        s.SetFaceDirty(f);
    }
    paint::RecompositeLayer(s, layerId);
}

}  // namespace

// Reads a picture back into the current layer by one of three routes: an 8-bit picture into a
// grid, a float or 16-bit picture into a grid, or either kind face by face at the texel centres.
// All three end with the layer recomposited and, after a successful read, the normals marked for
// recomputing.
bool ImportDisplacementMap(PaintScene& s, const char* path, float coefficient, bool restrict, int encoding) {
    const int layerId = s.CurrentLayerId;
    const float unit = s.DisplayScale > 0.0f && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
    // The coefficient is in display units, as the export reports it; dividing by unit returns it
    // to scene units. A coefficient that is not finite becomes 0, and so does every depth scaled
    // by p.
    const float p = std::isfinite(coefficient) ? coefficient / unit : 0.0f;
    const bool precise = IsHighPrecisionImageName(path);
    MicroVertexGrid* grid = s.ActiveTextureSet >= 0 ? s.GetRenderTargetGrid(s.ActiveTextureSet) : nullptr;
    const bool zeroBased = IntegerEncoding(encoding) == kZeroBasedNormalised;
    // The surface moved: the next redraw of the faces recomputes the normals
    // of the vertices and the base normals of the patches from them.
    auto moved = [&s] { s.NormalsDirty = true; };
    if (grid && !precise) {
        paint::PatternImage picture;
        const bool read = path && picture.LoadFromFile(path, false) && picture.Width > 0;
        // The grid gets a factor and an offset for byte values. Grey-based, g * p / 128 - p equals
        // (g - 128) * p / 128, so with p = 2 a byte of 128 gives 0 and 192 gives 1.
        if (read)
            grid->ImportLayerDepthFromPicture(picture, layerId, zeroBased ? p / 255.0f : p / 128.0f,
                                              zeroBased ? 0.0f : -p);
        paint::RecompositeLayer(s, layerId);
        if (read) moved();
        return read;
    }
    comms::SampleImage image;
    if (!path || !image.Load(path) || image.GetWidth() <= 0 || image.GetHeight() <= 0) {
        paint::RecompositeLayer(s, layerId);
        return false;
    }
    // This has to come before the encoding is used below, as both the grid's factors and the
    // face-by-face decoder depend on it.
    if (image.GetBitsPerSample() != 32) encoding = IntegerEncoding(encoding);
    if (grid) {
        // These are the forms of DecodeDisplacementSample written as a * sample + b: (sample -
        // 0.5) * 2 * p opens out to 2 * p * sample - p.
        float a = 2.0f * p, b = -p;
        if (encoding == kZeroBased) a = 1.0f, b = 0.0f;
        else if (encoding == kZeroBasedNormalised) a = p, b = 0.0f;
        else if (encoding == kZeroBasedAbsolute) a = 1.0f, b = -0.5f;
        grid->ImportLayerDepthFromFloatPicture(image, layerId, a, b);
        paint::RecompositeLayer(s, layerId);
        moved();
        return true;
    }
    // 8-bit pictures: the green channel around mid grey.
    const int greenChannel = image.GetChannelCount() > 1 ? 1 : 0;
    // Called for each texel centre by WriteLayerDepthAtTexelCentres. The picture's rows run from
    // the top while v runs from the bottom, hence 1 - v in both branches.
    auto decoded = [&](float u, float v, bool& nonZero) {
        if (precise) {
            const float d = DecodeDisplacementSample(encoding, image.SampleBilinear(u, 1.0f - v, 0), p);
            nonZero = !(d > -1e-6f && d < 1e-6f);
            return std::isfinite(d) ? d : 0.0f;
        }
        // Scaled to the range of a byte so that the same factors apply as on the grid route: with
        // p = 2, g = 192 gives 1 grey-based and about 1.5 zero-based.
        const float g = SampleWrapped(image, u, 1.0f - v, greenChannel) * 255.0f;
        nonZero = g >= 0.5f;
        return zeroBased ? g * p / 255.0f : (g - 128.0f) * p / 128.0f;
    };
    WriteLayerDepthAtTexelCentres(s, layerId, restrict, decoded);
    moved();
    return true;
}

}  // namespace scene

// ---- the model export's map: the detailed surface over a smooth base

namespace scene {

using comms::cVec3;

namespace {

// The distances of the patch points from the base surface, per face, left by
// InterpolateBaseSurface for the next ExportDisplacementMap of that scene.
struct BaseDistanceStore {
    // Serves only as a mark of whose distances these are; it is compared and never dereferenced.
    const PaintScene* scene = nullptr;
    std::vector<int64_t> start;  // per face: into values, -1 for a face left out
    std::vector<int> width, height;
    std::vector<float> values;

    void Clear() {
        scene = nullptr;
        start.clear(), width.clear(), height.clear(), values.clear();
        start.shrink_to_fit(), values.shrink_to_fit();
    }
    // Point (column, row) of face f; 0 for a face that has no distances.
    float At(int f, int column, int row) const {
        // Asked also for neighbouring faces met across a seam, which may have been left out, so a
        // missing face reads as lying on the base surface.
        if (f < 0 || size_t(f) >= start.size() || start[size_t(f)] < 0) return 0.0f;
        if (column < 0 || row < 0 || column >= width[size_t(f)] || row >= height[size_t(f)]) return 0.0f;
        return values[size_t(start[size_t(f)]) + size_t(row) * size_t(width[size_t(f)]) + size_t(column)];
    }
};

// One store serves the whole program and has no lock, so InterpolateBaseSurface and
// ExportDisplacementMap must not run at the same time, not even for different scenes.
BaseDistanceStore& BaseDistances() {
    static BaseDistanceStore store;
    return store;
}

// A face's corner loop (the repeated first corner included) into loop.
void ReadLoop(const PaintScene& s, int face, std::vector<int>& loop) {
    loop.clear();
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(face, it);
    while (const int* c = s.FaceCorners.NextValue(it)) loop.push_back(*c);
}

// The vertex of corner record c, or -1 when it is not below count.
int VertexOf(const PaintScene& s, int c, int count) {
    if (c < 0 || c >= s.Corners.NValues) return -1;
    const uint32_t v = s.Corners[c].VertexIndex;
    // The unsigned comparison turns away indices that would be negative as an int along with those
    // past the end.
    return v < uint32_t(count) ? int(v) : -1;
}

bool UsesPointMode(const PaintScene& s, const FacePatch& f) {
    return f.RenderTarget >= 0 && f.RenderTarget < s.RenderTargets.NValues && s.RenderTargets[f.RenderTarget] &&
           s.RenderTargets[f.RenderTarget]->PtexOccupancy;
}

}  // namespace

// Smooths the positions by replacing each vertex with the mean of its edge neighbours, then sums a
// normal per corner. The result is indexed by the corners' NormalIndex, so normalsOut must have
// s.Normals.NValues entries, and they must be zero on entry because the normals are added to them.
void ComputeRelaxedNormals(const PaintScene& s, const cVec3* positions, int count, cVec3* normalsOut) {
    if (!positions || !normalsOut || count <= 0) return;
    std::vector<cVec3> sum(size_t(count), cVec3(0, 0, 0));
    std::vector<int> neighbours(size_t(count), 0);
    std::vector<int> loop;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        ReadLoop(s, f, loop);
        // The repeated first corner makes the last pair close the loop. An edge shared by two
        // faces is met twice, so such neighbours weigh double against those along an open border.
        for (size_t k = 0; k + 1 < loop.size(); ++k) {
            const int a = VertexOf(s, loop[k], count), b = VertexOf(s, loop[k + 1], count);
            if (a < 0 || b < 0) continue;
            sum[size_t(a)] += positions[b], ++neighbours[size_t(a)];
            sum[size_t(b)] += positions[a], ++neighbours[size_t(b)];
        }
    }
    std::vector<cVec3> relaxed(size_t(count), cVec3(0, 0, 0));
    for (int v = 0; v < count; ++v)
        if (neighbours[size_t(v)] > 0) relaxed[size_t(v)] = sum[size_t(v)] * (1.0f / float(neighbours[size_t(v)]));
    const int nn = s.Normals.NValues;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        ReadLoop(s, f, loop);
        const int n = int(loop.size()) - 1;
        for (int k = 0; k < n; ++k) {
            const int here = VertexOf(s, loop[size_t(k)], count);
            // Adding n before the remainder keeps the index from going negative: corner 0 of a
            // quad gets corner 3 as its predecessor.
            const int prev = VertexOf(s, loop[size_t((k + n - 1) % n)], count);
            const int next = VertexOf(s, loop[size_t((k + 1) % n)], count);
            if (here < 0 || prev < 0 || next < 0) continue;
            const uint32_t ni = s.Corners[loop[size_t(k)]].NormalIndex;
            if (ni >= uint32_t(nn)) continue;
            const cVec3& r = relaxed[size_t(here)];
            // The arms run from the smoothed vertex to the unsmoothed neighbours. The cross
            // product is normalised before it is added, so large faces count no more than small
            // ones.
            cVec3 t = cVec3::Cross(positions[prev] - r, positions[next] - r);
            t.Normalize();
            normalsOut[ni] += t;
        }
    }
    for (int i = 0; i < nn; ++i) normalsOut[i].Normalize();
}

// Lays a smooth Bezier patch over each quad of the base positions and stores how far every patch
// point stands from it, ready for ExportDisplacementMap. The old distances are dropped first, so a
// call without positions leaves none behind.
void InterpolateBaseSurface(PaintScene& s, const cVec3* basePositions, int count) {
    BaseDistanceStore& store = BaseDistances();
    store.Clear();
    if (!basePositions || count <= 0) return;
    std::vector<cVec3> normals(size_t(s.Normals.NValues), cVec3(0, 0, 0));
    ComputeRelaxedNormals(s, basePositions, count, normals.data());
    const int faces = s.Faces.NValues;
    store.scene = &s;
    store.start.assign(size_t(faces), -1);
    store.width.assign(size_t(faces), 0);
    store.height.assign(size_t(faces), 0);
    std::vector<int> loop;
    for (int f = 0; f < faces; ++f) {
        if (f % 2048 == 1024) paint::ShowProgressText("Interpolating", 3 * f, 5 * faces);
        const FacePatch& face = s.Faces[f];
        if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0) continue;
        ReadLoop(s, f, loop);
        if (loop.size() != 5) continue;  // the bicubic base is laid over quads only
        int v[4];
        cVec3 n[4];
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            v[k] = VertexOf(s, loop[size_t(k)], count);
            ok = v[k] >= 0;
            if (ok) {
                const uint32_t ni = s.Corners[loop[size_t(k)]].NormalIndex;
                n[k] = ni < normals.size() ? normals[ni] : cVec3(0, 0, 0);
            }
        }
        if (!ok) continue;
        // Corners 0, 1, 3, 2 are the patch's (0, 0), (1, 0), (0, 1), (1, 1).
        comms::BezierQuadPatch patch;
        patch.Setup(basePositions[v[0]], n[0], basePositions[v[1]], n[1], basePositions[v[3]], n[3],
                    basePositions[v[2]], n[2]);
        const int W = face.Width, H = face.Height;
        // The start is taken before the face's points are appended row by row, which is the order
        // At relies on. It is 64 bits wide because the sum over all faces can exceed an int.
        store.start[size_t(f)] = int64_t(store.values.size());
        store.width[size_t(f)] = W;
        store.height[size_t(f)] = H;
        for (int j = 0; j < H; ++j)
            for (int k = 0; k < W; ++k) {
                const cVec3 b = patch.Evaluate((float(k) + 0.5f) / float(W), (float(j) + 0.5f) / float(H));
                const PatchMicroVertex& p = face.MicroVertices[j * W + k];
                // A signed distance: only the part of the offset along the point's base normal is
                // kept, positive on the side that the normal faces, and any sideways shift is
                // lost.
                store.values.push_back(p.BaseNormal.Dot(p.Position - b));
            }
    }
}

// Rasterizes the stored distances into texture space, two triangles for each cell between four
// texel centres, and writes them grey-based. The distances are used up by the call, so
// InterpolateBaseSurface has to run again before the next export.
float ExportDisplacementMap(PaintScene& s, const char* path, bool restrict) {
    s.UpdateExportSize();
    BaseDistanceStore& store = BaseDistances();
    // Distances from another scene or for another number of faces cannot be matched to these
    // faces. Once they are dropped At returns 0, and the faces are drawn with zero depth.
    if (store.scene != &s || store.start.size() != size_t(s.Faces.NValues)) store.Clear();
    const float unit = s.DisplayScale > 0.0f && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
    const int w = s.TextureWidth, h = s.TextureHeight;
    const bool precise = IsHighPrecisionImageName(path);
    if (w <= 0 || h <= 0) {
        store.Clear();
        return 1.0f;
    }
    std::vector<float> depth;
    try {
        depth.assign(size_t(w) * size_t(h), kNoData);
    } catch (const std::bad_alloc&) {
        store.Clear();
        ShowError();
        return 1.0f;
    }
    RastPN op;
    op.ValueOut = depth.data();
    op.TexWidth = w;
    op.TexHeight = h;
    // Texture positions of a face's texel centres with a one-texel margin,
    // kept and grown between exports.
    static std::vector<float> gridX, gridY;
    std::vector<int> loop;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        FacePatch& face = s.Faces[f];
        if (restrict && face.Material != s.ActiveMaterial && face.TextureSet != s.ActiveTextureSet) continue;
        if (f % 4096 == 2047) paint::ShowProgressText("SAVDISP_PROGRESS", f, s.Faces.NValues);
        if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0) continue;
        ReadLoop(s, f, loop);
        if (loop.size() < 4) continue;
        // The fourth corner then coincides with the first, so the quad blend below also works for
        // a triangle.
        if (loop.size() == 4) loop[3] = loop[0];  // a triangle: its first corner again
        float U[4], V[4];
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            ok = loop[size_t(k)] >= 0 && loop[size_t(k)] < s.Corners.NValues;
            if (ok) U[k] = s.Corners[loop[size_t(k)]].U, V[k] = s.Corners[loop[size_t(k)]].V;
        }
        if (!ok) continue;
        op.TrianglePriority = ClampPaintAmount(face.Value);
        op.pointMode = UsesPointMode(s, face);
        const int W = face.Width, H = face.Height, row = W + 2;
        const size_t need = size_t(W + 2) * size_t(H + 2);
        // The arrays only grow; entries from a larger face may remain past need, but those inside
        // it are all rewritten below.
        if (gridX.size() < need) gridX.resize(need), gridY.resize(need);
        for (int l = -1; l <= H; ++l)
            for (int m = -1; m <= W; ++m) {
                // The margin index -1 lies half a texel outside the patch: with W = 4 it gives a =
                // -0.125, and the blend extrapolates beyond the corners.
                const float a = (float(m) + 0.5f) / float(W), b = (float(l) + 0.5f) / float(H);
                const size_t at = size_t(m + 1) + size_t(l + 1) * size_t(row);
                gridX[at] = float(w) * QuadCornerBlend(U, a, b);
                gridY[at] = float(h) * QuadCornerBlend(V, a, b);
            }
        auto grid = [&](int m, int l) {
            // The shift by one makes room for index -1, just as it does where the arrays are
            // filled.
            const size_t at = size_t(m + 1) + size_t(l + 1) * size_t(row);
            return cVec3(gridX[at], gridY[at], 0);
        };
        // A cell spans the texel centres m to m + 1 and l to l + 1. Starting at -1 adds the cells
        // across the seam, which would otherwise stay undrawn between faces.
        for (int l = -1; l <= H - 2; ++l)
            for (int m = -1; m <= W - 2; ++m) {
                const int cm[4] = {m, m + 1, m, m + 1}, cl[4] = {l, l, l + 1, l + 1};
                float value[4];
                bool all = true;
                for (int k = 0; k < 4 && all; ++k) {
                    // A margin texel may resolve to a point of another face, so the distance is
                    // looked up by r.Face and not by f. If any corner has no point, the whole cell
                    // is skipped.
                    const PatchTexelRef r = s.ResolvePatchTexel(f, cm[k], cl[k], nullptr, true);
                    all = r.Point != nullptr;
                    if (all) value[k] = store.At(r.Face, r.Column, r.Row);
                }
                if (!all) continue;
                // Both triangles share the diagonal from corner 1 to corner 2 and run the same way
                // round, so they fill the cell without a gap.
                static const int tris[2][3] = {{0, 1, 2}, {2, 1, 3}};
                for (const auto& t : tris) {
                    for (int k = 0; k < 3; ++k) op.CornerValue[k] = value[t[k]];
                    op.RasterizeTriangle(grid(cm[t[0]], cl[t[0]]), grid(cm[t[1]], cl[t[1]]), grid(cm[t[2]], cl[t[2]]));
                }
            }
    }
    // The distances are spent; the points' opacity was never touched.
    store.Clear();
    float m = 0.0f;
    for (float d : depth)
        if (HasData(d)) m = std::max(m, std::fabs(d));
    if (m == 0.0f) m = 1.0f / unit;
    if (!WriteScalarMap(path, depth, w, h, kGreyBased, m, 3)) return precise ? 1.0f : unit * m;
    // An 8-bit map hands its coefficient back without a box. For a high-precision map the box
    // shows it, unless the export is quiet, and the caller gets 1.
    if (!precise) return unit * m;
    ShowCoefficient(unit * m);
    return 1.0f;
}

// ---- a texture-sized depth buffer into a layer

void ApplyDepthBuffer(PaintScene& s, int layerId, bool restrict, const float* buffer) {
    const int w = s.TextureWidth, h = s.TextureHeight;
    if (!buffer || w <= 0 || h <= 0) return;
    if (MicroVertexGrid* grid = s.ActiveTextureSet >= 0 ? s.GetRenderTargetGrid(s.ActiveTextureSet) : nullptr) {
        // Factor 1 and offset 0 take the buffer's values as depths without any scaling.
        grid->ImportLayerDepthFromFloats(buffer, w, h, layerId, 1.0f, 0.0f);
        return;
    }
    // Without a grid the target must be an existing layer with a positive id; for any other id
    // nothing is written.
    if (layerId <= 0 || !LayerRecord(s, layerId)) return;
    WriteLayerDepthAtTexelCentres(s, layerId, restrict, [&](float u, float v, bool& nonZero) {
        // The buffer holds texel centres: texel i at u = (i + 0.5) / w.
        float d = SampleFloatsWrapped(buffer, w, h, u - 0.5f / float(w), v - 0.5f / float(h));
        // A value that is not finite turns into zero before nonZero is set, so it cannot cause a
        // layer block to be made. Here any depth other than exactly zero counts, with no tolerance
        // as in the picture import.
        if (!std::isfinite(d)) d = 0.0f;
        nonZero = d != 0.0f;
        return d;
    });
}

}  // namespace scene
