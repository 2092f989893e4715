// Material clips to and from layered PSD files: the four layers "EraseMask",
// "Specular", "HeightMap" and "Color" that an image editor edits, and grey
// height pictures of one layer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "comms/core/log.h"
#include "io/exchange/psd.h"
#include "paint/libraries/material_clip.h"

namespace paint {

namespace {

// The low 8 bits of trunc(v): the exchange stores bytes without clamping.
uint32_t LowByte(float v) {
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9f) return 0;
    return uint32_t(int64_t(v)) & 0xFFu;
}

uint32_t Grey(uint32_t g) { return 0xFF000000u | g << 16 | g << 8 | g; }

uint32_t HeightCode(float height, float scale) { return LowByte((height / scale + 0.5f) * 255.0f); }

// The buffer of the layer's first colour channel (two bytes a texel in a
// 16-bit document).
const std::vector<uint8_t>* FirstChannel(io::psd_Layer& layer) {
    layer.Unpack();
    if (layer.channelBuffers.empty()) return nullptr;
    for (int k = 0; k < layer.channelIds.NValues && k < int(layer.channelBuffers.size()); ++k)
        if (layer.channelIds[k] == 0) return &layer.channelBuffers[size_t(k)];
    return &layer.channelBuffers[0];
}

}  // namespace

bool MaterialClip::ExportPsd(const char* path) {
    EnsureLoaded();
    if (!HasTexels() || !path) return false;
    io::psd_Document doc;
    doc.width = SizeX;
    doc.height = SizeY;
    doc.channels = 3;
    doc.depth = 8;
    const size_t n = size_t(SizeX) * size_t(SizeY);
    std::vector<uint32_t> pixels(n);
    ChooseHeightScale();
    // Picture row y is clip row SizeY - 1 - y.
    auto fill = [&](auto value) {
        for (int y = 0; y < SizeY; ++y)
            for (int x = 0; x < SizeX; ++x)
                pixels[size_t(y) * size_t(SizeX) + size_t(x)] = value(size_t(SizeY - 1 - y) * size_t(SizeX) + size_t(x));
    };
    fill([&](size_t i) { return Grey(Texels ? LowByte(Texels[i].EraseMask * 255.0f) : 0u); });
    doc.AddLayerFromARGB(pixels.data(), "EraseMask");
    fill([&](size_t i) { return Grey(LowByte((Texels ? Texels[i].Specular : LiteTexels[i].Specular) * 255.0f)); });
    doc.AddLayerFromARGB(pixels.data(), "Specular");
    fill([&](size_t i) { return Grey(HeightCode(Texels ? Texels[i].Height : LiteTexels[i].Height, ClipHeightScale)); });
    doc.AddLayerFromARGB(pixels.data(), "HeightMap");
    fill([&](size_t i) { return Texels ? Texels[i].Color : (LowByte(LiteTexels[i].Alpha * 255.0f) << 24 | 0xFFFFFFu); });
    doc.AddLayerFromARGB(pixels.data(), "Color");
    return doc.WritePsd(path);
}

