#pragma once
// "TSmooth": the smoothing brush of surface mode, an extension of the voxel
// tool whose three settings are shared by every instance.

#include "voxel/settings/extension.h"

namespace voxel {

class TSmooth : public VoxelExtension {
    QUIL_REFLECTED(TSmooth)
public:
    // Every construction puts the three settings back to their defaults.
    TSmooth();
    static float Smoothness;  // 0.7; the dab clamps it into 0 .. 1
    static bool tangent;      // true
    static int Method;        // "Method": 0 "Smoothing", 1 "Relaxation"

    const char* GetName() override { return "TSmooth"; }
    int VoxelListAnchor() override { return 4; }
    int SurfaceListAnchor() override { return -3; }
    bool InVoxelList() override { return false; }
    void ApplyDab() override;
    int StrokeKind() override { return 2; }
    bool HasVoxelTarget() override { return false; }
    bool UsesStrokePlane() override { return true; }
    const char* GetHintKey() override { return "TSmooth_HINT"; }
};

// Registers one TSmooth with the voxel tool unless one is registered.
void RegisterSmoothExtension();

// The surface engine's smoothing dab with the settings above, on the current
// volume under the current dab, once per symmetry copy (clay_dab.cpp).
void SurfaceSmoothingDab(float smoothness, bool tangent, int method);

}  // namespace voxel
