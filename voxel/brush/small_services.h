#pragma once
// Small services of the voxel room: the retopology mesh as the model to
// place, the user's copy of a program file, the benchmark log, and the
// engine hooks the voxel room answers.

#include "comms/core/str.h"

namespace voxel {

// "PICK_RETOPO": the retopology mesh becomes the placement mesh; nothing
// when it holds no faces (the previous model stays).
void PickRetopoAsModel();
// path becomes its write-folder copy when that exists and can be read.
void PreferWriteFolderCopy(comms::cStr& path);
// Appends the session start line to "Benchmark.log" in the user data folder.
void StartBenchmarkLog();
// Fills the engine hooks the voxel room answers.
void InstallVoxelHooks();

}  // namespace voxel
