// Applying a voxel undo step ("VOL3"): the cells, the layer tree and the
// tool state come back as the step recorded them, and the state they
// replace is written as the step that redoes the edit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ClassEngine/binstream.h"
#include "comms/core/log.h"
#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "voxel/brush/pose_file.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/extension.h"
#include "voxel/cells/sample_runs.h"
#include "voxel/render/surface_frame.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/brush/tool_input.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/primitives/primitives.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

bool VoxelUndoApplying = false;

namespace {

constexpr uint32_t kVol3 = MakeFourCC("VOL3");
constexpr uint32_t kVolh = MakeFourCC("VOLH");

// Reads within [position, end); any read past the end stops the reader, and
// every later read gives zeros.
class StepReader {
public:
    explicit StepReader(BinStream& stream) : s(stream), end(int64_t(stream.Size())) {}
    bool Stopped() const { return stopped; }
    int64_t Left() const { return stopped ? 0 : end - s.ReadPos(); }
    bool Has(int64_t n) {
        if (n < 0 || Left() < n) stopped = true;
        return !stopped;
    }
    uint32_t U32() { return Has(4) ? uint32_t(s.ReadDWORD()) : 0; }
    uint16_t U16() { return Has(2) ? uint16_t(s.ReadWORD()) : 0; }
    uint8_t U8() { return Has(1) ? uint8_t(s.ReadBYTE()) : 0; }
    float F32() {
        float v = 0;
        Bytes(&v, 4);
        return v;
    }
    void Bytes(void* out, int64_t n) {
        if (Has(n)) s.Read(out, int(n));
        else if (n > 0) std::memset(out, 0, size_t(n));
    }
    void Skip(int64_t n) {
        if (!Has(n)) return;
        // File readers cannot set their position: the bytes are read.
        uint8_t block[4096];
        while (n > 0) {
            const int k = int(std::min<int64_t>(n, int64_t(sizeof block)));
            s.Read(block, k);
            n -= k;
        }
    }
    // A count of records of `size` bytes that the rest of the step can hold.
    int Count(int64_t size) {
        const uint32_t n = U32();
        if (stopped || int64_t(n) * size > Left()) {
            stopped = true;
            return 0;
        }
        return int(n);
    }
    std::string Text() {
        const int n = Count(1);
        std::string t(size_t(n), '\0');
        Bytes(t.data(), n);
        return std::string(t.c_str());
    }
    template <class T>
    void Array(PtrDynArray<T>& out) {
        const int n = Count(int64_t(sizeof(T)));
        out.Free();
        if (n <= 0) return;
        out.AddValues(T{}, n);
        Bytes(out.Data(), int64_t(n) * int64_t(sizeof(T)));
    }
    void Vec(comms::cVec3& v) {
        v.x = F32();
        v.y = F32();
        v.z = F32();
    }
    void Matrix(comms::cMat4& m) { Bytes(m.m, 64); }
    BinStream& Stream() { return s; }
    void Stop() { stopped = true; }

private:
    BinStream& s;
    int64_t end;
    bool stopped = false;
};

VolumeObject* FindVolume(int32_t id, const std::string& name) {
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] && VolumeList[i]->volumeId == id) return VolumeList[i];
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] && name == VolumeList[i]->name.c_str()) return VolumeList[i];
    return nullptr;
}

// The vertex-id tail of the forward step: the ids of the volume's meshed
// cells as they are now, led by the volume's id.
MemoryBinStream* SnapshotVertexIds(VolumeObject& v) {
    auto* t = new MemoryBinStream();
    t->WriteDWORD(v.volumeId);
    std::vector<std::pair<CellKey, const CellMesh*>> withIds;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (c->mesh && c->mesh->vertexIds.Count() > 0) withIds.push_back({{x, y, z}, c->mesh});
    });
    if (withIds.empty()) {
        t->WriteDWORD(-1);
        return t;
    }
    t->WriteDWORD(int(withIds.size()));
    t->WriteDWORD(v.vertexIdPool.lastIssued);
    for (auto& [k, m] : withIds) {
        t->WriteDWORD(k.x);
        t->WriteDWORD(k.y);
        t->WriteDWORD(k.z);
        t->WriteDWORD(m->vertexIds.Count());
        t->Write(m->vertexIds.Data(), m->vertexIds.Count() * 4);
    }
    return t;
}

