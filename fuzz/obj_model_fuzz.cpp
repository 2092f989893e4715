// Feeds arbitrary bytes to the engine's OBJ model codec (an OBJ file read
// as an engine model, not as a paint mesh); a model that loads is written
// back with the same codec. Nothing may crash, hang, leak or allocate beyond
// the limits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "comms/core/namedbuffer.h"
#include "comms/io/model_codecs.h"
#include "fuzz/seed_folder.h"

namespace {

const char kQuad[] = R"(# two faces
mtllib none.mtl
o Quad
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0.5 0.5 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
usemtl Skin
f 1/1/1 2/2/1 3/3/1 4/4/1
g Roof
f 1 2 5
f -1 -2 -3
)";

void WriteSeeds() {
    fuzz_files::KeepSeedBytes(kQuad, sizeof kQuad - 1, "quad.obj");
    // The same model as the codec writes it.
    comms::NamedBuffer in, out;
    in.Set(kQuad, int(sizeof kQuad - 1), "quad.obj");
    comms::cModel model;
    if (comms::cCodecObj().Decode(in, model) && comms::cCodecObj().Encode(model, out) && out.Size() > 0)
        fuzz_files::KeepSeedBytes(out.Data(), size_t(out.Size()), "written.obj");
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    comms::NamedBuffer buffer;
    buffer.Set(data, int(size), "input.obj");
    comms::cModel model;
    if (comms::cCodecObj().Decode(buffer, model)) {
        comms::NamedBuffer out;
        comms::cCodecObj().Encode(model, out);
    }
    return 0;
}
