#include "ui/options/texture_files.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "io/exchange/brush_import.h"
#include "ui/options/user_folders.h"

namespace ui {

namespace {

struct PreviewEntry {
    std::string path;
    PreviewTexture preview;
};
// The previews made under the current renderer (its textures, never released
// during the run).
std::vector<PreviewEntry>& Previews() {
    static comms::cRender::RendererCached<std::vector<PreviewEntry>> cache;
    return cache.Current();
}

// Brush files beyond this are refused rather than read whole.
constexpr long kMaxAbrBytes = 1L << 30;

}  // namespace

int LoadTextureFile(const char* path, bool clamp, bool throughImage) {
    if (!comms::cRender::GetRenderer() || !path || !*path) return -1;
    namespace R = comms::RenderSystem;
    if (!throughImage)
        return R::LoadTextureWithSampler(path, clamp ? R::GetSamplerLinearClamp() : R::GetSamplerLinearWrap());
    comms::cImage image;
    if (!comms::cIO::LoadImage(path, image)) return -1;
    if (!comms::IsCompressedTextureFormat(image.format)) image.GenerateMips(127);
    return comms::cRender::CreateTextureFromImageWithSampler(
        &image, clamp ? R::GetSamplerTrilinearClamp() : R::GetSamplerTrilinearWrap());
}

void InitImageRGBA8(comms::cImage& image, int width, int height) {
    image.Create(comms::cImage::Rgba8, std::max(width, 0), std::max(height, 0), 1, 1);
}

bool SaveImageFile(comms::cImage& image, const char* path) {
    if (!path || !*path) return false;
    image.FlipVertical();
    if (comms::cIO::SaveImage(path, image)) return true;
    const int format = image.format;
    const bool converted = format != comms::cImage::Rgb8 && image.ConvertTo(comms::cImage::Rgb8);
    comms::cIO::CreateFolders(path);
    const bool saved = comms::cIO::SaveImage(path, image);
    if (converted) image.ConvertTo(format);
    return saved;
}

bool LoadImageRGBA(comms::cImage& image, const char* path) {
    if (!path || !comms::cIO::LoadImage(path, image)) return false;
    if (comms::cImage::IsCompressed(image.format)) image.Decompress();
    if (!image.ConvertTo(comms::cImage::Rgba8)) return false;
    comms::SwapRedBlue(image);
    return true;
}

PreviewTexture GetImagePreviewTexture(const char* path, int maxWidth, int maxHeight) {
    if (!path || !comms::cRender::GetRenderer()) return {};
    std::vector<PreviewEntry>& cache = Previews();
    for (const PreviewEntry& e : cache)
        if (strcasecmp(e.path.c_str(), path) == 0) return e.preview;
    comms::cImage image;
    if (!LoadImageRGBA(image, path) || image.width <= 0 || image.height <= 0) return {};
    // Maxima below one pixel would divide by a zero width below.
    maxWidth = std::max(maxWidth, 1);
    maxHeight = std::max(maxHeight, 1);
    int64_t w = image.width, h = image.height;
    if (h > maxHeight) {
        w = int64_t(maxHeight) * w / h;
        h = maxHeight;
    }
    if (w > maxWidth) {
        h = int64_t(maxWidth) * h / w;
        w = maxWidth;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if ((w != image.width || h != image.height) && !image.Resize(int(w), int(h))) return {};
    comms::SwapRedBlue(image);
    PreviewTexture preview;
    preview.texture = comms::RenderSystem::CreateTexture(image);
    preview.width = int(w);
    preview.height = int(h);
    cache.push_back({path, preview});
    return preview;
}

std::string GetTextureName(int texture) {
    if (texture < 0 || !comms::cRender::GetRenderer()) return "";
    const comms::cTextureRecord* record = comms::cRender::GetTextureRecord(texture);
    if (!record || !record->name.text) return "";
    return record->name.text;
}

int ExtractAbrBrushes(const char* path, const char* folder) {
    if (!path || !*path) return 0;
    FILE* f = OpenFile(path, "rb");
    if (!f) return 0;
    std::vector<uint8_t> data;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    bool ok = size >= 0 && size <= kMaxAbrBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        data.resize(size_t(size));
        ok = std::fread(data.data(), 1, data.size(), f) == data.size();
    }
    CloseFile(f);
    if (!ok) {
        comms::LogMessage("Can't read brush file \"%s\"", path);
        return 0;
    }
    // The name without its extension (a dot in a folder name is no extension).
    std::string base = path;
    const size_t dot = base.find_last_of('.'), slash = base.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    return io::ReadAbrBrushes(data.data(), data.size(), base.c_str(), folder ? folder : "");
}

}  // namespace ui
