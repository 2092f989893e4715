/*
 * Holds a raster of 8-bit, 16-bit or float samples and moves it to and from image files. The
 * extension picks the route: EXR, the engine's own picture formats, or TIFF for everything else.
 * Create allocates the buffer and sets the strides that sample access, row reading and whole-image
 * copies depend on, so each load route calls it before touching the data. Samples pass through the
 * accessors as floats, with integer depths scaled so that full value is 1. A Load that returns
 * false leaves the image empty.
 */
#include "comms/io/sample_image.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/tempfiles.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/io/exr_image.h"
#include "comms/io/io_hooks.h"

namespace comms {

namespace {

// Takes the place of libtiff's own handlers, which are set for the whole process, so its messages
// are dropped; failures show through return values and the log lines here.
void Quiet(const char*, const char*, va_list) {}

// The extension of a path, upper-cased; empty without one.
std::string UpperExtension(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return std::string();
    const char* slash = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
    // A dot before the last separator belongs to a folder: "a.b/file" has no extension.
    if (slash && slash > dot) return std::string();
    std::string e(dot + 1);
    // The cast keeps bytes above 127 from reaching toupper as negative numbers, which it does not
    // accept.
    for (char& c : e) c = char(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

bool IsEngineImage(const std::string& e) { return e == "BMP" || e == "PNG" || e == "JPG" || e == "TGA"; }

// The most a stored byte expands to, by compression, with room to spare:
// PackBits repeats a byte at most 128 times for 2 bytes, deflate stays near
// 1032 to 1, LZW's codes near 1365 to 1.
double MostTiffExpansion(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1.0;
        case COMPRESSION_PACKBITS: return 64.0;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return 1100.0;
        case COMPRESSION_LZW: return 1400.0;
        // Schemes not named above get the loosest bound.
        default: return 8192.0;
    }
}

// Returns -1 when the file cannot be opened, so a result of 0 or more also serves Load as a test
// that the file exists.
int64_t FileSize(const std::string& disk) {
    FILE* f = std::fopen(disk.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const int64_t n = int64_t(std::ftell(f));
    std::fclose(f);
    return n;
}

// Closes the file on each early return of LoadTiff. Code that closes it by hand must set t to
// null.
struct TiffHandle {
    TIFF* t = nullptr;
    ~TiffHandle() {
        if (t) TIFFClose(t);
    }
};

}  // namespace

void SampleImage::Clear() {
    delete[] data;
    data = nullptr;
    width = height = channels = bits = bytesPerSample = pixelStride = rowStride = 0;
}

bool SampleImage::Create(int w, int h, int c, int b) {
    Clear();
    if (w <= 0 || h <= 0 || c <= 0 || (b != 8 && b != 16 && b != 32)) return false;
    // Sizes are worked out in 64 bits and both the row and the whole must fit an int. At 30000 x
    // 30000 with four 8-bit channels the row is 120000 bytes, but the total of 3.6 billion is
    // refused.
    const int64_t row = int64_t(w) * c * (b / 8);
    if (row > INT32_MAX || row * h > INT32_MAX) return false;
    // The trailing parentheses zero the buffer, so a new image reads as 0 throughout; nothrow
    // turns a lack of memory into a false return.
    data = new (std::nothrow) uint8_t[size_t(row * h)]();
    if (!data) return false;
    width = w;
    height = h;
    channels = c;
    bits = b;
    bytesPerSample = b / 8;
    pixelStride = c * bytesPerSample;
    rowStride = int(row);
    return true;
}

float SampleImage::GetSample(int x, int y, int channel) const {
    if (!data) return 0.0f;
    // Positions outside the image take the nearest edge pixel, which SampleBilinear relies on for
    // its neighbours. A channel the image lacks falls back to channel 0, so a grey image answers
    // for any colour.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    if (channel < 0 || channel >= channels) channel = 0;
    const uint8_t* p = data + size_t(y) * rowStride + size_t(x) * pixelStride + size_t(channel) * bytesPerSample;
    switch (bits) {
        case 8: return float(*p) / 255.0f;
        case 16: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return float(v) / 65535.0f;
        }
        case 32: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default: return 0.0f;
    }
}

float SampleImage::SampleBilinear(float u, float v, int channel) const {
    // Pixel centres lie at half steps, hence the 0.5. With width 4 and u = 0.5, x is 1.5, x0 is 1
    // and dx is 0.5, halfway between pixels 1 and 2.
    const double x = double(width) * u - 0.5, y = double(height) * v - 0.5;
    // This works as a floor. Subtracting exactly 0.5 would turn x = 0 into -0.5, which std::round
    // takes away from zero to -1; the slightly smaller number keeps whole values where they are.
    const double x0 = std::round(x - 0.49999999999), y0 = std::round(y - 0.49999999999);
    // The upper limit is one below the largest int so that ix + 1 cannot overflow.
    const int ix = int(std::clamp(x0, -2147483647.0, 2147483646.0));
    const int iy = int(std::clamp(y0, -2147483647.0, 2147483646.0));
    const float f00 = GetSample(ix, iy, channel), f10 = GetSample(ix + 1, iy, channel);
    const float f01 = GetSample(ix, iy + 1, channel), f11 = GetSample(ix + 1, iy + 1, channel);
    const float dx = float(x - x0), dy = float(y - y0);
    return f00 + (f10 - f00) * dx + (f01 - f00) * dy + dx * dy * (f00 + f11 - f10 - f01);
}

void SampleImage::SetSample(int x, int y, float value, int channel) {
    // Unlike GetSample, a position or channel outside the image is ignored here, so a stray write
    // does not land on an edge pixel.
    if (!data || x < 0 || y < 0 || x >= width || y >= height || channel < 0 || channel >= channels) return;
    uint8_t* p = data + size_t(y) * rowStride + size_t(x) * pixelStride + size_t(channel) * bytesPerSample;
    // The integer depths keep the low bits and do not clamp: 1.5 at 8 bits gives 382, stored as
    // 126. Callers must pass 0 to 1.
    if (bits == 8) {
        // A sample read as v / 255 goes back to its own byte: the float's
        // rounding would otherwise drop it by one.
        *p = uint8_t(int64_t(std::floor(double(value) * 255.0 + 1e-3)) & 0xFF);
    } else if (bits == 16) {
        const uint16_t s = uint16_t(int64_t(double(value) * 65535.0 + 1e-3) & 0xFFFF);
        std::memcpy(p, &s, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}

bool SampleImage::Load(const char* path) {
    Clear();
    if (!path) return false;
    // A file the user saved over one of the program's is read from the
    // user's folder, where the save put it; else the file itself.
    const std::string own = diskfile::DiskPath(path, true);
    // From here path may point into own, so own has to stay alive until the function returns.
    if (own != diskfile::DiskPath(path, false) && FileSize(own) >= 0) path = own.c_str();
    const std::string e = UpperExtension(path);
    if (e == "EXR") {
        ExrImage exr;
        try {
            if (!exr.LoadColour(path)) return false;
        } catch (const std::exception& x) {
            LogMessage("EXR %s: cannot be read (%s)\n", path, x.what());
            cIO::SetLoadRefusal((std::string("its EXR data cannot be read (") + x.what() + ")").c_str());
            return false;
        }
        if (!Create(exr.Width(), exr.Height(), exr.ChannelCount(), 32)) return false;
        for (int c = 0; c < exr.ChannelCount(); ++c) {
            const float* s = exr.Channel(c)->samples;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) SetSample(x, y, s[size_t(y) * width + x], c);
        }
        return true;
    }
    if (IsEngineImage(e)) {
        cImage image;
        // Create comes last in the chain, so the image is sized only for a picture that really
        // decoded to RGBA. If any step fails, control falls through to LoadTiff, and a TIFF saved
        // under one of these extensions can still open.
        if (io_hooks::LoadImageRGBA(image, path) && image.format == cImage::Rgba8 && image.data &&
            Create(image.width, image.height, 4, 8)) {
            std::memcpy(data, image.data, size_t(rowStride) * height);
            return true;
        }
    }
    return LoadTiff(path);
}

bool SampleImage::LoadTiff(const char* path) {
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    const std::string disk = diskfile::DiskPath(path, false);
    TiffHandle h;
    h.t = TIFFOpen(disk.c_str(), "r");
    if (!h.t) return false;
    // A missing size tag leaves 0, and a missing bit depth becomes libtiff's default of 1; both
    // are refused further down.
    uint32_t w = 0, ht = 0;
    uint16_t bps = 0, spp = 1;
    TIFFGetField(h.t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(h.t, TIFFTAG_IMAGELENGTH, &ht);
    TIFFGetFieldDefaulted(h.t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(h.t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    // The picture is sized only by what the file's bytes can hold: a header
    // claiming 2 GiB of pixels in a few hundred bytes is refused before
    // anything is allocated for it.
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(h.t, TIFFTAG_COMPRESSION, &compression);
    // Taken in doubles because the product of four header values could overflow an integer. A
    // 1000-byte uncompressed file may claim at most 1000 bytes of pixels, a deflate one 1,100,000.
    // A file whose size cannot be read counts as 0 bytes.
    const double claimed = double(w) * double(ht) * double(spp) * double(bps) / 8.0;
    const double holds = double(std::max<int64_t>(FileSize(disk), 0)) * MostTiffExpansion(compression);
    if (claimed > holds) {
        LogMessage("TIFF %s: %ux%u, %d channels of %d bits is more than the file's bytes can hold; refused\n", path, w,
                   ht, int(spp), int(bps));
        return false;
    }
    if (w == 0 || ht == 0 || w > INT32_MAX || ht > INT32_MAX || !Create(int(w), int(ht), int(spp), int(bps))) {
        LogMessage("TIFF %s: %ux%u, %d channels of %d bits refused\n", path, w, ht, int(spp), int(bps));
        Clear();
        return false;
    }
    // A file whose scan lines are longer than the rows it claims is refused
    // rather than read past the buffer.
    if (uint64_t(TIFFScanlineSize64(h.t)) > uint64_t(rowStride)) {
        LogMessage("TIFF %s: scan lines of %lld bytes do not fit rows of %d\n", path,
                   (long long)TIFFScanlineSize64(h.t), rowStride);
        Clear();
        return false;
    }
    // Rows are read from the top in order, as compressed strips have to be unpacked from their
    // start. One bad row empties the image instead of leaving it partly filled.
    for (int y = 0; y < height; ++y)
        if (TIFFReadScanline(h.t, data + size_t(y) * rowStride, uint32_t(y), 0) < 0) {
            LogMessage("TIFF %s: row %d cannot be read\n", path, y);
            Clear();
            return false;
        }
    return true;
}

bool SampleImage::Save(const char* path) const {
    if (!data || !path) return false;
    const std::string e = UpperExtension(path);
    if (e == "EXR") {
        ExrImage exr;
        exr.Create(width, height);
        // The fourth channel is named "A": every EXR reader takes that name as
        // alpha, where "A1" reads as an unknown channel and the alpha is lost.
        static const char* const kNames[10] = {"R", "G", "B", "A", "A2", "A3", "A4", "A5", "A6", "A7"};
        // A one-channel image is written three times, as R, G and B, so that it shows as grey.
        // Channels past the tenth are not written.
        const int n = channels == 1 ? 3 : std::min(channels, 10);
        // 8-bit samples are the colours a person sees (sRGB); an EXR file
        // holds linear light, as its readers take it. Alpha and float samples
        // go as they are.
        const bool display = bits == 8;
        for (int c = 0; c < n; ++c) {
            ExrChannel* ch = exr.AddChannel(kNames[c]);
            if (!ch) return false;
            const int source = channels == 1 ? 0 : c;
            // A grey 8-bit image is converted in all three copies. 16-bit samples go through
            // unconverted, since display is true for 8 bits only.
            const bool colour = display && c < 3;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const float v = GetSample(x, y, source);
                    ch->samples[size_t(y) * width + x] = colour ? SrgbToLinear(v) : v;
                }
        }
        try {
            exr.Save(path);
        } catch (const std::exception& x) {
            LogMessage("EXR %s: cannot be written (%s)\n", path, x.what());
            return false;
        }
        return true;
    }
    if (IsEngineImage(e)) {
        cImage image;
        image.Create(cImage::Rgba8, width, height, 1, 1);
        if (!image.data) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = image.data + (size_t(y) * width + x) * 4;
                // Missing colour channels repeat channel 0. Values are clamped before scaling, so
                // float samples above 1 become 255, and the fraction is cut: 0.5 gives 127.
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(std::clamp(GetSample(x, y, c < channels ? c : 0), 0.0f, 1.0f) * 255.0f);
                // These formats are written opaque; a fourth channel in the image is not carried
                // over.
                p[3] = 255;
            }
        return io_hooks::SaveImageFile(image, path);
    }
    return SaveTiff(path);
}

bool SampleImage::SaveTiff(const char* path) const {
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    const std::string target = diskfile::DiskPath(path, true);
    diskfile::MakeParentFolders(target);
    std::string part;
    // The picture is written to a temporary file and moved over the target only when complete, so
    // a failed write leaves the earlier file in place.
    const int fd = tempfiles::CreateBeside(target, &part);
    if (fd < 0) return false;
    // Only the name is needed: libtiff opens the file again by path.
    diskfile::Close(fd);
    bool ok = false;
    {
        TiffHandle h;
        h.t = TIFFOpen(part.c_str(), "w");
        if (h.t) {
            TIFFSetField(h.t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
            TIFFSetField(h.t, TIFFTAG_IMAGELENGTH, uint32_t(height));
            TIFFSetField(h.t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(h.t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
            TIFFSetField(h.t, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
            TIFFSetField(h.t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(h.t, TIFFTAG_PHOTOMETRIC, channels < 3 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
            TIFFSetField(h.t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
            // Without this tag readers take 32-bit samples as unsigned integers, which is the TIFF
            // default.
            if (bits == 32) TIFFSetField(h.t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
            const int colour = channels >= 3 ? 3 : 1;
            // TIFF wants channels beyond the colour ones declared: five channels make RGB plus 2
            // extras, two make grey plus 1.
            if (channels > colour) {
                std::vector<uint16_t> extra(size_t(channels - colour), EXTRASAMPLE_UNSPECIFIED);
                TIFFSetField(h.t, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
            }
            ok = true;
            for (int y = 0; ok && y < height; ++y)
                ok = TIFFWriteScanline(h.t, data + size_t(y) * rowStride, uint32_t(y), 0) >= 0;
            // TIFFClose writes out what is still pending, so it comes before the move; the null
            // then stops the destructor from closing the file a second time.
            TIFFClose(h.t);
            h.t = nullptr;
        }
    }
    if (!ok) {
        diskfile::RemoveSource(part.c_str());
        return false;
    }
    if (!MoveFileOntoTarget(part.c_str(), path)) return false;
    cIO::ClearReadOnly(path);
    return true;
}

}  // namespace comms
