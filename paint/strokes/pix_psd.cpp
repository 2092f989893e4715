// The captured region exchanged with an image editor through a layered PSD
// file (the rectangle transform tool's "to PSD" and "from PSD").

#include <cmath>
#include <vector>

#include "comms/core/log.h"
#include "io/exchange/psd.h"
#include "paint/strokes/pix_storage.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/modal_dialog.h"

namespace paint {

namespace {

// Export and import both check the sides against this before they size their buffers by width x
// height.
constexpr int kMaxPsdSide = 16384;

// The low 8 bits of trunc(v).
uint32_t LowByte(float v) {
    // Converting a value outside the integer's range is undefined, so such values, infinities and
    // NaN give 0. What passes is wrapped, not clamped: 255.9 gives 255, 256 gives 0 and -1 gives
    // 255.
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9f) return 0;
    return uint32_t(int64_t(v)) & 0xFFu;
}

// Maps -range/2 to 0 and range/2 to 255; height 0 lands on 127.5 and is cut to 127. The import
// calls this again to recognise heights that were not edited, so both directions must share it.
uint32_t HeightCode(float height, float range) { return LowByte((height / range + 0.5f) * 255.0f); }

}  // namespace

// The range is symmetric about zero: heights from -0.2 to 0.5 give 1.0. An all-zero region gives r
// = 0 and takes the fallback, as does an empty rectangle, where the starting values make r 2e20.
void PixStorage::MeasureHeightRange(int x0, int y0, int w, int h, float fallback) {
    float lo = 1e20f, hi = -1e20f;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            if (const CapturedTexel* t = GetTexel(uint32_t(x0 + j), uint32_t(y0 + i))) {
                lo = std::fmin(lo, t->Height);
                hi = std::fmax(hi, t->Height);
            }
    const float r = 2.0f * std::fmax(std::fabs(lo), std::fabs(hi));
    HeightRange = (r > 0 && r < 1e19f && std::isfinite(r)) ? r : fallback;
}

bool PixStorage::ExportPsd(const char* path, float x, float y, float w, float h) {
    const int width = int(w), height = int(h), x0 = int(x), y0 = int(y);
    if (!path || width <= 0 || height <= 0 || width > kMaxPsdSide || height > kMaxPsdSide) return false;
    io::psd_Document doc;
    doc.width = width;
    doc.height = height;
    doc.channels = 4;
    doc.depth = 8;
    const size_t n = size_t(width) * size_t(height);
    std::vector<CapturedTexel> region(n);
    // Stands in where GetTexel returns null, which happens when a tile or its texels cannot be
    // allocated.
    CapturedTexel fallback;
    fallback.Height = 0, fallback.Specular = 255, fallback.Opacity = 0;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            const CapturedTexel* t = GetTexel(uint32_t(x0 + j), uint32_t(y0 + i));
            region[size_t(i) * size_t(width) + size_t(j)] = t ? *t : fallback;
        }
    std::vector<uint32_t> pixels(n);
    auto grey = [](uint32_t g) { return 0xFF000000u | g << 16 | g << 8 | g; };
    for (size_t k = 0; k < n; ++k) pixels[k] = grey(LowByte(region[k].Specular));
    doc.AddLayerFromARGB(pixels.data(), "Specular");
    float lo = 1e20f, hi = -1e20f;
    for (const CapturedTexel& t : region) lo = std::fmin(lo, t.Height), hi = std::fmax(hi, t.Height);
    const float r = 2.0f * std::fmax(std::fabs(lo), std::fabs(hi));
    // The range is kept in the member and not written to the file; a region of zero heights takes
    // 2.0, so the division in HeightCode stays defined.
    HeightRange = (r > 0 && std::isfinite(r)) ? r : 2.0f;
    for (size_t k = 0; k < n; ++k) pixels[k] = grey(HeightCode(region[k].Height, HeightRange));
    doc.AddLayerFromARGB(pixels.data(), "HeightMap");
    for (size_t k = 0; k < n; ++k) {
        const CapturedTexel& t = region[k];
        pixels[k] = LowByte(t.Opacity * 255.0f) << 24 | LowByte(t.Colour[2]) << 16 | LowByte(t.Colour[1]) << 8 |
                    LowByte(t.Colour[0]);
    }
    doc.AddLayerFromARGB(pixels.data(), "Color");
    return doc.WritePsd(path);
}

