#include "voxel/cells/cache_savers.h"

#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "paint/pens/reference_painters.h"
#include "paint/transform/still_image.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "ui/options/texture_files.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/data/volume_records.h"
#include "voxel/settings/saver_chunks.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_savers.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr uint32_t kOldColorTag = MakeFourCC("OLCO");
constexpr uint32_t kReferenceTag = MakeFourCC("RFSV");
constexpr int kReferenceSlots = 3;

bool LayerExists(int32_t id) {
    scene::PaintScene& s = scene::AppScene;
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == id) return true;
    return false;
}

// One part; false when the chunk is damaged.
bool ReadPart(ChunkReader& r, SurfaceCachePart& part) {
    int32_t n = 0;
    if (!r.Count("an index list", 2, n) || !r.Array("an index list", part.Indices, n)) return false;
    if (!r.Count("a vertex list", 12, n) || !r.Array("a vertex list", part.Positions, n * 3)) return false;
    int32_t records = 0;
    if (!r.Count("a layer list", 8, records)) return false;
    // Records pair up: a first one of a layer id makes the entry (when it
    // has values), the next one of the same id fills its second list.
    int32_t previous = -1;
    SurfaceCacheLayer* made = nullptr;
    for (int32_t k = 0; k < records; ++k) {
        int32_t id = 0, count = 0;
        if (!r.I32("a layer record", id) || !r.Count("a layer record", 4, count)) return false;
        if (!LayerExists(id)) {
            if (!r.Skip("a layer record", int64_t(count) * 4)) return false;
            continue;
        }
        if (id == previous) {
            // A layer whose first list is empty still gets its second list:
            // an entry of its own, never another layer's.
            if (!made && count != 0) {
                part.Layers.push_back(SurfaceCacheLayer{id, {}, {}});
                made = &part.Layers.back();
            }
            if (made) {
                if (!r.Array("a layer record", made->Specular, count)) return false;
            } else if (!r.Skip("a layer record", int64_t(count) * 4)) {
                return false;
            }
            previous = -1;
            made = nullptr;
            continue;
        }
        previous = id;
        made = nullptr;
        if (count == 0) continue;
        part.Layers.push_back(SurfaceCacheLayer{id, {}, {}});
        made = &part.Layers.back();
        if (!r.Array("a layer record", made->Colors, count)) return false;
    }
    return true;
}

void WriteVolume(BinStream& s, VolumeObject* v) {
    const std::vector<SurfaceCachePart> parts = SurfaceCacheParts(v ? v->surfaceCache : nullptr);
    s.WriteDWORD(int(parts.size()));
    for (const SurfaceCachePart& p : parts) {
        s.WriteDWORD(int(p.Indices.size()));
        s.Write(p.Indices.data(), int(p.Indices.size() * 2));
        const int vertices = int(p.Positions.size() / 3);
        s.WriteDWORD(vertices);
        s.Write(p.Positions.data(), vertices * 12);
        s.WriteDWORD(int(p.Layers.size() * 2));
        for (const SurfaceCacheLayer& l : p.Layers)
            for (const std::vector<uint32_t>* values : {&l.Colors, &l.Specular}) {
                s.WriteDWORD(l.LayerId);
                s.WriteDWORD(int(values->size()));
                s.Write(values->data(), int(values->size() * 4));
            }
    }
    const float scale = v ? v->surfaceCacheScale : 1.0f;
    s.Write(&scale, 4);
}

}  // namespace

void WriteOldColorVolumes(BinStream& stream, VolumeObject* const* volumes, int count) {
    // A running surface job reads and extends the same cell tables.
    WaitForSurfaceJob();
    stream.WriteDWORD(count);
    for (int i = 0; i < count; ++i) WriteVolume(stream, volumes[i]);
}

void WriteOldColorPayload(BinStream& stream, const DynArray<VolumeObject*>& volumes) {
    WriteOldColorVolumes(stream, volumes.Values, volumes.Count());
}

