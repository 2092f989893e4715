// The undo records of the texel stores' tiles ("SUPL"), of the freeze values
// ("FRIZ") and of the hidden faces ("PHID").
#include <algorithm>
#include <cstring>
#include <vector>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "paint/tools/basic_tool.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/backup_item.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"

namespace scene {

namespace {

constexpr uint32_t kPlaneTag = MakeFourCC("SUPL");
constexpr uint32_t kFreezeTag = MakeFourCC("FRIZ");
constexpr uint32_t kHideTag = MakeFourCC("PHID");

void EmptyFaceBackups(PaintScene& s) {
    s.DiscardFaceLayerData();
    for (FacePatch& f : s.Faces) f.CachedSnapshot = nullptr;
}

void DropCachedBuffers(MicroVertexTile& tile) {
    ::operator delete(tile.StrokeBuffer);
    tile.StrokeBuffer = nullptr;
    FreeLayerEntry(tile.WorkingCopy);
    tile.WorkingCopy = nullptr;
}

void WriteTileEntry(BinStream& out, int renderTarget, int tx, int ty, const TileLayerEntry& entry,
                    const uint16_t* freeze) {
    out.WriteDWORD(renderTarget + 1);
    out.WriteDWORD(entry.LayerID);
    out.WriteDWORD(tx);
    out.WriteDWORD(ty);
    uint8_t image[kEntryImageBytes];
    WriteEntryImage(entry, image);
    out.Write(image, kEntryImageBytes);
    out.WriteWORD(freeze ? 1 : 0);
    if (freeze) out.Write(freeze, kTileTexels * 2);
}

// Whether a tile's saved entries and freeze values still match what it holds:
// the stroke saved it but nothing in it was changed.
bool TileUnchanged(const MicroVertexTile& tile) {
    auto same = [&](const TileLayerEntry& saved) {
        const TileLayerEntry* live = tile.EntryOf(saved.LayerID);
        if (!live) return saved.IsEmpty();
        return std::memcmp(live->Texels, saved.Texels, sizeof saved.Texels) == 0;
    };
    if (tile.StrokeSnapshot && !same(*tile.StrokeSnapshot)) return false;
    for (int i = 0; i < tile.Backups.Count(); ++i)
        if (tile.Backups[i] && !same(*tile.Backups[i])) return false;
    if (tile.FreezeSnapshot)
        for (int k = 0; k < kTileTexels; ++k)
            if (tile.FreezeSnapshot[k] != tile.Texels[k].Freeze) return false;
    return true;
}

// Whether any saved tile of any texel store differs from what it holds now.
bool AnyTileChanged(PaintScene& s) {
    bool changed = false;
    for (int i = 0; i < s.RenderTargets.Count() && !changed; ++i) {
        MicroVertexGrid* grid = s.GetRenderTargetGrid(i);
        if (!grid || !grid->SnapshotTaken) continue;
        grid->ForEachTile([&](int, int, MicroVertexTile* tile) { changed = changed || !TileUnchanged(*tile); });
    }
    return changed;
}

// A tile's stroke-start copies, freeze copy and backups are let go.
void DropTileSnapshots(MicroVertexTile& tile) {
    FreeLayerEntry(tile.StrokeSnapshot);
    tile.StrokeSnapshot = nullptr;
    ::operator delete(tile.FreezeSnapshot);
    tile.FreezeSnapshot = nullptr;
    for (TileLayerEntry* b : tile.Backups) FreeLayerEntry(b);
    tile.Backups.Free();
}

// Frees the entries the tiles saved for a step, as a pushed step does.
void ReleaseSavedTiles(PaintScene& s) {
    for (int i = 0; i < s.RenderTargets.Count(); ++i) {
        MicroVertexGrid* grid = s.GetRenderTargetGrid(i);
        if (!grid || !grid->SnapshotTaken) continue;
        grid->ForEachTile([&](int, int, MicroVertexTile* tile) {
            DropCachedBuffers(*tile);
            DropTileSnapshots(*tile);
        });
        grid->SnapshotTaken = false;
    }
    EmptyFaceBackups(s);
}

// The "SUPL" record of every changed tile. keep: the saved entries stay and
// the current layer's saved copy is refreshed from the live entry.
void PushPlaneStep(bool keep) {
    PaintScene& s = AppScene;
    FILE_WriteBinStream step(nullptr, true);
    step.WriteDWORD(int(kPlaneTag));
    OneBackupItem pen;
    pen.WritePenState(step);
    step.WriteDWORD(s.CurrentLayerId);
    const char* text = s.LayerListXml.c_str();
    const int n = int(std::strlen(text));
    step.WriteDWORD(n ? n + 1 : 0);
    if (n) step.Write(text, n + 1);
    for (int i = 0; i < s.RenderTargets.Count(); ++i) {
        MicroVertexGrid* grid = s.GetRenderTargetGrid(i);
        if (!grid || !grid->SnapshotTaken) continue;
        grid->ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            DropCachedBuffers(*tile);
            if (tile->StrokeSnapshot) WriteTileEntry(step, i, tx, ty, *tile->StrokeSnapshot, tile->FreezeSnapshot);
            for (TileLayerEntry* b : tile->Backups) WriteTileEntry(step, i, tx, ty, *b, nullptr);
            if (keep) {
                if (tile->StrokeSnapshot && tile->Current)
                    std::memcpy(static_cast<void*>(tile->StrokeSnapshot), tile->Current, sizeof(TileLayerEntry));
                return;
            }
            DropTileSnapshots(*tile);
        });
        grid->SnapshotTaken = false;
    }
    step.WriteDWORD(0);
    PushUndoChunk(step);
    EmptyFaceBackups(s);
}

