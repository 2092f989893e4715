#include "voxel/data/voxel_undo.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "app/frame/paint_room_state.h"
#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "voxel/data/volume_records.h"
#include "voxel/settings/extension.h"
#include "voxel/cells/sample_runs.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/primitives/primitives.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

bool VoxelUndoSuspended = false;
bool VoxelUndoFlagsOnly = false;
bool VoxelStrokePending = false;
int MergeScaleAsked = 0;
bool MergeObjectFromSculpture = false;
DynArray<VoxelPointEntry> VoxelPointList;
DynArray<VoxelPointEntry> VoxelPointSnapshot;
VoxelGizmoState VoxelGizmo;
VoxelTransformState VoxelTransforms;

namespace {
// The undo file number of a step whose action left the mode, the mode it
// began in, the mode it left and whether it set that mode directly. Each
// such step keeps its note while later steps are taken above it (the cut
// piece placed and merged, then all of it taken back and redone).
struct ModeLeftNote {
    int number = -1, began = 0, left = 0;
    bool directly = false;
};
std::vector<ModeLeftNote> ModeLeftNotes;
// One-shot: the mode the next step records instead of the current one.
int ModeOfNextStep = -1;
// The steps that merged their curves (NoteCurvesMergedByStep).
std::vector<int> CurveMerges;
// The steps made outside every tool (StepsOfNoTool), each with the mode
// current when it was last undone (-1 before its first undo).
std::map<int, int> NoToolSteps;
// The cells such a command changed wait for the frame to write their step.
bool NoToolStepPending = false;

// The number of the step being undone (it lies at the cursor) or redone (just
// below it); -1 while no such step is applied.
int StepApplied(bool redo) {
    const scene::UndoStoreState& store = scene::UndoStore();
    if (redo ? !store.redoing : !store.undoing) return -1;
    return redo ? store.cursor - 1 : store.cursor;
}

// The note of the step being undone or redone; null when it has none.
const ModeLeftNote* NoteOfStepApplied(bool redo) {
    const int number = StepApplied(redo);
    if (number < 0) return nullptr;
    for (const ModeLeftNote& note : ModeLeftNotes)
        if (note.number == number) return &note;
    return nullptr;
}
}  // namespace

void NoteModeLeftByStep(int number, int began, bool directly) {
    std::erase_if(ModeLeftNotes, [number](const ModeLeftNote& note) { return note.number >= number; });
    ModeLeftNotes.push_back({number, began, CurrentVoxMode, directly});
}

int ModeOfOppositeStep() {
    if (const ModeLeftNote* undone = NoteOfStepApplied(false)) return undone->left;
    if (const ModeLeftNote* redone = NoteOfStepApplied(true)) return redone->began;
    return -1;
}

bool RedoSetsModeDirectly() {
    const ModeLeftNote* redone = NoteOfStepApplied(true);
    return redone && redone->directly;
}

void NoteCurvesMergedByStep(int number) { CurveMerges.push_back(number); }

bool RedoingCurveMergeStep() {
    const int number = StepApplied(true);
    return number >= 0 && std::find(CurveMerges.begin(), CurveMerges.end(), number) != CurveMerges.end();
}

void RecordModeInNextStep(int mode) { ModeOfNextStep = mode; }

StepsOfNoTool::StepsOfNoTool() : from_(scene::UndoStore().cursor) {}

StepsOfNoTool::~StepsOfNoTool() {
    for (int n = from_; n < scene::UndoStore().cursor; ++n) NoToolSteps[n] = -1;
    for (int i = 0; i < VolumeList.Count() && !NoToolStepPending; ++i)
        NoToolStepPending = VolumeList[i] && VolumeList[i]->HasBackedUpCells();
}

void NoteModeAtUndo() {
    const int number = StepApplied(false);
    if (auto it = NoToolSteps.find(number); number >= 0 && it != NoToolSteps.end()) it->second = CurrentVoxMode;
}

int ModeAtUndoOfRedoneStep() {
    const int number = StepApplied(true);
    const auto it = NoToolSteps.find(number);
    return number < 0 || it == NoToolSteps.end() ? -1 : it->second;
}

