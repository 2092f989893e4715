// The face undo records of the paint model: "MESH" (the face texels of the
// layers an edit touched, from the backup table) and "FFUN" (whole faces with
// their texel grids), and the offset of a layer's texels along their
// directions.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "comms/core/mainloop.h"
#include "paint/tools/frame_tools.h"
#include "paint/layers/layers.h"
#include "scene/model/backup_item.h"
#include "retopo/mesh/undo_groups.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/faces/ptex_occupancy.h"
#include "scene/file/undo_store.h"

namespace scene {

namespace {

constexpr uint32_t kMeshTag = MakeFourCC("MESH");
constexpr uint32_t kFullFaceTag = MakeFourCC("FFUN");
// A "MESH" step this long or longer is applied but cannot be redone.
constexpr int kLargestRedoableStep = 12000000;

size_t TexelsOf(const FacePatch& f) {
    return f.MicroVertices && f.Width > 0 && f.Height > 0 ? size_t(f.Width) * size_t(f.Height) : 0;
}

void* CopyBlock(const void* from, size_t bytes) {
    if (!from || !bytes) return nullptr;
    void* to = ::operator new(bytes);
    std::memcpy(to, from, bytes);
    return to;
}

// A deep copy of a snapshot (the work area is not carried).
FaceLayerSnapshot Clone(const FaceLayerSnapshot& s, size_t texels) {
    FaceLayerSnapshot c = s;
    c.scratch = nullptr;
    c.layerTexels = CopyBlock(s.layerTexels, texels * sizeof(LayerMicroVertex));
    c.coverage = CopyBlock(s.coverage, texels * 4);
    c.baseNormals = CopyBlock(s.baseNormals, texels * 12);
    return c;
}

// Writes "MESH", the redoable word and the item into a pathless writer and
// pushes it.
void PushMeshStep(OneBackupItem& item, bool redoable) {
    FILE_WriteBinStream step(nullptr, true);
    step.WriteDWORD(int(kMeshTag));
    step.WriteDWORD(redoable ? 1 : 0);
    item.Write(step);
    PushUndoChunk(step);
}

void ClearCachedSnapshots(PaintScene& s) {
    for (FacePatch& f : s.Faces) f.CachedSnapshot = nullptr;
}

// Captures the face's present state on the snapshot's layer.
FaceLayerSnapshot CaptureLike(PaintScene& s, const FaceLayerSnapshot& like) {
    FaceLayerSnapshot c;
    const int current = s.CurrentLayerId;
    s.CurrentLayerId = like.layerId;
    s.CaptureFaceLayerSnapshot(like.face, c, true);
    s.CurrentLayerId = current;
    // A block that the step just before in the same undo took away with the
    // layer list is the present state all the same.
    const size_t n = TexelsOf(s.Faces[like.face]);
    if (!c.layerTexels && n && !s.Faces[like.face].FindLayerBlock(like.layerId))
        if (const LayerMicroVertex* kept = paint::DetachedFaceBlock(like.face, like.layerId))
            c.layerTexels = CopyBlock(kept, n * sizeof(LayerMicroVertex));
    if (c.scratch) ::operator delete(c.scratch);
    c.scratch = nullptr;
    c.layerId = like.layerId;
    c.written = like.written;
    c.spare = like.spare;
    return c;
}

void RestoreEntry(PaintScene& s, const FaceLayerSnapshot& e) {
    FacePatch& f = s.Faces[e.face];
    if (!e.layerTexels) {
        s.RemoveFaceLayerBlock(e.face, e.layerId);
        return;
    }
    const size_t n = TexelsOf(f);
    if (n) {
        const bool existed = f.FindLayerBlock(e.layerId) != nullptr;
        if (FaceLayerBlock* block = paint::GetFaceLayerData(s, e.face, e.layerId, true))
            std::memcpy(block->Data, e.layerTexels, n * sizeof(LayerMicroVertex));
        // A block brought back below the face's first block takes its place
        // in layer order again.
        if (!existed) paint::OrderFaceBlocks(s, e.face);
        if (e.coverage) {
            const float* freeze = static_cast<const float*>(e.coverage);
            size_t low = 0, high = 0;
            for (size_t i = 0; i < n; ++i) {
                f.MicroVertices[i].Freeze = freeze[i];
                low += freeze[i] < 0.001f;
                high += freeze[i] > 0.999f;
            }
            f.FreezeState = low == n ? 0 : high == n ? 2 : 1;
        }
        if (e.baseNormals) {
            const comms::cVec3* directions = static_cast<const comms::cVec3*>(e.baseNormals);
            for (size_t i = 0; i < n; ++i) f.MicroVertices[i].BaseNormal = directions[i];
        }
    }
    int corners[4];
    if (FirstFourLoopEntries(s, e.face, corners))
        for (int k = 0; k < 4; ++k) {
            const FaceCorner& c = s.Corners[corners[k]];
            if (c.VertexIndex < uint32_t(s.Vertices.NValues))
                s.Vertices[int(c.VertexIndex)].Position.Set(e.cornerPositions[k][0], e.cornerPositions[k][1],
                                                            e.cornerPositions[k][2]);
            if (c.NormalIndex < uint32_t(s.Normals.NValues))
                s.Normals[int(c.NormalIndex)].Set(e.cornerNormals[k][0], e.cornerNormals[k][1], e.cornerNormals[k][2]);
        }
    paint::CompositeFaceLayers(s, e.face);
}

// Restores the item's entries that were not recorded before; with redoable
// the present state is stored as the reverse record first.
// The layer list of the step is restored after the reverse record is taken:
// restoring a list without a layer frees that layer's blocks, and a reverse
// record taken after it would bring the layer back empty.
void ApplyItem(PaintScene& s, OneBackupItem& item, bool redoable, const std::string& layerList,
               paint::LayerListChanges& changes) {
    OneBackupItem capture;
    capture.Scene = &s;
    if (redoable) {
        for (const FaceLayerSnapshot& e : item.Snapshots)
            if (e.written) capture.Snapshots.Add(Clone(e, TexelsOf(s.Faces[e.face])));
        for (const FaceLayerSnapshot& e : item.Snapshots)
            if (!e.written) capture.Snapshots.Add(CaptureLike(s, e));
    }
    if (!layerList.empty()) paint::RestoreLayerListXml(s, layerList.c_str(), &changes);
    for (const FaceLayerSnapshot& e : item.Snapshots)
        if (!e.written) RestoreEntry(s, e);
    if (redoable) {
        PushMeshStep(capture, true);
        for (FaceLayerSnapshot& c : capture.Snapshots) c.FreeBuffers();
    } else {
        DropRedoSteps();
    }
    for (const FaceLayerSnapshot& e : item.Snapshots) {
        if (e.written || !e.layerTexels) continue;
        s.InvalidateFaceCells(e.face);
        const FacePatch& f = s.Faces[e.face];
        s.SetFaceDirty(e.face);
        for (int n : {f.NeighbourBelow, f.NeighbourAbove, f.NeighbourLeft, f.NeighbourRight})
            if (n >= 0 && n < s.Faces.NValues) s.SetFaceDirty(n);
    }
    s.CompositeAllFaces(1, 0, 0);
    s.BuildAllFacePatches(1, 0, 0);
}

class SurfaceUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kMeshTag; }
    void Apply(BinStream& stream) override {
        PaintScene& s = AppScene;
        s.ChangeMark = 1;
        const bool shortEnough = stream.Size() < kLargestRedoableStep;
        _str before;
        paint::ListBeforeUndo(s, before);
        OneBackupItem item;
        item.Scene = &s;
        std::string layerList;
        item.DeferredLayerList = &layerList;
        item.Read(stream);
        // A face step that carries no list is one half of a face and tile
        // step whose tile half carries it: its reverse leaves the list to the
        // tile half's reverse too. Given the list as the tile half has just
        // restored it, redo would take that layer list back with the faces.
        if (layerList.empty()) s.LayerListXml.Set("");
        else s.LayerListXml = before;
        paint::LayerListChanges changes;
        ApplyItem(s, item, shortEnough && item.Flag == 1, layerList, changes);
        paint::RecompositeLayerListChanges(s, changes);
        item.RestorePenState();
        // The restored faces hold their before-state for the next edit.
        for (FaceLayerSnapshot& e : item.Snapshots) {
            const UniKey2 key(uint32_t(e.face), uint32_t(e.layerId));
            FaceLayerSnapshot** have = s.FaceLayerData.Get(key);
            // An earlier undo or redo left the face's state of before this
            // one: the entry just restored is what the face holds now, and
            // kept, the next stroke would start from (and its undo bring
            // back) the earlier state.
            const bool stale = have && *have && !(*have)->written && !e.written;
            if (have && !stale) {
                e.FreeBuffers();
                continue;
            }
            auto* kept = new FaceLayerSnapshot(e);
            // The next stroke keeps this snapshot and accumulates in its work
            // area: without one, every micro-vertex of the face would take
            // the dab's full value (whole faces filled).
            if (const size_t n = TexelsOf(s.Faces[e.face]) * 3 * sizeof(float); n && !kept->scratch)
                kept->scratch = std::memset(::operator new(n), 0, n);
            if (stale) {
                (*have)->FreeBuffers();
                delete *have;
                *have = kept;
            } else {
                s.FaceLayerData.Add(key, kept);
                s.FaceLayerData.GrowIfLoaded();  // an undo step may hold every face
            }
            s.Faces[e.face].CachedSnapshot = kept;
        }
    }
};

