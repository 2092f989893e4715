// Feeds arbitrary bytes to the PSD imports of the paint layers: the first
// byte picks the colour layers (blend modes from the file or kept) or the
// specular layers, the rest is the document, read into a painted model.
// Nothing may crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>

#include "fuzz/app_state.h"
#include "fuzz/fuzz_files.h"
#include "io/exchange/layer_files.h"
#include "scene/file/undo_store.h"

namespace {

enum Import : uint8_t { kColour, kColourKeepModes, kSpecular, kImports };

void WriteSeeds() {
    fuzz_app::Begin();
    scene::PaintScene s;
    fuzz_app::BuildPaintedModel(s);
    const std::string path = fuzz_files::PathOf("seed.psd");
    if (!paint::ExportColorLayersPsd(s, path.c_str())) std::exit(1);
    fuzz_files::KeepSeedPicked(kColour, path, "colour_layers.psd");
    fuzz_files::KeepSeedPicked(kColourKeepModes, path, "colour_layers_kept_modes.psd");
    if (!paint::ExportSpecularLayersPsd(s, path.c_str())) std::exit(1);
    fuzz_files::KeepSeedPicked(kSpecular, path, "specular_layers.psd");
    if (paint::ExportLayerWithWireframePsd(s, s.Layers.Values[1]->LayerID, path.c_str()))
        fuzz_files::KeepSeedPicked(kColour, path, "layer_with_wireframe.psd");
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

// One model for the whole run (building one per input costs far more than
// the import): before each input its layers are put back by importing the
// colour and specular documents it exported at the start.
struct Model {
    scene::PaintScene scene;
    std::string colour, specular;
    Model() {
        fuzz_app::Begin();
        fuzz_app::BuildPaintedModel(scene);
        colour = fuzz_files::PathOf("pristine_colour.psd");
        specular = fuzz_files::PathOf("pristine_specular.psd");
        if (!paint::ExportColorLayersPsd(scene, colour.c_str()) ||
            !paint::ExportSpecularLayersPsd(scene, specular.c_str()))
            std::abort();
    }
    void Restore() {
        if (!paint::ImportColorLayersPsd(scene, colour.c_str(), false) ||
            !paint::ImportSpecularLayersPsd(scene, specular.c_str()))
            std::abort();
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    static Model* model = new Model;
    model->Restore();
    const std::string path = fuzz_files::Put("input.psd", data + 1, size - 1);
    scene::PaintScene& s = model->scene;
    switch (data[0] % kImports) {
        case kColour: (void)paint::ImportColorLayersPsd(s, path.c_str(), false); break;
        case kColourKeepModes: (void)paint::ImportColorLayersPsd(s, path.c_str(), true); break;
        default: (void)paint::ImportSpecularLayersPsd(s, path.c_str()); break;
    }
    scene::ClearUndoStore();
    return 0;
}
