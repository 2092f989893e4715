#include "fuzz/decode_fuzz.h"

namespace {
void WriteSeeds() {
    using comms::cImage;
    WriteEncodedSeeds<comms::cCodecBmp>({cImage::R8, cImage::Rgb8, cImage::Rgba8}, ".bmp");
}
}  // namespace
QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzDecode<comms::cCodecBmp>(data, size);
}
