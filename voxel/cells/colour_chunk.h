#pragma once
// The scene chunk "CVSV": the colour layers of every cell mesh, which the
// volume records do not hold. Payload, little-endian:
//   i32 volume count V, then per volume
//     i32 cell count M, then per cell (cell-table order) whose mesh has layers
//       i32 x, y, z; u16 E (twice the layer entries); per entry
//         i32 key, i32 n, n x u32 colours; i32 key, i32 m, m x u32 specular.
// The emissive values are not stored. Payload volume i is
// VolumeList[VolumesBeforeLoad + i].

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "voxel/settings/saver_chunks.h"

namespace voxel {

class VolumeObject;

class ColorInVCellSaver : public SaverExtension {
public:
    static constexpr const char* kClassName = "ColorInVCellSaver";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new ColorInVCellSaver(); }

    uint32_t GetChunkTag(int) override;  // "CVSV"
    // Writes the payload for VolumeList.
    void SaveChunk(int, BinStream& stream) override;
    // Reads a payload within the chunk. Counts are checked against the bytes
    // left; a damaged record stops the reader with a log line, keeping what
    // was read. Records of volumes past the end of VolumeList are read and
    // dropped. A cell holding a layer of an emissive paint layer is
    // recomposited.
    void LoadChunk(int, BinStream& stream) override;

    // The payload for an explicit list of volumes (the volume file's twin).
    static void WriteVolumes(BinStream& stream, VolumeObject* const* volumes, int count);
};

}  // namespace voxel
