#include "fuzz/decode_fuzz.h"

namespace {
void WriteSeeds() {
    using comms::cImage;
    WriteEncodedSeeds<comms::cCodecPng>({cImage::R8, cImage::Rg8, cImage::Rgb8, cImage::Rgba8, cImage::R16, cImage::Rgba16},
                                        ".png");
}
}  // namespace
QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzDecode<comms::cCodecPng>(data, size);
}
