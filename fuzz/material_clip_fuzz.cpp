// Feeds arbitrary bytes to the material clip readers: the first byte picks
// the ".mclp" clip file or a layered PSD imported into a clip (its layers
// "Color", "HeightMap", "Specular", "EraseMask"); what was read is then
// reduced into its levels and sampled. Nothing may crash, hang, leak or
// allocate beyond the limits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "paint/libraries/material_clip.h"

namespace {

// A clip of varied texels (full, or lite when asked).
void Fill(paint::MaterialClip& clip, int sx, int sy, bool lite) {
    if (!(lite ? clip.CreateLite(sx, sy) : clip.CreateFull(sx, sy))) std::exit(1);
    for (int i = 0; i < sx * sy; ++i) {
        if (lite) {
            clip.LiteTexels[i] = {float(i % 7) / 7.0f, float(i % 5) / 5.0f - 0.5f, float(i % 3) / 3.0f};
        } else {
            clip.Texels[i] = {0x80000000u | uint32_t(i * 2654435761u >> 8), float(i % 9) / 9.0f - 0.3f,
                              float(i % 4) / 4.0f, float(i % 2)};
        }
    }
}

void WriteSeeds() {
    fuzz_files::Folder();
    struct Shape {
        int sx, sy;
        bool lite;
    };
    int n = 0;
    for (const Shape& s : {Shape{16, 16, false}, Shape{9, 20, false}, Shape{16, 8, true}}) {
        paint::MaterialClip clip;
        Fill(clip, s.sx, s.sy, s.lite);
        const std::string mclp = fuzz_files::PathOf("seed.mclp");
        if (!clip.Save(mclp.c_str())) std::exit(1);
        fuzz_files::KeepSeedPicked(0, mclp, ("clip" + std::to_string(n) + ".mclp").c_str());
        if (!s.lite) {
            const std::string psd = fuzz_files::PathOf("seed.psd");
            if (!clip.ExportPsd(psd.c_str())) std::exit(1);
            fuzz_files::KeepSeedPicked(1, psd, ("clip" + std::to_string(n) + ".psd").c_str());
        }
        ++n;
    }
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    fuzz_files::Folder();
    const bool psd = data[0] & 1;
    const std::string path = fuzz_files::Put(psd ? "input.psd" : "input.mclp", data + 1, size - 1);
    paint::MaterialClip clip;
    if (psd)
        clip.ImportPsd(path.c_str());
    else
        clip.Load(path.c_str());
    if (clip.HasTexels() && clip.SizeX > 0 && clip.SizeY > 0) {
        clip.BuildLevels();
        float colour[4], channels[4];
        for (float level : {0.0f, 1.5f, 4.0f}) clip.Sample(0.3f, 0.7f, colour, channels, level);
    }
    return 0;
}