// Faces filed in the texture-space cells of tile (tx, ty) are redrawn.
void InvalidateTileFaces(PaintScene& s, const MicroVertexGrid& grid, int tx, int ty) {
    if (s.UVGridFaces.NodesInUse() == 0 || grid.Width <= 0 || grid.Height <= 0) return;
    const int x0 = tx * kTileSide * 1024 / grid.Width, x1 = (tx + 1) * kTileSide * 1024 / grid.Width;
    const int y0 = ty * kTileSide * 1024 / grid.Height, y1 = (ty + 1) * kTileSide * 1024 / grid.Height;
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            decltype(s.UVGridFaces)::Iterator it;
            s.UVGridFaces.BeginKey(UniKey2(uint32_t(cx), uint32_t(cy)), it);
            while (const int* face = s.UVGridFaces.NextValue(it))
                if (*face >= 0 && *face < s.Faces.NValues) s.InvalidateFaceCells(*face);
        }
}

class PlanePicUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kPlaneTag; }
    void Apply(BinStream& in) override {
        PaintScene& s = AppScene;
        s.LayerListXml.Set("");
        _str before;
        paint::ListBeforeUndo(s, before);
        OneBackupItem pen;
        pen.ReadPenState(in);
        const int layerId = int(in.ReadDWORD());
        const uint32_t n = in.ReadDWORD();
        std::vector<char> text;
        if (n > 0 && n <= uint32_t(BinaryBytesLeft(&in))) {
            text.assign(n + 1, 0);
            in.Read(text.data(), int(n));
        }
        // Restored first: the entries of layers the list no longer holds are
        // kept aside meanwhile (paint::DetachTileEntry), and the reverse step
        // takes them from there, so that redo brings those layers back whole.
        paint::LayerListChanges changes;
        if (!text.empty() && text[0]) paint::RestoreLayerListXml(s, text.data(), &changes);
        constexpr int kEntryBytes = 16 + kEntryImageBytes + 2;
        while (BinaryBytesLeft(&in) >= kEntryBytes) {
            const uint32_t target = in.ReadDWORD();
            if (target == 0) break;
            const int id = int(in.ReadDWORD());
            const int tx = int(in.ReadDWORD()), ty = int(in.ReadDWORD());
            uint8_t image[kEntryImageBytes];
            in.Read(image, kEntryImageBytes);
            const bool hasFreeze = in.ReadWORD() == 1;
            uint16_t freeze[kTileTexels] = {};
            if (hasFreeze) in.Read(freeze, int(sizeof freeze));
            // An entry whose render target or tile is gone is read past
            // rather than ending the apply: ending there would leave the
            // entries after it unrestored and store no reverse record, so
            // the step could not be redone and the stroke state would stay
            // as the step found it.
            MicroVertexGrid* grid = s.GetRenderTargetGrid(int(target) - 1);
            MicroVertexTile* tile = grid ? grid->TileAt(tx, ty) : nullptr;
            if (!tile) continue;
            InvalidateTileFaces(s, *grid, tx, ty);
            DropCachedBuffers(*tile);
            tile->MarkChanged();
            const bool isCurrent = tile->Current && tile->Current->LayerID == id;
            const TileLayerEntry* kept = tile->EntryOf(id) ? nullptr : paint::DetachedTileEntry(grid, tx, ty, id);
            if (kept) {
                bool have = false;
                for (const TileLayerEntry* b : tile->Backups) have = have || b->LayerID == id;
                if (!have) {
                    TileLayerEntry* copy = AllocLayerEntry();
                    std::memcpy(static_cast<void*>(copy), kept, sizeof(TileLayerEntry));
                    tile->Backups.Add(copy);
                }
            } else if (!(isCurrent && tile->TakeStrokeSnapshot())) {
                tile->BackupLayer(id, true);
            }
            if (hasFreeze) tile->TakeFreezeSnapshot();
            grid->SnapshotTaken = true;
            if (hasFreeze)
                for (int k = 0; k < kTileTexels; ++k) tile->Texels[k].Freeze = freeze[k];
            grid->MarkTileChanged(tx, ty, *tile);
            // A layer the restored list does not hold had no paint before
            // the step: its entry stays away, and the layer is not made
            // again for it.
            if (paint::LayerPosition(s, id) < 0) {
                tile->DropLayerIfEmpty(id);
                continue;
            }
            OneLayerInfo* layer = s.GetLayerById(id);
            TileLayerEntry* live = tile->FindLayer(s, layer, true);
            if (!live) continue;
            ReadEntryImage(*live, image);
            live->LayerID = id;
            live->Layer = layer;
            // An entry that comes back empty stood for no paint: it goes.
            if (live->IsEmpty()) tile->DropLayerIfEmpty(id);
        }
        (void)layerId;
        paint::RecompositeLayerListChanges(s, changes);
        s.LayerListXml = before;
        if (paint::StrokeMode == 4 || paint::StrokeMode == 5) PushPlaneStep(true);
        else PushPlaneStep(false);
        pen.RestorePenState();
    }
};

