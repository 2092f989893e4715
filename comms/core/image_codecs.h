#pragma once
// The engine's own image codecs: PVR textures (decode only), PNG over libpng
// and JPEG over libjpeg. Decoders store the picture's bottom row first and
// encoders write the image's last row first.

#include "comms/core/cio.h"
#include "comms/core/image.h"

namespace comms {

class cCodecPvr : public cIO::ImageCodec {
public:
    bool Decode(NamedBuffer& source, cImage& target) override;
    bool Encode(const cImage& source, NamedBuffer& target) override;  // always false
};

class cCodecPng : public cIO::ImageCodec {
public:
    bool Decode(NamedBuffer& source, cImage& target) override;
    bool Encode(const cImage& source, NamedBuffer& target) override;
};

class cCodecJpeg : public cIO::ImageCodec {
public:
    bool Decode(NamedBuffer& source, cImage& target) override;
    bool Encode(const cImage& source, NamedBuffer& target) override;
};

}  // namespace comms
