#include <cstring>
#include <string>
#include <vector>

#include "fuzz/decode_fuzz.h"

namespace {
// No PVR writer exists: the seeds are the decoder's own layout (magic,
// width, height, level count, alpha flag, then the PVRTC blocks of every
// level), filled with varied blocks.
void WriteSeeds() {
    struct Shape {
        int width, height, levels;
        bool alpha;
    };
    int n = 0;
    for (const Shape& s : {Shape{8, 8, 1, false}, Shape{16, 16, 5, true}, Shape{32, 8, 1, true}, Shape{64, 64, 7, false}}) {
        const int format = s.alpha ? comms::cImage::Pvrtc4Rgba : comms::cImage::Pvrtc4Rgb;
        if (!comms::cImage::IsSizeAcceptable(format, s.width, s.height, 1, s.levels)) continue;
        const int64_t size = comms::cImage::ComputeSize(format, s.width, s.height, 1, s.levels);
        std::vector<uint8_t> file(17 + size_t(size));
        const int32_t head[4] = {0x20525650, s.width, s.height, s.levels};
        std::memcpy(file.data(), head, 16);
        file[16] = s.alpha ? 1 : 0;
        for (int64_t i = 0; i < size; ++i) file[17 + size_t(i)] = uint8_t((i * 37) ^ (i >> 3));
        const std::string name = "seed" + std::to_string(n++) + ".pvr";
        fuzz_files::KeepSeedBytes(file.data(), file.size(), name.c_str());
    }
}
}  // namespace
QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzDecode<comms::cCodecPvr>(data, size);
}
