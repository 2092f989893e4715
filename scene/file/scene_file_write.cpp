// The writer of the native scene file: the paint model's chunks in their
// fixed order, then every tool's chunks, through a pathless file stream that
// is moved over the target only when complete.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/io/meshmaterial.h"
#include "comms/core/namedbuffer.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "paint/layers/layers.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/length_units.h"
#include "paint/tools/progress_box.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_chunks.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/uv_rect.h"
#include "scene/model/elements.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_chunks.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "ui/file_commands/command_files.h"
#include "ui/commands/commands.h"
#include "ui/kit/localized_text.h"
#include "ui/options/recent_files.h"

namespace scene {

namespace {

void WriteFloat(BinStream& s, float v) { s.Write(&v, 4); }
void WriteVec3(BinStream& s, const comms::cVec3& v) { s.Write(&v, 12); }

// A chunk whose payload `body` writes twice: once into a counter for the
// size, once into the file.
template <class Body>
void Chunk(BinStream& file, uint32_t tag, Body&& body) {
    BinStreamCounter counter;
    body(counter, false);
    file.WriteDWORD(int(tag));
    file.WriteDWORD(counter.Size());
    body(file, true);
}

void EmptyChunk(BinStream& file, uint32_t tag) {
    file.WriteDWORD(int(tag));
    file.WriteDWORD(0);
}

// u32 length + 1, then the text with its zero byte.
void WriteCountedText(BinStream& s, const char* text) {
    const int n = int(std::strlen(text)) + 1;
    s.WriteDWORD(n);
    s.Write(text, n);
}

std::string ArrayXml(BaseClass& array) {
    XmlNode tree;
    array.SaveToXml(&tree, &array, nullptr);
    _str text;
    tree.Write(text.string, 0);
    return text.c_str();
}

void XmlChunk(BinStream& file, uint32_t tag, BaseClass& array) {
    const std::string xml = ArrayXml(array);
    Chunk(file, tag, [&](BinStream& s, bool) { WriteCountedText(s, xml.c_str()); });
}

template <class Table>
void WriteTableBlob(BinStream& s, Table& table) {
    void* block = nullptr;
    const int size = table.Serialize(block);
    s.WriteDWORD(size);
    s.Write(block, size);
    Table::FreeBlock(block);
}

void WriteCamera(BinStream& s) {
    const comms::cViewer* camera = comms::RenderSystem::GetActiveCamera();
    const comms::cViewParams p = camera ? camera->params : comms::cViewParams();
    const auto* orbit = dynamic_cast<const comms::cFreeViewer*>(camera);
    WriteVec3(s, p.eye);
    s.Write(&p.orientation, 16);
    WriteFloat(s, p.fov);
    WriteFloat(s, p.nearZ);
    WriteFloat(s, p.farZ);
    for (int i = 0; i < 4; ++i) s.WriteBYTE(p.orthographic ? 1 : 0);
    WriteFloat(s, p.orthoScale);
    WriteFloat(s, p.orthoDepth);
    WriteFloat(s, orbit ? orbit->distance : 0.0f);
    WriteVec3(s, orbit ? orbit->centre : comms::cVec3(0, 0, 0));
}

void WriteMaterialRecords(BinStream& s, PaintScene& scene) {
    s.WriteDWORD(scene.Materials.Count());
    for (int i = 0; i < scene.Materials.Count(); ++i) {
        comms::NamedBuffer record;
        const OneMaterial* m = scene.Materials[i];
        if (m && m->SourceMaterial) m->SourceMaterial->WriteBinary(record);
        else comms::cMeshMaterial().WriteBinary(record);
        s.WriteDWORD(record.Size());
        s.Write(record.Data(), record.Size());
    }
}

int FaceTexelCount(const FacePatch& f) { return f.Width > 0 && f.Height > 0 ? int(f.Width) * int(f.Height) : 0; }

void WriteGeometry(BinStream& s, PaintScene& scene, bool real) {
    const int faceCount = scene.Faces.NValues;
    s.WriteDWORD(0);  // default grid size of the oldest files
    s.WriteDWORD(faceCount);
    s.WriteDWORD(scene.Corners.NValues);
    s.WriteDWORD(scene.Vertices.NValues);
    s.WriteDWORD(scene.Normals.NValues);
    for (const FaceCorner& c : scene.Corners) s.Write(&c, kStoredCornerBytes);
    s.Write(scene.Normals.Values, scene.Normals.NValues * 12);
    // The vertices as they lie in memory, without the geometry operations'
    // work byte.
    SceneVertex block[512];
    for (int at = 0; at < scene.Vertices.NValues; at += 512) {
        const int count = std::min(512, scene.Vertices.NValues - at);
        std::memcpy(block, scene.Vertices.Values + at, size_t(count) * sizeof(SceneVertex));
        for (int k = 0; k < count; ++k) block[k].Mark = 0;
        s.Write(block, count * int(sizeof(SceneVertex)));
    }
    WriteTableBlob(s, scene.FaceCorners);
    WriteTableBlob(s, scene.PolygonCorners);
    s.WriteDWORD(faceCount);
    DynArray<int> corners;
    const char* caption = real ? ui::GetLocalizedText("SAVING_PROGRESS") : nullptr;
    for (int i = 0; i < faceCount; ++i) {
        if (real && i % 4096 == 511) paint::ShowProgress(i, faceCount, caption);
        const FacePatch& f = scene.Faces[i];
        corners.NValues = 0;
        const int n = scene.GetFaceCorners(i, corners);
        uint32_t c[4];
        for (int k = 0; k < 4; ++k) c[k] = k < n ? uint32_t(corners[k]) : 0xFFFFFFFFu;
        uint8_t head[37];
        head[0] = uint8_t(n > 255 ? 255 : n);
        const uint32_t order[4] = {c[2], c[3], c[0], c[1]};
        std::memcpy(head + 1, order, 16);
        const int16_t sets[2] = {f.RenderTarget, f.TextureSet};
        std::memcpy(head + 17, sets, 4);
        const uint16_t grid[2] = {uint16_t(f.Width > 0 ? f.Width : 0), uint16_t(f.Height > 0 ? f.Height : 0)};
        std::memcpy(head + 21, grid, 4);
        const uint32_t words[2] = {uint32_t(f.SubObject) | (f.Visible ? 0u : 0x80000000u), uint32_t(f.Material)};
        std::memcpy(head + 25, words, 8);
        std::memcpy(head + 33, &f.Value, 4);
        s.Write(head, 37);
        const int texels = f.MicroVertices ? FaceTexelCount(f) : 0;
        if (texels == 0) continue;
        // The stored part of each micro-vertex: its freeze value and base normal.
        float stored[4 * 256];
        for (int at = 0; at < texels; at += 256) {
            const int count = texels - at < 256 ? texels - at : 256;
            for (int k = 0; k < count; ++k) {
                const PatchMicroVertex& m = f.MicroVertices[at + k];
                stored[4 * k] = m.Freeze;
                std::memcpy(stored + 4 * k + 1, &m.BaseNormal, 12);
            }
            s.Write(stored, count * 16);
        }
        s.WriteDWORD(f.LayerBlocks.NValues);
        uint32_t texel[5 * 256];
        for (const FaceLayerBlock& b : f.LayerBlocks) {
            s.WriteDWORD(b.LayerID);
            for (int at = 0; at < texels; at += 256) {
                const int count = texels - at < 256 ? texels - at : 256;
                for (int k = 0; k < count; ++k) {
                    const LayerMicroVertex& t = b.Data[at + k];
                    texel[5 * k] = t.Color;
                    std::memcpy(texel + 5 * k + 1, &t.Displacement, 12);
                    std::memcpy(texel + 5 * k + 4, &t.Opacity, 4);
                }
                s.Write(texel, count * 20);
            }
        }
    }
}

// Content bits of a tile's layer entry: bit 0 depth, bit 1 the 8-bit
// channel, bit 2 colour, each set when some texel has a non-zero value.
int EntryContent(const TileLayerEntry& e) {
    int bits = 0;
    for (const TileLayerTexel& t : e.Texels) {
        uint32_t depth;
        std::memcpy(&depth, &t.Depth, 4);
        if (depth) bits |= 1;
        if (t.Specular) bits |= 2;
        if (t.Colour) bits |= 4;
    }
    return bits;
}

void WriteTexelStore(BinStream& s, int index, const MicroVertexGrid& grid) {
    s.WriteDWORD(index);
    s.WriteWORD(grid.Width);
    s.WriteWORD(grid.Height);
    // Tiles in row order, whatever order they were made in.
    struct Placed {
        int tx, ty;
        MicroVertexTile* tile;
    };
    std::vector<Placed> tiles;
    grid.ForEachTile([&](int tx, int ty, MicroVertexTile* tile) { tiles.push_back({tx, ty, tile}); });
    std::sort(tiles.begin(), tiles.end(),
              [](const Placed& a, const Placed& b) { return a.ty != b.ty ? a.ty < b.ty : a.tx < b.tx; });
    s.WriteDWORD(int(tiles.size()));
    for (const Placed& placed : tiles) {
        const int tx = placed.tx, ty = placed.ty;
        MicroVertexTile* tile = placed.tile;
        s.WriteWORD(tx);
        s.WriteWORD(ty);
        uint16_t coverage[kTileTexels];
        bool any = false;
        for (int k = 0; k < kTileTexels; ++k) any |= (coverage[k] = tile->Texels[k].Freeze) != 0;
        s.WriteWORD(any ? 1 : 0);
        if (any) s.Write(coverage, int(sizeof coverage));
        s.WriteWORD(tile->Entries.NValues);
        for (const TileLayerEntry* e : tile->Entries) {
            const int bits = EntryContent(*e);
            s.WriteWORD(e->LayerID);
            s.WriteWORD(bits);
            if (bits & 1) {
                float v[kTileTexels];
                for (int k = 0; k < kTileTexels; ++k) v[k] = e->Texels[k].Depth;
                s.Write(v, int(sizeof v));
            }
            if (bits & 2) {
                uint8_t v[kTileTexels];
                for (int k = 0; k < kTileTexels; ++k) v[k] = e->Texels[k].Specular;
                s.Write(v, int(sizeof v));
            }
            if (bits & 4) {
                uint32_t v[kTileTexels];
                for (int k = 0; k < kTileTexels; ++k) v[k] = e->Texels[k].Colour;
                s.Write(v, int(sizeof v));
            }
        }
    }
}

// The preview picture of a save: the picture the save command took, or the
// screen as it is when the save begins. It goes beside the scene only once
// the scene is written, so that a failed save leaves no preview of a scene
// that is not there (or of one that is not the old file's).
struct Preview {
    bool pending = false;
    comms::cImage screen;
    bool taken = false;
};

Preview TakePreview() {
    Preview p;
    p.pending = !PendingPreviewImagePath.IsEmpty();
    if (!p.pending && comms::cRender::GetRenderer() && comms::cRender::ReadScreen(&p.screen))
        p.taken = p.screen.ConvertTo(3);
    return p;
}

void WritePreview(Preview& p, const char* path) {
    const std::string preview = std::string(path) + ".jpg";
    if (p.pending) ui::MoveFileReplacing(PendingPreviewImagePath.c_str(), preview.c_str());
    else if (p.taken) comms::cIO::SaveImage(preview.c_str(), p.screen);
}

}  // namespace

void WriteSceneChunks(BinStream& file, PaintScene& scene) {
    file.WriteDWORD(int(chunk::kMesh));
    file.WriteDWORD(1);
    Chunk(file, chunk::kRndr, [&](BinStream& s, bool) {
        s.WriteDWORD(scene.TextureWidth);
        s.WriteDWORD(scene.TextureHeight);
    });
    EmptyChunk(file, chunk::kNsyz);
    EmptyChunk(file, chunk::kNbln);
    Chunk(file, chunk::kMssk, [&](BinStream& s, bool) {
        WriteFloat(s, scene.DisplayScale);
        WriteVec3(s, scene.ModelShift);
        WriteFloat(s, scene.CellSize);
    });
    Chunk(file, chunk::kPauv, [&](BinStream& s, bool) { s.Write(retopo::RememberedUVRect, 16); });
    Chunk(file, chunk::kMeas, [&](BinStream& s, bool) {
        WriteFloat(s, paint::GeneralPen::MeasureScale);
        WriteFloat(s, paint::GeneralPen::UnitsScale);
    });
    Chunk(file, chunk::kCamp, [&](BinStream& s, bool) { WriteCamera(s); });
    Chunk(file, chunk::kLnrm, [&](BinStream& s, bool) { scene.LockedNormals.Save(s); });
    if (!scene.ExchangeReturnPath.IsEmpty())
        Chunk(file, chunk::kEpth, [&](BinStream& s, bool) {
            s.Write(scene.ExchangeReturnPath.c_str(), int(std::strlen(scene.ExchangeReturnPath.c_str())) + 1);
        });
    Chunk(file, chunk::kSypl, [&](BinStream& s, bool) {
        s.WriteDWORD(paint::SymmetryFlags);
        s.WriteDWORD(paint::SymmetryMode);
        WriteVec3(s, paint::SymmetryCentre);
    });
    EmptyChunk(file, chunk::kSspc);
    {
        paint::RefillLayerLinkList(scene);  // links are written by name
    const std::string xml = ArrayXml(scene.Layers);
        Chunk(file, chunk::kLr01, [&](BinStream& s, bool) {
            s.WriteDWORD(scene.CurrentLayerId);
            WriteCountedText(s, xml.c_str());
        });
    }
    XmlChunk(file, chunk::kMtls, scene.Materials);
    Chunk(file, chunk::kMtex, [&](BinStream& s, bool) { WriteMaterialRecords(s, scene); });
    XmlChunk(file, chunk::kObjs, scene.SubObjects);
    XmlChunk(file, chunk::kRnts, scene.RenderTargets);
    RebuildMaterialTypeList(scene);
    XmlChunk(file, chunk::kUvst, scene.UVSets);
    Chunk(file, chunk::kSubd, [&](BinStream& s, bool) {
        s.Write(scene.SubdivisionWeights.Values, scene.SubdivisionWeights.NValues * 12);
    });
    // The chunk is the table's block itself (u32 count, then the entries):
    // its size says how long the block is.
    Chunk(file, chunk::kVmap, [&](BinStream& s, bool) {
        void* block = nullptr;
        const int size = scene.VertexMapValues.Serialize(block);
        s.Write(block, size);
        decltype(scene.VertexMapValues)::FreeBlock(block);
    });
    // The class must be known to the registry before its array is written.
    GetTypeHandler<VMapType>();
    {
        const std::string xml = ArrayXml(scene.VMapTypes);
        Chunk(file, chunk::kVmtp, [&](BinStream& s, bool) { WriteCountedText(s, xml.c_str()); });
    }
    Chunk(file, chunk::kPos0, [&](BinStream& s, bool) {
        s.Write(scene.SourcePositions.Values, scene.SourcePositions.NValues * 12);
    });
    Chunk(file, chunk::kUvs0, [&](BinStream& s, bool) { scene.WriteSourceUVs(s); });
    Chunk(file, chunk::kSar7, [&](BinStream& s, bool real) { WriteGeometry(s, scene, real); });
    for (int i = 0; i < scene.RenderTargets.Count(); ++i) {
        const MRenderTarget* rt = scene.RenderTargets[i];
        if (!rt || !rt->Grid) continue;
        Chunk(file, chunk::kMaq2, [&](BinStream& s, bool) { WriteTexelStore(s, i, *rt->Grid); });
    }
    paint::WriteToolChunks(file, &scene);
}

namespace {

// The scene's chunks, then (for the crash backup) the name of the scene file
// the work came from, written to `path` through a temporary file.
bool WriteSceneTo(PaintScene& scene, const char* path, const std::string& madeFrom) {
    if (!path || !*path) return false;
    paint::GetActiveTool()->PrepareForSave();

    // The stream writes a temporary file of its own and moves it over the
    // target only once complete: a failed save leaves the old file whole.
    SaveErrorCheck check;
    FILE_WriteBinStream file(nullptr, false);
    WriteSceneChunks(file, scene);
    if (!madeFrom.empty())
        Chunk(file, chunk::kOrgn, [&](BinStream& s, bool) { WriteCountedText(s, madeFrom.c_str()); });
    file.SaveAs(path);
    if (!check.Succeeded()) {
        comms::LogMessage("Scene not saved: %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

bool SaveSceneCopy(PaintScene& scene, const char* path) { return WriteSceneTo(scene, path, std::string()); }

bool SaveCrashBackup(PaintScene& scene) {
    const comms::cStr path = CrashBackupPath();
    // The scene's own file, as a full path (the next start may run from
    // another folder); none for a scene without one, and never the backup
    // itself.
    std::string madeFrom;
    const char* name = CurrentSceneName.c_str();
    if (name && *name && !IsCrashBackupPath(name)) {
        madeFrom = comms::cIO::FullPath(name).c_str();
        for (char& c : madeFrom)
            if (c == '\\') c = '/';
    }
    return WriteSceneTo(scene, path.text, madeFrom);
}

bool SaveSceneFile(PaintScene& scene, const char* path) {
    if (!path || !*path) return false;
    Preview preview = TakePreview();
    if (!SaveSceneCopy(scene, path)) return false;
    WritePreview(preview, path);
    // Only a written scene is the one the bridge applications and the recent
    // list are told of.
    LastSceneFilePath = comms::cIO::FullPath(path);
    comms::cIO::MapToWriteFolder(LastSceneFilePath);
    ui::AddRecentFile(path);
    // A failed save keeps the scene marked modified.
    ClearSceneModified();
    return true;
}

}  // namespace scene