void MaterialClip::ImportPsd(const char* path) {
    EnsureLoaded();
    if (!path) return;
    io::psd_Document doc;
    doc.ReadPsd(path);
    const int W = doc.width, H = doc.height, c = doc.channels, d = doc.depth, L = doc.layers.NValues;
    if (W <= 0 || H <= 0) return;
    if (c <= 3 && L == 1) {
        // A grey height picture, centred in a square clip.
        io::psd_Layer& layer = *doc.layers.Values[0];
        const bool wide = d == 16;
        // Eight bits: the document's pixels of the layer, red of each texel
        // (four channels come blue, green, red, alpha). Sixteen bits: the
        // plane itself, whose texels the one-byte pixel copy does not carry.
        int pixelChannels = 0;
        std::unique_ptr<uint8_t[]> pixels(wide ? nullptr : doc.GetLayerPixels(&pixelChannels, 0));
        const int red = pixelChannels == 4 ? 2 : 0;
        const std::vector<uint8_t>* plane = wide ? FirstChannel(layer) : nullptr;
        const int lw = layer.Width(), lh = layer.Height();
        // Only what the layer holds is read; the rest is 0.
        auto sample = [&](int x, int y) -> uint32_t {
            if (!wide) {
                if (!pixels || x < 0 || y < 0 || x >= W || y >= H) return 0;
                return pixels[(size_t(y) * size_t(W) + size_t(x)) * size_t(pixelChannels) + size_t(red)];
            }
            const int lx = x - layer.left, ly = y - layer.top;
            if (!plane || lx < 0 || ly < 0 || lx >= lw || ly >= lh) return 0;
            const size_t at = size_t(ly) * size_t(lw) + size_t(lx);
            if (2 * at + 1 >= plane->size()) return 0;
            return uint32_t((*plane)[2 * at]) << 8 | (*plane)[2 * at + 1];
        };
        int64_t S = std::max(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (sample(x, y)) {
                    const double dx = double(x) - double(W / 2), dy = double(y) - double(H / 2);
                    S = std::max<int64_t>(S, int64_t(2.0 * std::sqrt(dx * dx + dy * dy)));
                }
        // The square grows past the picture only for samples towards its
        // corners: a clip of more than four times the picture's texels (a
        // thin strip centred in a huge square) is refused before it is made.
        if (S * S > 4 * int64_t(W) * int64_t(H)) {
            comms::LogMessage("PSD %s: a grey picture of %dx%d would make a clip of %lldx%lld; refused\n", path, W, H,
                              (long long)S, (long long)S);
            return;
        }
        if (S > 1 << 15 || !CreateFull(int(S), int(S))) {
            comms::LogMessage("PSD %s: a grey picture of %dx%d cannot be made into a clip\n", path, W, H);
            return;
        }
        ClipHeightScale = 1.0f;
        const int s = int(S);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t v = sample(x, y);
                ClipTexel& t = Texels[size_t((s - 1) - ((s - H) / 2 + y)) * size_t(s) + size_t((s - W) / 2 + x)];
                if (wide) {
                    t.Height = float(v) * ClipHeightScale / 65535.0f;
                    t.Color = (v >> 8) << 24 | 0xFFFFFFu;
                } else {
                    t.Height = float(v) * ClipHeightScale / 255.0f;
                    t.Color = v << 24 | 0xFFFFFFu;
                }
                t.Specular = 255.0f;
                t.EraseMask = 0;
            }
    } else if (c >= 3 && d == 8 && L == 4) {
        // The layers ExportPsd writes.
        if (SizeX != W || SizeY != H || !Texels) {
            if (!CreateFull(W, H)) return;
            ClipHeightScale = 2.0f;
        }
        ChooseHeightScale();
        for (int l = 0; l < 4; ++l) {
            const int stride = doc.layers.Values[l]->channelCount;
            if (stride != 3 && stride != 4) continue;
            if (l == 3 && stride != 4) continue;
            uint32_t* px = doc.GetLayerARGB(l, W, H);
            if (!px) continue;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint32_t p = px[size_t(y) * size_t(W) + size_t(x)];
                    const float g = float((p >> 8) & 0xFF);
                    ClipTexel& t = Texels[size_t(H - 1 - y) * size_t(W) + size_t(x)];
                    if (l == 0) t.EraseMask = g / 255.0f;
                    else if (l == 1) t.Specular = g / 255.0f;
                    else if (l == 2) {
                        if (uint32_t(g) != HeightCode(t.Height, ClipHeightScale))
                            t.Height = (g - 127.0f) * ClipHeightScale / 255.0f;
                    } else {
                        t.Color = p;
                    }
                }
            delete[] px;
        }
    } else {
        return;
    }
    if (FileName.c_str()[0]) Save(FileName.c_str());
    EnsureLoaded();
}

}  // namespace paint
