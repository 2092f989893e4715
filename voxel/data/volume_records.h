#pragma once
// The byte forms of whole volumes: the volume record payload ("VOL3": the
// volumes with their cells, meshes, ids and colour layers, then the layer
// tree as XML text), the cache-file payload ("VCSH") and the cache files of
// parked volumes. Scenes, layer files, cache files and voxel undo steps all
// carry them. Little-endian throughout; readers treat every byte as hostile.

#include <cstdint>
#include <string>
#include <vector>

#include "ClassEngine/dynarray.h"

class BinStream;

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// Header bits of the record payload.
constexpr uint32_t kRecordVersionMask = 0x7F;
constexpr uint32_t kRecordHasIds = 0x80;
constexpr uint32_t kRecordHasColours = 0x100;
constexpr uint16_t kCellStartMarker = 0xCE11;
constexpr uint16_t kVolumeEndMarker = 0xCEF1;
// The whole payload of a scene without a current volume.
constexpr uint32_t kNoVolumeMark = 0xFFFFFFFFu;

// Volumes that stood in VolumeList before the payload being read: payload
// volume i is VolumeList[VolumesBeforeLoad + i].
extern int VolumesBeforeLoad;
// Set while a payload is read; the counter counts the reads.
extern bool LoadingVolumes;
extern int VolumeLoadCounter;
// Set when the last payload read was refused whole (its header damaged): no
// volume of it exists, so the chunks that describe its volumes' cells
// ("MVSV", "CVSV") are skipped.
extern bool VolumePayloadRefused;

// Writes the payload of the list (VolumeList when null) on behalf of
// `volume` (whose empty cells are dropped first). withMeshes writes the cell
// meshes of volumes outside surface mode too; withIdsAndColours adds the
// vertex ids and colour layers (header | 0x180). Waits for the background
// job first.
void WriteVolumeRecords(VolumeObject* volume, BinStream& stream, const DynArray<VolumeObject*>* list,
                        bool withMeshes, bool withIdsAndColours);

// Reads a payload. reuse off (scene load): every stored volume becomes a new
// one, the layer tree and companions are restored, the voxel tool is made
// current. reuse on (merge, cache reload): volumes are matched by the cache
// path (first volume), then id, then `target`'s name, then the first equal
// name, else made; the trailer is left unread. A damaged payload is read as
// far as it makes sense and "FileIsBroken" is shown once. end limits the
// read (the stream's size when negative). False when the payload was broken.
bool ReadVolumeRecords(VolumeObject* target, BinStream& stream, bool reuse, const char* cachePath, int end = -1);

// The layer-tree trailer: every branch brought up to date from its volume,
// then the root as int32 length and XML text without terminator.
void WriteLayerTreeText(VoxTreeBranch& root, BinStream& stream);
// Reads a trailer into the root (its children cleared first with
// clearFirst) and links the branches to the volumes; with freshIds (scene
// load) every volume found by id gets a fresh id. False when the text is
// missing or cut.
bool ReadLayerTreeText(VoxTreeBranch& root, BinStream& stream, bool clearFirst, bool freshIds = false,
                       int end = -1);

// A process-unique 32-bit volume id: base + a random value below 32768 +
// the millisecond tick, moved on while another volume holds it.
int32_t FreshVolumeId(int32_t base);

// ---- cache files

// One file of the cache payload, taken once per save.
struct CacheFileEntry {
    std::string path;  // as stored, "Cache/..."
    int32_t size = 0;
};
// The cached volumes of the list (VolumeList when null) whose path is set
// and whose file opens, with their sizes.
std::vector<CacheFileEntry> ListVolumeCacheFiles(const DynArray<VolumeObject*>* list);
// Writes the "VCSH" payload of exactly these entries, in 1 MiB blocks; a
// file that reads short is padded with zeros to its listed size (logged).
void WriteVolumeCacheFiles(BinStream& stream, const std::vector<CacheFileEntry>& entries);
// Reads a "VCSH" payload and writes its files; entries whose path is not a
// relative path inside "Cache/" are read and skipped. False on a cut or
// damaged payload.
bool ReadVolumeCacheFiles(BinStream& stream, int end = -1);
// A path that stays inside "Cache/" (diskfile::IsNameInside of the part after it).
bool IsCachePathSafe(const char* path);
// "Cache/<name>_<n>.volume" with the name made safe ('/', '\', ':', control
// characters and ".." become '_'), n renumbered while the file exists.
std::string NewVolumeCachePath(const char* volumeName);
// Moves the volume (and its hidden-space companion) into a new cache file:
// one payload with meshes, ids and colours. False when the file failed.
bool WriteVolumeCacheFile(VolumeObject& volume);

// ---- the pending-region table's serial form: u32 4 + 16c, u32 c, then c
// records {i32 x, y, z, u32 value}.
void WritePendingRegion(const VolumeObject& volume, BinStream& stream);
// Empties the table and reads one; false (table empty, bytes consumed as
// far as they go) when the form is damaged.
bool ReadPendingRegion(VolumeObject& volume, BinStream& stream, int end = -1);

// Renumbers the vertex ids of the volume densely (equal ids stay equal, bit
// 31 kept) when its highest id is far above its vertex count.
void CompactStoredVertexIds(VolumeObject& volume);

}  // namespace voxel
