#include "ui/options/texture_files.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "ClassEngine/diskfile.h"
#include "comms/core/cio.h"
#include "comms/core/dialogs.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "io/exchange/brush_import.h"
#include "ui/kit/localized_text.h"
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

namespace {

// The last picture decoded from a disk file, or that file's refusal: an
// import asks for the same texture several times in a row (its size for the
// question, then its pixels), and a file is decoded once for all of them.
// Kept only while the file stays as it was; a picture for two minutes.
struct LastPicture {
    std::mutex lock;
    std::string path;
    int64_t size = -1;
    int64_t modified = 0;
    int64_t keptAt = 0;
    bool read = false;
    std::string refusal;    // why the file was not read
    std::string shortfall;  // what a file read in part was missing
    comms::cImage image;
};

LastPicture& Last() {
    static LastPicture* last = new LastPicture();
    return *last;
}

constexpr int64_t kKeepSeconds = 120;
constexpr int64_t kMostKeptBytes = int64_t(64) << 20;

int64_t NowSeconds() { return int64_t(std::time(nullptr)); }

// The size and change time of the disk file; false when it is none (a
// picture inside an archive, a missing file).
bool FileStamp(const char* path, std::string& disk, int64_t& size, int64_t& modified) {
    struct stat st;
    disk = diskfile::DiskPath(path, false);
    if (::stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = int64_t(st.st_size);
    modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool IsFloatFormat(int format) {
    return (format >= comms::cImage::R16f && format <= comms::cImage::Rgba32f) || format == comms::cImage::Rgbe8;
}

bool DecodeRGBA(comms::cImage& image, const char* path) {
    if (!comms::cIO::LoadImage(path, image)) return false;
    if (comms::cImage::IsCompressed(image.format)) image.Decompress();
    // Float pictures (EXR, HDR) hold linear light: the colours are shown
    // through the sRGB curve, as image viewers show them.
    if (IsFloatFormat(image.format)) {
        if (!image.ConvertTo(comms::cImage::Rgba32f)) return false;
        auto* v = reinterpret_cast<float*>(image.data);
        for (int64_t i = 0, n = int64_t(image.width) * image.height; i < n; ++i, v += 4)
            for (int c = 0; c < 3; ++c) v[c] = comms::LinearToSrgb(v[c]);
    }
    if (!image.ConvertTo(comms::cImage::Rgba8)) {
        comms::cIO::SetLoadRefusal("its pixels are of a kind that cannot be shown as colours");
        return false;
    }
    comms::SwapRedBlue(image);
    return true;
}

}  // namespace

std::string WhyPictureUnusable(const char* path) {
    int64_t size = 0, modified = 0;
    std::string disk;
    if (!path || !*path || !FileStamp(path, disk, size, modified)) return GetLocalizedText("PICTURE_MISSING");
    if (size == 0) return GetLocalizedText("PICTURE_EMPTY");
    // The reader's own reason, when the last read of a picture gave one.
    if (*comms::cIO::GetLoadRefusal()) return comms::cIO::GetLoadRefusal();
    return GetLocalizedText("PICTURE_UNREADABLE");
}

bool LoadImageRGBA(comms::cImage& image, const char* path) {
    if (!path) return false;
    int64_t size = 0, modified = 0;
    std::string disk;
    const bool stamped = FileStamp(path, disk, size, modified);
    LastPicture& last = Last();
    if (stamped) {
        std::lock_guard<std::mutex> hold(last.lock);
        // A refusal holds while the file stays as it was (an import's
        // question may wait long for its answer); a picture is kept a while.
        if (last.path == disk && last.size == size && last.modified == modified &&
            (!last.read || NowSeconds() - last.keptAt <= kKeepSeconds)) {
            if (!last.read) {
                comms::cIO::SetLoadRefusal(last.refusal.c_str());
                return false;
            }
            image.Copy(last.image);
            comms::cIO::SetLoadRefusal("");
            comms::cIO::SetLoadShortfall(last.shortfall.c_str());
            return true;
        }
    }
    const bool read = DecodeRGBA(image, path);
    if (stamped) {
        std::lock_guard<std::mutex> hold(last.lock);
        last.path = disk;
        last.size = size;
        last.modified = modified;
        last.keptAt = NowSeconds();
        last.read = read;
        last.refusal = read ? "" : comms::cIO::GetLoadRefusal();
        last.shortfall = read ? comms::cIO::GetLoadShortfall() : "";
        last.image.Free();
        if (read && int64_t(image.width) * image.height * 4 <= kMostKeptBytes) {
            last.image.Copy(image);
        } else if (read) {
            last.path.clear();  // too large to keep: the next ask decodes again
        }
    }
    return read;
}

bool LoadPictureOrTell(comms::cImage& image, const char* path) {
    if (LoadImageRGBA(image, path)) {
        // A picture read in part is taken, and its damage told.
        if (*comms::cIO::GetLoadShortfall()) {
            const std::string text = std::string("The picture \"") + (path ? path : "") +
                                     "\" is damaged: " + comms::cIO::GetLoadShortfall() + ".";
            comms::LogMessage("%s", text.c_str());
            comms::ShowMessage("Picture", text.c_str());
        }
        return true;
    }
    const std::string text =
        std::string("The picture \"") + (path ? path : "") + "\" is not taken: " + WhyPictureUnusable(path) + ".";
    comms::LogMessage("%s", text.c_str());
    comms::ShowMessage("Picture", text.c_str());
    return false;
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
