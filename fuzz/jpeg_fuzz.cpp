#include "fuzz/decode_fuzz.h"

namespace {
void WriteSeeds() { WriteEncodedSeeds<comms::cCodecJpeg>({comms::cImage::R8, comms::cImage::Rgb8}, ".jpg"); }
}  // namespace
QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzDecode<comms::cCodecJpeg>(data, size);
}
