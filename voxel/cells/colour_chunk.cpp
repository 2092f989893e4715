// The "CVSV" chunk: colour layers of the cell meshes.
#include "voxel/cells/colour_chunk.h"

#include <set>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_savers.h"

namespace voxel {

namespace {

constexpr uint32_t kTag = MakeFourCC("CVSV");
// The smallest cell record: x, y, z and the entry count.
constexpr int64_t kCellRecordBytes = 14;
// The smallest layer record: its key and its value count.
constexpr int64_t kLayerRecordBytes = 8;
// The paint layer operation whose colours glow.
constexpr int kEmissiveColorOp = 28;

bool HasLayers(const VoxelCell* cell) { return cell && cell->mesh && cell->mesh->layers.Count() > 0; }

void WriteValues(BinStream& s, int32_t key, const PtrDynArray<uint32_t>& values) {
    s.WriteDWORD(key);
    s.WriteDWORD(values.Count());
    if (values.Count() > 0) s.Write(values.Data(), values.Count() * 4);
}

void WriteVolume(BinStream& s, VolumeObject* v) {
    int count = 0;
    VolumeObject::CellTable::Iterator it;
    v->cells.Begin(it);
    for (int n = v->cells.NextIndex(it); n >= 0; n = v->cells.NextIndex(it))
        if (HasLayers(v->cells.NodeAt(n)->value)) ++count;
    s.WriteDWORD(count);
    v->cells.Begin(it);
    for (int n = v->cells.NextIndex(it); n >= 0; n = v->cells.NextIndex(it)) {
        VolumeObject::CellTable::Node* node = v->cells.NodeAt(n);
        if (!HasLayers(node->value)) continue;
        const PtrDynArray<CellMeshLayer>& layers = node->value->mesh->layers;
        s.WriteDWORD(int(node->key.k1));
        s.WriteDWORD(int(node->key.k2));
        s.WriteDWORD(int(node->key.k3));
        s.WriteWORD(uint16_t(layers.Count() * 2));
        for (int i = 0; i < layers.Count(); ++i) {
            WriteValues(s, layers[i].Key, layers[i].Colors);
            WriteValues(s, layers[i].Key, layers[i].Specular);
        }
    }
}

std::set<int32_t> EmissiveLayerIds() {
    std::set<int32_t> ids;
    scene::PaintScene& s = scene::AppScene;
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->ColorOp == kEmissiveColorOp) ids.insert(s.Layers[i]->LayerID);
    return ids;
}

// A new entry of the key, after the entries the mesh already holds.
CellMeshLayer* AppendEntry(CellMesh& mesh, int32_t key) {
    CellMeshLayer entry{};
    entry.Key = key;
    mesh.layers.AddValues(entry, 1);
    return &mesh.layers[mesh.layers.Count() - 1];
}

void Assign(PtrDynArray<uint32_t>& out, const std::vector<uint32_t>& values) {
    out.Free();
    out.AddMany(values.data(), int(values.size()));
}

// One volume's records; the layers go into `v` when it is given.
bool ReadVolume(ChunkReader& r, VolumeObject* v, const std::set<int32_t>& emissive) {
    int32_t cells = 0;
    if (!r.Count("the cell count", kCellRecordBytes, cells)) return false;
    std::vector<uint32_t> values;
    for (int32_t c = 0; c < cells; ++c) {
        int32_t x = 0, y = 0, z = 0;
        uint16_t records = 0;
        if (!r.I32("a cell record", x) || !r.I32("a cell record", y) || !r.I32("a cell record", z) ||
            !r.U16("a cell record", records))
            return false;
        if (int64_t(records) * kLayerRecordBytes > r.Left()) return r.Stop("a layer list");
        CellMesh* mesh = nullptr;
        if (v) {
            VoxelCell* cell = v->GetCell(x, y, z, true);
            cell->EnsureMesh();
            mesh = cell->mesh;
        }
        bool glows = false;
        int32_t previous = 0;
        CellMeshLayer* made = nullptr;
        for (int k = 0; k < records; ++k) {
            int32_t key = 0, count = 0;
            if (!r.I32("a layer record", key) || !r.Count("a layer record", 4, count) ||
                !r.Array("a layer record", values, count))
                return false;
            if (emissive.count(key)) glows = true;
            if (!mesh) continue;
            if (made && key == previous) {
                Assign(made->Specular, values);  // the entry's second list
                made = nullptr;
                continue;
            }
            made = AppendEntry(*mesh, key);
            previous = key;
            Assign(made->Colors, values);
        }
        // The compositing writes into the first entry whatever its key: the
        // entries are put in order first (result entry leading, one entry a
        // key), so a damaged file cannot have a layer's colours overwritten.
        if (mesh && glows) mesh->SyncColorLayers();
    }
    return true;
}

}  // namespace

uint32_t ColorInVCellSaver::GetChunkTag(int) { return kTag; }

void ColorInVCellSaver::WriteVolumes(BinStream& stream, VolumeObject* const* volumes, int count) {
    // A running surface job reads and extends the same cell tables.
    WaitForSurfaceJob();
    stream.WriteDWORD(count);
    for (int i = 0; i < count; ++i) WriteVolume(stream, volumes[i]);
}

void ColorInVCellSaver::SaveChunk(int, BinStream& stream) {
    WriteVolumes(stream, VolumeList.Values, VolumeList.Count());
}

void ColorInVCellSaver::LoadChunk(int, BinStream& stream) {
    const std::set<int32_t> emissive = EmissiveLayerIds();
    if (VolumePayloadRefused) {
        // The volumes these records belong to were not read.
        comms::LogMessage("CVSV chunk skipped: the volume records before it were refused\n");
        scene::NoteSceneLoadLoss("the colour layers of the sculpture's volumes");
        return;
    }
    ChunkReader r(stream, ToolChunkBytes(stream), "CVSV");
    int32_t volumes = 0;
    if (!r.Count("the volume count", 4, volumes)) return;
    for (int32_t i = 0; i < volumes; ++i) {
        const int64_t k = int64_t(VolumesBeforeLoad) + i;
        // A volume past the end of the list: its records are read and
        // dropped, so that the whole payload is consumed.
        VolumeObject* v = k >= 0 && k < VolumeList.Count() ? VolumeList[int(k)] : nullptr;
        if (!ReadVolume(r, v, emissive)) return;
    }
}

void WriteColorInVCellPayload(BinStream& stream, const DynArray<VolumeObject*>& volumes) {
    ColorInVCellSaver::WriteVolumes(stream, volumes.Values, volumes.Count());
}

}  // namespace voxel
