#pragma once
// The placers of the voxel primitives: the handle scheme base, the box
// placer (an oriented box with the transform it has accumulated since its
// placement matrices were last reset) and the free-form cage placer with
// its cage state. The handles themselves join the schemes with the handle
// framework; until then a scheme holds none.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "scene/mesh/subd_weights.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

// One stored control point of a free-form cage ("Pt.x", "Pt.y", "Pt.z").
class Pt3D2 : public BaseClass {
    QUIL_REFLECTED(Pt3D2)
public:
    float x = 0, y = 0, z = 0;
};

// The subdivision weights of a free-form cage, held by its placer beside its
// points: the mesh code's subdivision level.
using SubdWeights = scene::SubdWeights;

class WidgetsScheme : public BaseClass {
public:
    WidgetsScheme();

    // Placement matrices (identity at construction); the box and free-form
    // placers accumulate their transform into the third and fourth.
    comms::cMat4 placement[4];
    // Another scheme that every query also asks (not owned).
    WidgetsScheme* child = nullptr;
    float lastMouse[2] = {-1000, -1000};
    uint8_t defaultHover = 0;
    uint8_t shown = 1;
    uint8_t showInactive = 0;  // the free-form placer greys its hidden handles
    uint8_t multiSelect = 0;
    uint8_t keepSize = 0;  // read by the box placer only

    virtual void UpdatePlacement() {}
    virtual void PrepareHandles() {}
    virtual void ApplyConstraints() {}
    virtual void SyncFromHandles() {}
    // The first three placement matrices back to identity.
    void ResetMatrices();
    // True when the child scheme has a handle being dragged (the scheme's own
    // handles join it with the handle framework).
    bool IsAnyHandleDragged() const;
};

class CubePlacer : public WidgetsScheme {
public:
    CubePlacer();

    // The box at the end of the last sync.
    float previousFrame[15];
    comms::cVec3 Pos{0, 0, 0};
    comms::cVec3 AxisX{1, 0, 0}, AxisY{0, 1, 0}, AxisZ{0, 0, 1};
    float SideA = 50, SideB = 50, SideC = 50;  // half extents along the axes
    float referenceDistance[3] = {50, 50, 50};
    // The box is a screen-sized gizmo (the frame-gizmo flag).
    uint8_t frozenFrame = 0;
    uint8_t MoveOnlyGizmo = 0;  // moving the box accumulates no transform
    uint8_t LocalSpace = 0;     // the frozen box keeps its axes
    uint8_t smallCentre = 0;
    uint8_t showX = 1, showY = 1, showZ = 1, showCircle = 1, showCentre = 1, showArcs = 1, showCubes = 1;
    // Set by the shapes' buttons and member changes: the owner rebuilds its
    // shape from the box.
    uint8_t changed = 0;

    comms::cVec3& Axis(int i) { return i == 0 ? AxisX : i == 1 ? AxisY : AxisZ; }
    float& Side(int i) { return i == 0 ? SideA : i == 1 ? SideB : SideC; }

    // The fourth placement matrix: the translation to the centre.
    void UpdatePlacement() override;
    // Stores the box.
    void SetBox(const comms::cVec3& centre, const comms::cVec3& x, const comms::cVec3& y, const comms::cVec3& z,
                float a, float b, float c);
    // The frame record: centre, the three half extents, the three axes.
    void GetFrame(float frame[15]) const;
    // Accumulates into the third and fourth placement matrices the move,
    // turn and scale from the `before` box to the current one (scale along
    // the old axes about the old centre, then the turn about the old
    // centre, then the move). Without force and with nothing dragged only a
    // frozen box acts: its half extents become 100 window pixels and, unless
    // LocalSpace, its axes the world axes. MoveOnlyGizmo or Shift held
    // accumulate nothing.
    void AccumulateTransform(const float before[15], bool force);
};

class FreeFormPlacer : public CubePlacer {
public:
    FreeFormPlacer();
    ~FreeFormPlacer() override;
    FreeFormPlacer(const FreeFormPlacer&) = delete;
    FreeFormPlacer& operator=(const FreeFormPlacer&) = delete;

    // The local gizmo of selected cage points.
    CubePlacer LocGizmo;
    ClassArray<Pt3D2> PStore;
    _str MeshName;
    _str SurfacePath;
    int32_t cageSize[3] = {-1, -1, -1};  // -1: not set
    uint8_t SymX = 0, SymY = 0, SymZ = 0;
    uint8_t TransformAsAWhole = 0;
    uint8_t IsSurf = 0;  // an open surface, not a closed solid
    uint8_t UseInnerRadius = 0;
    uint8_t rebuild = 0;  // the cage code rebuilds the shape and clears it
    uint8_t fresh = 1;
    float InnerRadiusDef = 0;
    float InnerRadius = 0.8f;
    float Thickness = 4.0f;
    // Working geometry of the cage.
    comms::cList<void*> pointHandles;
    comms::cList<comms::cVec3> localPoints, restPoints, worldPoints;
    comms::cList<int32_t> cageEdges, cageFaces, pointFlags, surfaceMap;
    // Owned meshes: the surface, the cage, the subdivided surface, the world
    // surface and the world cage.
    comms::PolyMesh* meshes[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    ClassArray<SubdWeights> subdivision;
    int32_t subdivisionLevel = 0;
};

}  // namespace voxel
