#pragma once
// What the voxel tool's saver extensions share: the bounded reader of a
// chunk payload, the payload size of the chunk being read, and the base of
// the four savers ("MVSV", "CVSV", "OLCO", "RFSV") that carry per-volume data
// beside the volume records and never show as tools.

#include <cstdint>
#include <vector>

#include "ClassEngine/binstream.h"
#include "voxel/settings/extension.h"

namespace voxel {

// Reads within a chunk: every count is checked against the bytes left before
// anything is read or allocated for it. The first failure logs one line and
// stops the reader; the caller then leaves the rest of the chunk unread.
class ChunkReader {
public:
    // bytes: the payload from the stream's position; -1 up to its end.
    ChunkReader(BinStream& s, int64_t bytes, const char* tag);
    int64_t Left() const { return end_ - int64_t(s_.ReadPos()); }
    bool Broken() const { return broken_; }
    BinStream& Stream() { return s_; }

    bool I32(const char* what, int32_t& out);
    bool U16(const char* what, uint16_t& out);
    bool U8(const char* what, uint8_t& out);
    // A count of items of itemBytes each that still fit in the chunk.
    bool Count(const char* what, int64_t itemBytes, int32_t& out);
    bool Bytes(const char* what, void* out, int64_t n);
    template <class T>
    bool Array(const char* what, std::vector<T>& out, int32_t count) {
        if (count < 0) return Stop(what);
        out.resize(size_t(count));
        return Bytes(what, out.data(), int64_t(count) * int64_t(sizeof(T)));
    }
    bool Skip(const char* what, int64_t n);
    // Logs and stops; always false.
    bool Stop(const char* what);

private:
    BinStream& s_;
    const char* tag_;
    int64_t end_ = 0;
    bool broken_ = false;
};

// The payload bytes of the chunk the voxel tool is reading, from the
// stream's position; -1 outside a scene chunk (the stream's end bounds it).
int64_t ToolChunkBytes(BinStream& stream);

// The saver extensions: one chunk each, absent from the mode lists.
class SaverExtension : public VoxelExtension {
public:
    int GetChunkCount() override { return 1; }
    bool InVoxelList() override { return false; }
    bool InSurfaceList() override { return false; }
};

// Enters the four savers in the extension list, in file order: vertex ids,
// colour layers, surface caches, reference pictures. Once only.
void RegisterVolumeSaverExtensions();

}  // namespace voxel
