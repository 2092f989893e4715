// Feeds arbitrary bytes to the engine's FBX model, animation and camera
// codecs (the first byte picks one). Each reads its file in a child process
// and hands back the engine's own record; what comes back must decode, and
// nothing may crash, hang or leak in this process.

#include <cstddef>
#include <cstdint>

#include "comms/core/camera.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/model_codecs.h"
#include "fuzz/foreign_mesh.h"

namespace {

void WriteSeeds() {
    fuzz_foreign::Begin();
    for (int pick = 0; pick < 3; ++pick)
        fuzz_foreign::KeepMeshSeed("fbx", ("model" + std::to_string(pick) + ".fbx").c_str(), pick);
}

}  // namespace

QUIL_FUZZ_SEEDS_THEN(WriteSeeds, fuzz_foreign::StartReaders)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    fuzz_foreign::Begin();
    comms::NamedBuffer buffer;
    buffer.Set(data + 1, int(size - 1), "input.fbx");
    switch (data[0] % 3) {
        case 0: {
            comms::cModel model;
            comms::cCodecFbxModel().Decode(buffer, model);
            break;
        }
        case 1: {
            comms::cAnimData anim;
            comms::cCodecFbxAnim().Decode(buffer, anim);
            break;
        }
        default: {
            comms::cCamera camera;
            comms::cCodecFbxCamera().Decode(buffer, camera);
            break;
        }
    }
    return 0;
}
