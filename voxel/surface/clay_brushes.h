#pragma once
// The six clay brushes of surface mode: ZidoDozi, TubeClay, CreaseClay,
// InflateClay, FlattenClay and BuildClay. Each is a voxel tool extension
// listed among the surface tools; while one is current the voxel tool hands
// it every dab of a stroke, and the brush runs the clay dab on the current
// volume once per symmetry copy.
//
// The parameters are class-wide: one set per class, registered by address,
// so the options panel, presets and every instance of a class see the same
// values. Constructing an instance puts its class's values back to their
// defaults. InflateClay's Airbrush is the one per-instance setting.

#include <cstdint>
#include <initializer_list>
#include <typeinfo>

#include "voxel/settings/extension.h"

namespace voxel {

// The "core" block: fineness of the mesh under the brush and smoothing of a
// dab, clamped to 0..10 and 0..1 at every dab.
struct ClayCoreParams {
    float Detail = 1.2f;
    float Smoothing = 0.1f;
};

// The "Procedural Noise" block.
struct ClayNoiseParams {
    float noisefac = 0;    // 0 (or below): the move is not modulated
    float noisesize = 4;   // feature size in volume units; 0 unscaled
    bool hard = false;     // each octave's t becomes |2t - 1|
    int noisebasis = 0;    // "noisebasis" index
    int deph = 1;          // octaves 0 to deph

    // The basis code the noise takes: the index, plus 1 above 0.
    int BasisCode() const { return noisebasis > 0 ? noisebasis + 1 : 0; }
};

// The "Tool Blend Factors" block.
constexpr int kCollisionMerge = 0, kCollisionRepel = 1;
constexpr int kActionNone = 0, kActionRealtime = 1;
struct ClayBlendParams {
    int CollisionAction = kCollisionMerge;  // "LCEnumerator"
    int ActionList = kActionNone;           // "ActionEnumerator"
};

// What a clay brush's dab runs between the build and the vertex move, and
// with which values (the clay dab on the current volume, RunClayDab).
struct ClayDabSteps {
    float detailFactor = 15;      // k: target edge = R / s / (k * Detail + 1)
    bool freeScratch = false;     // frees the debug scratch lists first
    bool smudgeSymmetry = false;  // sets up the mirror plane of the smudge move first
    bool flipAfterBuild = true;   // flip pass (with collapses) after the build
    bool earlySmooth = false;     // smoothing 1 - Smoothing before the refinement
    bool relaxEachStep = true;    // relaxation after every refinement step
    bool extraRelax = false;      // one more relaxation after the refinement
    // Smoothing after the refinement with strength lateBase - lateSlope *
    // Smoothing; off when lateSmooth is false.
    bool lateSmooth = false;
    float lateBase = 1, lateSlope = 1;
    int actionKind = 0;           // the vertex rule of the move
    bool equalize = false;        // edge equalising (with collapses) after the build
    bool flipAfterEarlySmooth = false;  // flip pass without collapses after the early smoothing
    bool flipAfterLateSmooth = false;   // flip pass without collapses after the late smoothing
    bool rawNoiseBasis = false;   // the noise index is the basis code as it stands
};

// The passes of a dab over its working mesh, so that the order a brush runs
// them in is one piece of code whatever runs them.
class ClayPassSink {
public:
    virtual ~ClayPassSink() = default;
    virtual void Flip(bool allowCollapse) = 0;
    virtual void Equalize() = 0;
    virtual void Smooth(float strength, bool tangentPreserving, bool useFalloff) = 0;
    virtual void SmoothByCentroids(bool tangentPreserving, bool useFalloff) = 0;
    // One refinement step; false when it queued nothing.
    virtual bool Split(int step, float edge) = 0;
    virtual void Relax() = 0;
};

class SurfaceEditMesh;
// The passes run on a dab's working mesh.
class ClayMeshPasses : public ClayPassSink {
public:
    explicit ClayMeshPasses(SurfaceEditMesh& mesh) : mesh_(mesh) {}
    void Flip(bool allowCollapse) override;
    void Equalize() override;
    void Smooth(float strength, bool tangent, bool falloff) override;
    void SmoothByCentroids(bool tangent, bool falloff) override;
    bool Split(int step, float edge) override;
    void Relax() override;

private:
    SurfaceEditMesh& mesh_;
};

// The passes of a clay dab between the build and the vertex move.
void RunClayPasses(const ClayDabSteps& steps, float detail, float smoothing, float edge, ClayPassSink& sink);
// The passes of the surface smoothing dab: a flip pass, then by method
// (0 smoothing with the strength, 1 relaxation by face centroids, any other
// value nothing), both with the falloff.
void RunSmoothingPasses(float smoothness, bool tangent, int method, ClayPassSink& sink);

// The answers and the dab that the six brushes share.
class ClayBrush : public VoxelExtension {
public:
    const char* GetName() override { return GetClassName(); }
    int SurfaceListAnchor() override { return -3; }  // under the "*LC" header
    bool InVoxelList() override { return false; }
    int StrokeKind() override { return 2; }
    bool HasVoxelTarget() override { return false; }
    bool SnapsMidPoints() override { return true; }
    bool CanInvertAction() override { return true; }
    // Clamps the core values (stored back), then runs the clay dab on the
    // current volume once per symmetry copy.
    void ApplyDab() override;

