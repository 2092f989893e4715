/*
 * Reads and writes an image of float samples, interleaved by channel, as an uncompressed 16-bit
 * TIFF, and also reads 8-bit and compressed ones. Read checks the header's claims against the
 * bytes the file holds before it allocates, then fills a separate image and moves it into place,
 * so a failed read leaves the object as it was. Write fills a new file beside the target and moves
 * it over only when every row went in. Both replace libtiff's process-wide message handlers with
 * silent ones.
 */
#include "io/exchange/layered_tiff.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <string>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/tempfiles.h"
#include "comms/core/log.h"

namespace io {

namespace {

// 2^30 floats take 4 GiB, the most that Create will allocate.
constexpr int64_t kMaxSamples = int64_t(1) << 30;

void Quiet(const char*, const char*, va_list) {}

struct TiffHandle {
    TIFF* t = nullptr;
    ~TiffHandle() {
        if (t) TIFFClose(t);
    }
};

int64_t FileSize(const std::string& disk) {
    struct stat st;
    // A file that cannot be examined counts as empty, so a strip with bytes in it then fails the
    // check below.
    return ::stat(disk.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// The bytes of all strips; -1 when a strip lies outside the file.
int64_t StripBytesInFile(TIFF* t, int64_t fileSize) {
    int64_t total = 0;
    const uint32_t strips = TIFFNumberOfStrips(t);
    for (uint32_t i = 0; i < strips; ++i) {
        const uint64_t at = TIFFGetStrileOffset(t, i), n = TIFFGetStrileByteCount(t, i);
        // The offset is tested first so that the subtraction cannot wrap, as a sum of offset and
        // count could. In a file of 1000 bytes, a strip of 200 at 900 fails because only 100
        // remain.
        if (at > uint64_t(fileSize) || n > uint64_t(fileSize) - at) return -1;
        total += int64_t(n);
        // Strips that overlap could each fit and still add up to more than the file; that is
        // refused too.
        if (total > fileSize) return -1;
    }
    return total;
}

// How many bytes of rows one stored byte can become at most.
int64_t LargestExpansion(TIFF* t) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 64;  // two bytes for a run of 128
        case COMPRESSION_LZW: return 4096;     // one 12-bit code for a string of up to 4096
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return 1032;  // deflate's limit
        default: return 1 << 15;                // the other codecs: a generous bound
    }
}

}  // namespace

bool LayeredTiffImage::Create(int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels <= 0 || channels > 64) return false;
    const int64_t n = int64_t(width) * height * channels;
    // Both refusals come before a member is touched, so a failed Create keeps the old picture.
    if (n > kMaxSamples) return false;
    Width = width;
    Height = height;
    Channels = channels;
    Samples.assign(size_t(n), 0.0f);
    return true;
}

