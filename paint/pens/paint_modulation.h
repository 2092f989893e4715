#pragma once
// Paint modulation: the strength of a dab at a texel made to depend on what
// is already there (a channel or the mean of the shown colour, its distance
// to the pen colour, the coverage or height at stroke start, the cavity of
// the surface). The per-point operations call it on the opacity they have
// computed, before they write depth and colour.
//
// While the stroke engine marks a run as under way, the first result for a
// texel is kept in ModulationCache and every later call for that texel in
// the run (the mirrored passes, for example) returns it, whatever opacity it
// brings. The values live in the program's pen sample cache
// (comms/io/paint_caches.h), under its spin lock; the frame step empties it.

#include <atomic>
#include <cstdint>

#include "ClassEngine/unihash.h"
#include "paint/tools/colour_dependence.h"

namespace paint {

struct PaintTarget;

// The modes and settings are the pen colour dependence's
// (paint/tools/colour_dependence.h).
// The cache of modulated opacities, keyed by (Face, Column + 65536 Row).
class ModulationCacheTable {
public:
    // Set by the stroke engine for the length of a modificator run.
    bool InUse = false;

    bool Find(int face, int column, int row, float* value);
    void Store(int face, int column, int row, float value);
    int Count();
    void Clear();
};
extern ModulationCacheTable ModulationCache;

// Scales *opacity by the current mode for the texel of t. Callers call it
// only when DependenceMode is not 0.
void PaintModulation(float* opacity, const PaintTarget& t);

// Marks a modificator run for the cache while it lives.
class ModulationRun {
public:
    ModulationRun() : was_(ModulationCache.InUse) { ModulationCache.InUse = true; }
    ~ModulationRun() { ModulationCache.InUse = was_; }
    ModulationRun(const ModulationRun&) = delete;
    ModulationRun& operator=(const ModulationRun&) = delete;

private:
    bool was_;
};

}  // namespace paint