// Deletes every entry of the backup table and empties it.
void EmptyBackupTable(PaintScene& s) {
    decltype(s.FaceLayerData)::Iterator it;
    s.FaceLayerData.Begin(it);
    while (FaceLayerSnapshot** v = s.FaceLayerData.NextValue(it))
        if (*v) {
            (*v)->FreeBuffers();
            delete *v;
        }
    s.FaceLayerData.Reset();
    ClearCachedSnapshots(s);
}

// ---- "FFUN"

// A face's "FFUN" record as taken: its header, its buffers and its corners'
// texture coordinates, so that it can be written while the face changes.
struct FullFaceRecord {
    int face = 0, width = 0, height = 0, level = 0;
    size_t texels = 0;
    const PatchMicroVertex* vertices = nullptr;
    std::vector<std::pair<int, const LayerMicroVertex*>> blocks;  // layer id, texels
    std::vector<int> corners;
    std::vector<float> uv;  // two per corner
    std::vector<void*> owned;  // copies of the buffers, freed with the record

    FullFaceRecord() = default;
    FullFaceRecord(FullFaceRecord&& o) noexcept { *this = std::move(o); }
    FullFaceRecord& operator=(FullFaceRecord&& o) noexcept {
        std::swap(face, o.face), std::swap(width, o.width), std::swap(height, o.height), std::swap(level, o.level);
        std::swap(texels, o.texels), std::swap(vertices, o.vertices);
        blocks.swap(o.blocks), corners.swap(o.corners), uv.swap(o.uv), owned.swap(o.owned);
        return *this;
    }
    ~FullFaceRecord() {
        for (void* p : owned) ::operator delete(p);
    }

