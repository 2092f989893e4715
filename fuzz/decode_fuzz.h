#pragma once
// Feeds arbitrary bytes to an image decoder: it must answer true or false and
// never crash, hang or read outside the buffer.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "comms/core/image.h"
#include "comms/core/image_codecs.h"
#include "comms/io/image_codecs.h"
#include "fuzz/seed_folder.h"

template <class Codec>
int FuzzDecode(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    comms::NamedBuffer buffer;
    buffer.Set(data, int(size), "fuzz");
    comms::cImage image;
    Codec codec;
    if (codec.Decode(buffer, image) && image.data) {
        volatile uint8_t last = image.data[image.GetLevelsSize(0, image.mipCount) - 1];
        (void)last;
    }
    return 0;
}

// Seeds: small pictures of each given format (a gradient with a little
// noise, one level) written by the codec itself.
template <class Codec>
void WriteEncodedSeeds(std::initializer_list<int> formats, const char* extension) {
    uint32_t noise = 12345;
    int n = 0;
    for (int format : formats)
        for (const int side : {1, 7, 33}) {
            comms::cImage image;
            image.Create(format, side, side + 3, 1, 1);
            const int64_t size = comms::cImage::ComputeSize(format, side, side + 3, 1, 1);
            for (int64_t i = 0; i < size; ++i) {
                noise = noise * 1103515245u + 12345u;
                image.data[i] = uint8_t(i * 3 + ((noise >> 16) & 7));
            }
            comms::NamedBuffer out;
            Codec codec;
            if (!codec.Encode(image, out)) continue;
            const std::string name = "seed" + std::to_string(n++) + extension;
            fuzz_files::KeepSeedBytes(out.bytes.items, size_t(out.Size()), name.c_str());
        }
}
