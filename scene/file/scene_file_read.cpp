// The reader of the native scene file. Files are hostile: every chunk is read
// through a view bounded by its size, every count is bounded by the bytes
// left and every index is checked against its list; a chunk that runs past
// the end of the file ends the chunk list.
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "comms/io/paint_caches.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/meshmaterial.h"
#include "comms/render/batches.h"
#include "comms/widgets/free_viewer.h"
#include "io/exchange/model_import.h"
#include "paint/layers/layers.h"
#include "paint/tools/length_units.h"
#include "paint/tools/progress_box.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_chunks.h"
#include "retopo/uv/uv_rect.h"
#include "scene/model/elements.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/texel_build_frames.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"
#include "scene/faces/face_patch.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/scene_chunks.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "scene/model/uv_sets.h"
#include "ui/commands/commands.h"
#include "ui/kit/localized_text.h"
#include "ui/options/recent_files.h"
#include "ui/options/small_routines.h"
#include "ui/options/texture_files.h"
#include "voxel/core/surface_dab.h"

namespace scene {

const int OldBlendCodeMap[8] = {0, 3, 23, 24, 25, 6, 2, 26};

namespace {

int g_sceneLoads = 0;
uint32_t g_lastLoadTicks = 0;
SceneLoadOutcome g_outcome;
bool g_loadRunning = false;

// One chunk's payload: reads stop at its end (missing bytes read as 0 through
// the typed helpers), Size and ReadPos are the chunk's own.
class ChunkView final : public BinStream {
public:
    ChunkView(FileReaderStream& file, int size) : file(file), size(size) {}
    void Write(const void*, int) override {}
    int Read(void* data, int n) override {
        if (n <= 0 || pos >= size) return 0;
        const int want = std::min(n, size - pos);
        const int got = file.Read(data, want);
        pos += got > 0 ? got : 0;
        return got;
    }
    void SaveAs(const char*) override {}
    void Open(const char*) override {}
    int Size() override { return size; }
    void SetReadPos(int) override {}
    void SetWritePos(int) override {}
    int ReadPos() override { return pos; }
    int WritePos() override { return 0; }
    uint8_t* Data() override { return nullptr; }
    void Close() override {}
    int Left() const { return size - pos; }
    bool Exact(void* out, int n) { return n >= 0 && Read(out, n) == n; }
    void SkipRest() {
        if (pos < size) pos += file.Skip(size - pos);
    }

private:
    FileReaderStream& file;
    int size;
    int pos = 0;
};

struct LoadFlags {
    bool swapYZ = true;
    bool scaleAlphaBySpecular = true;
    bool mapOldBlendCodes = true;
    bool shiftScaleRead = false;
    int rtWidth = 2048, rtHeight = 2048;
    int highestTextureSet = 0;
    // The corner frames were made from the geometry as it stands (the
    // geometry chunk did it for the texel store chunk that follows it): the
    // next chunk read finds this set, and clears it.
    bool cornerFramesMade = false;
};

float ReadFloat(BinStream& s) {
    float v = 0;
    if (s.Read(&v, 4) != 4) v = 0;
    return v;
}
comms::cVec3 ReadVec3(BinStream& s) {
    const float x = ReadFloat(s), y = ReadFloat(s), z = ReadFloat(s);
    return comms::cVec3(x, y, z);
}

void Swap(bool on, comms::cVec3& v) {
    if (on) SwapYZ3(&v[0]);
}

// The extension after the last dot of the file name part, in lower case.
std::string Extension(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// u32 n then n bytes of text; the text up to its first zero byte. A length
// past the chunk's end is a loss of the chunk.
std::string ReadCountedText(ChunkView& v, const char* tag) {
    const uint32_t n = v.ReadDWORD();
    if (n > uint32_t(v.Left())) {
        comms::LogMessage("Scene chunk text of %u bytes longer than its chunk; not read\n", n);
        NoteSceneLoadLoss(DescribeSceneChunk(tag) + " (its text claims " + std::to_string(n) + " bytes, " +
                          std::to_string(v.Left()) + " are left in the chunk)");
        return "";
    }
    std::string text(n, '\0');
    v.Exact(text.data(), int(n));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Text that does not parse as a whole is damage to its chunk: what the
// parsed part holds is kept, and the loss names the chunk. The engine's box
// about a corrupted XML file stays shut: the scene's own list says it.
void LoadArrayXml(BaseClass& array, const std::string& xml, const char* tag) {
    XmlNode tree;
    const uint8_t armed = CorruptedBoxArmed;
    CorruptedBoxArmed = 0;
    const int parsed = tree.Parse(xml.c_str());
    CorruptedBoxArmed = armed;
    if (parsed < 0 && tag) {
        comms::LogMessage("Scene chunk %s: its XML text is damaged\n", tag);
        NoteSceneLoadLoss(DescribeSceneChunk(tag) + " (its text is damaged; what could be read is kept)");
    }
    array.ResetMembers(&array);
    ErrorCollector silent;
    array.LoadFromXml(&tree, &array, &silent, nullptr);
}

std::string BaseName(const char* path) {
    std::string s = path ? path : "";
    const size_t slash = s.find_last_of("\\/");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    return s;
}

void MapBlendCodes(PaintScene& scene, LoadFlags& flags) {
    if (!flags.mapOldBlendCodes) return;
    for (int i = 0; i < scene.Layers.Count(); ++i)
        if (OneLayerInfo* layer = scene.Layers[i]; layer && layer->ColorOp >= 0 && layer->ColorOp < 8)
            layer->ColorOp = OldBlendCodeMap[layer->ColorOp];
    flags.mapOldBlendCodes = false;
}

// Layers with an id outside 0..kMaxLayerId get the largest id + 1, and the
// face blocks and tile entries that named them follow; when an id occurs
// twice, the first layer of it is deleted and the scan starts over.
void GiveFreshLayerIds(PaintScene& scene) {
    auto inRange = [](int id) { return id >= 0 && id <= kMaxLayerId; };
    bool changed = false;
    for (bool again = true; again;) {
        again = false;
        int largest = 0;
        for (int i = 0; i < scene.Layers.Count(); ++i)
            if (scene.Layers[i] && inRange(scene.Layers[i]->LayerID))
                largest = std::max(largest, scene.Layers[i]->LayerID);
        for (int i = 0; i < scene.Layers.Count() && !again; ++i) {
            OneLayerInfo* layer = scene.Layers[i];
            if (!layer) continue;
            if (!inRange(layer->LayerID)) {
                if (largest >= kMaxLayerId) {
                    comms::LogMessage("Layer %d: no free id for id %d; layer deleted\n", i, layer->LayerID);
                    scene.Layers.RemoveMember(i);
                    again = changed = true;
                    continue;
                }
                const int old = layer->LayerID;
                layer->LayerID = ++largest;
                for (FacePatch& f : scene.Faces)
                    for (FaceLayerBlock& b : f.LayerBlocks)
                        if (b.LayerID == old) b.LayerID = layer->LayerID, b.Layer = layer;
                for (int t = 0; t < scene.RenderTargets.Count(); ++t)
                    if (MicroVertexGrid* grid = scene.GetRenderTargetGrid(t))
                        grid->ForEachTile([&](int, int, MicroVertexTile* tile) {
                            for (TileLayerEntry* e : tile->Entries)
                                if (e->LayerID == old) e->LayerID = layer->LayerID, e->Layer = layer;
                        });
                changed = true;
                continue;
            }
            for (int j = i + 1; j < scene.Layers.Count(); ++j)
                if (scene.Layers[j] && scene.Layers[j]->LayerID == layer->LayerID) {
                    comms::LogMessage("Layer id %d occurs twice; the first layer of it is deleted\n", layer->LayerID);
                    paint::DeleteLayer(scene, layer->LayerID, false);
                    again = changed = true;
                    break;
                }
        }
    }
    if (changed) scene.RebuildLayerIndex();
}

// The faces' blocks and the tiles' entries point at their layer records: a
// layer list read after them (or read again, in a damaged file) replaces the
// records, so the pointers are taken anew from the ids.
void RelinkLayerRecords(PaintScene& scene) {
    for (FacePatch& f : scene.Faces)
        for (FaceLayerBlock& b : f.LayerBlocks) b.Layer = scene.GetLayerById(b.LayerID);
    for (int t = 0; t < scene.RenderTargets.Count(); ++t)
        if (MicroVertexGrid* grid = scene.GetRenderTargetGrid(t))
            grid->ForEachTile([&](int, int, MicroVertexTile* tile) {
                for (TileLayerEntry* e : tile->Entries) e->Layer = scene.GetLayerById(e->LayerID);
            });
}

void ReadLayers(ChunkView& v, PaintScene& scene) {
    const int current = int(v.ReadDWORD());
    const uint32_t n = v.ReadDWORD();
    std::string xml;
    if (n == 0 || n > uint32_t(v.Left())) {
        comms::LogMessage("Layer list of %u bytes does not fit its chunk; not read\n", n);
        NoteSceneLoadLoss(DescribeSceneChunk("LR01") + " (its text claims " + std::to_string(n) + " bytes, " +
                          std::to_string(v.Left()) + " are left in the chunk)");
    } else {
        xml.assign(n, '\0');
        v.Exact(xml.data(), int(n));
        const size_t end = xml.find('\0');
        if (end == std::string::npos) {
            comms::LogMessage("Layer list without its end; not read\n");
            NoteSceneLoadLoss(DescribeSceneChunk("LR01") + " (its text has no end)");
            xml.clear();
        } else {
            xml.resize(end);
        }
    }
    if (!xml.empty()) {
        LoadArrayXml(scene.Layers, xml, "LR01");
        // Links between layers are stored by name: the second load resolves
        // them against the refilled list (its damage was told by the first).
        paint::RefillLayerLinkList(scene);
        LoadArrayXml(scene.Layers, xml, nullptr);
        scene.CurrentLayerId = current;
    }
    scene.RebuildLayerIndex();
    RelinkLayerRecords(scene);
    GiveFreshLayerIds(scene);
    // A refused list keeps layer 0.
    if (scene.Layers.Count() == 0) scene.GetLayerById(0);
    if (&scene == &AppScene) {
        paint::SetCurrentLayer(scene, scene.CurrentLayerId);
        ui::SelectLayer(scene.CurrentLayerId);
    }
}

void ReadCamera(ChunkView& v) {
    uint8_t raw[kCameraChunkBytes] = {};
    v.Exact(raw, kCameraChunkBytes);
    comms::cViewer* camera = comms::RenderSystem::GetActiveCamera();
    if (!camera) return;
    auto f = [&](int at) {
        float x;
        std::memcpy(&x, raw + at, 4);
        return x;
    };
    comms::cViewParams& p = camera->params;
    p.eye.Set(f(0), f(4), f(8));
    std::memcpy(&p.orientation, raw + 12, 16);
    p.fov = f(28);
    p.nearZ = f(32);
    p.farZ = f(36);
    p.orthographic = raw[43] != 0;  // the flag written four times, the last read wins
    p.orthoScale = f(44);
    p.orthoDepth = f(48);
    camera->UpdateCamera();
    if (auto* orbit = dynamic_cast<comms::cFreeViewer*>(camera)) {
        orbit->orthographic = p.orthographic;
        orbit->orthoScale = p.orthoScale;
        orbit->centre.Set(f(56), f(60), f(64));
        orbit->distance = f(52);
        // The eye read is the one seen when the scene was saved: the next
        // move of the pivot must start from it.
        orbit->AdoptEye();
    }
}

void ReadMaterialRecords(ChunkView& v, PaintScene& scene) {
    const uint32_t m = v.ReadDWORD();
    for (uint32_t i = 0; i < m && v.Left() >= 4; ++i) {
        const uint32_t k = v.ReadDWORD();
        if (k > uint32_t(v.Left())) {
            comms::LogMessage("Material record of %u bytes longer than its chunk; the rest is dropped\n", k);
            NoteSceneLoadLoss(DescribeSceneChunk("MTEX") + " (record " + std::to_string(i + 1) + " of " +
                              std::to_string(m) + " claims " + std::to_string(k) + " bytes, " +
                              std::to_string(v.Left()) + " are left)");
            return;
        }
        comms::NamedBuffer record;
        char* block = new char[k > 0 ? k : 1];
        v.Exact(block, int(k));
        record.Adopt(block, int(k), "MTEX");
        if (int(i) >= scene.Materials.Count() || !scene.Materials[int(i)]) continue;  // read and dropped
        OneMaterial& material = *scene.Materials[int(i)];
        delete material.SourceMaterial;
        material.SourceMaterial = new comms::cMeshMaterial();
        material.SourceMaterial->ReadBinary(record);
    }
}

// A serialised multimap of face (or polygon) → corner: entries whose corner
// is not listed, or whose key is not below keyLimit (when given), are dropped.
void ReadCornerTable(ChunkView& v, UniHash<int, int>& table, int cornerCount, int keyLimit,
                     const std::vector<uint8_t>& badCorner) {
    table.Reset();
    const uint32_t bytes = v.ReadDWORD();
    if (bytes > uint32_t(v.Left())) {
        comms::LogMessage("Corner table of %u bytes longer than its chunk; not read\n", bytes);
        v.SkipRest();
        return;
    }
    const uint32_t count = bytes >= 4 ? v.ReadDWORD() : 0;
    const uint32_t fit = bytes >= 4 ? (bytes - 4) / 8 : 0;
    int dropped = 0;
    // Buckets for the entries (the table's starting count suits a model of
    // about a million faces; a larger one would walk long chains).
    const uint32_t entries = std::min(count, fit);
    if (int64_t(entries) > 2 * int64_t(table.BucketCount())) table.Rehash(int(entries / 2 + 7));
    // The entries are read a block at a time (they are most of a large
    // model's file); bytes the chunk does not give read as 0, as through the
    // typed helpers.
    constexpr uint32_t kBlockEntries = 8192;
    std::vector<uint8_t> block(size_t(std::min(entries, kBlockEntries)) * 8);
    const auto word = [&](uint32_t at) {
        const uint8_t* b = block.data() + at;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    };
    for (uint32_t first = 0; first < entries; first += kBlockEntries) {
        const uint32_t n = std::min(kBlockEntries, entries - first);
        const int want = int(n * 8);
        int got = 0;
        while (got < want) {
            const int r = v.Read(block.data() + got, want - got);
            if (r <= 0) break;
            got += r;
        }
        std::fill(block.begin() + got, block.begin() + want, uint8_t(0));
        for (uint32_t i = 0; i < n; ++i) {
            const int key = int(word(8 * i)), corner = int(word(8 * i + 4));
            if (key < 0 || (keyLimit >= 0 && key >= keyLimit) || corner < 0 || corner >= cornerCount ||
                badCorner[size_t(corner)]) {
                ++dropped;
                continue;
            }
            table.Add(key, corner);
        }
    }
    // Whatever the count did not cover stays unread inside the blob.
    const uint32_t used = bytes >= 4 ? 4 + std::min(count, fit) * 8 : 0;
    for (uint32_t left = bytes - used; left > 0;) {
        uint8_t scratch[256];
        const int n = v.Read(scratch, int(std::min<uint32_t>(left, sizeof scratch)));
        if (n <= 0) break;
        left -= uint32_t(n);
    }
    if (dropped) comms::LogMessage("Corner table: %d entries naming no face or corner dropped\n", dropped);
}

// A material and a sub-object named after the file, where the scene has none.
void AddDefaultMaterialAndSubObject(PaintScene& scene, const char* path) {
    const std::string name = BaseName(path);
    if (scene.Materials.Count() == 0) {
        auto* material = new OneMaterial();
        material->Name.Set(name.c_str());
        scene.Materials.Add(material);
    }
    if (scene.SubObjects.Count() == 0) {
        auto* subObject = new OneSubObject();
        subObject->Name.Set(name.c_str());
        scene.SubObjects.Add(subObject);
    }
}

// The corners, normals and vertices of a geometry chunk; returns which
// corners name no vertex or normal.
std::vector<uint8_t> ReadCornersNormalsVertices(ChunkView& v, PaintScene& scene, uint32_t c, uint32_t vc, uint32_t nc,
                                                int cornerBytes, const LoadFlags& flags) {
    scene.Corners.Free();
    scene.Corners.Reserve(int(c));
    for (uint32_t i = 0; i < c; ++i) {
        FaceCorner corner{};
        v.Exact(&corner, cornerBytes);
        scene.Corners.Add(corner);
    }
    scene.Normals.ReadRaw(v, int(nc));
    scene.Vertices.ReadRaw(v, int(vc));
    // Corners that name no vertex or normal are kept (their indices are
    // corner numbers of the tables) but taken out of every face.
    std::vector<uint8_t> bad(c, 0);
    int badCount = 0;
    for (uint32_t i = 0; i < c; ++i) {
        FaceCorner& corner = scene.Corners[int(i)];
        if (corner.VertexIndex >= vc || corner.NormalIndex >= nc) {
            bad[i] = 1, ++badCount;
            corner.VertexIndex = corner.NormalIndex = 0;
        }
    }
    if (badCount) comms::LogMessage("Geometry chunk: %d corners name no vertex or normal\n", badCount);
    for (SceneVertex& vertex : scene.Vertices) {
        Swap(flags.swapYZ, vertex.Position);
        vertex.Mark = 0;  // a work byte: no vertex follows its patch on load
    }
    for (comms::cVec3& normal : scene.Normals) Swap(flags.swapYZ, normal);
    for (const SceneVertex& vertex : scene.Vertices) scene.Bounds.Extend(vertex.Position + scene.ModelShift);
    return bad;
}

// What a geometry chunk says of every face before its paint.
struct GeometryFaceFormat {
    uint32_t version;
    int grid;
    int subCount, materialCount;
};

// A face's record: texture set, grid size, sub-object, material, value;
// returns the grid size in w and h.
void ReadFaceRecord(ChunkView& v, PaintScene& scene, FacePatch& f, const GeometryFaceFormat& format,
                    LoadFlags& flags, int& w, int& h) {
    const uint32_t version = format.version;
    v.ReadBYTE();
    for (int k = 0; k < 4; ++k) v.ReadDWORD();  // the face-to-corner table is authoritative
    f.Value = 0;
    f.RenderTarget = 0;
    f.TextureSet = 0;
    if (version >= chunk::kSur7) {
        f.RenderTarget = int16_t(v.ReadWORD());
        f.TextureSet = int16_t(v.ReadWORD());
        if (f.RenderTarget != -1 && f.RenderTarget < scene.UVSets.Count()) f.TextureSet = f.RenderTarget;
        flags.highestTextureSet = std::max<int>(flags.highestTextureSet, f.RenderTarget);
    }
    w = format.grid, h = format.grid;
    if (version >= chunk::kSur6) w = v.ReadWORD(), h = v.ReadWORD();
    if (w < 0 || h < 0 || w > 32767 || h > 32767) w = h = 0;
    f.Visible = 1;
    if (version >= chunk::kSur3) {
        const uint32_t w1 = v.ReadDWORD(), w2 = v.ReadDWORD();
        uint32_t sub = w1 & 0x0FFFFFFFu, mat = w2;
        if (sub >= uint32_t(format.subCount)) sub = 0;
        if (mat >= uint32_t(format.materialCount)) mat = 0;
        f.SubObject = uint16_t(sub);
        f.Material = uint16_t(mat);
        const OneSubObject* so = scene.SubObjects[int(sub)];
        f.Visible = (so ? so->Visible : true) && !(w1 & 0x80000000u);
        if (version >= chunk::kSur5) {
            const float value = ReadFloat(v);
            f.Value = value > 0 && value <= 1e30f ? value : 0.0f;
        }
    }
    const OneSubObject* so = scene.SubObjects[f.SubObject];
    const OneMaterial* mo = scene.Materials[f.Material];
    f.Paintable = !(so && so->Locked) && !(mo && mo->Locked);
}

// A face's layer blocks of texels micro-vertices each, as many as the
// chunk's bytes can hold.
void ReadFaceLayerBlocks(ChunkView& v, PaintScene& scene, FacePatch& f, int64_t texels, const LoadFlags& flags) {
    uint32_t blocks = v.ReadDWORD();
    const int64_t blockBytes = 4 + texels * 20;
    if (int64_t(blocks) * blockBytes > v.Left()) blocks = uint32_t(v.Left() / blockBytes);
    for (uint32_t b = 0; b < blocks; ++b) {
        const int id = std::clamp<int>(int(v.ReadDWORD()), 0, kMaxLayerId);
        FaceLayerBlock block{};
        block.LayerID = id;
        block.Layer = scene.GetLayerById(id);
        block.Data = static_cast<LayerMicroVertex*>(::operator new(size_t(texels) * sizeof(LayerMicroVertex)));
        for (int64_t k = 0; k < texels; ++k) {
            LayerMicroVertex& t = block.Data[k];
            t.Color = v.ReadDWORD();
            t.Displacement = ReadVec3(v);
            Swap(flags.swapYZ, t.Displacement);
            t.Opacity = ReadFloat(v);
            t.Emboss = 0;
            if (flags.scaleAlphaBySpecular) {
                const float a = float(t.Color >> 24) * t.Opacity;
                const int alpha = a >= 0 && a <= 255 ? int(a) : 255;
                t.Color = (t.Color & 0x00FFFFFFu) | uint32_t(alpha) << 24;
            }
        }
        f.LayerBlocks.Add(block);
    }
}

// A face's paint: its w by h micro-vertices and their layer blocks. Paint
// the chunk cannot hold ends the chunk.
void ReadFacePaint(ChunkView& v, PaintScene& scene, int fi, int w, int h, const LoadFlags& flags) {
    FacePatch& f = scene.Faces[fi];
    const int64_t texels = int64_t(w) * h;
    if (texels > 0 && texels * 16 <= v.Left()) {
        f.Width = int16_t(w);
        f.Height = int16_t(h);
        f.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(size_t(texels) * sizeof(PatchMicroVertex)));
        std::memset(static_cast<void*>(f.MicroVertices), 0, size_t(texels) * sizeof(PatchMicroVertex));
        // The records are taken a block at a time rather than a float at a
        // time; a float the file cuts short reads as 0, as one read alone.
        constexpr int64_t kBlockTexels = 1024;
        float block[kBlockTexels * 4];
        for (int64_t k0 = 0; k0 < texels; k0 += kBlockTexels) {
            const int64_t count = std::min(kBlockTexels, texels - k0);
            const int want = int(count * 16);
            const int got = std::max(v.Read(block, want), 0);
            std::memset(reinterpret_cast<char*>(block) + got / 4 * 4, 0, size_t(want - got / 4 * 4));
            for (int64_t k = 0; k < count; ++k) {
                PatchMicroVertex& m = f.MicroVertices[k0 + k];
                const float* r = block + k * 4;
                m.Freeze = r[0];
                m.BaseNormal = comms::cVec3(r[1], r[2], r[3]);
                Swap(flags.swapYZ, m.BaseNormal);
            }
        }
        ReadFaceLayerBlocks(v, scene, f, texels, flags);
        scene.UpdateFreezeState(fi);
    } else if (texels > 0) {
        comms::LogMessage("Geometry chunk: face %d announces %lld micro-vertices past its end\n", fi,
                          (long long)texels);
        NoteSceneLoadLoss("the paint of face " + std::to_string(fi + 1) + " and of the faces after it");
        v.SkipRest();
    }
}

// The faces of a geometry chunk, at most faceCount of them; they replace
// the faces and edges read before.
void ReadGeometryFaces(ChunkView& v, PaintScene& scene, uint32_t version, int grid, uint32_t faceCount,
                       LoadFlags& flags) {
    const uint32_t faces = std::min(v.ReadDWORD(), faceCount);
    // A second geometry chunk replaces the first one's faces and edges.
    for (FacePatch& f : scene.Faces) f.FreeBuffers();
    scene.Faces.Free();
    scene.EdgeFaces.Reset();
    scene.Faces.Reserve(int(faces));
    const int step = int(faces) / 30 + 1;
    const char* caption = ui::GetLocalizedText("LOADING_PROGRESS");
    const GeometryFaceFormat format{version, grid, scene.SubObjects.Count(), scene.Materials.Count()};
    for (uint32_t i = 0; i < faces; ++i) {
        if (int(i) % step == 0) paint::ShowProgress(int(i), int(faces), caption);
        if (v.Left() <= 0) {
            comms::LogMessage("Geometry chunk ends after %u of %u faces\n", i, faces);
            NoteSceneLoadLoss("faces " + std::to_string(i + 1) + " to " + std::to_string(faces) + " of the model");
            break;
        }
        scene.Faces.Add(FacePatch());
        const int fi = scene.Faces.NValues - 1;
        int w = 0, h = 0;
        ReadFaceRecord(v, scene, scene.Faces[fi], format, flags, w, h);
        ReadFacePaint(v, scene, fi, w, h, flags);
    }
}

// The edges of the faces read, the cell size and, unless the file gave
// one, the display scale.
void BuildEdgesAndScale(PaintScene& scene, const LoadFlags& flags) {
    // The edges of the faces read and the faces across them: the pen's
    // flood fill and the patch addressing walk from face to face.
    scene.BuildEdgeTable();
    scene.CellSize = scene.ComputeCellSize(scene.Bounds);
    if (!flags.shiftScaleRead) {
        const comms::cVec3 d = scene.Bounds.max - scene.Bounds.min;
        const float diagonal = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        scene.DisplayScale = scene.Bounds.min.x > scene.Bounds.max.x || !(diagonal > 0) ? 1.0f : 1024.0f / diagonal;
    }
}

// The texture sets a file declares: its render targets ("RNTS"), its UV
// sets ("UVST") and, for a file without them, its materials (such a file
// has one set per material). At least the first set.
int DeclaredTextureSets(const PaintScene& scene) {
    return std::max({scene.RenderTargets.Count(), scene.UVSets.Count(), scene.Materials.Count(), 1});
}

// A face that names a texture set beyond the ones the file declares is put
// on the first set and the load says so: a made-up index (up to 32767)
// would otherwise make a render target, and its three textures at the
// default size, for every set below it.
void KeepFacesOnDeclaredTextureSets(PaintScene& scene, LoadFlags& flags) {
    const int declared = DeclaredTextureSets(scene);
    if (flags.highestTextureSet < declared) return;
    int moved = 0, firstFace = -1, highest = 0;
    for (int i = 0; i < scene.Faces.NValues; ++i) {
        FacePatch& f = scene.Faces[i];
        if (f.RenderTarget < declared) continue;
        highest = std::max<int>(highest, f.RenderTarget);
        if (firstFace < 0) firstFace = i;
        if (f.TextureSet == f.RenderTarget) f.TextureSet = 0;
        f.RenderTarget = 0;
        ++moved;
    }
    flags.highestTextureSet = std::min(flags.highestTextureSet, declared - 1);
    if (moved == 0) return;
    comms::LogMessage("Geometry chunk: %d faces name texture sets up to %d of %d; put on the first set\n", moved,
                      highest, declared);
    const std::string sets = std::to_string(declared) + (declared == 1 ? " texture set" : " texture sets");
    if (moved == 1)
        NoteSceneLoadLoss("the texture set of face " + std::to_string(firstFace + 1) + " (it names set " +
                          std::to_string(highest + 1) + ", the file has " + sets + "; it is shown on the first)");
    else
        NoteSceneLoadLoss("the texture sets of " + std::to_string(moved) + " faces from face " +
                          std::to_string(firstFace + 1) + " on (they name sets up to " + std::to_string(highest + 1) +
                          ", the file has " + sets + "; they are shown on the first)");
}

// A render target for every texture set the faces name, and a UV set per
// material where the file has none.
void AddMissingRenderTargetsAndUVSets(PaintScene& scene, LoadFlags& flags) {
    KeepFacesOnDeclaredTextureSets(scene, flags);
    while (flags.highestTextureSet >= scene.RenderTargets.Count() && scene.RenderTargets.Count() <= 32767) {
        auto* rt = new MRenderTarget();
        rt->rtSizeX = flags.rtWidth;
        rt->rtSizeY = flags.rtHeight;
        scene.RenderTargets.Add(rt);
    }
    if (scene.UVSets.Count() == 0)
        for (int m = 0; m < scene.Materials.Count(); ++m) {
            auto* set = new RTUVSet();
            set->Name.Set(scene.Materials[m] ? scene.Materials[m]->Name.c_str() : "");
            set->TexSizeX = flags.rtWidth;
            set->TexSizeY = flags.rtHeight;
            auto* entry = new OneMtlInUVSet();
            entry->MtlIndex = m;
            set->MtlsList.Add(entry);
            scene.UVSets.Add(set);
        }
}

// True when the chunk after the one just read to its end is a texel store
// ("MAQ2"); the file is left where it was.
bool TexelStoreChunkFollows(ChunkView& v, FILE_ReadBinStream& file) {
    if (v.Left() != 0) return false;
    const int at = file.ReadPos();
    if (file.Size() - at < 8) return false;
    const uint32_t tag = file.ReadDWORD();
    file.SetReadPos(at);
    return tag == chunk::kMaq2;
}

// True when a face carries a micro-vertex patch or layer blocks: the
// per-face passes of the geometry's rebuild then read the corner frames and
// move vertices and normals.
bool AnyFaceWithPatch(const PaintScene& scene) {
    return tbb::parallel_reduce(
        tbb::blocked_range<int>(0, scene.Faces.NValues, 16384), false,
        [&](const tbb::blocked_range<int>& r, bool found) {
            for (int f = r.begin(); f < r.end() && !found; ++f)
                found = scene.Faces[f].MicroVertices != nullptr || scene.Faces[f].LayerBlocks.NValues > 0;
            return found;
        },
        [](bool a, bool b) { return a || b; });
}

// The current family of geometry chunks ("SUR2" to "SUR9", "SAR5" to "SAR7").
void ReadGeometry(ChunkView& v, PaintScene& scene, uint32_t tag, LoadFlags& flags, const char* path,
                  FILE_ReadBinStream& file) {
    const uint32_t version = (tag & 0xFF00FFFFu) | (uint32_t('U') << 16);  // "SAR" reads as "SUR"
    scene.TextureWidth = flags.rtWidth;
    scene.TextureHeight = flags.rtHeight;
    AddDefaultMaterialAndSubObject(scene, path);

    const int grid = int(v.ReadDWORD());
    const uint32_t faceCount = v.ReadDWORD();
    const uint32_t c = v.ReadDWORD(), vc = v.ReadDWORD(), nc = v.ReadDWORD();
    const int cornerBytes = version < chunk::kSur4 ? kOldCornerBytes : kStoredCornerBytes;
    // Every stored face takes at least its corner count and four corner
    // words, so no more faces are made than the chunk's bytes can hold.
    constexpr uint64_t kLeastFaceBytes = 17;
    if (uint64_t(c) * cornerBytes + uint64_t(nc) * 12 + uint64_t(vc) * sizeof(SceneVertex) > uint64_t(v.Left()) ||
        uint64_t(faceCount) * kLeastFaceBytes > uint64_t(v.Left())) {
        comms::LogMessage("Geometry chunk: %u corners, %u vertices, %u normals do not fit its %d bytes; not read\n", c,
                          vc, nc, v.Size());
        NoteSceneLoadLoss("the model's geometry (its counts do not fit its chunk)");
        v.SkipRest();
        return;
    }
    const std::vector<uint8_t> bad = ReadCornersNormalsVertices(v, scene, c, vc, nc, cornerBytes, flags);
    ReadCornerTable(v, scene.FaceCorners, int(c), int(faceCount), bad);
    ReadCornerTable(v, scene.PolygonCorners, int(c), -1, bad);
    ReadGeometryFaces(v, scene, version, grid, faceCount, flags);
    // A texel store chunk next builds its store from the corner frames,
    // which it makes first. They depend on the corners, normals and
    // positions just read, which the edge table leaves as they are: they are
    // made on the workers while the edge table (one thread) is built. Where
    // a face has a patch, the per-face passes below read the frames and move
    // vertices first, so the store's build makes them after those passes,
    // as ever.
    tbb::task_group frames;
    const bool framesNow = TexelStoreChunkFollows(v, file) && !AnyFaceWithPatch(scene);
    if (framesNow) frames.run([&scene] { io::RebuildFromFaceMap(scene, 0, 0); });
    BuildEdgesAndScale(scene, flags);
    frames.wait();

    // Defaults for what the file lacks, then the per-face rebuild.
    AddMissingRenderTargetsAndUVSets(scene, flags);
    MapBlendCodes(scene, flags);
    scene.CreateRenderTargets(0);
    scene.CompositeAllFaces(0, 0, 50);
    scene.BuildAllFacePatches(0, 50, 50);
    comms::LogMessage("Faces: done\n");
    scene.SetupUVIds();
    comms::LogMessage("SetupUVIds: done\n");
    scene.SetAllDirty();
    comms::LogMessage("SetAllDirty: done\n");
    flags.cornerFramesMade = framesNow;
}

// "SURF" and "SUR1": one layer, a square grid per face, no materials.
void ReadOldestGeometry(ChunkView& v, PaintScene& scene, uint32_t tag, LoadFlags& flags) {
    scene.Layers.ResetMembers(&scene.Layers);
    const int layer = paint::AddLayer(scene, true, -1, -1);
    const uint32_t g = v.ReadDWORD();
    v.ReadDWORD();
    const uint32_t c = v.ReadDWORD(), vc = v.ReadDWORD(), nc = v.ReadDWORD();
    const int texelBytes = tag == chunk::kSur1 ? 52 : 32;
    if (g > 4096 || uint64_t(c) * kOldCornerBytes + uint64_t(nc) * 12 + uint64_t(vc) * sizeof(SceneVertex) >
                        uint64_t(v.Left())) {
        comms::LogMessage("Old geometry chunk does not fit its %d bytes; not read\n", v.Size());
        NoteSceneLoadLoss("the model's geometry (its counts do not fit its chunk)");
        v.SkipRest();
        return;
    }
    scene.Corners.Free();
    for (uint32_t i = 0; i < c; ++i) {
        FaceCorner corner{};
        v.Exact(&corner, kOldCornerBytes);
        if (corner.VertexIndex >= vc || corner.NormalIndex >= nc) corner.VertexIndex = corner.NormalIndex = 0;
        scene.Corners.Add(corner);
    }
    scene.Normals.ReadRaw(v, int(nc));
    scene.Vertices.ReadRaw(v, int(vc));
    for (SceneVertex& vertex : scene.Vertices) {
        vertex.Weight = 1.0f;
        scene.Bounds.Extend(vertex.Position + scene.ModelShift);
    }
    std::vector<uint8_t> bad(c, 0);
    ReadCornerTable(v, scene.FaceCorners, int(c), -1, bad);
    ReadCornerTable(v, scene.PolygonCorners, int(c), -1, bad);
    const uint32_t faces = v.ReadDWORD();
    const int64_t texels = int64_t(g) * g;
    const int64_t faceBytes = 17 + texels * texelBytes;
    const uint32_t fit = uint32_t(std::min<int64_t>(faces, v.Left() / faceBytes));
    scene.Faces.Free();
    scene.Faces.Reserve(int(fit));
    for (uint32_t i = 0; i < fit; ++i) {
        scene.Faces.Add(FacePatch());
        const int fi = scene.Faces.NValues - 1;
        FacePatch& f = scene.Faces[fi];
        v.ReadBYTE();
        for (int k = 0; k < 4; ++k) v.ReadDWORD();
        if (texels > 0) {
            f.Width = f.Height = int16_t(g);
            f.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(size_t(texels) * sizeof(PatchMicroVertex)));
            std::memset(static_cast<void*>(f.MicroVertices), 0, size_t(texels) * sizeof(PatchMicroVertex));
            FaceLayerBlock block{};
            block.LayerID = layer;
            block.Layer = scene.GetLayerById(layer);
            block.Data = static_cast<LayerMicroVertex*>(::operator new(size_t(texels) * sizeof(LayerMicroVertex)));
            bool allLow = true, allHigh = true;
            for (int64_t k = 0; k < texels; ++k) {
                PatchMicroVertex& m = f.MicroVertices[k];
                v.Exact(&m, texelBytes);
                if (texelBytes == 32) m.BaseNormal = m.Normal;
                allLow &= m.Freeze < 0.001f;
                allHigh &= m.Freeze > 0.999f;
                LayerMicroVertex& t = block.Data[k];
                t.Color = m.Color;
                t.Displacement = m.Position;
                t.Opacity = 1.0f;
                t.Emboss = 0;
            }
            f.LayerBlocks.Add(block);
            f.FreezeState = allLow ? 0 : allHigh ? 2 : 1;
        }
    }
    comms::LogMessage("Faces: done\n");
    scene.CellSize = scene.ComputeCellSize(scene.Bounds);
    const comms::cVec3 d = scene.Bounds.max - scene.Bounds.min;
    const float diagonal = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    scene.DisplayScale = diagonal > 0 ? 1024.0f / diagonal : 1.0f;
    scene.BuildEdgeTable();
    comms::LogMessage("CreateUVEdgesInfo: done\n");
    scene.SetAllDirty();
    comms::LogMessage("SetAllDirty: done\n");
    scene.PutFacesInCells();
    comms::LogMessage("PutFacesInCells: done\n");
    scene.UpdateDirtyFaces(false, -1);
    comms::LogMessage("UpdateDirtyFaces: done\n");
    scene.CreateMeshes();
    comms::LogMessage("CreateMeshes: done\n");
    (void)flags;
}

}  // namespace

void FinishTexelStore(MRenderTarget& rt, MicroVertexGrid& grid, PaintScene& scene) {
    // The store keeps its textures (its uploads draw into them and it
    // releases them); the render target only shows them.
    rt.Textures[kColourTexture] = grid.ColourTexture;
    rt.Textures[kNormalTexture] = grid.NormalTexture;
    rt.Textures[kSpecularTexture] = grid.SpecularTexture;
    rt.rtSizeX = grid.Width;
    rt.rtSizeY = grid.Height;
    rt.UseExternalTexture = true;
    grid.SetCurrentLayer(scene.CurrentLayerId);
}

namespace {

// "VMAP": the vertex-map table's block, u32 count then per entry a u32 key
// and its 24-byte value, the chunk's size being the block's. The program's
// earlier versions put the block's length before it as well: a payload whose
// first word is its own size less 4 and whose second word counts exactly the
// entries after it is of that form (a block of the first form never is).
void ReadVertexMap(ChunkView& v, PaintScene& scene) {
    auto& table = scene.VertexMapValues;
    const int size = v.Size();
    table.Reset();
    if (size == 0) return;
    std::vector<uint8_t> block(static_cast<size_t>(size));
    v.Exact(block.data(), size);
    auto word = [&](int at) {
        uint32_t w;
        std::memcpy(&w, block.data() + at, 4);
        return w;
    };
    constexpr uint64_t kEntryBytes = 4 + sizeof(VertexMapValue);
    const int at = size >= 8 && word(0) == uint32_t(size - 4) && 8 + uint64_t(word(4)) * kEntryBytes == uint64_t(size)
                       ? 4
                       : 0;
    const uint32_t count = size - at >= 4 ? word(at) : 0;
    // Buckets for the entries the block can hold (a model's vertex maps name
    // every vertex): the table's starting count would make each entry walk
    // a long chain.
    const uint64_t fits = std::min<uint64_t>(count, uint64_t(size - at) / kEntryBytes);
    if (fits / 2 + 7 > table.BucketCount()) table.Rehash(int(fits / 2 + 7));
    const int used = table.Deserialize(block.data() + at, size_t(size - at));
    if (used == 0) {
        NoteSceneLoadLoss(DescribeSceneChunk("VMAP") + " (" + std::to_string(size) + " bytes; " +
                          (size - at < 4 ? std::string("too few for its entry count")
                                         : std::to_string(count) + " entries do not fit in them") +
                          ")");
    } else if (used < size - at) {
        comms::LogMessage("Vertex-map chunk: %d bytes after its %u entries not read\n", size - at - used, count);
        NoteSceneLoadLoss(DescribeSceneChunk("VMAP") + " (" + std::to_string(size - at - used) +
                          " bytes after its " + std::to_string(count) + " entries)");
    }
}

// The header of a texel store chunk: a new, empty store of the named render
// target at the stored size, and the tile count. A header that names no
// render target of the scene, or a size no store can have, is damage: the
// chunk's paint cannot be placed, so the rest of the chunk is skipped, the
// loss is told and null answered. Each store has its own chunk, so the
// stores of the other render targets still load.
MicroVertexGrid* StartTexelStore(ChunkView& v, PaintScene& scene, const char* tag, MRenderTarget** target,
                                 uint32_t* tiles) {
    const uint32_t index = v.ReadDWORD();
    const int width = v.ReadWORD(), height = v.ReadWORD();
    *tiles = v.ReadDWORD();
    const int targets = scene.RenderTargets.Count();
    MRenderTarget* rt = index < uint32_t(targets) ? scene.RenderTargets[int(index)] : nullptr;
    std::string damage;
    MicroVertexGrid* grid = nullptr;
    if (!rt) {
        damage = "it names texture " + std::to_string(uint64_t(index) + 1) + " of a scene with " +
                 std::to_string(targets);
    } else {
        grid = new MicroVertexGrid();
        if (!grid->Init(width, height)) {  // a size no store can have
            delete grid;
            grid = nullptr;
            damage = "it gives texture " + std::to_string(index + 1) + " a size of " + std::to_string(width) +
                     " x " + std::to_string(height) + " texels";
        }
    }
    if (!grid) {
        comms::LogMessage("Texel store of render target %u (%d x %d) has no place; dropped\n", index, width, height);
        NoteSceneLoadLoss(DescribeSceneChunk(tag) + " (" + std::to_string(v.Size()) +
                          " bytes; its header is damaged: " + damage + ")");
        v.SkipRest();
        return nullptr;
    }
    rt->DeleteGrid();
    rt->Grid = grid;
    grid->Scene = &scene;
    *target = rt;
    return grid;
}

void ReadTexelStore(ChunkView& v, PaintScene& scene, bool cornerFramesMade) {
    MRenderTarget* rt = nullptr;
    uint32_t tiles = 0;
    MicroVertexGrid* grid = StartTexelStore(v, scene, "MAQ2", &rt, &tiles);
    if (!grid) return;
    const int index = scene.RenderTargets.IndexOf(rt);
    // The build makes the corner frames it rasterises with itself, unless
    // the geometry chunk just made them.
    bool built;
    {
        const CornerFramesMade made(cornerFramesMade ? &scene : nullptr);
        built = grid->Build(scene, index, false);
    }
    if (!built) {
        // The store does not fit: the render target goes without it.
        comms::LogMessage("Texel store of render target %d (%d x %d) cannot be built; its paint is not loaded\n", index,
                          grid->Width, grid->Height);
        NoteSceneLoadLoss(DescribeSceneChunk("MAQ2") + " (" + std::to_string(v.Size()) + " bytes; texture " +
                          std::to_string(index + 1) + " cannot hold its " + std::to_string(grid->Width) + " x " +
                          std::to_string(grid->Height) + " texels)");
        rt->DeleteGrid();
        v.SkipRest();
        return;
    }
    tiles = std::min<uint32_t>(tiles, uint32_t(v.Left() / 8));
    for (uint32_t i = 0; i < tiles && v.Left() > 0; ++i) {
        const int tx = v.ReadWORD(), ty = v.ReadWORD();
        const bool keep = grid->HoldsTile(tx, ty);
        MicroVertexTile* tile = keep ? grid->TileAt(tx, ty) : nullptr;
        if (keep && !tile) {
            TileCursor cursor;
            grid->GetTile(cursor, tx * kTileSide, ty * kTileSide, true, false, false);
            tile = grid->TileAt(tx, ty);
        }
        uint16_t coverage[kTileTexels];
        if (v.ReadWORD() != 0) {
            v.Exact(coverage, int(sizeof coverage));
            if (tile)
                for (int k = 0; k < kTileTexels; ++k) tile->Texels[k].Freeze = coverage[k];
        }
        const int entries = v.ReadWORD();
        for (int e = 0; e < entries && v.Left() > 0; ++e) {
            const int id = std::clamp<int>(v.ReadWORD(), 0, kMaxLayerId);
            const int bits = v.ReadWORD();
            TileLayerEntry* entry = tile ? tile->FindLayer(scene, scene.GetLayerById(id), true) : nullptr;
            if (bits & 1) {
                float values[kTileTexels] = {};
                v.Exact(values, int(sizeof values));
                if (entry)
                    for (int k = 0; k < kTileTexels; ++k) entry->Texels[k].Depth = values[k];
            }
            if (bits & 2) {
                uint8_t values[kTileTexels] = {};
                v.Exact(values, int(sizeof values));
                if (entry)
                    for (int k = 0; k < kTileTexels; ++k) entry->Texels[k].Specular = values[k];
            }
            if (bits & 4) {
                uint32_t values[kTileTexels] = {};
                v.Exact(values, int(sizeof values));
                if (entry)
                    for (int k = 0; k < kTileTexels; ++k) entry->Texels[k].Colour = values[k];
            }
        }
        if (tile) grid->MarkTileChanged(tx, ty, *tile);
    }
    FinishTexelStore(*rt, *grid, scene);
}

// The texel store as the oldest files kept it: every texel's coverage, sizes
// and state, the margin links, and each layer's 256 samples whole.
void ReadOldTexelStore(ChunkView& v, PaintScene& scene) {
    MRenderTarget* rt = nullptr;
    uint32_t tiles = 0;
    MicroVertexGrid* grid = StartTexelStore(v, scene, "MAQ1", &rt, &tiles);
    if (!grid) return;
    constexpr int kTexelRecord = 15;
    tiles = std::min<uint32_t>(tiles, uint32_t(v.Left() / (4 + kTileTexels * kTexelRecord)));
    for (uint32_t i = 0; i < tiles && v.Left() > 0; ++i) {
        const int tx = v.ReadWORD(), ty = v.ReadWORD();
        MicroVertexTile* tile = nullptr;
        if (grid->HoldsTile(tx, ty)) {
            TileCursor cursor;
            grid->GetTile(cursor, tx * kTileSide, ty * kTileSide, true, false, false);
            tile = grid->TileAt(tx, ty);
        }
        for (int k = 0; k < kTileTexels; ++k) {
            uint8_t r[kTexelRecord];
            v.Exact(r, kTexelRecord);
            if (!tile) continue;
            GridTexel& t = tile->Texels[k];
            uint16_t coverage, a, b;
            std::memcpy(&coverage, r, 2);
            std::memcpy(&t.LengthU, r + 2, 4);
            std::memcpy(&t.LengthV, r + 6, 4);
            std::memcpy(&a, r + 10, 2);
            std::memcpy(&b, r + 12, 2);
            t.Freeze = coverage;
            t.State = uint32_t(a & 0x3FFF) | uint32_t(b & 0x3FFF) << 14 | uint32_t(r[14] & 0xF) << 28;
        }
        for (int list = 0; list < 3; ++list) {
            const int count = v.ReadWORD();
            for (int k = 0; k < count && v.Left() >= int(sizeof(GridLink)); ++k) {
                GridLink link;
                v.Exact(&link, int(sizeof link));
                if (tile && list == 0) tile->SourceLinks.Add(link);
                if (tile && list == 1) tile->NearLinks.Add(link);
            }
        }
        const int layers = v.ReadWORD();
        for (int l = 0; l < layers && v.Left() >= 4 + 3072; ++l) {
            const int id = std::clamp<int>(int(v.ReadDWORD()), 0, kMaxLayerId);
            TileLayerTexel samples[kTileTexels];
            static_assert(sizeof samples == 3072);
            v.Exact(samples, int(sizeof samples));
            if (TileLayerEntry* entry = tile ? tile->FindLayer(scene, scene.GetLayerById(id), true) : nullptr)
                std::memcpy(entry->Texels, samples, sizeof samples);
        }
        if (tile) grid->MarkTileChanged(tx, ty, *tile);
    }
    io::RebuildFromFaceMap(scene, 0, 0);
    FinishTexelStore(*rt, *grid, scene);
}

// A chunk of fixed fields that holds fewer bytes than its fields: the
// missing ones read as 0, and the loss names the chunk.
void NoteShortChunk(ChunkView& v, const char* tag, int bytes) {
    if (v.Size() >= bytes) return;
    NoteSceneLoadLoss(DescribeSceneChunk(tag) + " (" + std::to_string(v.Size()) + " bytes of its " +
                      std::to_string(bytes) + "; the rest read as 0)");
}

// A chunk of whole records whose size leaves part of one.
void NoteUnevenRecords(ChunkView& v, const char* tag, int record) {
    if (v.Size() % record == 0) return;
    NoteSceneLoadLoss(DescribeSceneChunk(tag) + " (" + std::to_string(v.Size()) + " bytes, not whole records of " +
                      std::to_string(record) + "; the last " + std::to_string(v.Size() % record) +
                      " bytes dropped)");
}

bool ReadChunk(ChunkView& v, uint32_t tag, PaintScene& scene, LoadFlags& flags, FILE_ReadBinStream& file,
               const char* path) {
    using namespace chunk;
    const bool cornerFramesMade = std::exchange(flags.cornerFramesMade, false);
    switch (tag) {
    case kNsyz: flags.swapYZ = false; return true;
    case kSspc: flags.scaleAlphaBySpecular = false; return true;
    case kNbln: flags.mapOldBlendCodes = false; return true;
    case kRndr:
        NoteShortChunk(v, "RNDR", 8);
        flags.rtWidth = int(v.ReadDWORD());
        flags.rtHeight = int(v.ReadDWORD());
        return true;
    case kMssk:
        NoteShortChunk(v, "MSSK", 20);
        scene.DisplayScale = ReadFloat(v);
        scene.ModelShift = ReadVec3(v);
        scene.CellSize = ReadFloat(v);
        flags.shiftScaleRead = true;
        return true;
    case kPauv:
        NoteShortChunk(v, "PAUV", 16);
        v.Exact(retopo::RememberedUVRect, 16);
        return true;
    case kMeas:
        NoteShortChunk(v, "MEAS", 8);
        paint::GeneralPen::MeasureScale = ReadFloat(v);
        paint::GeneralPen::UnitsScale = ReadFloat(v);
        return true;
    case kSypl:
        NoteShortChunk(v, "SYPL", 20);
        paint::SymmetryFlags = int(v.ReadDWORD());
        paint::SymmetryMode = int(v.ReadDWORD());
        paint::SymmetryCentre = ReadVec3(v);
        return true;
    case kLnrm:
        scene.LockedNormals.Reset();
        scene.LockedNormals.Load(v);
        return true;
    case kCamp:
        NoteShortChunk(v, "CAMP", kCameraChunkBytes);
        ReadCamera(v);
        return true;
    case kEpth: {
        std::string text(size_t(v.Size()), '\0');
        v.Exact(text.data(), v.Size());
        scene.ExchangeReturnPath.Set(text.c_str());
        return true;
    }
    case kLr01: ReadLayers(v, scene); return true;
    case kMtls: LoadArrayXml(scene.Materials, ReadCountedText(v, "MTLS"), "MTLS"); return true;
    case kObjs: LoadArrayXml(scene.SubObjects, ReadCountedText(v, "OBJS"), "OBJS"); return true;
    case kRnts: LoadArrayXml(scene.RenderTargets, ReadCountedText(v, "RNTS"), "RNTS"); return true;
    case kUvst:
        RebuildMaterialTypeList(scene);
        LoadArrayXml(scene.UVSets, ReadCountedText(v, "UVST"), "UVST");
        return true;
    case kVmtp:
        GetTypeHandler<VMapType>();
        LoadArrayXml(scene.VMapTypes, ReadCountedText(v, "VMTP"), "VMTP");
        return true;
    case kMtex: ReadMaterialRecords(v, scene); return true;
    case kOrgn: g_outcome.madeFrom = ReadCountedText(v, "ORGN"); return true;
    case kSubd:
        NoteUnevenRecords(v, "SUBD", 12);
        scene.SubdivisionWeights.ReadRaw(v, v.Size() / 12);
        return true;
    case kPos0:
        NoteUnevenRecords(v, "POS0", 12);
        scene.SourcePositions.ReadRaw(v, v.Size() / 12);
        return true;
    case kUvs0: scene.ReadSourceUVs(v, v.Size()); return true;
    case kVmap: ReadVertexMap(v, scene); return true;
    case kMaq2: ReadTexelStore(v, scene, cornerFramesMade); return true;
    case kSurf:
    case kSur1: ReadOldestGeometry(v, scene, tag, flags); return true;
    case kSar5:
    case kSar6:
    case kSar7: ReadGeometry(v, scene, tag, flags, path, file); return true;
    case kMaq1: ReadOldTexelStore(v, scene); return true;
    case kPbf1:
        // The old per-face data has no place in the paint model any more.
        comms::LogMessage("Old per-face data of %d bytes skipped\n", v.Size());
        return true;
    default: break;
    }
    if (tag >= kSur2 && tag <= kSur9) {
        ReadGeometry(v, scene, tag, flags, path, file);
        return true;
    }
    (void)file;
    return false;
}

// The tags the scene and the tools write, in order, for a binary search: a
// damaged chunk is followed by a search at every byte.
std::vector<uint32_t> KnownChunkTags() {
    using namespace chunk;
    std::vector<uint32_t> tags = {kRndr, kNsyz, kNbln, kMssk, kPauv, kMeas, kCamp, kLnrm, kEpth, kSypl,
                                  kSspc, kLr01, kMtls, kMtex, kObjs, kRnts, kUvst, kSubd, kVmap, kVmtp,
                                  kPos0, kUvs0, kSar7, kSar6, kSar5, kMaq2, kMaq1, kPbf1, kSurf, kSur1};
    for (uint32_t t = kSur2; t <= kSur9; ++t) tags.push_back(t);
    const std::vector<uint32_t> toolTags = paint::ToolChunkTags();
    tags.insert(tags.end(), toolTags.begin(), toolTags.end());
    std::sort(tags.begin(), tags.end());
    return tags;
}

// After a chunk whose length runs past the end of the file: reads on, byte
// by byte, up to the next header of a known tag whose payload fits in the
// file. True with that header's tag and size (the file then stands at its
// payload); false at the end of the file. The bytes are taken a block at a
// time and looked through in memory; a block starts with the last seven
// bytes of the one before, so that a header across two blocks is found.
// The known tags for that search, asked of the tools once a load (at its
// first damaged length), not at every damaged chunk nor at every byte.
struct KnownTagIndex {
    std::vector<uint32_t> known;
    // The low halves of the known tags, a bit each: nearly every position is
    // turned down by that bit before the list is searched.
    std::vector<uint64_t> knownLow;
    void Make() {
        if (!knownLow.empty()) return;
        known = KnownChunkTags();
        knownLow.assign(size_t(1) << 10, 0);
        for (uint32_t t : known) knownLow[(t & 0xFFFFu) >> 6] |= uint64_t(1) << (t & 63u);
    }
};

bool FindNextChunk(FILE_ReadBinStream& file, KnownTagIndex& index, uint32_t& tag, uint32_t& size) {
    constexpr int kBlockBytes = 65536;
    index.Make();
    const std::vector<uint32_t>& known = index.known;
    const std::vector<uint64_t>& knownLow = index.knownLow;
    // The bits of eight positions are gathered without a branch and tested
    // at once, as this search runs over every byte of what a damaged chunk
    // leaves.
    const uint64_t* lowBits = knownLow.data();
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(kBlockBytes) + 7);
    while (file.ReadPos() < file.Size()) {
        const size_t carried = bytes.size();
        const int want = std::min(kBlockBytes, file.Size() - file.ReadPos());
        bytes.resize(carried + size_t(want));
        const int got = file.Read(bytes.data() + carried, want);
        if (got <= 0) return false;
        bytes.resize(carried + size_t(got));
        // The file position just after the last byte taken.
        const int64_t after = file.ReadPos();
        // Header candidates start at [first, starts); those ending inside
        // the carried bytes were looked at with the block before.
        const size_t first = std::max<size_t>(8, carried + 1) - 8;
        const size_t starts = bytes.size() >= 8 ? bytes.size() - 7 : 0;
        const uint8_t* data = bytes.data();
        // The candidates of hits (bit k: the header starting at from + k) in
        // file order: true when one is a known tag that fits.
        const auto take = [&](size_t from, uint32_t hits) {
            for (; hits; hits &= hits - 1) {
                const size_t start = from + size_t(__builtin_ctz(hits));
                const uint8_t* w = data + start;
                const uint32_t t = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
                const uint32_t n = uint32_t(w[4]) | uint32_t(w[5]) << 8 | uint32_t(w[6]) << 16 | uint32_t(w[7]) << 24;
                const int64_t payload = after - int64_t(bytes.size() - (start + 8));
                if (int64_t(n) <= int64_t(file.Size()) - payload && std::binary_search(known.begin(), known.end(), t)) {
                    tag = t;
                    size = n;
                    file.SetReadPos(int(payload));
                    return true;
                }
            }
            return false;
        };
        // 1 when the low half at `start` is a known tag's.
        const auto lowBit = [&](size_t start) {
            const uint32_t low = uint32_t(data[start]) | uint32_t(data[start + 1]) << 8;
            return uint32_t(lowBits[low >> 6] >> (low & 63u) & 1u);
        };
        size_t at = first;
        for (; at + 8 <= starts; at += 8) {
            uint32_t hits = 0;
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) hits |= lowBit(at + size_t(k)) << k;
            if (hits && take(at, hits)) return true;
        }
        uint32_t hits = 0;
        for (size_t k = 0; at + k < starts; ++k) hits |= lowBit(at + k) << k;
        if (hits && take(at, hits)) return true;
        if (bytes.size() > 7) bytes.erase(bytes.begin(), bytes.end() - 7);
    }
    return false;
}

