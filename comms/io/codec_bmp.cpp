// Windows bitmaps: read with the info header of 40 bytes and its longer
// versions (channel masks, colour space), written with the 40-byte header.
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "comms/io/codec_bytes.h"
#include "comms/io/image_codecs.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"

namespace comms {

using namespace codec_bytes;

namespace {

constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;

// Bitmap rows fill whole groups of 4 bytes: 15 bytes become 16, and 16 stay 16. The sum is done in
// 64 bits so that adding 3 cannot overflow.
int PaddedRow(int64_t bytes) { return int((bytes + 3) & ~int64_t(3)); }

}  // namespace

namespace {

// A channel of a bit-field texel: where its mask starts and how many bits
// it has; the value is scaled to 8 bits.
struct Field {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    // 0x03E0 gives shift 5 and bits 5. An empty mask leaves at once, since the search for its
    // lowest set bit would never end properly. The count stops at the first gap in the mask.
    explicit Field(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1u)) ++shift;
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1u)) ++bits;
    }
    uint8_t Of(uint32_t texel) const {
        if (!bits) return 0;
        // A 32-bit wide field gets its maximum spelled out, because shifting by 32 is undefined.
        const uint32_t v = (texel & mask) >> shift, top = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
        // Scales with rounding, so the largest value reaches 255: in a 5-bit field 31 gives 255
        // and 16 gives (4080 + 15) / 31 = 132.
        return uint8_t((uint64_t(v & top) * 255u + top / 2) / top);
    }
};

// Returns false so that a caller can log, record the reason and leave in one statement.
bool Refuse(const NamedBuffer& in, const char* why) {
    LogMessage("BMP \"%s\": %s; refused", in.name.c_str(), why);
    cIO::SetLoadRefusal(why);
    return false;
}

}  // namespace

