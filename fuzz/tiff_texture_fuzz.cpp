// Feeds arbitrary bytes to the TIFF texture codec as a model's texture
// reaches it (a ".tif" file named in a material, decoded through the image
// registry's codec). A picture that claims more than its bytes hold is
// refused before row 0; nothing may crash, hang, leak or allocate beyond the
// limits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/image_codecs.h"
#include "comms/io/sample_image.h"
#include "fuzz/fuzz_files.h"

namespace {

void WriteSeeds() {
    fuzz_files::Folder();
    struct Shape {
        int width, height, channels, bits;
    };
    int n = 0;
    for (const Shape& s : {Shape{1, 1, 1, 8}, Shape{5, 3, 3, 8}, Shape{4, 4, 4, 16}, Shape{3, 7, 1, 32},
                           Shape{9, 2, 5, 8}, Shape{16, 16, 4, 32}}) {
        comms::SampleImage image;
        if (!image.Create(s.width, s.height, s.channels, s.bits)) std::exit(1);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                for (int c = 0; c < s.channels; ++c) image.SetSample(x, y, float((x * 3 + y * 5 + c) % 11) / 10.0f, c);
        const std::string path = fuzz_files::PathOf("seed.tif");
        if (!image.Save(path.c_str())) std::exit(1);
        fuzz_files::KeepSeed(path, ("texture" + std::to_string(n++) + ".tif").c_str());
    }
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    fuzz_files::Folder();
    static std::unique_ptr<comms::cIO::ImageCodec> codec(comms::CreateTiffCodec());
    comms::NamedBuffer buffer;
    buffer.name = fuzz_files::Put("texture.tif", data, size).c_str();
    comms::cImage image;
    if (codec->Decode(buffer, image) && image.data) {
        volatile uint8_t last = image.data[image.GetLevelsSize(0, image.mipCount) - 1];
        (void)last;
    }
    return 0;
}
