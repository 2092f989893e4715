#pragma once
// Calls from the worker-job runner and the fit extension up to parts of the
// program that are wired in later (application options, the voxel tool and the
// fit extension's commands). Each slot may be empty; the forwarders then take
// the absent path named beside them.

#include <cstdint>

#include "comms/core/threads.h"

namespace app {
class FitExt;
}  // namespace app

namespace app::fit_hooks {

struct Table {
    // Application option "UsingProcessors" (default 32).
    int (*usingProcessors)() = nullptr;
    // Application option "UseMultiCore" (default true).
    bool (*useMultiCore)() = nullptr;
    // Starts a worker thread; null when it could not be started.
    comms::ThreadHandle (*threadStart)(comms::ThreadFunction function, void* parameter, bool timeCritical) =
        nullptr;
    // Colour (ARGB) of a signed distance on the fit legend and the distance mask.
    uint32_t (*fitDistanceColour)(float distance) = nullptr;
    // Enters the fit extension into the voxel tool's extension list.
    void (*registerFitExtension)(FitExt* extension) = nullptr;
    // The fit extension's behaviour: per-frame step, pointer press, the point
    // fit, the exact fit, removing the distance colours.
    void (*fitFrameStep)(FitExt* extension) = nullptr;
    void (*fitPointerPress)(FitExt* extension) = nullptr;
    void (*fitPoints)(FitExt* extension) = nullptr;
    void (*exactFit)(FitExt* extension) = nullptr;
    void (*clearColors)(FitExt* extension) = nullptr;
    // Applies the fitted transform to a matching object record; false when nothing applied.
    bool (*applyFitted)(FitExt* extension, void* objectRecord) = nullptr;
    // The scene chunk "FITT": load from / save into the caller's stream.
    bool (*loadChunk)(FitExt* extension, void* stream, int size) = nullptr;
    bool (*saveChunk)(FitExt* extension, void* stream) = nullptr;
};

Table& Get();

// Empty slot: 32.
int UsingProcessors();
// Empty slot: true.
bool UseMultiCore();
// Empty slot: comms::ThreadStart.
comms::ThreadHandle ThreadStart(comms::ThreadFunction function, void* parameter, bool timeCritical);
// Empty slot: distance + 3 clamped to 0..6 interpolates channel by channel
// between magenta, blue, cyan, grey, green, yellow and red (distances -3..3).
uint32_t FitDistanceColour(float distance);
// Empty slot: nothing (the extension stays unregistered).
void RegisterFitExtension(FitExt* extension);
// Empty slots: nothing happens.
void FitFrameStep(FitExt* extension);
void FitPointerPress(FitExt* extension);
void FitPoints(FitExt* extension);
void ExactFit(FitExt* extension);
void ClearColors(FitExt* extension);
// Empty slots: false.
bool ApplyFitted(FitExt* extension, void* objectRecord);
bool LoadChunk(FitExt* extension, void* stream, int size);
bool SaveChunk(FitExt* extension, void* stream);

}  // namespace app::fit_hooks