    // The bytes WriteFullFace writes for it.
    uint64_t Bytes() const {
        return 24 + texels * sizeof(PatchMicroVertex) + uint64_t(blocks.size()) * (4 + texels * sizeof(LayerMicroVertex)) +
               uint64_t(corners.size()) * 12;
    }
};

// Takes the face's record; with `copy` its buffers are copied, so the face
// may change them before the record is written.
FullFaceRecord TakeFullFace(PaintScene& s, int face, bool copy) {
    const FacePatch& f = s.Faces[face];
    FullFaceRecord r;
    r.face = face;
    r.texels = TexelsOf(f);
    r.width = r.texels ? f.Width : 0;
    r.height = r.texels ? f.Height : 0;
    r.level = f.Level;
    r.vertices = f.MicroVertices;
    if (copy && r.texels) {
        void* c = CopyBlock(r.vertices, r.texels * sizeof(PatchMicroVertex));
        r.owned.push_back(c);
        r.vertices = static_cast<const PatchMicroVertex*>(c);
    }
    r.blocks.reserve(size_t(f.LayerBlocks.NValues));
    for (const FaceLayerBlock& b : f.LayerBlocks) {
        const LayerMicroVertex* data = b.Data;
        if (copy && r.texels && data) {
            void* c = CopyBlock(data, r.texels * sizeof(LayerMicroVertex));
            r.owned.push_back(c);
            data = static_cast<const LayerMicroVertex*>(c);
        }
        r.blocks.emplace_back(b.LayerID, data);
    }
    DynArray<int> corners;
    s.GetFaceCorners(face, corners);
    r.corners.assign(corners.begin(), corners.end());
    r.uv.reserve(r.corners.size() * 2);
    for (int c : corners) {
        r.uv.push_back(s.Corners[c].U);
        r.uv.push_back(s.Corners[c].V);
    }
    return r;
}

