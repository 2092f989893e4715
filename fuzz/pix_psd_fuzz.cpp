// Feeds arbitrary bytes to the captured region's PSD exchange: the file an
// image editor hands back ("Specular", "HeightMap" and "Color" layers) is
// merged into a small captured region, at a place and size picked by the
// first bytes. Nothing may crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>

#include "fuzz/app_state.h"
#include "fuzz/fuzz_files.h"
#include "paint/strokes/pix_storage.h"

namespace {

// An 8 x 6 region at (3, 4): heights, colours and specular that vary.
void Fill(paint::PixStorage& store) {
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 8; ++j)
            if (paint::CapturedTexel* t = store.GetTexel(uint32_t(3 + j), uint32_t(4 + i))) {
                t->Height = -1.0f + float(j) / 4.0f;
                t->Colour[0] = 10.0f + float(i);
                t->Colour[1] = 200.0f - float(j);
                t->Colour[2] = 30.0f;
                t->Specular = 90.0f;
                t->Opacity = 0.75f;
            }
}

void WriteSeeds() {
    fuzz_app::Begin();
    paint::PixStorage store;
    Fill(store);
    const std::string path = fuzz_files::PathOf("seed.psd");
    if (!store.ExportPsd(path.c_str(), 3, 4, 8, 6)) std::exit(1);
    fuzz_files::KeepSeedPicked(0, path, "region_8x6.psd");
    if (!store.ExportPsd(path.c_str(), 4, 5, 3, 2)) std::exit(1);
    fuzz_files::KeepSeedPicked(1, path, "region_3x2.psd");
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    static const bool begun = [] {
        fuzz_app::Begin();
        scene::AppScene.DisplayScale = 1;
        return true;
    }();
    (void)begun;
    paint::PixStorage store;
    Fill(store);
    // The region the file is merged into: the captured one, or one that only
    // partly overlaps it.
    const float x = float(data[0] & 7), y = float((data[0] >> 3) & 7);
    const std::string path = fuzz_files::Put("input.psd", data + 1, size - 1);
    float placed[4];
    store.ImportPsd(path.c_str(), x, y, 8, 6, placed);
    return 0;
}
