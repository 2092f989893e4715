/*
 * Passes calls from the job runner and the fit extension through a table of optional function
 * slots. With an empty slot, the options report their defaults, threads start through the comms
 * library, and distance colours come from a built-in ramp. The extension's commands then do
 * nothing, and those with a result return false.
 */
#include "app/fit_hooks.h"

#include <cmath>

namespace app::fit_hooks {

Table& Get() {
    static Table table;
    return table;
}

int UsingProcessors() {
    if (auto fn = Get().usingProcessors) return fn();
    return 32;
}

bool UseMultiCore() {
    if (auto fn = Get().useMultiCore) return fn();
    return true;
}

comms::ThreadHandle ThreadStart(comms::ThreadFunction function, void* parameter, bool timeCritical) {
    if (auto fn = Get().threadStart) return fn(function, parameter, timeCritical);
    return comms::ThreadStart(function, parameter, timeCritical);
}

uint32_t FitDistanceColour(float distance) {
    if (auto fn = Get().fitDistanceColour) return fn(distance);
    static const uint32_t ramp[7] = {0xFFFF00FFu, 0xFF0000FFu, 0xFF00FFFFu, 0xFF808080u,
                                     0xFF00FF00u, 0xFFFFFF00u, 0xFFFF0000u};
    // Shifts the distance so that each whole unit is one ramp step: -3 gives 0, 0 gives 3 (grey)
    // and 3 gives 6.
    float t = distance + 3.0f;
    if (!(t > 0.0f)) t = 0.0f;  // also NaN
    if (t > 6.0f) t = 6.0f;
    int i = int(t);
    // At t = 6 the index would be 6 and ramp[i + 1] would run past the end. Capped at 5, f becomes
    // 1 and the blend yields exactly the last colour.
    if (i > 5) i = 5;
    float f = t - float(i);
    uint32_t a = ramp[i], b = ramp[i + 1], out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        // Distance 0.5 gives t = 3.5, so i = 3 and f = 0.5, halfway from grey to green: red and
        // blue go from 128 to 64, green from 128 to 192, giving 0xFF40C040.
        uint32_t c = uint32_t(std::lround(ca + (cb - ca) * f));
        out |= (c & 0xFF) << shift;
    }
    return out;
}

void RegisterFitExtension(FitExt* extension) {
    if (auto fn = Get().registerFitExtension) fn(extension);
}

void FitFrameStep(FitExt* extension) {
    if (auto fn = Get().fitFrameStep) fn(extension);
}

void FitPointerPress(FitExt* extension) {
    if (auto fn = Get().fitPointerPress) fn(extension);
}

void FitPoints(FitExt* extension) {
    if (auto fn = Get().fitPoints) fn(extension);
}

void ExactFit(FitExt* extension) {
    if (auto fn = Get().exactFit) fn(extension);
}

void ClearColors(FitExt* extension) {
    if (auto fn = Get().clearColors) fn(extension);
}

bool ApplyFitted(FitExt* extension, void* objectRecord) {
    if (auto fn = Get().applyFitted) return fn(extension, objectRecord);
    return false;
}

bool LoadChunk(FitExt* extension, void* stream, int size) {
    if (auto fn = Get().loadChunk) return fn(extension, stream, size);
    return false;
}

bool SaveChunk(FitExt* extension, void* stream) {
    if (auto fn = Get().saveChunk) return fn(extension, stream);
    return false;
}

}  // namespace app::fit_hooks