namespace {

constexpr uint32_t kVol3 = MakeFourCC("VOL3");
constexpr uint32_t kVolh = MakeFourCC("VOLH");

bool KeepsPointList(int mode) { return mode == 16 || mode == 17 || mode == 21; }

void WriteFloat(BinStream& s, float v) { s.Write(&v, 4); }
void WriteVec(BinStream& s, const comms::cVec3& v) {
    WriteFloat(s, v.x);
    WriteFloat(s, v.y);
    WriteFloat(s, v.z);
}
void WriteText(BinStream& s, const char* text) {
    const int n = int(std::strlen(text));
    s.WriteDWORD(n + 1);
    s.Write(text, n + 1);
}
void WriteVertices(BinStream& s, const PtrDynArray<CellVertex>& v) {
    s.WriteDWORD(v.Count());
    if (v.Count()) s.Write(v.Data(), v.Count() * int(sizeof(CellVertex)));
}

// The extension that finishes a stroke: the current one, else the one
// attached to the mode.
VoxelExtension* StrokeExtension() { return CurrentVoxExtension ? CurrentVoxExtension : GetActiveExtension(); }

// The cells of the volume the step carries: from the changed-cell list, or
// the whole table when the list ran full.
std::vector<CellKey> CellsToWrite(VolumeObject& v) {
    std::vector<CellKey> keys;
    auto take = [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (c && (c->backup || (c->mesh && c->mesh->referenceVertices.Count() > 0))) keys.push_back({x, y, z});
    };
    if (v.backedUpCells.Count() > kUndoCellListLimit) {
        VolumeObject::CellTable::Iterator it;
        v.cells.Begin(it);
        for (int i = v.cells.NextIndex(it); i >= 0; i = v.cells.NextIndex(it))
            if (VolumeObject::CellTable::Node* n = v.cells.NodeAt(i))
                take(n->value, int32_t(n->key.k1), int32_t(n->key.k2), int32_t(n->key.k3));
    } else {
        for (const CellKey& k : v.backedUpCells) {
            bool seen = false;
            for (const CellKey& o : keys) seen |= o.x == k.x && o.y == k.y && o.z == k.z;
            if (!seen) take(v.FindCell(k.x, k.y, k.z), k.x, k.y, k.z);
        }
    }
    return keys;
}

void WriteFullCell(BinStream& s, VoxelCell* c) {
    const VoxelCell* b = c->backup;
    s.WriteBYTE(b ? 1 : 0);
    if (b) {
        const bool samples = b->samples && !(b->flags & kCellFillPending);
        s.WriteDWORD(b->mesh ? 1 : 0);
        s.WriteDWORD(b->owner ? 1 : 0);
        s.WriteDWORD(b->backup ? 1 : 0);
        s.WriteDWORD(b->editBlock ? 1 : 0);
        s.WriteDWORD(samples ? 1 : 0);
        s.WriteWORD(b->uniform);
        s.WriteWORD(b->stamp);
        s.WriteBYTE(b->flags);
        s.WriteBYTE(kSamplesPerEdge);
        s.WriteWORD(0);
        if (samples) WriteSampleRuns(s, b->samples, kSamplesPerCell);
    }
    const uint8_t flags = b ? b->flags : c->flags;
    s.WriteBYTE((flags & kCellMark) ? 1 : 0);
    const CellMesh* bm = b ? b->mesh : nullptr;
    const CellMesh* m = c->mesh;
    const bool ids = bm && bm->vertexIds.Count() > 0;
    s.WriteBYTE(ids ? 1 : 0);
    if (ids) {
        s.WriteDWORD(bm->vertexIds.Count());
        s.Write(bm->vertexIds.Data(), bm->vertexIds.Count() * 4);
    }
    const int layers = bm ? bm->layers.Count() : 0;
    s.WriteWORD(layers);
    for (int i = 0; i < layers; ++i) {
        const CellMeshLayer& e = bm->layers[i];
        s.WriteDWORD(e.Key);
        s.WriteDWORD(e.Colors.Count());
        s.Write(e.Colors.Data(), e.Colors.Count() * 4);
        s.WriteDWORD(e.Specular.Count());
        s.Write(e.Specular.Data(), e.Specular.Count() * 4);
    }
    const PtrDynArray<uint16_t>* indices = bm && bm->indices.Count() ? &bm->indices : m ? &m->referenceIndices : nullptr;
    s.WriteDWORD(indices ? indices->Count() : 0);
    if (indices && indices->Count()) s.Write(indices->Data(), indices->Count() * 2);
    if (m) WriteVertices(s, m->baseVertices);
    else s.WriteDWORD(0);
    const PtrDynArray<CellVertex>* vertices =
        bm && bm->vertices.Count() ? &bm->vertices : m ? &m->referenceVertices : nullptr;
    if (vertices) WriteVertices(s, *vertices);
    else s.WriteDWORD(0);
}

// The cell's undo state is in the step: backup and snapshots go.
void ReleaseCellUndoState(VolumeObject& v, VoxelCell* c, int32_t x, int32_t y, int32_t z, bool full) {
    if (c->backup) {
        VoxelCell* b = c->backup;
        c->backup = nullptr;
        (b->owner ? b->owner : &v)->FreeCell(b);
    }
    if (c->mesh) {
        c->mesh->FreeSnapshots();
        if (full) {
            c->UpdateMeshBounds(c->mesh->vertices);
            v.octree.SetNode(0, x, y, z, c->mesh->bounds);
        }
    }
}

void WriteTail(BinStream& s, VolumeObject& v, const std::vector<CellKey>& written, uint8_t capture,
               const std::vector<MemoryBinStream*>* tails) {
    if (tails) {
        for (MemoryBinStream* t : *tails) {
            if (!t || t->Size() < 4) continue;
            int32_t id;
            std::memcpy(&id, t->Data(), 4);
            if (id != v.volumeId) continue;
            s.Write(t->Data() + 4, t->Size() - 4);
            return;
        }
        s.WriteDWORD(0);
        return;
    }
    if (!capture || written.empty()) {
        s.WriteDWORD(0);
        return;
    }
    std::vector<std::pair<CellKey, const CellMesh*>> withIds;
    for (const CellKey& k : written)
        if (const VoxelCell* c = v.FindCell(k.x, k.y, k.z); c && c->mesh && c->mesh->vertexIds.Count() > 0)
            withIds.push_back({k, c->mesh});
    s.WriteDWORD(int(withIds.size()));
    if (withIds.empty()) return;
    s.WriteDWORD(v.vertexIdPool.lastIssued);
    for (auto& [k, m] : withIds) {
        s.WriteDWORD(k.x);
        s.WriteDWORD(k.y);
        s.WriteDWORD(k.z);
        s.WriteDWORD(m->vertexIds.Count());
        s.Write(m->vertexIds.Data(), m->vertexIds.Count() * 4);
    }
}

void WriteVolumeBlock(BinStream& s, VolumeObject& v, bool flagsOnly, uint8_t capture,
                      const std::vector<MemoryBinStream*>* tails) {
    s.WriteDWORD(v.volumeId);
    WriteText(s, v.name.c_str());
    s.Write(v.volumeToWorld.m, 64);
    s.WriteBYTE(v.surfaceMode ? 1 : 0);
    s.WriteBYTE(v.allBackedUp ? 1 : 0);
    v.allBackedUp = 0;
    WritePendingRegion(v, s);
    const std::vector<CellKey> keys = CellsToWrite(v);
    s.WriteDWORD(int(keys.size()));
    for (const CellKey& k : keys) {
        VoxelCell* c = v.FindCell(k.x, k.y, k.z);
        s.WriteDWORD(k.x);
        s.WriteDWORD(k.y);
        s.WriteDWORD(k.z);
        if (flagsOnly) {
            const uint8_t flags = c->backup ? c->backup->flags : c->flags;
            s.WriteBYTE((flags & kCellMark) ? 1 : 0);
        } else {
            WriteFullCell(s, c);
        }
        ReleaseCellUndoState(v, c, k.x, k.y, k.z, !flagsOnly);
    }
    v.backedUpCells.NValues = 0;
    v.backedUpCount = 0;
    WriteTail(s, v, keys, capture, tails);
}

}  // namespace

