#pragma once
// The media library's image codecs: Windows bitmaps, Truevision TGA and
// DirectDraw surfaces. Images keep their bottom row first and their channels
// in red, green, blue, alpha order; the codecs swap to the file's blue-first
// order where the file needs it.

#include "comms/core/cio.h"
#include "comms/core/image.h"

namespace comms {

// BMP with the 40-byte info header: 1, 4, 8, 24 and 32 bits per pixel read;
// grey (8-bit with a grey palette), RGB (24-bit) and RGBA (32-bit) written.
class cCodecBmp : public cIO::ImageCodec {
public:
    bool Decode(NamedBuffer& source, cImage& target) override;
    bool Encode(const cImage& source, NamedBuffer& target) override;
};

// TGA: true-colour (16, 24, 32 bits), grey and colour-mapped 8-bit files,
// plain or run-length encoded; written without run-length encoding (grey as
// a colour-mapped file with a grey ramp).
class cCodecTga : public cIO::ImageCodec {
public:
    bool Decode(NamedBuffer& source, cImage& target) override;
    bool Encode(const cImage& source, NamedBuffer& target) override;
};

// DDS: mip chains, cube maps, volumes, DXT1/3/5 blocks, 8- and 16-bit
// integer, half and float texels.
class cCodecDds : public cIO::ImageCodec {
public:
    bool Decode(NamedBuffer& source, cImage& target) override;
    bool Encode(const cImage& source, NamedBuffer& target) override;
};

// A new TIFF codec (8-, 16- and 32-bit channels through the float-sample
// image, reading and writing the file the buffer names); the caller
// registers it.
cIO::ImageCodec* CreateTiffCodec();

// Puts the makers of these codecs into the file system's built-in codec
// slots ("Dds", "Bmp", "Tga") and those of the model, animation and camera
// codecs; call before the file system starts.
void InstallMediaCodecs();

}  // namespace comms
