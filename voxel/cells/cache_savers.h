#pragma once
// The scene chunks "OLCO" (every volume's surface cache and cache scale) and
// "RFSV" (the three reference pictures: visibility, picture file name and
// the painted pixels), little-endian:
//
// "OLCO": i32 V, then per volume of the list, in order: i32 P (0: no cache),
//   P parts of {i32 a, a x u16 indices; i32 b, b x 12-byte vertex records;
//   i32 E (twice the layer entries); per entry i32 id, i32 n, n x u32
//   colours, then i32 id, i32 m, m x u32 second values}, then f32 scale.
//   Payload volume i goes to VolumeList[VolumesBeforeLoad + i].
// "RFSV": per slot 0..2: u8 visible, i32 name length + 1 and the name with
//   its zero byte (i32 1 and one zero byte for none; readers accept 0 too),
//   i32 width, then when it is not 0 i32 height and width x height x 4
//   bytes of pixels.
//
// The readers take the chunk as untrusted: every count is checked against
// the bytes left in the chunk before it is read or allocated for; a damaged
// chunk stops with a log line, keeping what was read before.

#include <cstdint>
#include <vector>

#include "ClassEngine/dynarray.h"
#include "voxel/settings/saver_chunks.h"
#include "voxel/extensions/surface_cache.h"

class BinStream;

namespace voxel {

class VolumeObject;

class OldColorSaver : public SaverExtension {
public:
    static constexpr const char* kClassName = "OldColorSaver";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new OldColorSaver(); }
    uint32_t GetChunkTag(int) override;  // "OLCO"
    void SaveChunk(int, BinStream& stream) override;
    void LoadChunk(int, BinStream& stream) override;
};

class RefSaver : public SaverExtension {
public:
    static constexpr const char* kClassName = "RefSaver";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new RefSaver(); }
    uint32_t GetChunkTag(int) override;  // "RFSV"
    void SaveChunk(int, BinStream& stream) override;
    void LoadChunk(int, BinStream& stream) override;
};

// The "OLCO" payload of a volume list.
void WriteOldColorVolumes(BinStream& stream, VolumeObject* const* volumes, int count);
// One volume's record of an "OLCO" payload.
struct OldColorRecord {
    std::vector<SurfaceCachePart> Parts;
    float Scale = 1.0f;
};
// The records of a payload of chunkBytes from the stream's position (-1: up
// to the stream's end), each whole; layer entries of layers the paint scene
// does not hold are left out. Reading stops at the first damaged record.
std::vector<OldColorRecord> ParseOldColorChunk(BinStream& stream, int64_t chunkBytes);
// The records handed to the surface caches of the loaded volumes.
void ReadOldColorChunk(BinStream& stream, int64_t chunkBytes);
// The three slots handed to the reference pictures and their painters.
void ReadReferenceChunk(BinStream& stream, int64_t chunkBytes);

}  // namespace voxel
