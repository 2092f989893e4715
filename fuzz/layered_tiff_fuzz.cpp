// Feeds arbitrary bytes to the layered TIFF reader (any number of channels
// of 8 or 16 bits); what it reads must have the shape it claims. Nothing may
// crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "io/exchange/layered_tiff.h"

namespace {

void WriteSeeds() {
    fuzz_files::Folder();
    struct Shape {
        int width, height, channels;
    };
    int n = 0;
    for (const Shape& s : {Shape{1, 1, 1}, Shape{8, 5, 3}, Shape{16, 16, 4}, Shape{7, 9, 7}}) {
        io::LayeredTiffImage image;
        if (!image.Create(s.width, s.height, s.channels)) std::exit(1);
        for (size_t i = 0; i < image.Samples.size(); ++i) image.Samples[i] = float((i * 37) % 101) / 100.0f;
        const std::string path = fuzz_files::PathOf("seed.tif");
        if (!image.Write(path.c_str())) std::exit(1);
        fuzz_files::KeepSeed(path, ("layers" + std::to_string(n++) + ".tif").c_str());
    }
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    fuzz_files::Folder();
    const std::string path = fuzz_files::Put("input.tif", data, size);
    io::LayeredTiffImage image;
    if (image.Read(path.c_str())) {
        const size_t want = size_t(image.Width) * size_t(image.Height) * size_t(image.Channels);
        if (image.Width <= 0 || image.Height <= 0 || image.Channels <= 0 || image.Samples.size() != want) std::abort();
        volatile float last = image.Samples.back();
        (void)last;
    }
    return 0;
}
