#pragma once
// What the frame step asks of the voxel room.

namespace voxel {

// The voxel pick ran in this frame and found no surface (the cursor's miss
// flag, voxel/data/cursor_point.cpp), and clearing that flag.
bool VoxelPickMissed();
void ClearVoxelPickMiss();
// A modal dialog with a live preview is open (a layer adjustment with
// "Preview" on); the frame step then skips the tool's draw step and overlay.
bool ModalPreviewOpen();
// The voxel tool's operation flag (input runs during a curve stroke): false.
bool VoxelOperationFlag();
// One frame of the running voxel benchmark (voxel/render/benchmark_step.cpp):
// nothing while none runs.
void VoxelBenchmarkStep();
// Zeroes the voxel brushes' locked plane and clears the prepared symmetry
// state of the voxel strokes.
void ClearVoxelStrokeState();

}  // namespace voxel
