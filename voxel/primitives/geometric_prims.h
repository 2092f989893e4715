#pragma once
// The geometric shapes of the primitives mode, each with the placer that
// edits it in the view.

#include <cmath>

#include "voxel/primitives/primitives.h"

namespace comms {
class StaticMesh;
}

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
    // The sphere is stamped as a sphere, but in surface mode it goes in as a
    // mesh: the answer says which, rather than "never".
    bool MergesAsMesh() override { return IsCurrentVolumeInSurfaceMode(); }
    // 0x10001 in surface mode (the detail row shows), else 1.
    int GetMemberMask() override;
    // The edited centre and radius put on the placer. True.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
};

// The box as the move, scale and rotate dialog of the UV and retopology
// tools: the box's storage and behaviour with a shorter member list.
class CubPrimClose : public CubPrim {
    QUIL_REFLECTED(CubPrimClose)
public:
    // The axes to the world axes, without an undo step.
    void ResetAxisOnly();
    // The axes become the principal axes of the retopology selection.
    void ToLocalSpace();
    // The owning tool drops its pending placement.
    void CloseDialog();
};

// The ellipsoid inscribed in the box (semi-axes the half extents). Its
// preview mesh follows the current volume's scale only; resizing changes
// only its transform.
class EllipsePrim : public CubPrim {
    QUIL_REFLECTED(EllipsePrim)
public:
    ~EllipsePrim() override;

    comms::PolyMesh* previewMesh = nullptr;
    comms::StaticMesh* previewRender = nullptr;
    float previewKey = 3.4028235e38f;

    // Rebuilds the preview when the volume scale changed since the last
    // build.
    void UpdatePreviewMesh();
    void DrawPreview() override;
    void MergeIntoVolume(VolumeObject* volume, int mode) override;
    // 0x10001 in surface mode (the detail row shows), else 1.
    int GetMemberMask() override;
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
    // The closed unit sphere of the merge and the placement it merges with.
    void BuildMergeMesh(comms::PolyMesh& mesh, comms::cMat4& placement);
};

// The cylinder family: shapes around an axis from CP.Pos1 to CP.Pos2, their
// geometry kept on the embedded placer. The local frame runs from y = -1 at
// Pos1 to +1 at Pos2 with radius 1; the placer's shape transform gives it
// its length, radii, taper and section.
class CylinderPrim : public BasePrim {
    QUIL_REFLECTED(CylinderPrim)
public:
    CylinderPrim();

    CylinderPlacer CP;
    float CapScale1 = 1, CapScale2 = 1;  // the capsule preview's cap heights

    CylinderPlacer* GetPlacer() override { return &CP; }
    void DrawPreview() override;
    void PushToPlacer() override;
    void MergeIntoVolume(VolumeObject* volume, int mode) override;
    int GetMemberMask() override;
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;

    // The closed mesh of the merge in the local frame and the transform it
    // merges with; false when there is nothing to merge. The volume only
    // converts lengths to voxels.
    virtual bool BuildMergeMesh(VolumeObject* volume, comms::PolyMesh& mesh, comms::cMat4& placement);

    // The axis along a world direction, the length kept and Pos1 fixed.
    void SetAxisDirection(const comms::cVec3& d);
    void AxisX() { SetAxisDirection({1, 0, 0}); }
    void AxisMinusX() { SetAxisDirection({-1, 0, 0}); }
    void AxisY() { SetAxisDirection({0, 1, 0}); }
    void AxisMinusY() { SetAxisDirection({0, -1, 0}); }
    void AxisZ() { SetAxisDirection({0, 0, 1}); }
    void AxisMinusZ() { SetAxisDirection({0, 0, -1}); }
    // One length back or forward along the axis.
    void StepBack();
    void StepForward();
    // Radii to their mean and scales to 1; Pos1 to the origin; the axis
    // along world Y.
    void ResetScales();
    void ResetPositions();
    void ResetAxis();

protected:
    // Lays the placer out again from its own fields.
    void Relayout();
};

// A cylinder with a rounded cap on each end. A zero-length axis merges and
// previews nothing.
class CapsulePrim : public CylinderPrim {
    QUIL_REFLECTED(CapsulePrim)
public:
    void DrawPreview() override;
    bool BuildMergeMesh(VolumeObject* volume, comms::PolyMesh& mesh, comms::cMat4& placement) override;
};

// A cone: one radius ring; a top radius below a fiftieth of the base merges
// as a pointed cone.
class ConePrim : public CylinderPrim {
    QUIL_REFLECTED(ConePrim)
public:
    ConePrim();
};

// A cylinder with a coaxial hole (RadiusRelation of the outer radius), its
// preview built in code and cached.
class TubePrim : public CylinderPrim {
    QUIL_REFLECTED(TubePrim)
public:
    ~TubePrim() override;

    comms::PolyMesh* previewMesh = nullptr;
    comms::StaticMesh* previewRender = nullptr;
    float RadiusRelation = 0.5f;

    // Rebuilds both preview meshes when the values they are built from
    // changed.
    virtual void UpdatePreviewMesh();
    void DrawPreview() override;
    bool BuildMergeMesh(VolumeObject* volume, comms::PolyMesh& mesh, comms::cMat4& placement) override;

protected:
    void ReplacePreview(comms::PolyMesh* mesh);
    // The values of the last build (RadiusRelation and the outer radius in
    // voxels); NaN before the first.
    float builtRelation = NAN, builtRadius = NAN;
};

// A tube or solid cylinder with teeth cut into its side; the prism flag
// makes it a polygonal prism with GearOrder sides.
class GearPrim : public TubePrim {
    QUIL_REFLECTED(GearPrim)
public:
    GearPrim();

    int32_t GearOrder = 16;
    float GearDepth = 0.1f;
    float GearSharpness = 0.5f;
    uint8_t prism = 0;

    void UpdatePreviewMesh() override;
    // The preview mesh refined to the voxel size.
    bool BuildMergeMesh(VolumeObject* volume, comms::PolyMesh& mesh, comms::cMat4& placement) override;

protected:
    int32_t builtOrder = -1;
    float builtDepth = NAN, builtSharpness = NAN;
};

// A polygonal prism: a gear without teeth, six sides by default.
class NGonPrim : public GearPrim {
    QUIL_REFLECTED(NGonPrim)
public:
    NGonPrim();
};

}  // namespace voxel