    // The class-wide blocks; null for a brush without the block.
    virtual ClayCoreParams* Core() = 0;
    virtual ClayNoiseParams* Noise() { return nullptr; }
    virtual ClayBlendParams* Blend() { return nullptr; }
    // The brush's passes and values in the clay dab.
    virtual ClayDabSteps DabSteps() const = 0;
    // The vertex rule's own settings (VertexBrushRule) before the move.
    virtual void SetVertexRule() {}

protected:
    // Registration of the shared blocks, with the enumerators filled only
    // while they are empty.
    // smoothingStep: the third value of the Smoothing slider.
    void RegisterCoreBlock(ClayCoreParams& core, float smoothingStep = 0.9f);
    // basisNames: the names "noisebasis" takes if this class fills it first.
    void RegisterNoiseBlock(ClayNoiseParams& noise, std::initializer_list<const char*> basisNames = {});
    void RegisterBlendBlock(ClayBlendParams& blend);
};

class ZidoDozi : public ClayBrush {
    QUIL_REFLECTED(ZidoDozi)
public:
    static constexpr int kStrokeClass = 2;
    static ClayCoreParams core;
    static ClayNoiseParams noise;
    static ClayBlendParams blend;
    ZidoDozi();
    ClayCoreParams* Core() override { return &core; }
    ClayNoiseParams* Noise() override { return &noise; }
    ClayBlendParams* Blend() override { return &blend; }
    int StrokeKind() override { return kStrokeClass; }
    // The pressure curve the tool takes when the brush is selected.
    bool GetFlowCurveDefault(float& y0, float& y1) override {
        y0 = 0.0f;
        y1 = 0.5f;
        return true;
    }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 15, s.earlySmooth = true, s.extraRelax = true, s.actionKind = 1;
        return s;
    }
    const char* GetHintKey() override { return "ZidoDozi_HINT"; }
};

class TubeClay : public ClayBrush {
    QUIL_REFLECTED(TubeClay)
public:
    static ClayCoreParams core;
    static ClayNoiseParams noise;
    static ClayBlendParams blend;
    TubeClay();
    ClayCoreParams* Core() override { return &core; }
    ClayNoiseParams* Noise() override { return &noise; }
    ClayBlendParams* Blend() override { return &blend; }
    bool IsAirbrushStroke() override { return true; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 20, s.freeScratch = true, s.relaxEachStep = false, s.lateSmooth = true, s.actionKind = 5;
        return s;
    }
    const char* GetHintKey() override { return "TubeClay_HINT"; }
};

// No options: its Detail and Smoothing stay 0.
class CreaseClay : public ClayBrush {
    QUIL_REFLECTED(CreaseClay)
public:
    static ClayCoreParams core;
    CreaseClay();
    ClayCoreParams* Core() override { return &core; }
    bool UsesStrokePlane() override { return true; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 15, s.freeScratch = true, s.flipAfterBuild = false;
        s.lateSmooth = true, s.lateBase = 1, s.lateSlope = 0, s.actionKind = 6;
        return s;
    }
    const char* GetHintKey() override { return "CreaseClay_HINT"; }
};

