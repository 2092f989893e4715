// Feeds arbitrary bytes to the freeze store file of a scene: the faces'
// freeze values, the texel store's frozen tiles and the volumes' frozen
// vertices, read into a painted model with a sculpted volume. Nothing may
// crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>

#include "fuzz/app_state.h"
#include "fuzz/fuzz_files.h"
#include "paint/tools/freeze_tool.h"
#include "scene/file/undo_store.h"

namespace {

void WriteSeeds() {
    fuzz_app::Begin();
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

// One model for the whole run (building one per input would cost more than
// the read): before each input its freeze state is put back from the file
// it saved at the start.
struct Model {
    scene::PaintScene scene;
    std::string pristine;
    Model() {
        fuzz_app::Begin();
        fuzz_app::BuildPaintedModel(scene);
        fuzz_app::SculptedVolume("Clay", 0);
        pristine = fuzz_files::PathOf("pristine.friz");
        paint::SaveFreezeFile(scene, pristine.c_str());
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    static Model* model = new Model;
    if (!paint::LoadFreezeFile(model->scene, model->pristine.c_str())) std::abort();
    const std::string path = fuzz_files::Put("input.friz", data, size);
    (void)paint::LoadFreezeFile(model->scene, path.c_str());
    scene::ClearUndoStore();
    return 0;
}