// ---- "FRIZ"

uint8_t FreezeByte(float v) {
    const float b = v * 255.0f;
    return b >= 255.0f ? 255 : b > 0.0f ? uint8_t(b) : 0;
}

template <class F>
void ForEachGridTexel(PaintScene& s, int face, F&& f) {
    const FacePatch& p = s.Faces[face];
    MicroVertexGrid* grid = p.TexelList ? s.GetRenderTargetGrid(p.RenderTarget) : nullptr;
    if (!grid) return;
    const FaceTexel* texels = p.TexelList->Texels();
    TileCursor cursor;
    for (int i = 0; i < p.TexelList->Count; ++i) {
        if (!grid->GetTile(cursor, texels[i].X, texels[i].Y, false, true, false)) continue;
        f(cursor.Tile->Texels[cursor.Index], *cursor.Tile);
    }
}

class FreezeUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kFreezeTag; }
    void Apply(BinStream& in) override {
        PaintScene& s = AppScene;
        PushFreezeUndo();
        for (int face = 0; face < s.Faces.NValues && BinaryBytesLeft(&in) > 0; ++face) {
            FacePatch& f = s.Faces[face];
            if (f.MicroVertices) {
                const int n = std::max(0, int(f.Width)) * std::max(0, int(f.Height));
                const uint8_t code = in.ReadBYTE();
                if (code == 2) {
                    std::vector<uint8_t> values(size_t(n), 0);
                    in.Read(values.data(), n);
                    for (int i = 0; i < n; ++i) f.MicroVertices[i].Freeze = float(values[size_t(i)]) / 255.0f;
                    f.FreezeState = 1;
                } else {
                    for (int i = 0; i < n; ++i) f.MicroVertices[i].Freeze = code == 1 ? 1.0f : 0.0f;
                    f.FreezeState = code == 1 ? 2 : 0;
                }
                continue;
            }
            ForEachGridTexel(s, face, [&](GridTexel& t, MicroVertexTile& tile) {
                t.Freeze = in.ReadWORD();
                tile.MarkChanged();
            });
        }
        s.SetAllDirty();
        s.UpdateDirtyFaces(false, -1);
        paint::GetActiveTool()->OnFreezeChanged();
    }
};

