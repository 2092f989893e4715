// Feeds arbitrary bytes to the Collada mesh codec as a ".dae" file, read as
// the program reads it: the morph rewrite here, the reading library and the
// conversion in a child process, whose crash or exhausted limit is a file
// that cannot be read. The mesh handed back must be sound.

#include <cstddef>
#include <cstdint>

#include "fuzz/foreign_mesh.h"

namespace {

void WriteSeeds() {
    fuzz_foreign::Begin();
    fuzz_foreign::KeepMeshSeed("dae", "two_objects.dae");
    {  // with a morph target, which the writer puts in a controller
        comms::PolyMesh mesh;
        fuzz_foreign::MakeMesh(mesh);
        auto* t = new comms::MorphTarget();
        t->name.Set("Smile");
        for (int i = 0; i < mesh.positions.count; ++i) t->offsets.Add(comms::cVec3(0, 0.25f * float(i), 0));
        mesh.morphTargets.Add(t);
        const std::string path = fuzz_files::PathOf("morph.dae");
        if (!comms::cMeshIO::SaveMesh(&mesh, path.c_str())) std::exit(1);
        fuzz_files::KeepSeed(path, "morph.dae");
    }
}

}  // namespace

QUIL_FUZZ_SEEDS_THEN(WriteSeeds, fuzz_foreign::StartReaders)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fuzz_foreign::Begin();
    fuzz_foreign::LoadChecked(fuzz_files::Put("input.dae", data, size));
    return 0;
}
