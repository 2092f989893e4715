#pragma once
// The geometric shapes of the primitives mode, each with the placer that
// edits it in the view.

#include "voxel/primitives/primitives.h"

namespace voxel {

// A closed sphere mesh merged into the volume through the placement
// (operation 0 adds, 1 cuts), its density the detail level times the world
// radius in the volume's voxels, plus one.
void MergeSphereMesh(VolumeObject* volume, float radius, const comms::cMat4& placement, int operation);

// A sphere: centre and radius on its placer's record. Outside surface mode
// it is stamped as a sphere; in surface mode merged as a closed mesh whose
// density follows the detail level and the radius in voxels.
class SpherePrim : public BasePrim {
    QUIL_REFLECTED(SpherePrim)
public:
    SpherePlacer SP;

    SpherePlacer* GetPlacer() override { return &SP; }
    // The "ToolsPresets//Sphere2.obj" unit sphere at the centre and radius;
    // nothing when the file is missing.
    void DrawPreview() override;
    void PushToPlacer() override;
    void MergeIntoVolume(VolumeObject* volume, int mode) override;
    bool MergesAsMesh() override { return IsCurrentVolumeInSurfaceMode(); }
    // 0x10001 in surface mode (the detail row shows), else 1.
    int GetMemberMask() override;
    // The edited centre and radius put on the placer. True.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
};

}  // namespace voxel