// One full cell record onto the cell; false when the record is damaged.
// The vertex normals come back with the length they were stored with: the
// length carries the weights painted on the surface (the pose selection,
// the marker, the freeze), which undo and redo give back with the shape.
bool ReadFullCell(StepReader& r, VolumeObject& v, VoxelCell* c) {
    VoxelCell* backup = c->backup;
    c->backup = nullptr;
    CellMesh* old = c->mesh;
    c->mesh = nullptr;
    c->ReleaseBlocks();
    if (r.U8()) {
        // The stored header, field by field: only its sample word, uniform
        // value, stamp, flags and edge carry meaning here.
        r.Skip(16);
        const uint32_t sampleWord = r.U32();
        c->uniform = r.U16();
        c->stamp = int16_t(r.U16());
        c->flags = uint8_t(r.U8() & ~(kCellInEdit | kCellFillPending));
        const uint8_t edge = r.U8();
        r.Skip(2);
        if (edge != kSamplesPerEdge) r.Stop();
        if (sampleWord && !r.Stopped()) {
            c->samples = v.AllocSampleBlock();
            if (!ReadSampleRuns(r.Stream(), c->samples, kSamplesPerCell)) r.Stop();
        }
    }
    c->backup = backup;
    c->owner = &v;
    c->samplesPerEdge = kSamplesPerEdge;
    c->flags = r.U8() ? uint8_t(c->flags | kCellMark) : uint8_t(c->flags & ~kCellMark);
    c->stamp = int16_t(uint16_t(c->stamp) + uint16_t(comms::RandomIntInRange(0, 32768)));
    auto mesh = [&]() -> CellMesh& {
        c->EnsureMesh();
        return *c->mesh;
    };
    if (r.U8()) r.Array(mesh().vertexIds);
    const int layers = r.U16();
    for (int i = 0; i < layers && !r.Stopped(); ++i) {
        CellMesh& m = mesh();
        CellMeshLayer blank{};
        m.layers.AddValues(blank, 1);
        CellMeshLayer& entry = m.layers[m.layers.Count() - 1];
        entry.Key = int32_t(r.U32());
        r.Array(entry.Colors);
        r.Array(entry.Specular);
    }
    PtrDynArray<uint16_t> indices;
    PtrDynArray<CellVertex> second, vertices;
    r.Array(indices);
    r.Array(second);
    r.Array(vertices);
    if (indices.Count() || second.Count() || vertices.Count()) {
        CellMesh& m = mesh();
        indices.CopyTo(m.indices);
        second.CopyTo(m.baseVertices);
        vertices.CopyTo(m.vertices);
        // The step keeps the stroke-start copy as it stood when it was
        // written: a copy that no longer matches the vertices put back
        // goes, so that the next stroke takes its own.
        if (m.baseVertices.Count() != m.vertices.Count()) m.baseVertices.Free();
        for (int i = 0; i < m.indices.Count(); ++i)
            if (m.indices[i] >= m.vertices.Count()) {
                // Corners beyond the vertices: the mesh is dropped.
                c->FreeMesh();
                r.Stop();
                break;
            }
    }
    if (old) {
        // The snapshots of the state this apply replaces stay for the
        // forward step.
        if (c->mesh) {
            old->referenceVertices.CopyTo(c->mesh->referenceVertices);
            old->referenceIndices.CopyTo(c->mesh->referenceIndices);
        }
        CellMesh* restored = c->mesh;
        c->mesh = old;
        c->FreeMesh();
        c->mesh = restored;
    }
    if (c->mesh) {
        for (int i = 0; i < c->mesh->layers.Count(); ++i) CellMeshLayer::FitToVertexCount(*c->mesh, c->mesh->layers[i]);
    }
    return !r.Stopped();
}

