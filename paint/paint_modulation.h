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
// brings. The cache guards itself with a spin lock; the frame step empties it.

#include <atomic>
#include <cstdint>

#include "ClassEngine/unihash.h"

namespace paint {

struct PaintTarget;

// The modes, in the order of the panel's list "NO_DEPENDENCE" ..
// "DEPENDENCE_ON_CAVITY_INV".
enum DependenceModes : int {
    kNoDependence = 0,
    kDependenceOnRDirect,
    kDependenceOnRInverse,
    kDependenceOnGDirect,
    kDependenceOnGInverse,
    kDependenceOnBDirect,
    kDependenceOnBInverse,
    kDependenceOnRgbDirect,
    kDependenceOnRgbInverse,
    kDependenceOnCurrDirect,
    kDependenceOnCurrInverse,
    kDependenceOnColorMask,
    kDependenceOnHeight,
    kDependenceOnHeightInv,
    kDependenceOnCavity,
    kDependenceOnCavityInv,
    kDependenceModeCount
};
extern const char* const kDependenceModeKeys[kDependenceModeCount];

// Settings ("AVERAGE_COLOR", "COLOR_DISTANCE", "HEIGHT_SCALE",
// "CAVITY_SCALE", "CAVITY_RADIUS"; the hint keys add "_HINT").
extern int DependenceMode;
extern float AverageColor;   // reference level of modes 1-8
extern float ColorDistance;  // distance scale of modes 9-10
extern float HeightScale;    // height range of modes 12-13
extern float CavityScale;    // gain of modes 14-15
extern float CavityRadius;   // neighbourhood of the cavity measure, texels

// The cache of modulated opacities, keyed by (Face, Column + 65536 Row).
class ModulationCacheTable {
public:
    // Set by the stroke engine for the length of a modificator run.
    bool InUse = false;

    bool Find(int face, int column, int row, float* value);
    void Store(int face, int column, int row, float value);
    int Count();
    void Clear();

private:
    std::atomic<uint8_t> lock_{0};
    UniHash<UniKey2, float> table_{1024};
};
extern ModulationCacheTable ModulationCache;

// Scales *opacity by the current mode for the texel of t. Callers call it
// only when DependenceMode is not 0.
void PaintModulation(float* opacity, const PaintTarget& t);

// The same modes for a texel of a texel grid (no cache). Not built yet
// (paint/pending.cpp): the opacity is left as it is.
struct TexelTarget;
void PaintModulationUV(float* opacity, const TexelTarget& t);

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