void TakePointListSnapshot() {
    VoxelPointSnapshot.NValues = 0;
    if (KeepsPointList(CurrentVoxMode)) VoxelPointSnapshot.AddMany(VoxelPointList.begin(), VoxelPointList.Count());
}

int WriteFreeFormCage(BinStream& s) {
    const auto* freeForm = dynamic_cast<const FreeFormPrim*>(CurrentPrimitive.object);
    const int cagePoints = freeForm ? freeForm->CP.PStore.Count() : 0;
    s.WriteDWORD(cagePoints);
    if (cagePoints <= 0) return 0;
    const FreeFormPlacer& cage = freeForm->CP;
    WriteVec(s, cage.Pos);
    WriteVec(s, cage.AxisX);
    WriteVec(s, cage.AxisY);
    WriteVec(s, cage.AxisZ);
    WriteFloat(s, cage.SideA);
    WriteFloat(s, cage.SideB);
    WriteFloat(s, cage.SideC);
    for (int i = 0; i < cagePoints; ++i) {
        const Pt3D2* point = cage.PStore[i];
        const comms::cVec3 p = point ? comms::cVec3(point->x, point->y, point->z) : comms::cVec3(0, 0, 0);
        WriteVec(s, p);
        WriteVec(s, i < cage.localPoints.count ? cage.localPoints[i] : p);
    }
    return cagePoints;
}