void WriteFullFace(BinStream& out, const FullFaceRecord& r) {
    const size_t n = r.texels;
    out.WriteDWORD(r.face);
    out.WriteDWORD(r.width);
    out.WriteDWORD(r.height);
    out.WriteDWORD(r.level);
    out.WriteDWORD(int(r.blocks.size()));
    if (n) out.Write(r.vertices, int(n * sizeof(PatchMicroVertex)));
    for (const auto& [layerId, data] : r.blocks) {
        out.WriteDWORD(layerId);
        if (n) out.Write(data, int(n * sizeof(LayerMicroVertex)));
    }
    out.WriteDWORD(int(r.corners.size()));
    for (size_t k = 0; k < r.corners.size(); ++k) {
        out.WriteDWORD(r.corners[k]);
        out.Write(&r.uv[2 * k], 4);
        out.Write(&r.uv[2 * k + 1], 4);
    }
}

// Sets or clears the occupancy bits of the face's rectangle; bits that fall
// outside the plane (texture coordinates outside 0..1) are skipped.
void MarkFaceRectangle(PaintScene& s, int face, bool taken) {
    const FacePatch& f = s.Faces[face];
    if (f.RenderTarget < 0 || f.RenderTarget >= s.RenderTargets.Count()) return;
    MRenderTarget* rt = s.RenderTargets[f.RenderTarget];
    if (!rt || !rt->PtexOccupancy || f.Width <= 0 || f.Height <= 0) return;
    int first = -1;
    ForEachLoopEntry(s, face, [&](int c) {
        if (first < 0) first = c;
    });
    if (first < 0 || first >= s.Corners.NValues) return;
    const int W = rt->rtSizeX, H = rt->rtSizeY;
    const int x = int(std::nearbyint(double(W) * s.Corners[first].U - 0.49999999999));
    const int y = int(std::nearbyint(double(H) * s.Corners[first].V - 0.49999999999));
    for (int row = 0; row < f.Height; ++row)
        for (int col = 0; col < f.Width; ++col) {
            const int bx = x + col, by = y + row;
            if (bx < 0 || by < 0 || bx >= W || by >= H) continue;
            rt->PtexOccupancy->Cells.Set(bx + by * W, taken);
        }
}

class FullFaceUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kFullFaceTag; }
    // Stores no reverse record: the step cannot be redone.
    void Apply(BinStream& in) override {
        PaintScene& s = AppScene;
        const uint32_t count = in.ReadDWORD();
        std::vector<int> done;
        for (uint32_t i = 0; i < count && BinaryBytesLeft(&in) >= 20; ++i) {
            const uint32_t face = in.ReadDWORD();
            const uint32_t w = in.ReadDWORD(), h = in.ReadDWORD(), first = in.ReadDWORD(), k = in.ReadDWORD();
            const uint64_t n = uint64_t(w) * h;
            if (face >= uint32_t(s.Faces.NValues) || w > 32767 || h > 32767 ||
                n * sizeof(PatchMicroVertex) + uint64_t(k) * (4 + n * sizeof(LayerMicroVertex)) >
                    uint64_t(BinaryBytesLeft(&in))) {
                comms::LogMessage("Full-face undo step: face %u does not fit the step; the rest is not read\n", face);
                break;
            }
            MarkFaceRectangle(s, int(face), false);
            FacePatch& f = s.Faces[int(face)];
            f.FreeBuffers();
            f.Width = int16_t(w);
            f.Height = int16_t(h);
            f.Level = uint8_t(first);
            if (n) {
                f.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(n * sizeof(PatchMicroVertex)));
                in.Read(f.MicroVertices, int(n * sizeof(PatchMicroVertex)));
            }
            for (uint32_t b = 0; b < k; ++b) {
                FaceLayerBlock block{};
                block.LayerID = int(in.ReadDWORD());
                block.Layer = s.GetLayerById(block.LayerID);
                block.Data = static_cast<LayerMicroVertex*>(::operator new(n ? n * sizeof(LayerMicroVertex) : 1));
                if (n) in.Read(block.Data, int(n * sizeof(LayerMicroVertex)));
                f.LayerBlocks.Add(block);
            }
            const uint32_t m = in.ReadDWORD();
            for (uint32_t c = 0; c < m && BinaryBytesLeft(&in) >= 12; ++c) {
                const uint32_t index = in.ReadDWORD();
                float uv[2];
                in.Read(uv, 8);
                if (index >= uint32_t(s.Corners.NValues)) continue;
                FaceCorner& corner = s.Corners[int(index)];
                corner.U = corner.SourceU = uv[0];
                corner.V = corner.SourceV = uv[1];
            }
            MarkFaceRectangle(s, int(face), true);
            done.push_back(int(face));
        }
        for (int face : done) {
            s.SetFaceDirty(face);
            paint::CompositeFaceLayers(s, face);
            s.BuildFacePatch(face, false);
            s.InvalidateFaceCells(face);
        }
        s.UpdateDirtyFaces(false, -1);
    }
};

}  // namespace

