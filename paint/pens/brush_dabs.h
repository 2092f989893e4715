#pragma once
// The dabs of the current voxel or clay brush step and the questions the
// brush engines ask of them.
//
// A voxel brush stroke is turned, step by step, into a run of dabs: small
// oriented stamps of a pen shape along the pen's path. The dab builder of the
// voxel brush engine fills the one global list (DabList) once per brush step;
// afterwards the per-sample and per-vertex evaluations read it through the
// queries below. Between builds the list changes only by Mirror (a symmetric
// copy of the step) and by Clear (the frame step, between steps).
//
// Threads: the builder, Clear and Mirror run on the main thread while no pass
// runs; every query only reads the list, the pen settings and the brush
// globals, keeps its state in locals and allocates nothing, so the parallel
// passes may call them at once.

#include <cstdint>

#include "comms/core/math.h"

namespace paint {

class BasicPenShape;

// One dab. All fields are floats except Tip.
struct BrushDab {
    float RadiusSq = 0;           // Radius squared: every reach test compares with it
    float Radius = 0;             // world units, > 0 in the list
    float Pressure = 0;           // interpolated pressure (with the facing fade)
    float PressureCurved = 0;     // through the main pressure curve
    float DepthByPressure = 1;    // through the depth curve, or 1
    float OpacityByPressure = 1;
    float SpecularByPressure = 1;
    float SmoothByPressure = 1;
    float StrokeStep = 0;         // position along the stroke in dab steps
    float StripCoord = 0;         // along-stroke offset of the strip pen
    float DepthAmp = 1;           // depth amplitude
    float OpacityAmp = 1;         // opacity amplitude
    float RadiusSlope = 0;        // relative radius change per unit length, -0.1..0.1
    float BatchIndex = 0;         // index within the step / 10000
    float Color[4] = {1, 1, 1, 1};
    comms::cVec3 Center{0, 0, 0};
    comms::cVec3 Normal{0, 0, 1};  // unit: the direction the dab presses along
    comms::cVec3 TipX{1, 0, 0};    // unit: first in-plane axis of the pen tip
    comms::cVec3 TipY{0, 1, 0};    // unit: second in-plane axis
    comms::cVec3 Tangent{0, 0, 0}; // unit stroke direction, zero when the stroke did not move
    comms::cVec3 Side{0, 0, 0};    // the across-stroke axis
    BasicPenShape* Tip = nullptr;  // not owned
    float TipLevel = 0;            // level of detail of Tip
    float StripLevel = 0;          // level of detail of the strip pen
    comms::cVec3 BoxMin{0, 0, 0}, BoxMax{0, 0, 0};

    // Sets Radius, RadiusSq and the box from a centre and a radius.
    void Place(const comms::cVec3& centre, float radius);
};

// Growable array of dabs {count, capacity, items}: grows to needed +
// capacity / 2 + 32, keeps its order, copies whole records.
class DabArray {
public:
    DabArray() = default;
    ~DabArray();
    DabArray(const DabArray&) = delete;
    DabArray& operator=(const DabArray&) = delete;

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    bool Empty() const { return count_ == 0; }
    BrushDab& operator[](int i) { return items_[i]; }
    const BrushDab& operator[](int i) const { return items_[i]; }
    const BrushDab* begin() const { return items_; }
    const BrushDab* end() const { return items_ + count_; }
    BrushDab* begin() { return items_; }
    BrushDab* end() { return items_ + count_; }

    // Appends a copy; returns its index.
    int Add(const BrushDab& dab);
    // Inserts a copy at the front.
    void AddFront(const BrushDab& dab);
    // Count 0; the items stay.
    void Clear() { count_ = 0; }
    // Makes room for n records; 0 frees the array. A smaller capacity keeps
    // the first records.
    void SetCapacity(int n);
    // This becomes a copy of other.
    void CopyFrom(const DabArray& other);

private:
    void Grow(int needed);
    BrushDab* items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

class BrushDabList {
public:
    float StripAspect = 1;     // aspect of the active strip pen, 1 without one
    DabArray Pending;          // the builder's working list
    DabArray Dabs;             // what every query reads
    uint8_t TipIndexBelow6 = 0;
    uint8_t MaskShapeSet = 0;
    uint8_t HasDabs = 0;
    uint8_t ToolFlag = 0;