void WriteVoxelUndoRecord(BinStream& s, const DynArray<VolumeObject*>* whole, MemoryBinStream* tree, uint8_t capture,
                          const std::vector<MemoryBinStream*>* tails) {
    if (whole)
        for (VolumeObject* v : *whole) {
            if (!v) continue;
            VolumeObject::CellTable::Iterator it;
            v->cells.Begin(it);
            for (int i = v->cells.NextIndex(it); i >= 0; i = v->cells.NextIndex(it))
                if (VolumeObject::CellTable::Node* n = v->cells.NodeAt(i))
                    v->GetCell(int32_t(n->key.k1), int32_t(n->key.k2), int32_t(n->key.k3), false, true, false);
            v->allBackedUp = 1;
        }
    const bool flagsOnly = VoxelUndoFlagsOnly;
    VoxelUndoFlagsOnly = false;
    const int mode = ModeOfNextStep >= 0 ? ModeOfNextStep : CurrentVoxMode;
    ModeOfNextStep = -1;
    s.WriteDWORD(int(kVol3));
    s.WriteDWORD(flagsOnly ? int(kVolh) : 0);
    const int points = KeepsPointList(mode) ? VoxelPointSnapshot.Count() : 0;
    s.WriteDWORD(points);
    if (points) s.Write(VoxelPointSnapshot.begin(), points * int(sizeof(VoxelPointEntry)));
    VoxelPointSnapshot.NValues = 0;
    s.WriteDWORD(mode);
    scene::PaintScene* scene = scene::CurrentPaintScene;
    WriteFloat(s, scene ? scene->DisplayScale : 1.0f);
    if (scene) {
        _str text;
        if (scene->LayerListXml.c_str()[0]) text.Set(scene->LayerListXml);
        else paint::SaveLayerListXml(*scene, text);
        WriteText(s, text.c_str());
        scene->LayerListXml.Set("");
    } else {
        WriteText(s, "");
    }
    s.WriteDWORD(ProfileType);
    s.WriteDWORD(MergeScaleAsked);
    // The volumes travel in their cell entries; no whole record is embedded.
    s.WriteDWORD(0);
    if (tree && tree->Size() > 0) s.Write(tree->Data(), tree->Size());
    else WriteLayerTreeText(VoxLayerTree, s);
    s.WriteDWORD(CurrentVolume ? CurrentVolume->volumeId : 0);
    WriteText(s, CurrentVolume ? CurrentVolume->name.c_str() : "");
    s.WriteDWORD(capture);
    s.WriteDWORD(VolumeList.Count());
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i]) WriteVolumeBlock(s, *VolumeList[i], flagsOnly, capture, tails);
    WriteVec(s, VoxelGizmo.previousPosition);
    WriteVec(s, VoxelGizmo.previousRotation);
    WriteVec(s, VoxelGizmo.previousScale);
    VoxelTransformState& t = VoxelTransforms;
    s.Write(t.first.m, 64);
    s.Write(t.second.m, 64);
    // The gizmo's two pivot points: a step taken back or redone leaves the
    // gizmo where it stood with the volume.
    VoxelSculptTool& tool = GetVoxelTool();
    WriteVec(s, tool.SHandler.PivotPt1);
    WriteVec(s, tool.SHandler.PivotPt2);
    // The box handle: where it stands and the transform it carries (the
    // waiting merge object's), which nothing else gives back.
    const CubePlacer& box = tool.CHandler.CP;
    WriteVec(s, box.Pos);
    WriteVec(s, box.AxisX);
    WriteVec(s, box.AxisY);
    WriteVec(s, box.AxisZ);
    s.Write(box.placement[3].m, 64);
    s.WriteDWORD(t.toolSwitch);
    // The cage of a free-form primitive being placed, so that undoing a cage
    // fit puts the cage back where it stood; no per-face values after it.
    if (WriteFreeFormCage(s) > 0) s.WriteDWORD(0);
    // The curve set of the recorded mode first: the reader puts it back as
    // that mode's set.
    (mode == 39 ? tool.TextCurves : tool.Curves).Write(s);
    tool.TextCurves.Write(s);
}

