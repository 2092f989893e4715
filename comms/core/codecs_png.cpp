// PNG over libpng. libpng reports fatal errors by longjmp to the setjmp of the
// calling function; the functions that call it hold only plain data, cleaned
// up by hand on that path.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/image_codecs.h"

namespace comms {

namespace {

void ReadFromBuffer(png_structp png, png_bytep out, png_size_t n) {
    auto* source = static_cast<NamedBuffer*>(png_get_io_ptr(png));
    if (n > 0x7FFFFFFF || source->Read(out, int(n)) != int(n)) png_error(png, "PNG data ends early");
}

void WriteToBuffer(png_structp png, png_bytep data, png_size_t n) {
    static_cast<NamedBuffer*>(png_get_io_ptr(png))->Write(data, int(n));
}

void FlushNothing(png_structp) {}

void QuietWarning(png_structp, png_const_charp) {}

void ErrorJump(png_structp png, png_const_charp message) {
    cIO::SetLoadRefusal((std::string("its PNG data cannot be decoded (") + (message ? message : "") + ")").c_str());
    png_longjmp(png, 1);
}

int FormatFor(int channels, int bitDepth) {
    static const int eight[4] = {cImage::R8, cImage::Rg8, cImage::Rgb8, cImage::Rgba8};
    static const int sixteen[4] = {cImage::R16, cImage::Rg16, cImage::Rgb16, cImage::Rgba16};
    if (channels < 1 || channels > 4) return cImage::None;
    return bitDepth == 16 ? sixteen[channels - 1] : eight[channels - 1];
}

// Reads the picture into rows bottom-up. Palette pictures come back as one
// index byte per texel in `indices` with their palette and its alphas
// (paletteAlphas of them; 0 for an opaque palette); others directly in
// `target`. Grey with alpha comes as red, green, blue and alpha, and a
// transparent colour (or palette alphas) as an alpha channel, so that a
// picture reads as a viewer shows it: as a two-channel image every reader of
// the engine would take its grey for red and its alpha for green, and a
// transparent area would come out opaque. Returns false on any libpng error.
bool ReadPng(NamedBuffer& source, cImage& target, std::vector<uint8_t>& indices, png_color* palette,
             int& paletteSize, uint8_t* alphas, int& paletteAlphas) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromBuffer);
    // Ancillary chunks may claim any length, and libpng allocates what a known
    // chunk claims before reading it. None of them changes the texels we
    // deliver, so they are all skipped unread (checked and discarded in small
    // pieces).
    static const png_byte kAncillary[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                         "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kAncillary, int(sizeof kAncillary / 5));
    png_set_chunk_malloc_max(png, 16 << 20);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    const bool paletted = colorType == PNG_COLOR_TYPE_PALETTE;
    if (bitDepth < 8) {
        // Grey of 1, 2 or 4 bits is scaled to 8 bits; palette indices are
        // unpacked to one byte each (odd widths included).
        if (paletted)
            png_set_packing(png);
        else
            png_set_expand_gray_1_2_4_to_8(png);
    }
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparentColour && !paletted) png_set_tRNS_to_alpha(png);
    if ((colorType == PNG_COLOR_TYPE_GRAY && transparentColour) || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (bitDepth == 16) png_set_swap(png);  // little-endian components
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const int format = paletted ? cImage::Rgb8 : FormatFor(channels, bitDepth);
    if (format == cImage::None || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        !cImage::IsSizeAcceptable(format, int(width), int(height), 1, 1))
        png_error(png, "unsupported size or layout");
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Deflate packs at most 1032 bytes into one, so a header that claims far
    // more texels than the file could hold is refused before anything is made.
    const double available = double(source.Size() - source.position);
    if (double(rowBytes + 1) * height > available * 1100.0 + 65536.0) png_error(png, "size beyond the file's data");
    uint8_t* base;
    if (paletted) {
        png_colorp pal = nullptr;
        if (!png_get_PLTE(png, info, &pal, &paletteSize) || rowBytes != width) png_error(png, "no palette");
        std::memcpy(palette, pal, sizeof(png_color) * size_t(paletteSize));
        png_bytep trans = nullptr;
        int count = 0;
        if (transparentColour && png_get_tRNS(png, info, &trans, &count, nullptr) && trans && count > 0) {
            paletteAlphas = std::min(count, 256);
            std::memcpy(alphas, trans, size_t(paletteAlphas));
        }
        indices.resize(size_t(width) * height);
        base = indices.data();
    } else {
        if (rowBytes != size_t(width) * cImage::GetBytesPerTexel(format)) png_error(png, "unexpected row size");
        target.Create(format, int(width), int(height), 1, 1);
        base = target.data;
    }
    rows = new png_bytep[height];
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = base + size_t(height - 1 - y) * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    delete[] rows;
    png_destroy_read_struct(&png, &info, nullptr);
    if (paletted) target.Create(paletteAlphas > 0 ? cImage::Rgba8 : cImage::Rgb8, int(width), int(height), 1, 1);
    return true;
}

bool WritePng(const cImage& image, NamedBuffer& target, int colorType, int bitDepth) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &target, WriteToBuffer, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), bitDepth, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (bitDepth == 16) png_set_swap(png);  // our components are little-endian
    const size_t rowBytes = size_t(image.width) * cImage::GetBytesPerTexel(image.format);
    for (int y = image.height - 1; y >= 0; --y) png_write_row(png, image.data + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool cCodecPng::Decode(NamedBuffer& source, cImage& target) {
    target.Free();
    if (source.Size() - source.position > 4) {
        const char* p = source.Data() + source.position;
        if (p[1] != 'P' || p[2] != 'N' || p[3] != 'G') return false;
    }
    uint8_t signature[8];
    if (source.Read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
    std::vector<uint8_t> indices;
    png_color palette[256];
    uint8_t alphas[256];
    int paletteSize = 0, paletteAlphas = 0;
    if (!ReadPng(source, target, indices, palette, paletteSize, alphas, paletteAlphas)) {
        target.Free();
        return false;
    }
    if (!indices.empty()) {
        uint8_t* out = target.data;
        for (uint8_t i : indices) {
            // An index beyond the palette makes the file invalid.
            if (i >= paletteSize) {
                target.Free();
                return false;
            }
            *out++ = palette[i].red;
            *out++ = palette[i].green;
            *out++ = palette[i].blue;
            // Entries beyond the stored alphas are opaque.
            if (paletteAlphas > 0) *out++ = i < paletteAlphas ? alphas[i] : 255;
        }
    }
    return true;
}

bool cCodecPng::Encode(const cImage& source, NamedBuffer& target) {
    int colorType, bitDepth;
    switch (source.format) {
        case cImage::R8: colorType = PNG_COLOR_TYPE_GRAY, bitDepth = 8; break;
        case cImage::Rg8: colorType = PNG_COLOR_TYPE_GRAY_ALPHA, bitDepth = 8; break;
        case cImage::Rgb8: colorType = PNG_COLOR_TYPE_RGB, bitDepth = 8; break;
        case cImage::Rgba8: colorType = PNG_COLOR_TYPE_RGBA, bitDepth = 8; break;
        case cImage::R16: colorType = PNG_COLOR_TYPE_GRAY, bitDepth = 16; break;
        case cImage::Rg16: colorType = PNG_COLOR_TYPE_GRAY_ALPHA, bitDepth = 16; break;
        case cImage::Rgb16: colorType = PNG_COLOR_TYPE_RGB, bitDepth = 16; break;
        case cImage::Rgba16: colorType = PNG_COLOR_TYPE_RGBA, bitDepth = 16; break;
        default: return false;
    }
    if (!source.data || source.width < 1 || source.height < 1) return false;
    return WritePng(source, target, colorType, bitDepth);
}

}  // namespace comms