BasicUndoMaker* NewSurfaceUndo() { return new SurfaceUndo(); }
BasicUndoMaker* NewFullFaceUndo() { return new FullFaceUndo(); }

void PushSurfaceUndo(bool redoable) {
    PaintScene& s = AppScene;
    const bool tiles = AnyGridChanged();
    const bool faces = s.FaceLayerData.NodesInUse() > 0;
    if (tiles && !faces) {
        PushPlaneUndo();
        return;
    }
    ClearCachedSnapshots(s);
    if (!faces) return;
    OneBackupItem item;
    item.Scene = &s;
    std::vector<FaceLayerSnapshot*> empties;
    decltype(s.FaceLayerData)::Iterator it;
    s.FaceLayerData.Begin(it);
    while (auto* node = s.FaceLayerData.NextNode(it)) {
        FaceLayerSnapshot* e = node->value;
        if (!e) {
            // A face without a block of that layer: an entry without texels,
            // unless the face still has none (the stroke only looked at it).
            const int face = int(node->key.k1), layer = int(node->key.k2);
            if (face < 0 || face >= s.Faces.NValues || !paint::GetFaceLayerData(s, face, layer, false)) continue;
            FaceLayerSnapshot none;
            none.face = int(node->key.k1);
            none.layerId = int(node->key.k2);
            item.Snapshots.Add(none);
            continue;
        }
        if (e->face >= 0 && e->face < s.Faces.NValues) s.InvalidateFaceCells(e->face);
        if (!e->written) item.Snapshots.Add(*e);
    }
    if (item.Snapshots.NValues > 0 || s.LayerListXml.c_str()[0]) {
        if (tiles) {
            // Faces and tiles changed together: the face step carries no layer
            // list, the tile step carries it, and a marker joins the two.
            _str text = s.LayerListXml;
            s.LayerListXml.Set("");
            PushMeshStep(item, redoable);
            s.LayerListXml = text;
            item.Snapshots.NValues = 0;
            EmptyBackupTable(s);
            // The faces' step stands alone when the tiles turn out unchanged.
            if (PushPlaneUndo()) retopo::PushUndoMarker(2);
        } else {
            PushMeshStep(item, redoable);
        }
        s.LayerListXml.Set("");
    }
    EmptyBackupTable(s);
}

void SnapshotSurfaceUndo() {
    PaintScene& s = AppScene;
    if (AnyGridChanged()) PushPlaneUndoAll();
    bool fresh = false;
    OneBackupItem item;
    item.Scene = &s;
    decltype(s.FaceLayerData)::Iterator it;
    s.FaceLayerData.Begin(it);
    while (FaceLayerSnapshot** v = s.FaceLayerData.NextValue(it)) {
        FaceLayerSnapshot* e = *v;
        if (!e) continue;
        fresh |= !e->written;
        if (e->face >= 0 && e->face < s.Faces.NValues && !s.Faces[e->face].CachedSnapshot)
            s.Faces[e->face].CachedSnapshot = e;
        item.Snapshots.Add(*e);
    }
    if (!fresh) return;
    PushMeshStep(item, true);
    s.FaceLayerData.Begin(it);
    while (FaceLayerSnapshot** v = s.FaceLayerData.NextValue(it))
        if (*v) (*v)->written = 1;
}

struct FullFaceUndoWriter::State {
    std::vector<FullFaceRecord> records;
    std::vector<size_t> stepEnds;  // the end of each step's records
    std::vector<std::unique_ptr<FILE_WriteBinStream>> steps;
    std::vector<void*> kept;
    std::thread worker;
    bool finished = false;

