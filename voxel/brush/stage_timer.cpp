// The stage timer and its log.
#include "voxel/brush/stage_timer.h"

#include <cstdio>

#include "comms/core/timer.h"

namespace voxel {

namespace {

// Keeps start times by slot number and turns the time since a slot's start into a milliseconds
// line in one shared log.
double Slots[kStageTimerSlots] = {};

}  // namespace

DString& StageLog() {
    static DString log;
    return log;
}

void StartStageTimer(int n) {
    if (n >= 0 && n < kStageTimerSlots) Slots[n] = comms::GetTime();
}

void StopStageTimer(const char* name, int n) {
    if (n < 0 || n >= kStageTimerSlots) return;
    const float ms = float((comms::GetTime() - Slots[n]) * 1000.0);
    DString& log = StageLog();
    // Tested before appending, so the last accepted line may carry the log past the limit.
    if (log.length >= kStageLogLimit) return;
    char line[512];
    std::snprintf(line, sizeof line, "%s : %.02f\n", name ? name : "", double(ms));
    log.Append(line);
}

}  // namespace voxel