std::vector<OldColorRecord> ParseOldColorChunk(BinStream& stream, int64_t chunkBytes) {
    std::vector<OldColorRecord> records;
    ChunkReader r(stream, chunkBytes, "OLCO");
    int32_t volumes = 0;
    if (!r.Count("the volume count", 8, volumes)) return records;
    for (int32_t i = 0; i < volumes; ++i) {
        OldColorRecord record;
        int32_t count = 0;
        if (!r.Count("a part count", 12, count)) break;
        record.Parts.resize(size_t(count));
        bool whole = true;
        for (SurfaceCachePart& part : record.Parts)
            if (!(whole = ReadPart(r, part))) break;
        if (!whole || !r.Bytes("a cache scale", &record.Scale, 4)) break;
        records.push_back(std::move(record));
    }
    return records;
}

void ReadOldColorChunk(BinStream& stream, int64_t chunkBytes) {
    std::vector<OldColorRecord> records = ParseOldColorChunk(stream, chunkBytes);
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t k = int64_t(VolumesBeforeLoad) + int64_t(i);
        // A record past the end of the list was read and is dropped.
        if (k < 0 || k >= VolumeList.Count() || !VolumeList[int(k)]) continue;
        VolumeObject& v = *VolumeList[int(k)];
        DeleteSurfaceCache(v.surfaceCache);
        v.surfaceCache = records[i].Parts.empty() ? nullptr : MakeSurfaceCache(std::move(records[i].Parts));
        v.surfaceCacheScale = records[i].Scale;
    }
}

void ReadReferenceChunk(BinStream& stream, int64_t chunkBytes) {
    ChunkReader r(stream, chunkBytes, "RFSV");
    for (int slot = 0; slot < kReferenceSlots && !r.Broken(); ++slot) {
        uint8_t visible = 0;
        if (!r.U8("a visibility flag", visible)) break;
        paint::SImg()[slot].Visible = visible != 0;
        int32_t length = 0;
        if (!r.Count("a picture name", 1, length)) break;
        std::string name(size_t(length), '\0');
        if (!r.Bytes("a picture name", name.data(), length)) break;
        name.resize(std::strlen(name.c_str()));  // up to the first zero byte
        int32_t width = 0, height = 0;
        if (!r.I32("a painted picture", width)) break;
        if (width != 0) {
            // Weighed against the bytes left without multiplying past 64
            // bits: both sides may be as large as a 32-bit count.
            if (width < 0 || !r.I32("a painted picture", height) || height <= 0 ||
                int64_t(width) * int64_t(height) > int64_t(r.Left()) / 4) {
                r.Skip("a painted picture", r.Left() + 1);  // marks the chunk damaged
                break;
            }
            std::vector<uint32_t> pixels;
            if (!r.Array("a painted picture", pixels, width * height)) break;
            paint::SetReferencePainterPixels(slot, width, height, std::move(pixels));
        }
        if (paint::ReferencePictureTexture(slot) == -1 && !name.empty())
            paint::LoadReferencePicture(slot, name.c_str());
    }
    paint::RefreshReferencePainters();
}

uint32_t OldColorSaver::GetChunkTag(int) { return kOldColorTag; }
void OldColorSaver::SaveChunk(int, BinStream& stream) { WriteOldColorPayload(stream, VolumeList); }
void OldColorSaver::LoadChunk(int, BinStream& stream) { ReadOldColorChunk(stream, ToolChunkBytes(stream)); }

uint32_t RefSaver::GetChunkTag(int) { return kReferenceTag; }

void RefSaver::SaveChunk(int, BinStream& stream) {
    for (int slot = 0; slot < kReferenceSlots; ++slot) {
        stream.WriteBYTE(paint::SImg()[slot].Visible ? 1 : 0);
        const int texture = paint::ReferencePictureTexture(slot);
        const std::string name = texture == -1 ? std::string() : ui::GetTextureName(texture);
        stream.WriteDWORD(int(name.size()) + 1);
        stream.Write(name.c_str(), int(name.size()) + 1);
        int width = 0, height = 0;
        const uint32_t* pixels = nullptr;
        if (paint::ReferencePainterPixels(slot, &width, &height, &pixels) && pixels && width > 0 && height > 0) {
            stream.WriteDWORD(width);
            stream.WriteDWORD(height);
            stream.Write(pixels, int(int64_t(width) * height * 4));
        } else {
            stream.WriteDWORD(0);
        }
    }
}

void RefSaver::LoadChunk(int, BinStream& stream) { ReadReferenceChunk(stream, ToolChunkBytes(stream)); }

}  // namespace voxel
