#pragma once
// The placers of the voxel primitives: the handle scheme base (a set of
// handles run every frame: drags forwarded, the handle under the pointer
// picked, two draw passes; presses and the space bar turned into grabs and
// typed values), the box placer (an oriented box with the transform it has
// accumulated since its placement matrices were last reset) and the
// free-form cage placer with its cage state.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "scene/mesh/subd_weights.h"
#include "voxel/primitives/handles.h"

namespace comms {
class PolyMesh;
class StaticMesh;
}

namespace voxel {

class ArrowPrim;
class BoundSpherePrim;
class CircleBoundPrim;
class CircleRotatorPrim;
class CubePrim;
class PlaneBoundPrim;
class RingRadiusPrim;
class RotatorPrim;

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
    WidgetsScheme(const WidgetsScheme&) = delete;
    WidgetsScheme& operator=(const WidgetsScheme&) = delete;

    // Placement matrices (identity at construction); the box and free-form
    // placers accumulate their transform into the third and fourth.
    comms::cMat4 placement[4];
    // Another scheme that every query and Process also asks after the
    // scheme's own handles (not owned).
    WidgetsScheme* child = nullptr;
    // The pointer at the last Process; at or below -100 none was seen yet.
    float lastMouse[2] = {-1000, -1000};
    // With no handle under the pointer the first handle counts as hovered.
    uint8_t defaultHover = 0;
    // Clear: Process only prepares the handles; nothing is drawn.
    uint8_t shown = 1;
    uint8_t showInactive = 0;  // the free-form placer greys its hidden handles
    // Handles can be selected (Shift or Ctrl) and dragged together.
    uint8_t multiSelect = 0;
    uint8_t keepSize = 0;  // read by the box placer only
    // The owned handles, in pick and draw order.
    ClassArray<BaseDrawingPrim> handles;

    // Rebuilds the placement matrices from the placer's frame.
    virtual void UpdatePlacement() {}
    // Creates the handles when they do not exist yet; first thing of
    // Process and of every query.
    virtual void PrepareHandles() {}
    // Enforces couplings between handles (three times per Process).
    virtual void ApplyConstraints() {}
    // Reads the handles back into the placer's parameters and re-fits the
    // handles that depend on them.
    virtual void SyncFromHandles() {}

    // The first three placement matrices back to identity.
    void ResetMatrices();
    // Appends a handle (the scheme owns it); its index.
    int AddHandle(BaseDrawingPrim* handle);

    // The frame's step: drags forwarded to the grabbed handles, the drag
    // and hold counts run down, the child run, SyncFromHandles, the nearest
    // visible handle under the pointer marked hovered (while nothing is
    // dragged) and every visible handle drawn in two passes: depth test off
    // in faint colours, then on.
    void Process();
    // A primary press: Shift or Ctrl on a multi-select scheme toggles the
    // hovered handles' selection; then the hovered and selected handles are
    // grabbed. A "VPRM" undo step is written before the first change. True
    // when it grabbed a handle.
    bool OnMouseDown();
    // The space bar while a handle with a value is dragged asks for the
    // value and applies it; true when it took the key.
    bool OnKey(int key);
    // PrepareHandles, then the child's answer or some own handle hovered,
    // dragged (DragState) or held (HoldCountdown).
    bool IsAnyHandleHovered();
    bool IsAnyHandleDragged();
    bool IsAnyHandleHeld();
};

// The sphere's placer: a centre handle, a radius ring and three world-axis
// arrows with lines from the centre, all made at construction.
class SpherePlacer : public WidgetsScheme {
public:
    SpherePlacer();

    struct Params {
        comms::cVec3 Pos{0, 0, 0};
        float Radius = 50;
    } SP;
    // Owned by the handle list.
    RingRadiusPrim* radiusHandle = nullptr;
    BoundSpherePrim* centreHandle = nullptr;
    ArrowPrim* arrows[3] = {nullptr, nullptr, nullptr};

