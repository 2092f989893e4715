#pragma once
// The stage timer of long voxel and mesh operations: named stages measured
// from a start slot, one line each in the stage log that is written to the
// program log in one entry. Main thread only.

#include "ClassEngine/dstring.h"

namespace voxel {

constexpr int kStageTimerSlots = 64;
// The log stops taking lines once it holds this many characters.
constexpr int kStageLogLimit = 10000;

// Notes the time in slot n (0..63; others are ignored).
void StartStageTimer(int n);
// Appends "name : ms" for the time since slot n's start while the log is
// below its limit. The slot keeps its start.
void StopStageTimer(const char* name, int n);
// The stage log; FlushStageTimes (voxel/data/surface_jobs.h) writes it to
// the program log.
DString& StageLog();

}  // namespace voxel