class InflateClay : public ClayBrush {
    QUIL_REFLECTED(InflateClay)
public:
    static ClayCoreParams core;
    static bool useFalloff;  // true: the inflation is weighted by the brush falloff
    static ClayNoiseParams noise;
    static ClayBlendParams blend;
    bool Airbrush = false;   // per instance
    InflateClay();
    ClayCoreParams* Core() override { return &core; }
    ClayNoiseParams* Noise() override { return &noise; }
    ClayBlendParams* Blend() override { return &blend; }
    // Off, the dab snaps to the stroke plane; on, it takes the other plane.
    bool UsesStrokePlane() override { return !Airbrush; }
    bool IsAirbrushStroke() override { return Airbrush; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 30, s.freeScratch = true, s.earlySmooth = true, s.extraRelax = true, s.actionKind = 10;
        return s;
    }
    void SetVertexRule() override;
    const char* GetHintKey() override { return "InflateClay_HINT"; }
};

class FlattenClay : public ClayBrush {
    QUIL_REFLECTED(FlattenClay)
public:
    static ClayCoreParams core;
    static bool pullfaces;  // also moves vertices against their normal
    FlattenClay();
    ClayCoreParams* Core() override { return &core; }
    int StrokeKind() override { return 1; }
    // A last dab at the stroke's end point.
    bool FrameStepFlag() override { return true; }
    bool CanInvertAction() override { return false; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 15, s.lateSmooth = true, s.lateBase = 0.99f, s.lateSlope = 0.2f, s.actionKind = 12;
        return s;
    }
    void SetVertexRule() override;
    const char* GetHintKey() override { return "FlattenClay_HINT"; }
};

class BuildClay : public ClayBrush {
    QUIL_REFLECTED(BuildClay)
public:
    static ClayCoreParams core;
    static ClayNoiseParams noise;
    static ClayBlendParams blend;
    BuildClay();
    ClayCoreParams* Core() override { return &core; }
    ClayNoiseParams* Noise() override { return &noise; }
    ClayBlendParams* Blend() override { return &blend; }
    bool IsAirbrushStroke() override { return true; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 20, s.freeScratch = true, s.lateSmooth = true, s.actionKind = 14;
        return s;
    }
    const char* GetHintKey() override { return "BuildClay_HINT"; }
};

// Registers one instance of each clay brush (these six and those of
// stroke_clay_brushes.h) unless the class is registered already.
void RegisterClayBrushes();

// ---- shared by the surface-mode brushes

// A value below the range (or not a number) becomes the minimum, one above
// it the maximum.
inline float ClampInto(float v, float lo, float hi) { return !(v > lo) ? lo : v > hi ? hi : v; }
// An enumerator filled with its names only while it is still empty, so that
// the first class to register it fixes its list.
Enumerator* SharedEnumerator(const char* name, std::initializer_list<const char*> names);
// Registers a new T unless an extension of that very class is listed.
template <class T>
void RegisterOnce() {
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        if (VoxelExtensionAt(i) && typeid(*VoxelExtensionAt(i)) == typeid(T)) return;
    RegisterVoxelExtension(new T());
}

// The clay dab of a brush (its core values clamped) on the current volume
// under the current dab region, for one symmetry copy: gathers the cells
// under the dabs, builds the working mesh, refines, relaxes and smooths it
// by the brush's steps, moves its vertices by the brush's rule, with
// real-time collisions repairs self-intersections, writes the mesh back and
// marks the volume changed (clay_dab.cpp).
void RunClayDab(ClayBrush& brush);

// The target edge length of a clay dab in volume units: pen radius / scale
// / (k * detail + 1); a scale that is not positive and finite counts as 1.
float ClayTargetEdge(float penRadius, float volumeScale, float detailFactor, float detail);
// The margin by which a clay dab grows the cell boxes it gathers: the
// largest dab radius of the current dab region, at least 0.5 and at most 1.
float ClayGatherMargin();

}  // namespace voxel