    // The centre and the radius put on the handles, then read back.
    void SetSphere(float x, float y, float z, float radius);
    // The parameters from the centre and the ring; the arrow tips at 1.5
    // radii, snapping to the view grid's step.
    void SyncFromHandles() override;
};

class CubePlacer : public WidgetsScheme {
public:
    CubePlacer();

    // Fixed proportions of the handles to the largest half extent.
    static constexpr float kFaceCubeFactor = 1.25f, kArrowFactor = 1.55f, kArcFactor = 1.7f;
    static constexpr float kCentreDiscFactor = 0.3f, kCircleFactor = 1.3f, kSmallFactor = 0.001f;
    static constexpr float kScaleCubeScreenSize = 7, kScaleRatePerPixel = 0.01f;
    static constexpr int kHandleCount = 28;

    // The box at the end of the last sync.
    float previousFrame[15];
    comms::cVec3 Pos{0, 0, 0};
    comms::cVec3 AxisX{1, 0, 0}, AxisY{0, 1, 0}, AxisZ{0, 0, 1};
    float SideA = 50, SideB = 50, SideC = 50;  // half extents along the axes
    float referenceDistance[3] = {50, 50, 50};
    // The lengths of the box's three axis handles: each axis's arrows, face
    // cubes and arcs stand at their distances times its length over the
    // largest of the three. All 1 (the plain box) unless an owner sets them
    // (the voxel tool's box handle after "ResetAxis": the scale of its
    // transform along each axis).
    float handleLength[3] = {1, 1, 1};
    // The box is a screen-sized gizmo (the frame-gizmo flag).
    uint8_t frozenFrame = 0;
    uint8_t MoveOnlyGizmo = 0;  // moving the box accumulates no transform
    uint8_t LocalSpace = 0;     // the frozen box keeps its axes
    uint8_t smallCentre = 0;
    uint8_t showX = 1, showY = 1, showZ = 1, showCircle = 1, showCentre = 1, showArcs = 1, showCubes = 1;
    // Set by the shapes' buttons and member changes: the owner rebuilds its
    // shape from the box.
    uint8_t changed = 0;
    // Owned by the handle list; null until the first PrepareHandles. Per
    // axis: [axis][0] along +, [axis][1] along -.
    CircleBoundPrim* centreDisc = nullptr;
    CircleRotatorPrim* rotationCircle = nullptr;
    ArrowPrim* arrows[3][2] = {};
    RotatorPrim* arcs[3][2] = {};
    CubePrim* faceCubes[3][2] = {};
    CubePrim* spareCube = nullptr;
    CubePrim* scaleCube = nullptr;

    comms::cVec3& Axis(int i) { return i == 0 ? AxisX : i == 1 ? AxisY : AxisZ; }
    float& Side(int i) { return i == 0 ? SideA : i == 1 ? SideB : SideC; }

    // The fourth placement matrix: the translation to the centre.
    void UpdatePlacement() override;
    // Creates the 28 handles on the first call and places them on the box.
    void PrepareHandles() override;
    // Reads the dragged handles back into the box (move, face sizes, uniform
    // scale, turns), places the handles again, accumulates the change and
    // applies the visibility flags.
    void SyncFromHandles() override;
    // Stores the box and places every handle on it (handles being dragged
    // keep their place); handles facing the viewer or away hide.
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

// The placer of the cylinder family: a bottom and a top centre, a radius at
// each end, two cross axes and a stretch of the section along each. Rings
// size the radii, two cubes stretch the section, two arcs turn the cross
// axes, three arrows move the whole shape, a middle cube scales it about its
// base and an end cube sets its length.
class CylinderPlacer : public WidgetsScheme {
public:
    CylinderPlacer();

