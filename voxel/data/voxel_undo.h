#pragma once
// The voxel undo step: one file of the undo store with the tag "VOL3" and
// the backed-up cells of every volume (the state before the edit), the
// volumes' transforms, the layer tree and the voxel tool's state. The full
// form carries each cell's content; the flag-only form ("VOLH") carries only
// the cells' mark bit 0x40. The writer releases the backups as it goes.

#include <cstdint>
#include <vector>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

class BinStream;
class MemoryBinStream;

namespace scene {
class BasicUndoMaker;
}

namespace voxel {

class VolumeObject;

// A changed-cell list longer than this makes the writer walk the whole cell
// table.
constexpr int kUndoCellListLimit = 18191;

// No voxel undo step is written while set.
extern bool VoxelUndoSuspended;
// One-shot: the next step is the flag-only form; the writer clears it.
extern bool VoxelUndoFlagsOnly;
// An action that ends by choosing another mode (the copies and the array
// applied by Enter go on in the transform mode) notes its step's undo file
// number and the mode it began in, once the mode it leaves is chosen:
// undoing that step writes the step that redoes it with the mode the action
// left, and redoing it the step that undoes it with the mode it began in, so
// that undo and redo give the pictures before and after it. The note holds
// while later steps are taken above it and goes once a new step takes its
// place. Directly: the action set the mode itself, without
// the switch's side effects (panels shown, presets, the stroke kind), and its
// redo sets it the same way.
void NoteModeLeftByStep(int number, int began, bool directly = false);
// While the noted step is undone or redone: the mode the opposite step
// records; else -1.
int ModeOfOppositeStep();
// While the noted step is redone and its action set the mode directly.
bool RedoSetsModeDirectly();
// The step `number` merged the curves of its mode into the volume, which
// left their meshes built in full quality, not in the preview quality of the
// frame's rebuild: redoing it builds the curves it gives back the same way,
// so that redo gives the picture after the merge. A step written later in
// its place or below it forgets the note.
void NoteCurvesMergedByStep(int number);
// While a step noted so is redone.
bool RedoingCurveMergeStep();
// One-shot: the mode the next step records in place of the current one (-1:
// the current one).
void RecordModeInNextStep(int mode);
// Around a command that makes steps outside every tool (a new sculpture from
// the start menu): its steps, and the one the frame then writes for the
// cells it changed, are no tool's. Such a step records whatever mode was
// current, which its undo chooses like any step's; no tool made it, so its
// redo gives back the tool that was current when it was undone (with its
// gizmo and panel), and Ctrl+Z then Ctrl+Y leave the window as it was. A
// step written later in its place or below it forgets the note.
class StepsOfNoTool {
public:
    StepsOfNoTool();
    ~StepsOfNoTool();
    StepsOfNoTool(const StepsOfNoTool&) = delete;
    StepsOfNoTool& operator=(const StepsOfNoTool&) = delete;

private:
    int from_;
};
// While a step of no tool is undone: keeps the mode current as its undo
// began.
void NoteModeAtUndo();
// While a step of no tool is redone: the mode current when it was undone;
// else -1.
int ModeAtUndoOfRedoneStep();
// A stroke was drawn since the last step: the writer lets the current
// extension finish it first.
extern bool VoxelStrokePending;

// One entry of the point list of tool modes 16, 17 and 21.
struct VoxelPointEntry {
    uint32_t v[3];
};
static_assert(sizeof(VoxelPointEntry) == 12);
// The live list and the snapshot taken when the edit began.
extern DynArray<VoxelPointEntry> VoxelPointList;
extern DynArray<VoxelPointEntry> VoxelPointSnapshot;
// The snapshot is taken at the start of each edit in modes 16, 17 and 21.
void TakePointListSnapshot();

// The voxel transform gizmo: current and previous-frame position, rotation
// and scale.
struct VoxelGizmoState {
    comms::cVec3 position{0, 0, 0}, rotation{0, 0, 0}, scale{1, 1, 1};
    comms::cVec3 previousPosition{0, 0, 0}, previousRotation{0, 0, 0}, previousScale{1, 1, 1};
};
extern VoxelGizmoState VoxelGizmo;

// The voxel tool's transform state carried by the step, in its order: two
// matrices, (the gizmo's two pivot points and the box handle, kept by the
// tool,) then a byte switch. The third matrix (the pose file's) and the
// current pick vectors are not stored.
struct VoxelTransformState {
    comms::cMat4 first = comms::cMat4::Identity, second = comms::cMat4::Identity;
    comms::cMat4 third = comms::cMat4::Identity;
    comms::cVec3 pick[2] = {{0, 0, 0}, {0, 0, 0}};
    uint8_t toolSwitch = 0;
};
extern VoxelTransformState VoxelTransforms;

// Set while a voxel undo step is applied.
extern bool VoxelUndoApplying;
// The undo maker of "VOL3": the step's cells, layer tree and tool state are
// put back and the state they replace is written as the step that redoes
// the edit. A damaged step is applied as far as it reads; a volume entry
// that names no volume is read and dropped.
scene::BasicUndoMaker* NewVolumeUndo();

// Writes a step into the next undo file and hands it to the undo store.
// whole: volumes whose every cell is backed up first, so that the step
// carries them whole (the embedded volume record is never written); tree: a prepared
// layer-tree trailer (else the tree as it is now); capture: the vertex-id
// capture switch; tails: per-volume records for the volume tails, each
// beginning with its volume id. Nothing happens while undo writing is
// suspended or without a volume. The result of closing the file.
bool WriteVoxelUndoStep(const DynArray<VolumeObject*>* whole, MemoryBinStream* tree, uint8_t capture,
                        const std::vector<MemoryBinStream*>* tails);
// The step's bytes, tag first, into any stream (the steps above 1-23).
void WriteVoxelUndoRecord(BinStream& stream, const DynArray<VolumeObject*>* whole, MemoryBinStream* tree,
                          uint8_t capture, const std::vector<MemoryBinStream*>* tails);
// The cage of the free-form shape being placed, when that is the current
// primitive: its point count, then (when there are points) its frame
// (position and three axes), its three sides and each point with its
// box-local position, floats little-endian. Returns the point count (0: only
// the count was written). Undo steps and pose files carry it alike.
int WriteFreeFormCage(BinStream& stream);

}  // namespace voxel
