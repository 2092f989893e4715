#pragma once
// The clay brushes that shape the surface along the stroke: Ripple (waves
// around each dab), ExtrudeClay (along one chosen direction), WrinkleClay
// (pulls toward the dab centre), SmudgeClay (drags along the stroke) and
// SwirlClay (twists about the dab's axis). Each runs the clay dab with its
// own steps; their values are class-wide like the other clay brushes'.

#include "voxel/surface/clay_brushes.h"

namespace voxel {

class Ripple : public ClayBrush {
    QUIL_REFLECTED(Ripple)
public:
    static ClayCoreParams core;
    static float frecuency;  // wave length of the rings
    static ClayNoiseParams noise;
    static ClayBlendParams blend;
    Ripple();
    ClayCoreParams* Core() override { return &core; }
    ClayNoiseParams* Noise() override { return &noise; }
    ClayBlendParams* Blend() override { return &blend; }
    // The dab stays where the pick put it; its plane takes the second offset.
    bool IsAirbrushStroke() override { return true; }
    bool SnapsMidPoints() override { return false; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 20, s.freeScratch = true, s.relaxEachStep = false, s.lateSmooth = true;
        s.actionKind = 13, s.rawNoiseBasis = true;
        return s;
    }
    void SetVertexRule() override;
    const char* GetHintKey() override { return "Ripple_HINT"; }
};

// "dir" values.
constexpr int kExtrudeVertexNormal = 0, kExtrudeView = 1, kExtrudeX = 2, kExtrudeY = 3, kExtrudeZ = 4,
              kExtrudeAvgNormal = 5;

class ExtrudeClay : public ClayBrush {
    QUIL_REFLECTED(ExtrudeClay)
public:
    static ClayCoreParams core;
    static int dir;  // "dir"
    static ClayNoiseParams noise;
    static ClayBlendParams blend;
    ExtrudeClay();
    ClayCoreParams* Core() override { return &core; }
    ClayNoiseParams* Noise() override { return &noise; }
    ClayBlendParams* Blend() override { return &blend; }
    int StrokeKind() override { return 1; }
    bool UsesStrokePlane() override { return true; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 15, s.flipAfterBuild = false, s.earlySmooth = true, s.flipAfterEarlySmooth = true;
        s.extraRelax = true, s.actionKind = 15;
        return s;
    }
    void SetVertexRule() override;
    const char* GetHintKey() override { return "ExtrudeClay_HINT"; }
};

class WrinkleClay : public ClayBrush {
    QUIL_REFLECTED(WrinkleClay)
public:
    static ClayCoreParams core;
    static ClayBlendParams blend;
    WrinkleClay();
    ClayCoreParams* Core() override { return &core; }
    ClayBlendParams* Blend() override { return &blend; }
    int StrokeKind() override { return 1; }
    bool IsAirbrushStroke() override { return true; }
    bool SnapsMidPoints() override { return false; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 15, s.freeScratch = true, s.flipAfterBuild = false, s.equalize = true;
        s.relaxEachStep = false, s.lateSmooth = true, s.actionKind = 3;
        return s;
    }
    const char* GetHintKey() override { return "WrinkleClay_HINT"; }
};

class SmudgeClay : public ClayBrush {
    QUIL_REFLECTED(SmudgeClay)
public:
    static ClayCoreParams core;
    static ClayBlendParams blend;
    SmudgeClay();
    ClayCoreParams* Core() override { return &core; }
    ClayBlendParams* Blend() override { return &blend; }
    int StrokeKind() override { return 1; }
    bool UsesStrokePlane() override { return true; }
    bool SnapsMidPoints() override { return false; }
    bool CanInvertAction() override { return false; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 30, s.smudgeSymmetry = true, s.flipAfterBuild = false, s.equalize = true, s.lateSmooth = true;
        s.lateBase = 0.99f, s.lateSlope = 0.2f, s.actionKind = 7;
        return s;
    }
    const char* GetHintKey() override { return "SmudgeClay_HINT"; }
};

class SwirlClay : public ClayBrush {
    QUIL_REFLECTED(SwirlClay)
public:
    static bool Strong;  // flips after the smoothing in place of equalising the edges first
    static ClayCoreParams core;
    static ClayBlendParams blend;
    SwirlClay();
    ClayCoreParams* Core() override { return &core; }
    ClayBlendParams* Blend() override { return &blend; }
    bool SnapsMidPoints() override { return false; }
    bool ContinuesFromFirstPoint() override { return true; }
    bool PicksEmptySpace() override { return true; }
    ClayDabSteps DabSteps() const override {
        ClayDabSteps s;
        s.detailFactor = 20, s.freeScratch = true, s.flipAfterBuild = false, s.equalize = !Strong;
        s.relaxEachStep = false, s.lateSmooth = true, s.flipAfterLateSmooth = Strong, s.actionKind = 9;
        return s;
    }
    const char* GetHintKey() override { return "SwirlClay_HINT"; }
};

}  // namespace voxel
