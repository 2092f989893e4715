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

#include "app/edgepadding.h"
#include "comms/core/dialogs.h"
#include "comms/core/image.h"
#include "comms/io/sample_image.h"
#include "paint/layers/layers.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/packed_colour.h"
#include "paint/tools/progress_box.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/texture_raster.h"
#include "scene/model/paint_scene.h"
#include "scene/model/patch_micro_vertex.h"
#include "ui/kit/localized_text.h"
#include "ui/options/texture_files.h"

namespace scene {

bool QuietExport = false;

namespace {

constexpr float kNoData = FLT_MAX;
constexpr uint16_t kEmpty16 = 1872;
constexpr uint32_t kEmpty8 = 0xFF000080u;  // dark blue, opaque

std::string UpperExtension(const char* path) {
    if (!path) return "";
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
    if (!dot || (slash && dot < slash)) return "";
    std::string e(dot);
    for (char& c : e) c = char(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

bool HasData(float d) { return d != kNoData && std::isfinite(d); }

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
    if (encoding == kZeroBased || encoding == kZeroBasedNormalised)
        return int(std::clamp(std::max(d, 0.0f) * full / m, 0.0f, full));
    return int(std::clamp(d * scale / m + half, 0.0f, full));
}

void ShowCoefficient(float coefficient) {
    if (QuietExport) return;
    char text[256];
    std::snprintf(text, sizeof text, ui::GetLocalizedText("EXP_COEF"), double(coefficient));
    comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), text);
}

const OneLayerInfo* LayerRecord(const PaintScene& s, int layerId) {
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == layerId) return s.Layers[i];
    return nullptr;
}

}  // namespace

float DecodeDisplacementSample(int encoding, float sample, float p) {
    switch (encoding) {
        case kZeroBased: return sample;
        case kZeroBasedNormalised: return sample * p;
        case kZeroBasedAbsolute: return sample - 0.5f;
        default: return (sample - 0.5f) * 2.0f * p;
    }
}

bool IsHighPrecisionImageName(const char* path) {
    const std::string e = UpperExtension(path);
    return e.find(".TIF") != std::string::npos || e.find(".EXR") != std::string::npos;
}

int DisplacementBitsForName(const char* path) { return UpperExtension(path) == ".TIF" ? 16 : 32; }

float ExportLayerDisplacementMap(PaintScene& s, const char* path, bool restrict, int encoding) {
    s.UpdateExportSize();
    const float unit = s.DisplayScale > 0.0f && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
    const int w = s.TextureWidth, h = s.TextureHeight;
    if (w <= 0 || h <= 0) return unit;
    const size_t n = size_t(w) * size_t(h);
    std::vector<float> depth;
    try {
        depth.assign(n, kNoData);
    } catch (const std::bad_alloc&) {
        if (!QuietExport) comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), ui::GetLocalizedText("EXP_ERROR"));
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
            if (restrict && face.Material != s.ActiveMaterial && face.TextureSet != s.ActiveTextureSet) continue;
            s.RasterizeFaceLayerDepth(f, depth.data(), layer ? layer->LayerID : 0, op);
            if (f % 4096 == 2047) paint::ShowProgress(f, s.Faces.NValues, "SAVDISP_PROGRESS");
        }
    }
    float m = 0.0f;
    for (float d : depth)
        if (HasData(d)) m = std::max(m, std::fabs(d));
    if (m == 0.0f) m = 1.0f / unit;
    // Texture row r is image row h - 1 - r.
    auto at = [&](int x, int imageRow) { return depth[size_t(x) + size_t(h - 1 - imageRow) * size_t(w)]; };

    if (IsHighPrecisionImageName(path)) {
        const int bits = DisplacementBitsForName(path);
        comms::SampleImage image;
        if (!image.Create(w, h, 1, bits)) {
            if (!QuietExport)
                comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), ui::GetLocalizedText("EXP_ERROR"));
            return unit * m;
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
                    uint32_t bitsOf;
                    std::memcpy(&bitsOf, &v, 4);
                    if (bitsOf == 0xFFFFFFFFu) v = 0.5f;
                }
        }
        image.Save(path);
        ShowCoefficient(unit * m);
        return unit * m;
    }

    comms::cImage image;
    ui::InitImageRGBA8(image, w, h);
    if (!image.data) {
        if (!QuietExport) comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), ui::GetLocalizedText("EXP_ERROR"));
        return unit * m;
    }
    uint32_t* px = reinterpret_cast<uint32_t*>(image.data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = at(x, y);
            uint32_t v = kEmpty8;
            if (HasData(d)) v = 0xFF000000u + uint32_t(Integer(encoding, d, m, 255.0f, 127.0f, 128.0f)) * 0x010101u;
            px[size_t(y) * size_t(w) + size_t(x)] = v;
        }
    app::FillTextureEdges32(px, w, h, w * 4, kEmpty8, 64, kEmpty8);
    for (size_t i = 0; i < n; ++i) paint::SwapPixelRedBlue(px[i]);
    ui::SaveImageFile(image, path);
    m *= multiplier;
    ShowCoefficient(unit * m);
    return unit * m;
}

