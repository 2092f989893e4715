// Truevision TGA files.
#include <cstring>
#include <utility>
#include <vector>

#include "comms/io/codec_bytes.h"
#include "comms/io/image_codecs.h"

namespace comms {

using namespace codec_bytes;

namespace {

constexpr int kHeader = 18;
constexpr int kMaxPreamble = 1024;  // image ID and colour map together

// Expands run-length packets into exactly `out.size()` bytes of pixels of
// `b` bytes each. False when a packet runs past the image or the data.
bool Unpack(const uint8_t* data, size_t size, int b, std::vector<uint8_t>& out) {
    size_t at = 0, filled = 0;
    while (filled < out.size()) {
        if (at >= size) return false;
        const uint8_t p = data[at++];
        const size_t n = size_t(p & 0x7F) + 1;
        const size_t bytes = n * size_t(b);
        if (filled + bytes > out.size()) return false;
        if (p & 0x80) {
            if (at + size_t(b) > size) return false;
            for (size_t i = 0; i < n; ++i) std::memcpy(&out[filled + i * size_t(b)], data + at, size_t(b));
            at += size_t(b);
        } else {
            if (at + bytes > size) return false;
            std::memcpy(&out[filled], data + at, bytes);
            at += bytes;
        }
        filled += bytes;
    }
    return true;
}

}  // namespace

bool cCodecTga::Decode(NamedBuffer& in, cImage& out) {
    out.Free();
    uint8_t h[kHeader];
    if (Remaining(in) < kHeader || in.Read(h, kHeader) != kHeader) return false;
    const int idLength = h[0], mapType = h[1], imageType = h[2];
    const int mapLength = U16(h + 5), mapEntryBits = h[7];
    const int width = U16(h + 12), height = U16(h + 14), depth = h[16];
    const bool topFirst = (h[17] & 0x20) != 0;
    const int b = depth / 8;

    // Image ID, then the colour map.
    const int mapBytes = mapType == 1 ? mapLength * ((mapEntryBits + 7) / 8) : 0;
    if (idLength + mapBytes > kMaxPreamble || Remaining(in) < idLength + mapBytes) return false;
    uint8_t preamble[kMaxPreamble];
    if (idLength + mapBytes > 0 && in.Read(preamble, idLength + mapBytes) != idLength + mapBytes) return false;
    const uint8_t* map = preamble + idLength;
    const int mapEntry = (mapEntryBits + 7) / 8;

    // An 8-bit picture is colour-mapped only when it carries a colour map: the
    // image ID in front of the map is text, never palette entries, so a file
    // with an ID and no map stays grey.
    int format;
    if (depth == 8)
        format = mapBytes > 0 ? cImage::Rgb8 : cImage::R8;
    else if (depth == 16 || depth == 32)
        format = cImage::Rgba8;
    else if (depth == 24)
        format = cImage::Rgb8;
    else
        return false;
    if (depth == 8 && mapBytes > 0 && mapEntry < 3) return false;
    if (!cImage::IsSizeAcceptable(format, width, height, 1, 1)) return false;

    const size_t pixels = size_t(width) * size_t(height);
    const size_t size = size_t(Remaining(in));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(in.Data()) + in.position;
    std::vector<uint8_t> raw;
    if (imageType & 8) {
        // Each packet of 1 + b bytes gives at most 128 pixels: refuse claims
        // that the data cannot cover before making room for them.
        if (pixels > (size / size_t(1 + b) + 1) * 128) return false;
        raw.resize(pixels * size_t(b));
        if (!Unpack(data, size, b, raw)) return false;
    } else {
        if (size < pixels * size_t(b)) return false;
        raw.assign(data, data + pixels * size_t(b));
    }
    in.position = in.Size();

    out.Create(format, width, height, 1, 1);
    const int channels = cImage::GetChannelCount(format);
    for (int y = 0; y < height; ++y) {
        const int fileRow = topFirst ? height - 1 - y : y;
        const uint8_t* src = raw.data() + size_t(fileRow) * size_t(width) * size_t(b);
        uint8_t* dst = out.data + size_t(y) * size_t(width) * size_t(channels);
        for (int x = 0; x < width; ++x, src += b, dst += channels) {
            switch (depth) {
                case 8:
                    if (format == cImage::R8) {
                        dst[0] = src[0];
                    } else {
                        if (src[0] >= mapLength) {
                            out.Free();
                            return false;
                        }
                        const uint8_t* e = map + size_t(src[0]) * size_t(mapEntry);
                        dst[0] = e[2];
                        dst[1] = e[1];
                        dst[2] = e[0];
                    }
                    break;
                case 16: {
                    const unsigned v = U16(src);
                    dst[0] = uint8_t(((v >> 10) & 31) * 8);
                    dst[1] = uint8_t(((v >> 5) & 31) * 8);
                    dst[2] = uint8_t((v & 31) * 8);
                    dst[3] = (v & 0x8000) ? 255 : 0;
                    break;
                }
                case 24:
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    break;
                default:
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    dst[3] = src[3];
                    break;
            }
        }
    }
    return true;
}

bool cCodecTga::Encode(const cImage& image, NamedBuffer& out) {
    const int format = image.format;
    if ((format != cImage::R8 && format != cImage::Rgb8 && format != cImage::Rgba8) || !image.data) return false;
    if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF) return false;
    const int channels = cImage::GetChannelCount(format);
    const bool grey = format == cImage::R8;
    Put8(out, 0);
    Put8(out, grey ? 1 : 0);
    Put8(out, grey ? 1 : 2);
    Put16(out, 0);
    Put16(out, grey ? 256 : 0);
    Put8(out, grey ? 24 : 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint16_t(image.width));
    Put16(out, uint16_t(image.height));
    Put8(out, uint8_t(8 * channels));
    Put8(out, 0);
    if (grey)
        for (int i = 0; i < 256; ++i) {
            const uint8_t e[3] = {uint8_t(i), uint8_t(i), uint8_t(i)};
            out.Write(e, 3);
        }
    const size_t rowBytes = size_t(image.width) * size_t(channels);
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(row.data(), image.data + size_t(y) * rowBytes, rowBytes);
        if (!grey)
            for (size_t x = 0; x < rowBytes; x += size_t(channels)) std::swap(row[x], row[x + 2]);
        out.Write(row.data(), int(rowBytes));
    }
    return true;
}

}  // namespace comms
