/*
 * Holds the pixels of pattern pictures, measures them, colour-corrects them and saves them.
 * LoadFromFile flips the decoded image and hands it to CreateFromImage, which fills either Pixels
 * or GreyPixels and takes the reference levels from it. ApplyColorCorrection later derives
 * CorrectedPixels from the buffer it is given, in row bands shared among threads, and can turn the
 * result into the texture. Free runs before a refill, so that no buffer of an old size outlives a
 * change of Width and Height. From construction to destruction a picture is also listed in a
 * locked table, through which its identity leads back to its address.
 */
#include "paint/strokes/pattern_image.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "app/services/threader.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/core/threads.h"
#include "comms/render/batches.h"
#include "paint/strokes/packed_colour.h"
#include "ui/options/texture_files.h"

namespace paint {

PatternImage PenPatternPicture;

namespace {

// The live pictures by identity. Made on first use and never destroyed, so
// pictures built or destroyed during static set-up and tear-down find it.
struct PictureRegistry {
    std::mutex lock;
    std::unordered_map<uint32_t, PatternImage*> pictures;
    // The last identity given out; zero is passed over when the counter wraps, because
    // FindPatternImage takes it to mean no picture.
    uint32_t next = 0;
};
PictureRegistry& Registry() {
    static auto* registry = new PictureRegistry();
    return *registry;
}

// The picture is still under construction here, so only its address may be used. Search and
// insertion share one lock; otherwise two threads could settle on the same number.
uint32_t Register(PatternImage* picture) {
    PictureRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    do {
        ++r.next;
    } while (r.next == 0 || r.pictures.count(r.next));
    r.pictures[r.next] = picture;
    return r.next;
}

void Unregister(uint32_t identity) {
    PictureRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.pictures.erase(identity);
}

// The pixels come uninitialised and are released with delete[]. Null stands for an empty size, a
// failed allocation or too many pixels: 23170 x 23170 passes, 23171 x 23171 is refused.
uint32_t* NewPixels(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    if (count > uint64_t(INT32_MAX) / 4) return nullptr;  // 4 bytes a pixel must fit an int
    return new (std::nothrow) uint32_t[size_t(count)];
}

// Four successive square roots, each kept in single precision.
float Root16(float x) {
    for (int i = 0; i < 4; ++i) x = std::sqrt(x);
    return x;
}

float Pow16(float t) {
    const float t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
    return t8 * t8;
}

// Only text is folded to upper case, so part must be given in upper case. The match may lie
// anywhere in text, and a null text counts as empty.
bool ContainsNoCase(const char* text, const char* part) {
    comms::cStr upper(text ? text : "");
    for (int i = 0; i < upper.length; ++i)
        if (upper.text[i] >= 'a' && upper.text[i] <= 'z') upper.text[i] = char(upper.text[i] - 32);
    return upper.text && std::strstr(upper.text, part) != nullptr;
}

// One band's share of a correction. All bands read the same source and settings and write the same
// target, but their row ranges [firstRow, endRow) do not overlap, so they need no lock.
struct CorrectionJob {
    const PatternImage* picture;
    const uint32_t* source;
    uint32_t* target;
    int firstRow, endRow;
    bool hsv, levels, gamma;
    float contrastFactor;
};

// The steps run in a fixed order, hue/saturation/value, then levels, then gamma, each working on
// the result of the one before; changing the order changes the colours.
void ColorCorrectionBand(const CorrectionJob& job) {
    const PatternImage& p = *job.picture;
    const size_t begin = size_t(job.firstRow) * size_t(p.Width), end = size_t(job.endRow) * size_t(p.Width);
    for (size_t i = begin; i < end; ++i) {
        float c[4];
        UnpackColor(job.source[i], c);
        if (job.hsv) {
            RgbToHsv(c);
            float h = c[0] + p.HueShift;
            while (h > 360) h -= 360;
            while (h < 0) h += 360;
            c[0] = h;
            // Saturation runs 0 to 1 but value 0 to 255, hence the two different caps.
            c[1] = std::fmin(c[1] * p.Saturation, 1.0f);
            c[2] = std::fmin(c[2] * p.Value, 255.0f);
            HsvToRgb(c);
        }
        if (job.levels)
            for (int k = 0; k < 3; ++k) {
                // Contrast pivots on mid-grey 128, and Brightness adds up to 100 levels per unit.
                // With Contrast -0.5 (factor 0.5) and Brightness 0.1, a channel of 200 becomes 72
                // x 0.5 + 128 + 10 = 174. Alpha is not part of this loop.
                const float x = (c[k] - 128.0f) * job.contrastFactor + 128.0f + 100.0f * p.Brightness;
                c[k] = x < 0 ? 0 : (x > 255 ? 255 : x);
            }
        // Works on the 0 to 1 scale, so 0 and 255 stay put for a positive Gamma; with Gamma 2 a
        // channel of 128 drops to about 64.
        if (job.gamma)
            for (int k = 0; k < 3; ++k) c[k] = 255.0f * std::pow(c[k] / 255.0f, p.Gamma);
        job.target[i] = PackColor(c);
    }
}

uint32_t CorrectionThread(void* job) {
    ColorCorrectionBand(*static_cast<CorrectionJob*>(job));
    return 0;
}

// Sizes the job and thread arrays on the stack of ApplyColorCorrection, which caps its band count
// with it.
constexpr int kMaxCorrectionThreads = 32;

}  // namespace

PatternImage::PatternImage() : ChangeStamp(comms::RandomIntInRange(0, 32768)), Identity(Register(this)) {}

PatternImage::~PatternImage() {
    Free();
    Unregister(Identity);
}

// The lock covers the lookup only. The pointer is not kept alive by it, so it must not be held
// beyond the picture's destruction; store the identity and look it up again instead.
PatternImage* FindPatternImage(uint32_t identity) {
    if (identity == 0) return nullptr;
    PictureRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const auto it = r.pictures.find(identity);
    return it == r.pictures.end() ? nullptr : it->second;
}

// Every pointer and the texture handle are reset after release, so calling this twice in a row
// does nothing the second time.
void PatternImage::Free() {
    delete[] Pixels;
    delete[] DistortedPixels;
    delete[] CorrectedPixels;
    delete[] GreyPixels;
    Pixels = DistortedPixels = CorrectedPixels = nullptr;
    GreyPixels = nullptr;
    Width = Height = 0;
    if (Texture != -1) comms::RenderSystem::DeleteTexture(Texture);
    Texture = -1;
}

bool PatternImage::LoadFromFile(const char* fileName, bool greyOnly) {
    Free();
    Set(fileName);
    comms::cImage image;
    if (!fileName || !ui::LoadImageRGBA(image, fileName)) {
        hooks::Log("Pattern picture \"%s\" cannot be read", fileName ? fileName : "");
        return false;
    }
    // Puts the bottom row of the file first, the row order the other buffers and
    // FlipRowsSwapRedBlue rely on.
    image.FlipVertical();
    return CreateFromImage(image, greyOnly, fileName);
}

bool PatternImage::CreateFromImage(const comms::cImage& image, bool greyOnly, const char* fileName) {
    const bool opaqueByType = ContainsNoCase(fileName, ".JPG") || ContainsNoCase(fileName, ".BMP");
    Free();  // the buffers of a picture filled before
    Width = image.width;
    Height = image.height;
    // An image without extent counts as success and leaves an empty picture, so callers must check
    // the size and not just the result.
    if (Width <= 0 || Height <= 0) {
        Width = Height = 0;
        return true;
    }
    // The source must hold 4 bytes for every pixel.
    const int64_t needed = int64_t(Width) * int64_t(Height) * 4;
    if (!image.data || comms::cImage::GetBytesPerTexel(image.format) != 4 || needed > INT32_MAX) {
        hooks::Log("Pattern picture \"%s\": %d x %d cannot be held", fileName ? fileName : "", Width, Height);
        Width = Height = 0;
        return false;
    }
    const size_t n = size_t(Width) * size_t(Height);
    const uint8_t* source = image.data;
    int64_t histogram[256] = {};
    double mean[4] = {0, 0, 0, 0}, high[4] = {0, 0, 0, 0}, low[4] = {0, 0, 0, 0};
    if (greyOnly) {
        GreyPixels = new (std::nothrow) uint8_t[n];
        if (!GreyPixels) {
            Width = Height = 0;
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            // The green byte alone serves as the grey value, so all four entries of each statistic
            // come out equal.
            const uint8_t g = source[i * 4 + 1];
            GreyPixels[i] = g;
            ++histogram[g];
            const float t = float(g) / 255.0f, h = Pow16(t), l = Pow16(1.0f - t);
            for (int k = 0; k < 4; ++k) {
                mean[k] += g;
                high[k] += h;
                low[k] += l;
            }
        }
    } else {
        Pixels = NewPixels(Width, Height);
        if (!Pixels) {
            Width = Height = 0;
            return false;
        }
        // A picture whose alpha is zero throughout would be invisible, so it is taken as having no
        // alpha and made opaque. One non-zero alpha is enough to keep the channel as it is.
        bool transparent = true;
        for (size_t i = 0; i < n && transparent; ++i)
            if (source[i * 4 + 3] != 0) transparent = false;
        std::memcpy(Pixels, source, n * 4);
        if (opaqueByType || transparent)
            for (size_t i = 0; i < n; ++i) Pixels[i] |= 0xFF000000u;
        for (size_t i = 0; i < n; ++i) {
            float c[4];
            UnpackColor(Pixels[i], c);
            ++histogram[int(c[1])];
            for (int k = 0; k < 4; ++k) {
                const float t = c[k] / 255.0f;
                mean[k] += c[k];
                high[k] += Pow16(t);
                low[k] += Pow16(1.0f - t);
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        MeanColor[k] = float(mean[k] / double(n));
        // A power mean with exponent 16, which leans towards the brightest pixels without letting
        // a single one decide. If a quarter of the pixels are 255 and the rest 0, the result is
        // 255 x 0.25^(1/16), about 234. LowLevel mirrors this for the darkest pixels.
        HighLevel[k] = 255.0f * Root16(float(high[k] / double(n)));
        LowLevel[k] = 255.0f * (1.0f - Root16(float(low[k] / double(n))));
    }
    // LowLevel is then replaced, in all four channels, by the first green level at which more than
    // one percent of the pixels have been counted. For 256 x 256 pixels the threshold is 655, so
    // the level of the 656th darkest pixel wins. If only level 255 would pass the threshold, the
    // power means stay.
    const int64_t threshold = int64_t(n) / 100;
    int64_t sum = 0;
    for (int bin = 0; bin < 255; ++bin) {
        sum += histogram[bin];
        if (sum > threshold) {
            for (float& l : LowLevel) l = float(bin);
            break;
        }
    }
    return true;
}

// Neutral settings end the call before the source is looked at, and no texture is made then,
// whatever makeTexture says.
void PatternImage::ApplyColorCorrection(const uint32_t* source, bool makeTexture) {
    // A NaN setting counts as changed.
    const bool hsv = !(HueShift == 0) || !(Saturation == 1) || !(Value == 1);
    const bool levels = !(Brightness == 0) || !(Contrast == 0);
    const bool gamma = !(Gamma == 1);
    if (!hsv && !levels && !gamma) {
        delete[] CorrectedPixels;
        CorrectedPixels = nullptr;
        return;
    }
    if (!source || Width <= 0 || Height <= 0) return;
    // An existing buffer is reused without a size check; that holds because Free drops it whenever
    // the picture is refilled.
    if (!CorrectedPixels) {
        CorrectedPixels = NewPixels(Width, Height);
        if (!CorrectedPixels) return;
        std::memset(CorrectedPixels, 0, size_t(Width) * size_t(Height) * 4);
    }
    // Positive contrast steepens the curve, 0.5 giving about 2 and 1 giving 10000, where the
    // 0.0001 keeps the divisor from reaching zero. Negative contrast flattens it, down to plain
    // 128 at -1.
    const double k = Contrast > 0 ? 1.0 / (1.0001 - double(Contrast)) : 1.0 + double(Contrast);
    const int bands = std::max(1, std::min(app::WorkerCount, kMaxCorrectionThreads));
    CorrectionJob jobs[kMaxCorrectionThreads];
    comms::ThreadHandle threads[kMaxCorrectionThreads] = {};
    for (int i = 0; i < bands; ++i) {
        // A job must be complete before its thread starts, and the array must outlive the joins
        // below. Height 100 in 3 bands splits at rows 0, 33, 66 and 100; with more bands than rows
        // some are empty and do nothing.
        jobs[i] = CorrectionJob{this, source, CorrectedPixels, ColorCorrectionBandStart(i, bands, Height),
                                ColorCorrectionBandStart(i + 1, bands, Height), hsv, levels, gamma, float(k)};
        if (i > 0) threads[i] = comms::ThreadStart(CorrectionThread, &jobs[i], false);
    }
    ColorCorrectionBand(jobs[0]);
    for (int i = 1; i < bands; ++i) {
        if (threads[i]) comms::ThreadJoin(&threads[i]);
        else ColorCorrectionBand(jobs[i]);  // the thread could not be started
    }
    if (!makeTexture) return;
    comms::cImage view;
    view.Attach(reinterpret_cast<uint8_t*>(CorrectedPixels), comms::cImage::Rgba8, Width, Height, 1, 1);
    // The buffer is turned into the texture's row and byte order in place, which saves a second
    // copy, and turned back after the upload. All bands must have been joined by now.
    FlipRowsSwapRedBlue(CorrectedPixels, Width, Height);
    if (Texture != -1) comms::RenderSystem::DeleteTexture(Texture);
    Texture = comms::RenderSystem::CreateTexture(view);
    FlipRowsSwapRedBlue(CorrectedPixels, Width, Height);
    view.data = nullptr;  // the buffer stays the picture's
}

// With 5 rows, 0 and 4 as well as 1 and 3 change places; the middle row has no partner and gets
// only its red and blue exchanged below.
void FlipRowsSwapRedBlue(uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    const size_t w = size_t(width);
    for (int i = 0; i < height / 2; ++i) {
        uint32_t* a = pixels + size_t(i) * w;
        uint32_t* b = pixels + size_t(height - 1 - i) * w;
        for (size_t x = 0; x < w; ++x) {
            uint32_t t = a[x];
            a[x] = b[x];
            b[x] = t;
            SwapPixelRedBlue(a[x]);
            SwapPixelRedBlue(b[x]);
        }
    }
    if (height % 2)
        for (size_t x = 0; x < w; ++x) SwapPixelRedBlue(pixels[size_t(height / 2) * w + x]);
}

void PatternImage::SaveToFile(const char* fileName) const {
    if (!Pixels || !fileName || Width <= 0 || Height <= 0) return;
    comms::cImage image;
    ui::InitImageRGBA8(image, Width, Height);
    if (!image.data) return;
    uint32_t* out = reinterpret_cast<uint32_t*>(image.data);
    const size_t n = size_t(Width) * size_t(Height);
    std::memcpy(out, Pixels, n * 4);
    // The exchange is done on the copy, so Pixels keep the paint order. Corrections and distortion
    // are not part of what is saved.
    for (size_t i = 0; i < n; ++i) SwapPixelRedBlue(out[i]);
    ui::SaveImageFile(image, fileName);
}

void PatternImage::SaveAsNumberedCopy(PatternImage& target) const {
    if (!Pixels || &target == this) return;
    // Allocated before target is emptied, so that a failure leaves target as it was.
    uint32_t* copy = NewPixels(Width, Height);
    if (!copy) return;
    std::memcpy(copy, Pixels, size_t(Width) * size_t(Height) * 4);
    target.Free();
    target.Width = Width;
    target.Height = Height;
    target.Pixels = copy;
    target.HueShift = HueShift;
    target.Saturation = Saturation;
    target.Value = Value;
    target.Brightness = Brightness;
    target.Contrast = Contrast;
    target.Gamma = Gamma;

    comms::cStr base(c_str());
    comms::cIO::MapToWriteFolder(base);
    const comms::cStr ext = base.GetExtension();
    // Trailing digits and underscores go too, so a copy of "wood_012.png" is numbered from
    // "wood_001.png" and not "wood_012_001.png".
    base.RemoveExtension();
    while (base.length > 0 && std::strchr("_0123456789", base.text[base.length - 1])) base.Truncate(base.length - 1);
    // A name is taken when it can be opened for reading. If all 1000 are, target keeps the copied
    // pixels and its former name, and nothing is written.
    for (int i = 1; i <= 1000; ++i) {
        const comms::cStr candidate = base + comms::cStr::Format("_%03d.%s", i, ext.text);
        FileReadBinStream probe(candidate.text);
        if (probe.IsOpen()) continue;
        target.Set(candidate.text);
        SaveToFile(candidate.text);
        return;
    }
}

}  // namespace paint