    void WriteSteps() {
        size_t next = 0;
        for (size_t k = 0; k < steps.size(); ++k) {
            FILE_WriteBinStream& step = *steps[k];
            step.WriteDWORD(int(kFullFaceTag));
            step.WriteDWORD(int(stepEnds[k] - next));
            for (; next < stepEnds[k]; ++next) WriteFullFace(step, records[next]);
        }
    }
};

FullFaceUndoWriter::FullFaceUndoWriter(const int* faces, int count, const std::function<bool(int)>& replaced,
                                       bool background, uint64_t stepLimit)
    : state_(new State()) {
    PaintScene& s = AppScene;
    State& st = *state_;
    std::vector<uint64_t> bytes;
    for (int i = 0; i < count; ++i)
        if (faces && faces[i] >= 0 && faces[i] < s.Faces.NValues) {
            // A face whose buffers the caller keeps may change them before they
            // are written: it is copied.
            const bool copy = background && !(replaced && replaced(faces[i]));
            st.records.push_back(TakeFullFace(s, faces[i], copy));
            bytes.push_back(st.records.back().Bytes());
        }
    // Step files are read and written with 32-bit sizes, so a large selection
    // goes into several steps of at most stepLimit bytes (a face that alone is
    // larger gets a step of its own), joined by a marker into one undo.
    size_t next = 0;
    do {
        size_t end = next;
        uint64_t total = 8;
        while (end < st.records.size() && (end == next || total + bytes[end] <= stepLimit)) total += bytes[end++];
        st.stepEnds.push_back(end);
        // Written by the thread of the record itself, through one buffer.
        st.steps.push_back(std::make_unique<FILE_WriteBinStream>(nullptr, !background));
        next = end;
    } while (next < st.records.size() && st.steps.size() < 0xFFFF);
    if (!background) return;
    try {
        st.worker = std::thread([&st] {
            comms::UseProcessAffinity();  // not on the main thread's one processor
            st.WriteSteps();
        });
    } catch (const std::system_error&) {
        st.WriteSteps();  // no thread: written here
    }
}

FullFaceUndoWriter::~FullFaceUndoWriter() { Finish(); }

void FullFaceUndoWriter::Keep(void* buffer) {
    if (!buffer) return;
    if (state_->finished)
        ::operator delete(buffer);
    else
        state_->kept.push_back(buffer);
}

void FullFaceUndoWriter::Finish() {
    State& st = *state_;
    if (st.finished) return;
    st.finished = true;
    if (st.worker.joinable())
        st.worker.join();
    else
        st.WriteSteps();
    PushJoinedSteps(st.steps);
    DropRedoSteps();
    for (void* p : st.kept) ::operator delete(p);
    st.kept.clear();
    st.records.clear();
}

void PushJoinedSteps(std::vector<std::unique_ptr<FILE_WriteBinStream>>& steps) {
    // Only a group of its own is closed here: a push made while an undo or
    // redo holds the trimming leaves that hold in place.
    const bool joined = steps.size() > 1;
    if (joined) BeginStepGroup();
    for (auto& step : steps) {
        PushUndoChunk(*step);
        step.reset();
    }
    if (!joined) return;
    retopo::PushUndoMarker(int(steps.size()));
    EndStepGroup();
}

void PushFullFaceUndo(const int* faces, int count, uint64_t stepLimit) {
    FullFaceUndoWriter writer(faces, count, nullptr, false, stepLimit);
    writer.Finish();
}

void PaintScene::OffsetTexelsAlongDirection(float distance, int layerId) {
    if (distance == 0.0f) return;
    if (layerId == -1) {
        if (Layers.Count() < 2 || !Layers[1]) return;
        layerId = Layers[1]->LayerID;
    }
    for (int face = 0; face < Faces.NValues; ++face) {
        FacePatch& f = Faces[face];
        const size_t n = TexelsOf(f);
        if (!n) continue;
        FaceLayerBlock* block = paint::GetFaceLayerData(*this, face, layerId, true);
        if (!block) continue;
        for (size_t i = 0; i < n; ++i) {
            const comms::cVec3 step = f.MicroVertices[i].BaseNormal * distance;
            block->Data[i].Displacement += step;
            f.MicroVertices[i].Position += step;
        }
    }
    for (SceneVertex& v : Vertices) v.Mark = 1;
    BuildAllFacePatches(0, 0, 0);
    for (SceneVertex& v : Vertices) v.Mark = 0;
}

}  // namespace scene