bool LayeredTiffImage::Read(const char* path) {
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    const std::string disk = diskfile::DiskPath(path, false);
    TiffHandle h;
    h.t = TIFFOpen(disk.c_str(), "r");
    if (!h.t) {
        comms::LogMessage("TIFF %s: cannot be read\n", path);
        return false;
    }
    // Width and height start at 0, so a file lacking either tag is refused below.
    uint32_t w = 0, ht = 0;
    uint16_t spp = 1, bps = 8, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(h.t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(h.t, TIFFTAG_IMAGELENGTH, &ht);
    TIFFGetFieldDefaulted(h.t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(h.t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(h.t, TIFFTAG_PLANARCONFIG, &planar);
    if (w == 0 || ht == 0 || w > 1u << 20 || ht > 1u << 20 || (bps != 8 && bps != 16) || planar != PLANARCONFIG_CONTIG ||
        TIFFIsTiled(h.t)) {
        comms::LogMessage("TIFF %s: %ux%u, %d bits, not an interleaved 8 or 16 bit picture\n", path, w, ht, int(bps));
        return false;
    }
    // The strips must lie in the file and hold the rows they claim (raw data
    // byte for byte, compressed data at the codec's largest expansion)
    // before the samples are made.
    const int64_t rawBytes = int64_t(w) * ht * spp * (bps / 8);
    const int64_t held = StripBytesInFile(h.t, FileSize(disk));
    // For 1000 x 1000 pixels of 4 channels at 16 bits, 8000000 bytes are claimed: an uncompressed
    // file must hold them all, a deflate one at least 7752.
    if (held < 0 || rawBytes > held * LargestExpansion(h.t)) {
        comms::LogMessage("TIFF %s: %ux%u x %d channels claimed, more than the file holds\n", path, w, ht, int(spp));
        return false;
    }
    LayeredTiffImage out;
    if (!out.Create(int(w), int(ht), int(spp))) {
        comms::LogMessage("TIFF %s: too large\n", path);
        return false;
    }
    const tmsize_t lineBytes = TIFFScanlineSize(h.t);
    // The loops below read this many bytes from each row, so a shorter scanline would be overrun.
    if (lineBytes < tmsize_t(w) * spp * (bps / 8)) return false;
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (uint32_t y = 0; y < ht; ++y) {
        if (TIFFReadScanline(h.t, line.data(), y, 0) < 0) {
            comms::LogMessage("TIFF %s: row %u cannot be read\n", path, y);
            return false;
        }
        float* dst = &out.Samples[size_t(y) * w * spp];
        const size_t n = size_t(w) * spp;
        if (bps == 16) {
            const uint16_t* src = reinterpret_cast<const uint16_t*>(line.data());
            // The largest stored value maps to exactly 1.0, as 255 does in the 8-bit branch.
            for (size_t i = 0; i < n; ++i) dst[i] = float(src[i]) / 65535.0f;
        } else {
            for (size_t i = 0; i < n; ++i) dst[i] = float(line[i]) / 255.0f;
        }
    }
    *this = std::move(out);
    return true;
}

bool LayeredTiffImage::Write(const char* path) const {
    // Samples must hold Width x Height x Channels floats, as Create makes it; the rows are read
    // without a further check.
    if (Width <= 0 || Height <= 0 || Channels <= 0) return false;
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    const std::string target = diskfile::DiskPath(path, true);
    diskfile::MakeParentFolders(target);
    std::string part;
    const int fd = tempfiles::CreateBeside(target, &part);
    if (fd < 0) {
        FileWriteError().Set(2, path);
        return false;
    }
    // Only the name is needed from here on, as libtiff opens the file itself.
    diskfile::Close(fd);
    bool ok = false;
    {
        TiffHandle h;
        h.t = TIFFOpen(part.c_str(), "w");
        if (h.t) {
            TIFFSetField(h.t, TIFFTAG_IMAGEWIDTH, uint32_t(Width));
            TIFFSetField(h.t, TIFFTAG_IMAGELENGTH, uint32_t(Height));
            TIFFSetField(h.t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(Channels));
            TIFFSetField(h.t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
            TIFFSetField(h.t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(h.t, TIFFTAG_PHOTOMETRIC, Channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
            TIFFSetField(h.t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            // Aims at strips of about 64 KiB: 1024 pixels of 4 channels take 8192 bytes a row, so
            // 8 rows. Wider rows would give 0, hence the minimum of 1.
            TIFFSetField(h.t, TIFFTAG_ROWSPERSTRIP, uint32_t(std::max(1, 65536 / (Width * Channels * 2))));
            const int colour = Channels >= 3 ? 3 : 1;
            if (Channels > colour) {
                // Channels beyond the colour ones must be declared: 5 channels are RGB and 2
                // extras, 2 channels are grey and 1 extra.
                std::vector<uint16_t> extra(size_t(Channels - colour), EXTRASAMPLE_UNSPECIFIED);
                TIFFSetField(h.t, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
            }
            std::vector<uint16_t> line(size_t(Width) * Channels);
            ok = true;
            for (int y = 0; ok && y < Height; ++y) {
                const float* src = &Samples[size_t(y) * Width * Channels];
                for (size_t i = 0; i < line.size(); ++i) {
                    const float v = std::clamp(src[i], 0.0f, 1.0f);
                    // Adding a half rounds to nearest: 0.5 becomes 32768 and 1.0 becomes 65535.
                    // Values outside 0 to 1 were clamped and do not come back on reading.
                    line[i] = uint16_t(v * 65535.0f + 0.5f);
                }
                ok = TIFFWriteScanline(h.t, line.data(), uint32_t(y), 0) >= 0;
            }
        }
        if (h.t) {
            // Closed here so that the file is complete before it is moved; the null keeps the
            // destructor from closing it again.
            TIFFClose(h.t);
            h.t = nullptr;
        }
    }
    if (!ok) {
        FileWriteError().Set(1, path);
        diskfile::RemoveSource(part.c_str());
        return false;
    }
    // Until this move whatever stood at the path is untouched, and the result is that of the move.
    return MoveFileOntoTarget(part.c_str(), path);
}

}  // namespace io