// Whether a chunk tag reads as a tag a writer gives: four capital letters or
// digits.
static bool PlausibleChunkTag(uint32_t tag) {
    for (int k = 0; k < 4; ++k) {
        const int c = int((tag >> (8 * k)) & 0xFF);
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::string TagText(uint32_t tag, bool fileOrder) {
    char t[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    if (fileOrder) std::swap(t[0], t[3]), std::swap(t[1], t[2]);
    for (int i = 0; i < 4; ++i)
        if (!std::isprint(static_cast<unsigned char>(t[i]))) t[i] = '?';
    return t;
}

// What every load ends with, also for a file that could not be read.
void FinishLoad(PaintScene& scene, LoadFlags& flags) {
    DropEmptyEntriesAllGrids();
    MapBlendCodes(scene, flags);
    for (int i = 0; i < scene.RenderTargets.Count(); ++i) {
        MRenderTarget* rt = scene.RenderTargets[i];
        if (!rt || !rt->UseExternalTexture || rt->Grid) continue;
        rt->Textures[1] = ui::LoadTextureFile("Textures\\whitet.dds", false, false);
        rt->Textures[0] = rt->ExtTextureName.c_str()[0] ? ui::LoadTextureFile(rt->ExtTextureName.c_str(), false, false) : -1;
        if (rt->Textures[0] == -1) rt->Textures[0] = ui::LoadTextureFile("Textures\\grey.dds", false, false);
        rt->Textures[2] = -1;
    }
    // The texture seams and corner directions of the patches, before the
    // first render of the faces so that their gutters are right at once.
    scene.FindSeamEdges();
    scene.PutFacesInCells();
    comms::LogMessage("PutFacesInCells: done\n");
    scene.UpdateDirtyFaces(false, -1);
    comms::LogMessage("UpdateDirtyFaces: done\n");
    scene.CreateMeshes();
    comms::LogMessage("CreateMeshes: done\n");
    comms::LogMessage("CreatePaddingInfo: done\n");
    scene.MeshesDirty = true;
    scene.CreatePointsCorrespondence();
    comms::LogMessage("CreatePointsCorrespondence: done\n");
    comms::LogMessage("CreateTangentSpaceFromBasicNormals: done\n");
    // The loaded scene opens on its first named material, all texture sets shown.
    SelectFirstNamedSubObject(scene);
    GiveFreshLayerIds(scene);
    comms::LogMessage("Loading: done\n");
}

// Restores the voxel brush path's setting on every way out of a load.
struct CudaOff {
    bool saved = voxel::UseCUDA;
    CudaOff() { voxel::UseCUDA = false; }
    ~CudaOff() { voxel::UseCUDA = saved; }
};

// The scene being loaded is the one the per-face operations work on.
struct LoadingScene {
    PaintScene* saved = CurrentPaintScene;
    explicit LoadingScene(PaintScene& scene) { CurrentPaintScene = &scene; }
    ~LoadingScene() { CurrentPaintScene = saved; }
};

}  // namespace

bool LoadSceneFile(PaintScene& scene, const char* pathIn) {
    CudaOff cuda;
    LoadingScene loading(scene);
    std::string path = pathIn ? pathIn : "";
    if (path.size() >= 4) {
        std::string end = path.substr(path.size() - 4);
        for (char& ch : end) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (end == ".jpg") path.resize(path.size() - 4);
    }
    ++g_sceneLoads;
    g_lastLoadTicks = app::Ticks();
    // The crash backup is no file of the person's: opened again from the
    // list, a save would go into it.
    const bool backup = IsCrashBackupPath(path.c_str());
    if (!backup) ui::AddRecentFile(path.c_str());
    comms::LogMessage("Loading file: %s\n", path.c_str());
    ui::RestartAutosaveTimer();
    const bool global = &scene == &AppScene;
    scene.ObjectName.Set(path.c_str());
    if (global) CurrentSceneName.Set(path.c_str());
    scene.Clear(!global);
    // The records of the scene before are gone.
    comms::ClearRecordColorCache();

    LoadFlags flags;
    g_outcome = SceneLoadOutcome();
    g_outcome.path = path;
    FILE_ReadBinStream file(path.c_str());
    // The header is the tag and the version word (not tested, but there).
    const bool header = file.IsOpen() && file.Size() >= 8;
    const uint32_t head = header ? file.ReadDWORD() : 0;
    if (header) file.ReadDWORD();
    if (header && head == chunk::kMesh) {
        // A scene file resets what the program keeps beside the scene (the
        // tools, the undo steps, the panels). The application scene had that
        // done by the clear above, and nothing was added since: clearing it
        // again would only rebuild the tools' state once more.
        if (!global) scene.Clear(false);
        if (global) CurrentSceneName.Set(path.c_str());
        scene.ObjectName.Set(path.c_str());
        g_outcome.opened = true;
        g_loadRunning = true;
        // The XML editor's box about a corrupted file stays shut while the
        // chunks are read: a chunk's damaged text is in the scene's own list.
        struct QuietXmlBox {
            uint8_t armed = CorruptedBoxArmed;
            QuietXmlBox() { CorruptedBoxArmed = 0; }
            ~QuietXmlBox() { CorruptedBoxArmed = armed; }
        } quietXmlBox;
        int logged = 0, chunks = 0;
        uint64_t logOffset = 0;
        // A header found after a damaged chunk, to be read next.
        bool found = false;
        uint32_t foundTag = 0, foundSize = 0;
        KnownTagIndex knownTags;
        while (found || file.ReadPos() < file.Size()) {
            uint32_t tag = foundTag, size = foundSize;
            if (!found) {
                const int start = file.ReadPos();
                if (file.Size() - start < 8) {
                    comms::LogMessage("%s: %d bytes after the last chunk ignored\n", path.c_str(), file.Size() - start);
                    NoteSceneLoadLoss("the last " + std::to_string(file.Size() - start) + " bytes, too few for a chunk");
                    break;
                }
                tag = file.ReadDWORD();
                size = file.ReadDWORD();
            }
            found = false;
            if (logged < 500) {
                // The offset counts from the first chunk after the header.
                comms::LogMessage("%08llX : %s : %u bytes\n", (unsigned long long)logOffset, TagText(tag, false).c_str(),
                                  size);
                logOffset += uint64_t(size) + 8;
                ++logged;
            }
            if (int64_t(size) > int64_t(file.Size()) - file.ReadPos()) {
                // A length past the end is damage to that chunk alone: the
                // reading goes on at the next known chunk after its header.
                const int from = file.ReadPos();
                found = FindNextChunk(file, knownTags, foundTag, foundSize);
                if (found) {
                    // From the damaged chunk's header up to the header found.
                    const int skipped = file.ReadPos() - from;
                    comms::LogMessage("%s: chunk %s of %u bytes runs past the end of the file; %d bytes skipped up to "
                                      "chunk %s\n",
                                      path.c_str(), TagText(tag, false).c_str(), size, skipped,
                                      TagText(foundTag, false).c_str());
                    NoteSceneLoadLoss("chunk " + TagText(tag, false) + " (its length is damaged; " +
                                      std::to_string(skipped) + " bytes skipped up to chunk " +
                                      TagText(foundTag, false) + ")");
                    continue;
                }
                comms::LogMessage("%s: chunk %s of %u bytes runs past the end of the file; no chunk after it\n",
                                  path.c_str(), TagText(tag, false).c_str(), size);
                NoteSceneLoadLoss(DescribeSceneChunk(TagText(tag, false).c_str()) + " (" + std::to_string(size) +
                                  " bytes, cut by the end of the file) and everything after it");
                break;
            }
            ++chunks;
            ChunkView view(file, int(size));
            // XML that a chunk's reader could not parse is damage to that
            // chunk (a reader that says so itself is not listed twice).
            const int xmlFailures = XmlParseFailures();
            const size_t lossesBefore = g_outcome.lost.size();
            struct XmlDamage {
                int failures;
                size_t losses;
                uint32_t tag;
                ~XmlDamage() {
                    if (XmlParseFailures() == failures || g_outcome.lost.size() != losses) return;
                    comms::LogMessage("Scene chunk %s: its XML text is damaged\n", TagText(tag, false).c_str());
                    NoteSceneLoadLoss(DescribeSceneChunk(TagText(tag, false).c_str()) +
                                      " (its text is damaged; what could be read is kept)");
                }
            } xmlDamage{xmlFailures, lossesBefore, tag};
            if (!ReadChunk(view, tag, scene, flags, file, path.c_str())) {
                if (!paint::ReadToolChunk(tag, size, file, &scene)) {
                    comms::LogMessage("%s: Unknown block found in Vrk file: %s!\n", path.c_str(), TagText(tag, true).c_str());
                    // A chunk no part of the program reads. A tag of capital
                    // letters and digits is the data of a tool this program
                    // (or this process) lacks: logged, as any reader of
                    // another tool's scene would. Any other tag is a damaged
                    // one, and the list says what was not loaded.
                    if (!PlausibleChunkTag(tag))
                        NoteSceneLoadLoss("chunk " + TagText(tag, false) + " (" + std::to_string(size) +
                                          " bytes of a kind this program does not read)");
                    view.SkipRest();
                }
                continue;
            }
            // Go on at the chunk's end, whatever its reader took.
            view.SkipRest();
        }
        // A file cut after its header holds no scene: that is no whole load.
        if (chunks == 0 && g_outcome.lost.empty()) {
            comms::LogMessage("%s holds no scene after its header\n", path.c_str());
            NoteSceneLoadLoss("the scene itself: the file holds nothing after its header");
        }
        g_loadRunning = false;
    } else if (file.IsOpen()) {
        comms::LogMessage(header ? "%s is not a scene file\n" : "%s is too short for a scene file's header\n",
                          path.c_str());
    }
    file.Close();
    FinishLoad(scene, flags);
    if (!g_outcome.lost.empty())
        comms::LogMessage("%s is damaged; what could be read is kept (not loaded: %d)\n", path.c_str(),
                          int(g_outcome.lost.size()));
    if (global) CurrentSceneName.Set(path.c_str());
    const bool whole = g_outcome.opened && g_outcome.lost.empty();
    if (global && backup && g_outcome.opened) {
        // Work kept from a session that ended: it saves where it came from
        // (a whole backup that names a scene file), else a save asks for a
        // name; the backup itself is never the target. Not saved yet, it is
        // a changed scene.
        const std::string& from = g_outcome.madeFrom;
        const bool named = whole && !from.empty() && Extension(from) == "qx" && !IsCrashBackupPath(from.c_str());
        CurrentSceneName.Set(named ? from.c_str() : "");
        MarkSceneModified();
        comms::LogMessage("The crash backup holds the work of %s\n", named ? from.c_str() : "a scene without a file");
    }
    // The menus that a scene brings (undo, symmetry, layers) are built anew.
    if (global) app::Frame().rebuildRequest = true;
    return whole;
}

const SceneLoadOutcome& LastSceneLoad() { return g_outcome; }

void ForgetLastSceneLoad() { g_outcome = SceneLoadOutcome(); }

bool SceneLoadRunning() { return g_loadRunning; }

std::string DescribeSceneChunk(const char* tag) {
    const std::string t = tag ? tag : "";
    uint32_t code = 0;
    if (t.size() == 4)
        for (char c : t) code = (code << 8) | uint8_t(c);
    using namespace chunk;
    // The text key of each chunk; the versions of one kind share their words.
    static const struct {
        uint32_t tag;
        const char* key;
    } kKeys[] = {
        {kRndr, "SceneChunk_RNDR"}, {kMssk, "SceneChunk_MSSK"}, {kPauv, "SceneChunk_PAUV"},
        {kMeas, "SceneChunk_MEAS"}, {kCamp, "SceneChunk_CAMP"}, {kLnrm, "SceneChunk_LNRM"},
        {kEpth, "SceneChunk_EPTH"}, {kSypl, "SceneChunk_SYPL"}, {kLr01, "SceneChunk_LR01"},
        {kMtls, "SceneChunk_MTLS"}, {kMtex, "SceneChunk_MTLS"}, {kObjs, "SceneChunk_OBJS"},
        {kRnts, "SceneChunk_RNTS"}, {kUvst, "SceneChunk_UVST"}, {kSubd, "SceneChunk_SUBD"},
        {kVmap, "SceneChunk_VMAP"}, {kVmtp, "SceneChunk_VMAP"}, {kPos0, "SceneChunk_POS0"},
        {kUvs0, "SceneChunk_UVS0"}, {kSar7, "SceneChunk_SAR7"}, {kSar6, "SceneChunk_SAR7"},
        {kSar5, "SceneChunk_SAR7"}, {kSurf, "SceneChunk_SAR7"}, {kSur1, "SceneChunk_SAR7"},
        {kSur2, "SceneChunk_SAR7"}, {kSur3, "SceneChunk_SAR7"}, {kSur4, "SceneChunk_SAR7"},
        {kSur5, "SceneChunk_SAR7"}, {kSur6, "SceneChunk_SAR7"}, {kSur7, "SceneChunk_SAR7"},
        {kSur9, "SceneChunk_SAR7"}, {kMaq2, "SceneChunk_MAQ2"}, {kMaq1, "SceneChunk_MAQ2"},
        {kPbf1, "SceneChunk_PBF1"}, {MakeFourCC("VOL3"), "SceneChunk_VOL3"},
        {MakeFourCC("VOLH"), "SceneChunk_VOL3"}, {MakeFourCC("VCSH"), "SceneChunk_VCSH"},
        {MakeFourCC("VCUR"), "SceneChunk_VCUR"}, {MakeFourCC("STIL"), "SceneChunk_STIL"},
        {MakeFourCC("CLMS"), "SceneChunk_CLMS"},
    };
    const char* key = "SceneChunk_Tool";
    for (const auto& k : kKeys)
        if (code == k.tag) key = k.key;
    return std::string(ui::GetLocalizedText(key)) + " [" + t + "]";
}

void NoteSceneLoadLoss(const std::string& what) {
    comms::LogMessage("Scene load: not loaded: %s\n", what.c_str());
    if (!g_loadRunning) return;
    // One line per loss; a long list of one kind stays readable.
    if (g_outcome.lost.size() < 20) g_outcome.lost.push_back(what);
    else if (g_outcome.lost.size() == 20) g_outcome.lost.push_back("and more (see the log)");
}

void MeshLoads(int* count, int* secondsSince) {
    *count = g_sceneLoads;
    *secondsSince = g_sceneLoads ? int((app::Ticks() - g_lastLoadTicks) / 1000) : 0;
}

void PaintScene::CompositeAllFaces(int mode, float progressStart, float progressSpan) {
    ForEachFaceParallel(mode, CompositeFaceCallback, progressStart, progressSpan);
}

void PaintScene::BuildAllFacePatches(int mode, float progressStart, float progressSpan) {
    ForEachFaceParallel(mode, BuildFacePatchJob, progressStart, progressSpan);
}

}  // namespace scene