// One volume entry onto the volume (a scratch volume when the entry names
// none, so that the step stays aligned).
// The pose selection lives in the volume's merged mesh and shows in the
// cell-mesh normals' lengths. An undo that gives a selected cell back its
// earlier surface without any weight left on the gathered cells has taken
// the selection back with it: the merged mesh then names vertices that are
// no longer selected, and goes (with it the pose gizmo).
void DropUndoneSelection(VolumeObject& v, const std::vector<CellKey>& restored) {
    MergedSurfaceMesh& m = v.mergedMesh;
    if (m.cells.NodesInUse() == 0 && m.vertices.Count() == 0) return;
    bool touched = false;
    for (const CellKey& k : restored)
        if (m.cells.Get(UniKey3{uint32_t(k.x), uint32_t(k.y), uint32_t(k.z)})) {
            touched = true;
            break;
        }
    if (!touched) return;
    bool weighted = false;
    UniHash<UniKey3, VoxelCell*>::Iterator it;
    m.cells.Begin(it);
    while (auto* node = m.cells.NextNode(it)) {
        VoxelCell* c = v.FindCell(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3));
        if (!c || !c->mesh) continue;
        const PtrDynArray<CellVertex>& vs = c->mesh->vertices;
        for (int i = 0; i < vs.Count() && !weighted; ++i) {
            const float* n = vs[i].normal;
            weighted = n[0] * n[0] + n[1] * n[1] + n[2] * n[2] > 1.0002f;
        }
        if (weighted) break;
    }
    if (!weighted) m.Clear();
}

