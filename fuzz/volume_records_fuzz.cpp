// Feeds arbitrary bytes to the byte forms of whole volumes, as scenes, layer
// files, merges and undo steps hand them over: the first byte picks the
// reader (the record payload read fresh or into an existing volume, the
// layer-tree text, the cache-file payload, the pending-region table), the
// rest is its payload, written to a file and read through the buffered file
// reader as a scene load reads its chunks (a reader that steps over a record
// must do so on that stream too). Nothing may crash, hang, leak or allocate
// beyond the limits.

#include <cstddef>
#include <cstdint>

#include "ClassEngine/binstream.h"
#include "fuzz/app_state.h"
#include "fuzz/fuzz_files.h"
#include "voxel/data/volume_records.h"

namespace {

enum Reader : uint8_t { kFresh, kReuse, kTreeText, kCacheFiles, kPending, kReaders };

void Keep(Reader reader, MemoryBinStream& payload, const char* name) {
    MemoryBinStream seed;
    const uint8_t pick = reader;
    seed.Write(&pick, 1);
    seed.Write(payload.Data(), payload.Size());
    fuzz_files::KeepSeedBytes(seed.Data(), size_t(seed.Size()), name);
}

void WriteSeeds() {
    fuzz_app::Begin();
    voxel::VolumeObject* clay = fuzz_app::SculptedVolume("Clay", 0);
    fuzz_app::SculptedVolume("Rock", 2);
    clay->pendingRegion.Add({1, 2, 3, 7u});
    clay->pendingRegion.Add({-4, 0, 9, 1u});
    {
        MemoryBinStream s;
        voxel::WriteVolumeRecords(clay, s, nullptr, true, true);
        Keep(kFresh, s, "records_ids_colours");
        Keep(kReuse, s, "records_reuse");
    }
    {
        MemoryBinStream s;
        voxel::WriteVolumeRecords(clay, s, nullptr, false, false);
        Keep(kFresh, s, "records_plain");
    }
    {
        MemoryBinStream s;
        voxel::WriteLayerTreeText(voxel::VoxLayerTree, s);
        Keep(kTreeText, s, "tree_text");
    }
    {
        fuzz_app::SculptedVolume("Parked", 5);
        if (!voxel::WriteVolumeCacheFile(*voxel::VolumeList[2])) std::exit(1);
        MemoryBinStream s;
        voxel::WriteVolumeCacheFiles(s, voxel::ListVolumeCacheFiles(nullptr));
        Keep(kCacheFiles, s, "cache_files");
    }
    {
        MemoryBinStream s;
        voxel::WritePendingRegion(*clay, s);
        Keep(kPending, s, "pending_region");
    }
    fuzz_app::ResetVolumes();
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    fuzz_app::Begin();
    fuzz_files::EmptySubFolder("Cache");
    FILE_ReadBinStream s(fuzz_files::Put("payload.bin", data + 1, size - 1).c_str());
    switch (data[0] % kReaders) {
        case kFresh: (void)voxel::ReadVolumeRecords(nullptr, s, false, nullptr); break;
        case kReuse: {
            voxel::VolumeObject* target = fuzz_app::SculptedVolume("Clay", 1);
            (void)voxel::ReadVolumeRecords(target, s, true, nullptr);
            break;
        }
        case kTreeText:
            fuzz_app::SculptedVolume("Clay", 1);
            (void)voxel::ReadLayerTreeText(voxel::VoxLayerTree, s, true, (size & 1) != 0);
            break;
        case kCacheFiles: (void)voxel::ReadVolumeCacheFiles(s); break;
        default: {
            voxel::VolumeObject* target = fuzz_app::SculptedVolume("Clay", 1);
            (void)voxel::ReadPendingRegion(*target, s);
            break;
        }
    }
    fuzz_app::End();
    return 0;
}