void PixStorage::ImportPsd(const char* path, float x, float y, float w, float h, float out[4]) {
    // A refused file leaves the caller's rectangle as it was, because the size is replaced only
    // after the merge.
    out[0] = x, out[1] = y, out[2] = w, out[3] = h;
    // GetTexel picks its slot by these members; the merge has to land in slot 0.
    AllLayers = false;
    LayerSlot = 0;
    FirstLayerIndex = 0;
    io::psd_Document doc;
    if (path) doc.ReadPsd(path);
    // A file that could not be read is refused like a wrong one: clearing the
    // capture for it would lose the region.
    if (doc.width <= 0 || doc.height <= 0 || doc.width > kMaxPsdSide || doc.height > kMaxPsdSide ||
        doc.channels < 3 || doc.depth != 8) {
        comms::LogMessage("PSD exchange: %s is not an 8-bit picture of 3 or more channels; nothing merged\n",
                          path ? path : "(none)");
        ui::ShowModalDialog("INCORRECT_PSD", "READING_PSD", ui::DialogButtonsOk, 0);
        return;
    }
    // The stored texels belong to a region of another size, so they are dropped before the file is
    // merged.
    if (doc.width != int(w) || doc.height != int(h)) Clear();
    const int x0 = int(x), y0 = int(y), width = doc.width, height = doc.height;
    const float scale = scene::AppScene.DisplayScale;
    // The range is measured again from the texels still held. While they are unchanged and not all
    // zero it equals the range of the export, which the comparison of height codes below relies
    // on.
    MeasureHeightRange(x0, y0, width, height, scale > 0 && std::isfinite(scale) ? 4.0f / scale : 4.0f);
    const size_t n = size_t(width) * size_t(height);
    // The layer's texels as 0xAARRGGBB words (three channels opaque).
    auto layerPixels = [&](const char* name, int minChannels) -> std::vector<uint32_t> {
        int channels = 0;
        uint8_t* b = doc.FindLayerPixels(&channels, name);
        if (!b) return {};
        std::vector<uint32_t> v;
        // A layer that is missing or has too few channels yields an empty vector, which each()
        // skips, so those texel fields keep their values. Four-channel bytes start with the lowest
        // colour byte of the word, three-channel bytes with the highest.
        if (channels >= minChannels) {
            v.resize(n);
            for (size_t k = 0; k < n; ++k) {
                const uint8_t* t = b + k * size_t(channels);
                v[k] = channels == 4 ? uint32_t(t[3]) << 24 | uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0]
                                     : 0xFF000000u | uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
            }
        }
        delete[] b;
        return v;
    };
    auto each = [&](const std::vector<uint32_t>& px, auto apply) {
        if (px.size() != n) return;
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j)
                if (CapturedTexel* t = GetTexel(uint32_t(x0 + j), uint32_t(y0 + i)))
                    apply(*t, px[size_t(i) * size_t(width) + size_t(j)]);
    };
    const float range = HeightRange;
    each(layerPixels("HeightMap", 3), [range](CapturedTexel& t, uint32_t p) {
        const uint32_t b = (p >> 8) & 0xFF;
        // Only edited heights are decoded, as the 8-bit code would coarsen the others. With range
        // 1, height 0.25 has code 191, which would decode to about 0.251. The 127 is the code of
        // height 0.
        if (b != HeightCode(t.Height, range)) t.Height = (float(b) - 127.0f) * range / 255.0f;
    });
    each(layerPixels("Specular", 3), [](CapturedTexel& t, uint32_t p) { t.Specular = float((p >> 8) & 0xFF); });
    // Four channels are demanded here because the opacity comes from the alpha byte.
    each(layerPixels("Color", 4), [](CapturedTexel& t, uint32_t p) {
        t.Colour[0] = float(p & 0xFF);
        t.Colour[1] = float((p >> 8) & 0xFF);
        t.Colour[2] = float((p >> 16) & 0xFF);
        t.Opacity = float(p >> 24) / 255.0f;
    });
    out[2] = float(width);
    out[3] = float(height);
}

}  // namespace paint