// ---- "PHID"

class PolyHideUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kHideTag; }
    void Apply(BinStream& in) override {
        PaintScene& s = AppScene;
        PushHideUndo();
        // The UV view leaves hidden faces out of its drawing and picking: it
        // follows the restored flags as it follows the hide commands.
        if (retopo::ClusteredMesh* uv = retopo::UVToolMesh()) uv->Changed = true;
        const uint32_t count = in.ReadDWORD();
        // A model changed since the step was written is left as it is.
        if (count != uint32_t(s.Faces.NValues)) return;
        const uint32_t words = count / 32 + 1;
        if (uint64_t(words) * 4 > uint64_t(BinaryBytesLeft(&in))) return;
        std::vector<uint32_t> bits(words, 0);
        in.Read(bits.data(), int(words * 4));
        bool changed = false;
        for (uint32_t i = 0; i < count; ++i) {
            const bool hidden = (bits[i / 32] >> (i % 32)) & 1u;
            FacePatch& f = s.Faces[int(i)];
            if (hidden == !f.Visible) continue;
            f.Visible = hidden ? 0 : 1;
            s.InvalidateFaceCells(int(i));
            changed = true;
        }
        // The drawn meshes leave hidden faces out: they are made again, as
        // the hide tool makes them after hiding.
        if (changed) s.CreateMeshes();
    }
};

}  // namespace

BasicUndoMaker* NewPlanePicUndo() { return new PlanePicUndo(); }
BasicUndoMaker* NewFreezeUndo() { return new FreezeUndo(); }
BasicUndoMaker* NewPolyHideUndo() { return new PolyHideUndo(); }

bool AnyGridChanged() {
    for (int i = 0; i < AppScene.RenderTargets.Count(); ++i)
        if (const MicroVertexGrid* grid = AppScene.GetRenderTargetGrid(i); grid && grid->SnapshotTaken) return true;
    return false;
}

bool PushPlaneUndo() {
    if (!AnyGridChanged()) return false;
    PaintScene& s = AppScene;
    // A stroke that saved tiles and changed none of them (a tool that only
    // reads, or whose action missed the paint) leaves no step: an empty step
    // would make the next Ctrl+Z seem to do nothing.
    if (!AnyTileChanged(s) && !s.LayerListXml.c_str()[0]) {
        ReleaseSavedTiles(s);
        return false;
    }
    PushPlaneStep(false);
    return true;
}

void PushPlaneUndoAll() { PushPlaneStep(true); }

void PushFreezeUndo() {
    PaintScene& s = AppScene;
    FILE_WriteBinStream step(nullptr, true);
    step.WriteDWORD(int(kFreezeTag));
    std::vector<uint8_t> bytes;
    for (int face = 0; face < s.Faces.NValues; ++face) {
        const FacePatch& f = s.Faces[face];
        if (f.MicroVertices) {
            const int n = std::max(0, int(f.Width)) * std::max(0, int(f.Height));
            if (f.FreezeState == 0 || f.FreezeState == 2) {
                step.WriteBYTE(f.FreezeState == 0 ? 0 : 1);
                continue;
            }
            step.WriteBYTE(2);
            bytes.resize(size_t(n));
            for (int i = 0; i < n; ++i) bytes[size_t(i)] = FreezeByte(f.MicroVertices[i].Freeze);
            step.Write(bytes.data(), n);
            continue;
        }
        ForEachGridTexel(s, face, [&](GridTexel& t, MicroVertexTile&) { step.WriteWORD(t.Freeze); });
    }
    PushUndoChunk(step);
}

void PushHideUndo() {
    PaintScene& s = AppScene;
    MemoryBinStream step;
    step.WriteDWORD(int(kHideTag));
    const int count = s.Faces.NValues;
    step.WriteDWORD(count);
    uint32_t word = 0;
    for (int i = 0; i < count; ++i) {
        if (!s.Faces[i].Visible) word |= 1u << (i % 32);
        if (i % 32 == 31) {
            step.WriteDWORD(int(word));
            word = 0;
        }
    }
    step.WriteDWORD(int(word));
    PushUndoChunk(step);
}

}  // namespace scene
