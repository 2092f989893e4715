// The freeze store file: the whole freeze mask of the scene in three sections,
// "FRI2" (the faces' micro-vertices), "FRIP" (the texel stores' tiles) and
// "FRIV" (the voxel surfaces' vertices). The reader takes every file as
// untrusted: each count is checked against the bytes left before use.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/pool.h"
#include "comms/core/weldgrid.h"
#include "paint/tools/freeze_tool.h"
#include "paint/layers/layers.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"

namespace paint {

using scene::FacePatch;
using scene::PaintScene;

namespace {

// Each section opens with its tag, and the sections carry no byte length. The reader therefore
// needs them in the written order and finds one only by reading through the one before.
constexpr uint32_t kFaceTag = MakeFourCC("FRI2");
constexpr uint32_t kTileTag = MakeFourCC("FRIP");
constexpr uint32_t kVolumeTag = MakeFourCC("FRIV");
// The grid sides a face entry can hold.
constexpr int kMaxStoredSide = 255;
// One stored tile: two 16-bit key parts (4 bytes) and 256 freeze values of 2 bytes each (512). It
// must match what WriteTiles puts out, since the reader uses it for bounds checks and skipping.
constexpr int kTileBytes = 4 + 512;
// One stored vertex: three position floats (12 bytes) and a 16-bit freeze value (2).
constexpr int kVertexBytes = 14;

// Zero means the face has nothing to store or load; missing micro-vertices and a side of zero or
// less both lead there.
int PointCount(const FacePatch& f) {
    return f.MicroVertices ? std::max(0, int(f.Width)) * std::max(0, int(f.Height)) : 0;
}

// The bilinear value at (u, v) of a w x h grid of values (row by row).
float SampleGrid(const float* values, int w, int h, float u, float v) {
    u = std::clamp(u, 0.0f, float(w - 1));
    v = std::clamp(v, 0.0f, float(h - 1));
    // The cell start stops at w - 2 so that its right neighbour stays inside the grid. At the far
    // edge, u = w - 1, this gives fx = 1 and picks the last value exactly. With a side of 1 both
    // neighbours are the same sample and that axis drops out.
    const int i = w > 1 ? std::min(int(std::floor(u)), w - 2) : 0;
    const int j = h > 1 ? std::min(int(std::floor(v)), h - 2) : 0;
    const int i1 = w > 1 ? i + 1 : i, j1 = h > 1 ? j + 1 : j;
    const float I = values[j * w + i], J = values[j * w + i1], K = values[j1 * w + i], L = values[j1 * w + i1];
    const float fx = u - float(i), fy = v - float(j);
    // The bilinear blend multiplied out. With L = 1 and the other three corners 0, the middle of
    // the cell (fx = fy = 0.5) gives 1 * 0.25 = 0.25.
    return (J - I) * fx + I + (K - I) * fy + (I + L - J - K) * fx * fy;
}

// Resamples a w x h grid onto a W x H grid (bilinear, texel centres).
std::vector<float> Resample(const float* values, int w, int h, int W, int H) {
    std::vector<float> out(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Maps the centre of a target texel to source coordinates. From 4 samples to 2, x = 0
            // gives 0.5 and x = 1 gives 2.5, so each result averages a pair. When enlarging, the
            // outer centres fall outside the grid (2 to 4 gives -0.25) and SampleGrid clamps them.
            const float u = (float(x) + 0.5f) / float(W) * float(w) - 0.5f;
            const float v = (float(y) + 0.5f) / float(H) * float(h) - 0.5f;
            out[size_t(y) * W + x] = SampleGrid(values, w, h, u, v);
        }
    return out;
}

// Each face starts with a code byte: 0 has no points, 1 is unfrozen, 2 is fully frozen, and 3 is
// followed by width, height and the float values. Faces are identified by index alone, so even an
// empty one needs its byte.
void WriteFaces(PaintScene& s, BinStream& out) {
    out.WriteDWORD(int(kFaceTag));
    out.WriteDWORD(s.Faces.NValues);
    for (int i = 0; i < s.Faces.NValues; ++i) {
        const FacePatch& f = s.Faces[i];
        const int n = PointCount(f);
        if (n == 0) {
            out.WriteBYTE(0);
            continue;
        }
        // The choice rests on FreezeState, not on the values, so the state must be current before
        // saving; only state 1 writes the single values.
        if (f.FreezeState != 1) {
            out.WriteBYTE(f.FreezeState == 2 ? 2 : 1);
            continue;
        }
        out.WriteBYTE(3);
        std::vector<float> values(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) values[size_t(j)] = f.MicroVertices[j].Freeze;
        int w = f.Width, h = f.Height;
        if (w > kMaxStoredSide || h > kMaxStoredSide) {
            // A side is one byte: larger grids are kept resampled down to 255.
            const int W = std::min(w, kMaxStoredSide), H = std::min(h, kMaxStoredSide);
            hooks::Log("Freeze file: face %d has a %d x %d grid, stored as %d x %d", i, w, h, W, H);
            values = Resample(values.data(), w, h, W, H);
            w = W;
            h = H;
        }
        out.WriteBYTE(w);
        out.WriteBYTE(h);
        out.Write(values.data(), int(values.size() * sizeof(float)));
    }
}

bool TileHasFreeze(const scene::MicroVertexTile& tile) {
    for (const scene::GridTexel& g : tile.Texels)
        if (g.Freeze != 0) return true;
    return false;
}

void WriteTiles(PaintScene& s, BinStream& out) {
    out.WriteDWORD(int(kTileTag));
    out.WriteDWORD(s.RenderTargets.NValues);
    for (int r = 0; r < s.RenderTargets.NValues; ++r) {
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(r);
        if (!grid) {
            // A target without a grid still writes a zero count, because the reader matches the
            // entries to render targets by position.
            out.WriteDWORD(0);
            continue;
        }
        // The tiles are gathered first because their count goes in front of them. Those without
        // any freeze are left out to keep the file small.
        std::vector<std::pair<UniKey2, const scene::MicroVertexTile*>> tiles;
        decltype(grid->Tiles)::Iterator it;
        grid->Tiles.Begin(it);
        while (const auto* node = grid->Tiles.NextNode(it))
            if (node->value && TileHasFreeze(*node->value)) tiles.emplace_back(node->key, node->value);
        out.WriteDWORD(int(tiles.size()));
        for (const auto& [key, tile] : tiles) {
            out.WriteWORD(int(key.k1));
            out.WriteWORD(int(key.k2));
            uint16_t values[256];
            for (int k = 0; k < 256; ++k) values[k] = tile->Texels[k].Freeze;
            out.Write(values, int(sizeof(values)));
        }
    }
}

template <class F>
void ForCellVertices(voxel::VolumeObject& volume, F&& f) {
    voxel::VolumeObject::CellTable::Iterator it;
    volume.cells.Begin(it);
    while (auto* node = volume.cells.NextNode(it)) {
        voxel::VoxelCell* cell = node->value;
        if (!cell || !cell->mesh) continue;
        f(*cell, node->key);
    }
}

void WriteVolumes(BinStream& out) {
    out.WriteDWORD(int(kVolumeTag));
    out.WriteDWORD(voxel::VolumeList.NValues);
    for (int i = 0; i < voxel::VolumeList.NValues; ++i) {
        voxel::VolumeObject* volume = voxel::VolumeList[i];
        const char* name = volume && volume->name.string.text ? volume->name.string.text : "";
        // The length includes the closing zero: a name of two characters is stored with length 3,
        // and an empty one with length 1.
        const int length = int(std::strlen(name)) + 1;
        out.WriteDWORD(volume ? volume->volumeId : 0);
        out.WriteDWORD(length);
        out.Write(name, length);
        // Vertices are copied out cell by cell, so a position shared by several cells can appear
        // more than once; the reader merges such repeats.
        std::vector<voxel::CellVertex> frozen;
        if (volume)
            ForCellVertices(*volume, [&](voxel::VoxelCell& cell, const UniKey3&) {
                for (int j = 0; j < cell.mesh->vertices.Count(); ++j)
                    if (cell.mesh->vertices[j].freeze != 0) frozen.push_back(cell.mesh->vertices[j]);
            });
        out.WriteDWORD(int(frozen.size()));
        for (const voxel::CellVertex& v : frozen) {
            out.Write(v.position, 12);
            out.WriteWORD(v.freeze);
        }
    }
}

// Reads from a file held in memory; every read is checked against the end.
class Reader {
public:
    explicit Reader(std::vector<uint8_t> data) : data_(std::move(data)) {}
    // Cannot wrap below zero, because pos_ moves forward only after the size has been checked
    // against the bytes left.
    size_t Left() const { return data_.size() - pos_; }
    bool Bytes(void* out, size_t n) {
        // Comparing n with the bytes left, instead of adding it to pos_, keeps a huge n from
        // overflowing. A failed read leaves both the position and the output as they were.
        if (n > Left()) return false;
        if (n) std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool U32(uint32_t* v) { return Bytes(v, 4); }
    bool U16(uint16_t* v) { return Bytes(v, 2); }
    bool U8(uint8_t* v) { return Bytes(v, 1); }
    bool Skip(size_t n) {
        if (n > Left()) return false;
        pos_ += n;
        return true;
    }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

// True for a face without points as well, so the caller tests the point count first. AllAbove
// works the same way.
bool AllBelow(const FacePatch& f, float limit) {
    for (int j = 0; j < PointCount(f); ++j)
        if (f.MicroVertices[j].Freeze >= limit) return false;
    return true;
}
bool AllAbove(const FacePatch& f, float limit) {
    for (int j = 0; j < PointCount(f); ++j)
        if (f.MicroVertices[j].Freeze <= limit) return false;
    return true;
}

// False when the section is missing, holds another face count or is cut
// off; faces read before the cut keep their new values.
bool ReadFaces(PaintScene& s, Reader& in, const char* path) {
    uint32_t tag = 0, n = 0;
    if (!in.U32(&tag) || tag != kFaceTag) {
        hooks::Log("Freeze file \"%s\": no face section", path);
        return false;
    }
    // The count has to match exactly, since the entries are assigned to faces by index and a
    // different model would receive the values on the wrong faces.
    if (!in.U32(&n) || n != uint32_t(s.Faces.NValues)) {
        hooks::Log("Freeze file \"%s\": made for %u faces, the model has %d", path, n, s.Faces.NValues);
        return false;
    }
    std::vector<float> stored;
    for (int i = 0; i < int(n); ++i) {
        FacePatch& f = s.Faces[i];
        uint8_t code = 0;
        if (!in.U8(&code) || code > 3) {
            hooks::Log("Freeze file \"%s\": face %d is damaged", path, i);
            return false;
        }
        uint8_t w = 0, h = 0;
        if (code == 3) {
            // The size is checked before the buffer is made, so the read below cannot come up
            // short. The largest grid, 255 x 255 floats, takes 260100 bytes.
            if (!in.U8(&w) || !in.U8(&h) || size_t(w) * h * 4 > in.Left()) {
                hooks::Log("Freeze file \"%s\": face %d is cut off", path, i);
                return false;
            }
            stored.resize(size_t(w) * h);
            in.Bytes(stored.data(), stored.size() * 4);
        }
        // This test comes after the stored grid has been read, so that a face skipped here still
        // leaves the reader at the start of the next entry.
        const int count = PointCount(f);
        if (count == 0 || code == 0) continue;
        if (code == 1 || code == 2) {
            const bool frozen = code == 2;
            // A face already within 0.001 of the wanted value is left alone, which spares it the
            // layer data and the dirty mark.
            if (frozen ? AllAbove(f, 0.999f) : AllBelow(f, 0.001f)) continue;
            s.EnsureFaceLayerData(i);
            for (int j = 0; j < count; ++j) f.MicroVertices[j].Freeze = frozen ? 1.0f : 0.0f;
            s.SetFaceDirty(i);
            f.FreezeState = frozen ? 2 : 0;
            continue;
        }
        if (w == 0 || h == 0) continue;
        s.EnsureFaceLayerData(i);
        f.FreezeState = 1;
        if (w == f.Width && h == f.Height) {
            for (int j = 0; j < count; ++j) f.MicroVertices[j].Freeze = stored[size_t(j)];
        } else {
            // Reached when the model's grid differs from the stored one, either because its size
            // has changed or because a side over 255 was reduced on saving.
            const std::vector<float> values = Resample(stored.data(), w, h, f.Width, f.Height);
            for (int j = 0; j < count; ++j) f.MicroVertices[j].Freeze = values[size_t(j)];
        }
        s.UpdateFreezeState(i);
        s.SetFaceDirty(i);
    }
    return true;
}

bool ReadTiles(PaintScene& s, Reader& in, const char* path) {
    uint32_t tag = 0, count = 0;
    if (!in.U32(&tag) || tag != kTileTag || !in.U32(&count)) {
        hooks::Log("Freeze file \"%s\": no texel section", path);
        return false;
    }
    for (uint32_t r = 0; r < count; ++r) {
        uint32_t tiles = 0;
        if (!in.U32(&tiles) || uint64_t(tiles) * kTileBytes > in.Left()) {
            hooks::Log("Freeze file \"%s\": texel store %u is cut off", path, r);
            return false;
        }
        scene::MicroVertexGrid* grid = r < uint32_t(s.RenderTargets.NValues) ? s.GetRenderTargetGrid(int(r)) : nullptr;
        // The tiles are still stepped over, so the count of the next store is read from the right
        // place.
        if (!grid) {
            in.Skip(size_t(tiles) * kTileBytes);
            continue;
        }
        if (tiles == 0) continue;
        decltype(grid->Tiles)::Iterator it;
        grid->Tiles.Begin(it);
        while (const auto* node = grid->Tiles.NextNode(it)) {
            scene::MicroVertexTile* tile = node->value;
            // When the file has tiles for this store, freeze already present is cleared before
            // they are applied, since the file lists only tiles with some freeze. Tiles that have
            // none are not marked changed.
            if (!tile || !TileHasFreeze(*tile)) continue;
            for (scene::GridTexel& g : tile->Texels) g.Freeze = 0;
            tile->MarkChanged();
            grid->ChangedTiles.Replace(node->key, 1);
        }
        for (uint32_t t = 0; t < tiles; ++t) {
            uint16_t x = 0, y = 0, values[256];
            in.U16(&x);
            in.U16(&y);
            in.Bytes(values, sizeof(values));
            scene::TileCursor cursor;
            // Keys count tiles of 16 x 16 texels, and the lookup wants texels: key 3 becomes 48.
            // The tile's values have been read by now, so a failed lookup loses only this tile.
            if (!grid->GetTile(cursor, int(x) * 16, int(y) * 16, false, true, false) || !cursor.Tile) continue;
            cursor.Tile->MarkChanged();
            for (int k = 0; k < 256; ++k) cursor.Tile->Texels[k].Freeze = values[k];
        }
    }
    return true;
}

// The whole list is searched by id before any name is compared, so a volume with the right id wins
// over an earlier one that merely has the same name. Among equal names the first is taken.
voxel::VolumeObject* FindVolume(uint32_t id, const char* name) {
    for (int i = 0; i < voxel::VolumeList.NValues; ++i)
        if (voxel::VolumeList[i] && uint32_t(voxel::VolumeList[i]->volumeId) == id) return voxel::VolumeList[i];
    for (int i = 0; i < voxel::VolumeList.NValues; ++i) {
        voxel::VolumeObject* v = voxel::VolumeList[i];
        if (v && v->name.string.text && std::strcmp(v->name.string.text, name) == 0) return v;
    }
    return nullptr;
}

// Stored values are matched to vertices by position, not by index, so they can be applied even if
// the mesh lists its vertices in another order. A vertex with no stored point nearby gets 0, which
// clears freeze that the file does not hold.
void ApplyVolume(voxel::VolumeObject& volume, const comms::PointWeldGrid& table, const std::vector<uint16_t>& values) {
    ForCellVertices(volume, [&](voxel::VoxelCell& cell, const UniKey3& key) {
        bool touched = false;
        for (int j = 0; j < cell.mesh->vertices.Count(); ++j) {
            voxel::CellVertex& v = cell.mesh->vertices[j];
            const uint16_t old = v.freeze;
            const int found = table.FindNearest(v.position[0], v.position[1], v.position[2], 0);
            const uint16_t value = found >= 0 && size_t(found) < values.size() ? values[size_t(found)] : 0;
            if (value == old) continue;
            // The cell is requested once, just before its first change; cells where every value
            // stays the same are neither requested nor marked.
            if (!touched) {
                volume.GetCell(int32_t(key.k1), int32_t(key.k2), int32_t(key.k3), false, true);
                touched = true;
            }
            v.freeze = value;
            const float l = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
            // The length of the normal carries the freeze as well: 1 for none, 2 for full. A
            // normal (0, 0, 1) with value 65535 becomes (0, 0, 2). The old length is divided out
            // first, so repeated loads do not add up, and a zero normal stays zero.
            const float k = l > 0 ? (1.0f + float(value) / 65535.0f) / l : 0.0f;
            for (float& c : v.normal) c *= k;
        }
        if (touched) volume.MarkCellChanged(int32_t(key.k1), int32_t(key.k2), int32_t(key.k3), true, false);
    });
}

void ReadVolumes(Reader& in, const char* path) {
    uint32_t tag = 0, count = 0;
    if (!in.U32(&tag) || tag != kVolumeTag || !in.U32(&count)) {
        hooks::Log("Freeze file \"%s\": no voxel section", path);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, length = 0, vertices = 0;
        if (!in.U32(&id) || !in.U32(&length) || length > in.Left()) {
            hooks::Log("Freeze file \"%s\": volume %u is cut off", path, i);
            return;
        }
        // The extra zero byte ends the name even if the stored text has no terminator, as the name
        // is later compared with strcmp.
        std::vector<char> name(size_t(length) + 1, '\0');
        in.Bytes(name.data(), length);
        if (!in.U32(&vertices) || uint64_t(vertices) * kVertexBytes > in.Left()) {
            hooks::Log("Freeze file \"%s\": volume %u is cut off", path, i);
            return;
        }
        comms::PointWeldGrid table;
        // The extra 1 keeps the size above zero for a volume stored without frozen vertices.
        table.Init(int(vertices) + 1, 0.01f);
        std::vector<uint16_t> values;
        values.reserve(vertices);
        for (uint32_t k = 0; k < vertices; ++k) {
            float p[3];
            uint16_t word = 0;
            in.Bytes(p, 12);
            in.U16(&word);
            const int index = table.FindOrAdd(p[0], p[1], p[2], 0);
            // A value is added only when the point opened a new index, which keeps values in step
            // with the table. If the third vertex coincides with the first, the indices run 0, 1,
            // 0 and values holds two entries, the first one winning.
            if (index >= 0 && size_t(index) == values.size()) values.push_back(word);
        }
        // The vertices have been read in full by now, so a volume that is not found does not
        // disturb the next one.
        if (voxel::VolumeObject* target = FindVolume(id, name.data())) ApplyVolume(*target, table, values);
    }
}

}  // namespace

void SaveFreezeFile(PaintScene& s, const char* path) {
    if (!path) return;
    FileWriteBinStream out(path);
    if (!out.IsOpen()) {
        hooks::Log("Freeze file \"%s\": cannot be written", path);
        return;
    }
    WriteFaces(s, out);
    WriteTiles(s, out);
    WriteVolumes(out);
    out.Close();
}

bool LoadFreezeFile(PaintScene& s, const char* path) {
    if (!path) return false;
    FileReadBinStream file(path);
    if (!file.IsOpen()) {
        hooks::Log("Freeze file \"%s\": cannot be opened", path);
        return false;
    }
    const int size = file.Size();
    std::vector<uint8_t> bytes(size_t(std::max(0, size)));
    // The whole file is loaded before the scene is touched, so a file that cannot be read changes
    // nothing and leaves no undo step.
    if (size < 0 || file.Read(bytes.data(), size) != size) {
        hooks::Log("Freeze file \"%s\": cannot be read", path);
        return false;
    }
    // Pushed before any section is applied, because a damaged file can fail halfway with some
    // faces already changed.
    scene::PushFreezeUndo();
    Reader in(std::move(bytes));
    const bool faces = ReadFaces(s, in, path);
    // A section that fails ends the load, as the start of the next one is then unknown.
    if (faces && ReadTiles(s, in, path)) ReadVolumes(in, path);
    // Runs even after a failure, since faces read before a cut have new values and are marked
    // dirty.
    s.UpdateDirtyFaces(false, -1);
    if (BasicTool* tool = GetActiveTool()) tool->OnFreezeChanged();
    // Only the face section decides the result; trouble in the texel or voxel section is logged
    // but still answers true.
    return faces;
}

}  // namespace paint
