#pragma once
// The undo records of the paint model, each stored through the undo store
// (undo_store.h) and applied by the maker of its tag:
//   "MESH"  face texels of the layers a stroke or layer operation touched
//   "FFUN"  whole faces with their texel grid size (never redoable)
//   "SUPL"  tiles of the render targets' texel stores
//   "FRIZ"  the freeze values of every face
//   "PHID"  which faces are hidden
//   "VERT"  vertex positions, "VSEL" the sculpt selection values
//   "CURV"  the curve tool's points
//   "LR01"  the layer list (written by paint::WriteLayersUndo)
//   "LOCL"  a restore routine of the running program with its payload
//   "SFUN"  the local-resolution tool's face selection
//   "LFUN"  chosen fields of one layer's texels on listed faces
// Every apply stores the present state as the reverse record first.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

class BinStream;
class FILE_WriteBinStream;

namespace scene {

class BasicUndoMaker;
class PaintScene;

// The makers of these records, for the maker table (undo_makers.cpp).
BasicUndoMaker* NewSurfaceUndo();
BasicUndoMaker* NewFullFaceUndo();
BasicUndoMaker* NewPlanePicUndo();
BasicUndoMaker* NewFreezeUndo();
BasicUndoMaker* NewPolyHideUndo();
BasicUndoMaker* NewVertUndo();
BasicUndoMaker* NewVertSelUndo();
BasicUndoMaker* NewCurvesUndo();
BasicUndoMaker* NewLayersUndo();
BasicUndoMaker* NewLocalUndo();
BasicUndoMaker* NewLayerFieldUndo();

// Stores the backup table as one "MESH" step (after a "SUPL" step of the
// changed tiles when there are any; with both, the two undo as one).
// redoable 0 makes a one-way step.
void PushSurfaceUndo(bool redoable);
// In the segment stroke modes, with no button held: stores what the present
// edit changed so far, keeping the entries for the rest of it.
void SnapshotSurfaceUndo();
// Records whole faces before an operation that changes their texel grids,
// and drops the redo side. A selection of more than stepLimit bytes is stored
// as several steps that one undo takes back together.
constexpr uint64_t kFullFaceStepLimit = uint64_t(1) << 30;
void PushFullFaceUndo(const int* faces, int count, uint64_t stepLimit = kFullFaceStepLimit);

// Pushes a record written in several step files as one undo step: the
// steps, then the marker that joins them when there are several, with the
// store left untrimmed meanwhile. The streams are closed and released.
void PushJoinedSteps(std::vector<std::unique_ptr<FILE_WriteBinStream>>& steps);

// The same record written while the caller goes on. The faces are taken when
// it is made; a face for which `replaced` is true must keep its buffers
// unchanged until Finish: a buffer the caller takes out of such a face meanwhile
// goes to Keep (freed once written), never freed or changed. Other faces are
// copied. Finish pushes the steps (as PushFullFaceUndo, so no other undo step
// may be pushed in between); the destructor finishes an unfinished writer.
// Without `background` the record is written by Finish itself.
class FullFaceUndoWriter {
public:
    FullFaceUndoWriter(const int* faces, int count, const std::function<bool(int)>& replaced, bool background = true,
                       uint64_t stepLimit = kFullFaceStepLimit);
    ~FullFaceUndoWriter();
    FullFaceUndoWriter(const FullFaceUndoWriter&) = delete;
    FullFaceUndoWriter& operator=(const FullFaceUndoWriter&) = delete;

    void Keep(void* buffer);
    void Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The fields of layer texels an "LFUN" step can hold.
enum LayerFieldMask : uint32_t { kLayerDisplacement = 1, kLayerColor = 2, kLayerOpacity = 4 };

// An "LFUN" record of the given fields of one layer on the faces of an edit
// that changes nothing else of them, written while the edit goes on. The
// faces come in `parts` parts, each given once to Take (from any thread, in
// any order) before the edit changes them; a thread of the writer writes the
// parts in their order as they come. Finish pushes the steps (several joined
// into one undo when the record is larger than stepLimit; no other undo step
// may be pushed in between); parts not taken by then hold no face. The
// destructor finishes an unfinished writer. Without `background` the record
// is written by Finish itself. A face whose texel grid changes before Finish
// makes the record useless.
class LayerFieldUndoWriter {
public:
    LayerFieldUndoWriter(PaintScene& scene, int layerId, uint32_t fields, int parts, bool background = true,
                         uint64_t stepLimit = kFullFaceStepLimit);
    ~LayerFieldUndoWriter();
    LayerFieldUndoWriter(const LayerFieldUndoWriter&) = delete;
    LayerFieldUndoWriter& operator=(const LayerFieldUndoWriter&) = delete;

    void Take(int part, const int* faces, int count);
    void Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Any render target's texel store has tiles changed since the last step.
bool AnyGridChanged();
// A "SUPL" step of the changed tiles, consuming their saved entries; true
// when one was stored (the backup table is then empty).
bool PushPlaneUndo();
// The same keeping fresh copies of the current entries for the next step.
void PushPlaneUndoAll();
// "FRIZ" of the present freeze state, "PHID" of the hidden faces.
void PushFreezeUndo();
void PushHideUndo();

// "VERT" from a table of vertex index -> position before the change, "VSEL"
// from one of vertex index -> selection value before the change.
void PushVertexUndo(UniHash<int, comms::cVec3>& changes);
void PushVertexSelectionUndo(UniHash<int, float>& changes);
// "CURV" of the curve tool's points when the curve tool is active.
void PushCurveUndo();

// A routine that restores from its payload and pushes its own reverse
// record (PushLocalUndo) while the store applies the step.
using LocalUndoRoutine = void (*)(BinStream& payload);
// "LOCL": the routine's 32-bit registry id, then the whole content of
// payload (may be null: no payload).
void PushLocalUndo(LocalUndoRoutine routine, BinStream* payload);
// The id a routine is stored under (registered on first use).
uint32_t LocalUndoRoutineId(LocalUndoRoutine routine);
// "SFUN": the count and the face indices.
void PushFaceSelectionUndo(const int* faces, int count);

}  // namespace scene