void ReadVolumeEntry(StepReader& r, bool flagsOnly, bool capture, std::vector<MemoryBinStream*>& tails) {
    const int32_t id = int32_t(r.U32());
    const std::string name = r.Text();
    VolumeObject scratch;
    VolumeObject* found = FindVolume(id, name);
    VolumeObject& v = found ? *found : scratch;
    if (found) CurrentVolumeAlt = found;
    comms::cMat4 m;
    r.Matrix(m);
    v.surfaceMode = r.U8() ? 1 : 0;
    if (r.U8()) {
        v.ClearAllCells();
        v.allBackedUp = 1;
    }
    if (!v.SetTransform(m)) {
        comms::cMat4 identity;
        identity.SetIdentity();
        v.SetTransform(identity);
    }
    if (VoxTreeBranch* b = FindBranchOfVolume(&VoxLayerTree, &v)) v.SetTransform(b->transform);
    if (!ReadPendingRegion(v, r.Stream(), int(r.Stream().ReadPos() + r.Left()))) r.Stop();
    ++VoxelChangeCounter;
    const int cells = r.Count(13);
    if (found && capture && cells > 0) tails.push_back(SnapshotVertexIds(v));
    std::vector<CellKey> restored;
    std::set<std::tuple<int32_t, int32_t, int32_t>> polygonised;
    // The cell meshes put back are the surface as it was: with a surface
    // tool at work (the move of a voxel volume aside) they stay as read,
    // with the weights painted on them, instead of being rebuilt from the
    // samples.
    const bool meshesKept = v.surfaceMode != 0 ||
                            (IsSurfaceToolActive() && !(CurrentVoxMode == 17 && CurrentVolume && !CurrentVolume->surfaceMode));
    const bool boundsHere = found && BoundsDeferredByStroke();
    for (int k = 0; k < cells && !r.Stopped(); ++k) {
        const int32_t x = int32_t(r.U32()), y = int32_t(r.U32()), z = int32_t(r.U32());
        if (r.Stopped()) break;
        VoxelCell* c = v.GetCell(x, y, z, true, true);
        if (flagsOnly) {
            c->flags = r.U8() ? uint8_t(c->flags | kCellMark) : uint8_t(c->flags & ~kCellMark);
            v.MarkCellChanged(x, y, z, false, false);
            continue;
        }
        if (!ReadFullCell(r, v, c)) break;
        // A mesh the step carries is the cell's surface as it was drawn:
        // kept as read, so that undo and redo give back the very picture.
        // Samples that come back without a surface (a cell a volume
        // operation changed while a surface tool was current: the step
        // carries its samples only) are polygonised anew, else the cell
        // would stay without one.
        const bool drawn = c->mesh && c->mesh->vertices.Count() > 0;
        const bool kept = drawn || (meshesKept && !c->samples);
        v.MarkCellChanged(x, y, z, kept, false);
        if (!kept) polygonised.insert({x, y, z});
        // The surface refresh below stores the bounds of every marked cell,
        // unless a stroke defers them (a scratch volume needs none).
        if (boundsHere) {
            if (c->mesh) {
                c->UpdateMeshBounds(c->mesh->vertices);
                v.octree.SetNode(0, x, y, z, c->mesh->bounds);
            } else {
                v.octree.SetNode(0, x, y, z, VolumeBox::Empty());
            }
        }
        restored.push_back({x, y, z});
    }
    // The neighbours' surfaces meet the restored samples at the borders:
    // rebuilt, unless they are restored cells themselves (kept meshes are
    // drawn again, restored ones included, but a cell to be polygonised
    // stays so).
    std::set<std::tuple<int32_t, int32_t, int32_t>> put;
    for (const CellKey& k : restored) put.insert({k.x, k.y, k.z});
    for (const CellKey& k : restored)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::tuple<int32_t, int32_t, int32_t> n{k.x + dx, k.y + dy, k.z + dz};
                    if (polygonised.count(n)) continue;
                    if (meshesKept || !put.count(n)) v.MarkCellChanged(k.x + dx, k.y + dy, k.z + dz, meshesKept, false);
                }
    if (found) v.RefreshSurface(false);
    if (found && !restored.empty()) {
        DropUndoneSelection(v, restored);
        // A step that gives a selection back (a redone pick of the pose
        // tool) gives back its gizmo with it.
        if (CurrentVoxMode == 16) GatherPoseSelection(v);
    }
    // The vertex-id tail.
    const int32_t blocks = int32_t(r.U32());
    if (blocks != 0) v.vertexIdPool.lastIssued = 0;
    if (blocks > 0) {
        v.vertexIdPool.lastIssued = int32_t(r.U32());
        for (int32_t b = 0; b < blocks && !r.Stopped(); ++b) {
            const int32_t x = int32_t(r.U32()), y = int32_t(r.U32()), z = int32_t(r.U32());
            PtrDynArray<uint32_t> ids;
            r.Array(ids);
            if (r.Stopped()) break;
            VoxelCell* c = v.GetCell(x, y, z, true);
            c->EnsureMesh();
            ids.CopyTo(c->mesh->vertexIds);
        }
    }
}

