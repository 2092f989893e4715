// Feeds arbitrary bytes to a parked volume's cache file ("Cache/*.volume"),
// read back into its volume as when the volume is brought out of the cache,
// then writes the volume again. Nothing may crash, hang, leak or allocate
// beyond the limits.

#include <cstddef>
#include <cstdint>

#include "ClassEngine/binstream.h"
#include "ClassEngine/diskfile.h"
#include "fuzz/app_state.h"
#include "fuzz/fuzz_files.h"
#include "voxel/data/volume_records.h"

namespace {

void WriteSeeds() {
    fuzz_app::Begin();
    voxel::VolumeObject* parked = fuzz_app::SculptedVolume("Parked", 0);
    voxel::VolumeObject* plain = fuzz_app::SculptedVolume("Plain", 2);
    plain->surfaceMode = 0;
    parked->hiddenCompanion = fuzz_app::SculptedVolume("Hidden", 4);
    for (voxel::VolumeObject* v : {parked, plain}) {
        if (!voxel::WriteVolumeCacheFile(*v)) std::exit(1);
        const std::string path = v->cachePath.c_str();
        // The cache file is written where the file layer puts relative
        // names: the write folder.
        fuzz_files::KeepSeed(diskfile::DiskPath(path.c_str(), true), path.substr(6).c_str());
    }
    parked->hiddenCompanion = nullptr;
    fuzz_app::ResetVolumes();
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    fuzz_app::Begin();
    fuzz_files::Put("Cache/Parked_1.volume", data, size);
    voxel::VolumeObject* volume = fuzz_app::SculptedVolume("Parked", 1);
    volume->cachePath.Set("Cache/Parked_1.volume");
    volume->inCache = 1;
    // The reader the cache's restore runs on the parked file.
    FILE_ReadBinStream file(volume->cachePath.c_str());
    if (file.IsOpen() && voxel::ReadVolumeRecords(volume, file, true, volume->cachePath.c_str())) {
        MemoryBinStream again;
        voxel::WriteVolumeRecords(volume, again, nullptr, true, true);
    }
    fuzz_app::End();
    return 0;
}
