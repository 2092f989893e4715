/*
 * Reads chunk payloads without passing their end and registers the volume savers. ToolChunkBytes
 * gives the size for the reader's constructor, which turns it into a fixed end position; each read
 * then compares its need with the bytes left. A read that does not fit goes through Stop, and from
 * then on the reads fail without moving the stream.
 */
#include "voxel/settings/saver_chunks.h"

#include "comms/core/log.h"
#include "scene/file/scene_files.h"
#include "voxel/cells/cache_savers.h"
#include "voxel/cells/colour_chunk.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/surface/marker_tools.h"
#include "voxel/core/vertex_id_chunk.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

ChunkReader::ChunkReader(BinStream& s, int64_t bytes, const char* tag) : s_(s), tag_(tag) {
    const int64_t toEnd = int64_t(s.Size()) - int64_t(s.ReadPos());
    // A negative size, or one past the stream's end, falls back to that end: at position 100 of
    // 500, bytes 50 ends at 150 and bytes 1000 at 500.
    end_ = int64_t(s.ReadPos()) + (bytes >= 0 && bytes < toEnd ? bytes : toEnd);
}

bool ChunkReader::Stop(const char* what) {
    if (!broken_) {
        comms::LogMessage("%s chunk: %s runs past the end of the chunk; the rest is not read\n", tag_, what);
        scene::NoteSceneLoadLoss(scene::DescribeSceneChunk(tag_) + " from " + what + " on (damaged)");
    }
    broken_ = true;
    return false;
}

bool ChunkReader::I32(const char* what, int32_t& out) {
    if (broken_ || Left() < 4) return Stop(what);
    out = int32_t(s_.ReadDWORD());
    return true;
}

bool ChunkReader::U16(const char* what, uint16_t& out) {
    if (broken_ || Left() < 2) return Stop(what);
    out = uint16_t(s_.ReadWORD());
    return true;
}

bool ChunkReader::U8(const char* what, uint8_t& out) {
    if (broken_ || Left() < 1) return Stop(what);
    out = uint8_t(s_.ReadBYTE());
    return true;
}

bool ChunkReader::Count(const char* what, int64_t itemBytes, int32_t& out) {
    if (!I32(what, out)) return false;
    // The product is taken in 64 bits, so a huge count does not wrap: 1000000 items of 12 bytes
    // with 5000 left stop the reader here.
    if (out < 0 || int64_t(out) * itemBytes > Left()) return Stop(what);
    return true;
}

bool ChunkReader::Bytes(const char* what, void* out, int64_t n) {
    if (broken_ || n < 0 || n > Left()) return Stop(what);
    return n == 0 || s_.Read(out, int(n)) == int(n) || Stop(what);
}

bool ChunkReader::Skip(const char* what, int64_t n) {
    if (broken_ || n < 0 || n > Left()) return Stop(what);
    if (auto* file = dynamic_cast<FileReaderStream*>(&s_)) return file->Skip(int(n)) == int(n) || Stop(what);
    s_.SetReadPos(int(int64_t(s_.ReadPos()) + n));
    return true;
}

int64_t ToolChunkBytes(BinStream& stream) {
    const int end = GetVoxelTool().chunkEnd;
    return end >= 0 ? int64_t(end) - int64_t(stream.ReadPos()) : -1;
}

void RegisterVolumeSaverExtensions() {
    // The mesh saver stands for the whole set: once it is found, nothing below is registered
    // again.
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        if (dynamic_cast<MeshInVCellSaver*>(VoxelExtensionAt(i))) return;
    RegisterVoxelExtension(new MeshInVCellSaver());
    RegisterVoxelExtension(new ColorInVCellSaver());
    RegisterVoxelExtension(new OldColorSaver());
    // The marker tools and the hole tool come between the savers in the
    // built-in order.
    RegisterMarkerTools();
    RegisterPinHoles();
    RegisterVoxelExtension(new RefSaver());
}

}  // namespace voxel