    // Both counts to 0 (the arrays stay) and HasDabs cleared.
    void Clear();
    // The current symmetry pass applied to every dab of Dabs in place:
    // Center = C + (Center - C) * s and the five directions times s, with C
    // the symmetry centre and s the pass's mirror signs.
    void Mirror();
    // Appends a dab to Dabs with its box and squared radius made from Center
    // and Radius (the builder's last step, and the fixtures').
    void AddDab(const BrushDab& dab);

    // --- proximity tests (culling: they may accept a little beyond the bound,
    // never reject what an exact test accepts) ---
    // One of the three points lies in some dab's box (bounds inclusive).
    bool AnyCornerInDabBox(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c) const;
    // The same with every box grown by margin on every side.
    bool AnyCornerInGrownDabBox(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c,
                                float margin) const;
    // max of 1 - d^2 / (RadiusSq + extra) over the dabs with d^2 <= RadiusSq; 0 when none.
    float MaxSquareFalloff(const comms::cVec3& p, float extra) const;
    // max of 1 - d / Radius over the dabs reaching p; 0 when none.
    float MaxLinearFalloff(const comms::cVec3& p) const;
    // p lies in some dab's tip column widened by margin and the growth.
    bool IsNearTipColumn(const comms::cVec3& p, float margin, float growth) const;
    bool IsWithinTipColumn(const comms::cVec3& p, float margin) const;
    // The box (min, max corners) may be touched by some dab.
    bool BoxTouchesDabs(const comms::cVec3& boxMin, const comms::cVec3& boxMax) const;
    // The same refined on up to 4 slices per axis of a long box.
    bool BoxTouchesDabsFine(const comms::cVec3& boxMin, const comms::cVec3& boxMax) const;
    // Some dab centre lies closer to the box centre taken through matrix (row
    // vectors) than half the box diagonal times scale plus the dab radius.
    bool TransformedBoxNearDabs(const comms::cVec3& boxMin, const comms::cVec3& boxMax, const comms::cMat4& matrix,
                                float scale) const;

    // --- whole-stroke sampling (stroke_sampling.cpp): the stroke's dabs
    // sampled at once at point p (world units) into the caller's per-texel
    // accumulators: colour (0..1, weight in 3) and factors (depth, specular,
    // erase, a fourth left alone). With MaskShapeSet the result is opaque
    // white with factors (1, 1, 0, 0). ToolFlag samples the chain of swept
    // spheres between consecutive dabs instead of the dabs one by one.
    void StrokeListSample(const comms::cVec3& p, float colour[4], float factors[4]) const;
    // By dabs always, adding up colour weight and depth.
    void StrokeListColorDepth(const comms::cVec3& p, float colour[4], float factors[4]) const;
    // Colour and weight only.
    void StrokeListColor(const comms::cVec3& p, float colour[4]) const;
};

// Other names the stroke code uses for the same list.
using StrokeDabList = BrushDabList;
using DabRegion = BrushDabList;

// The one list of the program (empty at start-up).
extern BrushDabList DabList;

// How far a dab reaches along its Normal, in radii.
inline float DabAxialReach() { return 1.15f; }

// The offset o of p from the nearest point of the cone tangent to the spheres
// (a, ra) and (b, rb), and that point's parameter t (0 at a, 1 at b). Equal
// centres give o = p - a and t 0.5; when one sphere holds the other, the
// larger one's centre is taken (t 1 for b, 0 for a).
void ClosestOnDabSegment(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& b, float ra, float rb,
                         comms::cVec3* o, float* t);

// The number of pens the strokes mix (two or more: each dab may carry its own
// tip).
int MixedPenCount();

// The bit-pattern square root estimate divided by 1.065: between 93.9 % and
// 99.6 % of the true root (never above it).
float CullingRoot(float x);

// Brush globals the queries read (set on the main thread between passes).
// The pen bar's pressure toggles ("ALLOW_DEPTH_VAR_HINT" and its siblings).
extern bool AllowDepthVariation;
extern bool AllowOpacityVariation;
extern bool AllowSpecularVariation;
extern bool AllowSmoothVariation;
// Indices of the current pen and strip in their libraries (the strip factor
// applies only for a strip index above 0, the tip cross profile only for pen
// index 4).
extern int CurrentPenIndex;
extern int CurrentStripIndex;

}  // namespace paint
