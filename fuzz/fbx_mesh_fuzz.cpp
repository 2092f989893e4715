// Feeds arbitrary bytes to the FBX mesh codec as a ".fbx" file, read as the
// program reads it: the reading library runs in a child process, whose
// crash or exhausted limit is a file that cannot be read. The mesh handed
// back must be sound; nothing may crash, hang or leak in this process.

#include <cstddef>
#include <cstdint>

#include "fuzz/foreign_mesh.h"

namespace {

void WriteSeeds() {
    fuzz_foreign::Begin();
    fuzz_foreign::KeepMeshSeed("fbx", "two_objects.fbx");
}

}  // namespace

QUIL_FUZZ_SEEDS_THEN(WriteSeeds, fuzz_foreign::StartReaders)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fuzz_foreign::Begin();
    fuzz_foreign::LoadChecked(fuzz_files::Put("input.fbx", data, size));
    return 0;
}
