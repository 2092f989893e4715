#pragma once
// The fit extension's behaviour inside the voxel tool: its entry in the
// extension list, the per-frame step and pointer press, the two fits, the
// distance colours and the scene chunk "FITT". The record itself is
// voxel/extensions/fit_extension.h.

#include "comms/core/math.h"
#include "voxel/settings/extension.h"

namespace app {
class FitExt;
}  // namespace app
namespace scene {
class BasicUndoMaker;
}

namespace voxel {

class VoxTreeBranch;

void RegisterFitExtension(app::FitExt* extension);
void FitFrameStep(app::FitExt* extension);
// True when the press was consumed.
bool FitPointerPress(app::FitExt* extension);
void FitPoints(app::FitExt* extension);
void ExactFit(app::FitExt* extension);
void ClearColors(app::FitExt* extension);
// An instance record (VolumeInstance) of the preview layer takes the preview
// transform and its inverse; false, unchanged, for any other record.
bool ApplyFitted(app::FitExt* extension, void* objectRecord);
// The scene chunk "FITT": load from / save into the caller's stream (a
// BinStream); the loader reads at most `size` bytes and leaves the stream
// after them.
bool LoadChunk(app::FitExt* extension, void* stream, int size);
bool SaveChunk(app::FitExt* extension, void* stream);

// What the frame step sees under the cursor.
struct FitCursor {
    bool onSurface = false;
    comms::cVec3 point{0, 0, 0};  // world
    VoxTreeBranch* node = nullptr;
};
// The frame step and press with a given cursor; the press answers whether
// it was consumed.
void FitFrameStepAt(app::FitExt* extension, const FitCursor& cursor);
bool FitPointerPressAt(app::FitExt* extension, const FitCursor& cursor);

// One step of the pair fit (true while it still moves) and a whole run of at
// most 5000 steps. A preview run leaves the points and layers where they are
// and leaves the preview layer and transform; an applied run moves the Start
// layer of the last complete pair and every node below it.
bool PairFitStep(app::FitExt* extension, bool preview);
void RunPairFit(app::FitExt* extension, bool preview);
// The ghost of the preview: a copy of the preview layer's entry under the
// preview transform is appended (marked extra).
void FitAddInstances(app::FitExt* extension, InstanceList& list);

// The exact fit's parts: the target discs and the current volume's surface
// (false when it has no area: nothing to fit), one motion step of the volume
// (or of the node and every node below it), and the distance colours into
// the paint layer's entries.
bool PrepareExactFit(app::FitExt* extension);
bool ExactFitStep(app::FitExt* extension, VolumeObject* volume, VoxTreeBranch* node);
void ColourByDistance(app::FitExt* extension, VolumeObject* volume, int layerId);

// The tool's own undo step: its pairs as the "FITT" chunk behind that tag.
void PushFitStateUndo(app::FitExt* extension);
scene::BasicUndoMaker* NewFitStateUndo();

}  // namespace voxel