class VolumeUndo final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kVol3; }
    void Apply(BinStream& file) override {
        // The step is read from memory: the sample code reads two bytes at a
        // time.
        MemoryBinStream in;
        if (const int left = file.Size() - file.ReadPos(); left > 0) {
            in.Reserve(left);
            std::vector<uint8_t> block(size_t(std::min(left, 1 << 20)));
            for (int got = 0; got < left;) {
                const int n = file.Read(block.data(), std::min(int(block.size()), left - got));
                if (n <= 0) break;
                in.Write(block.data(), n);
                got += n;
            }
        }
        in.SetReadPos(0);
        struct Flag {
            bool keep = VoxelUndoApplying;
            Flag() { VoxelUndoApplying = true; }
            ~Flag() { VoxelUndoApplying = keep; }
        } applying;
        if (!CurrentVolumeAlt) return;
        // The cells a step brings back link other vertex ids.
        ClearVolumeSideTables();
        NoteModeAtUndo();
        const int modeAtUndo = ModeAtUndoOfRedoneStep();
        const int oppositeMode = ModeOfOppositeStep();
        const bool modeDirectly = RedoSetsModeDirectly();
        StepReader r(in);
        MemoryBinStream tree;
        WriteLayerTreeText(VoxLayerTree, tree);
        // The tree is read back as new branches: the panel's rows are built
        // again for them.
        InvalidateLayerPanel();
        scene::PaintScene* scene = scene::CurrentPaintScene;
        if (scene) scene->LayerListXml.Set("");

        const bool flagsOnly = r.U32() == kVolh;
        const int points = r.Count(int64_t(sizeof(VoxelPointEntry)));
        if (points > 0) {
            VoxelPointList.NValues = 0;
            VoxelPointEntry blank{};
            VoxelPointList.AddCopies(blank, points);
            r.Bytes(VoxelPointList.begin(), int64_t(points) * int64_t(sizeof(VoxelPointEntry)));
        }
        const int mode = int(r.U32());
        const float displayScale = r.F32();
        const std::string layers = r.Text();
        if (scene && !r.Stopped()) {
            paint::SaveLayerListXml(*scene, scene->LayerListXml);
            scene->DisplayScale = displayScale;
            if (!layers.empty()) paint::RestoreLayerListXml(*scene, layers.c_str());
        }
        ProfileType = int(r.U32());
        MergeScaleAsked = int(r.U32());
        if (r.Stopped()) {
            comms::LogMessage("Voxel undo step cut short\n");
            return;
        }
        // An action that set its mode itself (the cut piece waiting in the
        // merge mode) is redone the same way: the switch would show panels
        // and change the pen bar that the action left as they were.
        // A step taken in the merge mode and given back in it (the box
        // handle dragged, the object merged) puts the handle back below.
        const bool withinMerge = mode == 31 && CurrentVoxMode == 31;
        if (mode != CurrentVoxMode) {
            if (modeDirectly) GetVoxelTool().SetModeAsActionDid(mode);
            else GetVoxelTool().SelectMode(mode, false);
        }
        VolumeObject* keepAlt = CurrentVolumeAlt;
        if (r.U32() == 1 && !ReadVolumeRecords(CurrentVolume, in, false, nullptr)) r.Stop();
        if (!r.Stopped() && !ReadLayerTreeText(VoxLayerTree, in, true, false)) r.Stop();
        const int32_t currentId = int32_t(r.U32());
        const std::string currentName = r.Text();
        const bool capture = r.U32() != 0;
        const int volumes = r.Count(1);
        if (scene) scene->RebuildLayerIndex();
        std::vector<MemoryBinStream*> tails;
        for (int i = 0; i < volumes && !r.Stopped(); ++i) ReadVolumeEntry(r, flagsOnly, capture, tails);
        CurrentVolumeAlt = keepAlt;

        // The tool state.
        r.Vec(VoxelGizmo.previousPosition);
        r.Vec(VoxelGizmo.previousRotation);
        r.Vec(VoxelGizmo.previousScale);
        VoxelTransformState& t = VoxelTransforms;
        r.Matrix(t.first);
        r.Matrix(t.second);
        t.first.SetIdentity();
        t.second.SetIdentity();
        VoxelSculptTool& tool = GetVoxelTool();
        r.Vec(tool.SHandler.PivotPt1);
        r.Vec(tool.SHandler.PivotPt2);
        // The box handle as the step holds it; put back once the opposite
        // step has taken the handle as it is now.
        comms::cVec3 boxPos, boxAxes[3];
        comms::cMat4 boxTransform;
        r.Vec(boxPos);
        for (comms::cVec3& axis : boxAxes) r.Vec(axis);
        r.Matrix(boxTransform);
        t.toolSwitch = uint8_t(r.U32());
        // The cage of the free-form primitive being placed, as the step holds
        // it; put back, like the box handle, once the opposite step has taken
        // the cage as it is now.
        bool cageRead = false;
        comms::cVec3 cagePos, cageAxes[3];
        float cageSides[3] = {0, 0, 0};
        std::vector<comms::cVec3> cagePoints;
        if (const uint32_t cage = r.U32(); cage > 0 && !r.Stopped() && r.Has(60 + int64_t(cage) * 24)) {
            r.Vec(cagePos);
            for (comms::cVec3& axis : cageAxes) r.Vec(axis);
            for (float& side : cageSides) side = r.F32();
            cagePoints.resize(cage);
            for (comms::cVec3& p : cagePoints) {
                comms::cVec3 second;
                r.Vec(p);
                r.Vec(second);
            }
            r.Skip(r.U32());
            cageRead = !r.Stopped();
        }
        if (VolumeObject* v = FindVolume(currentId, currentName)) CurrentVolume = v;
        // The transform modes' gizmo frame comes from the branch of the
        // current volume: the mode was chosen above, before the tree and the
        // volumes were back.
        UpdateGizmoFrame();
        if (r.Stopped()) comms::LogMessage("Voxel undo step damaged; applied as far as it reads\n");

        // The opposite step is written before the step's curves are read:
        // it carries the curves as they are now, which redo gives back. It
        // is written in the pose mode too: dropping the later steps there
        // instead would throw away the undone work with no way back.
        VoxelExtension* extension = CurrentVoxExtension;
        CurrentVoxExtension = nullptr;
        RecordModeInNextStep(oppositeMode);
        WriteVoxelUndoStep(nullptr, &tree, 0, tails.empty() ? nullptr : &tails);
        RecordModeInNextStep(-1);
        for (MemoryBinStream* s : tails) delete s;
        CurrentVoxExtension = extension;
        // There it goes back to where the step found it, with the transform
        // it gives the waiting merge object; a step that changes the mode
        // leaves the handle to the mode (the transform modes align it with
        // the current branch above; the cut leaves its piece's handle).
        if (!r.Stopped() && withinMerge) {
            CubePlacer& handle = tool.CHandler.CP;
            handle.Pos = boxPos;
            handle.AxisX = boxAxes[0], handle.AxisY = boxAxes[1], handle.AxisZ = boxAxes[2];
            handle.placement[3] = boxTransform;
        }
        // The cage goes back when the shape being placed still has that many
        // points.
        if (auto* freeForm = dynamic_cast<FreeFormPrim*>(CurrentPrimitive.object);
            cageRead && freeForm && size_t(freeForm->CP.PStore.Count()) == cagePoints.size()) {
            FreeFormPlacer& placer = freeForm->CP;
            placer.SetBox(cagePos, cageAxes[0], cageAxes[1], cageAxes[2], cageSides[0], cageSides[1], cageSides[2]);
            for (size_t i = 0; i < cagePoints.size(); ++i)
                if (Pt3D2* point = placer.PStore[int(i)])
                    point->x = cagePoints[i].x, point->y = cagePoints[i].y, point->z = cagePoints[i].z;
            placer.rebuild = 1;
        }
        if (!r.Stopped()) {
            tool.ModeCurves().Read(in, false);
            tool.TextCurves.Read(in, false);
            // The merge left its curves built in full quality.
            if (RedoingCurveMergeStep()) {
                CurveSet& set = tool.ModeCurves();
                set.previewQuality = 0;
                for (int c = 0; c < set.CurveCount(); ++c)
                    if (SplineCurve* curve = set.curves[c]; curve->dirty) {
                        curve->BuildMesh(set);
                        curve->dirty = 0;
                    }
            }
        }
        PruneVolumeList();
        ++VoxelChangeCounter;
        // A step of no tool, redone, gives back the tool its undo found
        // current, now that the volumes it shows are back and the step that
        // undoes it again is written as before.
        if (modeAtUndo >= 0 && modeAtUndo != CurrentVoxMode) tool.SelectMode(modeAtUndo, false);
    }
};

}  // namespace

scene::BasicUndoMaker* NewVolumeUndo() { return new VolumeUndo(); }

}  // namespace voxel
