#pragma once
// Per-point and per-vertex functions of the voxel brushes and region
// operations that live in the volume core: the pen picture factors, the
// screen-selection cut fields, the pose deformation, the stroke tube, the
// surface mask stroke, the piece-displacement blend, the drag and copy
// brushes, and the search for a spot inside the screen selection.
//
// Each reads parameters that its caller publishes here on the main thread
// before the pass and that stay fixed while the workers run.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "voxel/core/cut_reference.h"

namespace voxel {

struct CellVertex;
struct SurfaceDabVertex;

// ---- pen picture factors

// The pen pictures' factor at a world point (no volume step); the mask term
// subtracts the picture's second base level. With clamp, clamp(4F - 2, -1, 1).
float PenPatternFactorWorld(const comms::cVec3& point, const comms::cVec3* direction, bool clamp);

// ---- screen-selection cut fields (lattice points of the cut volume)

struct SelectionCutParams {
    float halfDepth = 0;    // e
    float slope = -0.2f;    // f
    float scale = 0.25f;    // g, screen to volume
    float bevelCos = 1;     // cos a
    float bevelSin = 0;     // sin a
    bool oneSided = false;
    int32_t shapeMode = 0;  // 0 rounded, 1 flat, other bevelled
};
extern SelectionCutParams SelectionCut;
float SelectionCutFieldRound(float x, float y, float z);
float SelectionCutFieldFlat(float x, float y, float z);
float SelectionCutFieldBevel(float x, float y, float z);

// ---- pose: the pieces of a posed model, each with a plane through the
// common centre and the matrix it is moved by

struct PoseParams {
    comms::cVec3 centre{0, 0, 0};
    std::vector<comms::cMat4> matrices;
    std::vector<comms::cVec3> normals;  // as many as matrices
};
extern PoseParams Pose;
// out = the point blended towards its piece-weighted posed place by
// strength / 65536 (16.16 fixed point; below 0.0005 nothing moves).
void PoseDeformPoint(const comms::cVec3& point, comms::cVec3& out, int32_t strength);
// The pose rig's displacement of a point for symmetry copy i (PoseDisplacement).
comms::cVec3 PieceDisplacement(const comms::cVec3& point, int piece);
// Moves a gathered vertex by the piece-weighted displacement, scaled by its
// freeze amount; masks 0 and 1 stay in place, as does a vertex no piece
// weighs.
void BlendPieceDisplacementCallback(const SurfaceDabVertex& vertex, comms::cVec3& position, uint32_t mask);

// ---- stroke tube (world space)

struct TubeFieldParams {
    float startRadius = 0;  // r0
    float radiusSlope = 0;  // end radius minus start radius
    float ramp = 4;         // the volume's ramp width
};
extern TubeFieldParams TubeField;
// (r - |o|) / ramp + 0.5 around the stroke path, r growing along it.
float StrokeTubeField(float x, float y, float z);

// ---- surface mask stroke

struct MaskStrokeParams {
    comms::cVec3 a{0, 0, 0}, b{0, 0, 0};  // segment ends (world space)
    float r0 = 0, r1 = 0;                 // radii at a and b
    float p0 = 0, p1 = 0;                 // pressures at a and b
    comms::cVec3 u{1, 0, 0}, w{0, 1, 0}, v{0, 0, 1};  // pen frame (GetPenFrame order)
    bool erase = false;
    bool accumulate = false;
};
extern MaskStrokeParams MaskStroke;
// The tool's extra falloff exponent of mask strokes; 0 disables it.
extern float MaskFalloffExponent;
// Paints the freeze or hide mask of one vertex along MaskStroke's segment
// (a SurfaceMeshPass::Run callback; only the current record is used).
void PaintSurfaceMaskCallback(CellVertex* current, CellVertex* reference, CellVertex* strokeStart);

// ---- a spot inside the screen selection near a point (current volume space)

// Tries up to 15000 points across the direction, in a square growing from
// radius 3 by 0.05 per try; the first whose screen point lies inside the
// selection replaces p. p stays when none does.
void FindPointInsideSelection(comms::cVec3& p, const comms::cVec3& direction);

// ---- drag and copy brushes (lattice space of the edited volume)

class VolumeObject;

struct DragCopyParams {
    VolumeObject* source = nullptr;  // edited and read
    bool fromBackup = false;
    bool invert = false;
    comms::cVec3 a{0, 0, 0};
    comms::cVec3 axis{1, 0, 0};
    float length = 1e-20f;  // never 0
    float rA = 0, dr = 0;
    comms::cVec3 dA{0, 0, 1}, dd{0, 0, 0};
    float sA = 0, ds = 0;
    float ramp = 4;
    float penDepth = 0;  // 0..1
    bool pushSign = true;  // false negates the push
    comms::cVec3 penSide{1, 0, 0}, penAxis{0, 0, 1}, penUp{0, 1, 0};  // volume space
    comms::cVec3 penDirection{0, 0, 1};  // world space
    int32_t penShapeKind = 0;  // above 5 the pen's 2-D shape is evaluated
};
extern DragCopyParams DragCopy;
// The copy mode's options: how far along the pen the probe point lies
// (0..4), and whether the copy keeps only a band near the surface.
extern float CopyExtrusion;
extern bool CopyOnlySurface;

float DragValueSegments(float x, float y, float z);
float DragValuePoints(float x, float y, float z);
float DragValueSegmentsPatterned(float x, float y, float z);
float DragValuePointsPatterned(float x, float y, float z);
float DragValueTube(float x, float y, float z);
float CopyTubeEmptyValue(float x, float y, float z);
float CopyTubeSolidValue(float x, float y, float z);

// ---- the symmetry driver's pick collector

// The pen frame, the mirrored point and the mirrored vector of each pass of
// ApplyWithVolumeSymmetry (at most 8). The caller sets the count to 0 and the
// point and vector before the driver runs CollectMirroredPenFrame.
constexpr int kMirroredPasses = 8;
extern comms::cVec3 PenFrameA[kMirroredPasses], PenFrameB[kMirroredPasses], PenFrameC[kMirroredPasses];
extern comms::cVec3 MirroredPoint[kMirroredPasses], MirroredVector[kMirroredPasses];
extern int MirroredPassCount;
extern comms::cVec3 MirrorPickPoint, MirrorPickVector;
// Records the current pass (ignored past the eighth); returns the new count.
int CollectMirroredPenFrame(const comms::cMat4& mirror);

// ---- surface subtraction

// The driver operation of the shape-subtract command: subtracts the sculpt
// tool's primitive field from the current volume's surface at the place of
// the current pass.
void SubtractShapeFromCurrentSurface(const comms::cMat4& copy);
// The close-hole extension's cut: the volume's transform stored for the cut
// (CloseHoleCutTransform), then SubtractShapeFromCurrentSurface once per
// symmetry copy of the current volume. The close-hole tool itself closes
// surface holes by screen area (ApplyAreaCut, voxel/settings/
// area_extensions.cpp); no command starts this cut.
extern comms::cMat4 CloseHoleCutTransform;
void CloseHoleCutCopies(const comms::cMat4& transform);
// SphereShade on the current volume at every copy of the symmetry list
// (volume space).
void SphereShadeWithSymmetry(const comms::cVec3& centre, const comms::cVec3& direction, float radius);
// The shape field of the surface subtraction at a point of the edited
// volume: the screen-area field (voxel/cells/surface_cut.h) with the point
// taken to world space by the shape transform of the scene parameters (the
// identity when there are none) in place of the field's own matrix.
float PrimitiveFieldAt(float x, float y, float z);


}  // namespace voxel
