// Feeds arbitrary bytes to the freeze store file of a scene: the faces'
// freeze values, the texel store's frozen tiles and the volumes' frozen
// vertices, read into a painted model with a sculpted volume. Nothing may
// crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>

#include "fuzz/app_state.h"
#include "fuzz/fuzz_files.h"
#include "paint/tools/freeze_tool.h"

namespace {

void WriteSeeds() {
    fuzz_files::Folder();
    fuzz_app::RegisterProgram();
    fuzz_app::ResetVolumes();
    {
        scene::PaintScene s;
        fuzz_app::BuildPaintedModel(s);
        fuzz_app::SculptedVolume("Clay", 0);
        const std::string path = fuzz_files::PathOf("seed.friz");
        paint::SaveFreezeFile(s, path.c_str());
        fuzz_files::KeepSeed(path, "model_and_volume.friz");
    }
    fuzz_app::ResetVolumes();
    {
        scene::PaintScene s;
        fuzz_app::BuildPaintedModel(s);
        const std::string path = fuzz_files::PathOf("seed.friz");
        paint::SaveFreezeFile(s, path.c_str());
        fuzz_files::KeepSeed(path, "model.friz");
    }
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    fuzz_files::Folder();
    fuzz_app::RegisterProgram();
    fuzz_app::ResetVolumes();
    const std::string path = fuzz_files::Put("input.friz", data, size);
    {
        scene::PaintScene s;
        fuzz_app::BuildPaintedModel(s);
        fuzz_app::SculptedVolume("Clay", 0);
        (void)paint::LoadFreezeFile(s, path.c_str());
    }
    fuzz_app::ResetVolumes();
    return 0;
}
