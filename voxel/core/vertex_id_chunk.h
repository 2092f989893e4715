#pragma once
// The scene chunk "MVSV": the volume-wide vertex ids of every cell mesh,
// which the volume records do not hold. Payload, little-endian 32-bit words:
//   volume count V, then per volume
//     cell count M, then per cell (cell-table order)
//       x, y, z, id count n, n ids (bit 31 marks an open-edge vertex),
//       0 (a count of words that follow), 0 (a count of 12-byte records that follow)
// Payload volume i is VolumeList[VolumesBeforeLoad + i].

#include <cstdint>

#include "voxel/settings/saver_chunks.h"

namespace voxel {

class VolumeObject;

class MeshInVCellSaver : public SaverExtension {
public:
    static constexpr const char* kClassName = "MeshInVCellSaver";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new MeshInVCellSaver(); }

    uint32_t GetChunkTag(int) override;  // "MVSV"
    // Writes the payload for VolumeList.
    void SaveChunk(int, BinStream& stream) override;
    // Reads a payload. Counts are checked against the bytes left; a short
    // chunk stops with a log line, keeping what was read. Records of volumes
    // past the end of VolumeList are read and dropped; ids go into a mesh
    // only when their count equals its vertex count.
    void LoadChunk(int, BinStream& stream) override;

    // The payload for an explicit list of volumes (the volume file's twin).
    static void WriteVolumes(BinStream& stream, VolumeObject* const* volumes, int count);
};

}  // namespace voxel