    comms::cVec3 Pos1{0, 0, 0}, Pos2{0, 50, 0};
    float Radius1 = 20, Radius2 = 20;
    comms::cVec3 U{0, 0, 1}, V{1, 0, 0};  // the cross axes
    float Scale1 = 1, Scale2 = 1;         // the section's stretch along U and V
    // The top centre handle stands at Pos1 + (Pos2 - Pos1) / k, so that a
    // very short cylinder keeps its handles apart.
    float k = 1;
    uint8_t OneRadius = 0;  // only the bottom ring is shown

    BoundSpherePrim* bottom = nullptr;
    BoundSpherePrim* top = nullptr;
    RingRadiusPrim* bottomRing = nullptr;
    RingRadiusPrim* topRing = nullptr;
    RingRadiusPrim* middleRing = nullptr;
    CubePrim* stretchU = nullptr;
    CubePrim* stretchV = nullptr;
    RotatorPrim* arcU = nullptr;
    RotatorPrim* arcV = nullptr;
    ArrowPrim* arrowU = nullptr;
    ArrowPrim* arrowV = nullptr;
    ArrowPrim* arrowAxis = nullptr;
    CubePrim* middleCube = nullptr;
    CubePrim* endCube = nullptr;
    static constexpr int kHandleCount = 19;

    // Stores the cylinder and places every handle. Non-finite or negative
    // values keep the last valid ones.
    void SetCylinder(const comms::cVec3& p1, const comms::cVec3& p2, float r1, float r2, float s1, float s2);
    void SyncFromHandles() override;
    // The transform that puts the unit shape (radius 1 about Y, y from -1 at
    // Pos1 to +1 at Pos2) in place after m: tapered from Radius1 to Radius2
    // (projectively, straight sides stay straight) and stretched by the two
    // scales.
    comms::cMat4 GetShapeMatrix(const comms::cMat4& m) const;
};

// A rectangle in space: a centre, a normal, two in-plane axes, a width and a
// height. The handles outline it at 1.25 times its size; corners and edge
// cubes size it, the band and the arrows move it. The owner turns it by
// passing new axes to SetSheet.
class SheetPlacer : public WidgetsScheme {
public:
    SheetPlacer();

    static float D;  // the outline's factor over the stored size
    comms::cVec3 Centre{0, 0, 0};
    float Width = 100, Height = 100;
    comms::cVec3 Normal{0, 0, 1}, U{1, 0, 0}, V{0, 1, 0};

    BoundSpherePrim* centre = nullptr;
    PlaneBoundPrim* plane = nullptr;
    BoundSpherePrim* corners[4] = {};  // -U-V, +U-V, -U+V, +U+V
    CubePrim* edgeCubes[4] = {};       // +U, -U, -V, +V
    ArrowPrim* edgeArrows[4] = {};     // +U, -U, -V, +V
    ArrowPrim* normalArrows[2] = {};   // +n, -n
    static constexpr int kHandleCount = 26;

    void SetSheet(const comms::cVec3& c, const comms::cVec3& n, const comms::cVec3& u, const comms::cVec3& v, float w,
                  float h);
    void SyncFromHandles() override;
};

// Each arrow takes the colour of the world axis nearest its direction (the
// first of equal ones); a zero direction keeps its colour.
void ColourByDominantAxis(ArrowPrim* const* arrows, int count);

class FreeFormPlacer : public CubePlacer {
public:
    FreeFormPlacer();
    ~FreeFormPlacer() override;
    FreeFormPlacer(const FreeFormPlacer&) = delete;
    FreeFormPlacer& operator=(const FreeFormPlacer&) = delete;

    // Cage resolutions above this per axis are refused.
    static constexpr int kMaxLatticeResolution = 64;
    // Subdivision is recorded for surfaces below this many vertices, for at
    // most kSubdivisionSteps levels, stopping after a level above
    // kSubdivisionStop vertices.
    static constexpr int kSubdivisionLimit = 5000, kSubdivisionSteps = 3, kSubdivisionStop = 3000;
    // Half extents of the local gizmo of selected cage points.
    static constexpr float kLocalGizmoSize = 30;

