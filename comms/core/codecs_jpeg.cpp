// JPEG over libjpeg. The library's standard error handler ends the process,
// so its error exit is replaced by a longjmp back into the calling function,
// which holds only plain data and cleans up by hand.

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "comms/core/cio.h"
#include "comms/core/image_codecs.h"
#include "comms/core/log.h"

namespace comms {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool ended = false;   // the data ended before the picture did
    unsigned rowsAt = 0;  // the output rows done when it ended
};

void ErrorExit(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, message);
    char why[JMSG_LENGTH_MAX + 64];
    std::snprintf(why, sizeof why, "its JPEG data cannot be decoded (%s)", message);
    cIO::SetLoadRefusal(why);
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
void QuietMessage(j_common_ptr) {}

// Warnings are not printed; the one that says the data stopped early is
// kept, so that the picture it leaves part grey is told as damaged.
void NoteWarning(j_common_ptr info, int level) {
    if (level >= 0) return;
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    ++info->err->num_warnings;
    if (info->err->msg_code == JWRN_JPEG_EOF && !e->ended) {
        e->ended = true;
        if (info->is_decompressor) e->rowsAt = reinterpret_cast<j_decompress_ptr>(info)->output_scanline;
    }
}

constexpr int kOutputChunk = 65535;

// Huffman coding spends at least one bit on every 8 x 8 block of the
// full-resolution component in a scan that covers it, so a whole file holds
// at most 512 texels per byte; twice that, plus a small picture's worth for
// the tables, is the most a sound file can claim. A header claiming more than
// the data could fill (the library fills what is missing) is refused before
// anything is sized by it.
constexpr double kMaxTexelsPerByte = 1024.0;
constexpr double kTexelAllowance = 65536.0;

// The encoder's destination: output goes to the target buffer in chunks of
// 65,535 bytes and the remainder at the end.
struct Destination {
    jpeg_destination_mgr base;
    NamedBuffer* target;
    cList<char> chunk;
};

void InitDestination(j_compress_ptr) {}

boolean EmptyOutput(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    d->target->Write(d->chunk.items, kOutputChunk);
    d->base.next_output_byte = reinterpret_cast<JOCTET*>(d->chunk.items);
    d->base.free_in_buffer = kOutputChunk;
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    const int used = kOutputChunk - int(d->base.free_in_buffer);
    if (used > 0) d->target->Write(d->chunk.items, used);
}

// The colour that four inks print, in place: cyan, magenta, yellow and black
// bytes become red, green, blue and an opaque alpha.
void InksToColour(cImage& image, bool inverted) {
    uint8_t* p = image.data;
    for (int64_t i = 0, n = int64_t(image.width) * image.height; i < n; ++i, p += 4) {
        const int k = inverted ? p[3] : 255 - p[3];
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(((inverted ? p[c] : 255 - p[c]) * k + 127) / 255);
        p[3] = 255;
    }
    image.ConvertTo(cImage::Rgb8);
}

}  // namespace

bool cCodecJpeg::Decode(NamedBuffer& source, cImage& target) {
    const int remaining = source.Size() - source.position;
    if (remaining > 4) {
        const auto* p = reinterpret_cast<const uint8_t*>(source.Data() + source.position);
        if (p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF) return false;
    }
    target.Free();
    if (remaining <= 0) return false;
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = ErrorExit;
    err.base.output_message = QuietMessage;
    err.base.emit_message = NoteWarning;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        target.Free();
        return false;
    }
    jpeg_create_decompress(&info);
    // The library's memory source supplies an end marker when the data stops
    // early, so a truncated file decodes as far as it goes.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(source.Data() + source.position),
                 static_cast<unsigned long>(remaining));
    // Progressive files keep every coefficient in memory; bound what the
    // library may take for a hostile header.
    info.mem->max_memory_to_use = 512L << 20;
    jpeg_read_header(&info, TRUE);
    if (double(info.image_width) * double(info.image_height) >
        double(remaining) * kMaxTexelsPerByte + kTexelAllowance) {
        LogMessage("JPEG of %d bytes claims %u x %u texels: refused", remaining, unsigned(info.image_width),
                   unsigned(info.image_height));
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    int format = cImage::None;
    switch (info.output_components) {
        case 1: format = cImage::R8; break;
        case 3: format = cImage::Rgb8; break;
        case 4: format = cImage::Rgba8; break;
        default: break;
    }
    if (format == cImage::None ||
        !cImage::IsSizeAcceptable(format, int(info.output_width), int(info.output_height), 1, 1)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    target.Create(format, int(info.output_width), int(info.output_height), 1, 1);
    const size_t stride = size_t(target.width) * info.output_components;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = target.data + size_t(target.height - 1 - int(info.output_scanline)) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Four components are inks (CMYK, or YCCK that the library turned into
    // CMYK): the picture takes the colour they print, opaque. Files with an
    // Adobe marker store the inks inverted (255 is no ink), as the programs
    // that write CMYK JPEG do.
    const bool inks = info.out_color_space == JCS_CMYK && info.output_components == 4;
    const bool inverted = info.saw_Adobe_marker;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (inks) InksToColour(target, inverted);
    source.position += remaining;
    if (err.ended) {
        // The library fills what the data no longer holds with grey: the
        // picture is kept, and the loss is told.
        char what[160];
        if (err.rowsAt > 0 && err.rowsAt < unsigned(target.height))
            std::snprintf(what, sizeof what, "its JPEG data ends after about %u of its %d rows; the rest is grey", err.rowsAt,
                          target.height);
        else
            std::snprintf(what, sizeof what, "its JPEG data ends before the picture does; what is missing is grey");
        cIO::SetLoadShortfall(what);
    }
    return true;
}

namespace {

bool CompressRows(const cImage& source, Destination* dest, J_COLOR_SPACE space, int components) {
    jpeg_compress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = ErrorExit;
    err.base.output_message = QuietMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &dest->base;
    info.in_color_space = space;
    info.input_components = components;
    jpeg_set_defaults(&info);
    info.image_width = JDIMENSION(source.width);
    info.image_height = JDIMENSION(source.height);
    info.input_components = components;
    info.data_precision = 8;
    info.input_gamma = 1.0;
    jpeg_set_quality(&info, 75, FALSE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(source.width) * components;
    for (int y = source.height - 1; y >= 0; --y) {
        JSAMPROW row = source.data + size_t(y) * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool cCodecJpeg::Encode(const cImage& source, NamedBuffer& target) {
    const bool grey = source.format == cImage::R8;
    if (!grey && source.format != cImage::Rgb8) return false;
    if (!source.data || source.width < 1 || source.height < 1) return false;
    Destination dest;
    dest.target = &target;
    dest.chunk.SetCapacity(kOutputChunk);
    dest.base.init_destination = InitDestination;
    dest.base.empty_output_buffer = EmptyOutput;
    dest.base.term_destination = TermDestination;
    dest.base.next_output_byte = reinterpret_cast<JOCTET*>(dest.chunk.items);
    dest.base.free_in_buffer = kOutputChunk;
    return CompressRows(source, &dest, grey ? JCS_GRAYSCALE : JCS_RGB, grey ? 1 : 3);
}

}  // namespace comms