bool WriteVoxelUndoStep(const DynArray<VolumeObject*>* whole, MemoryBinStream* tree, uint8_t capture,
                        const std::vector<MemoryBinStream*>* tails) {
    if (VoxelUndoSuspended || VolumeList.Count() == 0) return false;
    WaitForSurfaceJob();
    const scene::UndoStoreState& store = scene::UndoStore();
    if (!store.undoing && !store.redoing) {
        // The new step takes the place of the steps from the cursor on.
        std::erase_if(ModeLeftNotes, [&](const ModeLeftNote& note) { return note.number >= store.cursor; });
        std::erase_if(CurveMerges, [&](int n) { return n >= store.cursor; });
        std::erase_if(NoToolSteps, [&](const auto& step) { return step.first >= store.cursor; });
        if (NoToolStepPending) NoToolSteps[store.cursor] = -1;
        NoToolStepPending = false;
    }
    if (!store.undoing && !store.redoing && capture == 0 && VoxelStrokePending) {
        VoxelStrokePending = false;
        if (VoxelExtension* e = StrokeExtension()) {
            for (int i = 0; i < VolumeList.Count(); ++i)
                if (VolumeList[i] && VolumeList[i]->backedUpCells.Count() > 0) e->FinishStroke(VolumeList[i]);
        } else if (CurrentVoxMode >= 41 && CurrentVoxMode <= 60 && CurrentVoxMode != 52) {
            // The surface tools without the stretch removal leave no folded
            // faces either.
            for (int i = 0; i < VolumeList.Count(); ++i)
                if (VolumeList[i] && VolumeList[i]->backedUpCells.Count() > 0) RelaxFoldsOfStroke(VolumeList[i]);
        }
        // The smoothing step runs CleanClay's dab in other modes too: its
        // stroke count ends with every stroke.
        CleanClay::strokeDabs = 0;
    }
    // A surface edit may have grown cell meshes past what a cell should
    // hold: those cells give their triangles to their eight finer cells
    // now, so that the finer cells' first state goes into this same step.
    if (!store.undoing && !store.redoing && capture == 0 && BackedUpVolume && BackedUpVolume->surfaceMode &&
        BackedUpVolume->HasBackedUpCells())
        BackedUpVolume->SplitDenseSurfaceCells();
    FILE_WriteBinStream file(scene::NextUndoFileName(), false);
    WriteVoxelUndoRecord(file, whole, tree, capture, tails);
    const bool ok = file.IsOpen();
    scene::PushUndoChunk(file);
    file.Close();
    return ok;
}

}  // namespace voxel