namespace {

// Integer samples hold d / max (zero based) or d / max / 2 + 0.5 (grey and
// absolute), so they decode by those forms whatever the float table says.
int IntegerEncoding(int encoding) {
    return encoding == kZeroBased || encoding == kZeroBasedNormalised ? kZeroBasedNormalised : kGreyBased;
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
    if (n != 5) return false;
    for (int k = 0; k < 4; ++k) {
        if (loop[k] < 0 || loop[k] >= s.Corners.NValues) return false;
        U[k] = s.Corners[loop[k]].U;
        V[k] = s.Corners[loop[k]].V;
    }
    return true;
}

}  // namespace

void ImportDisplacementMap(PaintScene& s, const char* path, float coefficient, bool restrict, int encoding) {
    const int layerId = s.CurrentLayerId;
    const float unit = s.DisplayScale > 0.0f && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
    const float p = std::isfinite(coefficient) ? coefficient / unit : 0.0f;
    const bool precise = IsHighPrecisionImageName(path);
    MicroVertexGrid* grid = s.ActiveTextureSet >= 0 ? s.GetRenderTargetGrid(s.ActiveTextureSet) : nullptr;
    const bool zeroBased = IntegerEncoding(encoding) == kZeroBasedNormalised;
    if (grid && !precise) {
        paint::PatternImage picture;
        if (path && picture.LoadFromFile(path, false) && picture.Width > 0)
            grid->ImportLayerDepthFromPicture(picture, layerId, zeroBased ? p / 255.0f : p / 128.0f,
                                              zeroBased ? 0.0f : -p);
        paint::RecompositeLayer(s, layerId);
        return;
    }
    comms::SampleImage image;
    if (!path || !image.Load(path) || image.GetWidth() <= 0 || image.GetHeight() <= 0) {
        paint::RecompositeLayer(s, layerId);
        return;
    }
    if (image.GetBitsPerSample() != 32) encoding = IntegerEncoding(encoding);
    if (grid) {
        float a = 2.0f * p, b = -p;
        if (encoding == kZeroBased) a = 1.0f, b = 0.0f;
        else if (encoding == kZeroBasedNormalised) a = p, b = 0.0f;
        else if (encoding == kZeroBasedAbsolute) a = 1.0f, b = -0.5f;
        grid->ImportLayerDepthFromFloatPicture(image, layerId, a, b);
        paint::RecompositeLayer(s, layerId);
        return;
    }
    // 8-bit pictures: the green channel around mid grey.
    const int greenChannel = image.GetChannelCount() > 1 ? 1 : 0;
    auto decoded = [&](float u, float v, bool& nonZero) {
        if (precise) {
            const float d = DecodeDisplacementSample(encoding, image.SampleBilinear(u, 1.0f - v, 0), p);
            nonZero = !(d > -1e-6f && d < 1e-6f);
            return std::isfinite(d) ? d : 0.0f;
        }
        const float g = image.SampleBilinear(u, 1.0f - v, greenChannel) * 255.0f;
        nonZero = g >= 0.5f;
        return zeroBased ? g * p / 255.0f : (g - 128.0f) * p / 128.0f;
    };
    std::vector<float> values;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        FacePatch& face = s.Faces[f];
        if (restrict && face.Material != s.ActiveMaterial && face.TextureSet != s.ActiveTextureSet) continue;
        if (f % 1024 == 511) paint::ShowProgress(f, s.Faces.NValues, "LOADDISP_PROGRESS");
        float U[4], V[4];
        if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0 || !QuadUVs(s, f, U, V)) continue;
        const int W = face.Width, H = face.Height;
        values.assign(size_t(W) * size_t(H), 0.0f);
        bool any = false;
        for (int j = 0; j < H; ++j)
            for (int k = 0; k < W; ++k) {
                const float a = (float(k) + 0.5f) / float(W), b = (float(j) + 0.5f) / float(H);
                const float u = U[0] + (U[1] - U[0]) * a + (U[3] - U[0]) * b + (U[0] + U[2] - U[1] - U[3]) * a * b;
                const float v = V[0] + (V[1] - V[0]) * a + (V[3] - V[0]) * b + (V[0] + V[2] - V[1] - V[3]) * a * b;
                bool nonZero = false;
                values[size_t(j) * size_t(W) + size_t(k)] = decoded(u, v, nonZero);
                any = any || nonZero;
            }
        FaceLayerBlock* block = face.FindLayerBlock(layerId);
        if (!block && any) block = paint::GetFaceLayerData(s, f, layerId, true);
        if (!block || !block->Data) continue;
        for (int i = 0; i < W * H; ++i)
            block->Data[i].Displacement = face.MicroVertices[i].BaseNormal * values[size_t(i)];
        s.SetFaceDirty(f);
    }
    paint::RecompositeLayer(s, layerId);
}

}  // namespace scene
