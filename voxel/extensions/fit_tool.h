#pragma once
// The fit extension's behaviour inside the voxel tool: its entry in the
// extension list, the per-frame step and pointer press, the two fits, the
// distance colours and the scene chunk "FITT". The record itself is
// app/fitext.h.

namespace app {
class FitExt;
}  // namespace app

namespace voxel {

void RegisterFitExtension(app::FitExt* extension);
void FitFrameStep(app::FitExt* extension);
void FitPointerPress(app::FitExt* extension);
void FitPoints(app::FitExt* extension);
void ExactFit(app::FitExt* extension);
void ClearColors(app::FitExt* extension);
// Applies the fitted transform to a matching object record; false when
// nothing applied.
bool ApplyFitted(app::FitExt* extension, void* objectRecord);
// The scene chunk "FITT": load from / save into the caller's stream.
bool LoadChunk(app::FitExt* extension, void* stream, int size);
bool SaveChunk(app::FitExt* extension, void* stream);

}  // namespace voxel
