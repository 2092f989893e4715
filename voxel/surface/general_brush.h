#pragma once
// Two surface-mode brushes with dabs of their own order: GeneralBrush, the
// configurable brush that mixes fourteen actions by its blend factors, and
// SnakeClay, which drags the surface along the pen path segment by segment.
// Their values are class-wide like the other clay brushes'; GeneralBrush's
// ten switches of the stroke are the one per-object set.

#include <functional>

#include "voxel/surface/clay_brushes.h"

namespace paint {
struct BrushDab;
}

namespace voxel {

class GeneralBrush : public ClayBrush {
    QUIL_REFLECTED(GeneralBrush)
public:
    // Per object.
    bool Trajectory = true;
    bool Improve = false;
    bool airbrush = false;
    bool snapMidPoints = true;
    bool drawOnPlane = false;
    bool pickEmptySpace = false;
    bool radiusVariation = false;
    bool drag = false;
    bool actThroughVolumes = false;
    bool penControls = true;

    // Class-wide.
    static ClayCoreParams core;
    static float Smoothing2;
    static bool ImproveRlt;
    static bool useFalloff;
    static float clay, flattening, creasing, inflating, grow, extruding, build, grabbing, thumbing;
    static float normalRotation, wrinkling, tangentRotation, pathRotation, wave, frecuency;
    static bool pullfaces;
    static bool initialPos;
    static ClayNoiseParams noise;
    static ClayBlendParams blend;

    GeneralBrush();
    ClayCoreParams* Core() override { return &core; }
    ClayNoiseParams* Noise() override { return &noise; }
    ClayBlendParams* Blend() override { return &blend; }
    ClayDabSteps DabSteps() const override;
    int GetMemberMask() override { return flattening != 0 ? 2 : 1; }

    int StrokeKind() override { return Trajectory ? 2 : 1; }
    bool UsesStrokePlane() override { return !airbrush; }
    bool IsAirbrushStroke() override { return airbrush; }
    bool DrawsOnPlane() override { return drawOnPlane; }
    // The brush point on the view plane through the stroke's first point.
    bool UsesDrag() override { return drag; }
    bool ShowsThroughAllVolumes() override { return actThroughVolumes; }
    bool HidesPenOptions() override { return !penControls; }
    bool ContinuesFromFirstPoint() override { return initialPos; }
    bool PicksEmptySpace() override { return pickEmptySpace; }
    bool UsesRadiusVariation() override { return radiusVariation; }
    bool SnapsMidPoints() override { return snapMidPoints; }
    const char* GetHintKey() override { return "GeneralBrush_HINT"; }
    // Clamps every value of the dab into its slider's range (stored back),
    // then runs the general dab once per symmetry copy.
    void ApplyDab() override;
    // With Improve: one tidy pass over everything the stroke changed.
    void FinishStroke(VolumeObject* volume) override;
};

// The passes of the general dab between the build and the vertex move.
void RunGeneralBrushPasses(float detail, float smoothing, float smoothing2, bool improveRlt, float edge,
                           ClayPassSink& sink);
// The general dab on the current volume, for one symmetry copy.
void RunGeneralBrushDab();

class SnakeClay : public ClayBrush {
    QUIL_REFLECTED(SnakeClay)
public:
    static ClayCoreParams core;
    static float SnakeShrpness;  // share of the radius dragged rigidly; not reset by construction

    SnakeClay();
    ClayCoreParams* Core() override { return &core; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 25, s.actionKind = 2;
        return s;
    }
    int StrokeKind() override { return 1; }
    bool FrameStepFlag() override { return true; }
    bool UsesStrokePlane() override { return false; }
    bool IsAirbrushStroke() override { return true; }
    bool SnapsMidPoints() override { return false; }
    bool CanInvertAction() override { return false; }
    bool ContinuesFromFirstPoint() override { return true; }
    bool PicksEmptySpace() override { return true; }
    bool GetForcedSmoothing(float& amount) override {
        amount = 100.0f;
        return true;
    }
    float DabSpacing() override { return 10.0f; }
    int StrokeFlags() override { return 10; }
    const char* GetHintKey() override { return "SnakeClay_HINT"; }
    // Sets the stroke smoothing from the brush's size on screen, then walks
    // the segments between the dabs once per symmetry copy.
    void ApplyDab() override;
};

// Runs step once per segment between consecutive dabs of the dab list, the
// list holding just the segment's two dabs and the stroke's previous and
// current points at their centres meanwhile; a segment of zero length is
// skipped. Everything is put back afterwards. The segments run.
int ForEachSnakeSegment(const std::function<void(const paint::BrushDab& from, const paint::BrushDab& to)>& step);
// One segment of the drag on the current volume.
void RunSnakeSegment(const paint::BrushDab& from, const paint::BrushDab& to);

}  // namespace voxel
