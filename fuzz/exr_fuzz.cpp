// Feeds arbitrary bytes to the EXR readers: the first byte picks the
// multi-channel picture (every channel, then the three colour channels, then
// the float sample image) or the depth-layer import into a painted model.
// A picture that claims more than its bytes hold is refused before anything
// is sized by the claim; nothing may crash, hang, leak or allocate beyond the
// limits.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "comms/io/exr_image.h"
#include "comms/io/sample_image.h"
#include "fuzz/app_state.h"
#include "fuzz/fuzz_files.h"
#include "io/exchange/layer_files.h"

namespace {

void WriteSeeds() {
    fuzz_app::Begin();
    struct Shape {
        int width, height;
        const char* const* names;
        int channels;
    };
    static const char* const kRgb[] = {"R", "G", "B"};
    static const char* const kMany[] = {"A", "B", "G", "R", "Z", "depth.Paint"};
    static const char* const kXyz[] = {"X", "Y", "Z"};
    int n = 0;
    for (const Shape& s : {Shape{1, 1, kRgb, 3}, Shape{17, 5, kMany, 6}, Shape{40, 33, kXyz, 3}}) {
        comms::ExrImage image;
        image.Create(s.width, s.height);
        for (int c = 0; c < s.channels; ++c) {
            comms::ExrChannel* ch = image.AddChannel(s.names[c]);
            if (!ch) std::exit(1);
            for (int i = 0; i < s.width * s.height; ++i) ch->samples[i] = float((i * 7 + c * 13) % 29) * 0.125f;
        }
        const std::string path = fuzz_files::PathOf("seed.exr");
        image.Save(path.c_str());
        fuzz_files::KeepSeedPicked(0, path, ("picture" + std::to_string(n++) + ".exr").c_str());
    }
    {  // the depth layers of a painted model, as the layer export writes them
        scene::PaintScene s;
        fuzz_app::BuildPaintedModel(s);
        const std::string path = fuzz_files::PathOf("depth.exr");
        if (!paint::ExportDepthLayersExr(s, path.c_str())) std::exit(1);
        fuzz_files::KeepSeedPicked(1, path, "depth_layers.exr");
    }
    fuzz_app::End();
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    fuzz_app::Begin();
    const std::string path = fuzz_files::Put("input.exr", data + 1, size - 1);
    if (data[0] % 2 == 0) {
        for (int reader = 0; reader < 2; ++reader) {
            comms::ExrImage exr;
            try {
                const bool read = reader == 0 ? exr.Load(path.c_str()) : exr.LoadRGB(path.c_str());
                if (read) {
                    if (exr.Width() <= 0 || exr.Height() <= 0) std::abort();
                    for (int c = 0; c < exr.ChannelCount(); ++c) {
                        volatile float last = exr.Channel(c)->samples[int64_t(exr.Width()) * exr.Height() - 1];
                        (void)last;
                    }
                }
            } catch (const std::exception&) {
            }
        }
        comms::SampleImage image;
        (void)image.Load(path.c_str());
    } else {
        // One scene for every input, emptied and painted anew: its large
        // tables are made once rather than at each input.
        static scene::PaintScene& s = *new scene::PaintScene();
        s.Clear(true);
        fuzz_app::BuildPaintedModel(s);
        (void)paint::ImportDepthLayersExr(s, path.c_str());
    }
    fuzz_app::End();
    return 0;
}
