#pragma once
// The picture codecs as the program registers them at its start (BMP, TGA,
// DDS and the TIFF codec that also reads and writes EXR), for tests of the
// application library that read or write pictures by file name.

#include "comms/core/cio.h"
#include "comms/io/image_codecs.h"
#include "paint/tools/register_tools.h"

namespace testing_support {

inline void RegisterPictureCodecs() {
    static const bool done = [] {
        comms::InstallMediaCodecs();
        const comms::cIO::BuiltinCodecMakers& m = comms::cIO::GetBuiltinCodecMakers();
        auto add = [](const char* key, comms::cIO::ImageCodec* codec) {
            if (!comms::cIO::AddImageCodec(key, codec)) delete codec;
        };
        add("Tga", m.tga());
        add("Bmp", m.bmp());
        paint::RegisterTiffCodec(comms::CreateTiffCodec());
        return true;
    }();
    (void)done;
}

}  // namespace testing_support