    // The local gizmo of selected cage points.
    CubePlacer LocGizmo;
    ClassArray<Pt3D2> PStore;
    _str MeshName;     // the surface file loaded
    _str SurfacePath;  // the preset's surface file, loaded on first show
    // The cage size asked of the next reload; -1: take it from the folder.
    int32_t cageSize[3] = {-1, -1, -1};
    // The lattice resolution of the loaded cage; 0, 0, 0 when the cage is the
    // surface itself.
    int32_t lattice[3] = {0, 0, 0};
    uint8_t SymX = 0, SymY = 0, SymZ = 0;
    uint8_t TransformAsAWhole = 0;
    uint8_t IsSurf = 0;  // an open surface, merged as a shell of Thickness
    uint8_t UseInnerRadius = 0;
    uint8_t rebuild = 0;  // the shape asks for its meshes to be rebuilt
    uint8_t Smooth = 0;   // the recorded subdivision is replayed
    float InnerRadiusDef = 0;
    float InnerRadius = 0.8f;
    float Thickness = 4.0f;
    // The cage's point handles in cage vertex order (owned by the handle
    // list) and the index of the first of them in that list; -1 without a
    // cage.
    comms::cList<BoundSpherePrim*> pointHandles;
    int firstCageHandle = -1;
    // Box-local coordinates: of the handles now, at rest (taken on the first
    // update after a load), before the last rebuild, and of the world
    // surface's vertices.
    comms::cList<comms::cVec3> localPoints, restPoints, previousPoints, surfaceLocal;
    // Owned meshes, by the names below.
    enum { kSurface, kCage, kSubdivided, kWorldSurface, kWorldCage };
    comms::PolyMesh* meshes[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    comms::StaticMesh* renderMesh = nullptr;
    ClassArray<SubdWeights> subdivision;

    comms::PolyMesh* Surface() const { return meshes[kSurface]; }
    comms::PolyMesh* Subdivided() const { return meshes[kSubdivided]; }

    // Box-local coordinates of a world point and back.
    comms::cVec3 ToLocal(const comms::cVec3& p) const;
    comms::cVec3 ToWorld(const comms::cVec3& l) const;

    // Reads a preset: the surface file, then beside it "Cage.txt" (three
    // lattice resolutions) and "Params.txt" ("InnerRadius"). x, y, z force a
    // lattice of that size (the surface then spans -1..1); -1, -1, -1 take
    // the cage from the folder, or the surface itself. Builds the box
    // handles and the cage's point, line and face handles. False when the
    // surface does not load (the placer is left without a shape).
    bool LoadShape(const char* path, int x, int y, int z);
    // Frees the meshes, the cage handles and the recorded subdivision.
    void ClearShape();
    // Sets the box; the cage handles follow it and the deformed surface is
    // brought up to date (rebuilt only on a change above 0.001).
    void SetBox(const comms::cVec3& centre, const comms::cVec3& x, const comms::cVec3& y, const comms::cVec3& z,
                float a, float b, float c);
    // Drops the recorded subdivision (the smoothing setting changed).
    void ClearSubdivision();
    // Mirror symmetry of the dragged or moved cage points.
    void ApplyConstraints() override;
    // Mirror symmetry for cage point i alone, onto points neither dragged
    // nor moved.
    void MirrorPoint(int i);
    // The frame's sync: the whole box, or the cage points with the local
    // gizmo of a selection of two or more.
    void SyncFromHandles() override;
    // The numeric editor of every cage point.
    void EditPointsDialog();

private:
    // The topology of the last recorded subdivision level.
    comms::PolyMesh* recordedLevel = nullptr;
    void RecordSubdivision();
    void Mirror(int i, bool onlyIdle);
};

// Turns an open surface into a closed shell of thickness 2t along its
// vertex normals.
void ThickenSurface(comms::PolyMesh& mesh, float t);

}  // namespace voxel
