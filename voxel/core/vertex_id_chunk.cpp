// The "MVSV" chunk: volume-wide vertex ids of the cell meshes.
#include "voxel/core/vertex_id_chunk.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "scene/file/scene_files.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/volume_savers.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

constexpr uint32_t kTag = MakeFourCC("MVSV");
// The smallest cell record: x, y, z, the id count and the two trailing counts.
constexpr int64_t kCellRecordBytes = 24;

bool HasIds(const VoxelCell* cell) { return cell && cell->mesh && cell->mesh->vertexIds.Count() > 0; }

void WriteVolume(BinStream& s, VolumeObject* v) {
    int count = 0;
    VolumeObject::CellTable::Iterator it;
    v->cells.Begin(it);
    for (int n = v->cells.NextIndex(it); n >= 0; n = v->cells.NextIndex(it))
        if (HasIds(v->cells.NodeAt(n)->value)) ++count;
    s.WriteDWORD(count);
    v->cells.Begin(it);
    for (int n = v->cells.NextIndex(it); n >= 0; n = v->cells.NextIndex(it)) {
        VolumeObject::CellTable::Node* node = v->cells.NodeAt(n);
        if (!HasIds(node->value)) continue;
        const PtrDynArray<uint32_t>& ids = node->value->mesh->vertexIds;
        s.WriteDWORD(int(node->key.k1));
        s.WriteDWORD(int(node->key.k2));
        s.WriteDWORD(int(node->key.k3));
        s.WriteDWORD(ids.Count());
        for (int i = 0; i < ids.Count(); ++i) s.WriteDWORD(int(ids[i]));
        s.WriteDWORD(0);
        s.WriteDWORD(0);
    }
}

// Reads one volume's records; the ids go into `v` when it is given.
bool ReadVolume(ChunkReader& r, VolumeObject* v) {
    int32_t cells = 0;
    if (!r.Count("the cell count", kCellRecordBytes, cells)) return false;
    int32_t maxId = -1;
    for (int32_t c = 0; c < cells; ++c) {
        int32_t x = 0, y = 0, z = 0, n = 0;
        if (!r.I32("a cell record", x) || !r.I32("a cell record", y) || !r.I32("a cell record", z)) return false;
        if (!r.Count("an id list", 4, n)) return false;
        std::vector<uint32_t> ids;
        if (!r.Array("an id list", ids, n)) return false;
        // The cell is made when missing (no backup copy), and given an empty
        // mesh when it has none: the ids wait there for the mesh's rebuild.
        VoxelCell* cell = v ? v->GetCell(x, y, z, true, false) : nullptr;
        if (cell) {
            cell->EnsureMesh();
            for (uint32_t id : ids) maxId = std::max(maxId, int32_t(id & kVertexIdMask));
        }
        CellMesh* mesh = cell ? cell->mesh : nullptr;
        // A mesh that already has vertices takes only a list that names each
        // of them: the surface code pairs id i with vertex i, and a shorter
        // list would be read past its end.
        if (mesh && (mesh->vertices.Count() == 0 || n == mesh->vertices.Count())) {
            mesh->vertexIds.Free();
            mesh->vertexIds.AddMany(ids.data(), n);
        }
        int32_t skipped = 0;
        if (!r.Count("a word list", 4, skipped) || !r.Skip("a word list", int64_t(skipped) * 4)) return false;
        if (!r.Count("a point list", 12, skipped) || !r.Skip("a point list", int64_t(skipped) * 12)) return false;
    }
    // The next free id is the largest read plus one; the pool issues
    // lastIssued + 1.
    if (v && maxId > 0) v->vertexIdPool.lastIssued = maxId;
    return true;
}

}  // namespace

uint32_t MeshInVCellSaver::GetChunkTag(int) { return kTag; }

void MeshInVCellSaver::WriteVolumes(BinStream& stream, VolumeObject* const* volumes, int count) {
    // A running surface job reads and extends the same cell tables.
    WaitForSurfaceJob();
    stream.WriteDWORD(count);
    for (int i = 0; i < count; ++i) WriteVolume(stream, volumes[i]);
}

void MeshInVCellSaver::SaveChunk(int, BinStream& stream) {
    WriteVolumes(stream, VolumeList.Values, VolumeList.Count());
}

void MeshInVCellSaver::LoadChunk(int, BinStream& stream) {
    if (VolumePayloadRefused) {
        // The volumes these records belong to were not read.
        comms::LogMessage("MVSV chunk skipped: the volume records before it were refused\n");
        scene::NoteSceneLoadLoss("the vertex ids of the sculpture's volumes");
        return;
    }
    ChunkReader r(stream, ToolChunkBytes(stream), "MVSV");
    int32_t volumes = 0;
    if (!r.Count("the volume count", 4, volumes)) return;
    for (int32_t i = 0; i < volumes; ++i) {
        const int64_t k = int64_t(VolumesBeforeLoad) + i;
        // A volume past the end of the list: its records are read and
        // dropped, so that the whole payload is consumed.
        VolumeObject* v = k >= 0 && k < VolumeList.Count() ? VolumeList[int(k)] : nullptr;
        if (!ReadVolume(r, v)) return;
    }
}

void WriteMeshInVCellPayload(BinStream& stream, const DynArray<VolumeObject*>& volumes) {
    MeshInVCellSaver::WriteVolumes(stream, volumes.Values, volumes.Count());
}

}  // namespace voxel