// Reads from the buffer's current position, which need not be 0, and moves it on even when it
// fails. On false, out may already be created and partly filled, so its contents must not be used.
bool cCodecBmp::Decode(NamedBuffer& in, cImage& out) {
    const int base = in.position;
    // Four bytes beyond the file header are read too: they hold the info header's size, which
    // decides how much to read next.
    uint8_t h[kFileHeader + 4];
    if (Remaining(in) < int64_t(sizeof h) || in.Read(h, int(sizeof h)) != int(sizeof h))
        return Refuse(in, "the file ends inside its header");
    // No reason is recorded here, unlike in the failures below: the data is simply not a bitmap.
    if (U16(h) != 0x4D42) return false;
    const uint32_t dataOffset = U32(h + 10);
    // The info header of 40 bytes and its longer versions (52 and 56 bytes with
    // the channel masks, 108 and 124 bytes with colour space data after them).
    const uint32_t infoSize = U32(h + 14);
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return Refuse(in, "its info header is of a kind this program does not read");
    uint8_t info[124] = {};
    // The size field is put back in front, so the offsets into info count from the start of the
    // info header.
    std::memcpy(info, h + 14, 4);
    if (Remaining(in) < int64_t(infoSize - 4) || in.Read(info + 4, int(infoSize - 4)) != int(infoSize - 4))
        return Refuse(in, "the file ends inside its header");
    const int32_t width = S32(info + 4), height = S32(info + 8);
    const int bits = U16(info + 14);
    const uint32_t compression = U32(info + 16), coloursUsed = U32(info + 32);
    if (U16(info + 12) != 1) return Refuse(in, "its plane count is not 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Refuse(in, "its bit depth is not 1, 4, 8, 16, 24 or 32");
    // 3 and 6: the texels are bit fields (6 with an alpha field).
    const bool fields = compression == 3 || compression == 6;
    if (compression != 0 && !(fields && (bits == 16 || bits == 32)))
        return Refuse(in, "its pixels are compressed");
    // A negative height marks rows stored from the top down. INT_MIN is refused because it cannot
    // be negated below.
    if (width <= 0 || height == 0 || height == INT_MIN) return Refuse(in, "its size is not a picture's");

    // The channel masks: in the header from 52 bytes on, else after it.
    uint32_t masks[4] = {0, 0, 0, 0};
    // Layouts for files without masks of their own: 8 bits per channel here, 5 bits per channel
    // for 16-bit texels.
    if (bits == 32) masks[0] = 0x00FF0000u, masks[1] = 0x0000FF00u, masks[2] = 0x000000FFu, masks[3] = 0xFF000000u;
    if (bits == 16) masks[0] = 0x7C00u, masks[1] = 0x03E0u, masks[2] = 0x001Fu;
    bool alphaField = bits == 32;
    if (fields) {
        uint8_t m[16] = {};
        // Zero means the masks are already in info. After a 40-byte header they follow as three
        // values, or four for compression 6.
        const int stored = infoSize >= 52 ? 0 : compression == 6 ? 16 : 12;
        if (stored && (Remaining(in) < stored || in.Read(m, stored) != stored))
            return Refuse(in, "the file ends inside its channel masks");
        const uint8_t* from = stored ? m : info + 40;
        for (int c = 0; c < 3; ++c) masks[c] = U32(from + 4 * c);
        // A 52-byte header ends after the blue mask, so an alpha mask inside the header needs at
        // least 56 bytes.
        const bool hasAlpha = stored ? compression == 6 : infoSize >= 56;
        masks[3] = hasAlpha ? U32(from + 12) : 0;
        // Replaces the 32-bit default: bit fields without an alpha mask decode to three channels.
        alphaField = masks[3] != 0;
    }

    // Palette, read as red, green, blue.
    std::vector<uint8_t> palette;
    if (bits <= 8) {
        // A count of 0 means the full table, 16 entries at 4 bits. A smaller count is allowed, so
        // pixel indices are checked later.
        const uint32_t entries = coloursUsed ? coloursUsed : (1u << bits);
        if (entries > 256) return Refuse(in, "its palette has more than 256 colours");
        palette.resize(size_t(entries) * 4);
        if (Remaining(in) < int64_t(palette.size()) || in.Read(palette.data(), int(palette.size())) != int(palette.size()))
            return Refuse(in, "the file ends inside its palette");
        for (size_t i = 0; i < palette.size(); i += 4) std::swap(palette[i], palette[i + 2]);
    }
    // The file header says where the pixels begin (colour profiles or gaps
    // may come before them); an offset inside the headers is not taken.
    if (int64_t(dataOffset) >= int64_t(in.position - base) && int64_t(base) + dataOffset <= in.Size())
        in.position = base + int(dataOffset);

    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;
    const int format = alphaField ? cImage::Rgba8 : cImage::Rgb8;
    // Tested before the row sizes are worked out and the image is created, so absurd dimensions
    // never lead to a huge allocation.
    if (!cImage::IsSizeAcceptable(format, width, rows, 1, 1)) return Refuse(in, "its size is beyond what is read");
    // Packed pixels round up to whole bytes: 5 pixels of 4 bits take 20 bits, so 3 bytes, padded
    // to 4.
    const int64_t stored = bits >= 16 ? int64_t(width) * (bits / 8) : (int64_t(width) * bits + 7) / 8;
    const int rowBytes = PaddedRow(stored);
    // The last row may come without its padding.
    const int64_t needed = int64_t(rowBytes) * (rows - 1) + stored;
    if (Remaining(in) < needed) return Refuse(in, "the file ends before its last row");

    out.Create(format, width, rows, 1, 1);
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    const int channels = format == cImage::Rgba8 ? 4 : 3;
    const Field r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
    bool anyAlpha = false;
    for (int y = 0; y < rows; ++y) {
        // Shorter than a full row only at the end of the buffer, where the last row's padding may
        // be absent.
        const int want = int(std::min<int64_t>(rowBytes, Remaining(in)));
        if (want < stored || in.Read(row.data(), want) != want) return Refuse(in, "the file ends before its last row");
        uint8_t* dst = out.data + size_t(y) * size_t(width) * size_t(channels);
        if (bits == 24) {
            for (int x = 0; x < width; ++x, dst += channels) {
                const uint8_t* p = row.data() + size_t(x) * 3;
                // The file stores blue, green, red.
                dst[0] = p[2], dst[1] = p[1], dst[2] = p[0];
            }
            continue;
        }
        if (bits >= 16) {
            for (int x = 0; x < width; ++x, dst += channels) {
                const uint8_t* p = row.data() + size_t(x) * size_t(bits / 8);
                const uint32_t t = bits == 32 ? U32(p) : U16(p);
                dst[0] = r.Of(t), dst[1] = g.Of(t), dst[2] = b.Of(t);
                // Notes whether any texel has alpha, which decides below if the fourth byte means
                // anything.
                if (channels == 4) anyAlpha |= (dst[3] = a.Of(t)) != 0;
            }
            continue;
        }
        // The leftmost pixel sits in the highest bits: a 4-bit byte 0x2F holds index 2, then 15.
        for (int x = 0; x < width; ++x) {
            unsigned index;
            if (bits == 8)
                index = row[size_t(x)];
            else if (bits == 4)
                index = (row[size_t(x) / 2] >> ((x & 1) ? 0 : 4)) & 15u;
            else
                index = (row[size_t(x) / 8] >> (7 - (x & 7))) & 1u;
            if (size_t(index) * 4 >= palette.size()) return Refuse(in, "a pixel names a colour beyond its palette");
            std::memcpy(dst, &palette[size_t(index) * 4], 3);
            dst += 3;
        }
    }
    // In a plain 32-bit file the fourth byte is reserved: when no texel sets
    // it, the picture is opaque as viewers show it.
    if (channels == 4 && !anyAlpha && !fields)
        for (int64_t i = 0, n = int64_t(width) * rows; i < n; ++i) out.data[i * 4 + 3] = 255;
    // Rows were copied in file order, so the image keeps the bottom row first, as bitmaps normally
    // do; a top-down file has to be turned over to match.
    if (topDown) out.FlipVertical();
    return true;
}

// Takes one, three or four 8-bit channels and returns false for other formats, missing data or an
// empty size, before anything is written.
bool cCodecBmp::Encode(const cImage& image, NamedBuffer& out) {
    const int format = image.format;
    if ((format != cImage::R8 && format != cImage::Rgb8 && format != cImage::Rgba8) || !image.data) return false;
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return false;
    const int channels = cImage::GetChannelCount(format);
    const int rowBytes = format == cImage::Rgba8 ? w * 4 : PaddedRow(int64_t(w) * channels);
    // The pixels start at 54, or at 1078 for R8, whose 256 palette entries of 4 bytes come first.
    const uint32_t offset = format == cImage::R8 ? kFileHeader + kInfoHeader + 1024 : kFileHeader + kInfoHeader;
    const uint32_t imageSize = uint32_t(rowBytes) * uint32_t(h);
    Put16(out, 0x4D42);
    Put32(out, offset + imageSize);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offset);
    Put32(out, kInfoHeader);
    Put32(out, uint32_t(w));
    // The positive height declares the bottom row first, the order in which Decode leaves an
    // image, so no flip is needed.
    Put32(out, uint32_t(h));
    Put16(out, 1);
    Put16(out, uint16_t(format == cImage::R8 ? 8 : channels * 8));
    Put32(out, 0);
    Put32(out, imageSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, format == cImage::R8 ? 256 : 0);
    Put32(out, 0);
    if (format == cImage::R8)
        for (int i = 0; i < 256; ++i) {
            // Entry i is the grey i, so R8 values can be written unchanged as palette indices.
            const uint8_t q[4] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
            out.Write(q, 4);
        }
    // Starts as zeros, and the copy below does not reach the padding, so the padding bytes are
    // written as 0.
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = image.data + size_t(y) * size_t(w) * size_t(channels);
        std::memcpy(row.data(), src, size_t(w) * size_t(channels));
        // Swaps red and blue in the row copy, leaving the caller's image untouched. R8 has nothing
        // to swap.
        if (channels >= 3)
            for (int x = 0; x < w; ++x) std::swap(row[size_t(x) * channels], row[size_t(x) * channels + 2]);
        out.Write(row.data(), rowBytes);
    }
    return true;
}

}  // namespace comms
